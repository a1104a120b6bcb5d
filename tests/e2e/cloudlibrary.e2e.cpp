// The library of the built application against the loopback stand-in of the cloud services, used
// as a person would: after signing in, File > "Save to library…" opens the save window over the
// main window, in the user's own library (the library's top holds no designs); the design typed a
// name for is saved there and uploaded; the file then shows in that folder of the side panel's
// library page, and a double click on it opens it in a new tab.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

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

// A save into the library whose saved set cannot be replaced (here made read-only, as a full disk
// or a failing folder would refuse it) stores nothing: the window says it could not save, the
// library's saved index does not name the design and no copy of it is left in the library's
// folder. Once the set can be written, the same save goes through.
TEST(E2eCloudLibrary, aSaveTheLibraryCannotKeepSaysSoAndStoresNothing)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin standin({ "--account", std::string(kEmail) + ":" + kPassword });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";

    AppSession app("e2e_cloudlibrary_refused");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    standin.serveApplication(app);
    app.seedFirstStartAnswers(/*libraryPanelOpen=*/true);
    const std::string obj = app.scratch().write("bracelet.obj", apptest::boxObj(20.0f));
    app.answerDialogs({ "ok:" + obj });
    ASSERT_TRUE(app.start()) << app.logText();
    app.waitForStillScreen();
    signInFromSidePanel(app, kEmail, kPassword);
    ASSERT_TRUE(app.waitForLog("The library page shows the synchronised library", 90000)) << app.logText();
    app.key("ctrl+o");
    ASSERT_TRUE(app.waitForLog("Scripted file dialog answered \"ok:" + obj + "\"")) << app.logText();
    app.waitForStillScreen();

    // The library's saved set, made read-only.
    const std::string library = app.sharedFolder() + "/cloud/" + kEmail;
    std::string generation = t3dtest::TempDir::read(library + "/current");
    while (!generation.empty() && generation.back() == '\n')
        generation.pop_back();
    ASSERT_FALSE(generation.empty());
    const std::string state = library + "/" + generation + "/state";
    ASSERT_EQ(::chmod(state.c_str(), 0444), 0);

    const auto saveAs = [&](const char* name) {
        e2etest::clickInWindow(app, kFileMenu);
        app.waitForStillScreen();
        e2etest::clickInWindow(app, kSaveToLibraryInFileMenu);
        WindowBox dialog;
        if ((dialog = app.waitForPaintedWindow(kSaveWindowTitle)).w <= 0)
            return false;
        app.waitForStillScreen();
        focusWindow(kSaveWindowTitle);
        typeInto(app, dialog.x + kNameField.x, dialog.y + kNameField.y, name);
        app.waitForStillScreen();
        app.click(dialog.x + kSaveButton.x, dialog.y + kSaveButton.y);
        return true;
    };
    ASSERT_TRUE(saveAs("bracelet")) << app.logText();
    ASSERT_TRUE(app.waitForLogPrefix("The library did not store bracelet")) << app.logText();
    // The window says so (its alerts are answered by the test's script).
    ASSERT_TRUE(app.waitForLogPrefix("Alert (information, answered 0 without a dialog): ")) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cloudlibrary_refused_save").empty());
    EXPECT_EQ(app.logText().find("The design is stored in the library"), std::string::npos) << app.logText();
    EXPECT_EQ(t3dtest::TempDir::read(library + "/" + generation + "/index").find("bracelet"), std::string::npos);
    EXPECT_EQ(t3dtest::TempDir::read(library + "/current").find(generation), 0u) << "the saved set was replaced";
    std::vector<std::string> copies = e2etest::filesEndingWith(library + "/cache", "");
    std::erase_if(copies, [](const std::string& name) { return name == "." || name == ".."; });
    EXPECT_TRUE(copies.empty()) << copies.front() << ": a copy no saved index names";

    // Writable again: the same design is stored and uploaded.
    ASSERT_EQ(::chmod(state.c_str(), 0600), 0);
    if (app.window(kSaveWindowTitle).w > 0)
        app.click(app.window(kSaveWindowTitle).x + kSaveButton.x, app.window(kSaveWindowTitle).y + kSaveButton.y);
    else
        ASSERT_TRUE(saveAs("bracelet")) << app.logText();
    ASSERT_TRUE(app.waitForLog("The design is stored in the library and its upload queued")) << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cloudlibrary_stored_after_refusal").empty());
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

}  // namespace
