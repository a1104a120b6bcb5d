#pragma once

// The whole main window for tests: a private home, the engine on the repository's resources with
// the English texts, the workspace panels' classes registered as the application registers them,
// and a main screen initialised from the real main UI file, shown in its own off-screen window.
// File dialogs and message boxes are scripted.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/Cloud.h"
#include "app/DesignScreen.h"
#include "app/IObjectTabBar.h"
#include "app/Y3DCloudMan.h"
#include "app/Y3DSettings.h"
#include "graphics/AlertSink.h"
#include "model/SR3DmeshPool.h"
#include "panels/PanelClasses.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"
#include "sui/platform/NfdScript.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/app/BoxObj.h"
#include "tests/app/FirstStartAnswers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace apptest {

class MainWindow {
public:
    // firstStartAnswered: the user answered the start-up questions in an earlier run (consent
    // given, licence agreed, updates just checked), so start shows the main window at once.
    // width and height, when given, make the main window that size (the display is made to fit).
    // scriptedAlerts false: alerts go to the registered presenter, as in the application.
    explicit MainWindow(const std::string& startFile = std::string(), const char* importType = nullptr,
        bool firstStartAnswered = true, int width = 0, int height = 0, bool scriptedAlerts = true)
    {
        if (!scriptedAlerts)
            gfx::AlertSink::setScripted(false);
        if (width > 0 && height > 0) {
            sui::engine().usableWidth = 2 * width - 800;
            sui::engine().usableHeight = 2 * height - 600;
        }
        const char* bin = std::getenv("T3D_BINARY_DIR");
        sui::engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
        sui::engine().changeLanguageAndFont("en", false);
        registerPanelClasses();
        SR3Dcanvas::registerWidgetClasses();
        sui::PopupMenu::installMenuBuilder();
        shared = home.dataHome() + "/tarnivelle";
        filesystem::path(shared).mkdirp();
        settings = std::make_unique<Y3DSettings>(filesystem::path(shared));
        cloud = std::make_unique<Cloud>(filesystem::path(shared), cloudMan);
        screen = std::make_shared<DesignScreen>(*cloud, *settings);
        if (firstStartAnswered)
            answerFirstStart(*settings, screen->getDataFolder());
        std::string file = startFile;
        widgets = screen->init(modules, file, importType);
        screen->start();
        sui::engine().addScreen(screen);
        sui::engine().setCurrentScreen(screen);
        sui::testkit::runFor(fixture, 200);
        // The start-up file is read on the turn after the window's first frame.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (screen->startupFilePending && std::chrono::steady_clock::now() < until) {
            sui::engine().step();
            sui::testkit::runFor(fixture, 20);
        }
        openedFile = screen->startupFile;
    }
    ~MainWindow()
    {
        if (screen)
            sui::engine().removeScreen(screen);
        screen.reset();
    }

    SR3Dcanvas& canvas() { return *screen->canvas(); }
    SRscene& scene() { return *screen->canvas()->currentScene(); }
    IObjectTabBar* tabs() { return screen->tabBar; }
    std::vector<std::string> tabNames() { return screen->tabDisplayNames(); }
    // Writes an OBJ box into the scratch folder and returns its path.
    std::string writeObj(const std::string& name, float size = 20.0f)
    {
        return dir.write(name, boxObj(size));
    }
    // The texts of the "OpenRecent" items other than the placeholder.
    std::vector<std::string> recentMenuTexts()
    {
        std::vector<std::string> texts;
        for (const auto& item : screen->openRecentMenu->getItems())
            if (item && item != screen->emptyListItem)
                texts.push_back(item->getText());
        return texts;
    }
    // The paths those items open: each item is named by its path.
    std::vector<std::string> recentMenuPaths()
    {
        std::vector<std::string> paths;
        for (const auto& item : screen->openRecentMenu->getItems())
            if (item && item != screen->emptyListItem)
                paths.push_back(item->getName());
        return paths;
    }
    // Chooses an item of a menu as the native menu bar would.
    void choose(sui::PopupMenu* menu, const std::string& id)
    {
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(sui::testkit::chooseMenuItem(*menu, id)) << id;
    }

    t3dtest::IsolatedHome home;
    t3dtest::TempDir dir;
    sui::testkit::EngineFixture fixture { sui::testkit::resourcesDir() };
    gfx::ScopedAlertScript alerts;
    sui::nfd::ScopedNfdScript dialogs;
    std::string shared;
    Y3DCloudMan cloudMan;
    std::unique_ptr<Y3DSettings> settings;
    std::unique_ptr<Cloud> cloud;
    std::map<std::string, sui::SuiModule> modules;
    std::shared_ptr<DesignScreen> screen;
    sui::WidgetsMap widgets;
    std::string openedFile;
};

}  // namespace apptest
