#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/support/TestSelection.h"

namespace {

// The tests defined in the selected source file, as a gtest filter of exact names; a name that
// matches nothing when the file defines no test.
std::string filterOfSource()
{
    std::string filter;
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            if (t3dtest::runsTestsOf(info.file()))
                filter += (filter.empty() ? "" : ":") + std::string(suite.name()) + "." + info.name();
        }
    }
    return filter.empty() ? "-*" : filter;
}

}  // namespace

// Every test runs headless: with no display the SDL video driver is the off-screen one, which
// still gives Mesa's GL compatibility context. Numbers are parsed and printed with '.' always.
//
// The test files of a folder share one program; --t3d_source=tests/<folder>/<file>.cpp (which
// CTest passes) runs only that file's tests, so each file's tests still run in a process of their
// own. Without it the program runs the whole folder.
//
// Everything the tests write to temporary folders lands in one folder of the program's own, which
// goes when the program ends (or at the next start, after a kill).
int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LC_NUMERIC", "C", 1);
    // Mesa's software rasteriser draws on the calling thread: its helper threads only add
    // hand-offs for the tests' small frames, and the suite already runs many tests at once.
    setenv("LP_NUM_THREADS", "0", 0);
    // It also compiles every shader with LLVM and keeps the result in a cache below $HOME, which
    // each test's private home starts empty: every test program, and every application an
    // end-to-end test starts, compiled the same shaders again. One cache in the build folder
    // serves them all (Mesa's cache is shared by many processes at once by design).
    if (const char* build = std::getenv("T3D_BINARY_DIR"))
        setenv("MESA_SHADER_CACHE_DIR", (std::string(build) + "/mesa-shader-cache").c_str(), 0);
    // No test reaches the desktop session of whoever runs it (its keyring above all): a test
    // that needs a session bus starts a private one.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/t3d-tests-have-no-session-bus", 1);
    t3dtest::startRunFolder();
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    const char* const option = "--t3d_source=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            t3dtest::selectSource(argv[i] + std::strlen(option));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    ::testing::InitGoogleTest(&argc, argv);
    if (t3dtest::sourceSelected())
        GTEST_FLAG_SET(filter, filterOfSource());
    return RUN_ALL_TESTS();
}
