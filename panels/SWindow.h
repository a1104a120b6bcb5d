#pragma once

#include <SDL.h>

#include <memory>

#include "sui/Screen.h"

namespace sui {
class TextLabel;
}

// The frame of the application's separate dialog windows: a borderless native window whose
// caption bar (title and close button) comes from the UI description templates and drags the
// window. A subclass either holds its whole frame in its own description and calls init(), or
// hands a body to init(templates, body), which puts the standard caption bar above it.
class SWindow : public sui::Screen {
public:
    SWindow();
    ~SWindow() override;

    // Shows the native window (creating it when needed) and makes the caption bar drag it.
    void open() override;
    static SDL_HitTestResult sdlWinHitTest(SDL_Window* window, const SDL_Point* point, void* data);

    // Finds "captionBar" (or a "header" in its place as the drag region), its "closeButton" and
    // "caption", and wires the close button. Safe to call again.
    void init();
    // Builds the standard frame: the "SWindowCaptionBar" template above the body, styled after
    // the "SWindow" template, with the screen's title in the caption.
    void init(sui::WidgetsMap& templates, const std::shared_ptr<sui::Widget>& body);
    void init(sui::WidgetsMap& templates, const char* bodyTemplateName);
    // The caption shows the title key (following language changes) or else the plain title.
    void showTitleInCaption();

    // Follow the frame and caption bar templates when a theme change has restyled them: the
    // caption bar is a copy, which the restyle of the main file's widgets does not reach. A
    // change seen while drawing lays the window out again, so the next frame is whole.
    void update() override;
    void draw() override;

    // Makes another widget's action close the window at once (no window-close event).
    void registerCloseButton(const std::shared_ptr<sui::Widget>& widget);

    static void onCloseButtonClick(sui::Event& event);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    std::shared_ptr<sui::Container> captionBar;
    std::shared_ptr<sui::Widget> closeButton;
    sui::TextLabel* caption { nullptr };

private:
    static void onRegisteredCloseAction(sui::Event& event);

    // A template the frame took its look from, and the colours it had then.
    struct FollowedStyle {
        std::weak_ptr<sui::Widget> source;
        CIwColour background, border, text;
        void take(sui::Widget& target, const std::shared_ptr<sui::Widget>& from);
        bool follow(sui::Widget& target);
    };
    bool followTheme();
    FollowedStyle frameStyle;
    FollowedStyle barStyle;
    std::weak_ptr<sui::Widget> standardBar;
};
