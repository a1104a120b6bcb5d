// What a contour turns into: drawing vertices in the shared buffers, fill polygons, ASCII STL
// walls, a 3D band, and Bezier segments. The GL calls themselves are in BezierContourRender.cpp.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "geometry2d/BezierContour.h"
#include "geometry2d/BezierMath.h"
#include "geometry2d/ContourStyle.h"

namespace {

float length(CIwFVec2 d) { return std::sqrt(d.x * d.x + d.y * d.y); }

// Unit normal to the right of a -> b (x right, y up); zero for a piece of no length.
CIwFVec2 rightNormal(CIwFVec2 a, CIwFVec2 b)
{
    // Turns the direction (dx, dy) a quarter turn clockwise into (dy, -dx). For a = (0, 0), b =
    // (0, 2) that is (2, 0), normalised to (1, 0): going up, right is +x.
    const CIwFVec2 n(b.y - a.y, -(b.x - a.x));
    const float len = length(n);
    return len > 0.0f ? n / len : CIwFVec2(0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawing vertices

void BezierContour::calcBezier(CIwFVec2 p0, CIwFVec2 p1, CIwFVec2 p2, CIwFVec2 p3, ContourStyle& style,
                               float& dashPos, float textureScale, bool, bool skipStart, bool growBox)
{
    // n stays fractional, between 6 and 14. At n = 6 the loops below take t = 1/6 to 5/6, and the
    // sixth addition lands near 1, past kSampleEnd, so p3 is written once, exactly, instead of a
    // rounded sample beside it.
    const float n = bezier::stepCount(p0, p1, p2, p3, bezier::kSampleMin, bezier::kSampleMax);
    const float dt = 1.0f / n;
    CIwFVec3* xy = contourbuf::xy();

    // Zero width writes points straight into the vertex buffer, without texture coordinates.
    // skipStart is not consulted here, so a joint between two segments appears twice, which adds
    // only a piece of no length to a line strip.
    if (style.width == 0.0f) {
        auto put = [&](CIwFVec2 p) {
            xy[drawCount++] = CIwFVec3(p.x, p.y, contourbuf::kLineZ);
            if (growBox)
                box.grow(p);
        };
        if (drawCount < contourbuf::kCapacity)
            put(p0);
        // p0 is already written at this point, so a refused segment still leaves its start point;
        // its samples and end point are dropped together rather than cut midway.
        if (float(drawCount) + n >= float(contourbuf::kCapacity)) {
            SDL_Log("Exceeded Max poly points!");
            return;
        }
        for (float t = dt; t < bezier::kSampleEnd && drawCount < contourbuf::kCapacity; t += dt)
            put(bezier::point(p0, p1, p2, p3, t));
        if (drawCount < contourbuf::kCapacity)
            put(p3);
        return;
    }

    // Thick: flatten into the scratch list, then stroke it.
    CIwFVec2* lxy = contourbuf::lxy();
    // With skipStart the list begins at the first sample past p0, because the segment before it
    // already ended on that anchor.
    unsigned m = 0;
    if (!skipStart)
        lxy[m++] = p0;
    // The m + 1 bound keeps one slot free, so the end point below always fits in the scratch list.
    for (float t = dt; t < bezier::kSampleEnd && m + 1 < contourbuf::kScratchPoints; t += dt)
        lxy[m++] = bezier::point(p0, p1, p2, p3, t);
    lxy[m++] = p3;
    calcLxyCoords(m, style, xy, contourbuf::uv(), drawCount, dashPos, textureScale);
}

// Strokes the polyline in the shared scratch list, one piece per pair of neighbours, so fewer than
// two points give nothing. A dash pattern takes precedence over a plain thick line. n and dashPos
// are the caller's running values, which lets vertices and texture continue from one segment to
// the next.
void BezierContour::calcLxyCoords(unsigned count, ContourStyle& style, CIwFVec3* verts, CIwFVec2* uvs, unsigned& n,
                                  float& dashPos, float textureScale)
{
    const CIwFVec2* lxy = contourbuf::lxy();
    count = std::min(count, contourbuf::kScratchPoints);
    for (unsigned k = 1; k < count; ++k) {
        const CIwFVec2 a = lxy[k - 1], b = lxy[k];
        if (!style.pattern.lengths.empty()) {
            thickline::thickLineDashed(a, b, style.width, style.pattern, verts, uvs, n, dashPos, textureScale);
        } else if (style.width > 0.0f) {
            // Length is measured in texture units: a piece 10 long at textureScale 4 advances
            // dashPos by 2.5.
            const float len = length(b - a) / textureScale;
            thickline::thickLine(a, b, style.width, verts, uvs, n, dashPos, len, 0, k == count - 1 && closed);
            dashPos += len;
        } else if (!contourbuf::refuse(n, 1)) {
            verts[n++] = CIwFVec3(b.x, b.y, contourbuf::kLineZ);
        }
    }
}

// Appends the whole outline at drawCount. The closing step takes entries 0 and 1 as this contour's
// first pair, so drawCount must be 0 on entry; draw and strokeBand both reset it.
void BezierContour::calcCoords(CIwFVec2 offset, float scale, ContourStyle& style, float& dashPos, float textureScale)
{
    const size_t n = anchors.size();
    if (n == 0)
        return;
    // Four anchors give three segments when open and four when closed. A lone anchor gives one
    // segment from itself to itself.
    const size_t s = (n > 1 && !closed) ? n - 1 : n;
    for (size_t i = 1; i <= s; ++i) {
        // The modulo wraps the last segment of a closed contour: with n = 4 and i = 4 it runs from
        // anchor 3 to anchor 0.
        const size_t k = i - 1, j = i % n;
        const CIwFVec2 p0 = anchors[k] * scale + offset;
        // Handles are stored relative to their anchor, so they are added before scaling. The
        // offset comes after the scale: 10 at scale 2 and offset 5 gives 25, whereas calcFill adds
        // the offset first and would give 30.
        const CIwFVec2 p1 = (anchors[k] + outHandles[k]) * scale + offset;
        const CIwFVec2 p2 = (anchors[j] + inHandles[j]) * scale + offset;
        const CIwFVec2 p3 = anchors[j] * scale + offset;
        calcBezier(p0, p1, p2, p3, style, dashPos, textureScale, false, i != 1, false);
    }
    if (!closed || drawCount < 2)
        return;
    // Close the strip by repeating its first pair.
    if (contourbuf::refuse(drawCount, 2))
        return;
    CIwFVec3* xy = contourbuf::xy();
    CIwFVec2* uv = contourbuf::uv();
    xy[drawCount] = xy[0];
    xy[drawCount + 1] = xy[1];
    uv[drawCount] = uv[0];
    uv[drawCount + 1] = uv[1];
    drawCount += 2;
}

// ---------------------------------------------------------------------------------------------
// Fill polygons

void BezierContour::addFillCoord(unsigned& pos, float flag, CIwFVec2 p, boundingBox& fillBox)
{
    static bool warned = false;
    // pos counts floats, not points, hence the factor 3. Points past the limit are dropped and do
    // not grow fillBox; the static flag limits the message to one per run of the program.
    if (pos + 3 > contourbuf::kFillPoints * 3) {
        if (!warned)
            SDL_Log("Exceeded Max poly points! (fill polygon cut at %u points)", contourbuf::kFillPoints);
        warned = true;
        return;
    }
    float* pfc = contourbuf::pfc();
    pfc[pos] = flag;
    pfc[pos + 1] = p.x;
    pfc[pos + 2] = p.y;
    pos += 3;
    fillBox.grow(p);
}

// Flattens the contour into fill records from pos onward. With y up, the right side is the inside
// of a clockwise contour, so with positive scales a positive inset shrinks a clockwise contour and
// widens a counter-clockwise one.
void BezierContour::calcFill(unsigned& pos, CIwFVec2 offset, CIwFVec2 scale, float inset, boundingBox& fillBox)
{
    const size_t n = anchors.size();
    // The n == 0 test comes first because n is unsigned and n - 1 would wrap to a huge count.
    const size_t s = n == 0 ? 0 : n - 1 + (closed ? 1 : 0);
    auto place = [&](CIwFVec2 p) { return CIwFVec2((p.x + offset.x) * scale.x, (p.y + offset.y) * scale.y); };
    float g = 0.0f;
    for (size_t i = 0; i < s; ++i) {
        CIwFVec2 p0, p1, p2, p3;
        controlPoints(i, p0, p1, p2, p3);
        p0 = place(p0), p1 = place(p1), p2 = place(p2), p3 = place(p3);
        // The step count is taken after placing, so the sampling density follows the size in the
        // target, not the stored size.
        const float dt = 1.0f / bezier::stepCount(p0, p1, p2, p3, bezier::kSampleMin, bezier::kSampleMax);
        auto at = [&](float t) { return bezier::point(p0, p1, p2, p3, t); };
        if (inset == 0.0f) {
            addFillCoord(pos, g, p0, fillBox);
            for (float t = dt; t < bezier::kSampleEnd; t += dt)
                addFillCoord(pos, 1.0f, at(t), fillBox);
            addFillCoord(pos, 1.0f, p3, fillBox);
        } else {
            // Every point moves along the right normal of the piece that starts there; the last
            // sample itself is left out, its piece runs straight to the moved end point.
            CIwFVec2 last = at(dt);
            addFillCoord(pos, g, p0 + rightNormal(p0, last) * inset, fillBox);
            for (float t = dt + dt; t < bezier::kSampleEnd; t += dt) {
                const CIwFVec2 v = at(t - dt), r = at(t);
                addFillCoord(pos, 1.0f, v + rightNormal(v, r) * inset, fillBox);
                last = r;
            }
            addFillCoord(pos, 1.0f, p3 + rightNormal(last, p3) * inset, fillBox);
        }
        // Later segments continue the same polygon; only the very first point carries flag 0.
        g = 1.0f;
    }
}

// Only appends fill points; the pixel arguments are unused here. pos carries over between calls,
// so several contours can collect in one buffer, each opened by its own flag 0. The style's width
// serves as the inset.
void BezierContour::drawToMemory(unsigned int*, unsigned int, unsigned int, unsigned int& pos, CIwFVec2 offset,
                                 float scale, ContourStyle& style)
{
    if (anchors.size() < 2 || style.fillColour == 0)
        return;
    boundingBox fillBox;
    calcFill(pos, offset, CIwFVec2(scale, scale), style.width, fillBox);
}

// ---------------------------------------------------------------------------------------------
// STL walls and 3D bands

void BezierContour::triSTL(std::string& out, CIwFVec3 a, CIwFVec3 b, CIwFVec3 c)
{
    // The cross product follows the right-hand rule: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), so
    // vertex order decides which way a facet faces. A degenerate triangle keeps a zero normal
    // instead of dividing by zero.
    CIwFVec3 n = (b - a) ^ (c - a);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0.0f)
        n = CIwFVec3(n.x / len, n.y / len, n.z / len);
    auto num = [](float v) { return std::to_string(v); };
    auto vertex = [&](CIwFVec3 p) {
        // Coordinates are halved on output, 10 becoming 5.000000. The normal needs no change, as
        // uniform scaling keeps directions.
        return "vertex " + num(p.x * 0.5f) + " " + num(p.y * 0.5f) + " " + num(p.z * 0.5f) + "\n";
    };
    out += "facet normal " + num(n.x) + " " + num(n.y) + " " + num(n.z) + "\n";
    out += "outer loop\n" + vertex(a) + vertex(b) + vertex(c) + "endloop\nendfacet\n";
}

namespace {

// Strokes the contour into the shared buffer as a band of half-width `halfWidth`; returns the
// number of strip vertices (pairs across the outline).
unsigned strokeBand(BezierContour& c, float halfWidth)
{
    c.lineTextureScale = 0.0f;
    // Callers read the band from index 0, so writing must restart there. The band lives in the
    // shared buffer and lasts only until the next stroke or draw.
    c.drawCount = 0;
    ContourStyle style;
    style.width = halfWidth;
    float dashPos = 0.0f;
    c.calcCoords(CIwFVec2(0, 0), 1.0f, style, dashPos, 0.0f);
    return c.drawCount;
}

// The eight facets of the slab between two consecutive stations of the band.
void slabFacets(std::string& out, unsigned i, float bottom, float top)
{
    const CIwFVec3* xy = contourbuf::xy();
    auto at = [&](unsigned k, float z) { return CIwFVec3(xy[k].x, xy[k].y, z); };
    // v0 and v1 are the pair at this station, v2 and v3 the pair at the next. The bottom facets
    // use the reverse order of the top ones so that they face the other way. The two short ends
    // get no facets, since neighbouring slabs meet there.
    const unsigned v0 = i, v1 = i + 1, v2 = i + 2, v3 = i + 3;
    BezierContour::triSTL(out, at(v0, top), at(v1, top), at(v2, top));
    BezierContour::triSTL(out, at(v1, top), at(v3, top), at(v2, top));
    BezierContour::triSTL(out, at(v0, bottom), at(v2, bottom), at(v1, bottom));
    BezierContour::triSTL(out, at(v1, bottom), at(v2, bottom), at(v3, bottom));
    BezierContour::triSTL(out, at(v0, bottom), at(v0, top), at(v2, bottom));
    BezierContour::triSTL(out, at(v0, top), at(v2, top), at(v2, bottom));
    BezierContour::triSTL(out, at(v3, bottom), at(v1, top), at(v1, bottom));
    BezierContour::triSTL(out, at(v3, bottom), at(v3, top), at(v1, top));
}

}  // namespace

void BezierContour::outputTriPath(std::string& out, CIwFVec3 base, CIwFVec3 size)
{
    // size.x is the half-width of the band; size.y is its height, measured upward from base.y and
    // used as z.
    const unsigned count = strokeBand(*this, size.x);
    const float bottom = base.y, top = base.y + size.y;
    // Writing the bound as i + 3 < count avoids unsigned wrap on short strips. Six vertices are
    // three stations and give two slabs, i = 0 and 2.
    for (unsigned i = 0; i + 3 < count; i += 2)
        slabFacets(out, i, bottom, top);
}

// Writes slab by slab, so only one slab's text is held at a time, and stops once the stream fails.
// The file is neither flushed nor closed here, so a true result does not cover data still
// buffered.
bool BezierContour::outputTriPathF(std::ofstream& file, CIwFVec3 base, CIwFVec3 size)
{
    const unsigned count = strokeBand(*this, size.x);
    const float bottom = base.y, top = base.y + size.y;
    for (unsigned i = 0; i + 3 < count && file; i += 2) {
        std::string facets;
        slabFacets(facets, i, bottom, top);
        file << facets;
    }
    return bool(file);
}

void BezierContour::asLines3D(std::vector<CIwFVec3>* points, std::vector<CIwFVec3>* normals, CIwFVec3 base,
                              CIwFVec3 size)
{
    const unsigned c = strokeBand(*this, size.x);
    if (c < 2)
        return;
    const float bottom = base.y, top = base.y + size.y;
    const CIwFVec3* xy = contourbuf::xy();
    auto put = [&](unsigned k, float z, CIwFVec3 n) {
        points->push_back(CIwFVec3(xy[k].x, xy[k].y, z));
        normals->push_back(n);
    };
    // Bottom layer in strip order, then the top layer back again.
    for (unsigned k = 0; k < c; ++k)
        put(k, bottom, CIwFVec3(0, 0, -1));
    for (unsigned k = c - 1; k-- > 0;)
        put(k, top, CIwFVec3(0, 0, 1));
    put(0, top, CIwFVec3(0, 0, 1));

    // Shared by both sides and by the closing pair at the end, which reuses the last normal
    // computed.
    CIwFVec3 normal(0, 0, 0);
    // One side of the band (even vertices, or odd): each station gives a vertical pair whose
    // normal faces away across the piece to the next station.
    auto side = [&](unsigned first, float h) {
        for (unsigned i = first;; i += 2) {
            points->push_back(CIwFVec3(xy[i].x, xy[i].y, top));
            points->push_back(CIwFVec3(xy[i].x, xy[i].y, bottom));
            if (i + 2 < c) {
                const float dx = xy[i + 2].x - xy[i].x, dy = xy[i + 2].y - xy[i].y;
                // (-dy, dx) points left of travel and the sign of h picks the side: positive for
                // even vertices, negative for odd. With dx = 0, dy = 2, h = 3 it is (-6, 0),
                // normalised to (-1, 0); the size of h cancels out.
                normal = CIwFVec3(-h * dy, h * dx, 0);
                const float len = std::sqrt(normal.x * normal.x + normal.y * normal.y);
                if (len > 0.0f)
                    normal = CIwFVec3(normal.x / len, normal.y / len, 0);
            }
            normals->push_back(normal);
            normals->push_back(normal);
            if (!(i + 2 < c - 2))
                break;
        }
    };
    if (c != 2)
        side(0, bottom - top);
    if (c != 2 && c != 3)
        side(1, top - bottom);
    put(0, bottom, normal);
    put(0, top, normal);
}

// ---------------------------------------------------------------------------------------------
// Segments

void BezierContour::convertToBezierSegments(std::vector<BezierSegment>& out, unsigned int tag) const
{
    // Segments are appended to out, which is not cleared, so one list can gather several contours
    // told apart by tag.
    const size_t n = anchors.size();
    const size_t s = n == 0 ? 0 : n - 1 + (closed ? 1 : 0);
    for (size_t i = 0; i < s; ++i) {
        CIwFVec2 p0, p1, p2, p3;
        controlPoints(i, p0, p1, p2, p3);
        out.emplace_back(p0, p1, p2, p3, tag);
    }
}

// Rebuilds this contour from the segments in [first, end); an end below 1 means all of them. An
// empty or invalid range leaves it without anchors.
void BezierContour::convertFromBezierSegments(std::vector<BezierSegment>& segments, int first, int end)
{
    // The anchors are rebuilt; the box is left as it was.
    anchors.clear();
    inHandles.clear();
    outHandles.clear();
    auto put = [this](CIwFVec2 anchor, CIwFVec2 in, CIwFVec2 out) {
        anchors.push_back(anchor);
        inHandles.push_back(in);
        outHandles.push_back(out);
    };
    if (end < 1)
        end = int(segments.size());
    end = std::min(end, int(segments.size()));
    if (first < 0 || first >= end)
        return;
    const CIwFVec2 start = segments[size_t(first)].p0;
    CIwFVec2 d = start;
    for (int i = first; i < end; ++i) {
        const BezierSegment& seg = segments[size_t(i)];
        // The first anchor takes its incoming handle from the last segment of the range, which is
        // its neighbour when the run closes.
        const BezierSegment& prev = segments[size_t(i > first ? i - 1 : end - 1)];
        if (i > first && !BezierContour::joins(d, seg.p0)) {
            // A gap: the previous segment ends at its own anchor, and a straight segment joins
            // it to this segment's start.
            put(d, prev.p2 - d, CIwFVec2(0, 0));
            put(seg.p0, CIwFVec2(0, 0), seg.p1 - seg.p0);
        } else {
            // Handles become offsets from the anchor: prev.p2 = (8, 2) with d = (10, 0) stores
            // (-2, 2).
            put(d, prev.p2 - d, seg.p1 - d);
        }
        d = seg.p3;
    }
    closed = BezierContour::joins(d, start) ? 1 : 0;
}

// Cuts this contour wherever the other crosses it, adding anchors there; the other contour is only
// read.
void BezierContour::intersectBezier(BezierContour& other, unsigned char)
{
    std::vector<BezierSegment> mine, theirs, pieces;
    convertToBezierSegments(mine, 0);
    other.convertToBezierSegments(theirs, 1);
    for (const BezierSegment& s : mine) {
        // The cuts from all of the other's segments are gathered before cutting, because the
        // parameters refer to the whole segment s, not to its pieces.
        std::vector<double> ts;
        for (const BezierSegment& o : theirs)
            o.BezierSplit(s, ts);
        s.cutAt(ts, pieces);
    }
    convertFromBezierSegments(pieces, 0, 0);
}
