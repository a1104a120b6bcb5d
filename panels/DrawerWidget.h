#pragma once

#include <memory>

#include "sui/Container.h"

namespace IwTween {
class CTween;
}

// A container whose body (the content widget) folds away and unfolds, at once or with a height
// animation of 0.3 s. The printer cards are drawers whose body is their "printerInfoBody".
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

private:
    void measure(bool& startedFolded);
    void startTween(float contentFrom, float drawerFrom, float contentTo, float drawerTo);
    bool contentShown() const;

    // The declared height units the animation replaces with pixels, restored when it ends.
    sui::Unit savedContentUnit { sui::Unit::Px };
    sui::Unit savedDrawerUnit { sui::Unit::Px };
    float savedContentHeight { 0.0f };
    float savedDrawerHeight { 0.0f };
};
