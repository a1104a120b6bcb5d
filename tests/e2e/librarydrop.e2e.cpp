// Files and a folder dropped from outside onto the library page of the built application, against
// the loopback stand-in of the cloud services, in one run: signed in, with the developer window
// unlocked, the user opens their library on the page and drops an image, a cutting design and a
// folder laid out as a model kit on it (over the X drag-and-drop protocol, as a file manager
// does). The questions are answered with their default (Yes): the folder is packed into a kit
// beside it. All three reach the stand-in with their pictures: the image fitted into 300 x 300,
// the design's own picture, the kit's icon; none is blank.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <map>

#include "app/Y3DSettings.h"
#include "tests/app/BoxObj.h"
#include "sui/Lang.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/KitFixture.h"
#include "tests/e2e/E2eScene.h"
#include "tests/support/ToolRun.h"

namespace {

// The caption of the user's own library in English.
std::string libraryDropUserLibraryCaption()
{
    return Lang(t3dtest::sourceDir() + "/resources/langfile.txt", "en").key("CLOUD_ID_LIBRARY");
}

using t3dtest::AppSession;
using e2etest::FromRight;

constexpr const char* kLibraryDropEmail = "maker@example.org";
constexpr const char* kLibraryDropPassword = "cut-and-print-42";

// In the side panel's library page, from the window's top-right corner: the second item of the
// top ("My library", after "Fonts"), and a place in the page below its items.
constexpr FromRight kLibraryDropUserLibrary { 85, 233 };
constexpr FromRight kPageSpace { 160, 560 };

std::string dropTool() { return t3dtest::binaryDir() + "/tools/xdnd-drop/xdnd-drop"; }

// Drops the files where the pointer is onto the main window (the largest window of the
// application's title: a progress window may carry the same title); true when it took them.
bool dropOnWindow(const std::vector<std::string>& files)
{
    const std::string ids = t3dtest::runTool({ "xdotool", "search", "--onlyvisible", "--name", "^Tarnivell 3D$" });
    std::string id;
    long largest = 0;
    for (size_t start = 0, end; (end = ids.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string candidate = ids.substr(start, end - start);
        const std::string geometry = t3dtest::runTool({ "xdotool", "getwindowgeometry", "--shell", candidate });
        auto field = [&geometry](const std::string& name) {
            const size_t at = geometry.find(name + "=");
            return at == std::string::npos ? 0L : std::atol(geometry.c_str() + at + name.size() + 1);
        };
        const long area = field("WIDTH") * field("HEIGHT");
        if (area > largest) {
            largest = area;
            id = candidate;
        }
    }
    if (id.empty())
        return false;
    std::vector<std::string> words { dropTool(), id };
    words.insert(words.end(), files.begin(), files.end());
    return t3dtest::runProgram(words) == 0;
}

// The size of a picture and whether it holds more than one colour.
struct Look {
    int w = 0, h = 0;
    bool blank = true;
};

Look lookAt(const std::string& png)
{
    Look look;
    SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(png.data(), int(png.size())), 1);
    if (!loaded)
        return look;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s)
        return look;
    look.w = s->w;
    look.h = s->h;
    const auto* pixels = static_cast<const Uint32*>(s->pixels);
    const Uint32 first = pixels[0];
    for (int y = 0; y < s->h && look.blank; ++y)
        for (int x = 0; x < s->w; ++x)
            if (pixels[y * (s->pitch / 4) + x] != first) {
                look.blank = false;
                break;
            }
    SDL_FreeSurface(s);
    return look;
}

// The pictures the stand-in holds for the account's files, by file name, once every named file
// has one.
std::map<std::string, std::string> uploadedPictures(const cloudtest::Standin& standin, const std::vector<std::string>& names)
{
    std::map<std::string, std::string> pictures;
    for (const auto& [id, line] : standin.libraryLines(kLibraryDropEmail)) {
        for (const std::string& name : names) {
            if (line.find(name) == std::string::npos)
                continue;
            for (const auto& file : std::filesystem::directory_iterator(standin.stateFolder() + "/files")) {
                const std::string path = file.path().string();
                if (path.size() > 6 && path.compare(path.size() - 6, 6, ".thumb") == 0
                    && line.find(file.path().stem().string()) != std::string::npos)
                    pictures[name] = t3dtest::TempDir::read(path);
            }
        }
    }
    return pictures;
}

}  // namespace

