#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/AlertSink.h"
#include "sui/Engine.h"
#include "sui/MenuBar.h"
#include "sui/MenuPanel.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/SuiFile.h"
#include "sui/TextLabel.h"
#include "sui/platform/PopupMenuImpl.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/Contrast.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

std::string menusFontsDir()
{
    const char* bin = std::getenv("T3D_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/resources/fonts";
}

std::vector<std::string> g_menusLog;
void logMenu(MenuEvent& e) { g_menusLog.push_back(std::string(static_cast<const char*>(e.data)) + ":" + std::to_string(e.type)); }
bool g_popupShownAtOpening = false;
void onOpening(MenuEvent& e)
{
    g_popupShownAtOpening = engine().popup != nullptr;
    logMenu(e);
}

std::shared_ptr<PopupMenuItem> item(const char* name, bool radio = false)
{
    auto i = std::make_shared<PopupMenuItem>(name);
    i->setText(name);
    i->setRadioCheck(radio);
    return i;
}

class sui_menus : public ::testing::Test {
protected:
    sui_menus() : fixture(t3dtest::fixture("sui/text"))
    {
        g_menusLog.clear();
        PopupMenuItem::resetOsIds();
        engine().setBaseFontDir(menusFontsDir());
        engine().changeLanguageAndFont("en", false);
    }

    // The fixture window with its menu bar, labels and images, shown and focused.
    std::shared_ptr<Screen> openWindow()
    {
        file = std::make_unique<SuiFile>("window.json");
        EXPECT_TRUE(file->load(modules, &widgets));
        auto screen = std::dynamic_pointer_cast<Screen>(widgets["main"]);
        EXPECT_NE(screen, nullptr);
        screen->open();
        engine().addScreen(screen);
        screen->show();
        pushFocusGained(*screen);
        runFor(fixture, 100);
        return screen;
    }

    PopupMenu* menu(const char* id)
    {
        if (!file)
            return nullptr;
        auto it = file->module.menus.find(id);
        return it == file->module.menus.end() ? nullptr : dynamic_cast<PopupMenu*>(it->second.get());
    }
    MenuBar* bar() { return widgets.findWidget<MenuBar>("menuBar"); }
    // Centre of an entry of the bar.
    SDL_Point entryPoint(int index)
    {
        MenuBar* b = bar();
        for (int x = 0; x < 400; ++x)
            if (b->entryAt(x, 10) == index)
                return { x + 8, 14 };
        return { -1, -1 };
    }
    std::shared_ptr<MenuPanel> openPanel() { return std::dynamic_pointer_cast<MenuPanel>(engine().popup); }
    SDL_Point rowPoint(MenuPanel& panel, int row)
    {
        for (int y = 0; y < 400; ++y)
            if (panel.rowAt(static_cast<int>(panel.screenPos.x) + 20, y) == row)
                return { static_cast<int>(panel.screenPos.x) + 20, y + 6 };
        return { -1, -1 };
    }

    EngineFixture fixture;
    std::unique_ptr<SuiFile> file;
    SuiModuleCache modules;
    WidgetsMap widgets;
};

TEST_F(sui_menus, shortcutSyntaxAndText)
{
    struct Case {
        const char* key;
        SDL_Keycode code;
        uint16_t mods;
        const char* text;
    } cases[] = {
        { "CTRL+SHIFT+S", SDLK_s, KMOD_CTRL | KMOD_SHIFT, "Ctrl+Shift+S" },
        { "ctrl-shift-s", SDLK_s, KMOD_CTRL | KMOD_SHIFT, "Ctrl+Shift+S" },
        { "Shift Ctrl S", SDLK_s, KMOD_CTRL | KMOD_SHIFT, "Ctrl+Shift+S" },
        { "SHIFT", 0, KMOD_SHIFT, "" },
        { "CTRL+A+B", SDLK_b, KMOD_CTRL, "Ctrl+B" },
        { "Alt+F4", SDLK_F4, KMOD_LALT, "Alt+F4" },
        { "AltGr+E", SDLK_e, KMOD_RALT, "AltGr+E" },
        { "Command+Q", SDLK_q, KMOD_GUI, "Command+Q" },
        { "Ctrl+NoSuchKey", 0, KMOD_CTRL, "" },
    };
    for (const Case& c : cases) {
        PopupMenuItem i;
        i.parseKey(c.key);
        EXPECT_EQ(i.getKeyCode(), c.code) << c.key;
        EXPECT_EQ(i.getKeyModifiers(), c.mods) << c.key;
        EXPECT_EQ(i.getKeyText(), c.text) << c.key;
    }
}

TEST_F(sui_menus, shortcutMatching)
{
    struct Case {
        const char* key;
        SDL_Keycode sym;
        uint16_t mod;
        bool match;
    } cases[] = {
        { "Ctrl+S", SDLK_s, KMOD_LCTRL, true },
        { "Ctrl+S", SDLK_s, KMOD_RCTRL | KMOD_NUM | KMOD_CAPS, true },
        { "Ctrl+S", SDLK_s, KMOD_LCTRL | KMOD_LSHIFT, false },
        { "Ctrl+S", SDLK_s, 0, false },
        { "Ctrl+S", SDLK_a, KMOD_LCTRL, false },
        { "Alt+X", SDLK_x, KMOD_RALT, false },
        { "AltGr+X", SDLK_x, KMOD_LALT, false },
        { "AltGr+X", SDLK_x, KMOD_RALT, true },
        { "Command+Q", SDLK_q, KMOD_RGUI, true },
        { "SHIFT", 0, KMOD_LSHIFT, false },
    };
    for (const Case& c : cases) {
        PopupMenuItem i;
        i.parseKey(c.key);
        SDL_Keysym k {};
        k.sym = c.sym;
        k.mod = c.mod;
        EXPECT_EQ(i.keyMatch(k), c.match) << c.key << " " << c.mod;
    }
}

TEST_F(sui_menus, radioRunsUncheckOnlyTheirOwnItems)
{
    PopupMenu m;
    for (auto i : { item("a", true), item("b", true), item("c"), item("d", true), item("e", true) })
        m.addChild(i);
    m.setChildChecked("a", true);
    m.setChildChecked("d", true);
    m.setChildChecked("e", true);
    EXPECT_TRUE(m.isChildChecked("a"));
    EXPECT_FALSE(m.isChildChecked("d"));
    EXPECT_TRUE(m.isChildChecked("e"));
    auto on = [&](const char* n) {
        uint64_t tag = m.findItemByName(n)->getOsId();
        for (auto& native : m.getImpl().nativeItems())
            if (native.tag == tag)
                return native.on;
        return false;
    };
    EXPECT_TRUE(on("e"));
    EXPECT_FALSE(on("d"));
    m.setChildChecked("e", false);
    EXPECT_FALSE(m.isChildChecked("d"));
    EXPECT_FALSE(m.isChildChecked("e"));
    EXPECT_FALSE(on("e"));
    EXPECT_TRUE(m.isChildChecked("a"));
}

TEST_F(sui_menus, nativeItemsCarryIdsSeparatorsTitlesAndKeys)
{
    PopupMenu m;
    auto open = item("open");
    open->setText("&Open & go");
    open->parseKey("CTRL+SHIFT+S");
    auto sep = item("sep");
    sep->setText("-");
    auto sub = std::make_shared<PopupMenu>();
    sub->setText("Sub");
    sub->addChild(item("inner"));
    m.addChild(open);
    m.addChild(sep);
    m.addChild(sub);
    const auto& natives = m.getImpl().nativeItems();
    ASSERT_EQ(natives.size(), 3u);
    EXPECT_EQ(natives[0].tag, 1001u);  // "inner" asked first, when it joined its menu
    EXPECT_EQ(natives[0].title, "Open & go");
    EXPECT_EQ(natives[0].keyEquivalent, "s");
    EXPECT_EQ(natives[0].keyMask, PopupMenuImpl::Command | PopupMenuImpl::Shift);
    EXPECT_TRUE(natives[1].separator);
    EXPECT_EQ(natives[1].tag, 1002u);
    EXPECT_TRUE(natives[1].title.empty());
    EXPECT_EQ(natives[2].tag, sub->getOsId());
    EXPECT_EQ(natives[2].submenu, &sub->getImpl());
    EXPECT_EQ(sub->getImpl().getTitle(), "Sub");
}

TEST_F(sui_menus, shortcutItemsStandFirstAndInvisibleItemsWaitForARebuild)
{
    PopupMenu m;
    auto plain = item("plain");
    auto keyed = item("keyed");
    keyed->parseKey("Ctrl+K");
    m.addChild(plain);
    m.addChild(keyed);
    ASSERT_FALSE(engine().menuItems.empty());
    EXPECT_EQ(engine().menuItems.front().lock(), keyed);

    auto late = item("late");
    late->setVisible(false);
    m.addChild(late);
    EXPECT_EQ(m.getImpl().nativeItems().size(), 2u);
    late->setVisible(true);
    m.update(false);
    EXPECT_EQ(m.getImpl().nativeItems().size(), 2u);
    m.update(true);
    EXPECT_EQ(m.getImpl().nativeItems().size(), 3u);

    m.removeChild(keyed);
    EXPECT_EQ(keyed->getParent(), nullptr);
    for (auto& w : engine().menuItems)
        EXPECT_NE(w.lock(), keyed);
}

TEST_F(sui_menus, eventsBubbleToTheMenusAbove)
{
    PopupMenu top;
    auto sub = std::make_shared<PopupMenu>();
    auto leaf = item("leaf");
    sub->addChild(leaf);
    top.addChild(sub);
    leaf->addListener(0, logMenu, const_cast<char*>("leaf"));
    sub->addListener(0, logMenu, const_cast<char*>("sub"));
    top.addListener(0, logMenu, const_cast<char*>("top"));
    engine().dispatchPopupMenuEvent(leaf->getOsId(), 0);
    EXPECT_EQ(g_menusLog, (std::vector<std::string> { "leaf:0", "sub:0", "top:0" }));
}

TEST_F(sui_menus, descriptionMenusShowInTheBar)
{
    auto screen = openWindow();
    PopupMenu* main = menu("mainMenu");
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->getImpl().isMain());
    ASSERT_EQ(screen->currentMenu, main);
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->shownMenu(), &main->getImpl());
    EXPECT_EQ(bar()->entryCount(), 2u);  // File and View; the unknown menu name adds nothing

    PopupMenu* file = dynamic_cast<PopupMenu*>(main->findItemByName("file").get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->getText(), "&File");
    EXPECT_EQ(file->getImpl().getTitle(), "File");
    EXPECT_EQ(file->findItemByName("open")->getText(), "Open\xE2\x80\xA6");
    EXPECT_EQ(file->findItemByName("off")->getText(), "Disabled");

    PopupMenu* view = menu("viewMenu");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getParent(), nullptr);  // listed by id: bubbles to no menu
    EXPECT_TRUE(view->findItemByName("grid")->isRadio());
    EXPECT_TRUE(view->getImpl().isAttachedToMain());
}

