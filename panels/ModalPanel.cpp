#include "panels/ModalPanel.h"

#include <SDL.h>

#include "app/DesignScreen.h"
#include "graphics/SDLwindow.h"
#include "panels/Y3DDialog.h"
#include "sui/DialogLayer.h"
#include "sui/Engine.h"
#include "sui/Screen.h"

namespace {

// A window that leaves less than this around the panel on a side cannot hold it.
constexpr float kHostMargin = 16.0f;

// The dimming layer over the host window; the focus ring is drawn over the panel it holds, which
// sits clear of the models the window shows where there is room.
class ModalLayer : public sui::DialogLayer {
public:
    explicit ModalLayer(const panels::DialogFocus& focus_) : focus(focus_) {}
    void drawChildren(const CIwFVec2& offset) override
    {
        sui::DialogLayer::drawChildren(offset);
        focus.drawRing();
    }

private:
    const panels::DialogFocus& focus;
};

// The dimming over a window that waits for a dialog in a window of its own.
class DimmingLayer : public sui::Container {
public:
    DimmingLayer(const std::shared_ptr<sui::Screen>& window_, const std::shared_ptr<sui::Screen>& dialog_)
        : window(window_), dialog(dialog_)
    {
        addListener(sui::EventCode::Press, &DimmingLayer::onPress, this);
    }
    static void onPress(sui::Event& event)
    {
        auto* self = static_cast<DimmingLayer*>(event.data);
        std::shared_ptr<sui::Screen> shown = self ? self->dialog.lock() : nullptr;
        SDL_Window* native = shown && shown->getWindow() ? shown->getWindow()->getSDLWindow() : nullptr;
        if (native) {
            SDL_RaiseWindow(native);
            SDL_SetWindowInputFocus(native);
        }
        event.level = 102;
    }
    // A dialog whose window went another way than through its owner (closed by a caller, dropped)
    // leaves no dimming behind: the window, drawn again as every window is when one closes,
    // drops the layer and draws itself once more without it.
    void draw() override
    {
        std::shared_ptr<sui::Screen> shown = dialog.lock();
        if (shown && shown->IsOpen())
            return;
        std::shared_ptr<sui::Screen> host = window.lock();
        if (!host)
            return;
        // Held until its drawing ends: the window's child list was its last owner.
        std::shared_ptr<sui::Widget> keep = weak_from_this().lock();
        host->removeChild(this);
        host->invalidate();
        sui::engine().requestRedraw();
    }

    std::weak_ptr<sui::Screen> window;
    std::weak_ptr<sui::Screen> dialog;
};

// A layer over the whole of its window, in the dimming colour.
void coverWindow(sui::Container& layer)
{
    layer.width = 1.0f;
    layer.widthUnit = sui::Unit::Percent;
    layer.height = 1.0f;
    layer.heightUnit = sui::Unit::Percent;
    layer.visibility = sui::Overlapping;
    layer.gravity = sui::Center;
    layer.alignment = sui::Center;
    layer.backgroundColor = ModalPanel::kDimming;
}

bool isShownScreen(const std::shared_ptr<sui::Screen>& screen)
{
    return screen && screen->getWindow() && screen->getWindow()->getSDLWindow() && !screen->isHidden();
}

}  // namespace

std::shared_ptr<sui::Container> ModalPanel::dimWindow(const std::shared_ptr<sui::Screen>& window,
                                                      const std::shared_ptr<sui::Screen>& dialog, const char* name)
{
    if (!window)
        return nullptr;
    auto layer = std::make_shared<DimmingLayer>(window, dialog);
    layer->name = name ? name : "";
    coverWindow(*layer);
    window->addChild(layer);
    window->invalidate();
    return layer;
}

void ModalPanel::liftDimming(std::shared_ptr<sui::Container>& dimming)
{
    auto* layer = dynamic_cast<DimmingLayer*>(dimming.get());
    // The window may have gone before its dialog.
    if (std::shared_ptr<sui::Screen> window = layer ? layer->window.lock() : nullptr) {
        window->removeChild(dimming.get());
        window->invalidate();
    }
    dimming.reset();
}

