// The model-kit viewer on the main UI file, in both themes: a kit folder read in the background
// and shown as captioned folders of thumbnails with an environment row, the keyboard steps
// between items, rows and folders, the choice of an item or an environment, and a kit whose
// archive cannot be unpacked.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cloudui/ModelKitViewer.h"
#include "formats3d/archive/LinkoraData.h"
#include "sui/Image.h"
#include "sui/ProgressBar.h"
#include "sui/TextLabel.h"
#include "tests/cloudui/CloudUiKit.h"
#include "tests/cloudui/KitFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr const char* kKitviewerSuite = "cloudui_kitviewer";

std::string kitviewerCaptionOf(const sui::Widget* item)
{
    const auto* container = dynamic_cast<const sui::Container*>(item);
    const auto* caption = container ? dynamic_cast<sui::TextLabel*>(container->findWidgetByName("caption").get()) : nullptr;
    return caption ? caption->getText() : std::string();
}

// The viewer of the UI file in a window of the library panel's width, showing a kit folder.
struct ShownKit {
    explicit ShownKit(const char* theme) : ui(theme)
    {
        viewer = ui.cloneOf<LinkoraViewer>("linkoraViewer");
        if (!viewer)
            return;
        viewer->visibility = sui::Visible;
        viewer->init(nullptr);
        window = ui.show(viewer, 320, 680);
        written = clouduitest::writeKitFolder(dir, "kits/7000000000000000000000000000000");
        folder = dir.file("kits/7000000000000000000000000000000");
        // Only the unpacked folder is there: the kit is read, not unpacked.
        kit = std::make_shared<LinkoraData>("7000000000000000000000000000000", dir.file("missing.y3z"), folder);
        viewer->addListener(sui::EventCode::Action, [](sui::Event& e) { ++*static_cast<int*>(e.data); }, &actions);
    }
    ~ShownKit()
    {
        if (viewer)
            viewer->close();
    }

    // Opens the kit as the keyboard does (a parent key control given) and waits for its items in
    // their places: the frame that adds them owes another layout, and fitting the folders to their
    // rows may owe one more.
    bool open()
    {
        viewer->setParentKeyControl(keyParent);
        if (!viewer->initItems(kit))
            return false;
        return sui::testkit::runUntil(
            ui.engine, [&] { return !viewer->getItems().empty() && !window->needsLayout; }, 20000);
    }
    sui::Widget* item(const std::string& caption) const
    {
        for (const auto& w : viewer->getItems())
            if (kitviewerCaptionOf(w.get()) == caption)
                return w.get();
        return nullptr;
    }
    std::string selected() const { return kitviewerCaptionOf(viewer->getSelectedItem()); }
    void key(SDL_Keycode code)
    {
        sui::testkit::pushKey(*window, code);
        sui::testkit::pushKey(*window, code, 0, false);
        ui.frames(2);
    }

    clouduitest::ThemedUi ui;
    t3dtest::TempDir dir;
    std::shared_ptr<LinkoraViewer> viewer;
    std::shared_ptr<sui::Screen> window;
    std::shared_ptr<sui::Widget> keyParent { std::make_shared<sui::Widget>() };
    std::shared_ptr<LinkoraData> kit;
    std::string folder;
    bool written { false };
    int actions { 0 };
};

TEST(cloudui_kitviewer, showsTheFoldersItemsAndEnvironmentsOfAKitInBothThemes)
{
    for (const char* theme : { "light", "dark" }) {
        ShownKit shown(theme);
        ASSERT_TRUE(shown.viewer) << theme;
        ASSERT_TRUE(shown.written);
        ASSERT_TRUE(shown.open()) << theme;

        // Every scene once, folder by folder, the root first; the first item is selected and
        // the viewer has the keyboard.
        std::vector<std::string> listed;
        for (const auto& w : shown.viewer->getItems())
            listed.push_back(kitviewerCaptionOf(w.get()));
        std::vector<std::string> expected;
        for (const auto& f : clouduitest::kitFolders())
            for (const char* scene : f.scenes)
                expected.push_back(scene);
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(shown.selected(), "Base");
        EXPECT_EQ(shown.viewer->getSelectedPath().str(), shown.folder + "/Base.y3d");
        EXPECT_EQ(sui::engine().getKeyboardFocus().get(), shown.viewer.get());

        // The root folder comes first and has no caption; each named folder is captioned.
        std::vector<std::string> captions;
        for (const auto& c : shown.viewer->foldersContainer->children)
            if (auto* label = dynamic_cast<sui::TextLabel*>(c.get()))
                captions.push_back(label->getText());
        EXPECT_EQ(captions, (std::vector<std::string> { "Animals", "Trees" }));
        EXPECT_EQ(shown.viewer->foldersContainer->children.front().get(), shown.item("Base")->parent);

        // The environment row: the "no environment" choice kept, then the kit's two.
        ASSERT_TRUE(shown.viewer->enviromentsFolder->isDrawn());
        ASSERT_EQ(shown.viewer->enviromentsFolder->children.size(), 3u);
        EXPECT_EQ(shown.viewer->enviromentsFolder->children.front()->name, "empty");
        EXPECT_FALSE(shown.viewer->progress->isDrawn());
        EXPECT_TRUE(shown.viewer->scrollPanel->isDrawn());
        // Thumbnails are the kit's pictures beside its scenes.
        auto* thumbnail = dynamic_cast<sui::Image*>(
            static_cast<sui::Container*>(shown.item("cat"))->findWidgetByName("thumbnail").get());
        ASSERT_TRUE(thumbnail);
        EXPECT_TRUE(thumbnail->getImage());

        shown.key(SDLK_RIGHT);
        shown.key(SDLK_DOWN);
        EXPECT_EQ(shown.selected(), "dog");
        shown.ui.frames(4);
        EXPECT_TRUE(shown.ui.save(*shown.window, kKitviewerSuite, "kit_viewer"));
    }
}