// A change of language gives the bar, its menus and their items the new titles at once, without
// a refresh of the menus by the application.
TEST_F(sui_menus, languageChangeRetitlesTheMenusAtOnce)
{
    auto screen = openWindow();
    PopupMenu* main = menu("mainMenu");
    ASSERT_NE(main, nullptr);
    auto* file = dynamic_cast<PopupMenu*>(main->findItemByName("file").get());
    ASSERT_NE(file, nullptr);
    auto titleOf = [](PopupMenuImpl& impl, PopupMenuItem& item) {
        for (const auto& n : impl.nativeItems())
            if (n.tag == item.getOsId())
                return n.title;
        return std::string();
    };
    EXPECT_EQ(titleOf(main->getImpl(), *file), "File");
    ASSERT_TRUE(engine().changeLanguageAndFont("ko", false));
    EXPECT_EQ(titleOf(main->getImpl(), *file), "\xED\x8C\x8C\xEC\x9D\xBC");
    EXPECT_EQ(file->getImpl().getTitle(), "\xED\x8C\x8C\xEC\x9D\xBC");
    EXPECT_EQ(titleOf(file->getImpl(), *file->findItemByName("open")), "\xEC\x97\xB4\xEA\xB8\xB0\xE2\x80\xA6");
    runFor(fixture, 50);
    EXPECT_EQ(bar()->entryCount(), 2u);
    ASSERT_TRUE(engine().changeLanguageAndFont("en", false));
    EXPECT_EQ(titleOf(main->getImpl(), *file), "File");
}

