#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "designformats/trazio/DesignStream.h"
#include "designformats/trazio/Matrix3x3.h"
#include "designformats/trazio/Parallelogram.h"
#include "designformats/trazio/ShapeProperties.h"

class InternalShape;
class PointAction;
class ShapeBezierContour;
class ShapeBezierPath;

// One node of a design's shape tree: an internal shape placed by its own matrix.
class Shape {
public:
    GrabHandle_rotatecentre rotateCentre;
    bool hasRotateCentre { false };
    Matrix3x3 matrix;
    Parallelogram box;
    bool selected { false };
    bool hidden { false };  // deleted shapes stay in the list until purged
    bool loaded { false };
    float rotation { 0.0f };
    unsigned char kind { 0 };  // 0 plain, 1 text, 2 letter
    bool hasInternal { true };
    bool shapeFlag { false };
    uint64_t serial { 0 };
    std::string label;
    int32_t labelIndex { 0 };
    std::string id;
    std::string note;
    int32_t shapeValue { 0 };

    // Without an internal shape a shape holds an empty one.
    Shape();
    explicit Shape(unsigned char kind);
    Shape(unsigned char kind, std::unique_ptr<InternalShape> internal);
    Shape(const Shape& other);
    Shape& operator=(const Shape& other);
    Shape(Shape&&) noexcept;
    Shape& operator=(Shape&&) noexcept;
    virtual ~Shape();

    InternalShape& internal() const { return *m_internal; }
    void SetInternalShape(std::unique_ptr<InternalShape> p);

    void draw_gl(PointAction& a, Parallelogram& parentBox, const CIwFMat& m);
    void resetParallelogram(PointAction& a);

    // False (and nothing written) for shapes that cannot be read back: hidden ones and those
    // without a known internal shape.
    bool SaveToStream(char* buffer, int& position, int& end) const;
    void OpenFromStream(DesignReader& in, int& position, int end);
    bool isWritable() const;

    static bool ifSelected(const Shape& s) { return s.selected && !s.hidden; }

private:
    void openBody(DesignReader& in, int& position, int end, int start, int length);
    void openTail(DesignReader& in, int& position, int start, int length);
    void saveBody(char* buffer, int& position, int& end) const;
    void fullHandling(PointAction& a, Parallelogram& parentBox, const CIwFMat& w);
    void reducedHandling(PointAction& a);
    void restoreSelection(PointAction& a, bool positiveOnly);
    // The steps of a visitor's pass over a shown shape, one per kind of pass.
    void drawShape(PointAction& a, const CIwFMat& w);
    void measureBounds(PointAction& a, Parallelogram& parentBox, const CIwFMat& w);
    void passToInternal(PointAction& a, const CIwFMat& w);
    void touchShape(PointAction& a, const CIwFMat& w);
    void touchSelected(PointAction& a);
    void countIfSelected(PointAction& a);
    void recordSelection(PointAction& a);
    void editBoxTransform(PointAction& a);
    void passLetterOutlines(PointAction& a);
    void passStyle(PointAction& a);

    std::unique_ptr<InternalShape> m_internal;
};

// A list of shapes with its own matrix: the top of a design and the inside of groups and texts.
class ShapeA {
public:
    std::vector<Shape> shapes;
    int32_t count { 0 };
    Matrix3x3 matrix;
    Parallelogram box;
    unsigned char flags[2] { 0, 0 };

    ShapeA() { box.reset(); }

    void append(const Shape& s) { shapes.push_back(s); }
    void append(const ShapeA& other);
    void draw_gl(PointAction& a, Parallelogram& parentBox, const CIwFMat& m);

    // Nothing at all is written when no shape can be written (see hasWritableShapes).
    void SaveToStream(char* buffer, int& position, int& end) const;
    void OpenFromStream(DesignReader& in, int& position, int end);
    // An enclosing record only writes a present flag of 1 when this holds, so it reads back.
    bool hasWritableShapes() const;

    void deleteShapes();
    int purgeShapes(int from);
    int groupShapes(PointAction& a);
    int ungroupShapes(PointAction& a);
    int duplicateShapes(PointAction& a, float dx, float dy);
    void setMatrix(const Matrix3x3& m) { matrix = m; }
    int getSelectedShapesCount() const;
    std::vector<Shape>::iterator getSelectedShape();
};

Shape createPolygon(const ShapeBezierContour& c, const std::string& name, scolor first, scolor second);
Shape createPolygons(const ShapeBezierPath& path, const std::string& name, scolor first, scolor second);