void ModalPanel::dimBehind(std::shared_ptr<sui::Container>& dimming, sui::Screen* window, sui::Screen& dialog,
                           const char* name)
{
    liftDimming(dimming);
    if (window && window->getWindow() && !window->isHidden())
        dimming = dimWindow(std::dynamic_pointer_cast<sui::Screen>(window->weak_from_this().lock()),
                            std::dynamic_pointer_cast<sui::Screen>(dialog.weak_from_this().lock()), name);
}

ModalPanel::ModalPanel(std::shared_ptr<sui::Container> panel_) : panel(std::move(panel_)) {}

ModalPanel::~ModalPanel() { hide(); }

std::shared_ptr<sui::Screen> ModalPanel::chooseHost() const
{
    // The window with the keyboard when the panel fits in it, else the main window. Before the
    // main window is up (start-up questions) there is none.
    sui::Engine& engine = sui::engine();
    const float needW = panel->size.x + 2 * kHostMargin;
    const float needH = panel->size.y + 2 * kHostMargin;
    auto fits = [&](const std::shared_ptr<sui::Screen>& s) {
        return isShownScreen(s) && float(s->getWindow()->getWidth()) >= needW
            && float(s->getWindow()->getHeight()) >= needH;
    };
    auto registered = [&](const std::shared_ptr<sui::Screen>& s) {
        auto it = s ? engine.screens.find(s->windowId()) : engine.screens.end();
        return it != engine.screens.end() && it->second == s;
    };
    DesignScreen* main = DesignScreen::current();
    std::shared_ptr<sui::Screen> mainScreen;
    if (main)
        mainScreen = std::dynamic_pointer_cast<sui::Screen>(main->weak_from_this().lock());
    if (!registered(mainScreen) || !isShownScreen(mainScreen))
        return nullptr;
    std::shared_ptr<sui::Screen> focused = engine.keyboardFocusScreen;
    if (focused && focused != mainScreen && registered(focused) && fits(focused))
        return focused;
    return fits(mainScreen) ? mainScreen : nullptr;
}

bool ModalPanel::show()
{
    if (!panel || !sui::Engine::running())
        return false;
    panel->visibility = sui::Visible;
    // A child places itself in its parent: centred in the window it dims.
    panel->gravity = sui::Center;
    panel->alignment = sui::Center;
    // Laid out once for its size, by which the host is chosen.
    panel->autoSize();
    panel->update();
    host = chooseHost();
    if (host) {
        layerFocus = panels::DialogFocus {};
        layer = std::make_shared<ModalLayer>(layerFocus);
        layer->name = "modalPanelLayer";
        coverWindow(*layer);
        layer->addChild(panel);
        host->addChild(layer);
        host->invalidate();
        if (SDL_Window* native = host->getWindow()->getSDLWindow())
            SDL_RaiseWindow(native);
    } else {
        ownWindow = Y3DDialog::showAround(panel);
        if (!ownWindow || !ownWindow->getWindow())
            return false;
        host = ownWindow;
        if (SDL_Window* native = ownWindow->getWindow()->getSDLWindow()) {
            SDL_RaiseWindow(native);
            SDL_SetWindowInputFocus(native);
        }
    }
    sui::engine().requestRedraw();
    return true;
}

void ModalPanel::hide()
{
    if (layer && host) {
        layer->removeChild(panel.get());
        host->removeChild(layer.get());
        host->invalidate();
    }
    layer.reset();
    // Taken out of the engine's list by hand: the last window dropped by the frame loop would
    // end the run.
    if (ownWindow && sui::Engine::running())
        sui::engine().removeScreen(ownWindow);
    if (ownWindow && ownWindow->IsOpen())
        ownWindow->close();
    ownWindow.reset();
    host.reset();
    // Nothing of the panel stays on any window.
    if (sui::Engine::running())
        sui::engine().redrawAllWindows();
}

panels::DialogFocus* ModalPanel::focus()
{
    if (ownWindow)
        return &ownWindow->keyboardFocus();
    return layer ? &layerFocus : nullptr;
}

bool ModalPanel::wait(const std::function<bool()>& done)
{
    if (!host)
        return false;
    bool closed = false;
    const bool byDone = sui::engine().runModal(
        [&] {
            closed = ownWindow && ownWindow->closedByWindow;
            return closed || done();
        },
        host, panel);
    return byDone && !closed;
}
