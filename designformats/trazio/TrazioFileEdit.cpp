// The editing operations of a design document. Nearly all are one walk of the shape tree: the
// operation sets the visitor's action code and the fields that code reads, walks the scene and
// sometimes reads back what the walk left in the visitor.
#include <SDL.h>

#include "core/CIwFMat2D.h"
#include "designformats/trazio/GPGL.h"
#include "designformats/trazio/PointAction.h"
#include "designformats/trazio/ShapeBezierPath.h"
#include "designformats/trazio/TrazioFile.h"
#include "graphics/SR2D.h"
#include "graphics/SR3D.h"

namespace {

// SR2D's transform is shared by all 2D drawing, so a walk that changed it would displace whatever
// is drawn next.
void resetDrawingTransform()
{
    SR2D::SetTransformMatrix(CIwFMat2D::g_Identity);
}

// A visitor is reused from one operation to the next and keeps its counts. Walks that match shapes
// to a list of flags or styles have to begin at the first entry.
void zeroCounters(PointAction& v)
{
    v.selectedCount = 0;
    v.shapeCounter = 0;
}

// The three point arrays run in parallel and the loop is bounded by the anchors alone, so both
// handle arrays must be at least as long. A contour without anchors stays empty but keeps its
// closed state.
ShapeBezierContour toShapeContour(const BezierContour& c)
{
    ShapeBezierContour contour;
    for (size_t i = 0; i < c.anchors.size(); ++i) {
        const CIwFVec2 a = c.anchors[i], in = c.inHandles[i], out = c.outHandles[i];
        contour.append(ShapeBezierpoint(Vec2(a.x, a.y), Vec2(in.x, in.y), Vec2(out.x, out.y)));
    }
    contour.closed = c.closed != 0;
    return contour;
}

// New shapes are drawn with a red line and no fill.
const scolor kNewLine(1.0f, 0.0f, 0.0f, 1.0f);
const scolor kNewFill(0.0f, 0.0f, 0.0f, 0.0f);

}  // namespace

// --- Selection

void TrazioFile::getSelections(PointAction& v, int code)
{
    // Cleared before the loaded test, so a caller gets an empty list and not the flags of an
    // earlier call.
    v.selectionFlags.clear();
    if (!m_loaded)
        return;
    v.action = code;
    zeroCounters(v);
    pass(v);
}

// Flags are matched to top-level shapes by order: 1, 0, 1 selects the first and third. They must
// come from a recording of the same list, since added or purged shapes shift the match. The
// visitor is a copy, so the caller's own flags and counters stay as they were.
void TrazioFile::setSelections(PointAction v, std::vector<int> flags)
{
    if (!m_loaded)
        return;
    v.action = kActionRestoreSelection;
    v.selectionFlags = std::move(flags);
    zeroCounters(v);
    pass(v);
}

void TrazioFile::setUndoSelections(PointAction v, std::vector<int> flags)
{
    if (!m_loaded)
        return;
    v.action = kActionRestoreSelection2;
    v.selectionFlags = std::move(flags);
    zeroCounters(v);
    pass(v);
}

void TrazioFile::getUndoSelections(PointAction& v)
{
    getSelections(v, kActionRecordSelection2);
}

void TrazioFile::setSelect(PointAction v, bool value)
{
    v.selectionFlags.clear();
    if (!m_loaded)
        return;
    v.action = kActionSelectAll;
    v.selectValue = value;
    v.selectedCount = 0;
    pass(v);
}

bool TrazioFile::selection()
{
    return m_scene.shapes.getSelectedShape() != m_scene.shapes.shapes.end();
}