TEST_F(sui_menus, openingEventComesBeforeTheMenuShowsAndAClickChoosesThroughTheQueue)
{
    auto screen = openWindow();
    PopupMenu* main = menu("mainMenu");
    ASSERT_NE(main, nullptr);
    auto file = main->findItemByName("file");
    file->addListener(3, onOpening, const_cast<char*>("file"));
    file->addListener(0, logMenu, const_cast<char*>("file"));
    auto* fileMenu = dynamic_cast<PopupMenu*>(file.get());
    fileMenu->findItemByName("save")->addListener(0, logMenu, const_cast<char*>("save"));
    fileMenu->findItemByName("off")->addListener(0, logMenu, const_cast<char*>("off"));

    SDL_Point p = entryPoint(0);
    click(fixture, *screen, p.x, p.y);
    runFor(fixture, 50);
    ASSERT_EQ(g_menusLog, (std::vector<std::string> { "file:3" }));
    EXPECT_FALSE(g_popupShownAtOpening);
    auto panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->menuId(), file->getOsId());
    EXPECT_EQ(panel->rowCount(), 4u);  // open, separator, save, disabled; the hidden one is left out

    // The disabled row does nothing; the save row posts its id and the pump delivers it.
    SDL_Point off = rowPoint(*panel, 3);
    click(fixture, *screen, off.x, off.y);
    runFor(fixture, 50);
    EXPECT_EQ(g_menusLog.size(), 1u);
    ASSERT_NE(openPanel(), nullptr);
    SDL_Point save = rowPoint(*openPanel(), 2);
    click(fixture, *screen, save.x, save.y);
    EXPECT_EQ(g_menusLog.size(), 1u);
    runFor(fixture, 50);
    EXPECT_EQ(g_menusLog, (std::vector<std::string> { "file:3", "save:0", "file:0" }));
    EXPECT_EQ(engine().popup, nullptr);
}

TEST_F(sui_menus, arrowsSkipSeparatorsAndDisabledRowsAndReturnChooses)
{
    auto screen = openWindow();
    PopupMenu* main = menu("mainMenu");
    auto* fileMenu = dynamic_cast<PopupMenu*>(main->findItemByName("file").get());
    fileMenu->findItemByName("save")->addListener(0, logMenu, const_cast<char*>("save"));
    SDL_Point p = entryPoint(0);
    click(fixture, *screen, p.x, p.y);
    runFor(fixture, 30);
    auto panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->moveHover(1);
    EXPECT_EQ(panel->hoveredRow(), 0);  // open
    pushKey(*screen, SDLK_DOWN);
    runFor(fixture, 30);
    EXPECT_EQ(panel->hoveredRow(), 2);  // past the separator: save
    pushKey(*screen, SDLK_DOWN);
    runFor(fixture, 30);
    EXPECT_EQ(panel->hoveredRow(), 0);  // past the disabled row, round to the top
    pushKey(*screen, SDLK_UP);
    pushKey(*screen, SDLK_RETURN);
    runFor(fixture, 50);
    EXPECT_EQ(g_menusLog, (std::vector<std::string> { "save:0" }));
    EXPECT_EQ(engine().popup, nullptr);
}

TEST_F(sui_menus, controlSChoosesSaveAndARepeatDoesNot)
{
    auto screen = openWindow();
    PopupMenu* main = menu("mainMenu");
    auto* fileMenu = dynamic_cast<PopupMenu*>(main->findItemByName("file").get());
    fileMenu->findItemByName("save")->addListener(0, logMenu, const_cast<char*>("save"));
    pushKey(*screen, SDLK_s, KMOD_LCTRL);
    pushKey(*screen, SDLK_s, KMOD_LCTRL, true, true);
    pushKey(*screen, SDLK_s, 0);
    runFor(fixture, 50);
    EXPECT_EQ(g_menusLog, (std::vector<std::string> { "save:0" }));
}

