#pragma once

#include <memory>
#include <string>

#include "sui/Image.h"

// An icon that shows another widget, its pop-out (an overlay of the UI file), as the screen's
// pop-up beside itself when pressed, and hides it on the next press. The left tool bar's shape
// and boolean palettes and the filament colour picker open this way.
class PopOutIcon : public sui::Image {
public:
    PopOutIcon();
    PopOutIcon(const PopOutIcon&) = default;
    PopOutIcon& operator=(const PopOutIcon&) = default;
    ~PopOutIcon() override;

    bool readProperties(sui::SuiReader& reader) override;
    // Places the pop-out next to the icon on the side "popOutDirection" names.
    void update() override;
    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    static void onTouch(sui::Event& event);
    void showPopOutWidget();
    void hidePopOutWidget();
    bool popOutShown() const { return popOutWidget && popOutWidget->parent; }

    std::shared_ptr<sui::Widget> popOutWidget;
    std::string popOutDirection;
};
