#include "app/Y3DSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/futils.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Settings on an isolated home, with the UI language held by the test in place of the engine.
class Settings : public ::testing::Test {
protected:
    Settings() : settings(filesystem::path(home.dataHome()) / "com.test")
    {
        settings.applyLanguage = [this](const std::string& code) { language = code; };
        settings.currentLanguage = [this] { return language; };
    }

    std::string userFolder() const { return home.configHome() + "/Corvantis/Tarnivell 3D"; }
    void writeUser(const std::string& text) { writeAt(settings.settingsPath, text); }
    void writeShared(const std::string& text) { writeAt(settings.sharedSettingsPath, text); }
public:
    static void writeAt(const std::string& path, const std::string& text)
    {
        filesystem::path(path).parent_path().mkdirp();
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

protected:
    t3dtest::IsolatedHome home;
    std::string language { "en" };
    Y3DSettings settings;
};

TEST_F(Settings, pathsFollowTheDataFolders)
{
    EXPECT_EQ(settings.settingsPath, userFolder() + "/settings.json");
    EXPECT_EQ(settings.sharedSettingsPath, home.dataHome() + "/com.test/settings.json");
}

TEST_F(Settings, defaultsWriteTheGoldenBytes)
{
    filesystem::path(userFolder()).mkdirp();
    settings.save();
    EXPECT_EQ(t3dtest::TempDir::read(settings.settingsPath),
              R"({"language":"en","units":"mm","gridSize":5.0,"gridSnap":false,"showToolInfo":true,)"
              R"("theme":"light","largeModelAction":0,"recentFiles":[],)"
              R"("libraryPanel":{"expanded":true,"viewAsIcons":true}})");
    filesystem::path(home.dataHome() + "/com.test").mkdirp();
    settings.saveShared();
    EXPECT_EQ(t3dtest::TempDir::read(settings.sharedSettingsPath),
              R"({"lastVersionCheck":0,"updateCheckInterval":7,"pip":0})");
}

// Strings read from a damaged file that are not UTF-8 (a sequence cut short at the end of the
// string, a stray continuation byte, an overlong form, a surrogate) are written with U+FFFD in each
// bad byte's place, and the file stays whole JSON; the good characters around them are kept.
TEST_F(Settings, bytesThatAreNotUtf8AreWrittenAsReplacementCharacters)
{
    const struct {
        const char* read;
        const char* written;
    } cases[] = {
        { "/home/u/b.stthem\xF3l", R"(/home/u/b.stthem\uFFFDl)" },
        { "/a\xE2\x82", R"(/a\uFFFD\uFFFD)" },
        { "/b\x80\xC3\xA9", R"(/b\uFFFD\u00E9)" },
        { "/c\xC0\xAF", R"(/c\uFFFD\uFFFD)" },
        { "/d\xED\xA0\x80", R"(/d\uFFFD\uFFFD\uFFFD)" },
        { "/e\xF4\x90\x80\x80", R"(/e\uFFFD\uFFFD\uFFFD\uFFFD)" },
    };
    filesystem::path(userFolder()).mkdirp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        settings.recentFiles = { c.read, "/kept.y3d" };
        settings.save();
        const std::string text = t3dtest::TempDir::read(settings.settingsPath);
        EXPECT_NE(text.find(std::string("\"recentFiles\":[\"") + c.written + "\",\"/kept.y3d\"]"), std::string::npos)
            << text;
        Y3DSettings again(filesystem::path(home.dataHome()) / "com.test");
        again.applyLanguage = [](const std::string&) {};
        again.load();
        ASSERT_EQ(again.recentFiles.size(), 2u) << "the file is not whole JSON: " << text;
        EXPECT_EQ(again.recentFiles[1], "/kept.y3d");
    }
}

