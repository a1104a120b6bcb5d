/*
 * Runs drawing, measuring, touch, selection and style passes over the shapes of a design, and
 * reads, writes, groups and copies them. ShapeA::draw_gl combines its matrix with the incoming one
 * and calls its shapes in order; Shape::draw_gl adds its own matrix and picks a handler by
 * a.action, which may pass the call on to the internal shape. Counters, selection flags, hits and
 * a working matrix live in the PointAction, so a pass depends on what the caller put there and on
 * the order of the shapes. Deleting only hides a shape until purgeShapes removes it.
 */
#include "designformats/trazio/Shape.h"

#include <cmath>

#include "designformats/trazio/InternalShape.h"
#include "designformats/trazio/PointAction.h"
#include "graphics/SR3D.h"

namespace {

// Given to a shape whose record ends before the id field.
const std::string kNoId(32, '0');

// "With room for n" in a shape body: more than n bytes of the body remain.
bool bodyRoom(const DesignReader& in, int position, int start, int length, int n)
{
    // The comparison is strict. With start 100 and length 50, four bytes at position 145 pass,
    // since 49 is below 50, but at 146 they fail although they would just fit.
    return in.ok() && position - start + n < length;
}

}  // namespace

Shape::Shape() : Shape(0, nullptr) {}

Shape::Shape(unsigned char k) : Shape(k, nullptr) {}

// Null is replaced by an empty internal shape, because the other methods use m_internal without
// testing it. The box is reset so that the first measurement does not start from old bounds.
Shape::Shape(unsigned char k, std::unique_ptr<InternalShape> internal)
    : kind(k)
    , m_internal(internal ? std::move(internal) : std::make_unique<EmptyInternalShape>())
{
    box.reset();
}

// Written out because the internal shape is held by a unique_ptr and must be cloned; the copy
// shares no internal shape with its source. A new member has to be added to this list by hand, or
// copies will silently lack it.
Shape::Shape(const Shape& other)
    : rotateCentre(other.rotateCentre)
    , hasRotateCentre(other.hasRotateCentre)
    , matrix(other.matrix)
    , box(other.box)
    , selected(other.selected)
    , hidden(other.hidden)
    , loaded(other.loaded)
    , rotation(other.rotation)
    , kind(other.kind)
    , hasInternal(other.hasInternal)
    , shapeFlag(other.shapeFlag)
    , serial(other.serial)
    , label(other.label)
    , labelIndex(other.labelIndex)
    , id(other.id)
    , note(other.note)
    , shapeValue(other.shapeValue)
    , m_internal(other.m_internal->Clone())
{
}

