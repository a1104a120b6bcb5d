// The main screen's side of the tool bars of the later folders: it reaches them through their
// small interfaces, found once among the widgets of the main UI file.
#include "app/DesignScreen.h"

#include "app/IDynamicToolbar.h"
#include "app/ILeftToolbar.h"
#include "app/IPreferencesDialog.h"
#include "app/Y3DSettings.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "scene/grid3d.h"

void DesignScreen::findToolbarParts()
{
    leftToolbarPart = dynamic_cast<ILeftToolbar*>(leftToolbar);
    dynamicToolbarPart = dynamic_cast<IDynamicToolbar*>(dynamicToolbar);
}

void DesignScreen::enableAlignTools(bool enable)
{
    if (leftToolbarPart)
        leftToolbarPart->enableAlignTools(enable);
}

void DesignScreen::setDefaultTool()
{
    if (leftToolbarPart)
        leftToolbarPart->setDefaultTool();
}

float DesignScreen::toolbarSliderValue(const std::string& name)
{
    if (dynamicToolbarPart)
        return dynamicToolbarPart->sliderValue(name);
    auto it = sliderValues.find(name);
    return it == sliderValues.end() ? 0.0f : it->second;
}

void DesignScreen::setToolbarSliderValue(const std::string& name, float value)
{
    if (dynamicToolbarPart)
        dynamicToolbarPart->setSliderValue(name, value);
    else
        sliderValues[name] = value;
}

void DesignScreen::enableSnap(bool on)
{
    // The preferences window keeps its snapping box in step with the tool bar's.
    if (preferences)
        preferences->enableSnap(on);
    settings.gridSnap = on;
    if (canvasWidget)
        if (SRscene* scene = canvasWidget->currentScene(); scene && scene->grid)
            scene->grid->snap = on;
    settings.save();
}
