#pragma once

#include <functional>
#include <memory>

#include "graphics/CIwColour.h"
#include "panels/DialogFocus.h"
#include "sui/Screen.h"

namespace sui {
class Container;
class Screen;
}  // namespace sui

class Y3DDialog;

// A dialog panel shown modally: over the window the user works in (dimmed behind it) when the
// panel fits there, else in a small window of its own centred on the display (before the main
// window is up). wait() runs the main loop's turns in a nested loop until the panel is done, so
// every window keeps drawing; input reaches only the panel meanwhile. The panel needs the
// message template's parts ("body" with "title" and "message", "buttons" with "continueButton"
// and "cancelButton") only when it gets a window of its own.
class ModalPanel {
public:
    // The window behind a modal panel or window is dimmed enough to tell it waits, not so much
    // that its content (the question is often about it) cannot be seen; the file chooser dims it
    // alike.
    static constexpr CIwColour kDimming = sui::Screen::kQuestionDimming;

    // Dims `window` while `dialog`, a dialog in a window of its own, stands over it: the layer a
    // modal panel lies on, here without the panel. The window waits behind it as behind any
    // question; a press on it brings the dialog forward, which the window system may have put
    // behind. Lift it with liftDimming.
    static std::shared_ptr<sui::Container> dimWindow(const std::shared_ptr<sui::Screen>& window,
                                                     const std::shared_ptr<sui::Screen>& dialog, const char* name);
    // Takes a dimming away from its window (nothing when there is none) and empties the pointer.
    static void liftDimming(std::shared_ptr<sui::Container>& dimming);
    // Replaces `dimming` by a new one over `window` while `dialog` stands over it, when the
    // window is up (not before the main window shows, nor while it is hidden).
    static void dimBehind(std::shared_ptr<sui::Container>& dimming, sui::Screen* window, sui::Screen& dialog,
                          const char* name);

    explicit ModalPanel(std::shared_ptr<sui::Container> panel);
    ~ModalPanel();
    ModalPanel(const ModalPanel&) = delete;
    ModalPanel& operator=(const ModalPanel&) = delete;

    // False when there is nowhere to show it.
    bool show();
    void hide();
    // True when `done` answered true; false when a quit request or the closing of the panel's own
    // window ended the wait.
    bool wait(const std::function<bool()>& done);

    const std::shared_ptr<sui::Screen>& hostScreen() const { return host; }
    // The keyboard focus among the panel's controls, drawn as a ring over the shown panel (by the
    // panel's own window when it has one); null while the panel is not shown.
    panels::DialogFocus* focus();
    bool inOwnWindow() const { return ownWindow != nullptr; }

private:
    std::shared_ptr<sui::Screen> chooseHost() const;

    std::shared_ptr<sui::Container> panel;
    std::shared_ptr<sui::Container> layer;
    std::shared_ptr<sui::Screen> host;
    std::shared_ptr<Y3DDialog> ownWindow;
    panels::DialogFocus layerFocus;
};
