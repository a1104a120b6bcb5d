// How the main window reacts outside its menus, on the real main UI file: files dropped on it,
// its close button with changed scenes, a new language, units or theme applied live, the
// mouse-controls help, the text edit dialog of a text model, and the objects-list watcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/IObjectTabBar.h"
#include "app/IStartupSlideShow.h"
#include "graphics/AlertSink.h"
#include "sui/BackStack.h"
#include "sui/ImageArray.h"
#include "sui/Lang.h"
#include "sui/PagesContainer.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"
#include "tests/app/BoxObj.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/support/TempDir.h"

namespace {

// The whole main window, wide enough for every tool bar group, with the application's later
// classes stood in (the library side panel among them), scratch files and scripted alerts.
struct ReactionsMainWindow : panelstest::MainWindow {
    // Writes a box model into the scratch folder and returns its path. Tests that need two
    // different models pass another size than 20.
    std::string writeObj(const std::string& name, float size = 20.0f) { return dir.write(name, apptest::boxObj(size)); }
    SR3Dcanvas& canvas() { return *screen->canvasWidget; }
    std::vector<std::string> tabNames() { return screen->tabDisplayNames(); }

    // Members go before the base class, in reverse order: first the alert script, then the scratch
    // folder, and the window last.
    t3dtest::TempDir dir;
    gfx::ScopedAlertScript alerts;
};

// Answers of the save question's Yes / No / Cancel box, by button.
constexpr int kSaveNo = 1;
constexpr int kSaveCancel = 2;

// The position matters as much as the files, since the main window chooses by it what a drop does:
// the view adds to the scene, the library panel takes nothing in, and y 0 opens tabs.
sui::FileDropEvent dropOf(std::vector<std::string> files, int x, int y)
{
    sui::FileDropEvent drop;
    drop.files = std::move(files);
    drop.x = x;
    drop.y = y;
    return drop;
}

// Centres in whole window pixels, the fraction cut off: a left edge of 100 and a width of 51 give
// 125. They hold only for the layout at the time of the call.
int midX(const sui::Widget& w) { return static_cast<int>(w.screenPos.x + w.size.x / 2); }
int midY(const sui::Widget& w) { return static_cast<int>(w.screenPos.y + w.size.y / 2); }

// Queues a drop the way SDL reports one: a begin event, one event for each file, then a complete
// event, all with the same window id. Nothing is handled here; the engine has to run afterwards to
// read the queue.
void pushSdlDrop(uint32_t windowId, const std::vector<std::string>& files)
{
    SDL_Event e {};
    e.type = SDL_DROPBEGIN;
    e.drop.windowID = windowId;
    SDL_PushEvent(&e);
    for (const std::string& file : files) {
        SDL_Event f {};
        f.type = SDL_DROPFILE;
        f.drop.windowID = windowId;
        // The event outlives this function in the queue, so it needs its own copy of the path. By
        // SDL's rule the receiver of a drop event frees that string with SDL_free, hence
        // SDL_strdup and not a pointer into the vector.
        f.drop.file = SDL_strdup(file.c_str());
        SDL_PushEvent(&f);
    }
    SDL_Event done {};
    done.type = SDL_DROPCOMPLETE;
    done.drop.windowID = windowId;
    SDL_PushEvent(&done);
}

// Follows the names downwards, each one looked up in the widget found before. A missing name or a
// widget that is no container gives null, and null then passes through the remaining steps, so
// callers check only the end result.
sui::Widget* childAt(sui::Widget* root, std::initializer_list<const char*> names)
{
    sui::Widget* w = root;
    for (const char* name : names) {
        auto* c = dynamic_cast<sui::Container*>(w);
        w = c ? c->findWidgetByName(name).get() : nullptr;
    }
    return w;
}

}  // namespace

