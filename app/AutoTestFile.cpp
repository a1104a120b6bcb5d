#include "app/AutoTestFile.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "app/DesignScreen.h"
#include "core/filesystem.h"
#include "core/futils.h"
#include "graphics/SDLwindow.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"
#include "sui/MenuBar.h"
#include "sui/Screen.h"
#include "sui/TextLabel.h"
#include "sui/Widget.h"

namespace {

bool allDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The window a widget is drawn in: its screen's, or the one the engine routes the pointer
// through for a widget that hangs in no screen (a popup's item).
SDL_Window* windowOf(const sui::Widget& widget)
{
    const sui::Screen* screen = nullptr;
    for (const sui::Widget* w = &widget; w && !screen; w = w->parent)
        screen = dynamic_cast<const sui::Screen*>(w);
    if (!screen)
        screen = sui::engine().currentScreen.get();
    SDLwindow* window = screen ? screen->getWindow() : nullptr;
    return window ? window->getSDLWindow() : nullptr;
}

}  // namespace

AutoTestFile::AutoTestFile(DesignScreen* screen)
{
    sui::Engine& engine = sui::engine();
    // Seeing every event before the widgets do needs the engine's one global list; an earlier
    // owner keeps it and the recorder listens there instead.
    if (!engine.globalEventDispatcher)
        engine.setGlobalEventDispatcher(&dispatcher);

    const std::string documents = futils::getDocumentsPath();
    if (documents.empty())
        return;
    const filesystem::path folder = filesystem::path(documents) / kFolder;
    if (!folder.mkdirp())
        return;
    filePath = (folder / ("Y3DActions-" + futils::getTimeString("%Y-%m-%d_%H-%M-%S") + ".txt")).str('/');
    // The record names what the user clicked: readable by the user alone, as the run's other files.
    const int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    file.reset(::fdopen(fd, "w"));
    if (!file) {
        ::close(fd);
        return;
    }
    engine.globalEventDispatcher->addListener(sui::EventCode::Release, &AutoTestFile::onGlobalTouch, this);
    if (screen)
        screen->setObjectsListWatcher(&AutoTestFile::watchObjectsList, this);
}

AutoTestFile::~AutoTestFile()
{
    file.reset();
    dispatcher.removeIf([](const sui::EventDispatcher::Record&) { return true; });
    // The engine must not keep a list that dies here, nor records that name this recorder.
    if (sui::Engine::running()) {
        sui::Engine& engine = sui::engine();
        if (engine.globalEventDispatcher == &dispatcher)
            engine.setGlobalEventDispatcher(nullptr);
        else if (engine.globalEventDispatcher)
            engine.globalEventDispatcher->removeIf([this](const sui::EventDispatcher::Record& r) { return r.data == this; });
    }
}

std::string AutoTestFile::identify(const sui::Widget& widget)
{
    std::string id = widget.id;
    if (id.empty() && !allDigits(widget.name))
        id = widget.name;
    if (id.empty()) {
        if (const auto* label = dynamic_cast<const sui::TextLabel*>(&widget))
            id = label->getTextKey().empty() ? label->getText() : label->getTextKey();
    }
    if (id.empty())
        id = widget.toolTip;
    std::replace(id.begin(), id.end(), ' ', '_');
    return id;
}

void AutoTestFile::onGlobalTouch(sui::Event& event)
{
    auto* self = static_cast<AutoTestFile*>(event.data);
    sui::Widget* widget = event.source;
    // Only a whole click counts: the release must land on the widget that took the press.
    if (!self || !self->file || !widget || widget != sui::engine().pressedWidget.get())
        return;
    self->writeClick(*widget, static_cast<sui::TouchEvent&>(event));
}

void AutoTestFile::writeClick(const sui::Widget& widget, const sui::TouchEvent& event)
{
    const std::string id = identify(widget);
    if (id.empty())
        return;
    // Where the release happened on the display, from the window's place and the event's own
    // position (the live pointer may already be on its way elsewhere when a busy application
    // takes the release), moved by the widget's centre's offset from it: a replayer clicks the
    // same spot.
    int windowX = 0;
    int windowY = 0;
    if (SDL_Window* window = windowOf(widget))
        SDL_GetWindowPosition(window, &windowX, &windowY);
    float x = static_cast<float>(windowX + event.x);
    float y = static_cast<float>(windowY + event.y);
    // The menu bar acts on where in it the click lands, one entry of several: its click stays
    // where it was, which opens the same entry again.
    if (!dynamic_cast<const sui::MenuBar*>(&widget)) {
        x += widget.size.x * 0.5f + widget.screenPos.x - static_cast<float>(event.x);
        y += widget.size.y * 0.5f + widget.screenPos.y - static_cast<float>(event.y);
    }
    std::fprintf(file.get(), "%s, %d, %d\n", id.c_str(), static_cast<int>(x), static_cast<int>(y));
    std::fflush(file.get());
}

void AutoTestFile::onObjectsListChange(SRscene* scene)
{
    if (!file || !scene)
        return;
    unsigned meshes = 0;
    unsigned groups = 0;
    unsigned texts = 0;
    scene->models.modelCount(meshes, groups, texts);
    std::fprintf(file.get(), "(%u) Object found (%u meshes, %u groups, %u texts)\n", meshes + groups + texts, meshes, groups, texts);
    std::fflush(file.get());
}

void AutoTestFile::watchObjectsList(SRscene* scene, void* data)
{
    static_cast<AutoTestFile*>(data)->onObjectsListChange(scene);
}
