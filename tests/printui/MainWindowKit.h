#pragma once

#include <functional>

// The whole main window in the test process: the real main UI file, this folder's and the
// workspace folder's classes (the classes not built yet stood in by their toolkit bases), the
// main screen with its print panel, in design mode. Each test gets a private home folder.

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "cloud/Cloud.h"
#include "app/DesignScreen.h"
#include "app/PrintPanelsManager.h"
#include "app/Y3DCloudMan.h"
#include "app/Y3DSettings.h"
#include "core/filesystem.h"
#include "core/futils.h"
#include "model/SR3DsceneModel.h"
#include "panels/PanelClasses.h"
#include "printui/MultiPrintPanel.h"
#include "printui/PrintUiClasses.h"
#include "scene/OrientationCube.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "shapes/SR3Dshapes.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/printing/AgentHarness.h"
#include "tests/sui/ApplicationClasses.h"
#include "tests/support/TestEnvironment.h"

namespace printuitest {

inline void registerClasses()
{
    registerPanelClasses();
    registerPrintUiClasses();
    if (!sui::Engine::isClassRegistered("SR3Dcanvas"))
        sui::Engine::registerClass<SR3Dcanvas>("SR3Dcanvas");
    if (!sui::Engine::isClassRegistered("OrientationCube"))
        sui::Engine::registerClass<OrientationCube>("OrientationCube");
    t3dtest::registerApplicationStandIns();
}

class MainWindow {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 800;

    // `beforeStart` runs in the private home before the application's parts are made, as files
    // an earlier run left there (a restart).
    explicit MainWindow(const std::function<void(t3dtest::IsolatedHome&)>& beforeStart = {})
    {
        if (beforeStart)
            beforeStart(home);
        const char* bin = std::getenv("T3D_BINARY_DIR");
        sui::engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
        sui::engine().changeLanguageAndFont("en", false);
        registerClasses();
        sui::PopupMenu::installMenuBuilder();
        const std::string shared = (filesystem::path(futils::getSharedAppDataPath()) / futils::appIdentifier).str('/');
        futils::makeSharedDirectory(shared);
        settings = std::make_unique<Y3DSettings>(filesystem::path(shared));
        cloud = std::make_unique<Cloud>(filesystem::path(shared), cloudMan);
        screen = std::make_shared<DesignScreen>(*cloud, *settings);
        // No printer agent in these tests: the jobs are driven by hand.
        screen->printerManager.pollEnabled = false;
        std::map<std::string, sui::SuiModule> modules;
        std::string file;
        screen->init(modules, file, nullptr);
        PrintPanelsManager::instance.reset();
        PrintPanelsManager::getInstance()->init(screen.get());
        screen->setSceneMode();
        screen->setWindowWidth(kWidth, sui::Unit::Px);
        screen->setWindowHeight(kHeight, sui::Unit::Px);
        sui::engine().addScreen(screen);
        screen->show();
        sui::testkit::pushFocusGained(*screen);
        sui::testkit::runFor(fixture, 100);
    }

    ~MainWindow()
    {
        sui::engine().removeScreen(screen);
        PrintPanelsManager::instance.reset();
        screen->printerManager.clearPrintJobs();
        screen.reset();
        cloud.reset();
    }

    MultiPrintPanel* panel() const
    {
        return dynamic_cast<MultiPrintPanel*>(PrintPanelsManager::getInstance()->getActivePrintPanel());
    }
    SRscene& scene() const { return *screen->canvasWidget->currentScene(); }

    // A box standing on the bed with its centre at (x, z).
    void addBox(CIwFVec3 halfExtents, float x = 0, float z = 0)
    {
        SRscene& s = scene();
        s.pool->appendMesh(SR3Dshapes::cuboid({ 0, halfExtents.y, 0 }, halfExtents, 1, 0xff808080, false));
        SR3DsceneModel model(unsigned(s.pool->meshList.size() - 1), s.pool);
        model.Translate({ x, 0, z });
        s.models.append(model);
    }

    void run(uint64_t ms) { sui::testkit::runFor(fixture, ms); }
    // The loop's own turns, as the application runs them: its steps, and a frame only when one
    // is wanted.
    void turns(uint64_t ms)
    {
        const uint64_t until = fixture.clock.now() + ms;
        while (fixture.clock.now() < until) {
            sui::engine().step();
            fixture.clock.advance(17);
        }
    }

    t3dtest::IsolatedHome home;
    // The printing service's status poll runs on its own timer even with the jobs driven by hand.
    printingtest::PrivateAgentPort agentPort;
    // The build's resource folder, as the application uses: it holds the link to the slicing engine.
    sui::testkit::EngineFixture fixture { t3dtest::binaryDir() + "/resources" };
    std::unique_ptr<Y3DSettings> settings;
    Y3DCloudMan cloudMan;
    std::unique_ptr<Cloud> cloud;
    std::shared_ptr<DesignScreen> screen;
};

}  // namespace printuitest
