// The UI action recorder on the real main window: where its file goes, which releases become
// click lines and at which point, and the model-list line after an edit.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/AutoTestFile.h"
#include "graphics/SDLwindow.h"
#include "sui/MenuBar.h"
#include "sui/TextLabel.h"
#include "tests/app/MainWindowKit.h"

using apptest::MainWindow;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int recorderMidX(const sui::Widget& w) { return static_cast<int>(w.screenPos.x + w.size.x * 0.5f); }
int recorderMidY(const sui::Widget& w) { return static_cast<int>(w.screenPos.y + w.size.y * 0.5f); }

// The main window with a recorder made as the run makes it. The recorder goes before the main
// screen, and takes its watcher with it.
struct Recording : MainWindow {
    Recording() : recorder(std::make_unique<AutoTestFile>(screen.get())) {}
    ~Recording()
    {
        screen->setObjectsListWatcher(nullptr, nullptr);
        recorder.reset();
    }
    void frames(int n) { sui::testkit::runFor(fixture, uint64_t(17 * n)); }
    void pressAt(int x, int y)
    {
        sui::testkit::pushMotion(*screen, x, y);
        frames(1);
        sui::testkit::pushButton(fixture, *screen, true, x, y);
        frames(2);
    }
    void releaseAt(int x, int y)
    {
        sui::testkit::pushMotion(*screen, x, y);
        frames(1);
        sui::testkit::pushButton(fixture, *screen, false, x, y);
        frames(2);
    }
    // The line a click on the widget must write: the widget's centre on the display, wherever
    // on the widget the click was.
    std::string expectedLine(const std::string& id, const sui::Widget& w)
    {
        int wx = 0;
        int wy = 0;
        SDL_GetWindowPosition(screen->getWindow()->getSDLWindow(), &wx, &wy);
        const int cx = wx + static_cast<int>(w.screenPos.x + w.size.x * 0.5f);
        const int cy = wy + static_cast<int>(w.screenPos.y + w.size.y * 0.5f);
        return id + ", " + std::to_string(cx) + ", " + std::to_string(cy) + "\n";
    }
    std::string lines() { return readAll(recorder->path()); }

    std::unique_ptr<AutoTestFile> recorder;
};

}  // namespace

TEST(AppRecorder, WritesANewFileNamedAfterTheStartTimeInTheDocumentsFolder)
{
    Recording w;
    ASSERT_TRUE(w.recorder->recording());
    const std::filesystem::path file(w.recorder->path());
    EXPECT_EQ(file.parent_path(), std::filesystem::path(w.home.home()) / "Documents" / "Y3D_Autotest");
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(Y3DActions-\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.txt)")))
        << file.filename();
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    // What the user clicked is theirs alone to read.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(w.lines(), "");
}

TEST(AppRecorder, FollowsTheXdgDocumentsFolder)
{
    t3dtest::IsolatedHome home;
    const std::string documents = home.home() + "/Dokumente";
    t3dtest::ScopedEnv env;
    env.set("XDG_DOCUMENTS_DIR", documents);
    sui::testkit::EngineFixture fixture { sui::testkit::resourcesDir() };
    AutoTestFile recorder(nullptr);
    ASSERT_TRUE(recorder.recording());
    EXPECT_EQ(std::filesystem::path(recorder.path()).parent_path(), std::filesystem::path(documents) / "Y3D_Autotest");
}

TEST(AppRecorder, StaysSilentWhenItsFolderCannotBeMade)
{
    t3dtest::IsolatedHome home;
    std::ofstream(home.home() + "/Documents") << "a file where the folder should be";
    sui::testkit::EngineFixture fixture { sui::testkit::resourcesDir() };
    AutoTestFile recorder(nullptr);
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(recorder.path(), "");
    EXPECT_EQ(sui::engine().globalEventDispatcher->size(), 0u) << "a silent recorder listens for nothing";
}

TEST(AppRecorder, AClickWritesTheWidgetAndItsCentreInScreenCoordinates)
{
    Recording w;
    sui::Widget* button = w.widgets.findWidget<sui::Widget>("storeButton");
    ASSERT_NE(button, nullptr);
    // Off the centre on purpose: the line names the centre, not the pointer.
    const int x = static_cast<int>(button->screenPos.x) + 3;
    const int y = static_cast<int>(button->screenPos.y) + 2;
    w.pressAt(x, y);
    w.releaseAt(x, y);
    EXPECT_EQ(w.lines(), w.expectedLine("storeButton", *button));
}

TEST(AppRecorder, AReleaseOnTheViewIsRecordedAtTheViewsCentre)
{
    Recording w;
    sui::Widget& view = w.canvas();
    // Away from the centre and from the bars that lie over the view's edges.
    const int x = recorderMidX(view) + 40;
    const int y = recorderMidY(view) + 30;
    w.pressAt(x, y);
    w.releaseAt(x, y);
    EXPECT_EQ(w.lines(), w.expectedLine("canvas", view));
}

