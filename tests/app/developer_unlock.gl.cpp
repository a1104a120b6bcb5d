// The developer window opens at start-up only when the developer marker file's first line begins
// with the unlock key of the settings; neither the key nor the line reaches the log.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <vector>

#include "tests/app/MainWindowKit.h"
#include "tests/support/LogCapture.h"

using apptest::MainWindow;

namespace {

const std::string kKey = Y3DSettings::kDefaultDeveloperUnlockKey;

// Opening the stream empties the file, so a second call replaces the earlier marker. The temporary
// stream is closed at the end of the statement, so the text is on disk before the window code
// looks for it.
void writeMarker(MainWindow& w, const std::string& text)
{
    std::ofstream(w.screen->getDataFolder() + "/ViewDeveloperWindow.txt") << text;
}

}  // namespace

TEST(AppDeveloperUnlock, OnlyAMarkerBeginningWithTheWholeKeyOpensTheWindow)
{
    // The rows built from 63 characters test "one short" only while the key has exactly 64.
    ASSERT_EQ(kKey.size(), 64u);
    struct Case {
        const char* what;
        // An empty string stands for a file without content, so a missing file needs a mark of its
        // own.
        std::string marker;  // "-": no file
        bool opens;
    };
    const Case cases[] = {
        { "the key alone", kKey, true },
        { "the key and a line break", kKey + "\nsecond line", true },
        { "a longer line", kKey + "0123 and more", true },
        { "63 of the 64 digits", kKey.substr(0, 63), false },
        { "63 digits and a line break", kKey.substr(0, 63) + "\n" + kKey, false },
        { "upper case", "03A757BBDE0A21B607B0B355B3A74E32CD7A8011375E2D7DE17EA2E33B262A70", false },
        { "one digit changed", "13" + kKey.substr(2), false },
        { "an empty file", "", false },
        { "no file", "-", false },
    };
    for (const Case& c : cases) {
        // A new window for each row keeps a developer mode switched on by one row from carrying
        // over to the next.
        MainWindow w;
        ASSERT_NE(w.screen->developerWindow, nullptr);
        if (c.marker != "-")
            writeMarker(w, c.marker);
        t3dtest::LogCapture log;
        w.screen->showDeveloperWindow();
        EXPECT_EQ(w.screen->developerMode, c.opens) << c.what;
        EXPECT_EQ(w.screen->developerWindow->IsOpen(), c.opens) << c.what;
        // Looks for the first 16 characters only, so a shortened key in the log is found too.
        EXPECT_EQ(log.text().find(kKey.substr(0, 16)), std::string::npos) << c.what << ": the key stays out of the log";
    }
}

TEST(AppDeveloperUnlock, TheKeyIsASettingOfThePerUserFile)
{
    const std::string other(64, 'a');
    MainWindow w;
    std::ofstream(w.settings->settingsPath) << "{ \"developerUnlockKey\": \"" << other << "\" }";
    w.settings->load();
    EXPECT_EQ(w.settings->developerUnlockKey, other);
    writeMarker(w, kKey);
    w.screen->showDeveloperWindow();
    EXPECT_FALSE(w.screen->developerMode) << "the built-in key no longer unlocks";
    writeMarker(w, other);
    w.screen->showDeveloperWindow();
    EXPECT_TRUE(w.screen->developerMode);

    // A save writes back only what this copy changed: the key the user wrote stays as written,
    // and a file without one never gains the built-in key.
    auto savedText = [&] {
        // Each call saves first and then reads the file back, so the text is what this save left
        // behind.
        w.settings->save();
        std::ifstream saved(w.settings->settingsPath);
        return std::string((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    };
    // The file was written above with a space after the colon, while the text searched for has
    // none. A match therefore comes from the saved output and not from the original text.
    EXPECT_NE(savedText().find("\"developerUnlockKey\":\"" + other + "\""), std::string::npos) << "the user's key is kept";
    std::ofstream(w.settings->settingsPath) << "{ }";
    w.settings->load();
    EXPECT_EQ(savedText().find("developerUnlockKey"), std::string::npos) << "the built-in key is never written";
}

TEST(AppDeveloperUnlock, AMalformedKeySettingKeepsTheBuiltInKey)
{
    MainWindow w;
    // Each value breaks one condition: too short, 64 letters that are no hex digits, one character
    // too long, and hex digits in upper case. The key must fall back to the default every time,
    // not keep part of the bad value.
    for (const std::string& bad : { std::string("short"), std::string(64, 'G'), std::string(65, 'a'), std::string(64, 'A') }) {
        std::ofstream(w.settings->settingsPath) << "{ \"developerUnlockKey\": \"" << bad << "\" }";
        w.settings->load();
        EXPECT_EQ(w.settings->developerUnlockKey, kKey) << bad;
    }
}
