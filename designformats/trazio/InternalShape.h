/*
 * Declares the shape classes: an abstract base that owns a style, a name and a box, path-bearing
 * kinds, and group and text kinds that hold further shapes. A shape list can load, save, draw and
 * copy them alike through the virtual methods, while the base's static functions choose the class
 * from a kind number. The type number decides whether a shape is saved, so it has to agree with
 * the class that holds it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "designformats/trazio/DesignStream.h"
#include "designformats/trazio/Parallelogram.h"
#include "designformats/trazio/Shape.h"
#include "designformats/trazio/ShapeBezierPath.h"
#include "designformats/trazio/ShapeProperties.h"

class PointAction;

// A rectangle with a colour and a tag, used for record bounds.
struct rect {
    float x { 0.0f };
    float y { 0.0f };
    float width { 0.0f };
    float height { 0.0f };
    unsigned colour { 0 };
    float value { 0.0f };
    // Set by the constructor that takes a colour; the one with four numbers leaves it false.
    bool styled { false };
    bool tagged { false };
    int32_t tag { 0 };

    rect() = default;
    rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    rect(float x_, float y_, float w, float h, unsigned c, float v, int t);
    void draw() const {}
    // Edges do not count: with x = 10 and width = 5, 12 is inside but 10 and 15 are not. A zero or
    // negative size is never touched.
    bool touch(float px, float py) const { return x < px && px < x + width && y < py && py < y + height; }
};

// What a shape is: a path-bearing kind, a group, a text, a letter, or an unknown kind that is
// skipped. Owns its style.
class InternalShape {
public:
    // The stream's kind number. A shape built directly, not through GetInstance, has 2 whatever
    // its class, so its builder must set it.
    int32_t type { 2 };
    Parallelogram box;
    std::string name;
    // Recomputed from type on each SaveToStream, which is why that method is not const.
    bool known { true };
    // Tells whether the last properties record read held a style; saving ignores it.
    bool hasProperties { false };
    std::unique_ptr<ShapeProperties> properties;  // never null

    explicit InternalShape(std::unique_ptr<ShapeProperties> style = nullptr);
    InternalShape(const InternalShape& other);
    // Assigning through the base would replace the common fields and leave the derived ones, so
    // copies are made with Clone.
    InternalShape& operator=(const InternalShape&) = delete;
    virtual ~InternalShape() = default;

    // Each concrete class needs its own override: with the inherited one, a rectangle would be
    // copied as a plain polygon and lose its extra fields.
    virtual std::unique_ptr<InternalShape> Clone() const = 0;
    // Expects position at the start of the record, before the kind byte, and opens the record
    // itself.
    virtual void OpenFromStream_sub(DesignReader& in, int& position, int end) = 0;
    virtual void SaveToStream_sub(char* buffer, int& position, int& end) const = 0;
    // On a bounds pass an implementation also grows parentBox by its own box.
    virtual void draw_gl(PointAction& action, Parallelogram& parentBox, const CIwFMat& matrix) = 0;

    static std::unique_ptr<InternalShape> GetInstance(int kind);
    static std::unique_ptr<InternalShape> OpenFromStream(DesignReader& in, int& position, int end);
    void SaveToStream(char* buffer, int& position, int& end);
    void getProperties(DesignReader& in, int& position, int end);
    void saveProperties(char* buffer, int& position, int& end) const;

    static std::unique_ptr<InternalShape> CreateGroup(const ShapeA& shapes, int kind);
    static std::unique_ptr<InternalShape> CreatePolygon(const std::string& name, int kind, const ShapeBezierPath& path,
                                                        const ShapeProperties& style);
};

class InternalShape_polygon : public InternalShape {
public:
    ShapeBezierPath path;

    using InternalShape::InternalShape;
    std::unique_ptr<InternalShape> Clone() const override { return std::make_unique<InternalShape_polygon>(*this); }
    void OpenFromStream_sub(DesignReader& in, int& position, int end) override;
    void SaveToStream_sub(char* buffer, int& position, int& end) const override;
    void draw_gl(PointAction& action, Parallelogram& parentBox, const CIwFMat& matrix) override;

    void draw_lines_pre_gl() {}
    void draw_lines_post_gl() {}
    void draw_solid_gl() {}

protected:
    void drawPolygon(PointAction& action, Parallelogram& parentBox);
};

// Read, written and drawn by the polygon code. The extra values are copied by Clone but not saved,
// so they are 0 after loading.
class InternalShape_rect : public InternalShape_polygon {
public:
    uint64_t extra1 { 0 };
    uint64_t extra2 { 0 };

    using InternalShape_polygon::InternalShape_polygon;
    std::unique_ptr<InternalShape> Clone() const override { return std::make_unique<InternalShape_rect>(*this); }
};

class InternalShape_polyline : public InternalShape_polygon {
public:
    uint64_t extra1 { 0 };
    uint64_t extra2 { 0 };

    using InternalShape_polygon::InternalShape_polygon;
    std::unique_ptr<InternalShape> Clone() const override { return std::make_unique<InternalShape_polyline>(*this); }
};

// Uses the polygon's stream format too, so both lists are empty after a save and load.
class InternalShape_freehand : public InternalShape_polygon {
public:
    std::vector<int32_t> values;
    uint64_t extra1 { 0 };
    uint64_t extra2 { 0 };
    std::vector<int64_t> wideValues;

    using InternalShape_polygon::InternalShape_polygon;
    std::unique_ptr<InternalShape> Clone() const override { return std::make_unique<InternalShape_freehand>(*this); }
};

// A polygon whose path is a glyph. Its record stores the character and the style, and the path
// arrives through the outline passes in draw_gl.
class InternalShape_letter : public InternalShape_polygon {
public:
    int32_t character { 0 };
    ShapeBezierPath outline;  // the glyph as stored in the file, already placed
    // True from reading the record until a read pass has moved outline into path.
    bool outlineValid { false };
    // How far along x from the letter's origin the caret stands when it is placed after the
    // letter.
    float advance { 0.0f };

    using InternalShape_polygon::InternalShape_polygon;
    std::unique_ptr<InternalShape> Clone() const override { return std::make_unique<InternalShape_letter>(*this); }
    void OpenFromStream_sub(DesignReader& in, int& position, int end) override;
    void SaveToStream_sub(char* buffer, int& position, int& end) const override;
    void draw_gl(PointAction& action, Parallelogram& parentBox, const CIwFMat& matrix) override;

    std::unique_ptr<InternalShape_polygon> ConvertToVectors() const;
    float glyphSize() const;
};

class InternalShape_group : public InternalShape {
public:
    float groupFactor { 1.0f };
    ShapeA shapes;

    using InternalShape::InternalShape;
    std::unique_ptr<InternalShape> Clone() const override { return std::make_unique<InternalShape_group>(*this); }
    void OpenFromStream_sub(DesignReader& in, int& position, int end) override;
    void SaveToStream_sub(char* buffer, int& position, int& end) const override;
    void draw_gl(PointAction& action, Parallelogram& parentBox, const CIwFMat& matrix) override;

protected:
    // The properties and the present-flagged shape list both kinds share.
    void openShapes(DesignReader& in, int& position, int end);
    void saveShapes(char* buffer, int& position, int& end) const;
    // Passes an action on to the children and keeps the box and the group depth in step; group and
    // text both draw through it.
    void walk(PointAction& action, Parallelogram& parentBox, const CIwFMat& matrix);
};

// A group whose letters, in list order, form the text.
class InternalShape_text : public InternalShape_group {
public:
    bool textFlag { false };
    // The width the text's box takes while it is being edited.
    float textWidth { 0.0f };
    // Position in the shape list, not in the string. A negative value hides the caret, and one
    // past the end is pulled back when drawing.
    int32_t caretIndex { 0 };
    bool caretAfter { false };
    // Has an effect only together with editMode.
    bool caretVisible { false };
    bool editMode { false };

    using InternalShape_group::InternalShape_group;
    std::unique_ptr<InternalShape> Clone() const override { return std::make_unique<InternalShape_text>(*this); }
    void OpenFromStream_sub(DesignReader& in, int& position, int end) override;
    void SaveToStream_sub(char* buffer, int& position, int& end) const override;
    void draw_gl(PointAction& action, Parallelogram& parentBox, const CIwFMat& matrix) override;

    std::string getString() const;
    void SetEditMode(bool on);
    void draw_caret(PointAction& action, const CIwFMat& matrix);

private:
    void editBounds(PointAction& action, Parallelogram& parentBox, const CIwFMat& matrix);
};

// An internal shape of a kind this program does not know: read and written as nothing.
class EmptyInternalShape : public InternalShape {
public:
    using InternalShape::InternalShape;
    // The base copy keeps type and known, so a copy of an unknown shape remains unknown.
    std::unique_ptr<InternalShape> Clone() const override { return std::make_unique<EmptyInternalShape>(*this); }
    void OpenFromStream_sub(DesignReader&, int&, int) override {}
    void SaveToStream_sub(char*, int&, int&) const override {}
    void draw_gl(PointAction&, Parallelogram&, const CIwFMat&) override {}
};

struct InternalShape_template {
    int32_t value { 0 };

    static InternalShape_template ConstructFromStream(DesignReader& in, int& position, int end);
    static void OpenFromStream_sub(InternalShape_template& t, DesignReader& in, int& position, int end);
};