// The walk only finds the shape; selecting it happens afterwards, so that one final winner is
// marked and not each candidate on the way. The contour point is passed on without conversion.
void TrazioFile::touch(PointAction& v, CIwFVec2 point, CIwFVec2 contourPoint)
{
    if (!m_loaded)
        return;
    v.contourTouchPoint = contourPoint;
    // Shapes are tested in the list's own coordinates. If the list is scaled by 2, a touch at (10,
    // 6) is tested as (5, 3).
    const Vec2 p = m_scene.shapes.matrix.Inverse().transformPoint(Vec2(point.x, point.y));
    v.touchPoint = CIwFVec2(p.x, p.y);
    v.action = kActionTouch;
    // These three start afresh, or the result of an earlier touch would compete with this one.
    v.hit = false;
    v.minDistance = 1e20f;
    v.hitArea = 1e10f;
    v.selectedCount = 0;
    v.selectionFlags.clear();
    v.selectionBox.reset();
    v.matrix = Matrix3x3();
    pass(v);
    // Both are needed: hitShape is not cleared above and may date from an earlier touch, while hit
    // belongs to this walk.
    if (v.hit && v.hitShape) {
        v.selectionBox.update(v.hitShape->box);
        v.hitShape->selected = true;
        v.selectedCount = 1;
    }
    resetDrawingTransform();
}

// Selects nothing itself. When no design is loaded the visitor is left untouched.
bool TrazioFile::oldtouch(PointAction& v, CIwFVec2 point)
{
    if (!m_loaded)
        return false;
    const Vec2 p = m_scene.shapes.matrix.Inverse().transformPoint(Vec2(point.x, point.y));
    v.touchPoint = CIwFVec2(p.x, p.y);
    v.action = kActionTouchSelected;
    v.hit = false;
    v.minDistance = 1e20f;
    v.hitArea = 1e8f;
    v.matrix = Matrix3x3();
    v.selectedCount = 0;
    pass(v);
    return v.hit;
}

void TrazioFile::touchRectangle(PointAction& v, Parallelogram rect)
{
    if (!m_loaded)
        return;
    // Only the corners of the bounds come into the list's own coordinates; the parallelogram
    // itself is kept as given.
    const Matrix3x3 inverse = m_scene.shapes.matrix.Inverse();
    // With a list moved by (10, 0), a rectangle from x 20 to 50 is compared as 10 to 40.
    const Vec2 lo = inverse.transformPoint(Vec2(rect.bounds.minX, rect.bounds.minY));
    const Vec2 hi = inverse.transformPoint(Vec2(rect.bounds.maxX, rect.bounds.maxY));
    rect.bounds.minX = lo.x;
    rect.bounds.minY = lo.y;
    rect.bounds.maxX = hi.x;
    rect.bounds.maxY = hi.y;
    v.selectionFlags.clear();
    v.selectedCount = 0;
    v.action = kActionRectangleSelect;
    // The visitor's box now holds the selection rectangle. Whoever needs the design's bounds
    // afterwards must call getBBox again.
    v.box = rect;
    v.hit = false;
    v.selectionBox.reset();
    pass(v);
    resetDrawingTransform();
}

// --- Styles

void TrazioFile::setStyle(PointAction& v, ShapeProperties& style)
{
    v.action = kActionApplyStyle;
    v.style = style;
    v.groupDepth = 0;
    pass(v);
}

void TrazioFile::setUndoStyles(PointAction v, std::vector<ShapeProperties> styles)
{
    if (!m_loaded)
        return;
    v.action = kActionRestoreStyles;
    // Matched to shapes by order like the selection flags, so the list has to be one that
    // getUndoStyles took from the same shapes.
    v.savedStyles = std::move(styles);
    zeroCounters(v);
    pass(v);
}

// The list holds base styles by value, so the extra fields of text and letter styles, such as the
// font name, are not part of it. It is empty while nothing is loaded.
std::vector<ShapeProperties> TrazioFile::getUndoStyles(PointAction v)
{
    v.savedStyles.clear();
    if (m_loaded) {
        v.action = kActionSaveStyles;
        zeroCounters(v);
        pass(v);
    }
    return v.savedStyles;
}

// --- Structure

