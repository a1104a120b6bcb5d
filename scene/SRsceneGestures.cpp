// Pointer gestures on a scene: press, moves of the selection or of an edit-box handle, orbit,
// release, rubber band, placing a model from the library and the keyboard's undoable moves. One
// gesture is one undo step: moves accumulate into the undo manager's working record and the
// release logs it.
#include "core/u3d.h"
#include "scene/ISceneScreen.h"
#include "scene/SRscene.h"
#include "scene/grid3d.h"

namespace {

// How far a dragged selection may go from the view centre: a model placed from the library may be
// far away while it follows the pointer in.
constexpr float kDragLimit = 800.0f;
constexpr float kPlacingLimit = 80000.0f;

}  // namespace

int SRscene::touchedModel() const
{
    if (touchId < 256 || size_t(touchId - 256) >= models.models.size())
        return -1;
    return touchId - 256;
}

void SRscene::getTouchPoint(CIwFVec3 offset, bool vertical)
{
    // The view's pan with the drag offset.
    const CIwFVec3 viewPan = pan + offset;
    // A model is moved at the height it was grabbed; anything else on the view's plane.
    const int index = touchedModel();
    if (tool == TOOL_STRETCHING) {
        // A plane that contains the stretch normal, through the bottom centre of the models cut.
        const bbox3d& box = stretchGeometry.box;
        dragPlaneNormal = stretchGeometry.inPlaneDirection;
        dragPlanePoint = CIwFVec3((box.min.x + box.max.x) / 2, box.min.y, (box.min.z + box.max.z) / 2);
    } else if (index >= 0) {
        const uint8_t q = u3d::nearestQuadrant(viewAngles());
        dragPlaneNormal = CIwFVec3(0, 1, 0);
        if (vertical && q <= 3)
            dragPlaneNormal = q % 2 == 0 ? CIwFVec3(0, 0, 1) : CIwFVec3(1, 0, 0);
        const bbox3d& box = models.models[size_t(index)].box;
        dragPlanePoint = CIwFVec3(box.centre().x, box.min.y, box.centre().z) + dragBase;
    } else {
        choosePlane(viewAngles());
    }
    // The pointer projected onto the drag plane; placed models stay above the bed.
    touchPoint = u3d::touchPoint2Dto3D(pointer, kReferenceDistance, cameraDistance, orthographic, viewPan, viewMatrix,
                                       dragPlaneNormal, dragPlanePoint, placing);
    if (placing && touchPoint.y < 0.0f)
        touchPoint.y = 0.0f;
    // Where a release drops the model.
    dropPoint = touchPoint;
}

int SRscene::touchStart()
{
    int result = -1;
    const int index = touchedModel();
    if (tool == TOOL_STRETCHING) {
        // A stretch drag follows the pointer on the stretch plane.
        getTouchPoint({}, false);
    } else if (index >= 0 && touchReady) {
        SR3DsceneModel& model = models.models[size_t(index)];
        model.calcBounds(pool, CIwFMat::g_Identity);
        calcDragBase(model.box);
        getTouchPoint({}, verticalDragKey);
        editBox.selectedCount = models.getSelectedCount();
        result = index;
    } else if (index < 0) {
        // A press on a handle or on empty space: the movement of the drag is measured from here,
        // not from where an earlier drag left the touch point.
        getTouchPoint({}, false);
    }
    touchReady = false;
    lastTouchPoint = touchPoint;
    pressPointer = pointer;
    return result;
}

void SRscene::resetTouch(unsigned int)
{
    editBoxSelectSelection(false);
    lastTouchPoint = touchPoint;
}

void SRscene::dragCopy(CIwFVec3)
{
    if (copyMade || touchedModel() < 0)
        return;
    // The copies take the selection and move; the originals stay where they were.
    models.duplicateSelections(pool, { 0, 0, 0 });
    undoHistory.working.start(undoredo::CREATE, models, {});
    if (screen)
        screen->notifyObjectsListChange();
    copyMade = true;
    lastTouchPoint = touchPoint;
    draggingModels = true;
}

void SRscene::dragSelected(CIwFVec3 delta, bool copy)
{
    const bool snapping = grid && grid->snap;
    // The first move of a press on a model takes it (and what is snapped to it).
    if (!draggingModels && !placing && dragReady && touchId >= 256) {
        if (touchedModel() >= 0)
            models.newtouch(unsigned(touchedModel()));
        lastTouchPoint = touchPoint;
        draggingModels = true;
        dragReady = false;
        if (snapping) {
            dragAccum = editBox.centre;
            dragSnapped = u3d::gridSnap(grid->spacing.x, dragAccum);
        }
    }
    // Alt-drag copies the selection once.
    if (copy)
        dragCopy(delta);
    // Only models being dragged or placed move.
    if (!draggingModels && !placing)
        return;
    // No movement, nothing to do.
    if (delta == CIwFVec3())
        return;
    const float limit = placing ? kPlacingLimit : kDragLimit;
    if (snapping)
        delta = u3d::gridSnapping(delta, grid->spacing.x, dragAccum, dragSnapped);
    draggingModels = models.translateSelections(delta, -pan, limit);
    if (draggingModels) {
        editBox.centre += delta;
        undoHistory.working.accumTranslate(delta, models);
        return;
    }
    // Too far from the view: what was dragged so far is kept as one step and the drag ends.
    undoHistory.logUndo(models);
    editBox.endDrag();
    placing = false;
    editHandle = 0;
}

