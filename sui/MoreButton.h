#pragma once

#include <functional>

#include "sui/Image.h"

namespace sui {

class Container;

// An image button in a row or column: the children that do not fit are hidden, the button takes
// the place of the first of them, and pressing it pops up copies of the hidden children.
class MoreButton : public Image {
public:
    MoreButton();
    MoreButton(const MoreButton&) = default;
    MoreButton& operator=(const MoreButton&) = default;
    ~MoreButton() override;

    void draw() override { Image::draw(); }
    void update() override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    void updateChildrenVisibility(Container* c, float& reserved);
    static void onTouch(Event& event);
    // A choice made in the pop-up closes it, as a menu closes after its item.
    static void onPopupRelease(Event& event);
    void addCloneHiddenChildren(Container* source, Container* popupContainer, Widget* start);

    std::shared_ptr<Widget> popup;
    std::shared_ptr<Widget> separatorReplacement;
    std::shared_ptr<Widget> firstHidden;
    std::shared_ptr<Widget> expandedContainer;
    CIwFVec2 lastParentSize;
    std::function<bool(Container*)> canExpand;
    std::function<bool(Widget*)> isSeparator { [](Widget*) { return false; } };

private:
    bool separator(Widget* w) const { return isSeparator && isSeparator(w); }
};

}  // namespace sui
