/*
 * Fits and grows an axis-aligned box and a radius measured in the xz plane. The update overloads
 * extend the box by points or by another box's corners, while the vertex-list functions start
 * afresh. For CIwFVec3 lists, setFromVerts() finds the corners first and then the radius about the
 * new centre. The intersection tests leave the box unchanged.
 */
#include "core/bbox3d.h"

#include <algorithm>
#include <cmath>

#include "core/u3d.h"

void bbox3d::update(CIwFVec3 p)
{
    update(p.x, p.y, p.z);
    // The radius grows only in this overload; the one taking three floats changes just min and
    // max.
    growHalfDiagonal();
}

void bbox3d::update(float x, float y, float z)
{
    const CIwFVec3 p { x, y, z };
    for (int i = 0; i < 3; ++i) {
        if (p[i] < min[i])
            min[i] = p[i];
        if (p[i] > max[i])
            max[i] = p[i];
    }
}

void bbox3d::update(bbox3d b, const CIwFMat* m)
{
    // After a rotation the extremes can come from different corners, so all eight are transformed.
    // The result encloses the turned box: a unit cube turned 45° about Y becomes about 1.414 wide
    // in x and z.
    for (int i = 0; i < 8; ++i)
        update(m->TransformVec(b.corner(i)));
}

void bbox3d::update(bbox3d b)
{
    for (int i = 0; i < 8; ++i)
        update(b.corner(i));
}

void bbox3d::set(bbox3d b, const CIwFMat* m)
{
    init();
    update(b, m);
}

bbox3d bbox3d::bboxFromTbbox(const CIwFMat& m) const
{
    bbox3d r;
    r.update(*this, &m);
    return r;
}

void bbox3d::bboxFromVerts(const std::vector<CIwFVec3>& v)
{
    setFromVerts(v, nullptr);
}

void bbox3d::bboxFromTVerts(const std::vector<CIwFVec3>& v, const CIwFMat* m)
{
    setFromVerts(v, m);
}

void bbox3d::bboxFromVerts(const std::vector<float>& v)
{
    // A list that is not made of whole triples is rejected entirely. The radius survives the
    // reset, since this overload does not compute one.
    if (v.empty() || v.size() % 3 != 0) {
        const float keep = radius;
        init();
        radius = keep;
        return;
    }
    min = max = { v[0], v[1], v[2] };
    for (size_t k = 0; k < v.size(); k += 3) {
        for (int i = 0; i < 3; ++i) {
            if (v[k + i] < min[i])
                min[i] = v[k + i];
            else if (v[k + i] > max[i])
                max[i] = v[k + i];
        }
    }
}

void bbox3d::radiusFromVerts(const std::vector<CIwFVec3>& v, CIwFVec3 c)
{
    radius = vertexRadius(v, c, nullptr);
}

float bbox3d::radiusFromTVerts(const std::vector<CIwFVec3>& v, CIwFVec3 c, const CIwFMat* m) const
{
    return vertexRadius(v, c, m);
}

void bbox3d::scale(CIwFVec3 s)
{
    // Scaling is about the origin, so the box can move as well: 2 to 4 scaled by 0.5 becomes 1 to
    // 2. The radius stays as it was.
    for (int i = 0; i < 3; ++i) {
        min[i] *= s[i];
        max[i] *= s[i];
    }
}

void bbox3d::moveto(CIwFVec3 p)
{
    translate(p - centre());
}