bool SRscene::dragEditControls(const CIwFVec3&)
{
    const bool taking = editHandle == 0 && touchId >= 1 && touchId <= 255;
    if (editHandle == 0 && !taking)
        return false;
    // The box as the models stand now: several steps can come between two frames.
    refreshEditBoxFrame();
    const bbox3d selection = models.getBBoxSelection();
    if (taking) {
        // The handle is taken where the button was pressed, so it follows the pointer from there.
        lastTouchPoint = touchPoint;
        editHandle = touchId;
        editBox.beginDrag(uint32_t(editHandle), pressPointer, selection, overlayScale(), models, viewMatrix, pan,
                          orthographic);
    }
    editBox.follow(uint32_t(editHandle), pointer, selection, overlayScale(), models, viewMatrix, pan, orthographic);
    const float step = grid ? grid->snapStep() : 0.0f;
    editBox.controls(uint32_t(editHandle), viewMatrix, pool, models, undoHistory, step, shiftHeld);
    return true;
}

void SRscene::dragRotate(CIwFVec2 d)
{
    yaw = wrapTurn(yaw - d.x);
    pitch = wrapTurn(pitch - d.y);
    rotatingView = true;
}

int SRscene::onRelease(int id, bool click)
{
    const bool validModel = id >= 0 && size_t(id) < models.models.size();
    if (click) {
        // The mirror arrows and align buttons act on release and keep the selection; a click on
        // one of the selection's handles (they sit on the model's faces) keeps it too.
        if (!checkStaticEditControls() && !onSelectionHandle()) {
            if (validModel && tool != TOOL_SCULPT && shiftHeld) {
                // Shift adds the model to the selection or takes it out.
                SR3DsceneModel& model = models.models[size_t(id)];
                model.selected = model.selected ? 0 : 1;
            } else {
                // A click on a model selects it alone.
                models.clearSelections();
                if (validModel && tool != TOOL_SCULPT) {
                    if (tool == TOOL_SUPPORT)
                        supports.push_back(newSupport);
                    else
                        models.models[size_t(id)].selected = 1;
                }
            }
        }
        // The edit box follows the selection.
        if (models.getSelectedCount() > 0)
            editBoxSelectSelection(true);
    } else if (tool == TOOL_STRETCHING) {
        // The end of a stretch drag applies the stretch.
        stretch(false);
    } else if (tool == TOOL_SCULPT) {
        sculptFinish();
    } else if (((draggingModels || placing) && !shiftHeld) || editHandle != 0) {
        // The whole drag, however many steps, is one undo step; an Alt copy or a placement logs
        // its open creation record, so the copy and its movement undo together. A drag that
        // changed nothing opened no record: the one left is the step before, already logged.
        if (undoHistory.working.started)
            undoHistory.logUndo(models);
        if (snapRefB.candidateModel >= 0)
            mateConnectors();
        editBox.endDrag();
    }
    placing = copyMade = draggingModels = rotatingView = false;
    editHandle = 0;
    dragAccum = dragSnapped = CIwFVec3();
    dragReady = touchReady = true;
    return 0;
}

bool SRscene::onSelectionHandle() const
{
    if (models.getSelectedCount() == 0)
        return false;
    const bool scaleOrLift = touchId >= int(editBox3D::SCALE_MIN_MIN) && touchId <= int(editBox3D::LIFT);
    const bool rotateOrSide = touchId >= int(editBox3D::ROTATE_X) && touchId <= int(editBox3D::SIDE_MAX_Z);
    return scaleOrLift || rotateOrSide;
}

void SRscene::mateConnectors()
{
    if (editHandle == 0) {
        int a = -1, b = -1;
        models.findSnapRefs(snapRefA, snapRefB, b, a);
        if (a < 0 || b < 0)
            return;
        undoHistory.logUndoMatrices(models);
        models.snapSelections(snapRefA, snapRefB, false);
        undoHistory.postLogUndoMatrices(models);
        return;
    }
    // After a handle drag the moved model is set back onto its partner's connector.
    SR3DsceneModel *parent = nullptr, *child = nullptr;
    snapPoint *parentPoint = nullptr, *childPoint = nullptr;
    if (models.findSnapObjects(snapRefB.uniqueId, parent, parentPoint, false) < 0
        || models.findSnapObjects(snapRefA.uniqueId, child, childPoint, false) < 0)
        return;
    const CIwFMat placement = models.snapChildToParent(parent, parentPoint, child, childPoint, parent->modelMatrix);
    child->modelMatrix.t = parent->modelMatrix.TransformVec(placement.t);
    child->calcBounds(nullptr, CIwFMat::g_Identity);
}

int SRscene::selectBox(const CIwFVec2& a, const CIwFVec2& b)
{
    const CIwFVec2 centre(float(viewport[2] / 2 + viewport[0]), float(viewport[3] / 2 + viewport[1]));
    const int selected = int(models.selectBox(a - centre, b - centre, pool, viewMatrix, orthographic));
    if (selected != 0)
        editBoxSelectSelection(true);
    return selected;
}

void SRscene::startDrag()
{
    if (models.models.empty())
        return;
    calcDragBase(models.getBBoxSelection());
    getTouchPoint({}, verticalDragKey);
    lastTouchPoint = CIwFVec3();
    placing = true;
}

bool SRscene::translateUndoSelections(CIwFVec3 delta, CIwFVec3 centre, float limit)
{
    if (!models.translateSelections(delta, centre, limit))
        return false;
    undoHistory.working.accumTranslate(delta, models);
    undoHistory.logUndo(models);
    return true;
}
