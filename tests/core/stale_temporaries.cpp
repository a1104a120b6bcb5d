/*
 * Follows the temporary files that SafeFileWriter keeps beside a target until commit. A child
 * process is killed in mid-save to leave a real leftover, and then the next save or the start-up
 * sweep has to remove it without touching a live writer's file, another target's file or one
 * outside the application's folders. The last test runs several ways of saving against a read-only
 * target and expects each to refuse and leave nothing behind.
 */
#include "core/SafeFileWriter.h"
#include "core/futils.h"

#include "tests/support/TestEnvironment.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using t3dtest::TempDir;

namespace {

// Returns bare names without the folder. The directory iterator promises no order, so with several
// matches a caller may count them but not rely on which comes first.
std::vector<std::string> temporariesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (safefile::isTemporaryName(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    return names;
}

// A child process that starts saving a large file and is killed with SIGKILL mid-way, as a
// crash or a power cut would end it: its temporary stays behind.
void killedWhileSaving(const std::string& target)
{
    pid_t child = ::fork();
    // A failed assertion returns from this helper alone; the calling test goes on and notices
    // through its own count of temporaries.
    ASSERT_GE(child, 0);
    if (child == 0) {
        SafeFileWriter writer(target);
        std::string block(1 << 20, 'x');
        // Eight blocks of 1 MiB give the 8 MiB that the parent waits for.
        for (int i = 0; i < 8; ++i)
            writer.write(block.data(), block.size());
        // Leaving this block would run the writer's destructor and carry on with the tests in a
        // second process. The loop is needed because pause() returns after a handled signal.
        for (;;)
            ::pause();
    }
    std::string folder = std::filesystem::path(target).parent_path().string();
    // Polls for up to 10 seconds until all 8 MiB are in the file, so the kill falls after the
    // writes, and the child never commits. names[0] is the child's file as long as the folder held
    // no temporary before.
    for (int i = 0; i < 1000; ++i) {
        auto names = temporariesIn(folder);
        if (!names.empty() && std::filesystem::file_size(folder + "/" + names[0]) >= (8u << 20))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace

TEST(core_stale_temporaries, temporaryNamesAreRecognised)
{
    struct Case {
        const char* name;
        const char* target;
        bool matches;
    };
    // A match is a dot, the target's name, ".tmp-" and six lower-case letters or digits. Five
    // characters, capitals or an empty target part are refused. An empty second argument accepts
    // any target.
    const Case cases[] = {
        { ".scene.y3d.tmp-a1b2c3", "", true },
        { ".scene.y3d.tmp-a1b2c3", "scene.y3d", true },
        { ".scene.y3d.tmp-a1b2c3", "other.y3d", false },
        { "scene.y3d.tmp-a1b2c3", "", false },
        { ".scene.y3d.tmp-A1B2C3", "", false },
        { ".scene.y3d.tmp-a1b2c", "", false },
        { ".tmp-a1b2c3", "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(safefile::isTemporaryName(c.name, c.target), c.matches) << c.name << " / " << c.target;
}

TEST(core_stale_temporaries, theNextSaveRemovesWhatAKilledSaveLeft)
{
    TempDir dir;
    std::string target = dir.write("scene.y3d", "old");
    killedWhileSaving(target);
    ASSERT_EQ(temporariesIn(dir.path()).size(), 1u);
    // The unfinished save has not touched the target, which changes at commit.
    EXPECT_EQ(TempDir::read(target), "old");

    // Another target's temporary and a live writer's are left alone.
    std::string other = dir.write(".other.y3d.tmp-zzzzzz", "someone's");
    // This writer has the same target as the leftover, so the name pattern cannot tell their
    // temporaries apart, yet just the dead one may go.
    SafeFileWriter live(target);
    ASSERT_TRUE(live.ok());
    std::string text = "new";
    EXPECT_TRUE(futils::saveFileString(target.c_str(), text));
    EXPECT_EQ(TempDir::read(target), "new");
    auto left = temporariesIn(dir.path());
    EXPECT_EQ(left.size(), 2u);  // the live writer's and the other target's
    EXPECT_TRUE(std::filesystem::exists(other));
    // The live writer can still commit after another save has replaced the target, and its
    // temporary then disappears too.
    live.write("x", 1);
    EXPECT_TRUE(live.commit());
    EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string> { ".other.y3d.tmp-zzzzzz" });
}

TEST(core_stale_temporaries, startUpSweepEmptiesTheApplicationFolders)
{
    t3dtest::IsolatedHome home;
    std::string profiles = home.configHome() + "/Corvantis/Tarnivell 3D/customProfiles";
    std::filesystem::create_directories(profiles);
    killedWhileSaving(profiles + "/mine.json");
    // This name has the form of a temporary, but it lies in the configuration home itself, above
    // the application's folder, so the sweep must pass it by.
    std::string outside = home.configHome() + "/.elsewhere.tmp-abcdef";
    std::ofstream(outside) << "not ours";
    ASSERT_EQ(temporariesIn(profiles).size(), 1u);
    // The result is the number of files removed.
    EXPECT_EQ(futils::removeStaleTemporaryFiles(), 1);
    EXPECT_TRUE(temporariesIn(profiles).empty());
    EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST(core_stale_temporaries, readOnlyTargetsAreNotReplacedByAnyWriter)
{
    TempDir dir;
    std::string target = dir.write("locked.txt", "kept");
    ::chmod(target.c_str(), 0444);
    std::string source = dir.write("source.txt", "new");
    std::string text = "new";
    std::vector<char> bytes { 'n', 'e', 'w' };
    struct Case {
        const char* writer;
        std::function<bool()> save;
    };
    const Case cases[] = {
        { "saveFileString", [&] { return futils::saveFileString(target.c_str(), text); } },
        { "saveFile", [&] { return futils::saveFile(target, bytes); } },
        { "copy", [&] { return futils::copy(source, target); } },
        { "SafeFileWriter", [&] {
              SafeFileWriter writer(target);
              // The chain stops at the first refusal, so the writer may report it at any of the
              // three steps.
              return writer.isOpen() && writer.write("new", 3) && writer.commit();
          } },
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.save()) << c.writer;
        // Reading the file after each attempt catches a writer that reports failure but has
        // changed the content anyway.
        EXPECT_EQ(TempDir::read(target), "kept") << c.writer;
    }
    SafeFileWriter refused(target);
    EXPECT_EQ(refused.error(), EACCES);
    // The refused writer is still in scope, so its destructor cannot be what emptied the list.
    EXPECT_TRUE(temporariesIn(dir.path()).empty());
}
