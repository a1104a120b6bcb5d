/*
 * Reads, writes, draws and converts the kinds of shape a design is built from. Loading looks at
 * the kind byte, builds the matching class and lets it read the whole record again; the writers
 * put fields down in the order the readers take them, so both sides must change together. Drawing
 * is one recursive walk steered by the action code in PointAction: groups hand it to their shape
 * list, path-bearing kinds apply it to their path, and on a bounds pass each adds its box to its
 * parent's. Styles are saved and restored by visiting order alone, so both passes must walk the
 * same shapes in the same order.
 */
#include "designformats/trazio/InternalShape.h"

#include <SDL.h>

#include "core/strutil.h"
#include "designformats/trazio/PointAction.h"
#include "graphics/SR2D.h"
#include "graphics/r3a.h"

namespace {

// Outline colours are drawn opaque whatever alpha the style holds.
constexpr unsigned kOpaque = 0xff000000u;

}  // namespace

rect::rect(float x_, float y_, float w, float h, unsigned c, float v, int t)
    : x(x_), y(y_), width(w), height(h), colour(c), value(v), styled(true)
{
    // Only a positive tag counts: with t = 0 or -1 the rectangle stays untagged and tag keeps 0.
    if (t > 0) {
        tagged = true;
        tag = t;
    }
}

// A null style is replaced by a default one, because the copy constructor, the stream code and the
// drawing code use properties without testing it.
InternalShape::InternalShape(std::unique_ptr<ShapeProperties> style)
    : properties(style ? std::move(style) : std::make_unique<ShapeProperties>())
{
    box.reset();
}

// The style is cloned, so recolouring a copy leaves the source shape alone.
InternalShape::InternalShape(const InternalShape& other)
    : type(other.type)
    , box(other.box)
    , name(other.name)
    , known(other.known)
    , hasProperties(other.hasProperties)
    , properties(other.properties->Clone())
{
}

// The kind numbers are the ones stored in the stream, so they must not be renumbered. Letter and
// text need their own style classes, since glyphSize and editBounds look for them with
// dynamic_cast and use fallbacks otherwise.
std::unique_ptr<InternalShape> InternalShape::GetInstance(int kind)
{
    std::unique_ptr<InternalShape> shape;
    switch (kind) {
    case 1: shape = std::make_unique<InternalShape_rect>(); break;
    case 2: shape = std::make_unique<InternalShape_polygon>(); break;
    case 3: shape = std::make_unique<InternalShape_polyline>(); break;
    case 4: shape = std::make_unique<InternalShape_freehand>(); break;
    case 5: shape = std::make_unique<InternalShape_group>(); break;
    case 6: shape = std::make_unique<InternalShape_letter>(std::make_unique<ShapeProperties_letter>()); break;
    case 7: shape = std::make_unique<InternalShape_text>(std::make_unique<ShapeProperties_text>()); break;
    default:
        shape = std::make_unique<EmptyInternalShape>();
        shape->known = false;
        break;
    }
    // Each class starts with the base's type 2, so the requested number is stored here. Kind 9,
    // for instance, gives an empty shape with known false that still carries 9.
    shape->type = kind;
    return shape;
}

std::unique_ptr<InternalShape> InternalShape::OpenFromStream(DesignReader& in, int& position, int end)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length)) {
        // A record that cannot be opened is still ended and yields an empty shape, so the result
        // is never null.
        in.endRecord(position, start, length);
        return GetInstance(0);
    }
    // The cast keeps a byte such as 200 from turning into a negative kind.
    std::unique_ptr<InternalShape> shape = GetInstance(static_cast<unsigned char>(in.readbyte(position)));
    // The kind byte was only peeked at; each class opens the record for itself, so position goes
    // back to its start.
    position = start;
    shape->OpenFromStream_sub(in, position, end);
    // An empty shape reads nothing, so a record of unknown kind is closed only by this call.
    in.endRecord(position, start, length);
    return shape;
}

// Refreshes known from type, then writes nothing for a type outside 1 to 7. Code that writes a
// present flag before shapes has to allow for this, as saveShapes does.
void InternalShape::SaveToStream(char* buffer, int& position, int& end)
{
    known = type >= 1 && type <= 7;
    if (known)
        SaveToStream_sub(buffer, position, end);
}