TEST(cloudui_kitviewer, keysStepBetweenItemsRowsAndFolders)
{
    ShownKit shown("light");
    ASSERT_TRUE(shown.viewer);
    ASSERT_TRUE(shown.open());
    // Two items a row: Base Roof | cat dog / hen owl / pig | fir oak / palm.
    ASSERT_EQ(shown.item("Roof")->screenPos.y, shown.item("Base")->screenPos.y);
    ASSERT_GT(shown.item("hen")->screenPos.y, shown.item("cat")->screenPos.y);
    struct Case {
        const char* from;
        SDL_Keycode key;
        const char* to;
    };
    const Case cases[] = {
        { "cat", SDLK_HOME, "Base" },
        { "cat", SDLK_END, "palm" },
        { "Base", SDLK_RIGHT, "Roof" },
        { "palm", SDLK_RIGHT, "palm" },
        { "Base", SDLK_LEFT, "Base" },
        { "cat", SDLK_LEFT, "Roof" },
        { "Base", SDLK_DOWN, "cat" },
        { "Roof", SDLK_DOWN, "dog" },
        { "owl", SDLK_DOWN, "pig" },
        { "pig", SDLK_DOWN, "fir" },
        { "oak", SDLK_DOWN, "palm" },
        { "palm", SDLK_DOWN, "palm" },
        { "cat", SDLK_UP, "Base" },
        { "Roof", SDLK_UP, "Base" },
        { "fir", SDLK_UP, "pig" },
        { "Base", SDLK_PAGEDOWN, "cat" },
        { "dog", SDLK_PAGEDOWN, "fir" },
        { "oak", SDLK_PAGEDOWN, "palm" },
        { "fir", SDLK_PAGEUP, "pig" },
        { "owl", SDLK_PAGEUP, "Roof" },
        { "Roof", SDLK_PAGEUP, "Base" },
        { "Base", SDLK_PAGEUP, "Base" },
    };
    for (const Case& c : cases) {
        shown.viewer->select(shown.item(c.from));
        shown.key(c.key);
        EXPECT_EQ(shown.selected(), c.to) << c.from << " key " << c.key;
    }
    // The selection names the item's scene file in its folder.
    shown.viewer->select(shown.item("owl"));
    EXPECT_EQ(shown.viewer->getSelectedPath().str(), shown.folder + "/Animals/owl.y3d");

    // With nothing selected the steps do nothing; Home still selects the first item.
    shown.viewer->select(nullptr);
    shown.key(SDLK_DOWN);
    shown.key(SDLK_PAGEDOWN);
    EXPECT_EQ(shown.viewer->getSelectedItem(), nullptr);
    shown.key(SDLK_HOME);
    EXPECT_EQ(shown.selected(), "Base");

    // Return and keypad Enter choose the selection; Backspace gives the keyboard back.
    EXPECT_EQ(shown.actions, 0);
    shown.key(SDLK_RETURN);
    shown.key(SDLK_KP_ENTER);
    EXPECT_EQ(shown.actions, 2);
    int backs = 0;
    shown.keyParent->addListener(sui::EventCode::KeyDown, [](sui::Event& e) { ++*static_cast<int*>(e.data); }, &backs);
    shown.key(SDLK_BACKSPACE);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(sui::engine().getKeyboardFocus(), shown.keyParent);
}

