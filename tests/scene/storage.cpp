// Where a scene is stored, and its autosave: names, renames, the native-extension rule and what a
// normal exit removes.
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "core/TemporaryFileRemover.h"
#include "scene/AutosaveOwner.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Checks how a scene's storage path and kind are set, and how its autosave files are named,
// replaced, read back and removed at exit. Each test starts with its own temporary data folder,
// which the rig's screen hands to the scene together with the account address. The scene writes
// into the autosaves subfolder, and the tests compare a sorted listing of it with the path and
// stamp the scene recorded.
class scene_storage : public ::testing::Test {
protected:
    scene_storage()
    {
        rig.screen.dataFolder = data.path();
        rig.screen.email = "maker@example.com";
        // The folder has to exist before a test saves: autosave returns false without it, as the
        // last test shows.
        fs::create_directories(data.path() + "/autosaves");
    }

    std::vector<std::string> autosaveFiles() const
    {
        std::vector<std::string> names;
        // Lock files may lie beside the autosaves; counting them would upset the size checks.
        for (const auto& entry : fs::directory_iterator(data.path() + "/autosaves"))
            if (!AutosaveOwner::isLockFileName(entry.path().filename().string()))
                names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, so sorting makes the listing repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }

    t3dtest::TempDir data;
    scenetest::SceneRig rig;
};

TEST_F(scene_storage, fixingTheExtension)
{
    struct Case {
        const char* path;
        bool unsaved;
        const char* expected;
        int kind;
        bool result;
    };
    // Case is ignored when the extension is recognised: model.Y3D keeps its spelling and counts as
    // on disk, while model.STL becomes model.y3d with no storage. Only the last suffix is
    // replaced, so part.tar.obj gives part.tar.y3d and the dot in the folder b.c is left alone.
    // The unsaved flag forces STORAGE_NONE even on a native name.
    const Case cases[] = {
        { "/a/b/model.STL", false, "/a/b/model.y3d", SRscene::STORAGE_NONE, true },
        { "/a/b/model.Y3D", false, "/a/b/model.Y3D", SRscene::STORAGE_DISK, false },
        { "/a/b/model.Y3D", true, "/a/b/model.Y3D", SRscene::STORAGE_NONE, true },
        { "/a/b/model", false, "/a/b/model.y3d", SRscene::STORAGE_NONE, true },
        { "/a/b.c/part.tar.obj", false, "/a/b.c/part.tar.y3d", SRscene::STORAGE_NONE, true },
        { "plain.y3d", false, "plain.y3d", SRscene::STORAGE_DISK, false },
        { "plain.obj", false, "plain.y3d", SRscene::STORAGE_NONE, true },
    };
    for (const Case& c : cases) {
        // The call rewrites its argument, so each case needs its own path object.
        filesystem::path path(c.path);
        EXPECT_EQ(rig.scene.setStorageFixingExtension(path, c.unsaved), c.result) << c.path;
        EXPECT_EQ(path.str(), c.expected) << c.path;
        EXPECT_EQ(rig.scene.storagePath.str(), c.expected) << c.path;
        EXPECT_EQ(rig.scene.storageKind, c.kind) << c.path;
    }
}

TEST_F(scene_storage, setStorageDropsTheCloudLocation)
{
    filesystem::path path("/x/y.y3d");
    EXPECT_TRUE(rig.scene.setStorage(path, true));
    EXPECT_EQ(rig.scene.storageKind, SRscene::STORAGE_DISK);
    EXPECT_FALSE(rig.scene.setStorage(path, false));
    EXPECT_EQ(rig.scene.storageKind, SRscene::STORAGE_NONE);
    EXPECT_EQ(rig.scene.cloudEntry, nullptr);
}

TEST_F(scene_storage, autosaveNamesFollowStampIdAndTab)
{
    rig.addBox({ 2, 2, 2 });
    rig.scene.sceneId = 3;
    ASSERT_TRUE(rig.scene.autosave("Cube.Y3D"));
    const std::regex name(R"(\d{14}3-Cube\.y3d)");
    ASSERT_EQ(autosaveFiles().size(), 1u);
    EXPECT_TRUE(std::regex_match(autosaveFiles()[0], name)) << autosaveFiles()[0];
    EXPECT_EQ(rig.scene.autosavePath, autosaveFiles()[0]);
    // The stamp includes the scene id: 14 digits plus the single digit 3 make 15 characters.
    EXPECT_EQ(rig.scene.autosaveStamp.size(), 15u);

    // The same tab name overwrites the same file; a new one replaces it under the same stamp.
    const std::string stamp = rig.scene.autosaveStamp;
    ASSERT_TRUE(rig.scene.autosave("Cube.Y3D"));
    EXPECT_EQ(autosaveFiles().size(), 1u);
    ASSERT_TRUE(rig.scene.autosave("b"));
    ASSERT_EQ(autosaveFiles().size(), 1u);
    EXPECT_EQ(autosaveFiles()[0], stamp + "-b.y3d");

    // The copy is a scene file with the whole scene, the account as author.
    SRautoshape shapes;
    SRscene read(1, nullptr, shapes);
    // The pool is set before the reader is built, because Y3Dfile does its reading in the
    // constructor.
    read.pool = &rig.pool;
    std::string ini;
    Y3Dfile reader(data.path() + "/autosaves", autosaveFiles()[0], &read, ini, 0, nullptr);
    EXPECT_TRUE(reader.errors.empty());
    EXPECT_EQ(read.models.models.size(), 1u);
}

TEST_F(scene_storage, negativeSceneIdsAndUnsafeNames)
{
    rig.scene.sceneId = -1;
    ASSERT_TRUE(rig.scene.autosave("../up/and away"));
    ASSERT_EQ(autosaveFiles().size(), 1u);
    // The id keeps its minus sign, and each slash turns into an underscore, so the name stays a
    // single file inside the folder. Dots and spaces survive.
    EXPECT_TRUE(std::regex_match(autosaveFiles()[0], std::regex(R"(\d{14}-1-\.\._up_and away\.y3d)")))
        << autosaveFiles()[0];
}

TEST_F(scene_storage, normalExitRemovesOnlyThisRunsAutosaves)
{
    // Left by a run that ended abnormally, waiting to be recovered.
    const std::string earlier = data.path() + "/autosaves/20240101120000" "0-lost.y3d";
    // Written straight to disk, so the scene never registers it with the remover.
    std::ofstream(earlier) << "scene";
    ASSERT_TRUE(rig.scene.autosave("kept until exit"));
    auto remover = TemporaryFileRemover::getInstance();
    const std::string ours = data.path() + "/autosaves/" + rig.scene.autosavePath;
    EXPECT_NE(std::find(remover->getFiles().begin(), remover->getFiles().end(), ours), remover->getFiles().end());
    for (const std::string& folder : remover->getDirectories())
        EXPECT_EQ(folder.find("autosaves"), std::string::npos) << "the folder itself is not emptied";

    remover->removeTemporaryFiles();
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(earlier));
}

TEST_F(scene_storage, failedAutosaveIsReportedAndRetried)
{
    // Without the folder the write cannot succeed; the second call with the same name shows that a
    // failure does not block a retry.
    fs::remove_all(data.path() + "/autosaves");
    EXPECT_FALSE(rig.scene.autosave("scene"));
    fs::create_directories(data.path() + "/autosaves");
    EXPECT_TRUE(rig.scene.autosave("scene"));
    EXPECT_EQ(autosaveFiles().size(), 1u);
}

}  // namespace