void InternalShape::getProperties(DesignReader& in, int& position, int end)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    // Read only to move past it; the shape already has its type.
    in.readbyte(position);
    hasProperties = in.readbool(position);
    if (hasProperties)
        properties->OpenFromStream_sub(in, position, end);
    // The name is read only while four bytes are left: with start 100 and length 40, position may
    // be at most 136. A shorter record leaves the name as it was.
    if (in.ok() && start + length - 4 >= position)
        name = in.readstring(position);
    in.endRecord(position, start, length);
}

void InternalShape::saveProperties(char* buffer, int& position, int& end) const
{
    int start = beginRecordWrite(buffer, position);
    writebyte(buffer, position, static_cast<signed char>(type));
    // The style flag is written as true whatever hasProperties says, so a shape loaded without a
    // style is saved with its default one.
    writebool(buffer, position, true);
    properties->SaveToStream_sub(buffer, position, end);
    writestring(buffer, position, name);
    endRecordWrite(buffer, start, position);
}

std::unique_ptr<InternalShape> InternalShape::CreateGroup(const ShapeA& shapes, int kind)
{
    SDL_Log("Creating group");
    std::unique_ptr<InternalShape_group> group;
    // Kind 7 alone builds a text. The kind is stored as given further down, and SaveToStream
    // writes nothing for one outside 1 to 7.
    if (kind == 7)
        group = std::make_unique<InternalShape_text>(std::make_unique<ShapeProperties_text>());
    else
        group = std::make_unique<InternalShape_group>();
    for (const Shape& s : shapes.shapes) {
        group->shapes.append(s);
        // Clears the mark on the entry just appended, taken to be the last; the source list is
        // const and keeps its own selection.
        group->shapes.shapes.back().selected = false;
    }
    group->groupFactor = 1.0f;
    group->name = "Group";
    group->type = kind;
    SDL_Log("Created group");
    return group;
}

std::unique_ptr<InternalShape> InternalShape::CreatePolygon(const std::string& name, int kind,
                                                            const ShapeBezierPath& path, const ShapeProperties& style)
{
    SDL_Log("Creating polygon");
    std::unique_ptr<InternalShape> shape = GetInstance(kind);
    // Kinds without a path, such as 5, 7 or an unknown one, become a plain polygon of type 2. Kind
    // 6 passes the test, as a letter is a polygon too. This check is what makes the static_cast
    // below valid.
    if (!dynamic_cast<InternalShape_polygon*>(shape.get())) {
        shape = std::make_unique<InternalShape_polygon>();
        shape->type = 2;
    }
    auto& polygon = static_cast<InternalShape_polygon&>(*shape);
    *polygon.properties = style;
    polygon.path = path;
    polygon.box = path.box;
    polygon.name = name;
    SDL_Log("Created polygon");
    return shape;
}

void InternalShape_polygon::OpenFromStream_sub(DesignReader& in, int& position, int end)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    in.readbyte(position);
    getProperties(in, position, end);
    // Without the flag the path is left untouched, which for a newly built shape means its default
    // state.
    if (in.readbool(position))
        path.OpenFromStream(in, position, end, false);
    in.endRecord(position, start, length);
}

// Rectangles, polylines and freehand shapes share this writer, so it stores type instead of a
// constant. Their extra fields do not reach the stream.
void InternalShape_polygon::SaveToStream_sub(char* buffer, int& position, int& end) const
{
    int start = beginRecordWrite(buffer, position);
    writebyte(buffer, position, static_cast<signed char>(type));
    saveProperties(buffer, position, end);
    writebool(buffer, position, true);
    path.SaveToStream(buffer, position, end, false);
    endRecordWrite(buffer, start, position);
}

