#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "app/IY3DDialog.h"
#include "panels/DialogFocus.h"
#include "sui/Screen.h"

namespace sui {
class TextLabel;
}

// The question dialog: a title, a message, a continue button, an optional cancel button and an
// optional extra widget, in a small borderless window centred on the display. It reports the
// button that closed it through its action event; the owner reads pressedButtonName.
//
// Closing the window reports "cancelButton" and sets closedByWindow: an owner whose cancel
// button carries a destructive choice must read a window close as the safe answer, which
// pressed() makes plain.
class Y3DDialog : public sui::Screen, public IY3DDialog {
public:
    // The content must hold "body" (with "title" and "message") and "buttons" (with
    // "continueButton" and "cancelButton").
    explicit Y3DDialog(const std::shared_ptr<sui::Container>& content);
    ~Y3DDialog() override;

    // Builds, fills, registers, lays out and centres the dialog. The title key and the cancel
    // key may be null (the template's title; no cancel button); the message is shown as given.
    // Null when the content lacks a part the dialog needs.
    static std::shared_ptr<Y3DDialog> create(const std::shared_ptr<sui::Widget>& content, const char* titleKey,
        const char* messageText, const char* continueKey, const char* cancelKey, const std::shared_ptr<sui::Widget>& extra);

    // A dialog around content whose texts and buttons are already filled in: made, registered,
    // laid out and centred on the display like create's. Null when the content lacks a part.
    static std::shared_ptr<Y3DDialog> showAround(const std::shared_ptr<sui::Container>& content);

    static SDL_HitTestResult sdlWinHitTest(SDL_Window* window, const SDL_Point* point, void* data);
    static void onButtonClick(sui::Event& event);
    static void onWindowClose(sui::Event& event);
    static void onKeyDown(sui::Event& event);
    // The dialog, then the focus ring over it.
    void drawChildren(const CIwFVec2& offset) override;
    // The control the keyboard's Space presses; its ring shows.
    sui::Widget* focusedControl() const { return focus.focused(); }
    // The focus the dialog draws, for a panel shown in it that names its own controls.
    panels::DialogFocus& keyboardFocus() { return focus; }

    // True only when that button was pressed; a window close presses none.
    bool pressed(const char* buttonName) const { return !closedByWindow && pressedButtonName == buttonName; }
    bool isComplete() const { return title && message && continueButton && cancelButton && body; }

    // IY3DDialog.
    const std::string& pressedButton() const override { return pressedButtonName; }
    bool closedByWindowClose() const override { return closedByWindow; }
    void closeOnEscape() override { escapeCloses = true; }

    sui::TextLabel* title { nullptr };
    sui::TextLabel* message { nullptr };
    sui::TextLabel* continueButton { nullptr };
    sui::TextLabel* cancelButton { nullptr };
    sui::Container* body { nullptr };
    std::string pressedButtonName;
    bool closedByWindow { false };
    bool escapeCloses { false };
    // The dimming of the window a question made by create stands over, while it stands.
    std::shared_ptr<sui::Container> dimming;

private:
    void makeWindow();
    void centreOnDisplay();
    // Sizes the window to its content and centres it; the second pass centres the final size.
    void fitAndCentre();
    // Tab order: the extra widget's tick boxes, then the buttons as they stand; the focus starts on
    // the continue button.
    void setUpFocus();

    // A native window is square: the content, rounded inside the main window, is drawn square
    // here (its corners would otherwise show the window's black), and gets its radius back when
    // the dialog goes.
    std::weak_ptr<sui::Widget> squaredContent;
    float contentRadius { 0.0f };
    panels::DialogFocus focus;
};