// Paths leave the file as pure ASCII: accents as one escape, a character above U+FFFF as a
// surrogate pair, quotes, backslashes and control characters in their JSON forms.
TEST_F(Settings, stringsAreWrittenAsAsciiAndReadBackUnchanged)
{
    filesystem::path(userFolder()).mkdirp();
    settings.recentFiles = { "/home/z\xC3\xA9/a\"b\\c\td\x01.y3d", "/m/\xF0\x9F\x98\x80.obj" };
    settings.gridSize = 2.5;
    settings.save();
    std::string text = t3dtest::TempDir::read(settings.settingsPath);
    EXPECT_NE(text.find(R"("recentFiles":["/home/z\u00E9/a\"b\\c\td\u0001.y3d","/m/\uD83D\uDE00.obj"])"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("gridSize":2.5,)"), std::string::npos);
    for (unsigned char c : text)
        EXPECT_LT(c, 0x80);

    Y3DSettings again(filesystem::path(home.dataHome()) / "com.test");
    again.applyLanguage = [](const std::string&) {};
    again.load();
    EXPECT_EQ(again.recentFiles, settings.recentFiles);
    EXPECT_EQ(again.gridSize, 2.5);
}

TEST_F(Settings, loadTakesOnlyMembersOfTheRightType)
{
    settings.gridSize = 3.0;
    settings.largeModelAction = 1;
    settings.showToolInfo = false;
    settings.theme = "dark";
    language = "";
    writeUser(R"({"language":"de","units":"inch","gridSize":5,"showToolInfo":"no","largeModelAction":3,)"
              R"("recentFiles":["a",7,"b"],"libraryPanel":{"expanded":false}})");
    settings.load();
    EXPECT_EQ(language, "de");
    EXPECT_EQ(settings.units, "inch");
    EXPECT_EQ(settings.gridSize, 3.0);  // the integer 5 is not a grid size
    EXPECT_TRUE(settings.showToolInfo);  // a string turns the hints on
    EXPECT_EQ(settings.largeModelAction, 1);  // 3 is no action: the previous one stays
    EXPECT_EQ(settings.theme, "dark");
    EXPECT_EQ(settings.recentFiles, (std::vector<std::string> { "a", "b" }));
    EXPECT_FALSE(settings.libraryPanelExpanded);
    EXPECT_TRUE(settings.libraryPanelViewAsIcons);
}

TEST_F(Settings, fractionalGridSizeAndStringActionAreRead)
{
    settings.largeModelAction = 2;
    writeUser(R"({"gridSize":5.0,"largeModelAction":"resize","gridSnap":true})");
    settings.gridSize = 1.0;
    settings.load();
    EXPECT_EQ(settings.gridSize, 5.0);
    EXPECT_EQ(settings.largeModelAction, 0);  // not an integer: back to asking
    EXPECT_TRUE(settings.gridSnap);
}

TEST_F(Settings, invalidJsonEmptiesOnlyTheRecentFiles)
{
    settings.recentFiles = { "kept?" };
    settings.units = "inch";
    writeUser("{\"units\":\"mm\",");
    settings.load();
    EXPECT_TRUE(settings.recentFiles.empty());
    EXPECT_EQ(settings.units, "inch");
}

TEST_F(Settings, missingFileChangesNothing)
{
    settings.recentFiles = { "a" };
    settings.load();
    settings.loadShared();
    EXPECT_EQ(settings.recentFiles, (std::vector<std::string> { "a" }));
    EXPECT_EQ(settings.updateCheckInterval, 7u);
}

TEST_F(Settings, longRecentListIsLoadedWhole)
{
    std::string list;
    for (int i = 0; i < 20; ++i)
        list += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    writeUser("{\"recentFiles\":[" + list + "]}");
    settings.load();
    EXPECT_EQ(settings.recentFiles.size(), 20u);
}

TEST_F(Settings, unknownConsentIsRememberedButNotTaken)
{
    writeShared(R"({"lastVersionCheck":1700000000123,"updateCheckInterval":0,"pip":5})");
    settings.pip = 1;
    settings.loadShared();
    EXPECT_EQ(settings.lastVersionCheck, 1700000000123u);
    EXPECT_EQ(settings.updateCheckInterval, 0u);
    EXPECT_EQ(settings.pip, 1u);
    EXPECT_TRUE(settings.pipNotSaved());
    settings.saveShared();
    EXPECT_FALSE(settings.pipNotSaved());
    Y3DSettings again(filesystem::path(home.dataHome()) / "com.test");
    again.loadShared();
    EXPECT_EQ(again.pip, 1u);
    EXPECT_FALSE(again.pipNotSaved());
}

