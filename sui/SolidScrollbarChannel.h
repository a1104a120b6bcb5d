#pragma once

#include "sui/Container.h"

namespace sui {

// The track of a solid scrollbar: a proportional cursor showing which part of the target's
// content is visible, dragged to scroll and pressed beside to page.
class SolidScrollbarChannel : public Widget {
public:
    SolidScrollbarChannel();
    SolidScrollbarChannel(const SolidScrollbarChannel&) = default;
    SolidScrollbarChannel& operator=(const SolidScrollbarChannel&) = default;
    ~SolidScrollbarChannel() override;

    void draw() override;
    void update() override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    bool IsVertical();
    void onTouch(TouchEvent& event);
    static void listener(Event& event);
    // The cursor's place along the axis for the target's current offset (what draw uses).
    float cursorPosition() const;

    std::shared_ptr<Container> target;
    bool vertical { false };
    float cursorWidth { 0.0f };
    float cursorHeight { 0.0f };
    float cursorX { 0.0f };
    float cursorY { 0.0f };
    float minCursorLength { 0.0f };
    float dragStartPointer { 0.0f };
    float dragStartScroll { 0.0f };

private:
    int axis() const { return vertical ? 1 : 0; }
    float cursorLength() const { return vertical ? cursorHeight : cursorWidth; }
    void setTargetScroll(float v);
};

}  // namespace sui
