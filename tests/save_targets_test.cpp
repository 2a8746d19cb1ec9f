// Where a save's bytes end up: through a link, in the file the link leads
// to; into a file that other hard links share, in place; with the old
// file's mode and owner; and on the disk, the data before the rename and the
// new name after it.

#include "files/settings.h"
#include "state/game_state.h"
#include "tests/fsync_log.h"
#include "tests/support.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Bytes = std::string;

const Bytes OLD_RECORD("OLD\x50\xC3\0\0", 7); // 50000 points
const Bytes NEW_RECORD("NEW\x60\xEA\0\0", 7); // 60000 points

// Saves the new record in the player's directory dir; what the save said on
// stderr goes to said.
bool saveNewRecord(const std::string& dir, std::string& said) {
    startHeadless();
    setFileDirectory(dir);
    std::memcpy(gameState.recordInitials, "NEW", 3);
    gameState.recordScore = 60000;
    StderrCapture errors;
    bool stored = saveRecord();
    said = errors.finish();
    return stored;
}

struct stat statOf(const std::string& path) {
    struct stat info = {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// A player's directory and another beside it, for the links to lead to.
struct Places {
    std::string base = temporaryDirectory();
    std::string dir = base + "/dir";
    std::string other = base + "/other";
    std::string record = dir + "/KAPLIX.HIS";
    Places() {
        fs::create_directory(dir);
        fs::create_directory(other);
    }
    // "/x" is x from the base, anything else a link's own relative text.
    std::string linkText(const char* text) const { return text[0] == '/' ? base + text : text; }
};

// What a save did, in order: each flush, named by the inode flushed, and each
// of the steps watched for, by the name given it.
std::vector<std::string> saveEvents;
std::map<FileStep, const char*> watchedSteps;

void watchSave(std::map<FileStep, const char*> steps) {
    watchedSteps = std::move(steps);
    saveEvents.clear();
    setFsyncObserver([](const struct stat& flushed) {
        saveEvents.push_back((S_ISDIR(flushed.st_mode) ? "flush directory " : "flush file ") +
                             std::to_string(flushed.st_ino));
    });
    setFileStepHook([](FileStep step, const std::string&) {
        if (auto watched = watchedSteps.find(step); watched != watchedSteps.end())
            saveEvents.push_back(watched->second);
        return 0;
    });
}

void stopWatchingSave() {
    setFileStepHook(nullptr);
    setFsyncObserver(nullptr);
}

} // namespace

// The link stays as it was, the file it leads to gets the new record (made
// if the link led to nothing yet), and no temporary file is left in either
// directory.
TEST(SavesThroughLinks, ReplaceTheFileTheLinkLeadsTo) {
    struct Case {
        const char* what;
        const char* link;
        const char* step; // what other/step says, if there is one
        bool old;         // other/record is there before the save
    };
    const Case cases[] = {
        {"an absolute link", "/other/record", nullptr, true},
        {"a relative link", "../other/record", nullptr, true},
        {"a chain of two links", "/other/step", "record", true},
        {"a link to nothing yet", "../other/record", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places places;
        std::string target = places.other + "/record";
        if (c.old)
            writeFile(target, OLD_RECORD);
        if (c.step)
            fs::create_symlink(c.step, places.other + "/step");
        fs::create_symlink(places.linkText(c.link), places.record);

        startHeadless();
        setFileDirectory(places.dir);
        loadRecord();
        EXPECT_EQ(gameState.recordScore, c.old ? 50000 : 0);
        std::string said;
        EXPECT_TRUE(saveNewRecord(places.dir, said));
        EXPECT_EQ(said, "");
        EXPECT_EQ(fs::read_symlink(places.record), places.linkText(c.link));
        EXPECT_EQ(readFile(target), NEW_RECORD);
        EXPECT_EQ(namesIn(places.dir), std::vector<std::string>{"KAPLIX.HIS"});
        std::vector<std::string> inOther = {"record"};
        if (c.step)
            inOther.push_back("step");
        EXPECT_EQ(namesIn(places.other), inOther);
    }
}

// A link that leads nowhere a file can be saved: the save says why and the
// links stay as they were; a loop must not hang the save (the process has a
// time limit).
TEST(SavesThroughLinks, ThatLeadNowhereSayWhyAndChangeNothing) {
    ::alarm(60);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> links; // name in dir, its text
        const char* reason;
    };
    const Case cases[] = {
        {"a link to itself",
         {{"KAPLIX.HIS", "KAPLIX.HIS"}},
         "its symbolic links go round in a loop (or through more than 40 links)"},
        {"a loop of two",
         {{"KAPLIX.HIS", "a"}, {"a", "KAPLIX.HIS"}},
         "its symbolic links go round in a loop (or through more than 40 links)"},
        {"a link into a directory that is not there",
         {{"KAPLIX.HIS", "../missing/record"}},
         "cannot create a file in its directory: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places places;
        std::vector<std::string> names;
        for (const auto& [name, text] : c.links) {
            fs::create_symlink(text, places.dir + "/" + name);
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        std::string said;
        EXPECT_FALSE(saveNewRecord(places.dir, said));
        EXPECT_EQ(said, "kaplix: cannot save " + places.record + ": " + c.reason + "\n");
        EXPECT_EQ(namesIn(places.dir), names);
        for (const auto& [name, text] : c.links)
            EXPECT_EQ(fs::read_symlink(places.dir + "/" + name), text);
        EXPECT_TRUE(namesIn(places.other).empty());
    }
    ::alarm(0);
}

// A rename would give the record the temporary file's mode and owner: the
// new file takes the old one's instead, whatever the umask. A new file gets
// 0644, as the game has always made it.
TEST(SavedFiles, KeepTheOldFilesModeAndOwner) {
    struct Case {
        const char* what;
        int mode; // of the old file, or -1 for none
        bool throughLink;
        mode_t kept;
    };
    const Case cases[] = {
        {"private", 0600, false, 0600},       {"shared with the group", 0660, false, 0660},
        {"read-only", 0444, false, 0444},     {"with the set-user-id bit", 04750, false, 04750},
        {"through a link", 0640, true, 0640}, {"a new file", -1, false, 0644},
    };
    // As root the old file can belong to someone else, whose it must stay.
    bool root = ::geteuid() == 0;
    const uid_t owner = root ? 4321 : ::geteuid();
    const gid_t group = root ? 8765 : ::getegid();
    mode_t umask = ::umask(077);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places places;
        std::string target = c.throughLink ? places.other + "/record" : places.record;
        if (c.throughLink)
            fs::create_symlink(target, places.record);
        if (c.mode >= 0) {
            writeFile(target, OLD_RECORD);
            ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.mode)), 0);
        }
        std::string said;
        EXPECT_TRUE(saveNewRecord(places.dir, said)) << said;
        struct stat saved = statOf(target);
        EXPECT_EQ(saved.st_mode & 07777, c.kept);
        EXPECT_EQ(saved.st_uid, c.mode >= 0 ? owner : ::geteuid());
        EXPECT_EQ(saved.st_gid, c.mode >= 0 ? group : ::getegid());
        EXPECT_EQ(readFile(target), NEW_RECORD);
    }
    ::umask(umask);
}