Shape& Shape::operator=(const Shape& other)
{
    if (this != &other) {
        // The copy is finished before this shape changes, so an exception while cloning leaves it
        // as it was.
        Shape copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Moving takes the internal shape away and leaves the source with a null pointer, so a moved-from
// shape may only be assigned to or destroyed.
Shape::Shape(Shape&&) noexcept = default;
Shape& Shape::operator=(Shape&&) noexcept = default;
Shape::~Shape() = default;

// Replaces and destroys the previous internal shape, so pointers to it must not be used
// afterwards. Neither kind nor box is adjusted; the caller does that.
void Shape::SetInternalShape(std::unique_ptr<InternalShape> p)
{
    m_internal = p ? std::move(p) : std::make_unique<EmptyInternalShape>();
}

bool Shape::isWritable() const
{
    // An empty internal shape writes no record of its own, which the reader could not skip.
    return !hidden && m_internal->known && !dynamic_cast<const EmptyInternalShape*>(m_internal.get());
}

// Routes one action to this shape. An action outside the known range does nothing, and a hidden
// shape or one with an unknown internal shape gets the reduced handling, which keeps it out of
// drawing, measuring and touching.
void Shape::draw_gl(PointAction& a, Parallelogram& parentBox, const CIwFMat& m)
{
    // The shape's own matrix stands on the left and the parent's on the right, the reverse of the
    // order used with Matrix3x3::Multiply.
    CIwFMat w = matrix.setCIwFMat() * m;
    if (a.action < 0 || a.action > kActionCollectAll)
        return;
    if (hidden || !m_internal->known)
        return reducedHandling(a);
    fullHandling(a, parentBox, w);
}

// Takes the selection from the flag at the running index. An entry of -1 selects when any non-zero
// value counts, but not with positiveOnly. A shape beyond the end of the list becomes unselected.
void Shape::restoreSelection(PointAction& a, bool positiveOnly)
{
    int i = a.shapeCounter;
    if (i >= 0 && i < static_cast<int>(a.selectionFlags.size())) {
        int32_t entry = a.selectionFlags[static_cast<size_t>(i)];
        selected = positiveOnly ? entry > 0 : entry != 0;
        if (selected)
            ++a.selectedCount;
    } else {
        selected = false;
    }
    // Moves on even when there was no entry, so the following shapes keep their own places in the
    // list.
    a.shapeCounter = i + 1;
}

// Handles hidden or unknown shapes, which still have to take part in the bookkeeping that goes by
// index.
void Shape::reducedHandling(PointAction& a)
{
    switch (a.action) {
    case kActionSelectAll:
        selected = false;
        ++a.shapeCounter;
        break;
    case kActionRecordSelection:
    case kActionRecordSelection2:
        // The zero holds the shape's place. Without it, the flags of the shapes after it would
        // move up by one, and kActionRestoreSelection2, which counts hidden shapes too, would read
        // the wrong entries.
        a.selectionFlags.push_back(0);
        ++a.shapeCounter;
        break;
    case kActionHideSelected:
        // A deleted shape is brought back here: it is hidden but still selected, so a pass with
        // selectValue false shows it again.
        if (selected)
            hidden = a.selectValue;
        break;
    case kActionRestoreSelection2:
        restoreSelection(a, true);
        break;
    default:
        break;
    }
}

void Shape::fullHandling(PointAction& a, Parallelogram& parentBox, const CIwFMat& w)
{
    switch (a.action) {
    case kActionDraw:
        drawShape(a, w);
        break;
    case kActionBounds:
        measureBounds(a, parentBox, w);
        break;
    case kActionTransformSelected:
        // The new transform is applied on top of the existing matrix. The box is not updated in
        // this pass.
        if (selected)
            matrix = a.matrix.Multiply(matrix);
        break;
    case kActionGather:
    case kActionCollectAll:
        passToInternal(a, w);
        break;
    case kActionCollectSelected:
        if (selected)
            passToInternal(a, w);
        break;
    case kActionDrawSelectedBoxes:
        if (selected)
            box.draw(a.boxColour);
        break;
    case kActionTouch:
        touchShape(a, w);
        break;
    case kActionSelectAll:
        selected = a.selectValue;
        countIfSelected(a);
        break;
    case kActionRectangleSelect:
        // Selects by box overlap and records the result. Hidden shapes do not reach this case and
        // add no entry, which fits kActionRestoreSelection, where they do not advance the index
        // either.
        selected = a.touchBBoxes(box);
        countIfSelected(a);
        a.selectionFlags.push_back(selected ? 1 : 0);
        break;
    case kActionTouchSelected:
        touchSelected(a);
        break;
    case kActionRestoreSelection:
    case kActionRestoreSelection2:
        restoreSelection(a, false);
        break;
    case kActionRecordSelection:
    case kActionRecordSelection2:
        recordSelection(a);
        break;
    case kActionHideSelected:
        if (selected)
            hidden = a.selectValue;
        break;
    case kActionCount:
        ++a.shapeCounter;
        break;
    case kActionEditBoxTransform:
        if (selected)
            editBoxTransform(a);
        break;
    case kActionStoreLetterOutlines:
    case kActionReadLetterOutlines:
        passLetterOutlines(a);
        break;
    case kActionApplyStyle:
    case kActionSaveStyles:
    case kActionRestoreStyles:
    case kActionStylePass:
        passStyle(a);
        break;
    default:
        break;
    }
}

// A selected shape under the visible edit box is drawn where the box is dragging it.
void Shape::drawShape(PointAction& a, const CIwFMat& w)
{
    // The move is applied to a local matrix for drawing only; the shape's matrix changes later, in
    // editBoxTransform.
    CIwFMat drawn = a.editBox.visible && selected ? a.editBox.setShapeMatrix(w, a.viewMatrix) : w;
    SR3D::SetModelMatrix(&drawn);
    m_internal->draw_gl(a, box, drawn);
}

// The shape's box is measured afresh and grows its parent's box, and the selection's.
void Shape::measureBounds(PointAction& a, Parallelogram& parentBox, const CIwFMat& w)
{
    // Puts the world matrix into the action for the internal shape to use. It overwrites what the
    // caller had there.
    a.matrix.getCIwFMat(w);
    box.reset();
    m_internal->draw_gl(a, box, w);
    // Must follow the internal call, which fills the box that was just emptied.
    parentBox.update(box);
    countIfSelected(a);
}

// Passes that the internal shape answers itself, in the shape's world matrix.
void Shape::passToInternal(PointAction& a, const CIwFMat& w)
{
    a.matrix.getCIwFMat(w);
    m_internal->draw_gl(a, box, w);
}

// A touch inside the box hits the shape, and records the box's area.
void Shape::touchShape(PointAction& a, const CIwFMat& w)
{
    a.matrix.getCIwFMat(w);
    a.frameMatrix = matrix;
    // An earlier hit is not checked, so of several touched shapes the last in the list wins, which
    // is also the one drawn last. A box from 10 to 30 by 5 to 15 records an area of 200.
    if (a.touchBBox(box)) {
        a.hit = true;
        // Points into the list that holds the shape, so it is no longer valid once that list
        // grows, is purged or is regrouped.
        a.hitShape = this;
        a.hitArea = (box.bounds.maxX - box.bounds.minX) * (box.bounds.maxY - box.bounds.minY);
    }
}

void Shape::touchSelected(PointAction& a)
{
    // Unlike touchShape this stops at the first hit, so selectedCount rises by one at most however
    // many selected boxes lie under the touch.
    if (!a.hit && a.touchBBox(box) && selected) {
        a.hit = true;
        ++a.selectedCount;
    }
}

// Relies on the box being current, as it is merged into the selection's box unmeasured.
void Shape::countIfSelected(PointAction& a)
{
    if (selected) {
        a.selectionBox.update(box);
        ++a.selectedCount;
    }
}

void Shape::recordSelection(PointAction& a)
{
    a.selectionFlags.push_back(selected ? 1 : 0);
    if (selected)
        ++a.selectedCount;
    ++a.shapeCounter;
}

// The edit box's move becomes the shape's own matrix; the box follows, and so does the rotation.
void Shape::editBoxTransform(PointAction& a)
{
    // Taken before the matrix changes, since it has to undo the old placement.
    Matrix3x3 inverse = matrix.Inverse();
    matrix = a.matrix.Multiply(matrix);
    matrix.getCIwFMat(a.editBox.setShapeMatrix2(matrix.setCIwFMat()));
    // The old inverse brings the box back to the shape's own coordinates and the new matrix then
    // places it, so nothing needs to be measured again.
    box.transform(inverse);
    box.transform(matrix);
    // The angle is in radians and comes from the first row: xx 0 and xy 1 give about 1.571, a
    // quarter turn.
    rotation = std::atan2(matrix.xy, matrix.xx);
}

// Letter outlines pass through the shape's matrix; a letter reads them back through its inverse.
void Shape::passLetterOutlines(PointAction& a)
{
    // Of the shapes with kind 0, those whose internal type is 5 go on; groupShapes passes the same
    // number to CreateGroup.
    if (kind == 0 && m_internal->type != 5)
        return;
    const CIwFMat identity;
    // The matrix accumulates on the way down, so it is put back at the end; otherwise the next
    // shape in the list would inherit this shape's transform.
    Matrix3x3 saved = a.matrix;
    a.matrix = a.matrix.Multiply(matrix);
    // The inverse is of the whole product, parents included, and so leads straight back to the
    // letter's own coordinates.
    if (kind == 2 && a.action == kActionReadLetterOutlines)
        a.matrix = a.matrix.Inverse();
    m_internal->draw_gl(a, box, identity);
    a.matrix = saved;
}

// Style passes reach the selected shapes and everything inside a group being styled.
void Shape::passStyle(PointAction& a)
{
    if (selected || a.groupDepth > 0)
        m_internal->draw_gl(a, box, CIwFMat());
}

// Measures one shape outside a normal pass and rebuilds its box as an upright rectangle. The
// action is left at kActionBounds with this shape's frame matrix, so a caller that goes on using
// it must set its own action again.
void Shape::resetParallelogram(PointAction& a)
{
    a.action = kActionBounds;
    a.frameMatrix = matrix;
    box.reset();
    m_internal->draw_gl(a, box, CIwFMat());
    const DesignBounds& f = box.frameBounds;
    float hw = (f.maxX - f.minX) * 0.5f;
    float hh = (f.maxY - f.minY) * 0.5f;
    box.centre = Vec2(f.minX + hw, f.minY + hh);
    // Frame bounds of 10 to 30 by 0 to 8 give a centre of (20, 4) and half axes of 10 and 4. A
    // mirrored shape, with a negative xx or yy, gets that axis negated so that the box keeps the
    // direction.
    box.halfAxisU = Vec2(matrix.xx < 0.0f ? -hw : hw, 0.0f);
    box.halfAxisV = Vec2(0.0f, matrix.yy < 0.0f ? -hh : hh);
}

// Expects the position after the presence flag, which ShapeA reads itself. Kind 0 has its body
// directly in the record, while kinds 1 and 2 wrap it in a second record that repeats the kind. A
// higher kind is not interpreted, and the shape keeps its earlier values.
void Shape::OpenFromStream(DesignReader& in, int& position, int end)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    unsigned char k = static_cast<unsigned char>(in.readbyte(position));
    if (k == 0) {
        openBody(in, position, end, start, length);
    } else if (k <= 2) {
        int innerStart = 0, innerLength = 0;
        if (in.beginRecord(position, innerStart, innerLength)) {
            in.readbyte(position);
            // Set before the body is read, because openBody decides by it whether to read a letter
            // outline.
            kind = k;
            openBody(in, position, end, innerStart, innerLength);
        }
    }
    if (k <= 2) {
        kind = k;
        loaded = true;
        rotation = 0.0f;
        selected = hidden = false;
    }
    in.endRecord(position, start, length);
}

void Shape::openBody(DesignReader& in, int& position, int end, int start, int length)
{
    hasInternal = in.readbool(position);
    if (hasInternal)
        m_internal = InternalShape::OpenFromStream(in, position, end);
    matrix.OpenFromStream(in, position, end);
    box.OpenFromStream(in, position, end);
    shapeValue = in.readlong(position);
    shapeFlag = bodyRoom(in, position, start, length, 1) ? in.readbool(position) : false;
    if (bodyRoom(in, position, start, length, 1) && in.readbool(position) && bodyRoom(in, position, start, length, 4)) {
        // The block's length counts from its own length field. With p at 200 and a length of 60,
        // reading resumes at 260, however much of the block was used.
        int p = position;
        int n = in.readlong(position);
        if (n < 4)
            in.fail();  // an outline block shorter than its own length field would loop back
        auto* letter = dynamic_cast<InternalShape_letter*>(m_internal.get());
        if (in.ok() && kind == 2 && letter && letter->character != 0) {
            // Steps back so that the outline reader finds the length field again.
            position = p;
            letter->outline.reset();
            letter->outline.OpenFromStream(in, position, end, true);
        }
        // A length reaching past the end of the body is not followed.
        if (in.ok() && n <= start + length - p)
            position = p + n;
    }
    openTail(in, position, start, length);
    hidden = false;
    in.endRecord(position, start, length);
}

// Reads fields that a shorter record may lack. They come in a fixed order and are tested one by
// one, and a missing serial, id or note gets a default while label and labelIndex keep what they
// had.
void Shape::openTail(DesignReader& in, int& position, int start, int length)
{
    if (bodyRoom(in, position, start, length, 1))
        in.readbool(position);
    serial = bodyRoom(in, position, start, length, 8) ? in.readuint64(position) : 0;
    if (bodyRoom(in, position, start, length, 1) && in.readbool(position)) {
        rotateCentre.OpenFromStream(in, position, start + length);
        hasRotateCentre = true;
    }
    // The label and its index are read together or not at all.
    if (bodyRoom(in, position, start, length, 8)) {
        label = in.readstring(position);
        labelIndex = in.readlong(position);
    }
    id = bodyRoom(in, position, start, length, 4) ? in.readstring(position) : kNoId;
    note = bodyRoom(in, position, start, length, 4) ? in.readstring(position) : std::string();
}

// Returns false with nothing written for a shape that is not writable, so the caller can count
// what really went out. The leading true is the presence flag that ShapeA::OpenFromStream tests.
bool Shape::SaveToStream(char* buffer, int& position, int& end) const
{
    if (!isWritable())
        return false;
    writebool(buffer, position, true);
    int start = beginRecordWrite(buffer, position);
    writebyte(buffer, position, static_cast<signed char>(kind));
    if (kind == 0) {
        saveBody(buffer, position, end);
    } else {
        // Repeats the kind inside an inner record, the wrapping that OpenFromStream expects for
        // kinds other than 0.
        int inner = beginRecordWrite(buffer, position);
        writebyte(buffer, position, static_cast<signed char>(kind));
        saveBody(buffer, position, end);
        endRecordWrite(buffer, inner, position);
    }
    endRecordWrite(buffer, start, position);
    return true;
}

void Shape::saveBody(char* buffer, int& position, int& end) const
{
    writebool(buffer, position, hasInternal);
    if (hasInternal)
        m_internal->SaveToStream(buffer, position, end);
    matrix.SaveToStream(buffer, position, end);
    box.SaveToStream(buffer, position, end);
    writelong(buffer, position, shapeValue);
    writebool(buffer, position, shapeFlag);
    // Only a letter with a character carries an outline block; anything else says so, so that
    // the reader does not take the next fields for a block length.
    auto* letter = dynamic_cast<const InternalShape_letter*>(m_internal.get());
    bool outline = kind == 2 && letter && letter->character != 0;
    writebool(buffer, position, outline);
    if (outline)
        letter->outline.SaveToStream(buffer, position, end, true);
    // The optional tail, so that a shape reads back with the values it had.
    writebool(buffer, position, false);
    writeuint64(buffer, position, serial);
    writebool(buffer, position, hasRotateCentre);
    if (hasRotateCentre)
        rotateCentre.SaveToStream(buffer, position, end);
    writestring(buffer, position, label);
    writelong(buffer, position, labelIndex);
    writestring(buffer, position, id);
    writestring(buffer, position, note);
}

// The shapes are copied with their internal shapes. The other list must not be this one, as
// push_back may move the elements the loop is walking over.
void ShapeA::append(const ShapeA& other)
{
    for (const Shape& s : other.shapes)
        shapes.push_back(s);
}

void ShapeA::draw_gl(PointAction& a, Parallelogram& parentBox, const CIwFMat& m)
{
    // The list's box is emptied, filled by its shapes and then merged into the parent's, so nested
    // lists are measured from the inside out.
    if (a.action == kActionBounds)
        box.reset();
    CIwFMat l = matrix.setCIwFMat() * m;
    for (size_t i = 0; i < shapes.size(); ++i) {
        // Set anew for each shape, because a nested list uses the same field for its own shapes.
        a.shapeIndex = static_cast<int32_t>(i);
        shapes[i].draw_gl(a, box, l);
    }
    if (a.action == kActionBounds)
        parentBox.update(box);
}

// Uses the same test as Shape::SaveToStream, so false here means that saving the list would leave
// no record.
bool ShapeA::hasWritableShapes() const
{
    for (const Shape& s : shapes) {
        if (s.isWritable())
            return true;
    }
    return false;
}

void ShapeA::SaveToStream(char* buffer, int& position, int& end) const
{
    int start = beginRecordWrite(buffer, position);
    int countAt = position;
    // Holds the place of the count, which is known only after the shapes have been tried.
    writelong(buffer, position, 0);
    int written = 0;
    for (const Shape& s : shapes) {
        if (s.SaveToStream(buffer, position, end))
            ++written;
    }
    if (written == 0) {
        // The record is dropped by going back to its start instead of closing it empty.
        position = start;
        return;
    }
    // The stored number is the highest index: five shapes of which three are writable give 2.
    writesize(buffer, countAt, written - 1);
    endRecordWrite(buffer, start, position);
}

void ShapeA::OpenFromStream(DesignReader& in, int& position, int end)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    if (!in.enterNesting()) {
        // leaveNesting follows a refused entry as well, so the two calls stay paired on both
        // paths.
        in.leaveNesting();
        return in.endRecord(position, start, length);
    }
    int stored = in.readlong(position);
    // One byte is the least an entry can take, namely its presence flag.
    int n = in.elementCount(stored, position, 1);
    // Holds the number of entries announced, which exceeds the size of the list when entries are
    // marked absent.
    count = n;
    flags[0] = flags[1] = 0;
    for (int i = 0; i < n && in.ok(); ++i) {
        if (!in.readbool(position))
            continue;
        Shape s;
        s.OpenFromStream(in, position, end);
        // A shape during which the stream failed is dropped, while those read before it stay.
        if (in.ok())
            shapes.push_back(std::move(s));
    }
    in.leaveNesting();
    in.endRecord(position, start, length);
}

