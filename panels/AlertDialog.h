#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/AlertSink.h"
#include "panels/ModalPanel.h"
#include "sui/Event.h"

namespace sui {
class Container;
class Screen;
class Widget;
}  // namespace sui

// Every alert of the application as a dialog of its own toolkit: the message dialog of the main
// window's description file (so it takes the current theme), its default button on the right and
// the Escape button to its left, shown as a modal panel (over the window the user works in, or in
// a small window of its own before the main window is up). The caller's
// answer stays synchronous: the dialog waits in a nested main loop that keeps every window
// drawing, runs timers, tweens and the application's turn steps, and ends on a quit request as
// the Escape key would.
class AlertDialog {
public:
    explicit AlertDialog(const gfx::AlertRequest& request);
    ~AlertDialog();
    AlertDialog(const AlertDialog&) = delete;
    AlertDialog& operator=(const AlertDialog&) = delete;

    // The presenter the alert sink calls: shows the dialog and returns the chosen button's id;
    // -1 when there is no dialog template to show it with.
    static int present(const gfx::AlertRequest& request);
    // Makes present the alert sink's presenter. An alert that names no title (one raised before
    // any window has a title, at start-up) shows `defaultTitle`, the application's name.
    static void install(std::string defaultTitle = {});
    // The innermost dialog on screen, or null (tests and tools watch it).
    static AlertDialog* current();

    // The answer of Enter and of Escape (or of a quit request).
    int returnAnswer() const { return returnId; }
    int escapeAnswer() const { return escapeId; }
    // Answers the dialog as if that button had been pressed; the wait ends at the next check.
    void answer(int id);
    bool isAnswered() const { return answered; }
    // The window that shows the dialog, the dialog's own panel inside it, and its buttons from
    // left to right.
    const std::shared_ptr<sui::Screen>& hostScreen() const;
    const std::shared_ptr<sui::Container>& panel() const { return content; }
    std::vector<sui::Widget*> buttonsLeftToRight() const;
    bool inOwnWindow() const { return modal && modal->inOwnWindow(); }
    // The button the focus ring marks (Space presses it), or null.
    sui::Widget* focusedControl() const;

private:
    bool build();
    void placeButtons();
    int run();
    static void onButtonRelease(sui::Event& event);
    static void onKeyDown(sui::Event& event);

    gfx::AlertRequest request;
    int returnId { 0 };
    int escapeId { 0 };
    int chosen { -1 };
    bool answered { false };
    std::shared_ptr<sui::Container> content;
    std::unique_ptr<ModalPanel> modal;
    struct Button {
        std::shared_ptr<sui::Widget> widget;
        int id { 0 };
    };
    std::vector<Button> buttons;
    AlertDialog* outer { nullptr };
};
