/*
 * Draws boxes, lines, arcs and connector markers by writing vertices into shared arrays and
 * handing them to SR3D straight away. Fixed-size shapes write bverts directly and index it with
 * bindices, while circles, arcs and fillRect append through a Writer and use binds; both end in
 * scratch::draw. Perspective is applied here, by point3D2D, before vertices are stored. Each shape
 * overwrites the arrays from the start, so one must be drawn before the next is written. Shapes
 * that do not call SetNormStream leave the normal stream as it was.
 */
#include "graphics/rshapes.h"

#include <cmath>

#include <SDL.h>

#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "graphics/rshapesScratch.h"

namespace rshapes {

CIwFVec3 bverts[kBufferSize];
CIwFVec3 bnorms[kBufferSize];
uint32_t binds[kBufferSize];

const uint32_t bindices[48] = { 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
                                32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47 };

const float cubeOffs[24][3] = {
    { -1, 1, -1 }, { 1, 1, -1 },  { 1, -1, -1 }, { -1, -1, -1 },  // -z
    { 1, 1, -1 },  { 1, 1, 1 },   { 1, -1, 1 },  { 1, -1, -1 },   // +x
    { 1, 1, 1 },   { -1, 1, 1 },  { -1, -1, 1 }, { 1, -1, 1 },    // +z
    { -1, 1, 1 },  { -1, 1, -1 }, { -1, -1, -1 }, { -1, -1, 1 },  // -x
    { -1, -1, -1 }, { 1, -1, -1 }, { 1, -1, 1 },  { -1, -1, 1 },  // -y
    { 1, 1, -1 },  { -1, 1, -1 }, { -1, 1, 1 },  { 1, 1, 1 },     // +y
};

const float cubeNorms[24][3] = {
    { 0, 0, -1 }, { 0, 0, -1 }, { 0, 0, -1 }, { 0, 0, -1 }, { 1, 0, 0 },  { 1, 0, 0 },  { 1, 0, 0 },  { 1, 0, 0 },
    { 0, 0, 1 },  { 0, 0, 1 },  { 0, 0, 1 },  { 0, 0, 1 },  { -1, 0, 0 }, { -1, 0, 0 }, { -1, 0, 0 }, { -1, 0, 0 },
    { 0, -1, 0 }, { 0, -1, 0 }, { 0, -1, 0 }, { 0, -1, 0 }, { 0, 1, 0 },  { 0, 1, 0 },  { 0, 1, 0 },  { 0, 1, 0 },
};

const float letterA[12][3] = { { -1, 0, 0 }, { 0, 3, 0 },   { 1, 0, 0 },  { -1, 0, 0 }, { -2, -2, 0 }, { -3, -5, 0 },
                               { -5, -5, 0 }, { 0, 7, 0 }, { 5, -5, 0 }, { 3, -5, 0 }, { 2, -2, 0 },  { -2, -2, 0 } };

// Points 3 and 11 are not used, since they repeat 0 and 4 to close the two outline loops.
const uint32_t ar[30] = { 6, 5, 4, 6, 4, 0, 6, 0, 7, 0, 1, 7, 1, 2, 7, 8, 7, 2, 10, 8, 2, 9, 8, 10, 10, 2, 0, 4, 10, 0 };

namespace scratch {

void reportOverflow(const char* shape)
{
    // One flag serves all shapes, so after the first report an overflow in another shape is not
    // logged.
    static bool reported = false;
    if (reported)
        return;
    reported = true;
    SDL_Log("rshapes: %s needs more than %d vertices; the excess is not drawn", shape, kBufferSize);
}

// Angle 0 lies on the plane's first axis and a quarter turn on its second: for axis 0 that is +x,
// then +z.
CIwFVec3 planePoint(unsigned short axis, float r, float a)
{
    const float c = r * std::cos(a), s = r * std::sin(a);
    switch (axis) {
    case 0: return { c, 0.0f, s };
    case 1: return { c, s, 0.0f };
    case 2: return { 0.0f, c, s };
    default: return {};
    }
}

void draw(unsigned int mode, const uint32_t* indices, int count)
{
    // count is both the number of vertices and of indices, so the list may only refer to entries
    // below count. The cast is there because DrawPrims takes a non-const pointer.
    SR3D::SetVertStreamModelSpace(bverts, count);
    SR3D::DrawPrims(static_cast<unsigned short>(mode), const_cast<uint32_t*>(indices), count);
}

}  // namespace scratch

using scratch::Writer;

namespace {

CIwFVec3 vec(const float (&p)[3]) { return { p[0], p[1], p[2] }; }

// The twelve box edges in one strip; bit 0 of a code picks max x, bit 1 max y, bit 2 max z.
constexpr int kWireCorners[16] = { 0, 1, 3, 2, 0, 4, 5, 7, 6, 4, 6, 2, 3, 7, 5, 1 };

// Code 5 is binary 101, so it picks max x, min y and max z.
CIwFVec3 corner(CIwFVec3 min, CIwFVec3 max, int code)
{
    return { (code & 1) ? max.x : min.x, (code & 2) ? max.y : min.y, (code & 4) ? max.z : min.z };
}

template<typename Map>
void wireBox(CIwFVec3 min, CIwFVec3 max, Map&& map)
{
    // The 16 points make 15 segments: the 12 edges plus three drawn twice (4-6, 2-3 and 5-7) to
    // keep the strip unbroken. Each corner is mapped before it is stored, so the same walk serves
    // plain, transformed and projected boxes.
    for (int i = 0; i < 16; ++i)
        bverts[i] = map(corner(min, max, kWireCorners[i]));
    scratch::draw(GL_LINE_STRIP, bindices, 16);
    SR3D::Flush();
}

// Writes a band around the line from a to b, with p as half its width. The order a - p, a + p, b -
// p, b + p is what a triangle strip needs; going round the outline instead would fold it.
void drawFourBand(CIwFVec3 a, CIwFVec3 b, CIwFVec3 p)
{
    bverts[0] = a - p;
    bverts[1] = a + p;
    bverts[2] = b - p;
    bverts[3] = b + p;
}

}  // namespace

CIwFVec3 point3D2D(CIwFVec3 p, const CIwFMat& m, bool orthographic)
{
    CIwFVec3 q = m.TransformVec(p);
    if (!orthographic) {
        // The view looks down -z. At z -800 the factor is 1 and at -1600 it is 0.5, so x 100
        // becomes 50. A z of 0 has no projection, and q.z itself stays the undivided depth.
        const float f = -800.0f / q.z;
        q.x *= f;
        q.y *= f;
    }
    return q;
}

CIwFVec3 point2Dto3D(CIwFVec2 p, const CIwFMat& m)
{
    const CIwFVec3 w { -800.0f * p.x - 2.0f * m.t.x, -800.0f * p.y - 2.0f * m.t.y, -100.0f - 2.0f * m.t.z };
    return { m.m[0][0] * w.x + m.m[0][1] * w.y + m.m[0][2] * w.z, m.m[1][0] * w.x + m.m[1][1] * w.y + m.m[1][2] * w.z,
             m.m[2][0] * w.x + m.m[2][1] * w.y + m.m[2][2] * w.z };
}

void drawBox(CIwFVec3 centre, CIwFVec3 halfSize)
{
    // Corners are not shared between faces, as each face needs its own normal; hence 24 vertices,
    // not 8. Both tables must keep the same face order.
    for (int i = 0; i < 24; ++i) {
        bverts[i] = { centre.x + cubeOffs[i][0] * halfSize.x, centre.y + cubeOffs[i][1] * halfSize.y,
                      centre.z + cubeOffs[i][2] * halfSize.z };
        bnorms[i] = vec(cubeNorms[i]);
    }
    SR3D::SetNormStream(bnorms);
    scratch::draw(GL_QUADS, bindices, 24);
    SR3D::Flush();
}

void drawWireBox(CIwFVec3 min, CIwFVec3 max)
{
    SR3D::SetNormStream(nullptr);
    wireBox(min, max, [](CIwFVec3 p) { return p; });
}

void drawTWireBox(CIwFVec3 min, CIwFVec3 max, const CIwFMat& m)
{
    SR3D::SetNormStream(nullptr);
    wireBox(min, max, [&](CIwFVec3 p) { return m.TransformVec(p); });
}

void drawPspBox(CIwFVec3 min, CIwFVec3 max, const CIwFMat& m, bool orthographic)
{
    wireBox(min, max, [&](CIwFVec3 p) { return point3D2D(p, m, orthographic); });
}

void drawRect2D(CIwFVec3 point, CIwFVec2 size, const CIwFMat& m, bool filled, bool orthographic)
{
    // Only the middle point is projected and the size is added afterwards. With a projected x of
    // 50 and a width of 20 the rectangle spans 40 to 60 at any distance.
    const CIwFVec3 q = point3D2D(point, m, orthographic);
    if (q.z > 1.0f)
        return;  // behind the eye: the projection would mirror it across the view
    const float w = size.x / 2.0f, h = size.y / 2.0f;
    bverts[0] = { q.x - w, q.y - h, q.z };
    bverts[1] = { q.x - w, q.y + h, q.z };
    bverts[2] = { q.x + w, q.y + h, q.z };
    bverts[3] = { q.x + w, q.y - h, q.z };
    // The fifth vertex repeats the first so that the line strip closes; the filled fan uses four.
    bverts[4] = bverts[0];
    if (filled)
        scratch::draw(GL_TRIANGLE_FAN, bindices, 4);
    else
        scratch::draw(GL_LINE_STRIP, bindices, 5);
    SR3D::Flush();
}

void drawQuad(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c, CIwFVec3 d, bool filled)
{
    bverts[0] = a;
    bverts[1] = b;
    bverts[2] = c;
    bverts[3] = d;
    bverts[4] = a;
    if (filled)
        scratch::draw(GL_QUADS, bindices, 4);
    else
        scratch::draw(GL_LINE_STRIP, bindices, 5);
}

void fillRect(CIwFVec3 corner, CIwFVec2 size)
{
    Writer out("fillRect");
    out.vertex(corner);
    out.vertex({ corner.x + size.x, corner.y, corner.z });
    out.vertex({ corner.x + size.x, corner.y + size.y, corner.z });
    out.vertex({ corner.x, corner.y + size.y, corner.z });
    SR3D::SetNormStream(nullptr);
    scratch::draw(GL_TRIANGLE_FAN, binds, out.count());
    SR3D::Flush();
}

void drawTriangle(CIwFVec3 a, CIwFVec3 b, CIwFVec3 c)
{
    bverts[0] = a;
    bverts[1] = b;
    bverts[2] = c;
    scratch::draw(GL_TRIANGLES, bindices, 3);
    SR3D::Flush();
}

void drawL(CIwFVec3 corner, unsigned short axis, float inner, float outer)
{
    // Inner and outer points alternate from one arm's end, through the mitred corner, to the other
    // arm's end. With inner 2 and outer 5 the strip runs (2,0) (5,0), (2,2) (5,5), (0,2) (0,5).
    const float uv[6][2] = { { inner, 0 }, { outer, 0 }, { inner, inner }, { outer, outer }, { 0, inner }, { 0, outer } };
    int count = 0;
    if (axis <= 2) {
        for (int i = 0; i < 6; ++i) {
            const float u = uv[i][0], v = uv[i][1];
            const CIwFVec3 offset = axis == 0 ? CIwFVec3(u, 0, v) : axis == 1 ? CIwFVec3(u, v, 0) : CIwFVec3(0, u, v);
            bverts[i] = corner + offset;
            bnorms[i] = { 0, 1, 0 };
        }
        // Other selectors leave count at 0, so the draw below gets no vertices.
        count = 6;
    }
    SR3D::SetNormStream(bnorms);
    scratch::draw(GL_TRIANGLE_STRIP, bindices, count);
    SR3D::Flush();
}

void drawLine(CIwFVec3 a, CIwFVec3 b)
{
    bverts[0] = a;
    bverts[1] = b;
    scratch::draw(GL_LINE_STRIP, bindices, 2);
    SR3D::Flush();
}

void drawLine2D(CIwFVec3 a, CIwFVec3 b, const CIwFMat& m, bool orthographic)
{
    drawLine(point3D2D(a, m, orthographic), point3D2D(b, m, orthographic));
}

void drawThickLine(CIwFVec3 a, CIwFVec3 b, float halfWidth)
{
    // Length and direction come from x and y alone, so a line running purely along z has none and
    // draws nothing. From (0,0) to (10,0) with half width 2 the offset is (0,-2), giving a band
    // from y -2 to 2.
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    int count = 0;
    if (length > 0.0f) {
        drawFourBand(a, b, { dy / length * halfWidth, -dx / length * halfWidth, 0.0f });
        count = 4;
    }
    scratch::draw(GL_TRIANGLE_STRIP, bindices, count);
    SR3D::Flush();
}

void drawThickLine2D(CIwFVec3 a, CIwFVec3 b, float halfWidth, unsigned short axis, const CIwFMat& m,
                     bool orthographic)
{
    CIwFVec3 p;
    float length = 0.0f;
    // Axis 1 takes its direction from x and y, axis 0 from x and z; any other value leaves the
    // length at 0 and nothing is drawn.
    if (axis == 1) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        length = std::sqrt(dx * dx + dy * dy);
        if (length > 0.0f)
            p = { dy / length * halfWidth, -dx / length * halfWidth, 0.0f };
    } else if (axis == 0) {
        const float dx = b.x - a.x, dz = b.z - a.z;
        length = std::sqrt(dx * dx + dz * dz);
        if (length > 0.0f)
            p = { dz / length * halfWidth, 0.0f, -dx / length * halfWidth };
    }
    int count = 0;
    if (length > 0.0f) {
        drawFourBand(a, b, p);
        // The width was added before projecting, so in perspective the band narrows with distance,
        // unlike drawRect2D's size.
        for (int i = 0; i < 4; ++i)
            bverts[i] = point3D2D(bverts[i], m, orthographic);
        count = 4;
    }
    scratch::draw(GL_TRIANGLE_STRIP, bindices, count);
    SR3D::Flush();
}

