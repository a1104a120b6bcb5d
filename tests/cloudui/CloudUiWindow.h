#pragma once

// The main window with the library browser for the tests of the side panel: the real main screen
// on the repository's UI file with the browser's classes and its cloud glue, a cloud root in an
// isolated home, and main-loop turns that also run the cloud's turn, as the application's do.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/DesignScreen.h"
#include "app/Y3DSettings.h"
#include "cloud/Cloud.h"
#include "cloudui/CloudGlue.h"
#include "cloudui/CloudLibraryPanel.h"
#include "cloudui/CloudLoginPanel.h"
#include "cloudui/CloudUiClasses.h"
#include "cloudui/LibraryExplorer.h"
#include "panels/PanelClasses.h"
#include "scene/SR3Dcanvas.h"
#include "sui/Engine.h"
#include "sui/PagesContainer.h"
#include "sui/PopupMenu.h"
#include "sui/TextField.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/app/FirstStartAnswers.h"
#include "tests/sui/ApplicationClasses.h"
#include "tests/support/TestEnvironment.h"

namespace clouduitest {

// An address on this machine where nothing listens: a connection to it is refused at once.
// The port stays bound, without listening, for the whole run of the tests: a port only found
// free and let go could be taken meanwhile by a server of a test running beside, which would then
// answer the sign-in that was meant to find nobody.
inline std::string refusedUrl()
{
    static const int port = [] {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            return static_cast<int>(ntohs(address.sin_port));
        if (s >= 0)
            ::close(s);
        return 9;
    }();
    return "https://127.0.0.1:" + std::to_string(port);
}

struct CloudUiWindow {
    static constexpr int kWidth = 1500;
    static constexpr int kHeight = 860;
    // While turnUntil waits, the longest time between two drawn frames.
    static constexpr int kWaitFrameMs = 50;

    // `prepare` runs on the cloud root before the main screen and the glue start: the place to
    // point it at a peer and to leave an account of an earlier run.
    // `theme` names the theme the main window starts in ("light" or "dark"; empty: the setting's).
    explicit CloudUiWindow(const std::function<void(Cloud&)>& prepare = {}, const std::string& theme = {})
    {
        const char* bin = std::getenv("T3D_BINARY_DIR");
        sui::engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
        sui::engine().changeLanguageAndFont("en", false);
        // The application's own classes first: the registry answers with the first of a name.
        registerPanelClasses();
        registerCloudUiClasses();
        SR3Dcanvas::registerWidgetClasses();
        t3dtest::registerApplicationStandIns();
        sui::PopupMenu::installMenuBuilder();
        std::filesystem::create_directories(home.home() + "/shared");
        settings = std::make_unique<Y3DSettings>(filesystem::path(home.home() + "/shared"));
        cloud = std::make_unique<Cloud>(filesystem::path(home.home() + "/shared"), glue);
        if (prepare)
            prepare(*cloud);
        if (!theme.empty())
            settings->theme = theme;
        screen = std::make_shared<DesignScreen>(*cloud, *settings);
        sui::engine().usableWidth = 2 * kWidth - 800;
        sui::engine().usableHeight = 2 * kHeight - 600;
        apptest::answerFirstStart(*settings, screen->getDataFolder());
        std::string file;
        screen->init(modules, file, nullptr);
        sui::engine().addScreen(screen);
        screen->setSceneMode();
        glue.init(screen.get());
        screen->start();
        sui::testkit::pushFocusGained(*screen);
        SDL_StartTextInput();
        frames(8);
    }
    ~CloudUiWindow()
    {
        sui::engine().removeScreen(screen);
        screen.reset();
        cloud.reset();
    }

    // Main-loop turns: one engine pass as the application makes it (a frame only where one is
    // wanted), then the cloud's turn.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            sui::testkit::pass();
            cloud->ProcessEvents();
            engine.clock.advance(17);
        }
    }
    // Turns until the condition holds; the replies of the cloud's peers come in real time. While
    // it waits, every turn takes the input, the timers and the cloud's replies, but a pass that
    // may draw comes only every kWaitFrameMs, and draws only a wanted frame: a software-GL frame
    // costs far more than a turn, and nothing looks at the frames between. A condition on what
    // was drawn sees a fresh frame of a changed picture that often.
    // The engine's clock goes on with the real time waited, as it did with a frame every turn.
    bool turnUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(90))
    {
        using std::chrono::milliseconds;
        using std::chrono::steady_clock;
        const auto end = steady_clock::now() + limit;
        auto lastFrame = steady_clock::now();
        auto ticked = lastFrame;
        while (!done()) {
            const auto now = steady_clock::now();
            if (now > end)
                return false;
            if (now - lastFrame >= milliseconds(kWaitFrameMs)) {
                frames(1);
                lastFrame = ticked = steady_clock::now();
            } else {
                sui::engine().handleEvents();
                cloud->ProcessEvents();
                const auto passed = std::chrono::duration_cast<milliseconds>(now - ticked);
                engine.clock.advance(static_cast<uint64_t>(passed.count()));
                ticked += passed;
            }
            std::this_thread::sleep_for(milliseconds(2));
        }
        frames(4);
        return true;
    }
    void click(const sui::Widget& w)
    {
        sui::testkit::pushMotion(*screen, midX(w), midY(w));
        frames(1);
        sui::testkit::click(engine, *screen, midX(w), midY(w));
        frames(3);
    }
    // Clicks into a field, selects what it holds and types over it.
    void type(sui::TextField& field, const std::string& text)
    {
        click(field);
        field.selectAll();
        sui::testkit::pushText(*screen, text);
        frames(3);
    }
    static int midX(const sui::Widget& w) { return static_cast<int>(w.screenPos.x + w.size.x / 2); }
    static int midY(const sui::Widget& w) { return static_cast<int>(w.screenPos.y + w.size.y / 2); }

    template <class T = sui::Widget>
    T* widget(const char* id) const { return screen->widgets.findWidget<T>(id); }
    template <class T = sui::Widget>
    T* formChild(const char* name) const
    {
        auto* form = widget<sui::Container>("form");
        return form ? dynamic_cast<T*>(form->findWidgetByName(name).get()) : nullptr;
    }
    LibraryExplorer& explorer() const { return *widget<LibraryExplorer>("libraryExplorer"); }
    CloudLoginPanel& login() const { return *widget<CloudLoginPanel>("cloudLogin"); }
    CloudLibraryPanel& library() const { return *widget<CloudLibraryPanel>("cloudLibrary"); }
    bool save(const std::string& suite, const std::string& name)
    {
        frames(4);
        const std::string folder = sui::testkit::outputDir(suite);
        std::filesystem::create_directories(folder);
        return sui::testkit::screenshot(*screen, folder + "/" + name);
    }

    t3dtest::IsolatedHome home;
    sui::testkit::EngineFixture engine { sui::testkit::resourcesDir() };
    CloudGlue glue;
    std::unique_ptr<Y3DSettings> settings;
    std::unique_ptr<Cloud> cloud;
    std::map<std::string, sui::SuiModule> modules;
    std::shared_ptr<DesignScreen> screen;
};

// The names of the library page's status pages that were drawn in the last frame.
inline std::vector<std::string> drawnStatusPages(const CloudLibraryPanel& page)
{
    std::vector<std::string> drawn;
    if (page.status)
        for (const auto& child : page.status->children)
            if (child && child->isDrawn())
                drawn.push_back(child->name);
    return drawn;
}

}  // namespace clouduitest
