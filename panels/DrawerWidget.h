#pragma once

#include <memory>

#include "sui/Container.h"

namespace IwTween {
class CTween;
}

// A container whose body (the content widget) folds away and unfolds, at once or with a height
// animation of 0.3 s. The printer cards are drawers whose body is their "printerInfoBody".
//
// The animation moves the shown heights of the body and the drawer, never their declared ones, and
// keeps the window laid out as if the body were unfolded. A drawer chest draws the drawer at its
// shown heights and the widgets below it shifted by `animationShift`, so they follow the body as
// it moves. When the animation ends the window is laid out again for the state reached.
class DrawerWidget : public sui::Container {
public:
    DrawerWidget();
    DrawerWidget(const DrawerWidget&) = default;
    DrawerWidget& operator=(const DrawerWidget&) = default;
    ~DrawerWidget() override;

    // Unfolds or folds the body; true when an animation was started.
    bool expand(bool expand, bool animate);
    // Cancels a running animation and forgets the measured heights.
    void reset();
    // While an animation runs, the body's current height plus the animation offset (0 or less).
    float animationShift() const;
    bool isAnimating() const { return tween != nullptr; }
    bool isExpanded() const { return expanded; }
    // While an animation runs, gives the body and the drawer the heights it has reached (a layout
    // in between gives them their unfolded ones); the chest calls it before drawing the drawer.
    void applyAnimatedHeights();

    bool calculateSize(int flags) override;
    static void onTweenCompleted(sui::Event& event);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    sui::Widget* content { nullptr };  // not owned: a widget of the drawer's own branch
    std::shared_ptr<IwTween::CTween> tween;
    float fullHeight { 0.0f };
    float contentHeight { 0.0f };
    float animationOffset { 0.0f };
    bool expanded { false };
    bool measured { false };
    // The heights the animation has reached; the tween moves these.
    float shownContentHeight { 0.0f };
    float shownHeight { 0.0f };

private:
    void measure();
    void layOutWindow();
    bool startTween(float contentTo, float drawerTo);
    bool contentShown() const;
};