void TrazioFile::groupShapes(PointAction& v)
{
    m_scene.shapes.groupShapes(v);
    // Regrouping makes the visitor's boxes stale. The call also replaces the visitor's action and
    // view matrix, here and in the operations below that end with it.
    getBBox(v);
}

void TrazioFile::ungroupShapes(PointAction& v)
{
    m_scene.shapes.ungroupShapes(v);
    getBBox(v);
}

void TrazioFile::duplicateShapes(PointAction& v, float dx, float dy)
{
    m_scene.shapes.duplicateShapes(v, dx, dy);
    getBBox(v);
}

// Hiding must come first, because it acts on the selection that the second walk clears. The shapes
// stay in the list until purgeShapes removes them.
void TrazioFile::deleteShapes(PointAction& v)
{
    v.action = kActionHideSelected;
    v.selectValue = true;
    pass(v);
    PointAction deselect = v;
    deselect.selectionFlags.clear();
    if (!m_loaded)
        return;
    deselect.action = kActionSelectAll;
    deselect.selectValue = false;
    deselect.selectedCount = 0;
    pass(deselect);
}

// Works on the selection, which deleteShapes has cleared, so the deleted shapes must be selected
// again before they can be brought back.
void TrazioFile::undoDelete(PointAction v, bool value)
{
    v.action = kActionHideSelected;
    v.selectValue = value;
    pass(v);
}

// Removal shifts the shapes behind it: if index 3 goes, index 4 becomes 3, and flags or styles
// recorded earlier no longer line up.
int TrazioFile::purgeShapes(int from)
{
    return m_scene.shapes.purgeShapes(from);
}

void TrazioFile::append(PointAction& v, const Shape& s)
{
    m_scene.shapes.append(s);
    getBBox(v);
    // From here on the operations that need a loaded design work, even if no file was ever opened.
    m_loaded = true;
}

void TrazioFile::append(PointAction& v, const ShapeA& list)
{
    m_scene.shapes.append(list);
    getBBox(v);
    m_loaded = true;
}

// --- Transforms

void TrazioFile::transform(PointAction& v, CIwFMat m, int code)
{
    if (!m_loaded)
        return;
    v.action = code;
    // Despite its name this call takes m into the visitor's matrix; the matching set functions
    // give a matrix out.
    v.matrix.getCIwFMat(m);
    v.viewMatrix = CIwFMat();
    pass(v);
    v.selectionBox.reset();
    getBBox(v);
    resetDrawingTransform();
}

void TrazioFile::multMatrix(PointAction& v, Matrix3x3 m)
{
    // If the list scales by 2 and m moves by (10, 0), the point (1, 0) goes to (11, 0) and then to
    // (22, 0).
    m_scene.shapes.matrix = m_scene.shapes.matrix.Multiply(m);
    getBBox(v);
}

void TrazioFile::setMatrix(PointAction& v, Matrix3x3 m)
{
    m_scene.shapes.matrix = m;
    getBBox(v);
}

// --- Drawing

void TrazioFile::draw(PointAction v)
{
    if (!m_loaded)
        return;
    v.action = kActionDraw;
    // One unit is one screen pixel, with the origin in a corner.
    SR3D::SetOrtho(0.0f, float(SR3D::GetScreenWidth()), 0.0f, float(SR3D::GetScreenHeight()), 1.0f, 100.0f);
    SR3D::Flush();
    pass(v);
    resetDrawingTransform();
}

void TrazioFile::drawBBoxes(PointAction v)
{
    if (!m_loaded)
        return;
    v.action = kActionDrawSelectedBoxes;
    Matrix3x3 view;
    view.getCIwFMat(v.viewMatrix);
    SR2D::SetTransformMatrix(view.setCIwFMat2D());
    pass(v);
}

// --- Paths and outputs