void drawCirc(CIwFVec3 centre, float radius, float startAngle, float endAngle)
{
    Writer out("drawCirc");
    scratch::sampleArc(startAngle, endAngle, [&](float a) {
        return out.vertex({ centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z });
    });
    // The normals are whatever the last shape left; the callers draw circles with lighting off.
    SR3D::SetNormStream(bnorms);
    scratch::draw(GL_LINE_STRIP, binds, out.count());
    SR3D::Flush();
}

void fillCirc(CIwFVec3 centre, float radius, float startAngle, float endAngle)
{
    Writer out("fillCirc");
    // The centre is the fan's hub and must come first. The last sample is not joined to the first,
    // so a partial range gives a pie slice.
    out.vertex(centre);
    scratch::sampleArc(startAngle, endAngle, [&](float a) {
        return out.vertex({ centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z });
    });
    SR3D::SetNormStream(nullptr);
    scratch::draw(GL_TRIANGLE_FAN, binds, out.count());
    SR3D::Flush();
}

void drawArc(CIwFVec3 centre, unsigned short axis, float radius1, float radius2, float startAngle, float endAngle)
{
    Writer out("drawArc");
    const CIwFVec3 up { 0, 1, 0 };
    // In the XY plane the radii swap, which turns the strip's winding to face the same way.
    const float even = axis == 1 ? radius2 : radius1, odd = axis == 1 ? radius1 : radius2;
    if (axis <= 2) {
        // Each sample adds two vertices, one on each radius. At 0.02 radian a step a full turn
        // takes about 632 of the 1000 entries.
        scratch::sampleArc(startAngle, endAngle, [&](float a) {
            out.vertex(centre + scratch::planePoint(axis, even, a), up);
            return out.vertex(centre + scratch::planePoint(axis, odd, a), up);
        });
    }
    SR3D::SetNormStream(bnorms);
    scratch::draw(GL_TRIANGLE_STRIP, binds, out.count());
    SR3D::Flush();
}

