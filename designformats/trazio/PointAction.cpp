/*
 * Puts the visitor record back to its starting state, leaving style, savedStyles, gathered and the
 * touch points as they were.
 */
#include "designformats/trazio/PointAction.h"

void PointAction::reset(bool clearFlags)
{
    action = 0;
    box.reset();
    matrix = Matrix3x3();
    viewMatrix = CIwFMat();
    frameMatrix = Matrix3x3();
    boxColour = 0xff5555aau;
    selectedCount = 0;
    shapeCounter = 0;
    hit = false;
    selectValue = false;
    minDistance = 1e20f;
    hitArea = 1e20f;
    hitShape = nullptr;
    groupDepth = 0;
    touchTolerance = 3.0f;
    drawColour = 0xff0000ffu;
    gpglFlags[0] = gpglFlags[1] = false;
    if (clearFlags)
        selectionFlags.clear();
    collected.reset();
    // Codes 22 and 23 need output assigned again after this.
    output = nullptr;
}
