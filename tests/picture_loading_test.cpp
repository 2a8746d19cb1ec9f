// Loading a background picture file: whole, short, long, growing, missing and
// unreadable.

#include "display/fatal_exit.h"
#include "display/palette.h"
#include "files/background_picture.h"
#include "machine/test_hooks.h"
#include "rules/level_screen.h"
#include "state/game_state.h"
#include "tests/support.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t PICTURE_SIZE = 4 + 64000 + 768;
constexpr uint8_t BEFORE = 9;

std::vector<uint8_t> pictureBytes(uint8_t header) {
    std::vector<uint8_t> bytes(PICTURE_SIZE);
    for (size_t i = 0; i < 4; i++)
        bytes[i] = header;
    for (size_t i = 0; i < 64000; i++)
        bytes[4 + i] = static_cast<uint8_t>(i % 251);
    for (size_t i = 0; i < 768; i++)
        bytes[64004 + i] = static_cast<uint8_t>(1 + i % 63);
    return bytes;
}

// Writes KBACK3.KPX into a fresh data directory and loads it over a screen
// that shows BEFORE everywhere and a black palette.
void load(const std::vector<uint8_t>& bytes) {
    std::string dir = temporaryDirectory();
    std::ofstream(dir + "/KBACK3.KPX", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    startHeadless();
    setDataDirectories({dir});
    std::memset(FrameBuffer, BEFORE, FRAME_BUFFER_SIZE);
    std::memset(Palette, 0, PALETTE_BYTES);
    EXPECT_TRUE(loadBackgroundPicture(3));
}

} // namespace

TEST(PictureLoading, TheHeaderAndAnythingAfterThePaletteAreIgnored) {
    std::vector<uint8_t> plain = pictureBytes(0);
    std::vector<uint8_t> other = pictureBytes(0xAB);
    other.insert(other.end(), 1000, 0x3F);
    for (const auto& bytes : {plain, other}) {
        load(bytes);
        EXPECT_EQ(std::memcmp(FrameBuffer, plain.data() + 4, 64000), 0);
        EXPECT_EQ(std::memcmp(Palette, plain.data() + 64004, 768), 0);
    }
}

TEST(PictureLoading, AShortFileLeavesWhatItLacksAsItWas) {
    struct Case {
        size_t length;
        size_t pixelsRead, coloursRead;
    };
    for (Case c : {Case{30004, 30000, 0}, Case{64004 + 300, 64000, 300}, Case{2, 0, 0}}) {
        std::vector<uint8_t> bytes = pictureBytes(0);
        bytes.resize(c.length);
        load(bytes);
        for (size_t i = 0; i < 64000; i++)
            ASSERT_EQ(FrameBuffer[i], i < c.pixelsRead ? bytes[4 + i] : BEFORE)
                << c.length << " " << i;
        for (size_t i = 0; i < 768; i++)
            ASSERT_EQ(Palette[i], i < c.coloursRead ? bytes[64004 + i] : 0) << c.length << " " << i;
    }
}

// A picture is read as the game reads it, not as it is opened: one that
// grows in between is read whole.
TEST(PictureLoading, APictureThatGrowsAsItIsOpenedIsReadWhole) {
    static std::vector<uint8_t> rest;
    std::vector<uint8_t> whole = pictureBytes(0);
    constexpr size_t FIRST_PART = 1000;
    rest.assign(whole.begin() + FIRST_PART, whole.end());
    setFileStepHook([](FileStep step, const std::string& path) {
        if (step == FileStep::Reading && !rest.empty()) {
            std::ofstream(path, std::ios::binary | std::ios::app)
                .write(reinterpret_cast<const char*>(rest.data()),
                       static_cast<std::streamsize>(rest.size()));
            rest.clear();
        }
        return 0;
    });
    load({whole.begin(), whole.begin() + FIRST_PART});
    setFileStepHook(nullptr);
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(std::memcmp(FrameBuffer, whole.data() + 4, 64000), 0);
    EXPECT_EQ(std::memcmp(Palette, whole.data() + 64004, 768), 0);
}

// The loader only reports a missing picture: the screen and the colours stay
// as they were and the game goes on until its caller decides.
TEST(PictureLoading, AMissingPictureIsReportedToTheCaller) {
    startHeadless();
    setDataDirectories({temporaryDirectory()});
    std::memset(FrameBuffer, BEFORE, FRAME_BUFFER_SIZE);
    std::memset(Palette, BEFORE, PALETTE_BYTES);
    EXPECT_FALSE(loadBackgroundPicture(7));
    EXPECT_EQ(std::count(FrameBuffer, FrameBuffer + FRAME_BUFFER_SIZE, BEFORE), FRAME_BUFFER_SIZE);
    EXPECT_EQ(std::count(Palette, Palette + PALETTE_BYTES, BEFORE), PALETTE_BYTES);
    EXPECT_FALSE(fatalExitTaken);
}

// The level screen ends the program when its picture is missing. A picture
// that is not a regular file counts as missing, and the message says what it
// is; so does one whose read fails, which is read only as the game reads it.
// A FIFO must not hang the test: the process has a time limit.
TEST(PictureLoading, AMissingOrUnreadablePictureEndsTheProgramThroughTheFatalFlash) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        const char* says;
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {},
         "cannot open the background picture KBACK7.KPX: not found in "},
        {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
         "cannot open the background picture KBACK7.KPX: .*/KBACK7.KPX: it is a directory, not "
         "a regular file"},
        {"a FIFO", [](const std::string& path) { ::mkfifo(path.c_str(), 0644); },
         "cannot open the background picture KBACK7.KPX: .*/KBACK7.KPX: it is a FIFO, not a "
         "regular file"},
        {"a read that fails",
         [](const std::string& path) {
             std::vector<uint8_t> bytes = pictureBytes(0);
             std::ofstream(path, std::ios::binary)
                 .write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
             setFileStepHook([](FileStep step, const std::string&) {
                 return step == FileStep::Reading ? EIO : 0;
             });
         },
         "cannot read .*/KBACK7.KPX: Input/output error"},
    };
    ::alarm(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = temporaryDirectory();
        c.make(dir + "/KBACK7.KPX");
        EXPECT_EXIT(
            {
                startHeadless({keyAt(300, "space")});
                setDataDirectories({dir});
                setEndHandler([](EndReason) {
                    std::fprintf(stderr, "ended by %s\n", fatalExitTaken ? "fatal" : "other");
                });
                gameState.level = 7;
                drawLevelScreen();
            },
            ::testing::ExitedWithCode(FATAL_EXIT_STATUS),
            std::string(c.says) + "(.|\n)*ended by fatal");
        setFileStepHook(nullptr);
    }
    ::alarm(0);
}