void InternalShape_polygon::drawPolygon(PointAction& action, Parallelogram& parentBox)
{
    int c = action.action;
    // Style actions, and whatever runs with a raised group depth, end in this block without
    // touching the path or the boxes.
    if (c == kActionApplyStyle || c == kActionSaveStyles || c == kActionRestoreStyles || action.groupDepth > 0) {
        if (c == kActionRestoreStyles) {
            // A damaged or mismatched style list must not index past its end.
            if (action.shapeCounter >= 0 && action.shapeCounter < static_cast<int>(action.savedStyles.size()))
                *properties = action.savedStyles[static_cast<size_t>(action.shapeCounter)];
            // The counter moves on even when no saved style was found, so later shapes still meet
            // their own entries. Three polygons saved as 0, 1 and 2 get their styles back only if
            // the counter starts the restoring pass at 0.
            ++action.shapeCounter;
        } else if (c == kActionSaveStyles) {
            action.savedStyles.push_back(*properties);
            ++action.shapeCounter;
        } else if (c == kActionApplyStyle) {
            // Only these four fields are taken over; the rest of the style, such as a letter's
            // size, stays as it is.
            properties->lineColour = action.style.lineColour;
            properties->hasDash = action.style.hasDash;
            properties->dash = action.style.dash;
            properties->current = action.style.current;
        }
        return;
    }
    // Forces the alpha byte: 0x00112233 becomes 0xff112233.
    if (c == kActionDraw)
        action.drawColour = properties->lineColour.as32bit() | kOpaque;
    // The box is rebuilt from nothing, or a shape that shrank would keep its old extent.
    if (c == kActionBounds)
        box.reset();
    path.draw_gl(action, box);
    if (c == kActionBounds)
        parentBox.update(box);
}

void InternalShape_polygon::draw_gl(PointAction& action, Parallelogram& parentBox, const CIwFMat&)
{
    drawPolygon(action, parentBox);
}

void InternalShape_letter::OpenFromStream_sub(DesignReader& in, int& position, int end)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    // The record holds a style and a character but no path. This flag lets the next read pass move
    // outline into path.
    outlineValid = true;
    type = static_cast<unsigned char>(in.readbyte(position));
    getProperties(in, position, end);
    character = in.readlong(position);
    in.endRecord(position, start, length);
}

// Neither the path nor the advance is written, so after loading they must be supplied again from
// elsewhere.
void InternalShape_letter::SaveToStream_sub(char* buffer, int& position, int& end) const
{
    int start = beginRecordWrite(buffer, position);
    writebyte(buffer, position, 6);
    saveProperties(buffer, position, end);
    writelong(buffer, position, character);
    endRecordWrite(buffer, start, position);
}

float InternalShape_letter::glyphSize() const
{
    auto* style = dynamic_cast<const ShapeProperties_letter*>(properties.get());
    // A letter given a plain style falls back to the default letter size.
    return style ? style->size : ShapeProperties_letter().size;
}

void InternalShape_letter::draw_gl(PointAction& action, Parallelogram& parentBox, const CIwFMat&)
{
    switch (action.action) {
    case kActionBounds:
        box.reset();
        path.draw_gl(action, box);
        // The box always covers the letter's origin and a quarter of its size below it.
        box.updateTrans(0.0f, 0.0f, action.matrix, action.frameMatrix);
        // With size 40 this adds the point (0, -10), so a letter with an empty path, such as a
        // space, still gets a box with some height.
        box.updateTrans(0.0f, -0.25f * glyphSize(), action.matrix, action.frameMatrix);
        parentBox.update(box);
        break;
    case kActionStoreLetterOutlines:
        // The pass runs on a copy, so whatever it does to the points leaves path as it was.
        outline = path;
        outline.draw_gl(action, box);
        break;
    case kActionReadLetterOutlines:
        if (!outlineValid)
            break;
        // The outline is used once: a second read pass finds the flag cleared and does not
        // overwrite path with the emptied outline.
        outlineValid = false;
        path = outline;
        outline.reset();
        path.draw_gl(action, box);
        break;
    default:
        drawPolygon(action, parentBox);
        break;
    }
}

std::unique_ptr<InternalShape_polygon> InternalShape_letter::ConvertToVectors() const
{
    // Copies only the base part of the style, so the letter size is dropped along with the
    // character and advance. With type 2 the result is saved with its path, which a letter's
    // record lacks.
    auto polygon = std::make_unique<InternalShape_polygon>(std::make_unique<ShapeProperties>(*properties));
    polygon->type = 2;
    polygon->box = box;
    polygon->name = name;
    polygon->known = known;
    polygon->hasProperties = hasProperties;
    polygon->path = path;
    return polygon;
}

void InternalShape_group::openShapes(DesignReader& in, int& position, int end)
{
    // The type comes from the record here, unlike in the polygon reader, which skips the byte.
    type = static_cast<unsigned char>(in.readbyte(position));
    getProperties(in, position, end);
    if (in.readbool(position))
        shapes.OpenFromStream(in, position, end);
}

