/*
 * Turns the steps of a handle drag into moves, scales and rotations of the selected models.
 * setBox() or setToModel() takes the bounds and frame first; beginDrag() and follow() then place
 * the drag and ring points, and controls() compares them with the last ones and picks the
 * operation for the handle. Each operation changes the group and adds the same change to
 * undo.working, so the two calls must stay paired. Rotation snapping lives across steps in
 * rotAccum and rotAngle. For one selected model the getters read its current matrix, otherwise the
 * values kept here.
 */
#include "scene/editBox3D.h"

#include <cfloat>
#include <cmath>

#include "core/u3d.h"
#include "graphics/CIwMaterial.h"
#include "model/SR3DsceneModel.h"
#include "model/SR3DsceneModelGroup.h"
#include "model/undoRedoManager.h"

// NaN and infinity also become FLT_MIN, and a tiny negative value comes back positive, so the sign
// is lost there.
float ebnotZerof(float value)
{
    return std::isfinite(value) && std::fabs(value) >= FLT_MIN ? value : FLT_MIN;
}

namespace {

CIwFVec3 timesEach(const CIwFVec3& a, const CIwFVec3& b) { return { a.x * b.x, a.y * b.y, a.z * b.z }; }

// A rotation handle moves only its ring point and leaves dragPoint alone, so controls() needs this
// test to tell a turn from no movement.
bool ringsUnchanged(const CIwFVec3 (&now)[3], const CIwFVec3 (&before)[3])
{
    return now[0] == before[0] && now[1] == before[1] && now[2] == before[2];
}

}  // namespace

editBox3D::editBox3D(SRautoshape& handleShapes) : idMaterial(std::make_shared<CIwMaterial>()), shapes(handleShapes)
{
    idMaterial->SetColAmbient(0u);
    idMaterial->SetColDiffuse(0u);
    idMaterial->SetColEmissive(0u);
    idMaterial->SetColSpecular(0u);
}

void editBox3D::setBox(SR3DsceneModelGroup& group, bool reset)
{
    modelIndex = group.getSelectedCountBox(box, selectedCount);
    if (modelIndex >= 0) {
        const SR3DsceneModel& model = group.models[size_t(modelIndex)];
        matrix = model.modelMatrix;
        scaledBox = model.getScaleBox();
        // The box of a single model is in model coordinates, so matrix must be set before the
        // centre is taken into the scene.
        centre = matrix.TransformVec(box.centre());
        singleModel = true;
    } else {
        // Without reset the matrix keeps the turns and scales gathered by rotate() and scale(),
        // which the getters report for a multiple selection.
        if (reset)
            matrix.SetIdentity();
        scaledBox = box;
        centre = box.centre();
        singleModel = false;
    }
    // Both go to zero together: rotate() applies their difference, so clearing one alone would
    // cause a jump. A call during a rotation drag drops the part of a snap step gathered so far.
    rotAngle = rotAccum = 0.0f;
}

void editBox3D::setToModel(SR3DsceneModel& model)
{
    box = model.modelBox;
    scaledBox = model.getScaleBox();
    matrix = model.modelMatrix;
    centre = matrix.TransformVec(box.centre());
    singleModel = true;
    selectedCount = 1;
    rotAngle = rotAccum = 0.0f;
}

void editBox3D::endDrag()
{
    rotAngle = rotAccum = 0.0f;
    dragHandle = NONE;
}

const SR3DsceneModel* editBox3D::singleSelected(const SR3DsceneModelGroup& group) const
{
    // The index may be stale after models were removed, hence the upper bound. The pointer refers
    // into group.models and must not be kept across changes to that list.
    if (modelIndex < 0 || size_t(modelIndex) >= group.models.size())
        return nullptr;
    return &group.models[size_t(modelIndex)];
}

