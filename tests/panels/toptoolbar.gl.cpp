// The top tool bar on the real main window: the mode switch into print mode and back, the store
// button that opens the store only on a press and release on itself, the view and edit icons on
// the current scene, their clones in the more-tools pop-up, and the more-tools separators.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "panels/TopToolbar.h"
#include "scene/SRscene.h"
#include "sui/MoreButton.h"
#include "sui/SelectionList.h"
#include "tests/panels/MainWindowFixture.h"

using namespace sui;
using panelstest::midX;
using panelstest::midY;
using panelstest::FakeBrowser;

namespace {

class TopToolbarTest : public ::testing::Test {
protected:
    TopToolbar* bar() const { return w.widget<TopToolbar>("topToolbar"); }
    Widget* item(const char* name) const { return w.child("panelsToolbar", name); }
    Widget* icon(const char* name) const { return w.child("topIconBtns", name); }
    Widget* iconBtns() const { return w.child("topToolbar", "iconBtns"); }

    FakeBrowser browser;
    panelstest::MainWindow w;
};

void countClick(Event& event) { ++*static_cast<int*>(event.data); }

}  // namespace

TEST_F(TopToolbarTest, theModeSwitchEntersPrintModeAndDesignModeAndTheBarIsSaved)
{
    ASSERT_TRUE(bar());
    ASSERT_EQ(bar()->designScreen, w.screen.get());
    ASSERT_TRUE(bar()->panelsToolbar);
    EXPECT_TRUE(w.save("panels_toptoolbar", "design.png"));
    w.click(*item("printButton"));
    EXPECT_TRUE(w.screen->isPrintMode());
    EXPECT_EQ(iconBtns()->visibility, Collapsed);
    w.frames(4);
    EXPECT_TRUE(w.save("panels_toptoolbar", "print.png"));
    w.click(*item("designButton"));
    EXPECT_FALSE(w.screen->isPrintMode());
    EXPECT_EQ(iconBtns()->visibility, sui::Visible);
}

TEST_F(TopToolbarTest, theStoreOpensOnlyOnAPressAndReleaseOnItselfAndSendsNoClick)
{
    Widget* store = item("storeButton");
    ASSERT_TRUE(store);
    int clicks = 0;
    store->addListener(EventCode::Click, &countClick, &clicks);
    // Pressed on the store, released on the design button; then the other way round.
    w.press(*store);
    w.moveTo(*item("designButton"));
    w.release(*item("designButton"));
    w.press(*item("designButton"));
    w.moveTo(*store);
    w.release(*store);
    EXPECT_EQ(browser.opened(std::chrono::milliseconds(300)), "");
    // A whole click opens the store once, and no click event follows its release.
    w.click(*store);
    browser.waitForOpened(1);
    // A moment more for a second one, which must not come.
    const std::string opened = browser.opened(std::chrono::milliseconds(300));
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
    EXPECT_EQ(opened.rfind("https://", 0), 0u) << opened;
    EXPECT_EQ(clicks, 0);
    // The store leaves the mode as it was.
    EXPECT_FALSE(w.screen->isPrintMode());
    EXPECT_EQ(iconBtns()->visibility, sui::Visible);
}

TEST_F(TopToolbarTest, viewIconsActOnTheCurrentSceneAsTheyGoDown)
{
    SRscene& scene = w.scene();
    w.press(*icon("orthoBtn"));
    EXPECT_TRUE(scene.orthographic);
    w.release(*icon("orthoBtn"));
    w.click(*icon("perspBtn"));
    EXPECT_FALSE(scene.orthographic);
    // Wireframe on takes the solid drawing's place; solid on draws both.
    w.click(*icon("wireframeBtn"));
    EXPECT_TRUE(scene.wireframeShown);
    EXPECT_FALSE(scene.solidShown);
    w.click(*icon("solidBtn"));
    EXPECT_TRUE(scene.wireframeShown);
    EXPECT_TRUE(scene.solidShown);
    const float distance = scene.cameraDistance;
    w.click(*icon("zoomInBtn"));
    w.frames(12);
    EXPECT_FLOAT_EQ(scene.cameraDistance, distance + 10.0f);
    w.click(*icon("zoomOutBtn"));
    w.frames(12);
    EXPECT_FLOAT_EQ(scene.cameraDistance, distance);
    w.click(*icon("panBtn"));
    EXPECT_TRUE(w.screen->canvasWidget->panMode);
}

TEST_F(TopToolbarTest, anIconCloneInTheMoreToolsPopUpActsLikeTheIconOnTheBar)
{
    auto* popup = w.widget<Container>("moreTools");
    ASSERT_TRUE(popup);
    std::shared_ptr<Widget> clone = icon("orthoBtn")->clone();
    clone->name = "orthoBtn";
    popup->addChild(clone);
    TouchEvent press(EventCode::Press, 0, 0, 0.0f, nullptr, 1);
    press.source = clone.get();
    popup->dispatch(press, Event::Bubbling);
    EXPECT_TRUE(w.scene().orthographic);
    // A press on the bar that hits no icon runs no command.
    TouchEvent background(EventCode::Press, 0, 0, 0.0f, nullptr, 1);
    background.source = bar();
    bar()->dispatch(background, Event::AtTarget);
    EXPECT_TRUE(w.scene().orthographic);
}

TEST_F(TopToolbarTest, onlyAWidgetNamedSepSeparatesTheMoreToolsIcons)
{
    const std::pair<const char*, bool> cases[] = { { "sep", true }, { "Sep", false }, { "sep2", false }, { "", false },
                                                   { "separator", false } };
    for (auto [name, separates] : cases) {
        Widget widget;
        widget.name = name;
        EXPECT_EQ(TopToolbar::isSeparator(&widget), separates) << name;
    }
    EXPECT_FALSE(TopToolbar::isSeparator(nullptr));
    auto* more = w.widget<MoreButton>("moreToolsButton");
    ASSERT_TRUE(more);
    Widget sep;
    sep.name = "sep";
    EXPECT_TRUE(more->isSeparator(&sep));
}
