#pragma once

#include <memory>

#include "sui/Container.h"

class DesignScreen;
class PanelBar;

// A container meant to group the design mode's shape, snap-point and tool grids behind a panel
// bar. Nothing creates it yet; its touch handlers do nothing.
class DesignPanel : public sui::Container {
public:
    DesignPanel() = default;
    ~DesignPanel() override;

    // Takes the three grids and the panel bar from the main screen's widget map (an absent name, or
    // a bar that is not a panel bar, leaves its member null) and returns the panel bar.
    PanelBar* init(DesignScreen* screen);

    static void onShapePanelTouch(sui::Event&) {}
    static void onSnapPointsPanelTouch(sui::Event&) {}
    static void onToolsPanelTouch(sui::Event&) {}

    DesignScreen* designScreen { nullptr };
    PanelBar* panelBar { nullptr };
    std::shared_ptr<sui::Widget> shapesGrid;
    std::shared_ptr<sui::Widget> snapPointsGrid;
    std::shared_ptr<sui::Widget> toolsGrid;
};