TEST_F(Settings, negativeVersionCheckIsIgnored)
{
    writeShared(R"({"lastVersionCheck":-4,"pip":2})");
    settings.loadShared();
    EXPECT_EQ(settings.lastVersionCheck, 0u);
    EXPECT_EQ(settings.pip, 2u);
    EXPECT_FALSE(settings.pipNotSaved());
}

// Without its folder the file cannot be written: the values stay in memory, and a consent that
// did not reach the file still counts as not saved.
TEST_F(Settings, unwritableFilesKeepTheValues)
{
    settings.pip = 2;
    settings.save();
    settings.saveShared();
    EXPECT_TRUE(settings.pipNotSaved());
    EXPECT_EQ(settings.pip, 2u);
}

// A save replaces the file through a temporary one: an existing file is never truncated in
// place, and nothing but the file is left in the folder.
TEST_F(Settings, saveReplacesTheFileWhole)
{
    writeUser(std::string(4096, ' ') + "{}");
    settings.units = "inch";
    settings.save();
    Y3DSettings again(filesystem::path(home.dataHome()) / "com.test");
    again.applyLanguage = [](const std::string&) {};
    again.load();
    EXPECT_EQ(again.units, "inch");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(userFolder()))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(Settings, windowPlaceAndLastFolderRoundTripAndDamagedPlacesAreDropped)
{
    // Nothing known: neither member is written, so the file of a first run keeps its bytes.
    EXPECT_EQ(settings.userFileText().find("mainWindow"), std::string::npos);
    EXPECT_EQ(settings.userFileText().find("lastFolder"), std::string::npos);

    settings.mainWindow = { -20, 40, 1100, 720, true };
    settings.lastFolder = "/home/me/Models/\xC3\xA9t\xC3\xA9";
    filesystem::path(settings.settingsPath).parent_path().mkdirp();
    settings.save();
    Y3DSettings reread(filesystem::path(home.dataHome()) / "com.test");
    reread.applyLanguage = [](const std::string&) {};
    reread.load();
    EXPECT_EQ(reread.mainWindow.x, -20);
    EXPECT_EQ(reread.mainWindow.y, 40);
    EXPECT_EQ(reread.mainWindow.width, 1100);
    EXPECT_EQ(reread.mainWindow.height, 720);
    EXPECT_TRUE(reread.mainWindow.maximized);
    EXPECT_EQ(reread.lastFolder, settings.lastFolder);

    struct Case {
        const char* member;
        bool kept;
    };
    const Case cases[] = {
        { R"("mainWindow":{"x":10,"y":20,"width":800,"height":600,"maximized":false})", true },
        { R"("mainWindow":{"x":10,"y":20,"width":0,"height":600})", false },
        { R"("mainWindow":{"x":10,"y":20,"width":-5,"height":600})", false },
        { R"("mainWindow":{"x":10,"y":20,"width":800,"height":9000000})", false },
        { R"("mainWindow":{"x":"10","y":20,"width":800,"height":600})", true },
        { R"("mainWindow":[10,20,800,600])", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        writeUser(std::string("{\"language\":\"en\",") + c.member + "}");
        Y3DSettings read(filesystem::path(home.dataHome()) / "com.test");
        read.applyLanguage = [](const std::string&) {};
        read.load();
        EXPECT_EQ(read.mainWindow.known(), c.kept);
        if (c.kept) {
            EXPECT_EQ(read.mainWindow.width, 800);
        }
    }
}

TEST(app_settings, readersFollowTheirTypeRules)
{
    rapidjson::Document doc;
    doc.Parse(R"({"b":true,"s":"x","i":-3,"big":4294967296,"u":4000000000,"d":1e2,"n":5})");
    bool b = false;
    EXPECT_TRUE(Y3DSettings::readBool(b, doc, "b", false));
    EXPECT_TRUE(b);
    EXPECT_FALSE(Y3DSettings::readBool(b, doc, "s", false));
    EXPECT_FALSE(b);  // the default replaces it
    int32_t i = 9;
    EXPECT_TRUE(Y3DSettings::readInt(i, doc, "i"));
    EXPECT_EQ(i, -3);
    EXPECT_FALSE(Y3DSettings::readInt(i, doc, "big"));
    EXPECT_FALSE(Y3DSettings::readInt(i, doc, "u"));
    EXPECT_EQ(i, -3);
    uint32_t u = 0;
    EXPECT_TRUE(Y3DSettings::readUInt(u, doc, "u"));
    EXPECT_EQ(u, 4000000000u);
    EXPECT_FALSE(Y3DSettings::readUInt(u, doc, "i"));
    double d = 0;
    EXPECT_TRUE(Y3DSettings::readDouble(d, doc, "d"));
    EXPECT_EQ(d, 100.0);
    EXPECT_FALSE(Y3DSettings::readDouble(d, doc, "n"));
    EXPECT_EQ(d, 100.0);
}

}  // namespace