TEST(AppReactions, FilesDroppedOnTheViewJoinTheCurrentScene)
{
    ReactionsMainWindow w;
    const std::string a = w.writeObj("a.obj");
    const std::string b = w.writeObj("b.obj", 10.0f);
    const sui::Widget& view = w.canvas();
    // The middle of the canvas is well away from y 0, which would send the files to tabs of their
    // own.
    auto drop = dropOf({ a, b }, midX(view), midY(view));
    w.screen->dispatch(drop, sui::Event::AtTarget);
    ASSERT_EQ(w.canvas().sceneList().size(), 1u) << "a drop on the view opens no tab";
    EXPECT_EQ(w.scene().models.models.size(), 2u);
    EXPECT_TRUE(w.scene().undoHistory.isChanged());
    // Each file is one import step, as when the two are imported from the menu.
    w.scene().undo();
    w.scene().undo();
    // Undo leaves a model in the list and marks it deleted, so the list's size would not show that
    // the imports were taken back; only the unmarked ones count.
    size_t alive = 0;
    for (const auto& model : w.scene().models.models)
        alive += model.deleted ? 0 : 1;
    EXPECT_EQ(alive, 0u);
}

TEST(AppReactions, FilesDroppedOnTheApplicationOpenInTabsOfTheirOwn)
{
    ReactionsMainWindow w;
    const std::string a = w.writeObj("first.obj");
    const std::string b = w.writeObj("second.obj");
    // Dropped on the application rather than a window: the engine's own path, y below 0.
    pushSdlDrop(0, { a, b });
    // The pushed events are only waiting until now; this run lets the engine take them and open
    // the tabs.
    sui::testkit::runFor(w.engine, 100);
    // The empty starting scene keeps its tab, and each file adds one named after it without the
    // extension, in the order dropped.
    EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1", "first", "second" }));
    EXPECT_EQ(w.settings->recentFiles.size(), 2u);

    // A drop at y 0 counts the same.
    const std::string c = w.writeObj("third.obj");
    auto drop = dropOf({ c }, 100, 0);
    w.screen->dispatch(drop, sui::Event::AtTarget);
    // Three tabs from before and one for the third file.
    EXPECT_EQ(w.tabNames().size(), 4u);
}

TEST(AppReactions, FilesDroppedOnTheLibraryPanelStayOutOfTheScene)
{
    ReactionsMainWindow w;
    sui::Widget* library = w.screen->libraryExplorer;
    ASSERT_NE(library, nullptr);
    ASSERT_GT(library->size.x, 0.0f) << "the library panel shows in design mode";
    const std::string a = w.writeObj("a.obj");
    // The event goes to the whole screen, as in the other drop tests; only its coordinates tell
    // that the library panel was hit.
    auto drop = dropOf({ a }, midX(*library), midY(*library));
    w.screen->dispatch(drop, sui::Event::AtTarget);
    EXPECT_TRUE(w.scene().models.models.empty());
    EXPECT_EQ(w.tabNames().size(), 1u);
}

TEST(AppReactions, ClosingTheWindowAsksForChangedScenesAndCancelKeepsItOpen)
{
    ReactionsMainWindow w;
    ASSERT_TRUE(w.screen->openSceneFromHD(w.writeObj("part.obj").c_str(), true, nullptr));
    // Opening a file gave the window its second scene; importing another into it is what makes
    // that scene count as changed.
    w.screen->importFiles(&w.scene(), { w.writeObj("extra.obj") }, 0, 2);
    ASSERT_TRUE(w.scene().undoHistory.isChanged());
    // Throws away what was recorded so far, so that the count after closing covers the save
    // question alone.
    gfx::AlertSink::takeRecords();

    // The answer has to be waiting before the event is dispatched, because the question is asked
    // and answered inside that call.
    gfx::AlertSink::pushAnswer(kSaveCancel);
    sui::WindowEvent closing(sui::EventCode::WindowClose);
    w.screen->dispatch(closing, sui::Event::AtTarget);
    // Cancel shows in three places: the event is marked cancelled, the engine does not quit, and
    // both scenes, the starting one and the opened one, are still there.
    EXPECT_TRUE(closing.cancel);
    EXPECT_FALSE(sui::engine().quit);
    EXPECT_EQ(w.canvas().sceneList().size(), 2u);
    EXPECT_EQ(gfx::AlertSink::takeRecords().size(), 1u) << "the changed scene was asked about";

    // The scene is still changed after the cancel, so the second attempt needs an answer too. It
    // also needs a new event, as the first one keeps its cancel mark.
    gfx::AlertSink::pushAnswer(kSaveNo);
    sui::WindowEvent again(sui::EventCode::WindowClose);
    w.screen->dispatch(again, sui::Event::AtTarget);
    EXPECT_FALSE(again.cancel);
    EXPECT_TRUE(sui::engine().quit);
}

