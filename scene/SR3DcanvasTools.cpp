// What the 3D view does for the knife and stretch tools: the split line's plane preview, the cut on
// the line's release, and the keys of a running stretch.
#include <SDL.h>

#include "core/u3d.h"
#include "model/BoxUtil.h"
#include "scene/SR3Dcanvas.h"
#include "sui/Engine.h"

void SR3Dcanvas::beginSplitLine(SRscene& scene)
{
    // The preview spans the selected model, or the whole selection; without a selection the line
    // selects what it crosses.
    splitLineState = SplitSelection;
    const int selected = scene.models.getSelectedModel();
    bbox3d box;
    if (selected >= 0 && size_t(selected) < scene.models.models.size())
        scene.splitPlane->modelBox = scene.models.models[size_t(selected)].box;
    else if (scene.models.getSelectedBox(box) > 0)
        scene.splitPlane->modelBox = box;
    else
        splitLineState = SplitCrossing;
}

void SR3Dcanvas::moveSplitLine(SRscene& scene)
{
    if (splitLineState == SplitCrossing) {
        // The models the triangle from the eye through the line's ends crosses, reaching well past
        // the bed.
        CIwFVec3 eye, a, b;
        scene.calcRays(lineStart, pointerPos, eye, a, b);
        const float reach = grid.size.x + grid.size.y + grid.size.z;
        const CIwFVec3 farA = a + u3d::normalise(a - eye) * reach;
        const CIwFVec3 farB = b + u3d::normalise(b - eye) * reach;
        scene.models.selectIntersectingTriangle(eye, farA, farB, scene.splitPlane->modelBox);
    }
    updateSplitPlane();
}

void SR3Dcanvas::updateSplitPlane()
{
    if (!current)
        return;
    SRscene& scene = *current;
    // Shift and Alt come here from the keyboard, whose modifier keys alone ask the loop for no
    // frame: a preview that is shown, or was, asks for its own.
    const bool wasShown = !scene.splitPlane->hidden;
    if (splitLineState != SplitNone && (shiftHeld || altHeld)) {
        bool fit = true;
        if (splitLineState == SplitCrossing && boxutil::isEmpty(scene.splitPlane->modelBox)) {
            // The line crosses no model: a box over the bed bounds the preview.
            const float halfX = grid.size.x / 2;
            const float halfZ = grid.isRound() ? halfX : grid.size.z / 2;
            bbox3d fallback;
            fallback.min = CIwFVec3(grid.centre.x - halfX, 0, grid.centre.z - halfZ);
            fallback.max = CIwFVec3(grid.centre.x + halfX, 20, grid.centre.z + halfZ);
            scene.splitPlane->modelBox = fallback;
            fit = false;
        }
        scene.splitPlane->update(&scene, lineStart, pointerPos, shiftHeld, fit);
    } else if (scene.tool != SRscene::TOOL_STRETCHING) {
        scene.splitPlane->hide();
    }
    if ((wasShown || !scene.splitPlane->hidden) && sui::Engine::running())
        sui::engine().requestRedraw();
}

void SR3Dcanvas::endSplitLine(SRscene& scene)
{
    splitLineState = SplitNone;
    // The stretch tool's line starts the stretch; the knife's ends its tool.
    if (scene.tool == SRscene::TOOL_STRETCH) {
        scene.tool = SRscene::TOOL_STRETCHING;
    } else {
        scene.setTool(SRscene::TOOL_SELECT, false);
        scene.splitPlane->hide();
    }
    if (shiftHeld || altHeld)
        scene.split(scene.splitPlane->normal, scene.splitPlane->corners[1]);
    else
        scene.split(lineStart, pointerPos);
    toolCursor = nullptr;
    showCursor(CursorArrow);
    bandActive = false;
}

bool SR3Dcanvas::stretchKey(int key, float step)
{
    SRscene& scene = *current;
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: scene.stretch(false); return true;
    case SDLK_ESCAPE: scene.stretch(true); return true;
    case SDLK_RIGHT: scene.stretchGeometry.incrementDistance(step); return true;
    case SDLK_LEFT: scene.stretchGeometry.incrementDistance(-step); return true;
    default: return false;
    }
}
