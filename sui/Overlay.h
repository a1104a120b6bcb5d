#pragma once

#include "sui/Container.h"

namespace sui {

// A container drawn over its siblings without taking layout space, placed at an anchor widget
// (or at a fixed point) and kept inside its parent. Pop-ups of drop-downs and more-buttons.
class Overlay : public Container {
public:
    Overlay();
    Overlay(const Overlay&) = default;
    Overlay& operator=(const Overlay&) = default;
    ~Overlay() override;

    bool calculateSize(int flags) override;
    void update() override;
    bool readProperties(SuiReader& reader) override;
    bool readTemplateProperties(SuiReader& reader, bool root) override;
    bool isOverlay() const override { return true; }
    const Widget* overlayAnchor() const override { return anchor.get(); }
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    std::shared_ptr<Widget> anchor;
    bool anchorIsLast { false };
    CIwFVec2 anchorPoint;
    unsigned flags { 3 };  // bit 0: shrink to stay inside the parent, bit 1: move

private:
    bool given(Unit u) const { return u != Unit::Weight; }
    // The overlay's length along one axis as the anchor defines it; false when it does not.
    bool anchoredLength(int axis, float& out) const;
    void place(int axis);
    void keepInsideParent();
};

}  // namespace sui
