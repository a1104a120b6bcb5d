#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "sui/platform/NfdScript.h"
#include "sui/platform/nfd.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Xvfb.h"

namespace {

using t3dtest::runProgram;
using t3dtest::Xvfb;

// A real save dialog on a virtual display, answered by typing a name and pressing Return. It is
// GTK's own; when GTK cannot open the display (it has been seen to fail on a loaded machine) it is
// zenity's, which carries the same title, so either is found and answered.
TEST(sui_nfdgtk, gtkSaveDialogReturnsTheTypedPath)
{
    if (!t3dtest::haveProgram("Xvfb") || !t3dtest::haveProgram("xdotool"))
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    sui::nfd::NfdScript::setScripted(false);
    t3dtest::ScopedEnv env;
    env.unset("T3D_SCRIPTED_DIALOGS");
    Xvfb server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    t3dtest::TempDir dir;
    std::string target = dir.file("saved-by-gtk.stl");
    // The dialog's user: waits for the dialog (however slowly a loaded machine brings it up),
    // types the name and presses Return, and types again while the dialog stays open, in case
    // the keys reached it before it took the keyboard. When it never answers, Escape ends it so
    // that the test fails on the result instead of hanging.
    std::atomic<bool> answered { false };
    // The dialog's size as first seen, and the screen's ("WIDTHxHEIGHT").
    std::string dialogSize;
    std::string screenSize;
    std::thread driver([&] {
        // The dialog's window, once it is shown; empty before.
        auto dialogWindow = [] {
            std::string ids = t3dtest::runTool({ "xdotool", "search", "--onlyvisible", "--name", "Save File" });
            return ids.substr(0, ids.find('\n'));
        };
        auto hasKeyboard = [](const std::string& window) {
            std::string focus = t3dtest::runTool({ "xdotool", "getwindowfocus", "-f" });
            return focus.substr(0, focus.find('\n')) == window;
        };
        auto waitFor = [&](const std::function<bool()>& done, int budgetMs) {
            for (int waited = 0; waited < budgetMs; waited += 100) {
                if (done())
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            return done();
        };
        for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
            std::string window;
            if (!waitFor([&] { return answered || !(window = dialogWindow()).empty(); }, 60000) || answered)
                break;
            if (dialogSize.empty()) {
                // The size it is mapped with: GTK settles it before the window is shown.
                const std::string geometry = t3dtest::runTool({ "xdotool", "getwindowgeometry", window });
                const std::size_t at = geometry.find("Geometry: ");
                if (at != std::string::npos)
                    dialogSize = geometry.substr(at + 10, geometry.find('\n', at) - at - 10);
                screenSize = t3dtest::runTool({ "xdotool", "getdisplaygeometry" });
                screenSize = screenSize.substr(0, screenSize.find('\n'));
                std::replace(screenSize.begin(), screenSize.end(), ' ', 'x');
            }
            // The keys go where the keyboard is: the dialog is given it and the typing waits until
            // the server says it has it. Without a window manager the request may not hold, so
            // the typing goes ahead after a while and is retried when the dialog stays open.
            runProgram({ "xdotool", "windowfocus", window });
            waitFor([&] { return answered || hasKeyboard(window); }, 10000);
            runProgram({ "xdotool", "key", "ctrl+a" });
            // The name alone: the dialog opened in the target's folder.
            runProgram({ "xdotool", "type", "--delay", "15", "saved-by-gtk.stl" });
            // The name field reads the folder for its completion on the first key typed, and a
            // Return that comes while it does is dropped: Return is pressed again until the
            // dialog answers.
            for (int press = 0; press < 10 && !answered; ++press) {
                runProgram({ "xdotool", "key", "Return" });
                waitFor([&] { return answered.load(); }, 1500);
            }
        }
        if (!answered)
            runProgram({ "xdotool", "search", "--onlyvisible", "--name", "Save File", "key", "Escape" });
        // A dialog that takes no key at all would hold the test until its time-out: ending the
        // display ends the dialog's run, and the test fails on its result.
        if (!waitFor([&] { return answered.load(); }, 15000))
            server.end();
    });
    char* out = nullptr;
    nfdresult_t r = NFD_SaveDialog("y3d;obj;stl", dir.path().c_str(), &out, nullptr, "Tarnivelle 3D (*.y3d);OBJ (*.obj);STL (*.stl)");
    answered = true;
    driver.join();
    ASSERT_EQ(r, NFD_OKAY) << NFD_GetError();
    EXPECT_EQ(std::string(out), target);
    free(out);
    // The whole dialog is on the screen, its buttons included, where GTK's own size (about
    // 1100 by 820) would not fit this 1024 by 768 one.
    int dialogWidth = 0, dialogHeight = 0, screenWidth = 0, screenHeight = 0;
    ASSERT_EQ(std::sscanf(dialogSize.c_str(), "%dx%d", &dialogWidth, &dialogHeight), 2) << dialogSize;
    ASSERT_EQ(std::sscanf(screenSize.c_str(), "%dx%d", &screenWidth, &screenHeight), 2) << screenSize;
    EXPECT_LE(dialogWidth, screenWidth) << dialogSize << " on " << screenSize;
    EXPECT_LE(dialogHeight, screenHeight) << dialogSize << " on " << screenSize;
}

}  // namespace