void InternalShape_group::saveShapes(char* buffer, int& position, int& end) const
{
    // The caller must already have written the kind byte that openShapes reads first, 5 for a
    // group and 7 for a text.
    saveProperties(buffer, position, end);
    // An empty list writes nothing at all, so its present flag must say so.
    bool present = shapes.hasWritableShapes();
    writebool(buffer, position, present);
    if (present)
        shapes.SaveToStream(buffer, position, end);
}

void InternalShape_group::OpenFromStream_sub(DesignReader& in, int& position, int end)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    openShapes(in, position, end);
    // Set before the optional tail, so a record that ends after the shapes leaves the factor at 1.
    groupFactor = 1.0f;
    if (in.ok() && room(position, start, length, 1)) {
        in.readbool(position);
        in.readbool(position);
        groupFactor = in.readsingle(position);
    }
    in.endRecord(position, start, length);
}

void InternalShape_group::SaveToStream_sub(char* buffer, int& position, int& end) const
{
    int start = beginRecordWrite(buffer, position);
    writebyte(buffer, position, 5);
    saveShapes(buffer, position, end);
    // The reader skips these two flags, but they must stay, or it would take groupFactor from the
    // wrong place.
    writebool(buffer, position, false);
    writebool(buffer, position, false);
    writesingle(buffer, position, groupFactor);
    endRecordWrite(buffer, start, position);
}

void InternalShape_group::walk(PointAction& action, Parallelogram& parentBox, const CIwFMat& matrix)
{
    int c = action.action;
    if (c == kActionDraw)
        SR2D::SetColour(CIwColour::fromPacked(properties->lineColour.as32bit() | kOpaque));
    if (c == kActionBounds)
        box.reset();
    // Raised around the children and lowered after them, so the depth is back to its old value
    // when the walk leaves; a group inside a group sees 2.
    if (c == kActionApplyStyle)
        ++action.groupDepth;
    shapes.draw_gl(action, box, matrix);
    if (c == kActionBounds)
        parentBox.update(box);
    if (c == kActionApplyStyle)
        --action.groupDepth;
}

void InternalShape_group::draw_gl(PointAction& action, Parallelogram& parentBox, const CIwFMat& matrix)
{
    walk(action, parentBox, matrix);
}

void InternalShape_text::OpenFromStream_sub(DesignReader& in, int& position, int end)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    openShapes(in, position, end);
    // The vector and the two integers are read only to reach textFlag; the writer puts zeros in
    // their place.
    in.readVec2(position);
    in.readlong(position);
    in.readlong(position);
    textFlag = in.readbool(position);
    textWidth = in.readsingle(position);
    in.endRecord(position, start, length);
}

void InternalShape_text::SaveToStream_sub(char* buffer, int& position, int& end) const
{
    int start = beginRecordWrite(buffer, position);
    writebyte(buffer, position, 7);
    saveShapes(buffer, position, end);
    writeVec2(buffer, position, Vec2());
    writelong(buffer, position, 0);
    writelong(buffer, position, 0);
    writebool(buffer, position, textFlag);
    writesingle(buffer, position, textWidth);
    endRecordWrite(buffer, start, position);
}

// While a text is edited, its parent sees a box as wide as textWidth instead of the width of its
// letters. The vertical extent stays as measured.
void InternalShape_text::editBounds(PointAction& action, Parallelogram& parentBox, const CIwFMat& matrix)
{
    box.reset();
    shapes.draw_gl(action, box, matrix);
    float minX = box.bounds.minX, maxX = box.bounds.maxX;
    // Converts textWidth to the scale of box.bounds: width 100 with view scale 2 and matrix scale
    // 3 gives 150. The view scale must not be zero.
    float b = textWidth / action.viewMatrix.m[0][0] * matrix.m[0][0];
    auto* style = dynamic_cast<const ShapeProperties_text*>(properties.get());
    std::string alignment = style ? style->alignment : std::string();
    bool adjust = action.editBox.barFlag;
    if (alignment == "right") {
        // Keeps the right edge: a right edge of 300 and a width of 100 put the left one at 200.
        box.frameBounds.minX = box.frameBounds.maxX - textWidth;
        if (adjust)
            box.bounds.minX = box.bounds.maxX - b;
    } else if (alignment == "center") {
        // Keeps the centre: a frame from 100 to 200 with width 60 becomes 120 to 180.
        float fc = (box.frameBounds.minX + box.frameBounds.maxX) / 2.0f;
        box.frameBounds.minX = fc - textWidth / 2.0f;
        box.frameBounds.maxX = fc + textWidth / 2.0f;
        float bc = (box.bounds.minX + box.bounds.maxX) / 2.0f;
        box.bounds.minX = bc - b / 2.0f;
        box.bounds.maxX = bc + b / 2.0f;
    } else {
        // Left alignment, an unrecognised word and a missing text style all end here and keep the
        // left edge.
        box.frameBounds.maxX = box.frameBounds.minX + textWidth;
        if (adjust)
            box.bounds.maxX = box.bounds.minX + b;
    }
    parentBox.update(box);
    // The parent has its widened box, so the text's own bounds return to the measured letters;
    // frameBounds keeps the new width.
    box.bounds.minX = minX;
    box.bounds.maxX = maxX;
}