TEST(AppReactions, ClosingWithNothingChangedAsksNothing)
{
    ReactionsMainWindow w;
    // Clears earlier records, or an alert from the start of the window would be taken for a
    // question about closing.
    gfx::AlertSink::takeRecords();
    sui::WindowEvent closing(sui::EventCode::WindowClose);
    w.screen->dispatch(closing, sui::Event::AtTarget);
    EXPECT_TRUE(sui::engine().quit);
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}

TEST(AppReactions, ANewLanguageRetranslatesPanelsAndWindowsLive)
{
    ReactionsMainWindow w;
    // A translation table with a second language for the texts looked at here.
    const std::string table = w.dir.write("langfile.txt",
        "key\ten\tfr\n"
        "vLibrary\tLibrary\tBibliothèque\n"
        "next\tNext\tSuivant\n"
        "continue\tContinue\tContinuer\n"
        "versionNumber\tVersion %1\tVersion %1 (fr)\n"
        "vSlideWelcomeTitle\tWelcome\tBienvenue\n");
    // The engine's table is replaced before any label is looked up, so the texts compared below
    // come from the few rows written above and not from the real language file.
    sui::engine().lang = std::make_unique<Lang>(table, "en");
    w.screen->changeLanguage("en");

    // Searches depth first for a label by its text key, which stays the same while the shown text
    // changes with the language. The first match ends the walk, and null means that no label has
    // the key.
    auto findLabel = [](sui::Widget* root, const std::string& key) -> sui::TextLabel* {
        sui::TextLabel* found = nullptr;
        std::function<void(sui::Widget*)> walk = [&](sui::Widget* widget) {
            if (found || !widget)
                return;
            if (auto* label = dynamic_cast<sui::TextLabel*>(widget); label && label->getTextKey() == key)
                found = label;
            if (auto* c = dynamic_cast<sui::Container*>(widget))
                for (const auto& child : c->children)
                    walk(child.get());
        };
        walk(root);
        return found;
    };
    // The labels are looked up once and kept across the change of language, so the checks show
    // that the existing widgets are translated in place.
    sui::TextLabel* library = findLabel(w.screen->libraryExplorer, "vLibrary");
    ASSERT_NE(library, nullptr);
    auto slideShow = std::dynamic_pointer_cast<sui::Container>(w.screen->startupSlideShow);
    ASSERT_TRUE(slideShow);
    sui::TextLabel* welcome = findLabel(slideShow.get(), "vSlideWelcomeTitle");
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(library->getText(), "Library");

    w.screen->changeLanguage("fr");
    EXPECT_EQ(library->getText(), "Bibliothèque");
    EXPECT_EQ(welcome->getText(), "Bienvenue") << "the slide show's pages follow";
    auto* version = dynamic_cast<sui::TextLabel*>(childAt(slideShow.get(), { "startupSlideShowPages", "welcomePage", "version" }));
    ASSERT_NE(version, nullptr);
    // The number is filled into the new pattern again: "Version %1 (fr)" becomes "Version 1.2.287
    // (fr)".
    EXPECT_EQ(version->getText(), "Version 1.2.287 (fr)");

    // The language in use again changes nothing: a text set since stays.
    library->setText("untouched");
    w.screen->changeLanguage("fr");
    EXPECT_EQ(library->getText(), "untouched");
}

