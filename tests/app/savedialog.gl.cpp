// Where the save dialogs open and what name they show: the folder of the scene's own file, else
// the folder last used in a file dialog (kept across runs), else the user's documents folder; the
// scene's name with the extension of the dialog's first format.
#include <gtest/gtest.h>

#include <filesystem>

#include "sui/platform/NfdScript.h"
#include "tests/app/MainWindowKit.h"

using apptest::MainWindow;
using sui::nfd::DialogRequest;
using sui::nfd::NfdScript;

namespace {

// The save dialog the command asked for, answered with Cancel.
DialogRequest askedFor(const std::function<void()>& command)
{
    NfdScript::takeRequests();
    NfdScript::pushAnswer("cancel");
    command();
    std::vector<DialogRequest> asked = NfdScript::takeRequests();
    return asked.empty() ? DialogRequest {} : asked.back();
}

}  // namespace

TEST(AppSaveDialog, OpensInTheScenesFolderElseTheLastFolderElseDocumentsWithTheScenesName)
{
    MainWindow w;
    const std::string documents = w.home.home() + "/Documents";
    std::filesystem::create_directories(documents);
    const std::string models = w.dir.path() + "/models";
    const std::string elsewhere = w.dir.path() + "/elsewhere";
    std::filesystem::create_directories(models);
    std::filesystem::create_directories(elsewhere);
    auto saveAs = [&] { w.screen->showSaveDialog(false); };

    // A new scene, no folder used yet: the documents folder.
    DialogRequest r = askedFor(saveAs);
    EXPECT_EQ(r.kind, sui::nfd::DialogKind::Save);
    EXPECT_EQ(r.defaultPath, documents);
    EXPECT_EQ(r.defaultName, "Untitled1.y3d");

    // A scene opened from a file: that file's folder and name, whatever was used last.
    const std::string box = w.dir.write("models/box.obj", apptest::boxObj(20));
    ASSERT_TRUE(w.screen->openSceneFromHD(box.c_str(), true, nullptr));
    r = askedFor(saveAs);
    EXPECT_EQ(r.defaultPath, models);
    EXPECT_EQ(r.defaultName, "box.y3d");

    // Saved elsewhere through the dialog: the scene's file is there now, and that folder is the
    // last one used.
    NfdScript::pushAnswer("ok:" + elsewhere + "/shelf.y3d");
    ASSERT_TRUE(w.screen->showSaveDialog(false));
    r = askedFor(saveAs);
    EXPECT_EQ(r.defaultPath, elsewhere);
    EXPECT_EQ(r.defaultName, "shelf.y3d");

    // A new scene after that: the last folder used, its own name; the G-code dialog the same.
    w.screen->newFile();
    r = askedFor(saveAs);
    EXPECT_EQ(r.defaultPath, elsewhere);
    EXPECT_EQ(r.defaultName, "Untitled2.y3d");
    r = askedFor([&] { w.screen->showSaveDialogGcode(box); });
    EXPECT_EQ(r.defaultPath, elsewhere);
    EXPECT_EQ(r.defaultName, "Untitled2.gcode");

    // The last folder is kept for the next run; one that is gone falls back to the documents.
    w.settings->save();
    Y3DSettings reread { filesystem::path(w.shared) };
    reread.applyLanguage = [](const std::string&) {};
    reread.load();
    EXPECT_EQ(reread.lastFolder, elsewhere);
    std::filesystem::remove_all(elsewhere);
    r = askedFor(saveAs);
    EXPECT_EQ(r.defaultPath, documents);
}
