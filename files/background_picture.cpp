#include "files/background_picture.h"

#include "display/palette.h"
#include "files/file_names.h"
#include "files/picture_file.h"
#include "machine/machine.h"

#include <cstdio>

// The transfers go straight into the screen and the working palette. A short
// file is no error: what is missing keeps its previous content, which for
// the palette is black, since every caller clears it before the load. A read
// that fails is, as a picture that cannot be opened; the file services have
// said why.
bool loadBackgroundPicture(int16_t pictureNumber) {
    char name[sizeof PICTURE_NAME_PATTERN];
    for (size_t i = 0; i < sizeof name; i++)
        name[i] = PICTURE_NAME_PATTERN[i];
    name[PICTURE_DIGIT_AT] = static_cast<char>('0' + (pictureNumber & 0xff));
    FileHandle file = openForReading(name);
    if (file < 0) {
        std::fprintf(stderr, "kaplix: cannot open the background picture %s: %s\n", name,
                     lastFileError());
        return false;
    }
    seekFromStart(file, PICTURE_HEADER_SIZE);
    readBytes(file, FRAME_BUFFER_SIZE, FrameBuffer);
    readBytes(file, PALETTE_BYTES, Palette);
    return closeFile(file);
}
