#pragma once

// Shared by the tests of the workspace windows: an engine on the repository's resources with the
// English texts and bundled font, and the main UI description file loaded with this folder's
// classes and the rest of the application's classes stood in by their toolkit bases.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "panels/PanelClasses.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/SuiFile.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/sui/ApplicationClasses.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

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

// A stand-in xdg-open first on PATH that appends each address it is given to a file.
class FakeBrowser {
public:
    FakeBrowser()
    {
        std::string script = m_bin.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + m_bin.file("opened") + "\"\n");
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        m_env.set("PATH", m_bin.path() + ":" + (path ? path : "/usr/bin:/bin"));
    }
    // The addresses opened so far, once `count` of them are written: the browser is a process of
    // its own, which a busy machine may start late. A minute at most, then what there is.
    std::string waitForOpened(size_t count) const
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string text = read();
        while (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) < count
               && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            text = read();
        }
        return text;
    }
    // The addresses opened after `settle`: for checks that nothing (more) is opened, where a
    // browser started late can only hide a fault, never fail a sound run.
    std::string opened(std::chrono::milliseconds settle) const
    {
        std::this_thread::sleep_for(settle);
        return read();
    }

private:
    std::string read() const
    {
        return std::filesystem::exists(m_bin.file("opened")) ? t3dtest::TempDir::read(m_bin.file("opened")) : "";
    }

    t3dtest::TempDir m_bin;
    t3dtest::ScopedEnv m_env;
};

inline int midX(const sui::Widget& w) { return static_cast<int>(w.screenPos.x + w.size.x / 2); }
inline int midY(const sui::Widget& w) { return static_cast<int>(w.screenPos.y + w.size.y / 2); }

}  // namespace panelstest
