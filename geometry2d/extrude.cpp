#include "geometry2d/extrude.h"

#include <algorithm>
#include <cmath>

#include "geometry2d/BezierMath.h"
#include "geometry2d/CapTriangles.h"
#include "geometry2d/ContourCleanup.h"

namespace extrude {

namespace {

struct Prism {
    std::vector<CIwFVec3>& positions;
    std::vector<CIwFVec3>& normals;
    CIwFVec3 base;
    float bottom = 0;
    float top = 0;
    float height = 0;

    CIwFVec3 at(float x, float y, float level) const { return { x + base.x, level, y + base.z }; }

    void add(CIwFVec3 p, CIwFVec3 n)
    {
        positions.push_back(p);
        normals.push_back(n);
    }
};

// Room for `more` corners; callers that append piece after piece to one list still grow it by
// doubling, not by each piece's size.
void growFor(std::vector<CIwFVec3>& list, size_t more)
{
    const size_t need = list.size() + more;
    if (need > list.capacity())
        list.reserve(std::max(need, 2 * list.capacity()));
}

void addCaps(Prism& prism, const std::vector<float>& tris, bool topCap)
{
    const CIwFVec3 down { 0, -1, 0 };
    const CIwFVec3 up { 0, 1, 0 };
    for (size_t i = 0; i + 9 <= tris.size(); i += 9) {
        prism.add(prism.at(tris[i], tris[i + 1], prism.bottom), down);
        prism.add(prism.at(tris[i + 3], tris[i + 4], prism.bottom), down);
        prism.add(prism.at(tris[i + 6], tris[i + 7], prism.bottom), down);
    }
    if (!topCap)
        return;
    // The top faces the other way: its corners run in reverse order.
    for (size_t i = 0; i + 9 <= tris.size(); i += 9) {
        prism.add(prism.at(tris[i], tris[i + 1], prism.top), up);
        prism.add(prism.at(tris[i + 6], tris[i + 7], prism.top), up);
        prism.add(prism.at(tris[i + 3], tris[i + 4], prism.top), up);
    }
}

// Walls stand on the edges where the cap ends, in the order of the outlines: where the tessellator
// added a corner on an outline (a crossing or a touching point), the wall is split there too, so
// every cap edge meets a wall edge exactly.
void addWalls(Prism& prism, const std::vector<captri::BorderEdge>& walls)
{
    for (const captri::BorderEdge& e : walls) {
        const float px = e.ax, py = e.ay;
        const float qx = e.bx, qy = e.by;
        const float dx = qx - px, dy = qy - py;
        CIwFVec3 normal { prism.height * dy, 0.0f, -prism.height * dx };
        const float len = normal.GetLength();
        normal = len > 0.0f ? normal / len : CIwFVec3::g_Zero;
        prism.add(prism.at(px, py, prism.top), normal);
        prism.add(prism.at(qx, qy, prism.top), normal);
        prism.add(prism.at(px, py, prism.bottom), normal);
        prism.add(prism.at(px, py, prism.bottom), normal);
        prism.add(prism.at(qx, qy, prism.top), normal);
        prism.add(prism.at(qx, qy, prism.bottom), normal);
    }
}

// GLU orients its output by the sign of its input's total area, not by the contour that
// prepareLinearPath turned counter-clockwise: a small counter-clockwise shape left of a larger
// clockwise one comes back mirrored, which would build an inside-out solid. The region itself
// always has a positive area, so mirrored outlines are turned back here.
void orientOutward(FlatContours& outlines)
{
    float area = 0;
    for (const std::vector<float>& outline : outlines)
        area += polyArea(outline);
    if (!(area < 0.0f))
        return;
    for (std::vector<float>& outline : outlines)
        reverseFlatContour(outline);
}

// The same for triangles: every one of them faces up once the region's area is positive.
void orientTriangles(std::vector<float>& triangles)
{
    float area = 0;
    for (size_t i = 0; i + 9 <= triangles.size(); i += 9) {
        // polyArea of the three corners, term by term in its order, without a list for each.
        const float x0 = triangles[i], y0 = triangles[i + 1], x1 = triangles[i + 3], y1 = triangles[i + 4];
        const float x2 = triangles[i + 6], y2 = triangles[i + 7];
        float s = 0.0f;
        s += x2 * y0 - x0 * y2;
        s += x0 * y1 - x1 * y0;
        s += x1 * y2 - x2 * y1;
        area += s;
    }
    if (!(area < 0.0f))
        return;
    for (size_t i = 0; i + 9 <= triangles.size(); i += 9)
        std::swap_ranges(triangles.begin() + long(i) + 3, triangles.begin() + long(i) + 6, triangles.begin() + long(i) + 6);
}

// The rounding tolerance of a set of flat contours, from their largest coordinate.
float toleranceOf(const FlatContours& contours)
{
    float m = 0.0f;
    for (const std::vector<float>& c : contours)
        for (float v : c)
            m = std::max(m, std::fabs(v));
    return contourclean::roundingTolerance(m);
}

// Cleans every contour and drops those left enclosing nothing; with `slivers`, also outlines whose
// mean width is within the tolerance.
void cleanContours(FlatContours& contours, float tolerance, bool slivers)
{
    for (std::vector<float>& c : contours)
        contourclean::cleanFlat(c, tolerance);
    std::erase_if(contours, [&](const std::vector<float>& c) {
        return c.empty() || (slivers && !(contourclean::meanWidth(c) > tolerance));
    });
}

// The region the contours fill under the winding rule, as its boundary outlines (outer outlines
// counter-clockwise, holes clockwise) and, when asked, its triangles. Both come from the boundary
// pass, not from the raw contours: stretches of a contour lying on each other bound nothing, and
// building walls or caps from them would stand walls back to back. The triangles are those of the
// cleaned outlines, so every cap edge meets a wall edge exactly. False when the tessellator
// refused the work.
// With `border`, the border edges of the triangles come back too (triangles must then start empty).
bool filledRegion(FlatContours& contours, double windingRule, FlatContours& outlines, std::vector<float>* triangles,
                  std::vector<captri::BorderEdge>* border = nullptr)
{
    const float tolerance = toleranceOf(contours);
    cleanContours(contours, tolerance, false);
    if (contours.empty())
        return true;
    FlatContours boundary;
    if (!tessellate(&contours, nullptr, &boundary, true, windingRule))
        return false;
    cleanContours(boundary, tolerance, true);
    orientOutward(boundary);
    if (triangles && !boundary.empty()) {
        std::vector<float> tris;
        if (!tessellate(&boundary, &tris, nullptr, false, kWindingOdd))
            return false;
        orientTriangles(tris);
        // A straight stroke's collinear corners get triangles of no real area across them, which
        // the booleans take for folds.
        captri::turnNearlyFlat(tris);
        captri::removeFlat(tris);
        if (border)
            captri::separateTouchingCorners(tris, *border);
        else
            captri::separateTouchingCorners(tris);
        triangles->insert(triangles->end(), tris.begin(), tris.end());
    }
    outlines.insert(outlines.end(), boundary.begin(), boundary.end());
    return true;
}

// Samples the interior of one curved segment for the extrusion, skipping samples within
// `tolerance` of the last point kept.
void sampleSegment(LinearContour& out, CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, CIwFVec2 p3, float tolerance)
{
    const float dt = 1.0f / bezier::stepCount(p0, p1, p2, p3, bezier::kExtrudeMin, bezier::kExtrudeMax);
    if (!(dt < bezier::kSampleEnd))
        return;
    CIwFVec2 last = p0;
    for (float t = dt; t < bezier::kSampleEnd; t += dt) {
        const CIwFVec2 q = bezier::point(p0, p1, p2, p3, t);
        if ((q - last).GetLength() > tolerance) {
            out.addPoint(q);
            last = q;
        }
    }
}

LinearContour flattenContour(const BezierContour& c, float tolerance)
{
    LinearContour out;
    const std::vector<CIwFVec2>& a = c.anchors;
    const size_t n = a.size();
    // The closing segment always takes part: extrusion needs closed outlines.
    for (size_t j = 0; j < n; ++j) {
        const size_t k = (j + 1) % n;
        if (!((a[k] - a[j]).GetLength() > tolerance))
            continue;
        if (j == 0)
            out.addPoint(a[0]);
        if (c.outHandles[j] != CIwFVec2::g_Zero || c.inHandles[k] != CIwFVec2::g_Zero)
            sampleSegment(out, a[j], a[j] + c.outHandles[j], a[k] + c.inHandles[k], a[k], tolerance);
        out.addPoint(a[k]);
    }
    if (out.points.size() > 1 && out.points.back() == out.points.front())
        out.points.pop_back();
    // An outline whose end misses its start by a hair is closed at its start: the hair would be a
    // tiny loop crossing the outline there.
    contourclean::closeGap(out.points, contourclean::closingGap(std::max(out.box.width(), out.box.height())));
    return out;
}

}  // namespace

void prepareLinearPath(LinearPath& path, FlatContours& out)
{
    const size_t first = out.size();
    float minX = 1e20f;
    const LinearContour* leftmost = nullptr;
    for (const LinearContour& c : path.contours) {
        std::vector<float> flat;
        flat.reserve(c.points.size() * 2);
        for (const CIwFVec2& p : c.points) {
            flat.push_back(p.x);
            flat.push_back(p.y);
            if (p.x < minX) {
                minX = p.x;
                leftmost = &c;
            }
        }
        out.push_back(std::move(flat));
    }
    // The contour holding the leftmost point must be an outer boundary; turning it
    // counter-clockwise and every other contour with it keeps holes opposite to their outers.
    if (!leftmost || leftmost->points.empty() || !(leftmost->shoelace() < 0.0f))
        return;
    for (size_t i = first; i < out.size(); ++i) {
        if (out[i].size() >= 4)
            reverseFlatContour(out[i]);
    }
}

void floatsToPath(FlatContours& in, LinearPath& out)
{
    for (const std::vector<float>& flat : in) {
        LinearContour c;
        for (size_t i = 0; i + 1 < flat.size(); i += 2)
            c.addPoint({ flat[i], flat[i + 1] });
        out.append(c);
    }
}

LinearPath getPathUnion(LinearPath& path, bool keepClockwise, bool clean, bool* complete)
{
    LinearPath result;
    FlatContours flat;
    prepareLinearPath(path, flat);
    if (flat.empty())
        return result;
    FlatContours outlines;
    if (!filledRegion(flat, kWindingNonZero, outlines, nullptr)) {
        if (complete)
            *complete = false;
        return result;
    }
    if (clean) {
        FlatContours cleaned;
        if (!tessclean(&outlines, &cleaned, keepClockwise) && complete)
            *complete = false;
        floatsToPath(cleaned, result);
    } else {
        floatsToPath(outlines, result);
    }
    return result;
}

LinearPath getPathMerged(LinearPath& path)
{
    LinearPath result;
    FlatContours flat;
    prepareLinearPath(path, flat);
    if (flat.empty())
        return result;
    FlatContours outlines;
    filledRegion(flat, kWindingOdd, outlines, nullptr);
    floatsToPath(outlines, result);
    return result;
}

bool tessLinearPath(LinearPath& path, std::vector<CIwFVec3>* positions, std::vector<CIwFVec3>* normals,
                    CIwFVec3 base, CIwFVec3 height, bool unite, bool topCap)
{
    if (!positions || !normals)
        return true;
    FlatContours flat;
    prepareLinearPath(path, flat);
    if (flat.empty())
        return true;

    // With unite, overlapping contours merge (non-zero rule); without, nested contours become holes
    // (odd rule).
    std::vector<float> triangles;
    FlatContours outlines;
    std::vector<captri::BorderEdge> border;
    if (!filledRegion(flat, unite ? kWindingNonZero : kWindingOdd, outlines, &triangles, &border))
        return false;

    // The whole prism's size is known once its walls are: the lists grow once, not corner by corner.
    const std::vector<captri::BorderEdge> walls = captri::wallEdgesOf(outlines, border);
    const size_t corners = triangles.size() / 9 * 3 * (topCap ? 2 : 1) + walls.size() * 6;
    growFor(*positions, corners);
    growFor(*normals, corners);
    Prism prism { *positions, *normals, base, base.y, base.y + height.y, height.y };
    addCaps(prism, triangles, topCap);
    addWalls(prism, walls);
    return true;
}

bool filledExtent(LinearPath& path, bool unite, boundingBox& box, double& area)
{
    box.reset();
    area = 0.0;
    FlatContours flat;
    prepareLinearPath(path, flat);
    if (flat.empty())
        return true;
    FlatContours outlines;
    if (!filledRegion(flat, unite ? kWindingNonZero : kWindingOdd, outlines, nullptr))
        return false;
    for (const std::vector<float>& outline : outlines) {
        area += double(polyArea(outline)) / 2.0;
        for (size_t i = 0; i + 1 < outline.size(); i += 2)
            box.grow({ outline[i], outline[i + 1] });
    }
    return true;
}

bool countFilledWork(LinearPath& path)
{
    // The contours filledRegion hands the tessellator, and its check of them.
    FlatContours flat;
    prepareLinearPath(path, flat);
    if (flat.empty())
        return true;
    cleanContours(flat, toleranceOf(flat), false);
    return flat.empty() || withinTessWork(flat);
}

void tessBezierPath(BezierPath& bezier, LinearPath& out, float tolerance)
{
    for (const BezierContour& c : bezier.contours) {
        if (c.anchors.size() < 2)
            continue;
        LinearContour flat = flattenContour(c, tolerance);
        if (!flat.points.empty())
            out.append(flat);
    }
}

}  // namespace extrude