// A busy application takes a release late, when the pointer is already on its way to the next
// click: the line comes from the window's place and the release's own position.
TEST(AppRecorder, AClickIsPlacedByTheWindowAndTheReleaseNotByTheLivePointer)
{
    Recording w;
    SDL_Window* window = w.screen->getWindow()->getSDLWindow();
    SDL_SetWindowPosition(window, 137, 54);
    w.frames(2);
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    ASSERT_EQ(wx, 137);
    ASSERT_EQ(wy, 54);
    sui::Widget* button = w.widgets.findWidget<sui::Widget>("storeButton");
    ASSERT_NE(button, nullptr);
    const int x = static_cast<int>(button->screenPos.x) + 5;
    const int y = static_cast<int>(button->screenPos.y) + 4;
    w.pressAt(x, y);
    // The pointer has left for elsewhere before the release is handled.
    SDL_WarpMouseGlobal(900, 700);
    sui::testkit::pushButton(w.fixture, *w.screen, false, x, y);
    w.frames(2);
    const int cx = 137 + static_cast<int>(button->screenPos.x + button->size.x * 0.5f);
    const int cy = 54 + static_cast<int>(button->screenPos.y + button->size.y * 0.5f);
    EXPECT_EQ(w.lines(), "storeButton, " + std::to_string(cx) + ", " + std::to_string(cy) + "\n");
}

TEST(AppRecorder, PressingOnOneWidgetAndReleasingOnAnotherWritesNothing)
{
    Recording w;
    sui::Widget* design = w.widgets.findWidget<sui::Widget>("designButton");
    sui::Widget* store = w.widgets.findWidget<sui::Widget>("storeButton");
    ASSERT_TRUE(design && store);
    w.pressAt(recorderMidX(*design), recorderMidY(*design));
    w.releaseAt(recorderMidX(*store), recorderMidY(*store));
    EXPECT_EQ(w.lines(), "");
}

TEST(AppRecorder, KeysAreNotRecorded)
{
    Recording w;
    sui::testkit::pushKey(*w.screen, SDLK_a, KMOD_CTRL);
    sui::testkit::pushKey(*w.screen, SDLK_a, KMOD_CTRL, false);
    w.frames(3);
    EXPECT_EQ(w.lines(), "");
}

TEST(AppRecorder, AddingACubeToAnEmptySceneWritesTheModelCounts)
{
    Recording w;
    ASSERT_EQ(w.scene().models.modelCount(), 0u);
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    EXPECT_EQ(w.lines(), "(1) Object found (1 meshes, 0 groups, 0 texts)\n");
}

TEST(AppRecorder, IdentifiesAWidgetByIdNameLabelOrToolTip)
{
    struct Case {
        const char* id;
        const char* name;
        const char* textKey;  // nullptr: a plain widget, not a text label
        const char* text;
        const char* toolTip;
        const char* expected;
    };
    const Case cases[] = {
        { "saveButton", "okButton", nullptr, "", "tip", "saveButton" },
        { "", "okButton", nullptr, "", "tip", "okButton" },
        { "", "3", "vSaveAs", "Save as", "tip", "vSaveAs" },
        { "", "3", "", "Save as", "tip", "Save_as" },
        { "", "3", nullptr, "", "ttt_store", "ttt_store" },
        { "", "3", "", "", "", "" },
        { "", "12a", nullptr, "", "", "12a" },
    };
    sui::testkit::EngineFixture fixture { sui::testkit::resourcesDir() };
    for (const Case& c : cases) {
        std::unique_ptr<sui::Widget> widget;
        if (c.textKey) {
            auto label = std::make_unique<sui::TextLabel>();
            if (*c.textKey)
                label->setTextKey(c.textKey);
            else
                label->setText(c.text);
            widget = std::move(label);
        } else {
            widget = std::make_unique<sui::Widget>();
        }
        widget->id = c.id;
        widget->name = c.name;
        widget->toolTip = c.toolTip;
        EXPECT_EQ(AutoTestFile::identify(*widget), c.expected) << c.id << "/" << c.name << "/" << c.text;
    }
}

// The menu bar acts on where in it the click lands (one entry of several), so its line gives the
// click's own spot, which opens the same entry when clicked again.
TEST(AppRecorder, AClickOnTheMenuBarIsRecordedWhereItLanded)
{
    Recording w;
    auto* bar = w.widgets.findWidget<sui::MenuBar>("menuBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(bar->entryCount(), 2u);
    // The second entry: the bar's centre would open no entry or another one.
    int x = static_cast<int>(bar->screenPos.x);
    const int y = recorderMidY(*bar);
    while (x < static_cast<int>(bar->screenPos.x + bar->size.x) && bar->entryAt(x, y) != 1)
        ++x;
    ASSERT_EQ(bar->entryAt(x, y), 1);
    x += 4;
    w.pressAt(x, y);
    w.releaseAt(x, y);
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(w.screen->getWindow()->getSDLWindow(), &wx, &wy);
    EXPECT_EQ(w.lines(), "menuBar, " + std::to_string(wx + x) + ", " + std::to_string(wy + y) + "\n");
}
