#pragma once

#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"

// The axis-aligned box of the scene, with a horizontal radius measured in the x-z plane (the build plate) for the
// code that treats models as discs on the plate.
//
// Two radius rules exist: growing by points keeps the largest half-diagonal of the x-z footprint seen so far; the
// operations that set a box from vertices take the farthest vertex from the x-z centre.
class bbox3d {
public:
    CIwFVec3 min { 1e8f, 1e8f, 1e8f };
    CIwFVec3 max { -1e8f, -1e8f, -1e8f };
    float radius { 0.0f };

    bbox3d() = default;
    // The empty box: the two points are not used.
    bbox3d(CIwFVec3, CIwFVec3) {}
    ~bbox3d() = default;

    void init() { *this = bbox3d(); }

    // Grows by p and applies the half-diagonal rule.
    void update(CIwFVec3 p);
    // Grows by the point without touching the radius.
    void update(float x, float y, float z);
    // Grows by the 8 corners of b transformed by m; b's radius is not used.
    void update(bbox3d b, const CIwFMat* m);
    // Grows by the 8 corners of b. An empty b is not skipped: its ±1e8 corners make this box span them, so callers
    // skip empty children themselves.
    void update(bbox3d b);
    void set(bbox3d b, const CIwFMat* m);
    // A new box around the 8 corners of this box transformed by m.
    bbox3d bboxFromTbbox(const CIwFMat& m) const;
    // Set afresh from vertices with the vertex radius rule; an empty list leaves the box empty.
    void bboxFromVerts(const std::vector<CIwFVec3>& v);
    void bboxFromTVerts(const std::vector<CIwFVec3>& v, const CIwFMat* m);
    // Set afresh to the corners of the vertices transformed by m (none: as they are), the radius 0:
    // one pass where the vertex radius takes a second, for a box whose radius nobody reads. An
    // empty list leaves the box empty.
    void cornersFromTVerts(const std::vector<CIwFVec3>& v, const CIwFMat* m);
    // Min and max over (x, y, z) triples; the radius is not touched. A list without whole triples leaves the box
    // empty.
    void bboxFromVerts(const std::vector<float>& v);
    // The vertex rule about the given centre, stored.
    void radiusFromVerts(const std::vector<CIwFVec3>& v, CIwFVec3 c);
    // The vertex rule about c over the transformed vertices, returned; 0 for an empty list.
    float radiusFromTVerts(const std::vector<CIwFVec3>& v, CIwFVec3 c, const CIwFMat* m) const;

    // None of these changes the radius.
    void translate(CIwFVec3 d) { min += d; max += d; }
    void scale(CIwFVec3 s);
    void moveto(CIwFVec3 p);

    // Corner i: bit 0 picks max.x, bit 1 max.y, bit 2 max.z.
    CIwFVec3 corner(int i) const
    {
        return { (i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z };
    }
    CIwFVec3 centre() const { return (min + max) * 0.5f; }

    // The range of axis·corner over the 8 corners.
    void projectBox(const CIwFVec3& axis, float& lo, float& hi) const;
    // Separating-axis test; touching a face from outside does not count as meeting.
    bool intersectsTriangle(const CIwFVec3* tri) const;
    // The polygon where the plane through p with normal n cuts the box, clockwise about its first point seen from
    // the side n points to; a corner on the plane is listed once per edge that reaches it. False, and out empty,
    // when the plane misses.
    bool intersectsPlane(const CIwFVec3& n, const CIwFVec3& p, std::vector<CIwFVec3>& out) const;

private:
    void growHalfDiagonal();
    float vertexRadius(const std::vector<CIwFVec3>& v, const CIwFVec3& c, const CIwFMat* m) const;
    void setFromVerts(const std::vector<CIwFVec3>& v, const CIwFMat* m);
};