TEST_F(sui_menus, aShortcutRunsOnlyWhatIsEnabledWhenTheKeyIsTyped)
{
    struct Case {
        const char* what;
        bool itemEnabled;
        bool menuEnabled;
        bool openingEnables;  // the menu's owner enables the item when the menu opens
        bool runs;
    };
    const Case cases[] = {
        { "enabled item", true, true, false, true },
        { "disabled item", false, true, false, false },
        { "item of a disabled menu", true, false, false, false },
        { "item enabled by the menu's opening", false, true, true, true },
    };
    auto screen = openWindow();
    PopupMenu* main = menu("mainMenu");
    auto* fileMenu = dynamic_cast<PopupMenu*>(main->findItemByName("file").get());
    ASSERT_NE(fileMenu, nullptr);
    auto save = fileMenu->findItemByName("save");
    save->addListener(EventCode::MenuChosen, logMenu, const_cast<char*>("save"));
    bool enableOnOpening = false;
    fileMenu->addListener(
        EventCode::MenuOpening,
        [](MenuEvent& e) {
            if (*static_cast<bool*>(e.data))
                dynamic_cast<PopupMenu*>(e.target)->setChildEnabled("save", true);
        },
        &enableOnOpening);
    std::vector<int> handled;
    auto before = engine().shortcutHandler;
    engine().shortcutHandler = [&](int key, uint16_t) {
        handled.push_back(key);
        return false;
    };
    for (const Case& c : cases) {
        g_menusLog.clear();
        handled.clear();
        save->setEnabled(c.itemEnabled);
        fileMenu->setEnabled(c.menuEnabled);
        enableOnOpening = c.openingEnables;
        pushKey(*screen, SDLK_s, KMOD_LCTRL);
        pushKey(*screen, SDLK_s, KMOD_LCTRL, false);
        runFor(fixture, 50);
        EXPECT_EQ(g_menusLog.size(), c.runs ? 1u : 0u) << c.what;
        EXPECT_TRUE(handled.empty()) << c.what << ": the key of a menu item goes nowhere else";
    }
    engine().shortcutHandler = before;
    fileMenu->setEnabled(true);
    save->setEnabled(true);
}

TEST_F(sui_menus, aPressOutsideClosesTheMenuAndOneInsideDoesNot)
{
    auto screen = openWindow();
    SDL_Point p = entryPoint(1);
    click(fixture, *screen, p.x, p.y);
    runFor(fixture, 50);
    auto panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // Inside, on the panel's border area: stays open.
    pushButton(fixture, *screen, true, static_cast<int>(panel->screenPos.x) + 2, static_cast<int>(panel->screenPos.y) + 1);
    runFor(fixture, 30);
    EXPECT_NE(engine().popup, nullptr);
    pushButton(fixture, *screen, false, static_cast<int>(panel->screenPos.x) + 2, static_cast<int>(panel->screenPos.y) + 1);
    runFor(fixture, 30);
    // Elsewhere: closes.
    click(fixture, *screen, 300, 200);
    runFor(fixture, 30);
    EXPECT_EQ(engine().popup, nullptr);
    // Escape closes it.
    click(fixture, *screen, p.x, p.y);
    runFor(fixture, 30);
    ASSERT_NE(engine().popup, nullptr);
    pushKey(*screen, SDLK_ESCAPE);
    runFor(fixture, 30);
    EXPECT_EQ(engine().popup, nullptr);
    // A second press on an open entry closes its menu too.
    click(fixture, *screen, p.x, p.y);
    runFor(fixture, 30);
    ASSERT_NE(engine().popup, nullptr);
    click(fixture, *screen, p.x, p.y);
    runFor(fixture, 30);
    EXPECT_EQ(engine().popup, nullptr);
}

std::vector<std::string> g_focus;
void onFocus(Event& e)
{
    g_focus.push_back(std::string(static_cast<const char*>(e.data)) + (e.type == EventCode::FocusGained ? "+" : "-"));
}

TEST_F(sui_menus, keyboardFocusMovesBetweenWidgets)
{
    auto screen = openWindow();
    engine().setCurrentScreen(screen);
    engine().setKeyboardFocusScreen(screen);
    auto a = widgets["greeting"];
    auto b = widgets["literal"];
    g_focus.clear();
    for (auto& [w, n] : { std::pair { a, "a" }, std::pair { b, "b" } }) {
        w->addListener(EventCode::FocusGained, onFocus, const_cast<char*>(n));
        w->addListener(EventCode::FocusLost, onFocus, const_cast<char*>(n));
    }
    engine().setKeyboardFocus(a);
    engine().setKeyboardFocus(b);
    engine().setKeyboardFocus(nullptr);
    EXPECT_EQ(g_focus, (std::vector<std::string> { "a+", "a-", "b+", "b-" }));
    EXPECT_EQ(engine().getKeyboardFocus(), nullptr);
}

TEST_F(sui_menus, messageBoxesAnswerInOneScheme)
{
    gfx::ScopedAlertScript script;
    struct Case {
        int kind;
        int button;
        int result;
    } cases[] = {
        { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 1 }, { 2, 0, 2 }, { 2, 1, 3 },
        { 3, 0, 2 }, { 3, 1, 3 }, { 3, 2, 1 }, { 9, 0, 0 }, { 2, -1, -1 },
    };
    for (const Case& c : cases) {
        gfx::AlertSink::pushAnswer(c.button);
        EXPECT_EQ(engine().showMessageBox(c.kind, "Message", "Title"), c.result) << c.kind << "/" << c.button;
    }
    auto records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), std::size(cases));
    EXPECT_EQ(records[0].title, "Title");
}

TEST_F(sui_menus, languageSwitchChoosesTheOutlineFontFile)
{
    ASSERT_TRUE(engine().changeLanguageAndFont("ko", false));
    EXPECT_EQ(std::filesystem::path(engine().getFontPath()).filename(), "Nanum Gothic.ttf");
    EXPECT_FALSE(engine().changeLanguageAndFont("ko", false));  // nothing to change
    ASSERT_TRUE(engine().changeLanguageAndFont("en", false));
    EXPECT_EQ(std::filesystem::path(engine().getFontPath()).filename(), "NotoSans-Regular.ttf");
    EXPECT_FALSE(engine().changeLanguageAndFont(nullptr, false));
}

