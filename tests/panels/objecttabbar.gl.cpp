// The scene tab bar on the main window: one tab per scene labelled "Untitled" and the scene
// number, selecting a tab makes its scene current, the last tab never closes, closing the selected
// tab selects the last one, a cancelled save question keeps the tab, the new tab button opens a
// scene without ever being selected, and the row scrolls only when the tabs do not fit.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/SDLwindow.h"
#include "panels/ObjectTabBar.h"
#include "sui/Engine.h"
#include "sui/TextLabel.h"
#include "tests/app/MainWindowKit.h"
#include "tests/panels/PanelsTestKit.h"

using AppMainWindow = apptest::MainWindow;
using panelstest::midX;
using panelstest::midY;

namespace {

// The buttons of a Yes/No/Cancel question.
constexpr int kObjecttabbarNoButton = 1;
constexpr int kCancelButton = 2;

ObjectTabBar* barOf(AppMainWindow& w) { return dynamic_cast<ObjectTabBar*>(w.screen->objectTabBar); }

sui::Widget* tab(ObjectTabBar* bar, const char* name) { return bar->findWidgetByName(name).get(); }

sui::Widget* closeButtonOf(sui::Widget* tab)
{
    auto* item = dynamic_cast<sui::Container*>(tab);
    return item ? item->findWidgetByName("closeTabButton").get() : nullptr;
}

void pressAndRelease(AppMainWindow& w, sui::Widget* target, uint8_t button)
{
    sui::testkit::pushButton(w.fixture, *w.screen, true, midX(*target), midY(*target), button);
    sui::testkit::runFor(w.fixture, 34);
    sui::testkit::pushButton(w.fixture, *w.screen, false, midX(*target), midY(*target), button);
    sui::testkit::runFor(w.fixture, 34);
}

}  // namespace

TEST(PanelsObjectTabBar, TabsAreNamedAfterTheirScenes)
{
    AppMainWindow w;
    ObjectTabBar* bar = barOf(w);
    ASSERT_NE(bar, nullptr) << "registered under \"ObjectTabBar\"";
    EXPECT_EQ(bar->getAllTabsDisplayNames(), (std::vector<std::string> { "Untitled1" }));
    EXPECT_EQ(bar->getSelectedTabName(), "0");
    ASSERT_NE(bar->newTabButton, nullptr);
    EXPECT_EQ(bar->newTabButton->parent, bar->tabBarContainer) << "the new tab button stays beside the row, never scrolled away";

    // New tabs count on from the smallest number no tab shows, whatever their scene ids.
    bar->createTab(4);
    EXPECT_EQ(bar->getSelectedTabName(), "4");
    EXPECT_EQ(bar->getSelectedTabDisplayName(), "Untitled2");
    bar->createTab(9);
    EXPECT_EQ(bar->getSelectedTabDisplayName(), "Untitled3");
    ASSERT_TRUE(bar->selectTab("4", false));
    bar->renameSelectedTab("Untitled2 copy", nullptr);
    bar->createTab(10);
    EXPECT_EQ(bar->getSelectedTabDisplayName(), "Untitled2") << "a number free again is used again";

    bar->renameSelectedTab("Bracket", "/home/me/Bracket.y3d");
    EXPECT_EQ(bar->getSelectedTabDisplayName(), "Bracket");
    EXPECT_EQ(bar->selectedItem->toolTip, "/home/me/Bracket.y3d");
}

TEST(PanelsObjectTabBar, SelectingATabMakesItsSceneCurrent)
{
    AppMainWindow w;
    w.screen->newFile();
    w.screen->newFile();
    ASSERT_EQ(w.canvas().currentScene()->sceneId, 2);
    ObjectTabBar* bar = barOf(w);
    sui::testkit::click(w.fixture, *w.screen, midX(*tab(bar, "0")) - 20, midY(*tab(bar, "0")));
    sui::testkit::runFor(w.fixture, 34);
    EXPECT_EQ(bar->getSelectedTabName(), "0");
    EXPECT_EQ(w.canvas().currentScene()->sceneId, 0);
}