void bbox3d::projectBox(const CIwFVec3& axis, float& lo, float& hi) const
{
    // Starts inverted so that the first corner sets both ends, which holds for projections within
    // ±1e8.
    lo = 1e8f;
    hi = -1e8f;
    for (int i = 0; i < 8; ++i) {
        const float d = u3d::dotProduct(axis, corner(i));
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

bool bbox3d::intersectsTriangle(const CIwFVec3* tri) const
{
    // Separating-axis test: the two are apart when their projections on some axis do not overlap.
    // It tries 3 box axes, the triangle's normal and 9 edge cross products, and leaves at the
    // first gap.
    const CIwFVec3 &A = tri[0], &B = tri[1], &C = tri[2];
    // The box's own axes: touching counts as separated.
    for (int i = 0; i < 3; ++i) {
        const float lo = std::min({ A[i], B[i], C[i] });
        const float hi = std::max({ A[i], B[i], C[i] });
        if (hi <= min[i] || lo >= max[i])
            return false;
    }
    // The triangle's plane.
    const CIwFVec3 N = u3d::normal(A, B, C);
    // Every point of the triangle projects to this one value on N, so the box must reach to both
    // sides of it.
    const float o = u3d::dotProduct(N, A);
    float lo, hi;
    projectBox(N, lo, hi);
    if (o >= hi || o <= lo)
        return false;
    // Edge × box axis: here touching counts as meeting.
    const CIwFVec3 edges[3] = { A - B, B - C, C - A };
    const CIwFVec3 axes[3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    for (const CIwFVec3& E : edges) {
        for (const CIwFVec3& e : axes) {
            // An edge parallel to the box axis gives a zero vector, and all projections are then
            // 0. Counting touching as meeting keeps such a pair from reporting a gap.
            const CIwFVec3 a = E ^ e;
            projectBox(a, lo, hi);
            const float pa = a * A, pb = a * B, pc = a * C;
            const float tmin = std::min({ pa, pb, pc }), tmax = std::max({ pa, pb, pc });
            if (tmin > hi || tmax < lo)
                return false;
        }
    }
    return true;
}

bool bbox3d::intersectsPlane(const CIwFVec3& n, const CIwFVec3& p, std::vector<CIwFVec3>& out) const
{
    out.clear();
    out.reserve(7);
    // With this o, n · x + o is zero exactly for the points x on the plane.
    const float o = -(n * p);
    const CIwFVec3 d = max - min;
    struct Edge { CIwFVec3 start, dir; };
    const Edge edges[12] = {
        { { min.x, min.y, min.z }, { d.x, 0, 0 } }, { { min.x, max.y, min.z }, { d.x, 0, 0 } },
        { { min.x, min.y, max.z }, { d.x, 0, 0 } }, { { min.x, max.y, max.z }, { d.x, 0, 0 } },
        { { min.x, min.y, min.z }, { 0, d.y, 0 } }, { { max.x, min.y, min.z }, { 0, d.y, 0 } },
        { { min.x, min.y, max.z }, { 0, d.y, 0 } }, { { max.x, min.y, max.z }, { 0, d.y, 0 } },
        { { min.x, min.y, min.z }, { 0, 0, d.z } }, { { max.x, min.y, min.z }, { 0, 0, d.z } },
        { { min.x, max.y, min.z }, { 0, 0, d.z } }, { { max.x, max.y, min.z }, { 0, 0, d.z } },
    };
    for (const Edge& e : edges) {
        CIwFVec3 hit;
        if (u3d::intersectPlane(e.dir, e.start, n, o, hit))
            out.push_back(hit);
    }
    if (out.empty())
        return false;

    // Clockwise about the first point. The first point compares equal to every other (as do its repeats), which
    // is no strict weak order for a library sort; a stable insertion sort handles it and keeps repeated corners
    // in the order found.
    const CIwFVec3 P = out[0];
    // With n = (0, 0, 1) and P at the origin, l = (0, 1, 0) and r = (1, 0, 0) give a cross product
    // of z = -1, so l comes first.
    const auto before = [&](const CIwFVec3& l, const CIwFVec3& r) { return ((l - P) ^ (r - P)) * n < 0.0f; };
    // P stays at index 0 and a single element at index 1 is already in order, so sorting starts at
    // 2.
    for (size_t i = 2; i < out.size(); ++i) {
        const CIwFVec3 v = out[i];
        size_t j = i;
        for (; j > 1 && before(v, out[j - 1]); --j)
            out[j] = out[j - 1];
        out[j] = v;
    }
    return true;
}

void bbox3d::growHalfDiagonal()
{
    // Half the diagonal in the xz plane: a box 6 by 8 gives sqrt(9 + 16) = 5. The height does not
    // count.
    const float hx = (max.x - min.x) / 2.0f, hz = (max.z - min.z) / 2.0f;
    radius = std::max(radius, std::sqrt(hx * hx + hz * hz));
}

float bbox3d::vertexRadius(const std::vector<CIwFVec3>& v, const CIwFVec3& c, const CIwFMat* m) const
{
    float r = 0.0f;
    for (const CIwFVec3& raw : v) {
        // The distance is taken after the transform, so c must be given in the transformed space.
        const CIwFVec3 p = m ? m->TransformVec(raw) : raw;
        const float dx = p.x - c.x, dz = p.z - c.z;
        r = std::max(r, std::sqrt(dx * dx + dz * dz));
    }
    return r;
}

void bbox3d::cornersFromTVerts(const std::vector<CIwFVec3>& v, const CIwFMat* m)
{
    if (v.empty()) {
        init();
        return;
    }
    const auto at = [&](size_t k) { return m ? m->TransformVec(v[k]) : v[k]; };
    // Starting from a real vertex keeps min <= max, so a value can pass only one of the two bounds
    // and the else below is enough.
    min = max = at(0);
    for (size_t k = 0; k < v.size(); ++k) {
        const CIwFVec3 p = at(k);
        for (int i = 0; i < 3; ++i) {
            if (p[i] < min[i])
                min[i] = p[i];
            else if (p[i] > max[i])
                max[i] = p[i];
        }
    }
    radius = 0.0f;
}

void bbox3d::setFromVerts(const std::vector<CIwFVec3>& v, const CIwFMat* m)
{
    // The corners must come first, because centre() depends on them.
    cornersFromTVerts(v, m);
    if (!v.empty())
        radius = vertexRadius(v, centre(), m);
}
