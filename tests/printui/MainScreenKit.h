#pragma once

// The main screen as the print-mode views meet it, without its 3D view: the real main UI file
// loaded with this folder's and the workspace panels' classes (the rest stood in by their
// toolkit bases), a DesignScreen holding the widget map, the printing service and the
// notification manager, and a window of its own that shows the parts under test.

#include <cstdlib>
#include <memory>
#include <string>

#include <SDL_net.h>

#include "cloud/Cloud.h"
#include "app/DesignScreen.h"
#include "app/NotificationManager.h"
#include "app/Y3DCloudMan.h"
#include "app/Y3DSettings.h"
#include "core/ResourceLocator.h"
#include "printui/PrintUiClasses.h"
#include "sui/Screen.h"
#include "tests/panels/PanelsTestKit.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace printuitest {

// This folder's classes go in before the stand-ins of the main file take their names.
struct PrintUiClasses {
    PrintUiClasses() { registerPrintUiClasses(); }
};

// The net library the printer link uses; the application starts it at start-up.
struct NetLibrary {
    NetLibrary() { SDLNet_Init(); }
    ~NetLibrary() { SDLNet_Quit(); }
};

// A status reply of the printer agent with one printer's members.
inline std::string statusReply(const std::string& id, const std::string& members)
{
    return R"({"command":"kovoprops","response":{"status":"ok","data":{")" + id + R"(":{)" + members + "}}}}";
}

struct MainScreenKit {
    explicit MainScreenKit(int width = 900, int height = 700, const char* theme = "light")
        : file(theme)
    {
        resources::setResourceFolder(printingtest::buildResources());
        design = std::make_shared<DesignScreen>(cloud, settings);
        design->widgets = file.widgets;
        design->mainScreenContainer = main;
        design->printBedLayoutPanelPagesContainer = file.widgets["printBedLayoutPanelPagesContainer"].get();
        if (auto pages = std::dynamic_pointer_cast<sui::Container>(file.widgets["printBedLayoutPanelPagesContainer"]))
            if (auto beds = file.widgets["printBedLayoutPanel"]; beds && !beds->parent)
                pages->addChild(beds);
        design->notificationManager = std::make_unique<NotificationManager>(design.get());

        window->setWindowWidth(static_cast<float>(width), sui::Unit::Px);
        window->setWindowHeight(static_cast<float>(height), sui::Unit::Px);
        // The themes' window backgrounds, behind the panels as in the main window.
        window->backgroundColor = std::string(theme) == "dark" ? CIwColour { 0x1E, 0x21, 0x26, 0xFF }
                                                               : CIwColour { 0xF4, 0xF5, 0xF7, 0xFF };
        main->layout = sui::Horizontal;
        main->widthUnit = main->heightUnit = sui::Unit::Percent;
        main->width = main->height = 1.0f;
        window->addChild(main);
    }
    ~MainScreenKit()
    {
        if (window->IsOpen())
            sui::engine().removeScreen(window);
        design->notificationManager.reset();
        design.reset();
        resources::setResourceFolder("");
    }

    // Puts a widget of the main file into the window, as its own left column.
    void place(const std::shared_ptr<sui::Widget>& w, float widthPt)
    {
        if (auto* old = dynamic_cast<sui::Container*>(w->parent))
            old->removeChild(w.get());
        w->widthUnit = sui::Unit::Pt;
        w->width = widthPt;
        w->heightUnit = sui::Unit::Percent;
        w->height = 1.0f;
        w->visibility = sui::Visible;
        main->addChild(w);
    }

    void show() { panelstest::show(fixture, window); }
    void run(uint64_t ms) { sui::testkit::runFor(fixture, ms); }

    PrinterManager& printers() { return design->printerManager; }

    t3dtest::IsolatedHome home;
    printingtest::PrivateAgentPort port;
    t3dtest::TempDir shared;
    sui::testkit::EngineFixture fixture { sui::testkit::resourcesDir() };
    NetLibrary net;
    PrintUiClasses classes;
    panelstest::MainFile file;
    Y3DSettings settings { filesystem::path(shared.path()) };
    Y3DCloudMan cloudMan;
    Cloud cloud { filesystem::path(shared.path()), cloudMan };
    std::shared_ptr<sui::Screen> window = std::make_shared<sui::Screen>();
    std::shared_ptr<sui::Container> main = std::make_shared<sui::Container>();
    std::shared_ptr<DesignScreen> design;
};

}  // namespace printuitest
