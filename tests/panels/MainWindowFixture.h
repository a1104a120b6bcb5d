#pragma once

// The whole main window for the tests of its bars: the real main screen on the repository's UI
// file with this folder's classes and the 3D view, in an isolated home. Classes of the later
// folders are stood in by their toolkit bases. The hint cards the scene asks for are recorded.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/Cloud.h"
#include "app/DesignScreen.h"
#include "app/Y3DCloudMan.h"
#include "app/Y3DSettings.h"
#include "panels/PanelClasses.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/app/FirstStartAnswers.h"
#include "tests/panels/PanelsTestKit.h"
#include "tests/sui/ApplicationClasses.h"
#include "tests/support/TestEnvironment.h"

namespace panelstest {

class RecordingScreen : public DesignScreen {
public:
    using DesignScreen::DesignScreen;
    bool showToolInfoNotification(const std::string& name) override
    {
        hints.push_back(name);
        hintShown = true;
        return true;
    }
    void hideToolInfoNotification() override
    {
        hintShown = false;
        DesignScreen::hideToolInfoNotification();
    }
    std::vector<std::string> hints;
    // Whether the last hint shown is still up.
    bool hintShown { false };
};

struct MainWindow {
    static constexpr int kWidth = 1500;
    static constexpr int kHeight = 860;

    // The theme is the one the settings name ("light" or "dark").
    explicit MainWindow(const char* theme = "light")
    {
        const char* bin = std::getenv("T3D_BINARY_DIR");
        sui::engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
        sui::engine().changeLanguageAndFont("en", false);
        // The application's own classes first: the registry answers with the first of a name.
        registerPanelClasses();
        SR3Dcanvas::registerWidgetClasses();
        t3dtest::registerApplicationStandIns();
        sui::PopupMenu::installMenuBuilder();
        std::filesystem::create_directories(home.home() + "/shared");
        settings = std::make_unique<Y3DSettings>(filesystem::path(home.home() + "/shared"));
        settings->theme = theme;
        cloud = std::make_unique<Cloud>(filesystem::path(home.home() + "/shared"), cloudMan);
        screen = std::make_shared<RecordingScreen>(*cloud, *settings);
        // A display that makes the main window wide enough for the dynamic tool bar to show every
        // group without its overflow button.
        sui::engine().usableWidth = 2 * kWidth - 800;
        sui::engine().usableHeight = 2 * kHeight - 600;
        apptest::answerFirstStart(*settings, screen->getDataFolder());
        std::string file;
        screen->init(modules, file, nullptr);
        sui::engine().addScreen(screen);
        screen->start();
        sui::testkit::pushFocusGained(*screen);
        // Typed text reaches the window only while SDL takes text input, as on a desktop.
        SDL_StartTextInput();
        frames(8);
    }
    ~MainWindow()
    {
        sui::engine().removeScreen(screen);
        screen.reset();
    }

    void frames(int n) { sui::testkit::runFor(engine, uint64_t(17 * n)); }
    // The pointer moves onto the widget first, as a user's would.
    void click(const sui::Widget& w)
    {
        sui::testkit::pushMotion(*screen, midX(w), midY(w));
        frames(1);
        sui::testkit::click(engine, *screen, midX(w), midY(w));
        frames(3);
    }
    void press(const sui::Widget& w)
    {
        sui::testkit::pushButton(engine, *screen, true, midX(w), midY(w));
        frames(2);
    }
    void release(const sui::Widget& w)
    {
        sui::testkit::pushButton(engine, *screen, false, midX(w), midY(w));
        frames(2);
    }
    void moveTo(const sui::Widget& w)
    {
        sui::testkit::pushMotion(*screen, midX(w), midY(w));
        frames(2);
    }
    template <class T = sui::Widget>
    T* widget(const char* id) const { return screen->widgets.findWidget<T>(id); }
    // A child of a container of the map, by name.
    sui::Widget* child(const char* container, const char* name) const
    {
        auto* c = widget<sui::Container>(container);
        return c ? c->findWidgetByName(name).get() : nullptr;
    }
    SRscene& scene() const { return *screen->canvasWidget->currentScene(); }
    bool save(const std::string& suite, const std::string& name)
    {
        const std::string folder = sui::testkit::outputDir(suite);
        std::filesystem::create_directories(folder);
        return sui::testkit::screenshot(*screen, folder + "/" + name);
    }

    t3dtest::IsolatedHome home;
    sui::testkit::EngineFixture engine { sui::testkit::resourcesDir() };
    Y3DCloudMan cloudMan;
    std::unique_ptr<Y3DSettings> settings;
    std::unique_ptr<Cloud> cloud;
    std::map<std::string, sui::SuiModule> modules;
    std::shared_ptr<RecordingScreen> screen;
};

}  // namespace panelstest
