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
    // An overlay beside its anchor along an axis (a list below its field) that does not fit
    // there goes to the other side when it fits there, else to the roomier side, shortened to
    // the room, its content scrolling. False when it is not beside its anchor.
    bool fitBesideAnchor(int axis);
    void shortenTo(int axis, float length);
};

}  // namespace sui