TEST(PanelsObjectTabBar, TheLastTabNeverCloses)
{
    AppMainWindow w;
    ObjectTabBar* bar = barOf(w);
    bar->closeCurrentTab();
    w.choose(w.screen->fileMenu, "CloseTab");
    pressAndRelease(w, closeButtonOf(tab(bar, "0")), SDL_BUTTON_LEFT);
    pressAndRelease(w, tab(bar, "0"), SDL_BUTTON_MIDDLE);
    EXPECT_EQ(bar->getAllTabsDisplayNames().size(), 1u);
    EXPECT_EQ(w.canvas().sceneList().size(), 1u);
    // So the only tab offers no close button; with a second tab both do, and closing one hides
    // the button of the one left.
    EXPECT_FALSE(closeButtonOf(tab(bar, "0"))->isDrawn());
    w.screen->newFile();
    sui::testkit::runFor(w.fixture, 68);
    EXPECT_TRUE(closeButtonOf(tab(bar, "0"))->isReallyVisible());
    EXPECT_TRUE(closeButtonOf(tab(bar, "1"))->isReallyVisible());
    pressAndRelease(w, closeButtonOf(tab(bar, "1")), SDL_BUTTON_LEFT);
    sui::testkit::runFor(w.fixture, 68);
    ASSERT_EQ(bar->getAllTabsDisplayNames().size(), 1u);
    EXPECT_FALSE(closeButtonOf(tab(bar, "0"))->isDrawn());
}

TEST(PanelsObjectTabBar, ClosingTheSelectedTabSelectsTheLastOne)
{
    AppMainWindow w;
    w.screen->newFile();
    w.screen->newFile();
    ObjectTabBar* bar = barOf(w);
    ASSERT_TRUE(bar->selectTab("0", true));

    pressAndRelease(w, closeButtonOf(tab(bar, "0")), SDL_BUTTON_LEFT);

    EXPECT_EQ(bar->getAllTabsDisplayNames(), (std::vector<std::string> { "Untitled2", "Untitled3" }));
    EXPECT_EQ(bar->getSelectedTabName(), "2");
    EXPECT_EQ(w.canvas().currentScene()->sceneId, 2);

    // A middle click closes the tab under the pointer.
    pressAndRelease(w, tab(bar, "1"), SDL_BUTTON_MIDDLE);
    EXPECT_EQ(bar->getAllTabsDisplayNames(), (std::vector<std::string> { "Untitled3" }));
}

TEST(PanelsObjectTabBar, ACancelledSaveQuestionKeepsTheTab)
{
    AppMainWindow w;
    const std::string path = w.writeObj("box.obj");
    ASSERT_TRUE(w.screen->openSceneFromHD(path.c_str(), true, nullptr));
    ObjectTabBar* bar = barOf(w);
    gfx::AlertSink::pushAnswer(kCancelButton);
    bar->closeCurrentTab();
    EXPECT_EQ(bar->getAllTabsDisplayNames(), (std::vector<std::string> { "Untitled1", "box" }));
    EXPECT_EQ(bar->getSelectedTabName(), "1");
    EXPECT_EQ(w.canvas().sceneList().size(), 2u);
}

TEST(PanelsObjectTabBar, TheNewTabButtonOpensASceneAndIsNeverSelected)
{
    AppMainWindow w;
    ObjectTabBar* bar = barOf(w);
    pressAndRelease(w, bar->newTabButton.get(), SDL_BUTTON_LEFT);
    EXPECT_EQ(bar->getAllTabsDisplayNames(), (std::vector<std::string> { "Untitled1", "Untitled2" }));
    EXPECT_EQ(bar->getSelectedTabName(), "1");
    EXPECT_EQ(w.canvas().sceneList().size(), 2u);
    EXPECT_EQ(w.scene().storagePath.str(), "Untitled2");
}