TEST(cloudui_kitviewer, pointerChoosesItemsAndEnvironments)
{
    ShownKit shown("light");
    ASSERT_TRUE(shown.viewer);
    ASSERT_TRUE(shown.open());
    auto& engine = shown.ui.engine;
    const auto middle = [](const sui::Widget* w, int& x, int& y) {
        x = static_cast<int>(w->screenPos.x + w->size.x / 2);
        y = static_cast<int>(w->screenPos.y + w->size.y / 2);
    };
    int x = 0;
    int y = 0;

    // A press selects; a double click chooses.
    middle(shown.item("hen"), x, y);
    sui::testkit::click(engine, *shown.window, x, y);
    shown.ui.frames(2);
    EXPECT_EQ(shown.selected(), "hen");
    EXPECT_EQ(shown.actions, 0);
    sui::testkit::click(engine, *shown.window, x, y, 2);
    shown.ui.frames(2);
    EXPECT_GE(shown.actions, 1);

    // A right press with Control held leaves the selection; without it, it selects.
    middle(shown.item("owl"), x, y);
    SDL_SetModState(KMOD_LCTRL);
    sui::testkit::pushButton(engine, *shown.window, true, x, y, SDL_BUTTON_RIGHT);
    sui::testkit::pushButton(engine, *shown.window, false, x, y, SDL_BUTTON_RIGHT);
    shown.ui.frames(2);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(shown.selected(), "hen");
    sui::testkit::pushButton(engine, *shown.window, true, x, y, SDL_BUTTON_RIGHT);
    sui::testkit::pushButton(engine, *shown.window, false, x, y, SDL_BUTTON_RIGHT);
    shown.ui.frames(2);
    EXPECT_EQ(shown.selected(), "owl");

    // An environment: its scene file; the "no environment" choice: the bare name empty.y3e. The
    // selected model keeps its place.
    const auto& row = shown.viewer->enviromentsFolder->children;
    int before = shown.actions;
    middle(row[2].get(), x, y);
    sui::testkit::click(engine, *shown.window, x, y);
    shown.ui.frames(2);
    EXPECT_EQ(shown.actions, before + 1);
    EXPECT_EQ(shown.viewer->getSelectedPath().str(), shown.folder + "/_environ/Meadow.y3e");
    middle(row[0].get(), x, y);
    sui::testkit::click(engine, *shown.window, x, y);
    shown.ui.frames(2);
    EXPECT_EQ(shown.actions, before + 2);
    EXPECT_EQ(shown.viewer->getSelectedPath().str(), "empty.y3e");
    EXPECT_EQ(shown.selected(), "owl");
}

TEST(cloudui_kitviewer, aKitThatCannotBeUnpackedSaysSoAndWritesNothingOutsideItsFolder)
{
    // Members that climb out with "..", that name an absolute path, that write through a link.
    const struct {
        const char* theme;
        const char* fixture;
        const char* escape;
    } cases[] = {
        { "light", "dotdot.y3z", "" },
        { "dark", "absolute.y3z", "/tmp/t3d-kit-absolute-escape.txt" },
        { "light", "symlink.y3z", "/tmp/t3d-kit-symlink-escape.txt" },
    };
    for (const auto& c : cases) {
        const char* theme = c.theme;
        ShownKit shown(theme);
        ASSERT_TRUE(shown.viewer);
        const std::string kits = shown.dir.file("hostile");
        std::filesystem::create_directories(kits);
        const std::string archive = shown.dir.file("hostile.y3z");
        std::filesystem::copy_file(t3dtest::fixture(std::string("formats3d/kit/") + c.fixture), archive);
        auto kit = std::make_shared<LinkoraData>("7100000000000000000000000000000", archive,
                                                 filesystem::path(kits + "/7100000000000000000000000000000"));
        shown.viewer->setParentKeyControl(shown.keyParent);
        ASSERT_TRUE(shown.viewer->initItems(kit));
        auto* text = dynamic_cast<sui::TextLabel*>(shown.viewer->progress->findWidgetByName("progressText").get());
        ASSERT_TRUE(text);
        ASSERT_TRUE(sui::testkit::runUntil(shown.ui.engine, [&] { return text->isDrawn(); }, 20000)) << c.fixture;
        EXPECT_EQ(text->getText(), sui::Engine::language()->key("msgKitDamaged"));
        EXPECT_FALSE(shown.viewer->progressBar->isDrawn());
        EXPECT_FALSE(shown.viewer->scrollPanel->isDrawn());
        EXPECT_TRUE(shown.viewer->getItems().empty());
        // Nothing escaped, and the unpack folder is gone.
        EXPECT_FALSE(std::filesystem::exists(kits + "/t3d-kit-escape.txt"));
        EXPECT_FALSE(std::filesystem::exists(shown.dir.file("t3d-kit-escape.txt")));
        if (*c.escape) {
            EXPECT_FALSE(std::filesystem::exists(c.escape)) << c.fixture;
        }
        EXPECT_FALSE(std::filesystem::exists(kits + "/7100000000000000000000000000000"));
        EXPECT_TRUE(std::filesystem::is_empty(kits));
        shown.ui.frames(4);
        EXPECT_TRUE(shown.ui.save(*shown.window, kKitviewerSuite, std::string("kit_refused_") + c.fixture));
        kit->close();
        // The damaged archive is gone too: opened again, the kit is missing and is downloaded
        // afresh rather than failing on the same bytes.
        EXPECT_FALSE(std::filesystem::exists(archive)) << c.fixture;
        auto again = std::make_shared<LinkoraData>("7100000000000000000000000000000", archive,
                                                   filesystem::path(kits + "/7100000000000000000000000000000"));
        EXPECT_FALSE(shown.viewer->initItems(again)) << c.fixture;
    }
}

