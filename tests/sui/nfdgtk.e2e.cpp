#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "sui/platform/NfdScript.h"
#include "sui/platform/nfd.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Xvfb.h"

namespace {

using t3dtest::freeDisplay;
using t3dtest::runProgram;
using t3dtest::Xvfb;

// A real GTK save dialog on a virtual display, answered by typing a name and pressing Return.
TEST(sui_nfdgtk, gtkSaveDialogReturnsTheTypedPath)
{
    if (!t3dtest::haveProgram("Xvfb") || !t3dtest::haveProgram("xdotool"))
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    sui::nfd::NfdScript::setScripted(false);
    t3dtest::ScopedEnv env;
    env.unset("T3D_SCRIPTED_DIALOGS");
    Xvfb server(freeDisplay());
    if (!server.ready())
        GTEST_SKIP() << "Xvfb did not start";
    t3dtest::TempDir dir;
    std::string target = dir.file("saved-by-gtk.stl");
    std::thread driver([&] {
        runProgram({ "xdotool", "search", "--sync", "--name", "Save File", "windowfocus", "--sync" });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        runProgram({ "xdotool", "key", "ctrl+a" });
        runProgram({ "xdotool", "type", "--delay", "15", target });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        runProgram({ "xdotool", "key", "Return" });
    });
    char* out = nullptr;
    nfdresult_t r = NFD_SaveDialog("y3d;obj;stl", dir.path().c_str(), &out, nullptr, "Tarnivelle 3D (*.y3d);OBJ (*.obj);STL (*.stl)");
    driver.join();
    ASSERT_EQ(r, NFD_OKAY) << NFD_GetError();
    EXPECT_EQ(std::string(out), target);
    free(out);
}

}  // namespace
