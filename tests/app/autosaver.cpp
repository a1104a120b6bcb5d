// The autosave writer: recovery copies are made and written on its worker, a renamed tab's old
// copy goes, and a failing disk is logged once when it starts failing and once when it works
// again, not at every round.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <sys/stat.h>

#include "formats3d/y3d/Y3Dfile.h"
#include "scene/SceneAutosaver.h"
#include "scene/SceneSnapshot.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

size_t modelsInFile(const std::string& path)
{
    SR3DmeshPool pool;
    SR3DsceneModelGroup group;
    std::string ini;
    Y3Dfile reader;
    reader.Y3Dimport(path, &pool, group, ini, 0);
    return reader.errors.empty() ? group.models.size() : 0;
}

}  // namespace

TEST(app_autosaver, writesTheRecoveryCopyAndReplacesARenamedTabsCopy)
{
    t3dtest::TempDir dir;
    scenetest::SceneRig rig;
    rig.addBox({ 2, 2, 2 });
    rig.addBox({ 1, 1, 1 }, { 10, 0, 0 });
    SceneAutosaver writer;
    const std::string first = dir.file("stamp-a.y3d"), second = dir.file("stamp-b.y3d");

    ASSERT_TRUE(writer.queue(first, "", std::make_shared<SceneSnapshot>(rig.scene), "maker@example.com"));
    ASSERT_TRUE(writer.queue(second, first, std::make_shared<SceneSnapshot>(rig.scene), "maker@example.com"));
    writer.finish();

    EXPECT_EQ(writer.pending(), 0);
    EXPECT_FALSE(writer.failing());
    EXPECT_FALSE(fs::exists(first)) << "the copy under the former tab name is gone, not brought back";
    EXPECT_EQ(modelsInFile(second), 2u);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "stamp-b.y3d") << "no temporary file is left";
}

TEST(app_autosaver, aFailingDiskIsLoggedOnceAndItsRecoveryOnce)
{
    t3dtest::TempDir dir;
    scenetest::SceneRig rig;
    rig.addBox({ 2, 2, 2 });
    // A folder that is a plain file: no write can go there, whoever runs the test.
    const std::string blocker = dir.write("autosaves", "not a folder");
    const std::string target = blocker + "/stamp-scene.y3d";
    t3dtest::LogCapture log;
    SceneAutosaver writer;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(writer.queue(target, "", std::make_shared<SceneSnapshot>(rig.scene), ""));
        writer.finish();
        EXPECT_TRUE(writer.failing());
    }
    ASSERT_EQ(log.linesWith("Autosave").size(), 1u) << "three failed rounds, one line";
    EXPECT_NE(log.linesWith("Autosave")[0].find("failed"), std::string::npos);

    fs::remove(blocker);
    fs::create_directory(blocker);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(writer.queue(target, "", std::make_shared<SceneSnapshot>(rig.scene), ""));
        writer.finish();
        EXPECT_FALSE(writer.failing());
    }
    ASSERT_EQ(log.linesWith("Autosave").size(), 2u) << "the recovery is said once";
    EXPECT_NE(log.linesWith("Autosave")[1].find("works again"), std::string::npos);
    EXPECT_EQ(modelsInFile(target), 1u);
}

TEST(app_autosaver, recoveryCopiesAreTheUsersAloneWhateverTheUmask)
{
    t3dtest::TempDir dir;
    scenetest::SceneRig rig;
    rig.addBox({ 2, 2, 2 });
    const mode_t saved = umask(022);
    SceneAutosaver writer;
    const std::string path = dir.file("stamp-private.y3d");
    ASSERT_TRUE(writer.queue(path, "", std::make_shared<SceneSnapshot>(rig.scene), ""));
    writer.finish();
    umask(saved);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << std::oct << (info.st_mode & 0777);
    EXPECT_EQ(modelsInFile(path), 1u);
}

// The last copies of a run that ends: a copy the rounds are still writing (a big design's, held
// here) neither holds up the small design's nor loses the copy it replaces, and only what ended
// whole counts as written.
TEST(app_autosaver, aSlowCopyNeitherStarvesTheLastCopiesNorLosesTheOneItReplaces)
{
    t3dtest::TempDir dir;
    scenetest::SceneRig big;
    big.addBox({ 2, 2, 2 });
    big.addBox({ 1, 1, 1 }, { 10, 0, 0 });
    scenetest::SceneRig small;
    small.addBox({ 3, 3, 3 });
    const std::string bigPath = dir.file("stamp1-Big.y3d"), smallPath = dir.file("stamp2-Untitled1.y3d");
    // The big design's copy from before, under its former tab name: its only copy on disk.
    const std::string formerBig = dir.file("stamp1-Recovered.y3d");
    {
        SceneAutosaver earlier;
        ASSERT_TRUE(earlier.queue(formerBig, "", std::make_shared<SceneSnapshot>(big.scene), ""));
        earlier.finish();
    }
    ASSERT_EQ(modelsInFile(formerBig), 2u);

    std::mutex mutex;
    std::condition_variable changed;
    bool bigStarted = false, bigFree = false;
    SceneAutosaver::setBeforeWriteForTests([&](const std::string& path) {
        if (path != bigPath)
            return;
        std::unique_lock lock(mutex);
        bigStarted = true;
        changed.notify_all();
        changed.wait(lock, [&] { return bigFree; });
    });
    {
        SceneAutosaver writer;
        // A round's copy of the big design, renamed since, is under way when the run is asked to end.
        ASSERT_TRUE(writer.queue(bigPath, formerBig, std::make_shared<SceneSnapshot>(big.scene), ""));
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return bigStarted; }));
        }
        writer.queueLast(smallPath, "", std::make_shared<SceneSnapshot>(small.scene), "");
        writer.queueLast(bigPath, formerBig, std::make_shared<SceneSnapshot>(big.scene), "");
        // The small copy is written while the big one still waits, however long that is.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!writer.writtenWhole(smallPath) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(writer.writtenWhole(smallPath)) << "the small copy waited for the big one";
        EXPECT_EQ(modelsInFile(smallPath), 1u);
        EXPECT_FALSE(writer.finishBy(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
        EXPECT_FALSE(writer.writtenWhole(bigPath)) << "a copy under way counts as written";
        EXPECT_TRUE(fs::exists(formerBig)) << "the copy the big one replaces went before its replacement was whole";
        EXPECT_EQ(modelsInFile(formerBig), 2u);
        {
            std::lock_guard lock(mutex);
            bigFree = true;
        }
        changed.notify_all();
        writer.finish();
        EXPECT_TRUE(writer.writtenWhole(bigPath));
        EXPECT_EQ(modelsInFile(bigPath), 2u);
        EXPECT_FALSE(fs::exists(formerBig)) << "the former copy stayed beside its whole replacement";
    }
    SceneAutosaver::setBeforeWriteForTests(nullptr);
}
