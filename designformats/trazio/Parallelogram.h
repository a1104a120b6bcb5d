#pragma once

#include "core/CIwFVec2.h"
#include "designformats/trazio/DesignStream.h"
#include "designformats/trazio/Matrix3x3.h"

class CIwFMat2D;

// An axis-aligned box of the shape tree: min x, min y, max x, max y. Empty when the minimum lies
// at +1e20 and the maximum at -1e20; growing an empty box by a point makes it that point.
struct DesignBounds {
    static constexpr float kEmpty = 1e20f;

    float minX { kEmpty };
    float minY { kEmpty };
    float maxX { -kEmpty };
    float maxY { -kEmpty };

    void reset() { *this = DesignBounds(); }
    void grow(float x, float y);
    void unite(const DesignBounds& other);
    bool operator==(const DesignBounds&) const = default;
};

// The box record of every shape, contour and shape list: a parallelogram (centre and two
// half-axes, stored in the file) and two boxes grown by the tree walks (not stored).
class Parallelogram {
public:
    Vec2 centre;
    Vec2 halfAxisU;
    Vec2 halfAxisV;
    DesignBounds bounds;
    // Grown only through the second matrix of the updateTrans forms and by updateParallelogram.
    DesignBounds frameBounds;

    void reset();
    void set(float x0, float y0, float x1, float y1);
    void update(float x, float y) { bounds.grow(x, y); }
    void updateParallelogram(float x, float y) { frameBounds.grow(x, y); }
    void update(const Parallelogram& p);
    void updateTrans(float x, float y, const Matrix3x3& m1, const Matrix3x3& m2);
    void updateTrans(CIwFVec2 a, CIwFVec2 b, const Matrix3x3& m1, const Matrix3x3& m2);
    void updateTrans(CIwFVec2 p, const CIwFMat2D& m1, const Matrix3x3& m2);
    void updateTrans(const Parallelogram& p, const CIwFMat2D& m1, const Matrix3x3& m2);
    // Maps the vectors and both corners of `bounds` without re-sorting them (see minmax).
    void transform(const Matrix3x3& m);
    void minmax();

    bool isEnclosedBy(const Parallelogram& p) const;
    bool encloses(const Parallelogram& p) const;
    // Not a general intersection test: the rectangle selection relies on it meaning "encloses".
    bool overlaps(const Parallelogram& p) const { return encloses(p); }
    bool pointInside(float x, float y, float tolerance) const;
    Parallelogram scaleOffset(float scale, float offsetX, float offsetY) const;

    void draw() const;
    void draw(unsigned colour) const;

    // Six floats: centre, halfAxisU, halfAxisV. The boxes are not stored.
    void SaveToStream(char* buffer, int& position, int& end) const;
    void OpenFromStream(DesignReader& in, int& position, int end);
};