void TrazioFile::createShapeFromBezierPath(BezierPath& path, std::string name)
{
    // All contours go into a single shape, so an inner contour stays with its outer one. Neither
    // this nor the per-contour version measures bounds or marks the document as loaded; that is
    // left to the caller.
    ShapeBezierPath shapePath;
    for (const BezierContour& c : path.contours)
        shapePath.append(toShapeContour(c));
    m_scene.shapes.append(createPolygons(shapePath, name, kNewLine, kNewFill));
}

void TrazioFile::createShapesFromBezierPath(BezierPath& path, std::string name)
{
    for (const BezierContour& c : path.contours) {
        ShapeBezierPath shapePath;
        shapePath.append(toShapeContour(c));
        m_scene.shapes.append(createPolygons(shapePath, name, kNewLine, kNewFill));
    }
}

void TrazioFile::setOffsetPath(BezierPath& path)
{
    createShapeFromBezierPath(path, "offset");
}

// The wanted path is the one left in v.collected; the list exists only because the walk is given
// somewhere to put its output. Identity matrices keep an earlier view or transform out of the
// points.
void TrazioFile::getBezierPathSelections(PointAction& v)
{
    std::vector<BezierPath> discarded;
    v.action = kActionCollectSelected;
    v.matrix = Matrix3x3();
    v.viewMatrix = CIwFMat();
    v.output = &discarded;
    pass(v);
    // The list dies here: the visitor must not keep pointing at it.
    v.output = nullptr;
}

// Needs a path already collected in the visitor, for instance by getBezierPathSelections. The
// shapes it came from are not removed; the weld is added to them.
void TrazioFile::weld(PointAction& v)
{
    if (!m_loaded)
        return;
    BezierPath welded = v.collected.combinePaths(1);
    createShapeFromBezierPath(welded, "weld");
    getBBox(v);
}

// The caller must set v.box to the cutting area beforehand, and a getBBox in between would replace
// it with the design's bounds. Paths gathered earlier are dropped, or they would be cut again.
void TrazioFile::createGPGL(PointAction& v, CIwFVec2 offset)
{
    if (!m_loaded)
        return;
    v.action = kActionGather;
    v.gathered.reset();
    v.matrix = Matrix3x3();
    v.viewMatrix = CIwFMat();
    // The offset enters here, so the writer gets a zero offset: with (10, 5) the point (2, 3) is
    // gathered as (12, 8).
    v.viewMatrix.SetTrans(CIwFVec3(offset.x, offset.y, 0.0f));
    pass(v);
    const DesignBounds& b = v.box.bounds;
    GPGL writer;
    v.gpglText = writer.path2GPGL(v.gathered, CIwFVec2(0.0f, 0.0f), 1.0f,
                                  boundingBox(CIwFVec2(b.minX, b.minY), CIwFVec2(b.maxX, b.maxY)), v.gpglFlags[0]);
}

// Fills the caller's list through a visitor of its own, so no caller's selection or view is
// disturbed.
void TrazioFile::collectAll(std::vector<BezierPath>& paths)
{
    PointAction v;
    v.reset(true);
    v.action = kActionCollectAll;
    v.output = &paths;
    pass(v);
}

std::string TrazioFile::asSTLfile()
{
    if (m_loaded) {
        std::vector<BezierPath> discarded;
        collectAll(discarded);
    }
    return {};
}

bool TrazioFile::asSTLfile2(std::string path)
{
    if (!m_loaded)
        return false;
    std::vector<BezierPath> paths;
    collectAll(paths);
    // Every shape's path goes into the cutter, not only the last one the walk collected.
    BezierPath all;
    for (BezierPath& p : paths)
        all.append(p);
    // Tests contours and not the number of paths, since a collected path may be empty. No file is
    // begun in that case.
    if (all.contours.empty()) {
        SDL_Log("No path in the design for a cookie cutter");
        return false;
    }
    return all.asCookieCutterFile(path, 12.0f, 1.0f, 3.0f, 35.0f);
}