TEST(PanelsObjectTabBar, TheRowScrollsOnlyWhenTheTabsDoNotFit)
{
    AppMainWindow w;
    ObjectTabBar* bar = barOf(w);
    sui::testkit::runFor(w.fixture, 100);
    EXPECT_EQ(bar->scrollLeftButton->visibility, sui::Collapsed);
    EXPECT_EQ(bar->scrollRightButton->visibility, sui::Collapsed);

    const std::string path = w.writeObj("Bracket.obj");
    ASSERT_TRUE(w.screen->openSceneFromHD(path.c_str(), true, nullptr));
    w.screen->newFile();
    ASSERT_TRUE(bar->selectTab("1", true));
    sui::testkit::runFor(w.fixture, 100);
    const std::string dir = sui::testkit::outputDir("panels_objecttabbar");
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/three_tabs.png"));

    ASSERT_TRUE(bar->selectTab("2", true));
    while (bar->scrollMin.x == 0.0f && bar->children.size() < 40) {
        w.screen->newFile();
        sui::testkit::runFor(w.fixture, 17);
    }
    ASSERT_LT(bar->scrollMin.x, 0.0f) << "the row became wider than its space";
    for (int i = 0; i < 6; ++i)
        w.screen->newFile();
    EXPECT_FLOAT_EQ(bar->scroll.x, bar->scrollMin.x) << "the new tab, the last, is in view";
    // Each button only where a tab is cut or hidden: the last tab is whole, so no ">", and the
    // row keeps its place for it.
    EXPECT_EQ(bar->scrollLeftButton->visibility, sui::Visible);
    EXPECT_EQ(bar->scrollRightButton->visibility, sui::Hidden);
    sui::testkit::runFor(w.fixture, 100);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/many_tabs.png"));

    // Holding "<" brings one hidden tab after another into view: one at the press, the next
    // after a pause and then more at a steady pace, until it is released.
    sui::Widget* left = bar->scrollLeftButton.get();
    auto tabAtStart = [&] {
        for (const auto& child : bar->children)
            if (std::abs(child->pos.x + bar->scroll.x - bar->pos.x) < 0.5f)
                return child.get();
        return static_cast<sui::Widget*>(nullptr);
    };
    sui::testkit::pushButton(w.fixture, *w.screen, true, midX(*left), midY(*left));
    sui::testkit::runFor(w.fixture, 17, 17);
    const float once = bar->scroll.x;
    EXPECT_GT(once, bar->scrollMin.x) << "the press scrolls at once";
    sui::testkit::runFor(w.fixture, 300, 17);
    EXPECT_FLOAT_EQ(bar->scroll.x, once) << "a pause before the press repeats";
    sui::testkit::runFor(w.fixture, 300, 17);
    const float held = bar->scroll.x;
    EXPECT_GT(held, once) << "held, it repeats";
    EXPECT_LT(held, 0.0f) << "still short of the start";
    EXPECT_NE(tabAtStart(), nullptr) << "each step ends with a whole tab at the row's start";
    sui::testkit::pushButton(w.fixture, *w.screen, false, midX(*left), midY(*left));
    sui::testkit::runFor(w.fixture, 500);
    EXPECT_FLOAT_EQ(bar->scroll.x, held) << "releasing stops at once";
    EXPECT_EQ(bar->scrollLeftButton->visibility, sui::Visible) << "tabs on both sides";
    EXPECT_EQ(bar->scrollRightButton->visibility, sui::Visible);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/many_tabs_midway.png"));

    // At the start the first tab is whole: no "<".
    sui::testkit::pushButton(w.fixture, *w.screen, true, midX(*left), midY(*left));
    EXPECT_TRUE(sui::testkit::runUntil(w.fixture, [&] { return bar->scroll.x == 0.0f; }, 5000, 17))
        << "held, it goes on to the start";
    sui::testkit::pushButton(w.fixture, *w.screen, false, midX(*left), midY(*left));
    sui::testkit::runFor(w.fixture, 100);
    ASSERT_FLOAT_EQ(bar->scroll.x, 0.0f);
    EXPECT_EQ(bar->scrollLeftButton->visibility, sui::Hidden);
    EXPECT_EQ(bar->scrollRightButton->visibility, sui::Visible);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/many_tabs_start.png"));
}