TEST(AppReactions, SceneTabsKeepTheirNumbersThroughLanguageChanges)
{
    ReactionsMainWindow w;
    const std::string table = w.dir.write("langfile.txt",
        "key\ten\tde\n"
        "Untitled\tUntitled\tUnbenannt\n");
    sui::engine().lang = std::make_unique<Lang>(table, "en");
    w.screen->changeLanguage("en");
    // Three new scenes, the second one saved under a name of its own.
    while (w.tabNames().size() < 3)
        w.screen->newFile();
    ASSERT_EQ(w.tabNames().size(), 3u);
    const std::vector<std::string> before = w.tabNames();
    EXPECT_EQ(before, (std::vector<std::string> { "Untitled1", "Untitled2", "Untitled3" }));
    // The file is empty, as only its name is used: "Bracket.y3d" gives the tab name "Bracket".
    const std::string named = w.dir.write("Bracket.y3d", "");
    // Renaming works on the selected tab, so the second scene is selected first. Tabs are
    // identified by the scene's id as text, not by their position.
    ASSERT_TRUE(w.screen->tabBar->selectTab(std::to_string(w.canvas().sceneList()[1]->sceneId), true));
    w.screen->renameSelectedTab(filesystem::path(named));

    // Back and forth several times: every new scene keeps its number, the named one its name.
    for (int round = 0; round < 3; ++round) {
        // Adds the round to a failure message, which tells a name lost at the first switch from
        // one that drifts with repeated switches.
        SCOPED_TRACE(round);
        w.screen->changeLanguage("de");
        EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Unbenannt1", "Bracket", "Unbenannt3" }));
        w.screen->changeLanguage("en");
        EXPECT_EQ(w.tabNames(), (std::vector<std::string> { "Untitled1", "Bracket", "Untitled3" }));
    }
    // The next new scene takes the number the renamed tab gave up, in the language shown.
    w.screen->changeLanguage("de");
    w.screen->newFile();
    // Numbers 1 and 3 are taken and 2 is free since the rename, so the new tab becomes
    // "Unbenannt2" and not "Unbenannt4".
    EXPECT_EQ(w.tabNames().back(), "Unbenannt2");
    w.screen->changeLanguage("en");
}

TEST(AppReactions, NewUnitsShowAtTheToolBarsNextRefreshAndAreKept)
{
    ReactionsMainWindow w;
    // A new selected cube of 20 on every side, the bar refreshed as after the shapes palette.
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    w.canvas().updateToolbar(true);
    w.frames(2);
    auto* x = dynamic_cast<sui::TextField*>(childAt(w.screen->widgets.findWidget<sui::Widget>("standardMode"), { "dimensions", "xValue" }));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->getText(), "20.00");

    // The field is read straight after the call, with no frame run between. The model keeps its
    // size and only the display is converted: 20 / 25.4 = 0.787, shown as 0.79.
    w.screen->changeUnits("inch");
    EXPECT_EQ(w.settings->units, "inch");
    EXPECT_EQ(x->getText(), "0.79");
    w.screen->changeUnits("mm");
    EXPECT_EQ(x->getText(), "20.00");
    EXPECT_EQ(w.settings->units, "mm");
}