TEST(E2eLibraryDrop, anImageADesignAndAKitFolderDroppedOnTheLibraryArriveWithTheirPictures)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    if (!std::filesystem::exists(dropTool()))
        T3D_SKIP_WITHOUT_TOOL("the drop tool was not built");
    cloudtest::Standin standin({ "--account", std::string(kLibraryDropEmail) + ":" + kLibraryDropPassword });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";

    AppSession app("e2e_librarydrop");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    standin.serveApplication(app);
    app.seedFirstStartAnswers(/*libraryPanelOpen=*/true);
    // The developer marker: the developer window opens at start and dropped folders become kits.
    t3dtest::writeTextFile(app.userFolder() + "/ViewDeveloperWindow.txt", Y3DSettings::kDefaultDeveloperUnlockKey);

    // What is dropped: a wide image, a design with a picture of its own, and a kit folder whose
    // model is still an OBJ file.
    const t3dtest::TempDir& files = app.scratch();
    const std::string image = files.file("banner.png");
    ASSERT_TRUE(clouduitest::writeThumbnail(image, 2));
    std::string design = t3dtest::TempDir::read(t3dtest::fixture("designformats/trazio/shapes-v5.trazio3"));
    const std::string ownPicture = files.file("own.png");
    ASSERT_TRUE(clouduitest::writeThumbnail(ownPicture, 4));
    const std::string own = t3dtest::TempDir::read(ownPicture);
    design.resize(design.size() - 4);
    design += own;
    for (int i = 0; i < 8; ++i)
        design[size_t(32 + i)] = char((uint64_t(own.size()) >> (8 * i)) & 0xFF);
    const std::string designPath = files.write("leaf.trazio3", design);
    ASSERT_TRUE(clouduitest::writeThumbnail(files.write("Toys/icon.png", ""), 0));
    files.write("Toys/Blocks/cube.obj", apptest::boxObj(20.0f));

    ASSERT_TRUE(app.start()) << app.logText();
    ASSERT_TRUE(app.waitForLog("Developer window opened")) << app.logText();
    // The developer window opens over the main window; the main window is brought back to the
    // front, as a click on it does under a window manager.
    std::string developer;
    const bool shown = t3dtest::waitUntil(
        [&] {
            for (const auto& [title, box] : app.visibleWindows())
                if (!title.empty() && title != AppSession::kTitle && box.w > 0)
                    developer = title;
            return !developer.empty();
        },
        20000);
    ASSERT_TRUE(shown) << "no developer window";
    t3dtest::xdotool({ "search", "--onlyvisible", "--name", std::string("^") + AppSession::kTitle + "$", "windowraise",
                       "windowfocus", "--sync" });
    app.waitForStillScreen();
    e2etest::signInFromSidePanel(app, kLibraryDropEmail, kLibraryDropPassword);
    ASSERT_TRUE(app.waitForLog("The library page shows the synchronised library", 90000)) << app.logText();
    {
        const t3dtest::WindowBox w = app.mainWindow();
        ASSERT_TRUE(e2etest::openFolderAt(app, w.x + w.w - kLibraryDropUserLibrary.dx, w.y + kLibraryDropUserLibrary.y)) << app.logText();
    }
    ASSERT_TRUE(app.waitForLog("The library page opened the folder \"" + libraryDropUserLibraryCaption() + "\"")) << app.logText();
    app.waitForStillScreen();

    // The three are dropped together over the page, as a person's would let go of them.
    const t3dtest::WindowBox w = app.mainWindow();
    app.moveTo(w.x + w.w - kPageSpace.dx, w.y + kPageSpace.y);
    ASSERT_TRUE(dropOnWindow({ image, designPath, files.file("Toys") })) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            app.logWatch().poll();
            return app.logWatch().count("The design is stored in the library and its upload queued") >= 3;
        },
        180000))
        << app.logText();
    EXPECT_TRUE(app.logText().find("A model kit was packed at " + files.file("Toys.y3z")) != std::string::npos)
        << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("librarydrop_page").empty());

    // The stand-in has every file with its picture.
    const std::vector<std::string> names { "banner.png", "leaf.trazio3", "Toys.y3z" };
    std::map<std::string, std::string> pictures;
    EXPECT_TRUE(t3dtest::waitUntil([&] { return (pictures = uploadedPictures(standin, names)).size() == names.size(); },
                                   120000))
        << pictures.size() << " pictures arrived";
    const Look fitted = lookAt(pictures["banner.png"]);
    EXPECT_EQ(fitted.w, 300);
    EXPECT_EQ(fitted.h, 300);
    EXPECT_FALSE(fitted.blank);
    EXPECT_EQ(pictures["leaf.trazio3"], own);
    EXPECT_EQ(pictures["Toys.y3z"], t3dtest::TempDir::read(files.file("Toys/icon.png")));
    EXPECT_FALSE(lookAt(pictures["Toys.y3z"]).blank);
    // The kit holds the converted model and its picture, as another reader sees it.
    const std::string members = t3dtest::runTool({ "unzip", "-Z1", files.file("Toys.y3z") });
    EXPECT_NE(members.find("Blocks/cube.y3d"), std::string::npos) << members;
    EXPECT_NE(members.find("Blocks/cube.png"), std::string::npos) << members;
    EXPECT_EQ(app.quit(), 0) << app.logText();
}
