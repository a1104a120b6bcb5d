// The autosave writer: recovery copies are made and written on its worker, a renamed tab's old
// copy goes, and a failing disk is logged once when it starts failing and once when it works
// again, not at every round.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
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