bool editBox3D::controls(uint32_t h, CIwFMat&, SR3DmeshPool* pool, SR3DsceneModelGroup& group, undoRedoManager& undo,
                         float g, bool shift)
{
    // A repeated event at the same pixel is no step.
    if (pointer.x == lastPointer.x && pointer.y == lastPointer.y)
        return true;
    lastPointer = pointer;

    // The frame the handles live in.
    CIwFMat frame = matrix;
    if (const SR3DsceneModel* model = singleSelected(group))
        frame = model->modelMatrix;
    dragHandle = h;

    // The movement, in the box's own axes except for the lift arrow, which moves in scene y.
    CIwFVec3 d = h == LIFT ? dragPoint - lastDragPoint
                           : frame.rotateVecNoScale(dragPoint) - frame.rotateVecNoScale(lastDragPoint);
    // Grid snapping turns the free movement into whole grid steps.
    if (g > 0.0f)
        d = u3d::gridSnapping(d, g, snapAccum, snapLast);
    // Nothing moved.
    if (d == CIwFVec3() && ringsUnchanged(ringPoint, lastRingPoint))
        return true;

    // The operation of the handle.
    const CIwFVec3 c = box.centre();
    const CIwFVec3 size = scaledBox.max - scaledBox.min;
    const CIwFVec3& lo = box.min;
    const CIwFVec3& hi = box.max;
    // A handle on a min side grows the box when the movement is negative, hence the minus signs,
    // and the pivot is on the opposite side, which stays put. With x from 0 to 10 and d.x = -2 on
    // the min side, the change is 2, the factor 1.2 and the new min x 10 - 12 = -2.
    switch (h) {
    case SCALE_MIN_MIN:
        // With Shift, x and z change independently and the height stays; without it, all three
        // axes keep their proportions.
        if (shift)
            scale(size, { -d.x, 0, -d.z }, { hi.x, lo.y, hi.z }, pool, group, undo);
        else
            scaleAspect(d, scaledBox.min, { hi.x, lo.y, hi.z }, pool, group, undo);
        break;
    case SCALE_MAX_MIN:
        if (shift)
            scale(size, { d.x, 0, -d.z }, { lo.x, lo.y, hi.z }, pool, group, undo);
        else
            scaleAspect(d, { scaledBox.max.x, scaledBox.min.y, scaledBox.min.z }, { lo.x, lo.y, hi.z }, pool, group,
                        undo);
        break;
    case SCALE_MIN_MAX:
        if (shift)
            scale(size, { -d.x, 0, d.z }, { hi.x, lo.y, lo.z }, pool, group, undo);
        else
            scaleAspect(d, { lo.x, lo.y, hi.z }, { hi.x, lo.y, lo.z }, pool, group, undo);
        break;
    case SCALE_MAX_MAX:
        if (shift)
            scale(size, { d.x, 0, d.z }, { lo.x, lo.y, lo.z }, pool, group, undo);
        else
            scaleAspect(d, { hi.x, lo.y, hi.z }, { lo.x, lo.y, lo.z }, pool, group, undo);
        break;
    case HEIGHT: scale(size, { 0, d.y, 0 }, { c.x, lo.y, c.z }, pool, group, undo); break;
    case LIFT: translate({ 0, d.y, 0 }, group, undo); break;
    case ROTATE_X:
    case ROTATE_Y:
    case ROTATE_Z: rotationStep(h, frame, group, undo, shift); break;
    case SIDE_MIN_X: scale(size, { -d.x, 0, 0 }, { hi.x, c.y, c.z }, pool, group, undo); break;
    case SIDE_MAX_X: scale(size, { d.x, 0, 0 }, { lo.x, c.y, c.z }, pool, group, undo); break;
    case SIDE_MIN_Z: scale(size, { 0, 0, -d.z }, { c.x, c.y, hi.z }, pool, group, undo); break;
    case SIDE_MAX_Z: scale(size, { 0, 0, d.z }, { c.x, c.y, lo.z }, pool, group, undo); break;
    default: break;
    }
    return true;
}

