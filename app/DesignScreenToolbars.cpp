// The main screen's side of the tool bars of the later folders: it reaches them through their
// small interfaces, found once among the widgets of the main UI file.
#include "app/DesignScreen.h"
#include "app/ILeftToolbar.h"

void DesignScreen::findToolbarParts()
{
    leftToolbarPart = dynamic_cast<ILeftToolbar*>(leftToolbar);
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
