#include "panels/DrawerChestWidget.h"

#include <vector>

#include "panels/DrawerWidget.h"

DrawerChestWidget::~DrawerChestWidget() = default;

void DrawerChestWidget::drawChildren(const CIwFVec2& offset)
{
    // A copy, so that a child drawn may change the list.
    std::vector<std::shared_ptr<sui::Widget>> list(children.begin(), children.end());
    CIwFVec2 origin = offset + scroll;
    for (const auto& child : list) {
        if (!child)
            continue;
        auto* drawer = dynamic_cast<DrawerWidget*>(child.get());
        if (drawer)
            drawer->applyAnimatedHeights();
        child->draw(origin + child->drawOffset, drawAlpha);
        // Everything below a moving drawer follows its body until the chest is laid out again.
        if (drawer)
            origin.y += drawer->animationShift();
    }
}

void DrawerChestWidget::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<DrawerChestWidget*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
}

std::shared_ptr<sui::Widget> DrawerChestWidget::_clone() const
{
    return std::make_shared<DrawerChestWidget>(*this);
}
