#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "tests/support/TestSelection.h"

namespace {

// Which of a file's tests run: with a case named, only the parameterised tests of that
// parameter name (the end of the test's name), and the plain ones only when asked.
struct CaseSelection {
    std::string name;
    bool plain = true;
};

bool runsCase(const ::testing::TestInfo& info, const CaseSelection& selection)
{
    if (selection.name.empty())
        return true;
    if (!info.value_param())
        return selection.plain;
    const std::string name = info.name();
    const size_t slash = name.rfind('/');
    return slash != std::string::npos && name.compare(slash + 1, std::string::npos, selection.name) == 0;
}

// Whether `name` matches a gtest pattern ("*" any run of characters, "?" any one).
bool matchesPattern(const char* pattern, const char* name)
{
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return matchesPattern(pattern + 1, name) || (*name != '\0' && matchesPattern(pattern, name + 1));
    return *name != '\0' && (*pattern == '?' || *pattern == *name) && matchesPattern(pattern + 1, name + 1);
}

// Whether `name` matches any of the ':'-separated patterns.
bool matchesAnyOf(const std::string& patterns, const std::string& name)
{
    for (size_t start = 0;;) {
        const size_t end = patterns.find(':', start);
        if (matchesPattern(patterns.substr(start, end - start).c_str(), name.c_str()))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

// Whether a --gtest_filter given beside the source selection lets `name` run: positive patterns,
// then after a '-' negative ones, as gtest reads them.
bool passesGivenFilter(const std::string& filter, const std::string& name)
{
    const size_t dash = filter.find('-');
    const std::string positive = filter.substr(0, dash);
    const bool wanted = positive.empty() || matchesAnyOf(positive, name);
    return wanted && (dash == std::string::npos || !matchesAnyOf(filter.substr(dash + 1), name));
}

// The tests defined in the selected source file that the given filter also lets run, as a gtest
// filter of exact names; a name that matches nothing when there is none.
std::string filterOfSource(const CaseSelection& selection, const std::string& given)
{
    std::string filter;
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            const std::string name = std::string(suite.name()) + "." + info.name();
            if (t3dtest::runsTestsOf(info.file()) && runsCase(info, selection) && passesGivenFilter(given, name))
                filter += (filter.empty() ? "" : ":") + name;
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
// own; a --gtest_filter beside it narrows them further. Without it the program runs the whole
// folder. With it, --t3d_case=<name> runs only the
// file's tests of that parameter name (an end-to-end road walked with and without a window
// manager is two tests, each in a process of its own), and --t3d_plain its tests without a
// parameter too.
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
    // The slicing engine's worker threads spin while they wait for one another; beside the other
    // tests on a machine of few cores that spinning took most of the engine's processor time.
    // Waiting asleep gives the same G-code.
    setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
    // Mesa also compiles every shader with LLVM and keeps the result in a cache below $HOME, which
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
    const char* const caseOption = "--t3d_case=";
    CaseSelection selection;
    bool plainAsked = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0) {
            t3dtest::selectSource(argv[i] + std::strlen(option));
        } else if (std::strncmp(argv[i], caseOption, std::strlen(caseOption)) == 0) {
            selection.name = argv[i] + std::strlen(caseOption);
        } else if (std::strcmp(argv[i], "--t3d_plain") == 0) {
            plainAsked = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    selection.plain = selection.name.empty() || plainAsked;
    argc = kept;
    argv[argc] = nullptr;
    ::testing::InitGoogleTest(&argc, argv);
    if (t3dtest::sourceSelected() || !selection.name.empty())
        GTEST_FLAG_SET(filter, filterOfSource(selection, GTEST_FLAG_GET(filter)));
    return RUN_ALL_TESTS();
}
