// The picture of a game screen: 64000 pixels straight into the FrameBuffer
// and 256 colours into the working Palette, which is not uploaded. The caller
// has made the display black first, so the load is never seen.
#pragma once

#include <cstdint>

// False when the file cannot be opened, after saying so on stderr; the
// caller decides how the game ends.
[[nodiscard]] bool loadBackgroundPicture(int16_t pictureNumber);