// What a power cut after the save could lose: the data, unless flushed
// before the rename; the new name, unless the directory that holds the file
// is flushed after it.
TEST(SavesReachTheDisk, TheDataBeforeTheRenameAndTheNameAfterIt) {
    struct Case {
        const char* what;
        bool old;
        bool throughLink;
    };
    const Case cases[] = {
        {"a file replaced", true, false},
        {"a new file", false, false},
        {"through a link to another directory", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places places;
        std::string target = c.throughLink ? places.other + "/record" : places.record;
        if (c.throughLink)
            fs::create_symlink(target, places.record);
        if (c.old)
            writeFile(target, OLD_RECORD);
        watchSave({{FileStep::Renaming, "rename"}, {FileStep::Renamed, "in place"}});
        std::string said;
        EXPECT_TRUE(saveNewRecord(places.dir, said)) << said;
        stopWatchingSave();
        std::vector<std::string> expected = {
            "flush file " + std::to_string(statOf(target).st_ino), "rename",
            "flush directory " + std::to_string(statOf(fs::path(target).parent_path()).st_ino),
            "in place"};
        EXPECT_EQ(saveEvents, expected);
    }
}

// The new file is in place before the directory's flush: a failure there is
// told as such, and a file system that cannot flush directories at all is
// no failure.
TEST(SavesReachTheDisk, ADirectoryThatCannotBeFlushedIsToldApart) {
    struct Case {
        const char* what;
        int error;
        bool stored;
        const char* said;
    };
    const Case cases[] = {
        {"a file system without directory flushes", EINVAL, true, ""},
        {"a failing disk", EIO, false,
         "the new file is in place, but its directory cannot be flushed to disk: Input/output "
         "error"},
    };
    static int error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places places;
        writeFile(places.record, OLD_RECORD);
        error = c.error;
        setFileStepHook([](FileStep step, const std::string&) {
            return step == FileStep::FlushingDirectory ? error : 0;
        });
        std::string said;
        bool stored = saveNewRecord(places.dir, said);
        setFileStepHook(nullptr);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(said,
                  c.stored ? "" : "kaplix: cannot save " + places.record + ": " + c.said + "\n");
        EXPECT_EQ(readFile(places.record), NEW_RECORD);
        EXPECT_EQ(namesIn(places.dir), std::vector<std::string>{"KAPLIX.HIS"});
    }
}

// The directory is opened for its flush before anything is replaced: a save
// that cannot open it leaves the old file, and no temporary file.
TEST(SavesReachTheDisk, ADirectoryThatCannotBeOpenedLeavesTheOldFile) {
    Places places;
    writeFile(places.record, OLD_RECORD);
    startHeadless();
    setFileDirectory(places.dir);
    gameState.recordScore = 60000;
    StderrCapture errors;
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    int next = ::dup(0);
    ::close(next);
    // Room for the temporary file's descriptor and no more.
    struct rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(next) + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    bool stored = saveRecord();
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(stored);
    EXPECT_EQ(errors.finish(),
              "kaplix: cannot save " + places.record +
                  ": cannot open its directory to flush it: Too many open files\n");
    EXPECT_EQ(readFile(places.record), OLD_RECORD);
    EXPECT_EQ(namesIn(places.dir), std::vector<std::string>{"KAPLIX.HIS"});
}