TEST_F(sui_menus, contextMenuOpensAtItsWindowPositionAndChoosesThroughTheQueue)
{
    auto screen = openWindow();
    auto context = std::make_shared<PopupMenu>();
    auto copy = item("copy");
    copy->addListener(0, logMenu, const_cast<char*>("copy"));
    context->addChild(copy);
    engine().setEditTextMenu(context);
    ASSERT_EQ(engine().getEditTextMenu(), context.get());
    engine().getEditTextMenu()->show(10, 40);
    auto panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->screenPos, CIwFVec2(10, 40));
    SDL_Point row = rowPoint(*panel, 0);
    click(fixture, *screen, row.x, row.y);
    runFor(fixture, 50);
    EXPECT_EQ(g_menusLog, (std::vector<std::string> { "copy:0" }));
    EXPECT_EQ(engine().popup, nullptr);
}

// A row that opens a sub-menu keeps its menu on show beside it, as desktop menus do: Escape closes
// the innermost menu first and then its parent, a click on another of the parent's rows is taken
// by the parent, and a press outside or a chosen row closes the whole chain; no sub-menu is ever
// left on show without the menu it came from.
TEST_F(sui_menus, aSubMenuOpensBesideItsMenuWhichStaysUntilTheChainCloses)
{
    auto screen = openWindow();
    auto context = std::make_shared<PopupMenu>();
    auto flip = std::make_shared<PopupMenu>();
    flip->setName("flip");
    flip->setText("Flip");
    auto flipX = item("flipX");
    flipX->addListener(0, logMenu, const_cast<char*>("flipX"));
    flip->addChild(flipX);
    flip->addChild(item("flipY"));
    auto copy = item("copy");
    copy->addListener(0, logMenu, const_cast<char*>("copy"));
    context->addChild(flip);
    context->addChild(copy);
    engine().setEditTextMenu(context);

    // Shows the context menu and opens its sub-menu with a click on the first row; the two panels.
    auto openBoth = [&]() -> std::pair<std::shared_ptr<MenuPanel>, std::shared_ptr<MenuPanel>> {
        engine().getEditTextMenu()->show(10, 40);
        runFor(fixture, 30);
        auto parent = openPanel();
        if (!parent)
            return {};
        const SDL_Point row = rowPoint(*parent, 0);
        click(fixture, *screen, row.x, row.y);
        runFor(fixture, 30);
        return { parent, openPanel() };
    };
    auto onScreen = [&](const std::shared_ptr<MenuPanel>& panel) {
        return panel && panel->parent == screen.get() && MenuPanel::shows(panel.get());
    };

    auto [parent, sub] = openBoth();
    ASSERT_TRUE(parent && sub);
    ASSERT_NE(parent, sub) << "the click opened the sub-menu";
    EXPECT_EQ(sub->rowCount(), 2u);
    EXPECT_TRUE(onScreen(parent)) << "the menu the sub-menu came from stays on show";
    EXPECT_TRUE(onScreen(sub));
    EXPECT_GE(sub->screenPos.x, parent->screenPos.x + parent->size.x - 8) << "beside its row";
    std::filesystem::create_directories(outputDir("sui_menus"));
    EXPECT_TRUE(screenshot(*screen, outputDir("sui_menus") + "/submenu.png"));

    // Escape: the sub-menu first, then the menu.
    pushKey(*screen, SDLK_ESCAPE);
    runFor(fixture, 30);
    EXPECT_EQ(engine().popup, parent);
    EXPECT_EQ(sub->parent, nullptr);
    EXPECT_TRUE(onScreen(parent));
    pushKey(*screen, SDLK_ESCAPE);
    runFor(fixture, 30);
    EXPECT_EQ(engine().popup, nullptr);
    EXPECT_EQ(parent->parent, nullptr);

    // A row of the parent chosen while the sub-menu is open: the parent takes the click and
    // everything closes.
    std::tie(parent, sub) = openBoth();
    ASSERT_TRUE(parent && sub && parent != sub);
    const SDL_Point copyRow = rowPoint(*parent, 1);
    click(fixture, *screen, copyRow.x, copyRow.y);
    runFor(fixture, 50);
    EXPECT_EQ(g_menusLog, (std::vector<std::string> { "copy:0" }));
    EXPECT_EQ(engine().popup, nullptr);
    EXPECT_EQ(parent->parent, nullptr);
    EXPECT_EQ(sub->parent, nullptr);

    // A row of the sub-menu chosen, and a press outside: the whole chain closes.
    g_menusLog.clear();
    std::tie(parent, sub) = openBoth();
    ASSERT_TRUE(parent && sub && parent != sub);
    const SDL_Point flipRow = rowPoint(*sub, 0);
    click(fixture, *screen, flipRow.x, flipRow.y);
    runFor(fixture, 50);
    EXPECT_EQ(g_menusLog, (std::vector<std::string> { "flipX:0" }));
    EXPECT_EQ(engine().popup, nullptr);
    EXPECT_EQ(parent->parent, nullptr) << "the sub-menu's menu went with it";
    std::tie(parent, sub) = openBoth();
    ASSERT_TRUE(parent && sub && parent != sub);
    click(fixture, *screen, 340, 220);
    runFor(fixture, 30);
    EXPECT_EQ(engine().popup, nullptr);
    EXPECT_EQ(parent->parent, nullptr);
    EXPECT_EQ(sub->parent, nullptr);
}