void editBox3D::rotationStep(uint32_t h, const CIwFMat& frame, SR3DsceneModelGroup& group, undoRedoManager& undo,
                             bool shift)
{
    // Relies on the three rotation ids being consecutive in the order x, y, z.
    const int axis = int(h - ROTATE_X);
    CIwFVec3 p = ringPoint[axis];
    CIwFVec3 q = lastRingPoint[axis];
    CIwFVec3 pivot = centre;
    if (modelIndex >= 0) {
        // One model: the ring points in the model's own axes at its scale, about the ring's centre.
        const CIwFVec3 S = frame.getScale();
        // The inverse removes the scale too, which would distort angles under unequal scaling;
        // multiplying by S restores it. With S = (2, 1, 1) an offset of (2, 2) becomes (1, 2) and
        // then (2, 2) again, back at 45 degrees.
        const CIwFMat inverse = frame.inverse();
        p = timesEach(inverse.TransformVec(p), S);
        q = timesEach(inverse.TransformVec(q), S);
        const CIwFVec3 c = box.centre();
        const CIwFVec3& lo = box.min;
        // These are the ring centres that trackPointer() uses, in scaled model axes; the two must
        // change together.
        pivot = axis == 0   ? CIwFVec3(lo.x * S.x, lo.y * S.y, c.z * S.z)
                : axis == 1 ? CIwFVec3(c.x * S.x, lo.y * S.y, c.z * S.z)
                            : CIwFVec3(c.x * S.x, lo.y * S.y, lo.z * S.z);
    }
    // The pivot only serves to measure the angle; the models turn about centre.
    const float theta = u3d::angleBetweenTwoVectors3D(p, pivot, q);
    rotate(axis, theta, group, modelIndex, undo, shift);
}

// Box and centre keep their old values here, as in scale(); setBox() or setToModel() renews them.
void editBox3D::translate(CIwFVec3 delta, SR3DsceneModelGroup& group, undoRedoManager& undo)
{
    group.translateSelections(delta, { 0, 0, 0 }, 500.0f);
    undo.working.accumTranslate(delta, group);
}

void editBox3D::scale(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& pivot, SR3DmeshPool* pool,
                      SR3DsceneModelGroup& group, undoRedoManager& undo)
{
    // Only the axes the handle changes are checked and scaled: a selection thinner than one unit
    // on another axis can still be resized, and a flat axis never divides by its zero extent.
    CIwFVec3 f { 1, 1, 1 };
    for (int i = 0; i < 3; ++i) {
        if (b[i] == 0.0f)
            continue;
        // One failing axis drops the whole step before anything is changed. An extent of 10 with a
        // change of -9.5 would leave 0.5, so nothing is scaled. The negated comparisons also
        // reject NaN.
        if (!(a[i] + b[i] > 1.0f) || !(a[i] > 0.0f))
            return;
        f[i] = (a[i] + b[i]) / a[i];
    }
    if (f == CIwFVec3(1, 1, 1))
        return;
    group.scaleSelections(f, pivot, pool, false);
    undo.working.accumScale(f, group, pivot);
    // Scaling the components of each row applies f after the matrix, along the outer axes, and the
    // translation is scaled about the origin, not the pivot.
    for (int row = 0; row < 3; ++row)
        matrix.SetRow(row, timesEach(matrix.GetRow(row), f));
    matrix.t = timesEach(matrix.t, f);
}

// Spreads the change of the distance from pivot p to corner k over the axes in proportion to their
// extents, which gives them one common factor. For a size of (2, 3, 6) the diagonal is 7; a growth
// of 3.5 adds (1, 1.5, 3), a factor of 1.5 on each axis. A box without extent gets a zero change,
// and scale() then does nothing.
void editBox3D::scaleAspect(CIwFVec3 d, CIwFVec3 k, CIwFVec3 p, SR3DmeshPool* pool, SR3DsceneModelGroup& group,
                            undoRedoManager& undo)
{
    const CIwFVec3 a = scaledBox.max - scaledBox.min;
    const float L = a.GetLength();
    const CIwFVec3 n = L > 0.0f ? a / L : CIwFVec3();
    const float growth = (k + d - p).GetLength() - (k - p).GetLength();
    scale(a, n * growth, p, pool, group, undo);
}

// Angles are in radians. A direct call is snapped like a drag step, and the remainder stays in
// rotAccum for the next turn.
void editBox3D::rotateX(float angle, SR3DsceneModelGroup& group, int index, undoRedoManager& undo, bool shift)
{
    rotate(0, angle, group, index, undo, shift);
}

void editBox3D::rotateY(float angle, SR3DsceneModelGroup& group, int index, undoRedoManager& undo, bool shift)
{
    rotate(1, angle, group, index, undo, shift);
}

void editBox3D::rotateZ(float angle, SR3DsceneModelGroup& group, int index, undoRedoManager& undo, bool shift)
{
    rotate(2, angle, group, index, undo, shift);
}

