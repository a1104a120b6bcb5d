// Which autosaves in a shared folder another instance may offer for recovery and discard: only
// those of a run that ended (its lock released, even by a kill) or of earlier versions (no owner).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/SafeFileWriter.h"
#include "scene/AutosaveOwner.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

void touch(const std::string& path)
{
    std::ofstream(path) << "y3d";
}

std::set<std::string> asSet(const std::vector<std::string>& names)
{
    return { names.begin(), names.end() };
}

// The names in the folder but lock files.
std::set<std::string> sceneNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (!AutosaveOwner::isLockFileName(entry.path().filename().string()))
            names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(scene_autosaveowner, twoOwnersInOneFolderHideOnlyTheLiveOnesFiles)
{
    t3dtest::TempDir dir;
    auto first = std::make_unique<AutosaveOwner>(dir.path());
    auto second = std::make_unique<AutosaveOwner>(dir.path());
    ASSERT_TRUE(first->isHeld());
    ASSERT_TRUE(second->isHeld());
    ASSERT_NE(first->lockPath(), second->lockPath());
    ASSERT_TRUE(first->claim("202612131200001-a.y3d"));
    ASSERT_TRUE(first->claim("202612131200001-a.y3d")) << "a second claim of one name is fine";
    ASSERT_TRUE(second->claim("202612131200002-b.y3d"));
    touch(dir.file("202612131200001-a.y3d"));
    touch(dir.file("202612131200002-b.y3d"));
    touch(dir.file("202401011200000-old.y3d"));  // an earlier version's file: no owner
    fs::create_directories(dir.file("inner"));

    EXPECT_EQ(asSet(AutosaveOwner::recoverable(dir.path())),
              (std::set<std::string> { "202401011200000-old.y3d" }))
        << "both owners are alive (this process holds their locks through their own open files)";

    // The second owner ends as a crash ends it: the lock goes, the lock file stays.
    second.reset();
    EXPECT_EQ(asSet(AutosaveOwner::recoverable(dir.path())),
              (std::set<std::string> { "202401011200000-old.y3d", "202612131200002-b.y3d" }));

    // Discarding takes everything recoverable, the ended owner's lock file and sub-folders too,
    // but never the live owner's files nor its lock.
    EXPECT_TRUE(AutosaveOwner::discardRecoverable(dir.path()));
    EXPECT_EQ(sceneNames(dir.path()), (std::set<std::string> { "202612131200001-a.y3d" }));
    EXPECT_TRUE(fs::exists(first->lockPath()));
    std::vector<std::string> locks;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (AutosaveOwner::isLockFileName(entry.path().filename().string()))
            locks.push_back(entry.path().string());
    EXPECT_EQ(locks, (std::vector<std::string> { first->lockPath() }));

    // The lock of the live owner really is held: another open file cannot take it.
    const int probe = open(first->lockPath().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(flock(probe, LOCK_SH | LOCK_NB), 0);
    close(probe);
}

TEST(scene_autosaveowner, anotherProcesssFilesAreLiveUntilItIsKilled)
{
    t3dtest::TempDir dir;
    int ready[2];
    int hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    auto owner = std::make_unique<AutosaveOwner>(dir.path());
    ASSERT_TRUE(owner->isHeld());
    ASSERT_TRUE(owner->claim("202612131200003-live.y3d"));
    touch(dir.file("202612131200003-live.y3d"));
    // The child shares the locked open file; it keeps the lock after this process lets go of its
    // own descriptor, as a second running instance would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(hold[1]);
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1)
            _exit(2);
        // Blocks until the parent kills it.
        [[maybe_unused]] ssize_t got = read(hold[0], &byte, 1);
        _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    owner.reset();

    EXPECT_TRUE(AutosaveOwner::otherOwnerAlive(dir.path())) << "the other process is still running";
    EXPECT_TRUE(AutosaveOwner::recoverable(dir.path()).empty()) << "the other process is still running";
    EXPECT_TRUE(AutosaveOwner::discardRecoverable(dir.path()));
    EXPECT_TRUE(fs::exists(dir.file("202612131200003-live.y3d"))) << "a live instance's autosave was discarded";

    // A kill releases the lock without any clean-up: the file is now a recovery copy.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);
    close(hold[1]);
    EXPECT_FALSE(AutosaveOwner::otherOwnerAlive(dir.path())) << "a killed process still counted as running";
    EXPECT_EQ(AutosaveOwner::recoverable(dir.path()), (std::vector<std::string> { "202612131200003-live.y3d" }));
    EXPECT_TRUE(AutosaveOwner::discardRecoverable(dir.path()));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(scene_autosaveowner, theProcessOwnerClaimsWhatItWritesAndReleasesAtExit)
{
    t3dtest::TempDir dir;
    EXPECT_EQ(AutosaveOwner::forProcess(dir.file("missing")), nullptr) << "no folder, no owner";
    AutosaveOwner* owner = AutosaveOwner::forProcess(dir.path());
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(AutosaveOwner::forProcess(dir.path()), owner) << "one owner a folder for the process's life";
    ASSERT_TRUE(owner->claim("202612131200004-mine.y3d"));
    touch(dir.file("202612131200004-mine.y3d"));
    EXPECT_TRUE(AutosaveOwner::recoverable(dir.path()).empty());
    EXPECT_FALSE(AutosaveOwner::otherOwnerAlive(dir.path())) << "the process's own owner taken for another";
    // A lock file removed under the owner is replaced; what is claimed again is live again.
    fs::remove(owner->lockPath());
    EXPECT_EQ(AutosaveOwner::recoverable(dir.path()), (std::vector<std::string> { "202612131200004-mine.y3d" }));
    owner = AutosaveOwner::forProcess(dir.path());
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(fs::exists(owner->lockPath()));
    // It names this user's files: no one else reads it.
    EXPECT_EQ(fs::status(owner->lockPath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(owner->claim("202612131200004-mine.y3d"));
    EXPECT_TRUE(AutosaveOwner::recoverable(dir.path()).empty());

    const std::string lock = owner->lockPath();
    AutosaveOwner::release(dir.path());
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_EQ(AutosaveOwner::recoverable(dir.path()), (std::vector<std::string> { "202612131200004-mine.y3d" }));
}

// A save of an autosave under way: the writer's temporary beside its target, locked while the
// writer holds it open. Neither it nor the remains of a killed writer are a design to offer; only
// the remains go when the recoverable files are discarded.
TEST(scene_autosaveowner, aWritersTemporaryIsNeverOfferedAndOnlyItsDeadRemainsAreDiscarded)
{
    t3dtest::TempDir dir;
    touch(dir.file("202401011200000-old.y3d"));
    std::string liveTemporary;
    const int live = safefile::createTemporaryBeside(dir.file("202612131200005-live.y3d"), O_WRONLY, liveTemporary);
    ASSERT_GE(live, 0);
    ASSERT_EQ(write(live, "y3d", 3), 3);
    // A writer killed mid-way: its temporary has content and nobody holds it.
    std::string deadTemporary;
    const int dead = safefile::createTemporaryBeside(dir.file("202612131200006-dead.y3d"), O_WRONLY, deadTemporary);
    ASSERT_GE(dead, 0);
    ASSERT_EQ(write(dead, "y3d", 3), 3);
    close(dead);

    EXPECT_EQ(AutosaveOwner::recoverable(dir.path()), (std::vector<std::string> { "202401011200000-old.y3d" }));
    EXPECT_TRUE(AutosaveOwner::discardRecoverable(dir.path()));
    EXPECT_TRUE(fs::exists(liveTemporary)) << "a live writer's temporary was removed under it";
    EXPECT_FALSE(fs::exists(deadTemporary));
    EXPECT_FALSE(fs::exists(dir.file("202401011200000-old.y3d")));
    close(live);
}

TEST(scene_autosaveowner, aHugeLockFileIsReadOnlyAsFarAsItsCap)
{
    t3dtest::TempDir dir;
    auto owner = std::make_unique<AutosaveOwner>(dir.path());
    ASSERT_TRUE(owner->isHeld());
    ASSERT_TRUE(owner->claim("202612131200004-near.y3d"));
    // Another process's lock file may be any size: here a claim lies 64 MiB in, past a gap that
    // reads as zeros. A reader without a cap takes all of it and finds that claim too.
    const int fd = open(owner->lockPath().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string far = "\n202612131200005-far.y3d\n";
    ASSERT_EQ(pwrite(fd, far.data(), far.size(), off_t(64) << 20), ssize_t(far.size()));
    close(fd);

    const std::set<std::string> live = AutosaveOwner::liveNames(dir.path());
    EXPECT_EQ(live.count("202612131200004-near.y3d"), 1u);
    EXPECT_EQ(live.count("202612131200005-far.y3d"), 0u) << "the lock file was read past its cap";
    EXPECT_EQ(live.size(), 2u) << "the claim and the lock file, and no line of the gap";
}

// A run that kept its files at its end says why in its owner file, which stays: the next start
// tells those files from a crashed run's, and the owner file goes once nothing of it is left.
TEST(scene_autosaveowner, filesKeptAtAnEndAreToldFromACrashsAndTheirOwnerFileGoesWhenSpent)
{
    t3dtest::TempDir dir;
    auto kept = std::make_unique<AutosaveOwner>(dir.path());
    auto crashed = std::make_unique<AutosaveOwner>(dir.path());
    ASSERT_TRUE(kept->claim("202612131200001-kept.y3d"));
    ASSERT_TRUE(crashed->claim("202612131200002-crashed.y3d"));
    touch(dir.file("202612131200001-kept.y3d"));
    touch(dir.file("202612131200002-crashed.y3d"));
    ASSERT_TRUE(kept->keepAtExit("system"));
    EXPECT_FALSE(kept->keepAtExit("two\nlines")) << "a reason is one line";
    EXPECT_TRUE(AutosaveOwner::keptAtExit(dir.path()).empty()) << "both runs still live";
    const std::string keptLock = kept->lockPath();
    kept.reset();
    crashed.reset();

    const std::map<std::string, std::string> why = AutosaveOwner::keptAtExit(dir.path());
    ASSERT_EQ(why.size(), 1u);
    EXPECT_EQ(why.at("202612131200001-kept.y3d"), "system");
    EXPECT_EQ(asSet(AutosaveOwner::recoverable(dir.path())),
              (std::set<std::string> { "202612131200001-kept.y3d", "202612131200002-crashed.y3d" }))
        << "the owner file's line is no design";

    AutosaveOwner::removeSpentLockFiles(dir.path());
    EXPECT_TRUE(fs::exists(keptLock)) << "its file waits for recovery";
    fs::remove(dir.file("202612131200001-kept.y3d"));
    AutosaveOwner::removeSpentLockFiles(dir.path());
    EXPECT_FALSE(fs::exists(keptLock)) << "nothing of it is left";
    EXPECT_EQ(sceneNames(dir.path()), (std::set<std::string> { "202612131200002-crashed.y3d" }));
}

namespace {

// An owner that claimed `names`, kept them at its end for `why` (none: it was killed) and ended
// `minutesAgo` minutes ago, as its lock file's time tells; the lock file's path.
std::string endedRun(const std::string& folder, const std::vector<std::string>& names, const std::string& why,
                     int minutesAgo)
{
    std::string lock;
    {
        AutosaveOwner owner(folder);
        EXPECT_TRUE(owner.isHeld());
        for (const std::string& name : names)
            EXPECT_TRUE(owner.claim(name));
        if (!why.empty()) {
            EXPECT_TRUE(owner.keepAtExit(why));
        }
        lock = owner.lockPath();
    }
    fs::last_write_time(lock, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
    return lock;
}

void cleanEnd(const std::string& folder, int minutesAgo)
{
    AutosaveOwner::noteCleanEnd(folder);
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().front() == '.' && !AutosaveOwner::isLockFileName(entry.path().filename().string()))
            fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
}

}  // namespace

// How the run that ended last ended is what the next start says, whichever run kept the files
// still offered: a normal quit after a start that offered designs kept by a run the desktop
// ended is a normal end, not a system one.
TEST(scene_autosaveowner, theLastEndIsTheLatestRunsWhateverRunKeptTheFiles)
{
    struct Run {
        const char* why;  // "clean" for an end in order that kept nothing
        int minutesAgo;
    };
    const struct {
        const char* name;
        std::vector<Run> runs;
        const char* lastEnd;
    } cases[] = {
        { "nothing tells", {}, "" },
        { "the desktop ended it", { { "system", 5 } }, "system" },
        { "a quit while a question waited", { { "quit", 5 } }, "quit" },
        { "a normal quit after a system end", { { "system", 10 }, { "clean", 2 } }, "normal" },
        { "a system end after a normal quit", { { "clean", 10 }, { "system", 2 } }, "system" },
        { "a kill after a normal quit", { { "clean", 10 }, { "", 2 } }, "unexpected" },
        { "a normal quit after a kill", { { "", 10 }, { "clean", 2 } }, "normal" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t3dtest::TempDir dir;
        int number = 0;
        for (const Run& run : c.runs) {
            if (std::string(run.why) == "clean") {
                cleanEnd(dir.path(), run.minutesAgo);
                continue;
            }
            const std::string name = "20261213120000" + std::to_string(++number) + "-design.y3d";
            touch(dir.file(name));
            endedRun(dir.path(), { name }, run.why, run.minutesAgo);
        }
        EXPECT_EQ(AutosaveOwner::lastEnd(dir.path()), c.lastEnd);
        for (const std::string& name : AutosaveOwner::recoverable(dir.path()))
            EXPECT_NE(name.front(), '.') << "the note of a clean end is offered as a design";
    }
}

// A recovered design's copy that a later run took as its own is that run's: the earlier run's
// record of why it kept it no longer speaks for it, and the earlier owner file goes once nothing
// else of its own is left.
TEST(scene_autosaveowner, aCopyALaterRunTookIsThatRunsAlone)
{
    t3dtest::TempDir dir;
    const std::string taken = "202612131200001-big.y3d";
    touch(dir.file(taken));
    const std::string earlier = endedRun(dir.path(), { taken }, "system", 10);
    const std::string later = endedRun(dir.path(), { taken, "202612131200002-gone.y3d" }, "", 2);
    EXPECT_EQ(AutosaveOwner::keptAtExit(dir.path()).count(taken), 0u) << "the earlier run's reason speaks for it";
    AutosaveOwner::removeSpentLockFiles(dir.path());
    EXPECT_FALSE(fs::exists(earlier)) << "the earlier owner file stays for a file no longer its own";
    EXPECT_TRUE(fs::exists(later));
    EXPECT_EQ(asSet(AutosaveOwner::recoverable(dir.path())), std::set<std::string> { taken });
}