// A file that other hard links share is written in place, so that every link
// sees the new record: the player's file and its other name stay one file,
// and no temporary is left beside either.
TEST(SavesThroughHardLinks, GiveEveryLinkTheNewRecord) {
    struct Case {
        const char* what;
        bool otherDirectory;
    };
    const Case cases[] = {{"a second name beside it", false},
                          {"a name in another directory", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places places;
        std::string other = (c.otherDirectory ? places.other : places.dir) + "/record";
        writeFile(places.record, OLD_RECORD);
        fs::create_hard_link(places.record, other);
        ino_t inode = statOf(places.record).st_ino;
        std::string said;
        EXPECT_TRUE(saveNewRecord(places.dir, said));
        EXPECT_EQ(said, "");
        EXPECT_EQ(readFile(places.record), NEW_RECORD);
        EXPECT_EQ(readFile(other), NEW_RECORD);
        EXPECT_EQ(statOf(places.record).st_ino, inode);
        EXPECT_EQ(statOf(places.record).st_nlink, 2u);
        std::vector<std::string> inDir = {"KAPLIX.HIS"};
        if (!c.otherDirectory)
            inDir.push_back("record");
        EXPECT_EQ(namesIn(places.dir), inDir);
        EXPECT_EQ(namesIn(places.other), c.otherDirectory ? std::vector<std::string>{"record"}
                                                          : std::vector<std::string>{});
    }
}

// The new bytes are on disk, and their whole name in the directory, before
// the shared file is touched; the shared file is flushed before the save is
// done.
TEST(SavesThroughHardLinks, ReachTheDiskBeforeTheSharedFileIsTouched) {
    Places places;
    writeFile(places.record, OLD_RECORD);
    fs::create_hard_link(places.record, places.other + "/record");
    watchSave({{FileStep::CopyingIn, "copy in"}, {FileStep::Renamed, "in place"}});
    std::string said;
    EXPECT_TRUE(saveNewRecord(places.dir, said)) << said;
    stopWatchingSave();
    std::string shared = std::to_string(statOf(places.record).st_ino);
    ASSERT_EQ(saveEvents.size(), 5u);
    EXPECT_NE(saveEvents[0], "flush file " + shared) << "the new file is flushed first";
    EXPECT_EQ(saveEvents[0].rfind("flush file ", 0), 0u);
    std::vector<std::string> rest(saveEvents.begin() + 1, saveEvents.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"flush directory " +
                                                  std::to_string(statOf(places.dir).st_ino),
                                              "copy in", "flush file " + shared, "in place"}));
}

// A save killed while it copies the new bytes in may leave the shared file
// cut short: the next start finishes the copy from the whole new file kept
// beside it. A copy that fails puts the new file in place by a rename, so the
// record is kept, and says that the other links keep the old one.
TEST(SavesThroughHardLinks, CutShortOrRefusedNeverLoseTheRecord) {
    for (bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed while copying" : "the copy refused");
        Places places;
        std::string other = places.other + "/record";
        writeFile(places.record, OLD_RECORD);
        fs::create_hard_link(places.record, other);
        static std::string cut;
        cut = places.record;
        if (killed) {
            EXPECT_EXIT(
                {
                    setFileStepHook([](FileStep step, const std::string&) {
                        if (step == FileStep::CopyingIn) {
                            // What a kill halfway through the copy leaves.
                            if (::truncate(cut.c_str(), 3) != 0)
                                std::_Exit(4);
                            std::raise(SIGKILL);
                        }
                        return 0;
                    });
                    std::string said;
                    saveNewRecord(places.dir, said);
                    std::_Exit(0);
                },
                ::testing::KilledBySignal(SIGKILL), "");
            EXPECT_EQ(readFile(places.record).size(), 3u);
            startHeadless();
            setFileDirectory(places.dir);
            EXPECT_EQ(readFile(other), NEW_RECORD);
        } else {
            setFileStepHook([](FileStep step, const std::string&) {
                return step == FileStep::CopyingIn ? EIO : 0;
            });
            std::string said;
            EXPECT_TRUE(saveNewRecord(places.dir, said));
            setFileStepHook(nullptr);
            EXPECT_EQ(said, "kaplix: " + places.record +
                                ": it could not be written in place (Input/output error), so the "
                                "new file replaced it and its other hard links keep the old one\n");
            EXPECT_EQ(readFile(other), OLD_RECORD);
        }
        loadRecord();
        EXPECT_EQ(gameState.recordScore, 60000);
        EXPECT_EQ(readFile(places.record), NEW_RECORD);
        EXPECT_EQ(namesIn(places.dir), std::vector<std::string>{"KAPLIX.HIS"});
        EXPECT_EQ(namesIn(places.other), std::vector<std::string>{"record"});
    }
}
