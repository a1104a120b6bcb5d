/*
 * Tests how a packed model kit is opened: LinkoraData's worker thread unpacks the archive into a
 * cache folder, reads its categories and scenes, and reports progress through a state that the
 * tests poll. The fixture packs a small real kit in a temporary folder. A test then arranges what
 * is on disk, calls open(), waits by polling or by joining the worker, and checks the state, the
 * lists and which of archive and folder remain. A completed unpack uses up the archive, while a
 * cancelled, refused or failed one leaves it in place.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "formats3d/archive/LinkoraData.h"
#include "tests/formats3d/KitTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using kittest::exists;
using kittest::kPng;
using t3dtest::TempDir;

// Polls like the kit viewer does, once per "frame", until the kit is read; the distinct
// states seen, in order.
std::vector<int32_t> pollUntilRead(const LinkoraData& kit)
{
    // Holds changes only: polls of 2, 2, 5, 5, 6 give 2, 5, 6. A state shorter than the pause
    // between polls can be missing.
    std::vector<int32_t> seen;
    // Running out of time is not reported here: callers must check that the last state is Read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Read once per round, as the worker may change it between two reads. It is recorded
        // before the exit test, so the result is never empty and front() and back() are valid.
        const int32_t s = kit.currentState();
        if (seen.empty() || seen.back() != s)
            seen.push_back(s);
        if (s == LinkoraData::Read || std::chrono::steady_clock::now() > deadline)
            return seen;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

class formats3d_kit_data : public ::testing::Test {
protected:
    // A kit with root scenes, two categories (one without scenes) and environments, packed.
    std::string packKit()
    {
        dir.write("src/icon.png", kPng);
        dir.write("src/Rocket.y3d", "r");
        dir.write("src/Rocket.png", kPng);
        dir.write("src/Cars/Fast.Y3D", "f");
        dir.write("src/Cars/Fast.png", kPng);
        // A picture without a scene: the category must still be listed, with no scenes.
        dir.write("src/Empty/readme.png", kPng);
        dir.write("src/_environ/Moon.y3e", "m");
        dir.write("src/_environ/Moon.png", kPng);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns a string.
        LinkoraFile packer;
        std::string report;
        EXPECT_TRUE(packer.packFolder(dir.file("src"),
            { "Cars/Fast.Y3D", "Cars/Fast.png", "Empty/readme.png", "_environ/Moon.y3e", "_environ/Moon.png",
              "Rocket.y3d", "Rocket.png", "icon.png" },
            archive, report)) << report;
        return archive;
    }

    void expectKitLists(const LinkoraData& kit)
    {
        // Guards the [0] below. A failed ASSERT leaves only this helper, not the test that called
        // it.
        ASSERT_GE(kit.folders.size(), 1u);
        EXPECT_EQ(kit.folders[0].name, "");
        EXPECT_EQ(kit.folders[0].scenes, std::vector<std::string> { "Rocket" });
        // Only the root's place, first and with an empty name, is fixed; the categories are sorted
        // here so that their order does not matter.
        std::vector<std::string> names;
        for (size_t i = 1; i < kit.folders.size(); ++i)
            names.push_back(kit.folders[i].name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string> { "Cars", "Empty" }));
        for (const LinkoraFolder& f : kit.folders) {
            if (f.name == "Cars") {
                EXPECT_EQ(f.scenes, std::vector<std::string> { "Fast" });
            } else if (f.name == "Empty") {
                EXPECT_TRUE(f.scenes.empty());
            }
        }
        EXPECT_EQ(kit.environments.name, "_environ");
        EXPECT_EQ(kit.environments.scenes, std::vector<std::string> { "Moon" });
    }

    // Must be declared before the two paths, whose initialisers call it.
    TempDir dir;
    const std::string archive = dir.file("kit.y3z");
    const std::string folder = dir.file("cache/kits/kit-id");
};

}  // namespace

TEST_F(formats3d_kit_data, nothingOnDiskStartsNoWorker)
{
    LinkoraData kit("kit-id", archive, folder);
    EXPECT_FALSE(kit.open());
    EXPECT_EQ(kit.currentState(), LinkoraData::Missing);
    EXPECT_FALSE(kit.worker.joinable());
}

TEST_F(formats3d_kit_data, archiveIsUnpackedReadAndUsedUp)
{
    packKit();
    LinkoraData kit("kit-id", archive, folder);
    ASSERT_TRUE(kit.open());
    const std::vector<int32_t> seen = pollUntilRead(kit);
    ASSERT_EQ(seen.back(), LinkoraData::Read);
    // Whatever the poll caught, the states only ever move forward through 2, 4, 5, 6.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    for (int32_t s : seen)
        EXPECT_TRUE(s == 2 || s == 4 || s == 5 || s == 6) << s;
    expectKitLists(kit);
    EXPECT_FALSE(exists(archive));
    EXPECT_TRUE(exists(folder + "/Cars/Fast.png"));
    kit.close();
    EXPECT_EQ(kit.currentState(), LinkoraData::Closed);
}

TEST_F(formats3d_kit_data, unpackedFolderIsReadDirectly)
{
    packKit();
    {
        // This first kit uses up the archive, so the second one finds only the folder.
        LinkoraData first("kit-id", archive, folder);
        ASSERT_TRUE(first.open());
        ASSERT_EQ(pollUntilRead(first).back(), LinkoraData::Read);
    }
    LinkoraData kit("kit-id", archive, folder);
    ASSERT_TRUE(kit.open());
    // Set before the worker starts: no unpack is due.
    const std::vector<int32_t> seen = pollUntilRead(kit);
    // Which state the first poll catches depends on the worker's speed. Packed is the one that
    // would show an unpack was due.
    EXPECT_EQ(seen.front() == LinkoraData::Unpacked || seen.front() == LinkoraData::Reading
                  || seen.front() == LinkoraData::Read,
              true);
    EXPECT_EQ(seen.back(), LinkoraData::Read);
    expectKitLists(kit);
}

TEST_F(formats3d_kit_data, archiveAndFolderBothPresentUnpacksAfresh)
{
    packKit();
    // A file the archive does not have: its absence afterwards shows that the old folder was
    // replaced, not merged into.
    dir.write("cache/kits/kit-id/stale.y3d", "old");
    LinkoraData kit("kit-id", archive, folder);
    ASSERT_TRUE(kit.open());
    ASSERT_EQ(pollUntilRead(kit).back(), LinkoraData::Read);
    EXPECT_FALSE(exists(folder + "/stale.y3d"));
    EXPECT_FALSE(exists(archive));
    expectKitLists(kit);
}

TEST_F(formats3d_kit_data, cancelledUnpackKeepsTheArchiveAndRemovesTheFolder)
{
    packKit();
    LinkoraData kit("kit-id", archive, folder);
    // The worker's own steps, run here: a cancel flag set before the unpack takes the cancel
    // path every time.
    kit.state.store(LinkoraData::Packed);
    kit.reader.cancel();
    // Called on the test's own thread with no worker running, so nothing races with the checks
    // below.
    kit.unpack();
    EXPECT_EQ(kit.currentState(), LinkoraData::Packed);
    EXPECT_TRUE(exists(archive));
    EXPECT_FALSE(exists(folder));
    // The next open resets the flag and unpacks.
    ASSERT_TRUE(kit.open());
    EXPECT_EQ(pollUntilRead(kit).back(), LinkoraData::Read);
}

TEST_F(formats3d_kit_data, damagedArchiveLeavesStateTwo)
{
    dir.write("kit.y3z", "not a zip");
    LinkoraData kit("kit-id", archive, folder);
    ASSERT_TRUE(kit.open());
    // Joined rather than polled: the state never reaches Read here, so polling would last the full
    // 30 seconds. After the join the state is final.
    kit.worker.join();
    EXPECT_EQ(kit.currentState(), LinkoraData::Packed);
    EXPECT_TRUE(exists(archive));
    EXPECT_FALSE(exists(folder));
}

TEST_F(formats3d_kit_data, closeStopsAndJoinsTheWorker)
{
    packKit();
    LinkoraData kit("kit-id", archive, folder);
    ASSERT_TRUE(kit.open());
    kit.close();
    EXPECT_FALSE(kit.worker.joinable());
    EXPECT_EQ(kit.currentState(), LinkoraData::Closed);
    // Either the unpack was stopped (archive kept, folder gone) or it had finished first.
    EXPECT_NE(exists(archive), exists(folder + "/icon.png"));
    // Opening again starts afresh from what is on disk.
    ASSERT_TRUE(kit.open());
    EXPECT_EQ(pollUntilRead(kit).back(), LinkoraData::Read);
    expectKitLists(kit);
}

TEST_F(formats3d_kit_data, openWhileAWorkerRunsWaitsForIt)
{
    packKit();
    LinkoraData kit("kit-id", archive, folder);
    ASSERT_TRUE(kit.open());
    // The first worker may still be running or already done. It has to be joined either way, since
    // giving a new thread to a joinable std::thread ends the program.
    ASSERT_TRUE(kit.open());
    EXPECT_EQ(pollUntilRead(kit).back(), LinkoraData::Read);
    expectKitLists(kit);
}

TEST_F(formats3d_kit_data, unpackFolderOutsideTheCacheIsNeverRemoved)
{
    packKit();
    dir.write("victim/keep.txt", "mine");
    // The first path has the cache folder in its text, but its two ".." steps lead back out to
    // victim; the second is relative and has no cache folder at all.
    for (const std::string& unsafe : { dir.file("cache/kits/../../victim"), std::string("victim") }) {
        SCOPED_TRACE(unsafe);
        LinkoraData kit("../../victim", archive, unsafe);
        // Opening succeeds because the archive is there; the refusal comes in the worker, which
        // leaves the state at Packed. The archive thus survives for the second round.
        ASSERT_TRUE(kit.open());
        kit.worker.join();
        EXPECT_EQ(kit.currentState(), LinkoraData::Packed);
        EXPECT_TRUE(exists(dir.file("victim/keep.txt")));
        EXPECT_TRUE(exists(archive));
    }
}

// A kit unpacks among the library's files, which are the user's alone: every folder the unpack
// makes is 0700 and every file 0600, whatever the umask would give.
TEST_F(formats3d_kit_data, anUnpackedKitIsTheUsersAloneWhateverTheUmask)
{
    // With the usual creation modes of 0777 and 0666, 022 would give 0755 and 0644, and 002 would
    // give 0775 and 0664, so neither mask yields the expected modes by itself.
    for (const mode_t mask : { mode_t(022), mode_t(002) }) {
        SCOPED_TRACE(mask);
        // Packed again in each round, as the unpack before used the archive up.
        packKit();
        // The umask belongs to the whole process, so it reaches the worker too. Until it is put
        // back the results are only stored, because an ASSERT returning early would leave it
        // changed for later tests.
        const mode_t previous = ::umask(mask);
        LinkoraData kit("kit-id", archive, folder);
        const bool opened = kit.open();
        const int32_t reached = opened ? pollUntilRead(kit).back() : kit.currentState();
        ::umask(previous);
        ASSERT_EQ(reached, LinkoraData::Read);
        struct stat own {};
        ASSERT_EQ(::stat(folder.c_str(), &own), 0);
        // 07777 also takes in the set-id and sticky bits, so a stray one fails the test. The
        // iteration below does not visit the top folder, hence this check of its own.
        EXPECT_EQ(own.st_mode & 07777, 0700u);
        int folders = 0;
        int files = 0;
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
            struct stat status {};
            ASSERT_EQ(::lstat(item.path().c_str(), &status), 0);
            const bool isFolder = S_ISDIR(status.st_mode);
            (isFolder ? folders : files) += 1;
            EXPECT_EQ(status.st_mode & 07777, isFolder ? 0700u : 0600u) << item.path();
        }
        EXPECT_EQ(folders, 3) << "Cars, Empty and _environ";
        // The eight files given to packFolder(): four pictures beside or without a scene in the
        // folders, the icon, and the three scene and environment files.
        EXPECT_EQ(files, 8);
        kit.close();
        // Removed so that the next round makes every folder under its own umask.
        std::filesystem::remove_all(folder);
    }
}
