// The cloud library as one person uses it on two computers, each the built application in a home
// of its own on a private X server, against one loopback stand-in of the cloud services. Both sign
// in from the side panel. The first saves its open design to the library; the service tells the
// second, which synchronises, lists the file and opens it in a tab. A folder made and named on the
// second reaches the first the same way. On the first, a font pack of the library becomes a 3D text
// and a model kit of the library opens in the kit viewer. The first takes part in the usage data
// and the second does not: after a restart the first one's records reach the service, and none
// ever comes from the second.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "core/CloudUtils.h"
#include "tests/app/BoxObj.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloud/FontFixtures.h"
#include "tests/cloudui/KitFixture.h"
#include "tests/e2e/E2eScene.h"
#include "tests/support/ActionReplay.h"
#include "tests/support/PrivateKeyring.h"

namespace {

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

constexpr const char* kCloudRoadEmail = "traveller@example.org";
constexpr const char* kCloudRoadPassword = "two-desks-one-library";
constexpr const char* kSuite = "e2e_cloudroad";
constexpr const char* kSynced = "The library page shows the synchronised library";

// The library page's grid: two columns, rows of 144 pixels from the first.
constexpr int kLeftColumn = 205;
constexpr int kRightColumn = 85;
constexpr int kFirstRow = 233;
constexpr int kRowStep = 144;
constexpr FromRight kBackButton { 260, 144 };
// The grid's context menu, opened on the right column's second row: its "New folder" row.
constexpr FromRight kNewFolderInMenu { 101, 479 };

// Places from the main window's top-left: the first scene tab; the bottom bar's "more" button and,
// in what it opens for a text, the font drop-down.
constexpr e2etest::WindowPlace kFirstTab { 104, 96 };
constexpr e2etest::WindowPlace kMoreTools { 564, 659 };
constexpr e2etest::WindowPlace kFontDropDown { 647, 554 };

// A rectangle of the main window, its left and top from the window's top-right corner.
struct AreaFromRight {
    int dx, y, w, h;
};
// An empty stretch of the menu bar, dimmed while a dialog is open; the library page's grid of
// items; the caption under the grid's second item (the user's library, after "Fonts").
constexpr AreaFromRight kMenuBarStrip { 560, 6, 200, 16 };
constexpr AreaFromRight kLibraryGrid { 280, 240, 280, 300 };
constexpr AreaFromRight kLibraryCaption { 140, 317, 112, 20 };
// The side panel's crumb trail; where the text's tools open over the bottom bar; where the font
// list drops down.
constexpr AreaFromRight kCrumbTrail { 288, 165, 288, 30 };
constexpr AreaFromRight kTextToolsPopUp { 363, 505, 358, 130 };
constexpr AreaFromRight kFontListPopUp { 240, 444, 238, 240 };

// The light blue of the folder icons.
bool folderBlue(const t3dtest::ScreenImage::Rgb& p)
{
    return std::abs(p[0] - 150) < 10 && std::abs(p[1] - 185) < 10 && std::abs(p[2] - 227) < 10;
}

bool dark(const t3dtest::ScreenImage::Rgb& p) { return p[0] + p[1] + p[2] < 300; }

bool white(const t3dtest::ScreenImage::Rgb& p) { return p[0] >= 250 && p[1] >= 250 && p[2] >= 250; }

int pixelsFromRight(AppSession& app, AreaFromRight area, bool (*test)(const t3dtest::ScreenImage::Rgb&))
{
    const WindowBox w = app.mainWindow();
    const int left = w.x + w.w - area.dx;
    const int top = w.y + area.y;
    return t3dtest::ScreenImage::grab().count(left, top, left + area.w, top + area.h, test);
}

FromRight gridCell(int row, int column) { return { column == 0 ? kLeftColumn : kRightColumn, kFirstRow + row * kRowStep }; }

void doubleClickFromRight(AppSession& app, FromRight place)
{
    const WindowBox w = app.mainWindow();
    e2etest::doubleClickAt(app, w.x + w.w - place.dx, w.y + place.y);
}


// Whether a line of the account's library at the service holds that text (a name).
bool libraryLists(const cloudtest::Standin& standin, const std::string& text)
{
    for (const auto& [id, line] : standin.libraryLines(kCloudRoadEmail))
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// One device: the application in its own home, pointed at the stand-in.
struct Device {
    Device(const cloudtest::Standin& standin, const char* name_, bool consent) : app(kSuite), name(name_)
    {
        ready = app.displayReady();
        standin.serveApplication(app);
        app.seedFirstStartAnswers(/*libraryPanelOpen=*/true);
        // The usage-data question was answered at an earlier start: taking part (1) or not (2).
        t3dtest::writeTextFile(app.sharedFolder() + "/settings.json",
                               "{\"lastVersionCheck\":" + std::to_string(std::time(nullptr))
                                   + ",\"updateCheckInterval\":0,\"pip\":" + (consent ? "1" : "2") + "}");
    }
    std::string shot(const std::string& step)
    {
        app.waitForStillScreen();
        return app.screenshot(std::string(name) + "_" + step);
    }
    int synced()
    {
        app.logText();
        return app.logWatch().count(kSynced);
    }
    // Waits until the device has synchronised more often than `before` times.
    bool waitForSyncAfter(int before, int budgetMs = 60000)
    {
        return t3dtest::waitUntil([&] { return !app.running() || synced() > before; }, budgetMs, 50) && synced() > before;
    }
    // Opens the library item at that place with a double click and waits for the page to settle.
    // Successive double clicks go to spots 50 pixels apart on the item: at one spot, the next
    // double click could count as the third and fourth click of the one before.
    // The page has changed (another folder, the kit viewer, a dialog that dims the window) once
    // the panel's crumb trail no longer looks as it did before the double click.
    bool open(FromRight place)
    {
        const uint64_t before = crumbsPicture();
        lowerSpot = !lowerSpot;
        doubleClickFromRight(app, { place.dx, place.y + (lowerSpot ? 50 : 0) });
        const bool changed = t3dtest::waitUntil([&] { return crumbsPicture() != before; }, 20000, 50);
        app.waitForStillScreen();
        return changed;
    }
    // Goes up one folder with the page's back button.
    bool back()
    {
        const uint64_t before = crumbsPicture();
        clickFromRight(app, kBackButton);
        const bool changed = t3dtest::waitUntil([&] { return crumbsPicture() != before; }, 20000, 50);
        app.waitForStillScreen();
        return changed;
    }
    // Clicks at the place and waits until the area's picture changes (a pop-up opens there).
    bool clickAndWaitForChange(e2etest::WindowPlace place, AreaFromRight area)
    {
        const uint64_t before = picture(area);
        e2etest::clickInWindow(app, place);
        const bool changed = t3dtest::waitUntil([&] { return picture(area) != before; }, 20000, 50);
        app.waitForStillScreen();
        return changed;
    }
    // A fingerprint of the picture of the side panel's crumb trail.
    uint64_t crumbsPicture() { return picture(kCrumbTrail); }
    uint64_t picture(AreaFromRight area)
    {
        const WindowBox w = app.mainWindow();
        const t3dtest::ScreenImage shot = t3dtest::ScreenImage::grab();
        uint64_t hash = 1469598103934665603ull;
        for (int y = w.y + area.y; y < w.y + area.y + area.h; ++y)
            for (int x = w.x + w.w - area.dx; x < w.x + w.w - area.dx + area.w; ++x) {
                const auto p = shot.at(x, y);
                hash = (hash ^ static_cast<uint64_t>(p[0] << 16 | p[1] << 8 | p[2])) * 1099511628211ull;
            }
        return hash;
    }
    // Waits until no dialog dims the window: the menu bar is white again.
    bool waitUndimmed()
    {
        return t3dtest::waitUntil([&] { return pixelsFromRight(app, kMenuBarStrip, white) > 300; }, 20000, 100);
    }
    // Waits until the side panel lists folders: their icons' blue covers part of the page.
    bool waitForFolders()
    {
        return t3dtest::waitUntil([&] { return pixelsFromRight(app, kLibraryGrid, folderBlue) > 1500; }, 30000, 100);
    }
    void signIn()
    {
        signInFromSidePanel(app, kCloudRoadEmail, kCloudRoadPassword);
    }
    // The first file of that name below the device's data folder (in a folder of the given name,
    // when one is given); empty when there is none.
    std::string findFile(const std::string& name, const std::string& folder = {}) const
    {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(app.sharedFolder(), error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->path().filename() == name && (folder.empty() || it->path().parent_path().filename() == folder))
                return it->path().string();
        return {};
    }
    // The library index this device keeps on disk: in the set the account folder's pointer names.
    std::string savedIndex() const
    {
        const std::string pointer = findFile("current", kCloudRoadEmail);
        if (pointer.empty())
            return {};
        std::string generation = t3dtest::TempDir::read(pointer);
        while (!generation.empty() && generation.back() == '\n')
            generation.pop_back();
        if (generation.empty())
            return {};
        return t3dtest::TempDir::read(std::filesystem::path(pointer).parent_path().string() + "/" + generation + "/index");
    }

    AppSession app;
    const char* name;
    bool ready { false };
    bool lowerSpot { false };
};

// A file made on a computer the test does not run: its bytes at the service under their hash and
// its index line, in the given folder of the library.
std::string fileMadeElsewhere(const cloudtest::Standin& standin, const char* folderId, const std::string& name,
                              const std::string& bytes)
{
    const std::string hash = CloudUtils::GetHexSha1(bytes);
    std::filesystem::create_directories(standin.stateFolder() + "/files");
    std::ofstream(standin.stateFolder() + "/files/" + hash, std::ios::binary) << bytes;
    CloudIndex index;
    index.AddSpecialFolders();
    auto folder = std::dynamic_pointer_cast<CloudFolderEntry>(index.FindEntryById(CloudEntry::CreateEmptyEntry(folderId)));
    if (!folder)
        return {};
    auto entry = folder->CreateUserFileChildEntry(name.c_str(), static_cast<int>(bytes.size()), "pc", hash.c_str(), nullptr);
    entry->RemoveVariable("_loc");
    return entry->GetData();
}

size_t countRequests(const cloudtest::Standin& standin, const std::string& part)
{
    size_t n = 0;
    for (const std::string& line : standin.requests())
        n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// The anonymous usage-data id a home holds, as the records carry it (a decimal number); empty
// when the home has none.
std::string usageId(const AppSession& app)
{
    const std::string bytes = t3dtest::TempDir::read(app.homeFolder() + "/cfg/com.corvantis.tarnivelle3d.id");
    if (bytes.size() < 8)
        return {};
    uint64_t id = 0;
    for (size_t i = 0; i < 8; ++i)
        id = (id << 8) | static_cast<unsigned char>(bytes[i]);
    return std::to_string(id);
}

struct UsageRecord {
    std::string userId;
    std::string key;
};

// The usage-data records the stand-in kept, oldest first.
std::vector<UsageRecord> usageRecords(const cloudtest::Standin& standin)
{
    std::vector<UsageRecord> out;
    const std::string text = t3dtest::TempDir::read(standin.stateFolder() + "/usage-records.log");
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        rapidjson::Document line;
        line.Parse(text.substr(start, end - start).c_str());
        if (!line.IsObject() || !line.HasMember("parameters") || !line["parameters"].IsObject())
            continue;
        const auto& parameters = line["parameters"];
        const auto member = [&](const char* name) {
            return parameters.HasMember(name) && parameters[name].IsString() ? std::string(parameters[name].GetString())
                                                                            : std::string();
        };
        out.push_back({ member("software_user_id"), member("key") });
    }
    return out;
}

TEST(e2e_cloudroad, twoDevicesShareOneLibrary)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin standin({ "--account", std::string(kCloudRoadEmail) + ":" + kCloudRoadPassword });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";
    // The desktop's keyring, where a signed-in password waits for the next start.
    t3dtest::PrivateKeyring keyring;
    if (!keyring.ready())
        T3D_SKIP_WITHOUT_TOOL("dbus-run-session or gnome-keyring-daemon missing");

    // The library already holds a font pack and a model kit, uploaded from another computer.
    t3dtest::TempDir packFolder;
    writeZip(packFolder.file("pack.zip"), { { "ttf/Regular.ttf", renamedFont("Roadside Hand", "Regular") } });
    const std::string fontLine = fileMadeElsewhere(standin, CLOUD_ID_FONTS, "Roadside.font.zip",
                                                   t3dtest::TempDir::read(packFolder.file("pack.zip")));
    const std::string kitBytes = clouduitest::packedKit();
    ASSERT_FALSE(kitBytes.empty());
    const std::string kitLine = fileMadeElsewhere(standin, CLOUD_ID_3D, "Village.y3z", kitBytes);
    const std::string kitHash = "\"hash\": \"" + CloudUtils::GetHexSha1(kitBytes) + "\"";
    ASSERT_TRUE(standin.changeLibrary(kCloudRoadEmail, { fontLine, kitLine }));

    Device first(standin, "first", true);
    ASSERT_TRUE(first.ready) << "Xvfb did not start";
    const std::string obj = first.app.scratch().write("bracelet.obj", apptest::boxObj(20.0f));
    const std::string lettering = first.app.scratch().file("lettering.y3d");
    first.app.answerDialogs({ "ok:" + obj, "ok:" + lettering });
    ASSERT_TRUE(first.app.start({ "-D", "autotest" })) << first.app.logText();
    Device second(standin, "second", false);
    ASSERT_TRUE(second.ready) << "Xvfb did not start";
    ASSERT_TRUE(second.app.start()) << second.app.logText();

    // Both sign in from the side panel and are told of changes by the push socket.
    first.signIn();
    second.signIn();
    ASSERT_TRUE(first.app.waitForLog(kSynced, 90000)) << first.app.logText();
    ASSERT_TRUE(second.app.waitForLog(kSynced, 90000)) << second.app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return countRequests(standin, "\"method\": \"push_identify\"") >= 2; }, 60000))
        << "both devices did not identify on the push socket";
    EXPECT_TRUE(first.waitForFolders()) << "the first shows no library page";
    EXPECT_TRUE(second.waitForFolders()) << "the second shows no library page";
    EXPECT_FALSE(first.shot("signed_in").empty());
    EXPECT_FALSE(second.shot("signed_in").empty());

    // The first saves its open design into the library's own folder, where the save window opens.
    first.app.key("ctrl+o");
    ASSERT_TRUE(first.app.waitForLog("Scripted file dialog answered \"ok:" + obj + "\"")) << first.app.logText();
    first.app.waitForStillScreen();
    e2etest::clickInWindow(first.app, kFileMenu);
    first.app.waitForStillScreen();
    e2etest::clickInWindow(first.app, kSaveToLibraryInFileMenu);
    WindowBox dialog;
    ASSERT_GT((dialog = first.app.waitForPaintedWindow(kSaveWindowTitle)).w, 0)
        << "the save-to-library window did not open\n" << first.app.logText();
    first.app.waitForStillScreen();
    EXPECT_FALSE(first.shot("save_window").empty());
    typeInto(first.app, dialog.x + kNameField.x, dialog.y + kNameField.y, "bracelet");
    const int secondSyncs = second.synced();
    const int secondPushes = second.app.logWatch().count("[CloudSocket] sync message received");
    first.app.click(dialog.x + kSaveButton.x, dialog.y + kSaveButton.y);
    ASSERT_TRUE(first.app.waitForLog("The design is stored in the library and its upload queued")) << first.app.logText();
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] { return countRequests(standin, "\"method\": \"upload_cloud_user_created_file") > 0; }, 60000));

    // The service tells the second, which synchronises and lists the file in that folder.
    ASSERT_TRUE(t3dtest::waitUntil([&] { return second.savedIndex().find("bracelet.y3d") != std::string::npos; }, 60000))
        << second.app.logText();
    ASSERT_TRUE(second.waitForSyncAfter(secondSyncs)) << second.app.logText();
    EXPECT_GT(second.app.logWatch().count("[CloudSocket] sync message received"), secondPushes);
    EXPECT_FALSE(second.shot("root_after_sync").empty());
    // Both list the library's folder with the same count of files: its caption is as long on the
    // first, which saved the file, as on the second, which was told of it.
    EXPECT_FALSE(first.shot("root_after_save").empty());
    const int firstCaption = pixelsFromRight(first.app, kLibraryCaption, dark);
    const int secondCaption = pixelsFromRight(second.app, kLibraryCaption, dark);
    EXPECT_GT(firstCaption, 0);
    EXPECT_LT(std::abs(firstCaption - secondCaption), secondCaption / 20 + 1)
        << firstCaption << " against " << secondCaption << " dark pixels in the caption of the library's folder";
    EXPECT_TRUE(second.open(gridCell(0, 1)));
    EXPECT_FALSE(second.shot("library_folder").empty());
    doubleClickFromRight(second.app, gridCell(1, 0));
    ASSERT_TRUE(second.app.waitForLog("The library file bracelet.y3d opened in a new tab")) << second.app.logText();
    // The progress named the file as the library does, not by the cached copy's id.
    EXPECT_GE(second.app.logWatch().index("Working: Reading the file… bracelet.y3d"), 0) << second.app.logText();
    EXPECT_TRUE(second.waitUndimmed()) << "the window stays dimmed after the file was read";
    EXPECT_FALSE(second.shot("opened_tab").empty());

    // On the second, a new folder in that folder, named in place; it reaches the first.
    {
        const WindowBox w = second.app.mainWindow();
        const FromRight empty = gridCell(1, 1);
        second.app.moveTo(w.x + w.w - empty.dx, w.y + empty.y);
        t3dtest::xdotool({ "click", "3" });
    }
    EXPECT_FALSE(second.shot("context_menu").empty());
    clickFromRight(second.app, kNewFolderInMenu);
    // The command has run, and its name field is open, once the new folder reaches the service:
    // on a loaded machine keys typed before that would go elsewhere.
    ASSERT_TRUE(t3dtest::waitUntil([&] { return libraryLists(standin, "Untitled folder"); }, 60000))
        << "the new folder did not reach the service\n" << second.app.logText();
    second.app.waitForStillScreen();
    EXPECT_FALSE(second.shot("new_folder_named").empty());
    const int beforeNaming = second.synced();
    second.app.makeCurrent();
    t3dtest::xdotool({ "type", "--delay", "30", "Prints" });
    t3dtest::xdotool({ "key", "Return" });
    ASSERT_TRUE(t3dtest::waitUntil([&] { return libraryLists(standin, "Prints"); }, 60000))
        << "the named folder did not reach the service";
    // The named folder is synchronised on the second too, and its listing redrawn.
    EXPECT_TRUE(t3dtest::waitUntil([&] { return second.savedIndex().find("Prints") != std::string::npos; }, 30000));
    EXPECT_TRUE(second.waitForSyncAfter(beforeNaming)) << second.app.logText();
    EXPECT_FALSE(second.shot("new_folder").empty());
    ASSERT_TRUE(t3dtest::waitUntil([&] { return first.savedIndex().find("Prints") != std::string::npos; }, 60000))
        << first.savedIndex();
    EXPECT_FALSE(first.shot("root_after_folder").empty());
    EXPECT_TRUE(first.open(gridCell(0, 1)));
    EXPECT_FALSE(first.shot("library_folder").empty());

    // On the first, the font pack of the library, downloaded and unpacked by the font pass, makes a
    // 3D text on the empty tab, which is then saved.
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !first.findFile("Regular.ttf").empty(); }, 60000))
        << "the font pack was not unpacked\n" << first.app.logText();
    e2etest::clickInWindow(first.app, kFirstTab);
    EXPECT_TRUE(first.back());
    EXPECT_TRUE(first.open(gridCell(0, 0)));
    EXPECT_FALSE(first.shot("fonts_folder").empty());
    EXPECT_TRUE(first.open(gridCell(0, 0)));
    EXPECT_FALSE(first.shot("text_dialog").empty());
    first.app.makeCurrent();
    t3dtest::xdotool({ "type", "--delay", "30", "Ab" });
    t3dtest::xdotool({ "key", "Return" });
    // The recorder's line for the scene's model list says when the text is there.
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const std::string actions = t3dtest::newestActionFile(first.app.documentsFolder() + "/Y3D_Autotest");
            return t3dtest::TempDir::read(actions).find(" 1 texts)") != std::string::npos;
        },
        30000))
        << "no text was made\n" << first.app.logText();
    // The dialog is gone and the window no longer dimmed behind it.
    EXPECT_TRUE(first.waitUndimmed()) << "the window stays dimmed after the text dialog";
    EXPECT_FALSE(first.shot("text_made").empty());
    // The text's tools, behind the bottom bar's "more" button, show the font; its list holds it.
    EXPECT_TRUE(first.clickAndWaitForChange(kMoreTools, kTextToolsPopUp)) << "the text's tools did not open";
    EXPECT_FALSE(first.shot("text_tools").empty());
    EXPECT_TRUE(first.clickAndWaitForChange(kFontDropDown, kFontListPopUp)) << "the font list did not open";
    EXPECT_FALSE(first.shot("font_list").empty());
    first.app.key("Escape");
    first.app.key("Escape");
    first.app.waitForStillScreen();
    first.app.key("ctrl+s");
    ASSERT_TRUE(first.app.waitForLog("Scripted file dialog answered \"ok:" + lettering + "\"")) << first.app.logText();
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] { return t3dtest::TempDir::read(lettering).find("Roadside Hand") != std::string::npos; }, 30000))
        << "the saved scene holds no text in the library's font";

    // A model kit of the library opens in the kit viewer, downloaded when it is opened.
    EXPECT_TRUE(first.back());
    EXPECT_TRUE(first.open(gridCell(0, 1)));
    EXPECT_TRUE(first.open(gridCell(0, 0)));
    EXPECT_FALSE(first.shot("three_d_folder").empty());
    EXPECT_EQ(countRequests(standin, kitHash), 0u) << "the kit was downloaded before it was opened";
    first.open(gridCell(0, 0));
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !first.findFile("cat.y3d").empty(); }, 60000))
        << "the kit was not unpacked\n" << first.app.logText();
    EXPECT_EQ(countRequests(standin, kitHash), 1u);
    // The viewer shows the kit's scenes: the green of the second thumbnail, in the side panel.
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const WindowBox w = first.app.mainWindow();
            const t3dtest::ScreenImage shot = t3dtest::ScreenImage::grab();
            return shot.count(w.x + w.w - 280, w.y + 240, w.x + w.w, w.y + w.h - 130, [](const auto& p) {
                return std::abs(p[0] - 46) < 12 && std::abs(p[1] - 158) < 12 && std::abs(p[2] - 91) < 12;
            }) > 200;
        },
        30000, 100))
        << "the kit viewer shows no scenes\n" << first.app.logText();
    EXPECT_FALSE(first.shot("kit_viewer").empty());

    // Usage data: the second never took part and ends its session; the first took part and starts
    // again. Its records, the first session's end among them, reach the service; none carries the
    // second's id, which was never even made.
    EXPECT_EQ(second.app.quit(), 0) << second.app.logText();
    EXPECT_EQ(first.app.quit(), 0) << first.app.logText();
    ASSERT_TRUE(first.app.start()) << first.app.logText();
    const std::string firstId = usageId(first.app);
    ASSERT_FALSE(firstId.empty()) << "the first device has no usage-data id";
    EXPECT_TRUE(usageId(second.app).empty()) << "the second device made a usage-data id without consent";
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            size_t n = 0;
            for (const UsageRecord& r : usageRecords(standin))
                n += r.userId == firstId ? 1 : 0;
            return n >= 3;
        },
        60000))
        << usageRecords(standin).size() << " records reached the stand-in\n" << first.app.logText();
    // The library signs in again by itself.
    EXPECT_TRUE(first.app.waitForLog(kSynced, 60000)) << first.app.logText();
    EXPECT_TRUE(first.waitForFolders()) << "the restarted first shows no library page";
    EXPECT_FALSE(first.shot("restarted").empty());
    EXPECT_EQ(first.app.quit(), 0) << first.app.logText();
    const std::vector<UsageRecord> records = usageRecords(standin);
    EXPECT_EQ(countRequests(standin, "\"method\": \"log_software_"), records.size());
    std::vector<std::string> keys;
    for (const UsageRecord& r : records) {
        EXPECT_EQ(r.userId, firstId) << "a record came from another device";
        keys.push_back(r.key);
    }
    EXPECT_NE(std::find(keys.begin(), keys.end(), "session.exit"), keys.end());
    EXPECT_GE(std::count(keys.begin(), keys.end(), "session.launch"), 2);
}

}  // namespace
