/*
 * Checks how the home, configuration, data, documents and font folders are derived from
 * environment variables, the password database and the user-dirs.dirs file. The table tests build
 * a new isolated home for each row, so a row starts without the files of the one before. Expected
 * paths are put together from that home at run time.
 */
#include "platform/Folders.h"

#include "tests/support/TestEnvironment.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using t3dtest::IsolatedHome;
using t3dtest::ScopedEnv;

TEST(platform_folders, defaultsLieBelowTheHomeFolder)
{
    IsolatedHome home;
    EXPECT_EQ(platform::homeFolder(), home.home());
    EXPECT_EQ(platform::configFolder(), home.home() + "/.config");
    EXPECT_EQ(platform::dataFolder(), home.home() + "/.local/share");
    EXPECT_EQ(platform::documentsFolder(), home.home() + "/Documents");
    EXPECT_EQ(platform::userFontsFolder(), home.home() + "/.local/share/fonts");
}

// Only absolute values count: a relative or empty one gives the default. Trailing slashes are
// dropped, so "/srv/cfg//" becomes "/srv/cfg", and the fonts folder follows the data folder.
TEST(platform_folders, xdgVariablesWinWhenAbsolute)
{
    struct Case {
        const char* variable;
        const char* value;
        std::string (*folder)();
        std::string expected;  // empty: the default below the home folder
    };
    const Case cases[] = {
        { "XDG_CONFIG_HOME", "/srv/cfg", platform::configFolder, "/srv/cfg" },
        { "XDG_CONFIG_HOME", "/srv/cfg//", platform::configFolder, "/srv/cfg" },
        { "XDG_CONFIG_HOME", "relative/cfg", platform::configFolder, "" },
        { "XDG_CONFIG_HOME", "", platform::configFolder, "" },
        { "XDG_DATA_HOME", "/srv/data/", platform::dataFolder, "/srv/data" },
        { "XDG_DATA_HOME", "/srv/data", platform::userFontsFolder, "/srv/data/fonts" },
        { "XDG_DOCUMENTS_DIR", "/srv/docs", platform::documentsFolder, "/srv/docs" },
    };
    for (const Case& c : cases) {
        IsolatedHome home;
        ScopedEnv env;
        env.set(c.variable, c.value);
        std::string expected = c.expected;
        // An empty expectation suits only configFolder and dataFolder rows; any other function
        // would be compared with the data default.
        if (expected.empty())
            expected = c.folder == platform::configFolder ? home.home() + "/.config" : home.home() + "/.local/share";
        EXPECT_EQ(c.folder(), expected) << c.variable << "=" << c.value;
    }
}

TEST(platform_folders, homeFallsBackToThePasswordDatabase)
{
    ScopedEnv env;
    env.unset("HOME");
    passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    std::string expected = entry->pw_dir;
    // Strips trailing slashes but keeps a lone "/" whole.
    while (expected.size() > 1 && expected.back() == '/')
        expected.pop_back();
    EXPECT_EQ(platform::homeFolder(), expected);
    // A relative HOME is treated like a missing one.
    env.set("HOME", "not/absolute");
    EXPECT_EQ(platform::homeFolder(), expected);
}

TEST(platform_folders, documentsFolderComesFromUserDirs)
{
    struct Case {
        const char* line;
        std::string expectedBelowHome;  // "" means an absolute expectation in `absolute`
        const char* absolute;
    };
    const Case cases[] = {
        { "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", "/Dokumente", nullptr },
        { "XDG_DOCUMENTS_DIR=\"/data/papers/\"", "", "/data/papers" },
        { "XDG_DOCUMENTS_DIR=\"relative\"", "/Documents", nullptr },
        { "XDG_DESKTOP_DIR=\"$HOME/Desk\"", "/Documents", nullptr },
    };
    for (const Case& c : cases) {
        IsolatedHome home;
        // Opening a file for writing does not create its folder, so that comes first.
        std::filesystem::create_directories(home.configHome());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is read.
        std::ofstream(home.configHome() + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n" << c.line << "\n";
        std::string expected = c.absolute ? std::string(c.absolute) : home.home() + c.expectedBelowHome;
        EXPECT_EQ(platform::documentsFolder(), expected) << c.line;
    }
}