// The shapes stay in the list, still selected, so indices do not shift and a hide pass can show
// them again.
void ShapeA::deleteShapes()
{
    for (Shape& s : shapes) {
        if (s.selected)
            s.hidden = true;
    }
}

// Removes hidden shapes from index from onwards and returns the new count. With five shapes,
// numbers 1 and 4 hidden and from at 3, only number 4 goes and 4 is returned. Later shapes move
// down, so stored indices and pointers become invalid.
int ShapeA::purgeShapes(int from)
{
    std::vector<Shape> kept;
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (!(shapes[i].hidden && static_cast<int>(i) >= from))
            kept.push_back(std::move(shapes[i]));
    }
    shapes = std::move(kept);
    count = static_cast<int32_t>(shapes.size());
    return count;
}

// Replaces the selected shapes by one group at the end of the list, where it is drawn last. The
// remaining shapes keep their order.
int ShapeA::groupShapes(PointAction& a)
{
    ShapeA grouped;
    std::vector<Shape> rest;
    for (Shape& s : shapes) {
        if (Shape::ifSelected(s))
            grouped.shapes.push_back(s);
        else
            rest.push_back(std::move(s));
    }
    shapes = std::move(rest);
    for (Shape& s : shapes) {
        // A hidden shape keeps its selected flag, which is what later allows a hide pass to bring
        // it back.
        if (!s.hidden)
            s.selected = false;
    }
    Shape group(0, InternalShape::CreateGroup(grouped, 5));
    group.selected = true;
    shapes.push_back(std::move(group));
    // The group is measured in its final place in the list. This also changes the action held in
    // a.
    shapes.back().resetParallelogram(a);
    count = static_cast<int32_t>(shapes.size());
    return count;
}

