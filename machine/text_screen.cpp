// The text screen: a page of characters written line by line like a
// terminal, and its picture in the font of text_font.h.

#include "machine/text_screen.h"
#include "machine/text_font.h"

#include <cstring>

char textPage[TEXT_ROWS][TEXT_COLUMNS];

namespace {

static_assert(TEXT_GLYPH_WIDTH == TEXT_CELL_WIDTH);
static_assert(TEXT_CELL_HEIGHT % TEXT_GLYPH_HEIGHT == 0);

int cursorRow = 0;
int cursorColumn = 0;

void clearRow(int row) {
    std::memset(textPage[row], ' ', TEXT_COLUMNS);
}

void newLine() {
    cursorColumn = 0;
    if (cursorRow < TEXT_ROWS - 1) {
        cursorRow++;
        return;
    }
    std::memmove(textPage[0], textPage[1], sizeof textPage - sizeof textPage[0]);
    clearRow(TEXT_ROWS - 1);
}

} // namespace

void resetTextScreen() {
    for (int row = 0; row < TEXT_ROWS; row++)
        clearRow(row);
    cursorRow = 0;
    cursorColumn = 0;
    std::memset(displayPalette, 0, PALETTE_BYTES);
    std::memcpy(displayPalette, TEXT_PALETTE, sizeof TEXT_PALETTE);
}

// A full row moves the cursor on only with the next character, so that a
// line of exactly 80 leaves no empty row after it.
void printText(const char* line) {
    for (const char* c = line; *c; c++) {
        if (*c == '\n') {
            newLine();
            continue;
        }
        if (cursorColumn == TEXT_COLUMNS)
            newLine();
        textPage[cursorRow][cursorColumn++] = *c;
    }
    newLine();
}

namespace {

template <typename Pixel>
void renderPage(const char (&page)[TEXT_ROWS][TEXT_COLUMNS], Pixel paper, Pixel ink,
                Pixel* pixels) {
    constexpr int REPEAT = TEXT_CELL_HEIGHT / TEXT_GLYPH_HEIGHT;
    for (int y = 0; y < TEXT_SCREEN_HEIGHT; y++) {
        const char* row = page[y / TEXT_CELL_HEIGHT];
        int glyphRow = y % TEXT_CELL_HEIGHT / REPEAT;
        Pixel* out = pixels + y * TEXT_SCREEN_WIDTH;
        for (int column = 0; column < TEXT_COLUMNS; column++) {
            uint8_t bits = textGlyph(static_cast<unsigned char>(row[column]))[glyphRow];
            for (int x = 0; x < TEXT_CELL_WIDTH; x++)
                *out++ = bits & (0x80 >> x) ? ink : paper;
        }
    }
}

} // namespace

void renderTextPage(const char (&page)[TEXT_ROWS][TEXT_COLUMNS], uint32_t paper, uint32_t ink,
                    uint32_t* pixels) {
    renderPage(page, paper, ink, pixels);
}

void renderTextPage(const char (&page)[TEXT_ROWS][TEXT_COLUMNS], uint8_t paper, uint8_t ink,
                    uint8_t* pixels) {
    renderPage(page, paper, ink, pixels);
}
