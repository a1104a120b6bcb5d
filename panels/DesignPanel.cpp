/*
 * Looks up the shape, snap-point and tool grids by name in the screen's widget map and shares
 * their ownership until destruction.
 */
#include "panels/DesignPanel.h"

#include "app/DesignScreen.h"
#include "panels/PanelBar.h"

DesignPanel::~DesignPanel()
{
    toolsGrid.reset();
    snapPointsGrid.reset();
    shapesGrid.reset();
}

PanelBar* DesignPanel::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return nullptr;
    auto take = [screen](const char* name) {
        auto it = screen->widgets.find(name);
        return it == screen->widgets.end() ? nullptr : it->second;
    };
    shapesGrid = take("shapesGrid");
    snapPointsGrid = take("snapPointsGrid");
    toolsGrid = take("toolsGrid");
    // A raw pointer: unlike the grids, the bar is not kept alive by this panel.
    panelBar = dynamic_cast<PanelBar*>(take("shapesPanelBar").get());
    return panelBar;
}