TEST(AppReactions, ANewThemeRestylesTheMainWindowLive)
{
    ReactionsMainWindow w;
    sui::Widget* library = w.screen->libraryExplorer;
    ASSERT_NE(library, nullptr);
    sui::Widget* tabs = w.screen->objectTabBarContainer;
    ASSERT_NE(tabs, nullptr);
    // A copy, not a reference, because the panel's own colour changes with the theme; the last
    // check compares against it.
    const CIwColour lightPanel = library->backgroundColor;
    // A selected cube, so that the context tool bar shows its lock, symmetry and grid-snap buttons.
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    w.canvas().updateToolbar(true);
    w.frames(2);
    // These buttons draw from a set of two pictures. Both are checked, since a missing one would
    // show only once the button switches to it.
    for (const char* name : { "dimLock", "scaleLock", "symmetryBtn", "gridsnapCheckBox" }) {
        auto* button = w.screen->widgets.findWidget<sui::Container>(name);
        ASSERT_NE(button, nullptr) << name;
        auto frames = std::dynamic_pointer_cast<sui::ImageArray>(button->findWidgetByName("image"));
        ASSERT_NE(frames, nullptr) << name;
        ASSERT_EQ(frames->getImages().size(), 2u) << name;
        EXPECT_NE(frames->getImages()[0], nullptr) << name;
        EXPECT_NE(frames->getImages()[1], nullptr) << name;
    }
    const std::string folder = sui::testkit::outputDir("app_reactions");
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/main_light.png"));

    w.settings->theme = "dark";
    w.screen->changeTheme();
    sui::testkit::runFor(w.engine, 100);
    EXPECT_NE(library->backgroundColor.Get(), lightPanel.Get());
    // The colour is compared exactly as well: being different from the light one would not prove
    // that the dark theme's own colour was used.
    EXPECT_EQ(library->backgroundColor.Get(), (CIwColour { 0x26, 0x2A, 0x31, 0xFF }).Get()) << "the dark panel colour";
    ASSERT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/main_dark.png"));

    // The slide show is restyled with the rest and opens dark.
    w.screen->openStartupSlideShow(false);
    auto show = std::dynamic_pointer_cast<sui::Screen>(w.screen->startupSlideShow);
    ASSERT_TRUE(show);
    // The show is a screen of its own, so it is given the focus and some running time before its
    // picture is taken.
    sui::testkit::pushFocusGained(*show);
    sui::testkit::runFor(w.engine, 100);
    ASSERT_TRUE(sui::testkit::screenshot(*show, folder + "/slideshow_dark.png"));
    sui::engine().removeScreen(show);

    w.settings->theme = "light";
    w.screen->changeTheme();
    // Back in the light theme the panel has exactly the colour it started with, so nothing of the
    // dark theme is left on it.
    EXPECT_EQ(library->backgroundColor.Get(), lightPanel.Get());
}

TEST(AppReactions, ToolTipsWearTheThemeAndFollowItLive)
{
    ReactionsMainWindow w;
    const std::string folder = sui::testkit::outputDir("app_reactions");
    std::filesystem::create_directories(folder);
    struct Case {
        const char* theme;
        CIwColour background;
        CIwColour text;
    };
    // Dark comes first because the window starts light; this way each pass really changes the
    // theme.
    const Case cases[] = {
        { "dark", { 0x26, 0x2A, 0x31, 0xFF }, { 0xE8, 0xEA, 0xED, 0xFF } },
        { "light", { 0xFF, 0xFF, 0xFF, 0xFF }, { 0x1F, 0x23, 0x28, 0xFF } },
    };
    for (const Case& c : cases) {
        w.settings->theme = c.theme;
        w.screen->changeTheme();
        // The pointer rests on the mouse-controls button until its tip shows.
        sui::Widget* button = w.screen->mouseControlsHelpButton.get();
        ASSERT_NE(button, nullptr);
        ASSERT_FALSE(button->toolTip.empty());
        // The pointer goes to the view first, so that the next motion enters the button anew. On
        // the second pass it would otherwise already be resting there from the first.
        sui::testkit::pushMotion(*w.screen, midX(w.canvas()), midY(w.canvas()));
        sui::testkit::runFor(w.engine, 34);
        sui::testkit::pushMotion(*w.screen, midX(*button), midY(*button));
        // A tip appears only after the pointer has rested for a while, so this run is much longer
        // than the others in this test.
        sui::testkit::runFor(w.engine, 1700);
        const auto& label = sui::engine().toolTipLabel;
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->isDrawn()) << c.theme;
        EXPECT_EQ(label->backgroundColor.Get(), c.background.Get()) << c.theme << ": the panel colour";
        EXPECT_EQ(label->color.Get(), c.text.Get()) << c.theme << ": the primary text colour";
        ASSERT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/tooltip_" + c.theme + ".png"));
        // Puts the tip away, so that the second pass cannot read one left over from the first
        // theme.
        sui::engine().hideToolTip();
    }
}