void drawArc2(CIwFVec3 centre, unsigned short axis, float radius, float width, float startAngle, float endAngle,
              float headAngle, float headHalfWidth)
{
    Writer out("drawArc2");
    if (axis <= 2) {
        const CIwFVec3 up { 0, 1, 0 };
        // The normal of the arc's plane: the band's width runs along it, so the arc stands up from
        // its plane, where drawArc lies flat in it.
        const CIwFVec3 across = axis == 0 ? CIwFVec3(0, 1, 0) : axis == 1 ? CIwFVec3(0, 0, 1) : CIwFVec3(1, 0, 0);
        auto pair = [&](float a, float half) {
            const CIwFVec3 p = centre + scratch::planePoint(axis, radius, a);
            out.vertex(p - across * half, up);
            return out.vertex(p + across * half, up);
        };
        // The strip runs from tip to tip: a single point headAngle before the start, a wide pair,
        // the shaft pairs, a wide pair, and a point headAngle past the end. The shaft's first pair
        // sits at the same angle as the wide one, which makes the step at the head's base. width
        // is halved but headHalfWidth is not: 4 and 5 give a shaft of ±2 and heads of ±5.
        out.vertex(centre + scratch::planePoint(axis, radius, startAngle - headAngle), up);
        pair(startAngle, headHalfWidth);
        scratch::sampleArc(startAngle, endAngle, [&](float a) { return pair(a, width / 2.0f); });
        pair(endAngle, headHalfWidth);
        out.vertex(centre + scratch::planePoint(axis, radius, endAngle + headAngle), up);
    }
    SR3D::SetNormStream(bnorms);
    scratch::draw(GL_TRIANGLE_STRIP, binds, out.count());
    SR3D::Flush();
}

