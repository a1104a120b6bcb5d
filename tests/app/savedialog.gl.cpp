// Where the save dialogs open and what name they show: the folder of the scene's own file, else
// the folder last used in a file dialog (kept across runs), else the user's documents folder,
// else the home folder, the first the user may write in; the scene's name with the extension of
// the dialog's first format.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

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

// While it lives, this thread meets the file system with the rights of an ordinary user: run as
// root (whom no folder's mode stops) it takes the rights of "nobody"; run as a user it changes
// nothing.
class OrdinaryUser {
public:
    OrdinaryUser()
    {
        if (geteuid() == 0) {
            setfsgid(65534);
            setfsuid(65534);
            switched = true;
        }
    }
    ~OrdinaryUser()
    {
        if (switched) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    // A folder such a user may write in: open to all when the test runs as root.
    static void openToThem(const std::string& folder) { chmod(folder.c_str(), geteuid() == 0 ? 0777 : 0700); }
    static void letThrough(const std::string& folder)
    {
        struct stat info {};
        if (geteuid() == 0 && stat(folder.c_str(), &info) == 0)
            chmod(folder.c_str(), (info.st_mode & 07777) | 0111);
    }

private:
    bool switched = false;
};

}  // namespace

// A model opened from a folder the user cannot write in (a shared examples folder, a read-only
// medium) is saved elsewhere: the dialog proposes the documents folder, or the home folder when
// there is none, and still shows the model's name. The open dialog goes back to that folder.
TEST(AppSaveDialog, AModelFromAFolderTheUserCannotWriteInIsSavedToTheDocumentsOrHome)
{
    struct Case {
        const char* what;
        bool documents;
        bool expectDocuments;
    } cases[] = {
        { "with a documents folder", true, true },
        { "without one", false, false },
    };
    for (const Case& c : cases) {
        MainWindow w;
        const std::string home = w.home.home(), documents = home + "/Documents";
        if (c.documents)
            std::filesystem::create_directories(documents);
        const std::string shipped = w.dir.path() + "/shipped";
        const std::string box = w.dir.write("shipped/box.obj", apptest::boxObj(20));
        // Opened through the dialog, so that the folder is also the last one used.
        NfdScript::pushAnswer("ok:" + box);
        w.screen->showOpenDialog(false);
        ASSERT_EQ(w.tabNames().back(), "box") << c.what;
        ASSERT_EQ(chmod(shipped.c_str(), 0555), 0);
        // The way to the home folder, the documents and the model stays open to the user the test
        // acts as: the test's own folders, below the temporary folder.
        for (const std::filesystem::path& folder : { std::filesystem::path(home).parent_path(), std::filesystem::path(home),
                                                     std::filesystem::path(w.dir.path()).parent_path(), std::filesystem::path(w.dir.path()) })
            if (folder.filename().string().rfind("t3dtest", 0) == 0)
                OrdinaryUser::letThrough(folder.string());
        OrdinaryUser::openToThem(home);
        if (c.documents)
            OrdinaryUser::openToThem(documents);

        DialogRequest saved, opened;
        {
            OrdinaryUser user;
            saved = askedFor([&] { w.screen->showSaveDialog(false); });
            opened = askedFor([&] { w.screen->showOpenDialog(false); });
        }
        chmod(shipped.c_str(), 0700);
        EXPECT_EQ(saved.defaultPath, c.expectDocuments ? documents : home) << c.what;
        EXPECT_EQ(saved.defaultName, "box.y3d") << c.what;
        EXPECT_EQ(opened.defaultPath, shipped) << c.what << ": opening goes on where the user was";
    }
}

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

// A new design is named as its tab reads, in the language it is shown in: after a change of
// language the save dialog proposes the tab's new name, while a design named after its file keeps
// its name.
TEST(AppSaveDialog, ANewDesignsProposedNameFollowsTheLanguageOfItsTab)
{
    MainWindow w;
    auto saveAs = [&] { w.screen->showSaveDialog(false); };
    const std::string box = w.dir.write("models/box.obj", apptest::boxObj(20));
    ASSERT_TRUE(w.screen->openSceneFromHD(box.c_str(), true, nullptr));
    w.screen->newFile();
    const struct Case {
        const char* language;
        const char* untitled;
    } cases[] = {
        { "fr", "Sans titre2" },
        { "de", "Unbenannt2" },
        { "en", "Untitled2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        w.screen->changeLanguage(c.language);
        EXPECT_EQ(w.tabNames().back(), c.untitled);
        EXPECT_EQ(w.scene().storagePath.str(), c.untitled);
        EXPECT_EQ(askedFor(saveAs).defaultName, std::string(c.untitled) + ".y3d");
    }
    // The design from a file keeps its name in every language.
    w.screen->changeLanguage("fr");
    ASSERT_TRUE(w.screen->openSceneFromHD(box.c_str(), true, nullptr));
    EXPECT_EQ(askedFor(saveAs).defaultName, "box.y3d");
    w.screen->changeLanguage("en");
}
