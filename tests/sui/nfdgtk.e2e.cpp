#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "sui/platform/NfdScript.h"
#include "sui/platform/nfd.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

extern char** environ;

namespace {

pid_t spawn(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int runProgram(std::vector<std::string> args)
{
    pid_t pid = spawn(std::move(args));
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A display number no other X server holds (its lock file is absent).
std::string freeDisplay()
{
    for (int n = 90 + getpid() % 50; n < 200; ++n)
        if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0)
            return ":" + std::to_string(n);
    return ":199";
}

// A private X server for the test's lifetime.
class Xvfb {
public:
    explicit Xvfb(const std::string& display) : pid(spawn({ "Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp" }))
    {
        env.set("DISPLAY", display);
        for (int i = 0; i < 100 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Xvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool ready() { return pid > 0 && runProgram({ "xdotool", "getmouselocation" }) == 0; }

private:
    pid_t pid { -1 };
    t3dtest::ScopedEnv env;
};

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
