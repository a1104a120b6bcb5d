#pragma once

#include <memory>

#include "sui/Container.h"

// A container that draws a column of drawers: while a drawer's body folds or unfolds, the drawer
// is drawn at the height its animation has reached and every child below it is drawn shifted by
// the same amount, so the column closes up or opens smoothly. Laid out, it is a plain container.
class DrawerChestWidget : public sui::Container {
public:
    DrawerChestWidget() = default;
    DrawerChestWidget(const DrawerChestWidget&) = default;
    DrawerChestWidget& operator=(const DrawerChestWidget&) = default;
    ~DrawerChestWidget() override;

    void drawChildren(const CIwFVec2& offset) override;

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;
};