// Puts the children of the selected groups at the end of the list, selected and in the place the
// group gave them. One level is opened per call: a group within a group comes out as a group.
int ShapeA::ungroupShapes(PointAction& a)
{
    // Fixed before anything is appended, so the loop does not reach the children it adds.
    size_t present = shapes.size();
    for (size_t i = 0; i < present; ++i) {
        if (!Shape::ifSelected(shapes[i]))
            continue;
        auto* group = dynamic_cast<InternalShape_group*>(&shapes[i].internal());
        if (!group)
            continue;
        // The matrix is copied and the children are moved out first, because appending to the list
        // may relocate the group's shape.
        Matrix3x3 g = shapes[i].matrix;
        std::vector<Shape> children = std::move(group->shapes.shapes);
        group->shapes.shapes.clear();
        for (Shape& child : children) {
            if (auto* letter = dynamic_cast<InternalShape_letter*>(&child.internal())) {
                // A letter without contours has nothing to convert and is left out.
                if (letter->path.contours.empty())
                    continue;
                // The conversion is finished before the letter is replaced; after this line the
                // letter pointer is no longer valid.
                child.SetInternalShape(letter->ConvertToVectors());
                child.kind = 0;
                child.resetParallelogram(a);
            }
            // The group's transform goes on top of the child's, and the box gets the same one, so
            // the child keeps its place on the page.
            child.matrix = g.Multiply(child.matrix);
            child.box.transform(g);
            child.selected = true;
            shapes.push_back(std::move(child));
        }
    }
    std::vector<Shape> kept;
    for (Shape& s : shapes) {
        auto* group = dynamic_cast<InternalShape_group*>(&s.internal());
        // Removes the emptied groups in a second pass, so indices stay stable during the first.
        // One shape and one group of three end as four shapes.
        if (!(group && group->shapes.shapes.empty()))
            kept.push_back(std::move(s));
    }
    shapes = std::move(kept);
    count = static_cast<int32_t>(shapes.size());
    return count;
}