void InternalShape_text::draw_gl(PointAction& action, Parallelogram& parentBox, const CIwFMat& matrix)
{
    int c = action.action;
    if (editMode && c == kActionBounds)
        return editBounds(action, parentBox, matrix);
    // The letters are not visited on this pass.
    if (c == kActionStylePass)
        return;
    // The caret goes first, so the letters are painted over it.
    if (editMode && c == kActionDraw && caretVisible)
        draw_caret(action, matrix);
    walk(action, parentBox, matrix);
}

std::string InternalShape_text::getString() const
{
    std::string text;
    // Follows list order and passes over shapes that are not letters.
    for (const Shape& s : shapes.shapes) {
        if (auto* letter = dynamic_cast<const InternalShape_letter*>(&s.internal()))
            strutil::u8_appendToString(text, letter->character);
    }
    return text;
}

// Both entering and leaving edit mode put the caret back at index 1; draw_caret pulls it in for a
// shorter text.
void InternalShape_text::SetEditMode(bool on)
{
    editMode = on;
    caretIndex = 1;
    caretAfter = false;
}

void InternalShape_text::draw_caret(PointAction&, const CIwFMat& matrix)
{
    int letters = static_cast<int>(shapes.shapes.size());
    if (caretIndex < 0 || letters == 0)
        return;
    // The clamped index is stored: 5 in a text of three letters becomes 2.
    if (caretIndex >= letters)
        caretIndex = letters - 1;
    const Shape& shape = shapes.shapes[static_cast<size_t>(caretIndex)];
    auto* letter = dynamic_cast<const InternalShape_letter*>(&shape.internal());
    // A shape that is not a letter gives a caret of no height at its origin.
    float s = letter ? letter->glyphSize() : 0.0f;
    float x = letter && caretAfter ? letter->advance : 0.0f;
    // Chains the matrices from the innermost, the letter's own, to the one handed down by the
    // caller.
    CIwFMat full = shape.matrix.setCIwFMat() * shapes.matrix.setCIwFMat() * matrix;
    CIwFVec3 p = full.TransformVec(CIwFVec3(x, 0.0f, 0.0f));
    // The point p is already fully transformed, so a leftover drawing matrix would move it a
    // second time.
    SR2D::SetTransformMatrix(CIwFMat2D::g_Identity);
    // The caret changes colour rather than vanishing: a timer value of 1250 leaves 50 and is on,
    // 1550 leaves 350 and is off.
    bool on = r3aTimerGetUST() % 600 <= 300;
    SR2D::SetColour(CIwColour::fromPacked(on ? 0xff0000ffu : 0xffaaaaaau));
    SR2D::FillRect(CIwFVec2(p.x, p.y), CIwFVec2(1.0f, -0.25f * s));
}

InternalShape_template InternalShape_template::ConstructFromStream(DesignReader& in, int& position, int end)
{
    // If the record cannot be opened, t keeps its default value 0.
    InternalShape_template t;
    OpenFromStream_sub(t, in, position, end);
    return t;
}

void InternalShape_template::OpenFromStream_sub(InternalShape_template& t, DesignReader& in, int& position, int)
{
    int start = 0, length = 0;
    if (!in.beginRecord(position, start, length))
        return in.endRecord(position, start, length);
    in.readbyte(position);
    in.readbool(position);
    in.readbool(position);
    // A record too short for the value gives 0.
    t.value = in.ok() && room(position, start, length, 4) ? in.readlong(position) : 0;
    in.endRecord(position, start, length);
}