// Two copies of the application on one home: each writes back only what it changed, so a theme
// changed in one survives the other's later save, and so do the other file's members (a recent
// file, the consent) and members this version does not write itself.
TEST_F(Settings, twoCopiesOnOneHomeKeepEachOthersChanges)
{
    writeUser(R"({"theme":"light","units":"mm","recentFiles":["/a.y3d"],"lastFolder":"/old",)"
              R"("developerUnlockKey":")" + std::string(64, 'a') + R"("})");
    writeShared(R"({"lastVersionCheck":5,"updateCheckInterval":7,"pip":0})");
    auto copy = [this] {
        auto s = std::make_unique<Y3DSettings>(filesystem::path(home.dataHome()) / "com.test");
        s->applyLanguage = [](const std::string&) {};
        s->currentLanguage = [] { return std::string("en"); };
        s->load();
        s->loadShared();
        return s;
    };
    auto first = copy();
    auto second = copy();

    first->theme = "dark";
    first->recentFiles.push_back("/b.y3d");
    first->save();
    first->pip = 2;
    first->saveShared();
    second->units = "inch";
    second->lastFolder.clear();
    second->save();
    second->lastVersionCheck = 99;
    second->saveShared();
    // The first copy quits last, having changed nothing more.
    first->save();
    first->saveShared();

    auto reader = copy();
    EXPECT_EQ(reader->theme, "dark");
    EXPECT_EQ(reader->units, "inch");
    EXPECT_EQ(reader->recentFiles, (std::vector<std::string> { "/a.y3d", "/b.y3d" }));
    EXPECT_EQ(reader->lastFolder, "") << "a member one copy dropped stays dropped";
    EXPECT_EQ(reader->developerUnlockKey, std::string(64, 'a')) << "a member neither copy writes is kept";
    EXPECT_EQ(reader->pip, 2u);
    EXPECT_EQ(reader->lastVersionCheck, 99u);

    // A file another copy left unreadable is replaced by this copy's settings whole.
    writeUser("{ damaged");
    second->showToolInfo = false;
    second->save();
    auto again = copy();
    EXPECT_EQ(again->units, "inch");
    EXPECT_FALSE(again->showToolInfo);
}

namespace {

std::string fileText(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char block[256];
        size_t n = 0;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0)
            text.append(block, n);
        std::fclose(f);
    }
    return text;
}

int modeOf(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

}  // namespace

// Both settings files are the user's alone whatever the umask, like every file of ours.
TEST_F(Settings, theSavedFilesAreTheUsersAloneWhateverTheUmask)
{
    const mode_t saved = umask(022);
    writeUser("{}");
    writeShared("{}");
    settings.units = "inch";
    settings.save();
    settings.saveShared();
    umask(saved);
    EXPECT_EQ(modeOf(settings.settingsPath), 0600);
    EXPECT_EQ(modeOf(settings.sharedSettingsPath), 0600);
}

