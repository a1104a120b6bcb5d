// The container classes without behaviour of their own: the file explorer and the navigation bar,
// made from the class registry and laid out as plain containers, and the design panel that takes
// its grids and panel bar from the main screen's widget map.
#include <gtest/gtest.h>

#include "panels/DesignPanel.h"
#include "panels/EmptyShells.h"
#include "panels/PanelBar.h"
#include "tests/panels/MainWindowFixture.h"

using panelstest::MainWindow;

TEST(PanelsShells, FileExplorerAndNavigationBarAreRegisteredContainers)
{
    MainWindow w;
    for (const char* name : { "FileExplorer", "NavigationBar" }) {
        std::shared_ptr<sui::Widget> made(sui::Engine::createWidget(name));
        auto* shell = dynamic_cast<sui::Container*>(made.get());
        ASSERT_NE(shell, nullptr) << name;
        auto* part = dynamic_cast<MainScreenPart*>(made.get());
        ASSERT_NE(part, nullptr) << name;
        part->init(w.screen.get());
        // Two children laid out one above the other, as a plain vertical container does.
        shell->layout = sui::Vertical;
        shell->width = 200;
        shell->height = 200;
        for (int i = 0; i < 2; ++i) {
            auto child = std::make_shared<sui::Widget>();
            child->width = 50;
            child->height = 30;
            shell->addChild(child);
        }
        auto window = std::make_shared<sui::Screen>();
        window->setWindowWidth(300, sui::Unit::Px);
        window->setWindowHeight(300, sui::Unit::Px);
        window->addChild(made);
        window->open();
        sui::engine().addScreen(window);
        window->show();
        w.frames(3);
        EXPECT_FLOAT_EQ(shell->size.x, 200.0f) << name;
        EXPECT_FLOAT_EQ(shell->children.back()->screenPos.y - shell->children.front()->screenPos.y, 30.0f) << name;
        sui::engine().removeScreen(window);
    }
    std::unique_ptr<sui::Widget> fresh(sui::Engine::createWidget("FileExplorer"));
    EXPECT_EQ(dynamic_cast<FileExplorer&>(*fresh).designScreen, nullptr) << "unset until init";
}

TEST(PanelsShells, DesignPanelTakesItsGridsAndPanelBarFromTheWidgetMap)
{
    MainWindow w;
    DesignPanel panel;
    EXPECT_EQ(panel.init(w.screen.get()), nullptr) << "the main UI file has none of them";
    EXPECT_EQ(panel.designScreen, w.screen.get());
    EXPECT_EQ(panel.shapesGrid, nullptr);
    EXPECT_EQ(panel.snapPointsGrid, nullptr);
    EXPECT_EQ(panel.toolsGrid, nullptr);

    auto grid = std::make_shared<sui::Container>();
    auto bar = std::make_shared<PanelBar>();
    w.screen->widgets["shapesGrid"] = grid;
    w.screen->widgets["toolsGrid"] = grid;
    w.screen->widgets["shapesPanelBar"] = bar;
    EXPECT_EQ(panel.init(w.screen.get()), bar.get());
    EXPECT_EQ(panel.shapesGrid, grid);
    EXPECT_EQ(panel.snapPointsGrid, nullptr);
    EXPECT_EQ(panel.toolsGrid, grid);

    w.screen->widgets["shapesPanelBar"] = grid;
    EXPECT_EQ(panel.init(w.screen.get()), nullptr) << "a widget that is not a panel bar is not taken as one";
    sui::TouchEvent touch(sui::EventCode::Release, 0, 0, 0.0f, nullptr, 1);
    DesignPanel::onShapePanelTouch(touch);
    DesignPanel::onSnapPointsPanelTouch(touch);
    DesignPanel::onToolsPanelTouch(touch);
}
