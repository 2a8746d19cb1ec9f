// Any true-colour image of the screen's size made into a background picture
// that follows the game's conventions: the game's own well frame, score
// panel and fixed palette, with the image brought down to the palette
// entries the game leaves free and shown wherever the frames leave room.
// Called by kaplix-kpx from-png --fit; painted by the generators' own code
// (art/pictures), so a fitted picture is framed as the built-in ones are.
#pragma once

#include <cstdint>
#include <vector>

// rgb: SCREEN_WIDTH x SCREEN_HEIGHT pixels of red, green and blue, 0 to 255,
// top row first. Returns the whole picture file, unnumbered.
std::vector<uint8_t> fitPicture(const std::vector<uint8_t>& rgb);