// Which folder holds the settings, before and after the start-up move, for each way the two
// spellings of its name can be found on a home.
TEST(app_settings, theFolderOfEarlierVersionsMovesOnlyWhenItIsTheOnlyOne)
{
    struct Case {
        const char* what;
        bool earlier, current;
        bool usedBeforeIsEarlier;
        bool earlierStays;
    } cases[] = {
        { "only the earlier spelling", true, false, true, false },
        { "both", true, true, false, true },
        { "only the present spelling", false, true, false, false },
        { "neither", false, false, false, false },
    };
    for (const Case& c : cases) {
        t3dtest::IsolatedHome home;
        const std::string earlier = home.configHome() + "/Corvantis/Tarnivelle 3D";
        const std::string current = home.configHome() + "/Corvantis/Tarnivell 3D";
        if (c.earlier)
            Settings::writeAt(earlier + "/settings.json", "{\"theme\":\"dark\"}");
        if (c.current)
            Settings::writeAt(current + "/settings.json", "{\"theme\":\"light\"}");
        EXPECT_EQ(futils::userDataFolder(), c.usedBeforeIsEarlier ? earlier : current) << c.what;
        EXPECT_TRUE(futils::moveEarlierUserDataFolder()) << c.what;
        EXPECT_EQ(futils::userDataFolder(), current) << c.what;
        EXPECT_EQ(std::filesystem::exists(earlier), c.earlierStays) << c.what;
        if (c.earlier && c.earlierStays) {
            EXPECT_EQ(fileText(earlier + "/settings.json"), "{\"theme\":\"dark\"}") << c.what << ": left as it was";
        }
        if (c.earlier || c.current) {
            EXPECT_EQ(fileText(current + "/settings.json"), c.current ? "{\"theme\":\"light\"}" : "{\"theme\":\"dark\"}")
                << c.what;
        } else {
            EXPECT_FALSE(std::filesystem::exists(current)) << c.what << ": nothing is made";
        }
    }
}

// The move takes every file with it, unchanged, leaves it to the user alone, and the settings
// read afterwards are the user's own.
TEST(app_settings, theMovedFolderLosesNothingAndIsTheUsersAlone)
{
    t3dtest::IsolatedHome home;
    const std::string earlier = home.configHome() + "/Corvantis/Tarnivelle 3D";
    const std::string current = home.configHome() + "/Corvantis/Tarnivell 3D";
    const std::vector<std::pair<std::string, std::string>> files = {
        { "/settings.json", "{\"theme\":\"dark\",\"recentFiles\":[\"/home/me/a.y3d\"]}" },
        { "/customProfiles/Mine.json", "{\"name\":\"Mine\"}" },
        { "/autosaves/20261216120000-bracket.y3d", std::string("Y3D1\0\1\2", 7) },
        { "/printerStore", "[]" },
        { "/ViewEULA.txt", "" },
    };
    const mode_t saved = umask(022);
    for (const auto& [name, text] : files)
        Settings::writeAt(earlier + name, text);
    umask(saved);
    for (const char* folder : { "", "/customProfiles", "/autosaves" })
        ASSERT_EQ(chmod((earlier + folder).c_str(), 0755), 0);

    ASSERT_TRUE(futils::moveEarlierUserDataFolder());
    for (const auto& [name, text] : files) {
        EXPECT_EQ(fileText(current + name), text) << name;
        EXPECT_EQ(modeOf(current + name), 0600) << name;
    }
    for (const char* folder : { "", "/customProfiles", "/autosaves" })
        EXPECT_EQ(modeOf(current + folder), 0700) << folder;
    EXPECT_FALSE(std::filesystem::exists(earlier));

    Y3DSettings moved { filesystem::path(home.dataHome()) / "com.test" };
    moved.applyLanguage = nullptr;
    moved.load();
    EXPECT_EQ(moved.settingsPath, current + "/settings.json");
    EXPECT_EQ(moved.theme, "dark");
    EXPECT_EQ(moved.recentFiles, (std::vector<std::string> { "/home/me/a.y3d" }));
}
