// The library of the built application against the loopback stand-in of the cloud services, used
// as a person would: after signing in, File > "Save to library…" opens the save window over the
// main window, in the user's own library (the library's top holds no designs); the design typed a
// name for is saved there and uploaded; the file then shows in that folder of the side panel's
// library page, and a double click on it opens it in a new tab.
#include <gtest/gtest.h>

#include "tests/app/BoxObj.h"
#include "sui/Lang.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/e2e/E2eScene.h"

namespace {

// The caption of the user's own library in English.
std::string userLibraryCaption()
{
    return Lang(t3dtest::sourceDir() + "/resources/langfile.txt", "en").key("CLOUD_ID_LIBRARY");
}

using t3dtest::AppSession;
using t3dtest::WindowBox;
using e2etest::clickFromRight;
using e2etest::FromRight;
using e2etest::signInFromSidePanel;
using e2etest::typeInto;
using e2etest::kFileMenu;
using e2etest::kSaveToLibraryInFileMenu;
using e2etest::kSaveWindowTitle;
using e2etest::kNameField;
using e2etest::kSaveButton;

constexpr const char* kEmail = "maker@example.org";
constexpr const char* kPassword = "cut-and-print-42";
// In the side panel's library page, from the window's top-right corner: the second item of the
// root ("My designs", after "Fonts"), and in that folder the first item of the second row (the
// saved file, after the folders "3D" and "Recent downloads").
constexpr FromRight kUserLibrary { 85, 233 };
constexpr FromRight kSavedFile { 205, 413 };



// Gives the window of that title the keyboard.
void focusWindow(const std::string& title)
{
    t3dtest::xdotool({ "search", "--onlyvisible", "--name", "^" + title + "$", "windowfocus", "--sync" });
}



TEST(E2eCloudLibrary, savesIntoAChosenFolderAndOpensTheFileFromTheLibraryPage)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin standin({ "--account", std::string(kEmail) + ":" + kPassword });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";

    AppSession app("e2e_cloudlibrary");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    standin.serveApplication(app);
    app.seedFirstStartAnswers(/*libraryPanelOpen=*/true);
    const std::string obj = app.scratch().write("bracelet.obj", apptest::boxObj(20.0f));
    app.answerDialogs({ "ok:" + obj });
    ASSERT_TRUE(app.start()) << app.logText();
    app.waitForStillScreen();

    // Sign in from the side panel.
    signInFromSidePanel(app, kEmail, kPassword);
    ASSERT_TRUE(app.waitForLog("The library page shows the synchronised library", 90000)) << app.logText();

    // A design to save: a box opened from a file.
    app.key("ctrl+o");
    ASSERT_TRUE(app.waitForLog("Scripted file dialog answered \"ok:" + obj + "\"")) << app.logText();
    app.waitForStillScreen();


    e2etest::clickInWindow(app, kFileMenu);
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cloudlibrary_file_menu").empty());
    e2etest::clickInWindow(app, kSaveToLibraryInFileMenu);
    WindowBox dialog;
    ASSERT_GT((dialog = app.waitForPaintedWindow(kSaveWindowTitle)).w, 0)
        << "the save-to-library window did not open\n" << app.logText();
    EXPECT_FALSE(app.screenshot("cloudlibrary_save_window_first").empty());
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cloudlibrary_save_window").empty());

    // The window shows the user's library, where the typed name is saved.
    focusWindow(kSaveWindowTitle);
    typeInto(app, dialog.x + kNameField.x, dialog.y + kNameField.y, "bracelet");
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cloudlibrary_save_window_folder").empty());
    app.click(dialog.x + kSaveButton.x, dialog.y + kSaveButton.y);
    ASSERT_TRUE(app.waitForLog("The design is stored in the library and its upload queued")) << app.logText();
    EXPECT_TRUE(t3dtest::waitUntil([&] { return app.window(kSaveWindowTitle).w <= 0; }, 10000));
    EXPECT_TRUE(t3dtest::waitUntil(
        [&] {
            for (const std::string& line : standin.requests())
                if (line.find("\"method\": \"upload_cloud_user_created_file") != std::string::npos)
                    return true;
            return false;
        },
        60000));

    // The library page shows the file in that folder; a double click opens it in a new tab.
    {
        const WindowBox w = app.mainWindow();
        ASSERT_TRUE(e2etest::openFolderAt(app, w.x + w.w - kUserLibrary.dx, w.y + kUserLibrary.y)) << app.logText();
        ASSERT_TRUE(app.waitForLog("The library page opened the folder \"" + userLibraryCaption() + "\"")) << app.logText();
        app.waitForStillScreen();
        EXPECT_FALSE(app.screenshot("cloudlibrary_page_folder").empty());
        e2etest::doubleClickAt(app, w.x + w.w - kSavedFile.dx, w.y + kSavedFile.y);
    }
    ASSERT_TRUE(app.waitForLog("The library file bracelet.y3d opened in a new tab")) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cloudlibrary_opened").empty());
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

}  // namespace