namespace {

CIwFVec3 glyphPoint(const CIwFVec3& origin, float factor, int i)
{
    return { origin.x + letterA[i][0] * factor, origin.y + letterA[i][1] * factor, origin.z + letterA[i][2] * factor };
}

void drawLetter(const CIwFVec3& position, float size, float scale, bool filled)
{
    const CIwFVec3 origin { position.x + 10.0f * scale, position.y - 10.0f * scale, position.z };
    // Glyph points reach 5 units to each side, so with size 0.5 and scale 1 the factor is 2 and
    // the letter is 20 wide, from the marker's x to 20 right of it.
    const float factor = 4.0f * size * scale;
    if (filled) {
        // The triangles are unrolled through ar into 30 vertices, so the plain 0, 1, 2 index list
        // can draw them.
        for (int i = 0; i < 30; ++i)
            bverts[i] = glyphPoint(origin, factor, int(ar[i]));
        SR3D::SetNormStream(nullptr);
        scratch::draw(GL_TRIANGLES, bindices, 30);
        return;
    }
    // Walk the points as closed loops: a loop ends when it is back at its first point, and the
    // next point then opens a new loop instead of being joined to it.
    int open = 0, prev = 0, segments = 0;
    for (int i = 1; i < 12; ++i) {
        // Two segments are needed before the test counts, because a new loop starts with prev
        // equal to open. Points 0 to 3 close the first loop, so point 4 opens the second and no
        // line joins 3 to 4; in all 10 segments are drawn.
        if (segments >= 2 && vec(letterA[prev]) == vec(letterA[open])) {
            open = prev = i;
            segments = 0;
            continue;
        }
        bverts[0] = glyphPoint(origin, factor, prev);
        bverts[1] = glyphPoint(origin, factor, i);
        scratch::draw(GL_LINE_STRIP, bindices, 2);
        ++segments;
        prev = i;
    }
}

}  // namespace

void drawSnapPoint(const CIwFVec3& position, const SnapMarker& marker, float scale, bool filled)
{
    // The letter goes first because it uses the same vertex array that the ring or disc then
    // overwrites.
    if (marker.letter)
        drawLetter(position, marker.size, scale, filled);

    // The ring stops at 6.28, a hair short of a full turn; the outline leaves that gap open.
    constexpr float kTurn = 6.28f;
    // The default size 0.5 at scale 1 gives a radius of 4.
    const float radius = 8.0f * marker.size * scale;
    Writer out("drawSnapPoint");
    // A disc is a fan and needs its hub as the first vertex; in a ring it would add a stray spoke.
    if (filled)
        out.vertex(position);
    scratch::sampleArc(0.0f, kTurn, [&](float a) {
        return out.vertex({ position.x + radius * std::cos(a), position.y + radius * std::sin(a), position.z });
    });
    SR3D::SetNormStream(filled ? nullptr : bnorms);
    scratch::draw(filled ? GL_TRIANGLE_FAN : GL_LINE_STRIP, binds, out.count());
    SR3D::Flush();
}

}  // namespace rshapes
