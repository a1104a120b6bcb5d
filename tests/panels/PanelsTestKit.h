#pragma once

// Shared by the tests of the workspace windows: an engine on the repository's resources with the
// English texts and bundled font, and the main UI description file loaded with this folder's
// classes and the rest of the application's classes stood in by their toolkit bases.

#include <cstdlib>
#include <memory>
#include <string>

#include "panels/PanelClasses.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/SuiFile.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/sui/ApplicationClasses.h"

namespace panelstest {

struct MainFile {
    explicit MainFile(const char* theme = "light")
    {
        const char* bin = std::getenv("T3D_BINARY_DIR");
        sui::engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
        sui::engine().changeLanguageAndFont("en", false);
        registerPanelClasses();
        t3dtest::registerApplicationStandIns();
        sui::PopupMenu::installMenuBuilder();
        file.themeName = theme;
        loaded = file.load(cache, &widgets);
    }

    sui::SuiModuleCache cache;
    sui::WidgetsMap widgets;
    sui::SuiFile file { "ui//design_screen.json" };
    bool loaded { false };
};

// Opens a screen in its own window, registers it and lets the engine lay it out and draw it.
inline void show(sui::testkit::EngineFixture& f, const std::shared_ptr<sui::Screen>& s)
{
    s->open();
    sui::engine().addScreen(s);
    s->show();
    sui::testkit::pushFocusGained(*s);
    sui::testkit::runFor(f, 100);
}

// A press and release at one point, delivered.
inline void clickAt(sui::testkit::EngineFixture& f, const sui::Screen& s, int x, int y)
{
    sui::testkit::click(f, s, x, y);
    sui::testkit::runFor(f, 34);
}

inline int midX(const sui::Widget& w) { return static_cast<int>(w.screenPos.x + w.size.x / 2); }
inline int midY(const sui::Widget& w) { return static_cast<int>(w.screenPos.y + w.size.y / 2); }

}  // namespace panelstest