// As in every desktop menu, a sub-menu opens when the pointer rests on its row and closes when it
// rests on a sibling row; a pointer only crossing rows does neither, so the way into an open
// sub-menu may cross a sibling. Right opens the sub-menu under the keys, Left goes back.
TEST_F(sui_menus, aSubMenuOpensWhenThePointerRestsOnItsRowAndWithTheRightArrow)
{
    auto screen = openWindow();
    auto context = std::make_shared<PopupMenu>();
    auto recent = std::make_shared<PopupMenu>();
    recent->setName("recent");
    recent->setText("Open recent");
    recent->addChild(item("first.y3d"));
    recent->addChild(item("second.y3d"));
    context->addChild(recent);
    context->addChild(item("copy"));
    context->addChild(item("paste"));
    engine().setEditTextMenu(context);
    // Longer than a desktop menu waits for a resting pointer.
    const uint64_t rest = 400;

    engine().getEditTextMenu()->show(10, 40);
    runFor(fixture, 30);
    auto menu = openPanel();
    ASSERT_NE(menu, nullptr);
    auto subOpen = [&] {
        auto p = openPanel();
        return p && p != menu && p->menuId() == recent->getOsId() && MenuPanel::shows(menu.get());
    };
    auto moveTo = [&](MenuPanel& panel, int row) {
        const SDL_Point p = rowPoint(panel, row);
        pushMotion(*screen, p.x, p.y);
        runFor(fixture, 17);
    };

    moveTo(*menu, 0);
    EXPECT_FALSE(subOpen()) << "not while the pointer only passes";
    runFor(fixture, rest);
    ASSERT_TRUE(subOpen()) << "the pointer rested on the row";
    std::filesystem::create_directories(outputDir("sui_menus"));
    EXPECT_TRUE(screenshot(*screen, outputDir("sui_menus") + "/submenu-on-rest.png"));

    // Across a sibling on the way into the sub-menu: it stays, and its rows take the pointer.
    moveTo(*menu, 1);
    auto sub = openPanel();
    moveTo(*sub, 1);
    runFor(fixture, rest);
    EXPECT_TRUE(subOpen());
    EXPECT_EQ(sub->hoveredRow(), 1);

    // Resting on a sibling closes it; crossing the sub-menu's row to rest on another opens nothing.
    moveTo(*menu, 1);
    runFor(fixture, rest);
    EXPECT_FALSE(subOpen());
    EXPECT_EQ(openPanel(), menu);
    EXPECT_EQ(sub->parent, nullptr);
    moveTo(*menu, 0);
    moveTo(*menu, 2);
    runFor(fixture, rest);
    EXPECT_EQ(openPanel(), menu);

    // A click on the row still opens it at once, and a rest after that keeps it.
    const SDL_Point row0 = rowPoint(*menu, 0);
    click(fixture, *screen, row0.x, row0.y);
    runFor(fixture, 30);
    EXPECT_TRUE(subOpen());
    runFor(fixture, rest);
    EXPECT_TRUE(subOpen());
    pushKey(*screen, SDLK_ESCAPE);
    runFor(fixture, 30);
    EXPECT_EQ(openPanel(), menu);

    // The keys: Down to the row, Right into the sub-menu at its first row, Left back out.
    pushMotion(*screen, 380, 280);
    runFor(fixture, 30);
    menu->moveHover(1);
    ASSERT_EQ(menu->hoveredRow(), 0);
    pushKey(*screen, SDLK_RIGHT);
    runFor(fixture, 30);
    ASSERT_TRUE(subOpen()) << "Right opens the sub-menu";
    EXPECT_EQ(openPanel()->hoveredRow(), 0);
    pushKey(*screen, SDLK_LEFT);
    runFor(fixture, 30);
    EXPECT_EQ(openPanel(), menu);
    EXPECT_EQ(menu->hoveredRow(), 0) << "back on the row it came from";
    pushKey(*screen, SDLK_ESCAPE);
    runFor(fixture, 30);
    EXPECT_EQ(engine().popup, nullptr);
}

// A menu title is marked only while its menu is open or the pointer is over it: not once the
// pointer left the window, and not while a dialog of another window (Preferences, chosen from the
// title's menu with the keys while the pointer stayed on the title) waits for its answer.
TEST_F(sui_menus, aMenuTitleIsMarkedOnlyWhileItsMenuIsOpenOrThePointerIsOverIt)
{
    auto screen = openWindow();
    const SDL_Point title = entryPoint(0);
    ASSERT_GE(title.x, 0);
    // A point of the title's marked box beside its text.
    const int markX = title.x - 5, markY = 6;
    auto shownAt = [&](const char* name) {
        EXPECT_TRUE(screenshot(*screen, outputDir("sui_menus") + "/" + name + ".png"));
        return pixelAt(*screen, markX, markY) & 0xFFFFFF;
    };
    std::filesystem::create_directories(outputDir("sui_menus"));
    pushMotion(*screen, 300, 200);
    runFor(fixture, 30);
    const uint32_t plain = shownAt("title-plain");
    auto hover = [&] {
        pushMotion(*screen, title.x, title.y);
        runFor(fixture, 30);
        return shownAt("title-hovered");
    };
    ASSERT_NE(hover(), plain) << "the title under the pointer is marked";

    // The pointer leaves the window (to another window or off it).
    pushWindowEvent(*screen, SDL_WINDOWEVENT_LEAVE);
    runFor(fixture, 30);
    EXPECT_EQ(shownAt("title-pointer-left"), plain);

    // A dialog in a window of its own, asked while the pointer rests on the title.
    ASSERT_NE(hover(), plain);
    auto dialog = openScreen(200, 120);
    int turns = 0;
    uint32_t behindDialog = 0;
    engine().runModal(
        [&] {
            if (++turns < 5)
                return false;
            behindDialog = shownAt("title-behind-dialog");
            return true;
        },
        dialog, nullptr);
    EXPECT_EQ(behindDialog, plain);
    engine().removeScreen(dialog);
    runFor(fixture, 30);
    // After the answer the pointer marks it again where it moves.
    EXPECT_NE(hover(), plain);

    // A window of its own shown over this one (Preferences), which waits behind it meanwhile.
    auto child = std::make_shared<Screen>();
    child->setWindowWidth(200, Unit::Px);
    child->setWindowHeight(120, Unit::Px);
    child->setParentScreen(screen.get());
    child->open();
    engine().addScreen(child);
    child->show();
    runFor(fixture, 50);
    ASSERT_FALSE(screen->isEnabled());
    EXPECT_EQ(shownAt("title-behind-child-window"), plain);
    child->hide();
    engine().removeScreen(child);
    runFor(fixture, 30);
}