TEST(AppReactions, TheMouseControlsButtonOpensTheLastSlideAlone)
{
    ReactionsMainWindow w;
    ASSERT_NE(w.screen->slideShow, nullptr);
    sui::Widget* button = w.screen->mouseControlsHelpButton.get();
    ASSERT_NE(button, nullptr);
    sui::testkit::pushMotion(*w.screen, midX(*button), midY(*button));
    sui::testkit::runFor(w.engine, 34);
    sui::testkit::click(w.engine, *w.screen, midX(*button), midY(*button));
    sui::testkit::runFor(w.engine, 100);
    auto show = std::dynamic_pointer_cast<sui::Screen>(w.screen->startupSlideShow);
    ASSERT_TRUE(show && show->IsOpen());
    auto* pages = w.screen->widgets.findWidget<sui::PagesContainer>("startupSlideShowPages");
    ASSERT_NE(pages, nullptr);
    // The last page is current without any paging, and its button says "OK" because no page
    // follows.
    EXPECT_EQ(pages->currentPage, pages->children.back());
    EXPECT_EQ(w.screen->widgets.findWidget<sui::TextLabel>("startupSlideShowNextButton")->getText(), "OK");
    sui::engine().removeScreen(show);
}

TEST(AppReactions, EditingATextModelsTextThroughItsDialog)
{
    ReactionsMainWindow w;
    w.scene().createText3D("Ab", 0, nullptr);
    ASSERT_EQ(w.scene().models.models.size(), 1u);
    w.screen->showTextEditDialog("Ab");
    auto* field = dynamic_cast<sui::TextField*>(childAt(w.screen->textEditDialog.get(), { "body", "scrollPanel", "scrollContainer", "textInput" }));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), "Ab");
    field->setText("Xyz");
    // An Action event sent to the dialog itself stands for its OK button, so the test needs no
    // click position.
    sui::Event ok(sui::EventCode::Action);
    w.screen->textEditDialog->dispatch(ok, sui::Event::AtTarget);
    std::string text;
    // Looks for the text among the live models, because a changed text may leave the old model in
    // the list marked deleted. With no live model the text stays empty and the check fails.
    for (const auto& model : w.scene().models.models)
        if (!model.deleted)
            text = model.text.text;
    EXPECT_EQ(text, "Xyz");
}

TEST(AppReactions, TheObjectsListWatcherHearsOfModelListChanges)
{
    ReactionsMainWindow w;
    // Without a watcher nothing is called.
    w.screen->importFiles(&w.scene(), { w.writeObj("a.obj") }, 0, 2);

    // Collects what the watcher is told: how often it was called and the scene named in the latest
    // call.
    struct Heard {
        int calls = 0;
        SRscene* scene = nullptr;
    } heard;
    // The callback captures nothing; its state reaches it through the data pointer, which is
    // handed back on each call and cast to the type passed in here.
    w.screen->setObjectsListWatcher(
        [](SRscene* scene, void* data) {
            auto* h = static_cast<Heard*>(data);
            ++h->calls;
            h->scene = scene;
        },
        &heard);
    w.screen->importFiles(&w.scene(), { w.writeObj("b.obj") }, 0, 2);
    // At least one call is asked for, not exactly one, so an import may report its changes in
    // several steps.
    EXPECT_GE(heard.calls, 1);
    EXPECT_EQ(heard.scene, &w.scene());
}