// Appends a shifted copy of each selected shape and moves the selection over to the copies, so a
// repeated call continues from them. Five shapes with two selected become seven. The copies keep
// the serial and id of their source.
int ShapeA::duplicateShapes(PointAction&, float dx, float dy)
{
    Matrix3x3 t = Matrices2D_Translate(Vec2(dx, dy));
    size_t present = shapes.size();
    for (size_t i = 0; i < present; ++i) {
        if (!Shape::ifSelected(shapes[i]))
            continue;
        Shape copy(shapes[i]);
        copy.matrix = t.Multiply(copy.matrix);
        copy.box.transform(t);
        copy.selected = true;
        shapes[i].selected = false;
        shapes.push_back(std::move(copy));
    }
    count = static_cast<int32_t>(shapes.size());
    return count;
}

int ShapeA::getSelectedShapesCount() const
{
    int n = 0;
    for (const Shape& s : shapes)
        n += Shape::ifSelected(s) ? 1 : 0;
    return n;
}

// Gives the first selected shape in list order, or shapes.end() when there is none, which the
// caller must test for. Adding or removing shapes invalidates the result.
std::vector<Shape>::iterator ShapeA::getSelectedShape()
{
    for (auto it = shapes.begin(); it != shapes.end(); ++it) {
        if (Shape::ifSelected(*it))
            return it;
    }
    return shapes.end();
}

// Wraps the contour in a path of its own and leaves the rest to createPolygons.
Shape createPolygon(const ShapeBezierContour& c, const std::string& name, scolor first, scolor second)
{
    ShapeBezierPath path;
    path.append(c);
    return createPolygons(path, name, first, second);
}

// The shape comes back selected but with an unmeasured box, so a bounds pass or resetParallelogram
// is needed before its box is used.
Shape createPolygons(const ShapeBezierPath& path, const std::string& name, scolor first, scolor second)
{
    // The style takes the fill first: the second colour fills, the first draws the line.
    Shape s(0, InternalShape::CreatePolygon(name, 2, path, ShapeProperties(second, first)));
    s.selected = true;
    return s;
}