// A second top-level window (the recovered designs beside the main window) is the current screen
// whenever the loop last worked on it: a press there, or its frame drawn last. Menus open on the
// main window still close from the main window, with their sub-menus, and none stays behind.
TEST_F(sui_menus, menusCloseOnTheirOwnWindowWhileAnotherWindowIsCurrent)
{
    auto screen = openWindow();
    auto other = openScreen(200, 150);
    auto body = std::make_shared<Widget>();
    body->widthUnit = body->heightUnit = Unit::Percent;
    body->width = body->height = 1.0f;
    other->addChild(body);
    other->invalidate();
    runFor(fixture, 50);
    auto context = std::make_shared<PopupMenu>();
    auto recent = std::make_shared<PopupMenu>();
    recent->setName("recent");
    recent->setText("Open recent");
    recent->addChild(item("none"));
    context->addChild(recent);
    context->addChild(item("copy"));
    engine().setEditTextMenu(context);
    auto menusOn = [](const Screen& s) {
        int n = 0;
        for (const auto& c : s.children)
            n += dynamic_cast<MenuPanel*>(c.get()) != nullptr;
        return n;
    };
    struct Case {
        const char* what;
        std::function<void()> close;
    };
    const Case cases[] = {
        { "a press on the other window", [&] { click(fixture, *other, 50, 50); } },
        { "Escape twice after the other window drew last", [&] {
             engine().setCurrentScreen(other);
             pushKey(*screen, SDLK_ESCAPE);
             runFor(fixture, 30);
             EXPECT_EQ(menusOn(*screen), 1) << "the sub-menu alone closed";
             engine().setCurrentScreen(other);
             pushKey(*screen, SDLK_ESCAPE);
         } },
        { "a row of the sub-menu chosen after the other window drew last", [&] {
             auto sub = openPanel();
             const SDL_Point row = rowPoint(*sub, 0);
             pushButton(fixture, *screen, true, row.x, row.y);
             runFor(fixture, 17);
             engine().setCurrentScreen(other);
             pushButton(fixture, *screen, false, row.x, row.y);
         } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pushFocusGained(*screen);
        runFor(fixture, 30);
        engine().setCurrentScreen(screen);
        engine().getEditTextMenu()->show(10, 40);
        runFor(fixture, 30);
        auto parent = openPanel();
        ASSERT_NE(parent, nullptr);
        const SDL_Point row = rowPoint(*parent, 0);
        click(fixture, *screen, row.x, row.y);
        runFor(fixture, 30);
        ASSERT_NE(openPanel(), parent) << "the sub-menu opened";
        ASSERT_EQ(menusOn(*screen), 2);
        c.close();
        runFor(fixture, 50);
        EXPECT_EQ(engine().popup, nullptr);
        EXPECT_EQ(menusOn(*screen), 0);
        EXPECT_EQ(menusOn(*other), 0);
    }
    std::filesystem::create_directories(outputDir("sui_menus"));
    EXPECT_TRUE(screenshot(*screen, outputDir("sui_menus") + "/closed-beside-another-window.png"));
}

// Opening a window with a menu makes that menu the application's menu bar; there is no system
// application menu on this platform, so the bar holds the description's menus alone (no second
// Quit beside the application's own).
TEST_F(sui_menus, openingTheWindowInstallsItsMenuAsTheBarWithNothingAdded)
{
    auto screen = openWindow();
    PopupMenu* main = menu("mainMenu");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(PopupMenuImpl::mainMenu(), &main->getImpl());
    const auto& natives = main->getImpl().nativeItems();
    ASSERT_FALSE(natives.empty());
    EXPECT_EQ(natives.front().title, "File");
    EXPECT_EQ(bar()->entryCount(), 2u);
    for (const auto& native : natives)
        EXPECT_NE(native.title, "Tarnivell 3D");
}

TEST_F(sui_menus, screenWithMenuBarLabelsAndImagesIsSavedAsScreenshot)
{
    auto screen = openWindow();
    auto darkIn = [&](const Widget& w) {
        int n = 0;
        for (int y = static_cast<int>(w.screenPos.y); y < static_cast<int>(w.screenPos.y + w.size.y); ++y)
            for (int x = static_cast<int>(w.screenPos.x); x < static_cast<int>(w.screenPos.x + w.size.x); ++x)
                if ((pixelAt(*screen, x, y) & 0xFF) < 0x80)
                    ++n;
        return n;
    };
    // The window as it opens: menu bar, both labels, the pictures.
    std::string png = outputDir("sui_menus") + "/window.png";
    ASSERT_TRUE(screenshot(*screen, png));
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(darkIn(*bar()), 10);
    EXPECT_GT(darkIn(*widgets["greeting"]), 20);
    EXPECT_GT(darkIn(*widgets["literal"]), 20);
    auto wide = widgets["wide"];
    EXPECT_EQ(wide->size, CIwFVec2(100, 25));
    EXPECT_EQ(pixelAt(*screen, static_cast<int>(wide->screenPos.x) + 50, static_cast<int>(wide->screenPos.y) + 10) & 0xFFFFFF, 0xD67914u);

    // In Korean, the greeting through the outline font of the language, the rest through the
    // system font.
    ASSERT_TRUE(engine().changeLanguageAndFont("ko", false));
    auto* greeting = widgets.findWidget<TextLabel>("greeting");
    greeting->setFont(engine().getFtglFont());
    screen->reloadTexts();
    screen->invalidate();
    runFor(fixture, 100);
    png = outputDir("sui_menus") + "/window-ko.png";
    ASSERT_TRUE(screenshot(*screen, png));
    EXPECT_GT(darkIn(*bar()), 10);
    EXPECT_GT(darkIn(*widgets["greeting"]), 20);
    ASSERT_TRUE(engine().changeLanguageAndFont("en", false));
    screen->reloadTexts();
    screen->invalidate();
    runFor(fixture, 100);

    // With the File menu open.
    SDL_Point p = entryPoint(0);
    click(fixture, *screen, p.x, p.y);
    runFor(fixture, 50);
    auto panel = openPanel();
    ASSERT_NE(panel, nullptr);
    png = outputDir("sui_menus") + "/menubar.png";
    ASSERT_TRUE(screenshot(*screen, png));
    EXPECT_GT(darkIn(*panel), 40);
}

// Contrast ratio of two colours as read back (red in the low byte), by their relative luminance.
double menuContrast(uint32_t a, uint32_t b)
{
    return t3dtest::contrastRatio(t3dtest::srgbOfPixel(a), t3dtest::srgbOfPixel(b));
}

// The shared menu-bar template follows the chosen theme, and so do the menus the bar opens. The
// row under the pointer stands clearly off the menu in either theme (a dark theme needs a larger
// step than a light one to be seen as well), and its title and shortcut stay legible on it.
TEST(sui_menus_theme, menuBarTemplateAndItsMenusFollowTheTheme)
{
    struct Case {
        const char* theme;
        uint32_t face;  // as read back: red in the low byte
        double rowStep;  // least contrast of the row under the pointer against the menu
        uint32_t row;  // the light theme's row as it was; 0: any
    };
    for (const Case& c : { Case { "dark", 0x312A26u, 1.5, 0 }, Case { "light", 0xFFFFFFu, 1.1, 0xFAF0E6u } }) {
        SCOPED_TRACE(c.theme);
        EngineFixture fixture(resourcesDir());
        engine().setBaseFontDir(menusFontsDir());
        engine().changeLanguageAndFont("en", false);
        WidgetsMap widgets;
        SuiModuleCache modules;
        const std::string path = t3dtest::fixture("sui/widgets/darkmenu.json");
        SuiFile file(path.c_str());
        file.themeName = c.theme;
        ASSERT_TRUE(file.load(modules, &widgets));
        auto screen = std::dynamic_pointer_cast<Screen>(widgets["main"]);
        ASSERT_TRUE(screen);
        screen->open();
        engine().addScreen(screen);
        screen->show();
        pushFocusGained(*screen);
        runFor(fixture, 100);
        auto* bar = widgets.findWidget<MenuBar>("menuBar");
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->entryCount(), 1u);
        bar->openEntry(0);
        runFor(fixture, 50);
        auto panel = std::dynamic_pointer_cast<MenuPanel>(engine().popup);
        ASSERT_TRUE(panel);
        ASSERT_TRUE(screenshot(*screen, outputDir("sui_menus") + "/menubar-" + c.theme + ".png"));
        EXPECT_EQ(pixelAt(*screen, 300, 4) & 0xFFFFFF, c.face);
        EXPECT_EQ(pixelAt(*screen, static_cast<int>(panel->screenPos.x + panel->size.x) - 10,
                      static_cast<int>(panel->screenPos.y) + 2) & 0xFFFFFF,
            c.face);

        // The pointer on the row: its face, and the most legible pixel of its title (left) and of
        // its shortcut (right end).
        const int x0 = static_cast<int>(panel->screenPos.x), y0 = static_cast<int>(panel->screenPos.y);
        pushMotion(*screen, x0 + 40, y0 + 18);
        runFor(fixture, 50);
        ASSERT_EQ(panel->hoveredRow(), 0);
        ASSERT_TRUE(screenshot(*screen, outputDir("sui_menus") + "/menu-row-" + c.theme + ".png"));
        const uint32_t row = pixelAt(*screen, x0 + 10, y0 + 18) & 0xFFFFFF;
        EXPECT_GE(menuContrast(row, c.face), c.rowStep) << std::hex << row;
        if (c.row) {
            EXPECT_EQ(row, c.row);
        }
        auto bestText = [&](int from, int to) {
            double best = 0;
            for (int y = y0 + 8; y < y0 + 28; ++y)
                for (int x = x0 + from; x < x0 + to; ++x)
                    best = std::max(best, menuContrast(pixelAt(*screen, x, y) & 0xFFFFFF, row));
            return best;
        };
        const int w = static_cast<int>(panel->size.x);
        EXPECT_GE(bestText(30, 60), 4.5) << "title";
        EXPECT_GE(bestText(w - 45, w - 10), 4.5) << "shortcut";
        engine().hidePopup();
    }
}

}  // namespace