// A kit without a scene or an environment says so in words where its content would be, frame
// after frame, and the next kit with content shows that content in their place.
TEST(cloudui_kitviewer, anEmptyKitSaysItIsEmptyInBothThemes)
{
    for (const char* theme : { "light", "dark" }) {
        SCOPED_TRACE(theme);
        ShownKit shown(theme);
        ASSERT_TRUE(shown.viewer);
        const std::string folder = shown.dir.file("kits/7200000000000000000000000000000");
        shown.dir.write("kits/7200000000000000000000000000000/icon.png", "");
        shown.dir.write("kits/7200000000000000000000000000000/Parts/readme.txt", "no scenes here");
        std::filesystem::create_directories(folder + "/_environ");
        auto empty = std::make_shared<LinkoraData>("7200000000000000000000000000000", shown.dir.file("none.y3z"),
                                                   filesystem::path(folder));
        shown.viewer->setParentKeyControl(shown.keyParent);
        ASSERT_TRUE(shown.viewer->initItems(empty));
        auto* text = dynamic_cast<sui::TextLabel*>(shown.viewer->progress->findWidgetByName("progressText").get());
        ASSERT_TRUE(text);
        const std::string words = sui::Engine::language()->key("msgKitEmpty");
        ASSERT_TRUE(sui::testkit::runUntil(shown.ui.engine, [&] {
            return empty->currentState() == LinkoraData::Read && text->isDrawn() && text->getText() == words;
        }, 20000));
        shown.ui.frames(4);
        EXPECT_TRUE(text->isDrawn()) << "the words stay";
        EXPECT_EQ(text->getText(), words);
        EXPECT_FALSE(shown.viewer->progressBar->isDrawn());
        EXPECT_FALSE(shown.viewer->scrollPanel->isDrawn());
        EXPECT_TRUE(shown.viewer->getItems().empty());
        EXPECT_TRUE(shown.ui.save(*shown.window, kKitviewerSuite, std::string("empty_kit_") + theme));

        // The words go with the next kit's content: the area that holds them is taken away,
        // whether the kit was read before the viewer asked or after.
        ASSERT_TRUE(shown.written);
        ASSERT_TRUE(shown.open());
        EXPECT_FALSE(shown.viewer->progress->isDrawn());
        EXPECT_TRUE(shown.viewer->scrollPanel->isDrawn());
    }
}

}  // namespace

// The "no environment" tile says what it does when the pointer rests on it.
TEST(cloudui_kitviewer, theNoEnvironmentTileExplainsItselfInBothThemes)
{
    for (const char* theme : { "light", "dark" }) {
        ShownKit shown(theme);
        ASSERT_TRUE(shown.viewer) << theme;
        ASSERT_TRUE(shown.open()) << theme;
        const sui::Widget& none = *shown.viewer->enviromentsFolder->children.front();
        ASSERT_EQ(none.name, "empty");
        const int x = static_cast<int>(none.screenPos.x + none.size.x / 2);
        const int y = static_cast<int>(none.screenPos.y + none.size.y / 2);
        sui::testkit::pushMotion(*shown.window, x, y);
        shown.ui.frames(2);
        shown.ui.frames(80);
        const auto& tip = sui::engine().toolTipLabel;
        ASSERT_TRUE(tip && tip->isDrawn()) << theme;
        EXPECT_EQ(tip->getText(), sui::Engine::translated("ttt_kitNoEnvironment"));
        EXPECT_TRUE(shown.ui.save(*shown.window, kKitviewerSuite, "no_environment_tip"));
    }
}