void editBox3D::rotate(int axis, float angle, SR3DsceneModelGroup& group, int index, undoRedoManager& undo,
                       bool shift)
{
    // The accumulated angle rounded down to whole snap steps, so small negative turns already
    // take one step.
    rotAccum += angle;
    // Pressing Shift in mid-drag snaps the whole raw angle anew: at 20.5 degrees, 20 are applied,
    // and the coarser step gives 15, so the next turn is -5.
    const float step = rotStep[shift ? 1 : 0];
    // With a 15 degree step, +14 gives 0 but -1 already gives -15.
    const float snapped = std::floor(rotAccum * 1000.0f / (step * 1000.0f)) * step;
    // No new snapped step, no turn.
    if (snapped == rotAngle)
        return;
    // Turn by the new part only.
    const float turn = snapped - rotAngle;
    CIwFMat r = axis == 0 ? CIwFMat::rotationX(turn) : axis == 1 ? CIwFMat::rotationY(turn) : CIwFMat::rotationZ(turn);
    group.rotateSelections(r, index, centre);
    if (axis == 0)
        undo.working.accumRotateX(turn, group, centre);
    else if (axis == 1)
        undo.working.accumRotateY(turn, group, centre);
    else
        undo.working.accumRotateZ(turn, group, centre);
    matrix.rotateNoScale(r, { 0, 0, 0 });
    // The snapped angle is the new start.
    rotAngle = snapped;
}

// Shares snapAccum and snapLast with controls(), but takes its step from the gridStep member
// instead of an argument.
CIwFVec3 editBox3D::gridSnapping(CIwFVec3 delta) { return u3d::gridSnapping(delta, gridStep, snapAccum, snapLast); }

CIwFVec3 editBox3D::getSelectionDimensions(SR3DsceneModelGroup& group) const
{
    // Reading the model itself keeps the result current during a drag, while scaledBox dates from
    // the last setBox() or setToModel().
    if (const SR3DsceneModel* model = singleModel ? singleSelected(group) : nullptr)
        return timesEach(model->modelBox.max - model->modelBox.min, model->modelMatrix.getScale());
    return scaledBox.max - scaledBox.min;
}

CIwFVec3 editBox3D::getSelectionRotations(SR3DsceneModelGroup& group) const
{
    if (const SR3DsceneModel* model = singleModel ? singleSelected(group) : nullptr)
        return model->modelMatrix.getRotation();
    return matrix.getRotation();
}

CIwFVec3 editBox3D::getSelectionScales(SR3DsceneModelGroup& group) const
{
    if (const SR3DsceneModel* model = singleModel ? singleSelected(group) : nullptr)
        return model->modelMatrix.getScale();
    return matrix.getScale();
}

int editBox3D::getEditBoxCursor(const CIwFVec3& viewRotation) const
{
    // The octant of the view's turn about the vertical axis, so the double arrows follow the
    // handle's direction on screen.
    float a = viewRotation.y + 0.39269909f;
    // Only one turn is taken off, so the view angle is expected between 0 and a full turn. The
    // added eighth of pi centres each octant on its direction.
    if (a > 6.2831853f)
        a -= 6.2831853f;
    const int o = int(std::floor(a / 3.14159265f * 4.0f));
    // A double arrow looks the same after half a turn, so the eight octants map onto four cursors
    // through the mask. An x side handle gives 10 & 3 = 2, horizontal, in octant 0; at a view turn
    // of 45 degrees the octant is 1 and 9 & 3 = 1, a diagonal.
    switch (dragHandle) {
    case SCALE_MIN_MIN:
    case SCALE_MAX_MAX: return (9 - o) & 3;
    case SCALE_MAX_MIN:
    case SCALE_MIN_MAX: return (7 - o) & 3;
    case SIDE_MIN_X:
    case SIDE_MAX_X: return (10 - o) & 3;
    case SIDE_MIN_Z:
    case SIDE_MAX_Z: return (8 - o) & 3;
    case HEIGHT:
    case LIFT: return CURSOR_VERTICAL;
    case ROTATE_X:
    case ROTATE_Y:
    case ROTATE_Z: return CURSOR_ROTATE;
    default: return CURSOR_KEEP;
    }
}