TEST(PanelsObjectTabBar, AnsweringNoClosesTheTabWithoutSaving)
{
    AppMainWindow w;
    const std::string path = w.writeObj("box.obj");
    ASSERT_TRUE(w.screen->openSceneFromHD(path.c_str(), true, nullptr));
    ObjectTabBar* bar = barOf(w);
    gfx::AlertSink::pushAnswer(kObjecttabbarNoButton);
    bar->closeCurrentTab();
    EXPECT_EQ(bar->getAllTabsDisplayNames(), (std::vector<std::string> { "Untitled1" }));
    EXPECT_TRUE(sui::nfd::NfdScript::takeRequests().empty()) << "no save dialog";
    EXPECT_EQ(w.canvas().currentScene()->sceneId, 0);
}

// Fifteen tabs in a window of 1024 x 700: the selected tab is always wholly in view, whichever
// way it was chosen, the new tab button stays visible, and a long name is cut short with an
// ellipsis before the close button. Saved as test-output/panels_objecttabbar/fifteen_tabs_1024.png.
TEST(PanelsObjectTabBar, FifteenTabsAtTheSmallestWindowKeepTheActiveTabAndThePlusInView)
{
    AppMainWindow w(std::string(), nullptr, true, 1024, 700);
    ASSERT_EQ(w.screen->getWindow()->getWidth(), 1024);
    ASSERT_FLOAT_EQ(w.screen->size.x, 1024.0f);
    ObjectTabBar* bar = barOf(w);
    while (bar->tabCount() < 15)
        w.screen->newFile();
    sui::testkit::runFor(w.fixture, 100);
    ASSERT_LT(bar->scrollMin.x, 0.0f) << "fifteen tabs do not fit";

    auto inView = [&](const sui::Widget& tab) {
        return tab.screenPos.x >= bar->screenPos.x - 0.5f && tab.screenPos.x + tab.size.x <= bar->screenPos.x + bar->size.x + 0.5f;
    };
    auto plusShown = [&] {
        const sui::Widget& plus = *bar->newTabButton;
        return plus.isDrawn() && plus.size.x > 0 && plus.screenPos.x >= 0 && plus.screenPos.x + plus.size.x <= 1024.0f;
    };
    EXPECT_TRUE(plusShown());
    EXPECT_TRUE(inView(*bar->selectedItem)) << "the newest tab";
    EXPECT_EQ(bar->getSelectedTabDisplayName(), "Untitled15") << "numbered in sequence";

    // Chosen from the program (File > Close elsewhere, a scene opened) and by Ctrl+Tab.
    ASSERT_TRUE(bar->selectTab("0", true));
    sui::testkit::runFor(w.fixture, 50);
    EXPECT_TRUE(inView(*bar->selectedItem)) << "the first tab, scrolled back to";
    EXPECT_EQ(w.canvas().currentScene()->sceneId, 0);
    for (int i = 0; i < 15; ++i) {
        sui::testkit::pushKey(*w.screen, SDLK_TAB, KMOD_LCTRL);
        sui::testkit::runFor(w.fixture, 34);
        ASSERT_TRUE(bar->selectedItem);
        EXPECT_EQ(bar->getSelectedTabName(), std::to_string(w.canvas().currentScene()->sceneId));
        EXPECT_TRUE(inView(*bar->selectedItem)) << "after Ctrl+Tab " << i + 1;
    }

    // A long name is shown shortened, with the whole name kept.
    const std::string longName = "A bracket for the shelf in the workshop, second try";
    bar->renameSelectedTab(longName, nullptr);
    sui::testkit::runFor(w.fixture, 50);
    auto* label = dynamic_cast<sui::TextLabel*>(dynamic_cast<sui::Container*>(bar->selectedItem.get())->findWidgetByName("label").get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(bar->getSelectedTabDisplayName(), longName);
    const std::string shown = label->getShownText();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6") << shown;
    EXPECT_LT(shown.size(), longName.size());
    sui::Widget* close = closeButtonOf(bar->selectedItem.get());
    EXPECT_LE(label->screenPos.x + label->size.x, close->screenPos.x) << "the label ends before the close button";
    EXPECT_TRUE(plusShown());

    const std::string dir = sui::testkit::outputDir("panels_objecttabbar");
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/fifteen_tabs_1024.png"));
}

// A tab the row's left edge cuts still shows the end of its title beside its close button, not a
// bare "×": the title slides towards the button as the edge hides the tab. Saved as
// test-output/panels_objecttabbar/cut_tab.png.
TEST(PanelsObjectTabBar, ATabCutByTheLeftEdgeShowsTheEndOfItsTitle)
{
    AppMainWindow w;
    ObjectTabBar* bar = barOf(w);
    while (bar->tabCount() < 16)
        w.screen->newFile();
    // A tab that stays in view while the row is scrolled near its start.
    ASSERT_TRUE(bar->selectTab("3", true));
    sui::testkit::runFor(w.fixture, 100);
    ASSERT_LT(bar->scrollMin.x, 0.0f) << "sixteen tabs do not fit";
    sui::Widget* first = tab(bar, "0");
    sui::Widget* close = closeButtonOf(first);
    auto* label = dynamic_cast<sui::TextLabel*>(dynamic_cast<sui::Container*>(first)->findWidgetByName("label").get());
    ASSERT_TRUE(close && label);
    std::string shown = label->getShownText();
    const float textWidth = label->measure(shown, CIwFVec2(1e6f, 1e6f), 1).x;
    ASSERT_LT(textWidth, label->size.x - 20.0f) << "a short title, with room after it";

    // The row scrolled so that the first tab shows so many pixels before its close button.
    struct Case {
        float beforeClose;
        float textAtLeast;  // pixels of the title in view
    } cases[] = { { 20.0f, 12.0f }, { 60.0f, 50.0f }, { 100.0f, 54.0f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beforeClose);
        const float hidden = close->pos.x - first->pos.x - c.beforeClose;
        bar->scroll.x = bar->pos.x - first->pos.x - hidden;
        // A frame drawn now: the places measured are those on the screen.
        sui::engine().nextFrameTime = 0;
        sui::engine().runOnce(true);
        const float rowLeft = bar->screenPos.x;
        ASSERT_NEAR(close->screenPos.x - rowLeft, c.beforeClose, 1.0f) << "the row stayed where it was put";
        const float textLeft = label->screenPos.x, textRight = textLeft + textWidth;
        const float inView = std::max(0.0f, textRight - std::max(textLeft, rowLeft));
        EXPECT_GE(inView, c.textAtLeast) << "title from " << textLeft << " to " << textRight << ", row from " << rowLeft;
        EXPECT_LE(textRight, close->screenPos.x + 0.5f) << "the title stays before the close button";
        if (c.beforeClose == 20.0f) {
            EXPECT_TRUE(sui::testkit::screenshot(*w.screen, sui::testkit::outputDir("panels_objecttabbar") + "/cut_tab.png"));
        }
    }
    bar->scroll.x = 0.0f;
    sui::engine().nextFrameTime = 0;
    sui::engine().runOnce(true);
    EXPECT_FLOAT_EQ(label->drawOffset.x, 0.0f) << "a tab wholly in view shows its title in its place";
}

// A click on "<" or ">" whose press and release come together, before any frame (a quick hand, a
// click made by a tool), scrolls all the same: each click brings the next tab that the row cuts
// or hides on that side wholly into view, so clicks walk the row tab by tab to its end.
TEST(PanelsObjectTabBar, EachQuickClickOnAScrollButtonBringsTheNextTabIntoView)
{
    AppMainWindow w;
    ObjectTabBar* bar = barOf(w);
    while (bar->tabCount() < 16)
        w.screen->newFile();
    sui::testkit::runFor(w.fixture, 100);
    ASSERT_LT(bar->scrollMin.x, 0.0f) << "sixteen tabs do not fit";
    ASSERT_FLOAT_EQ(bar->scroll.x, bar->scrollMin.x) << "the row starts at its end, the newest tab in view";

    struct Case {
        const char* button;
        bool towardsStart;
        bool moveFirst;  // the move to the button comes in the same pass; else the press alone
    } cases[] = { { "<", true, true }, { ">", false, false }, { "<", true, false }, { ">", false, true } };
    const std::string dir = sui::testkit::outputDir("panels_objecttabbar");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.moveFirst ? " with its move" : " without a move"));
        sui::Widget* button = (c.towardsStart ? bar->scrollLeftButton : bar->scrollRightButton).get();
        const float rowStart = bar->screenPos.x, rowEnd = rowStart + bar->size.x;
        int clicks = 0;
        for (; clicks < 40; ++clicks) {
            // The tab the click should bring into view: the nearest one cut or hidden on its side.
            sui::Widget* next = nullptr;
            for (const auto& child : bar->children) {
                const float l = child->screenPos.x, r = l + child->size.x;
                if (c.towardsStart ? l < rowStart - 1.0f && (!next || l > next->screenPos.x)
                                   : r > rowEnd + 1.0f && (!next || l < next->screenPos.x))
                    next = child.get();
            }
            if (!next)
                break;
            ASSERT_TRUE(button->isReallyVisible()) << "a tab lies out of view on the button's side";
            // The pointer rests elsewhere, then the whole click comes in one pass.
            sui::testkit::pushMotion(*w.screen, midX(*button), midY(*button) + 200);
            sui::testkit::runFor(w.fixture, 50);
            const float before = bar->scroll.x;
            if (c.moveFirst) {
                sui::testkit::click(w.fixture, *w.screen, midX(*button), midY(*button));
            } else {
                sui::testkit::pushButton(w.fixture, *w.screen, true, midX(*button), midY(*button));
                sui::testkit::pushButton(w.fixture, *w.screen, false, midX(*button), midY(*button));
            }
            sui::engine().runOnce(true);
            ASSERT_NE(bar->scroll.x, before) << "click " << clicks + 1 << " was lost";
            sui::testkit::runFor(w.fixture, 400);
            EXPECT_GE(next->screenPos.x, rowStart - 0.5f) << "click " << clicks + 1 << ": the next tab is whole";
            EXPECT_LE(next->screenPos.x + next->size.x, rowEnd + 0.5f) << "click " << clicks + 1;
            if (c.towardsStart)
                EXPECT_NEAR(next->screenPos.x, rowStart, 0.5f) << "it comes no further than the row's start";
            else
                EXPECT_NEAR(next->screenPos.x + next->size.x, rowEnd, 0.5f) << "it comes no further than the row's end";
        }
        EXPECT_GE(clicks, 3) << "several tabs lay out of view";
        EXPECT_FLOAT_EQ(bar->scroll.x, c.towardsStart ? 0.0f : bar->scrollMin.x) << "the clicks reached the row's end";
        EXPECT_FALSE(button->isReallyVisible()) << "no tab is out of view on that side any more";
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/quick_clicks_" + (c.towardsStart ? "start" : "end") + ".png"));
    }
}
