// The edit box's manipulators: rotation arrows and dial, straight arrows and scalers.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "graphics/rshapes.h"
#include "graphics/rshapesScratch.h"

namespace rshapes {

// Triangle strip for a scaler running along z, in units of half the size. Points 0 to 9 walk the
// four sides of a square tube of half-width 0.8 from 3 to 18; points 12 to 21 walk the sides of a
// wider box of half-width 1.5 from 18 to 21.5. Points 10 and 11 repeat the last tube point and the
// first box point, so the strip crosses between them on triangles without area.
const float xScaler[22][3] = {
    { -0.8f, 0.8f, 3 },   { -0.8f, 0.8f, 18 },   { 0.8f, 0.8f, 3 },    { 0.8f, 0.8f, 18 },   { 0.8f, -0.8f, 3 },
    { 0.8f, -0.8f, 18 },  { -0.8f, -0.8f, 3 },   { -0.8f, -0.8f, 18 }, { -0.8f, 0.8f, 3 },   { -0.8f, 0.8f, 18 },
    { -0.8f, 0.8f, 18 },  { -1.5f, 1.5f, 18 },   { -1.5f, 1.5f, 18 },  { -1.5f, 1.5f, 21.5f }, { 1.5f, 1.5f, 18 },
    { 1.5f, 1.5f, 21.5f }, { 1.5f, -1.5f, 18 },  { 1.5f, -1.5f, 21.5f }, { -1.5f, -1.5f, 18 }, { -1.5f, -1.5f, 21.5f },
    { -1.5f, 1.5f, 18 },  { -1.5f, 1.5f, 21.5f },
};

// The same tube, bridge and box running along y. The order of the points is the strip order, so
// they cannot be sorted or merged.
const float yScaler[22][3] = {
    { -0.8f, 3, 0.8f },   { -0.8f, 18, 0.8f },   { 0.8f, 3, 0.8f },    { 0.8f, 18, 0.8f },   { 0.8f, 3, -0.8f },
    { 0.8f, 18, -0.8f },  { -0.8f, 3, -0.8f },   { -0.8f, 18, -0.8f }, { -0.8f, 3, 0.8f },   { -0.8f, 18, 0.8f },
    { -0.8f, 18, 0.8f },  { 1.5f, 18, -1.5f },   { 1.5f, 18, -1.5f },  { 1.5f, 21.5f, -1.5f }, { 1.5f, 18, 1.5f },
    { 1.5f, 21.5f, 1.5f }, { -1.5f, 18, 1.5f },  { -1.5f, 21.5f, 1.5f }, { -1.5f, 18, -1.5f }, { -1.5f, 21.5f, -1.5f },
    { 1.5f, 18, -1.5f },  { 1.5f, 21.5f, -1.5f },
};

// The same layout along x, again 22 points, the count drawScaler relies on for all three tables.
const float zScaler[22][3] = {
    { 3, 0.8f, -0.8f },   { 18, 0.8f, -0.8f },   { 3, 0.8f, 0.8f },    { 18, 0.8f, 0.8f },   { 3, -0.8f, 0.8f },
    { 18, -0.8f, 0.8f },  { 3, -0.8f, -0.8f },   { 18, -0.8f, -0.8f }, { 3, 0.8f, -0.8f },   { 18, 0.8f, -0.8f },
    { 18, 0.8f, -0.8f },  { 18, 1.5f, -1.5f },   { 18, 1.5f, -1.5f },  { 21.5f, 1.5f, -1.5f }, { 18, 1.5f, 1.5f },
    { 21.5f, 1.5f, 1.5f }, { 18, -1.5f, 1.5f },  { 21.5f, -1.5f, 1.5f }, { 18, -1.5f, -1.5f }, { 21.5f, -1.5f, -1.5f },
    { 18, 1.5f, -1.5f },  { 21.5f, 1.5f, -1.5f },
};

namespace {

using scratch::Writer;

// The dial's reduction constant: a hair above 2π, so a full turn stays a full turn.
constexpr float kDialTurn = 6.2841854f;

// Turns the local point by the orientation before adding the centre, so the shape rotates about
// its own centre. Adding first would swing the centre around as well.
CIwFVec3 place(const CIwFVec3& local, const CIwFVec3& centre, const CIwFMat& view, const CIwFMat& orientation,
               bool orthographic)
{
    return point3D2D(orientation.TransformVec(local) + centre, view, orthographic);
}

// Both angles reduced into (−turn, turn) and ordered start ≤ end.
std::pair<float, float> dialRange(float angle1, float angle2)
{
    // fmod keeps the sign of its input, so a negative angle stays negative. With 7 and 1 the first
    // reduces to about 0.716 and the result is (0.716, 1); with 0 and -1 the swap gives (-1, 0).
    float a = std::fmod(angle1, kDialTurn), b = std::fmod(angle2, kDialTurn);
    if (b < a)
        std::swap(a, b);
    return { a, b };
}

void drawBuffer(unsigned int mode, const uint32_t* indices, int count)
{
    // The shapes here fill positions only, so a normal stream left set by an earlier draw must not
    // be applied to them.
    SR3D::SetNormStream(nullptr);
    scratch::draw(mode, indices, count);
    SR3D::Flush();
}

}  // namespace

// Appends one cross-section of an arc, two vertices at the same angle, and moves next on by 2.
// Successive calls therefore build a triangle strip. With radius 10 and width 2, a flat section
// has its points at radii 11 and 9, while a band section keeps radius 10 and shifts them by 1 to
// either side. An axis above 2 adds nothing and leaves next alone.
void arcp(CIwFVec3 centre, float angle, float radius, float width, bool band, unsigned short axis,
          unsigned short& next, const CIwFMat& view, const CIwFMat& orientation, bool orthographic)
{
    if (axis > 2)
        return;
    // Checks for the whole pair before writing, so a section is never left half stored and the
    // strip keeps its pairing.
    if (int(next) + 2 > kBufferSize) {
        scratch::reportOverflow("arcp");
        return;
    }
    CIwFVec3 first, second;
    if (band) {
        const CIwFVec3 onCircle = scratch::planePoint(axis, radius, angle);
        // The local direction in which a band is widened: y for axis 0, z for axis 1 and x for
        // axis 2.
        const CIwFVec3 across = axis == 0 ? CIwFVec3(0, 1, 0) : axis == 1 ? CIwFVec3(0, 0, 1) : CIwFVec3(1, 0, 0);
        first = onCircle + across * (width / 2.0f);
        second = onCircle - across * (width / 2.0f);
    } else {
        first = scratch::planePoint(axis, radius + width / 2.0f, angle);
        second = scratch::planePoint(axis, radius - width / 2.0f, angle);
    }
    bverts[next] = place(first, centre, view, orientation, orthographic);
    binds[next] = next;
    bverts[next + 1] = place(second, centre, view, orientation, orthographic);
    binds[next + 1] = next + 1u;
    next += 2;
}

void drawArc2D(CIwFVec3 centre, bool band, unsigned short axis, float radius, float width, float startAngle,
               float endAngle, const CIwFMat& view, const CIwFMat& orientation, bool orthographic)
{
    unsigned short next = 0;
    // A sweep from 0 to 0.05 takes sections at 0, 0.02, 0.04 and then exactly 0.05, giving 8
    // vertices. The callback returns false once no further pair fits, which ends the sampling.
    scratch::sampleArc(startAngle, endAngle, [&](float a) {
        arcp(centre, a, radius, width, band, axis, next, view, orientation, orthographic);
        return next + 2 <= kBufferSize;
    });
    drawBuffer(GL_TRIANGLE_STRIP, binds, next);
}

// Builds a double-headed curved arrow as one strip: tip, wide head base, shaft, wide head base,
// tip. The heads lie outside the given range, reaching headAngle before startAngle and after
// endAngle. If endAngle is not above startAngle the shaft sampling is skipped, but the head
// sections are still added.
void drawArcArrows2D(CIwFVec3 centre, bool band, unsigned short axis, float radius, float shaftWidth,
                     float startAngle, float endAngle, float headAngle, float headWidth, const CIwFMat& view,
                     const CIwFMat& orientation, bool orthographic)
{
    unsigned short next = 0;
    auto section = [&](float a, float width) {
        arcp(centre, a, radius, width, band, axis, next, view, orientation, orthographic);
    };
    // arcp halves every width once more, so a shaftWidth of 4 reaches 1 to each side of the
    // circle, while a headWidth of 4 reaches 2.
    const float shaft = shaftWidth * 0.5f;
    // Zero width puts both vertices on the same point, which closes the head to a tip.
    section(startAngle - headAngle, 0.0f);
    section(startAngle, headWidth);
    if (endAngle > startAngle) {
        // Keep room for the three end sections, so a long sweep still ends in its head.
        float a = startAngle;
        // Each pass needs 2 entries and the three end sections need 6, hence the 8. The first pass
        // repeats startAngle at shaft width, so the head ends in a square step and not a taper.
        for (; endAngle > a && next + 8 <= kBufferSize; a += scratch::kArcStep)
            section(a, shaft);
        if (endAngle > a)
            scratch::reportOverflow("drawArcArrows2D");
    }
    // The end angle is also used twice, narrow then wide, for the same square step into the second
    // head.
    section(endAngle, shaft);
    section(endAngle, headWidth);
    section(endAngle + headAngle, 0.0f);
    drawBuffer(GL_TRIANGLE_STRIP, binds, next);
}

// Draws the arrow once as a band and once flat, so the two strips cross along the circle. Both
// calls fill the shared buffers from entry 0, so the first has to be drawn before the second
// begins.
void drawDblArrows2D(CIwFVec3 centre, unsigned short axis, float radius, float shaftWidth, float startAngle,
                     float endAngle, float headAngle, float headWidth, const CIwFMat& view,
                     const CIwFMat& orientation, bool orthographic)
{
    drawArcArrows2D(centre, true, axis, radius, shaftWidth, startAngle, endAngle, headAngle, headWidth, view,
                    orientation, orthographic);
    drawArcArrows2D(centre, false, axis, radius, shaftWidth, startAngle, endAngle, headAngle, headWidth, view,
                    orientation, orthographic);
}

// Fills the dial's sector between the two radii with pairs of points, the centre being the first
// vertex of the strip. The angles may come in either order. Equal angles after reduction leave
// only the centre, which makes no triangle.
void drawRotFan(CIwFVec3 centre, float angle1, float angle2, float radius1, float radius2, float /*unused*/,
                unsigned short axis, const CIwFMat& view, const CIwFMat& orientation, bool orthographic)
{
    const auto [start, end] = dialRange(angle1, angle2);
    Writer out("drawRotFan");
    out.vertex(point3D2D(centre, view, orthographic));
    // The second result is enough to report on both vertices: once the buffer refuses the first,
    // it refuses the second too.
    auto pair = [&](float a) {
        out.vertex(place(scratch::planePoint(axis, radius1, a), centre, view, orientation, orthographic));
        return out.vertex(place(scratch::planePoint(axis, radius2, a), centre, view, orientation, orthographic));
    };
    if (axis <= 2) {
        bool room = true;
        for (float a = start; end > a && room; a += scratch::kArcStep)
            room = pair(a);
        // The stepped angles stop short of the end, so the last pair is placed on it exactly.
        if (start != end)
            pair(end);
    }
    drawBuffer(GL_TRIANGLE_STRIP, binds, out.count());
}

void drawRotTags(CIwFVec3 centre, float angle1, float angle2, float radius1, float radius2, float step,
                 unsigned short axis, const CIwFMat& view, const CIwFMat& orientation, bool orthographic)
{
    const auto [start, end] = dialRange(angle1, angle2);
    Writer out("drawRotTags");
    auto tick = [&](float a) {
        out.vertex(place(scratch::planePoint(axis, radius1, a), centre, view, orientation, orthographic));
        return out.vertex(place(scratch::planePoint(axis, radius2, a), centre, view, orientation, orthographic));
    };
    if (axis <= 2) {
        // A zero or negative step would never carry the angle past the end, so it must not reach
        // the loop.
        if (step > 0.0f) {
            bool room = true;
            for (float a = start; a <= end && room; a += step)
                room = tick(a);
        } else {
            tick(start);  // no step to walk by: only the two ends are marked
        }
        if (start != end)
            tick(end);
    }
    drawBuffer(GL_LINES, binds, out.count());
}

namespace {

// The 20 local points of the straight arrow along +y: a square tube around its four sides, then
// a square pyramid on its end. Neither the tube's ends nor the pyramid's base are capped.
void arrowPoints(float start, float shaftLength, float h, float headLength, float H, CIwFVec3 (&points)[20])
{
    // Lengths are added up from start: start 3, shaft 15 and head 7 put the shaft's end at 18 and
    // the tip at 25.
    const float s = start, e = start + shaftLength;
    const CIwFVec3 tip { 0, e + headLength, 0 };
    // Around the pyramid the tip alternates with the base corners, so each corner, tip, corner
    // triple is one side. The repeated shaft corner before them carries the strip over from the
    // tube.
    const CIwFVec3 table[20] = {
        { -h, s, -h }, { -h, e, -h }, { h, s, -h }, { h, e, -h }, { h, s, h },  { h, e, h },  { -h, s, h },
        { -h, e, h },  { -h, s, -h }, { -h, e, -h }, { -h, e, -h }, { -H, e, -H }, tip,         { H, e, -H },
        tip,           { H, e, H },   tip,           { -H, e, H },  tip,           { -H, e, -H },
    };
    std::copy(std::begin(table), std::end(table), points);
}

}  // namespace

void drawArrow2D(CIwFVec3 centre, float start, float shaftLength, float shaftHalfWidth, float headLength,
                 float headHalfWidth, unsigned short axis, const CIwFMat& view, const CIwFMat& orientation,
                 bool orthographic)
{
    int count = 0;
    if (axis == 0) {
        CIwFVec3 points[20];
        arrowPoints(start, shaftLength, shaftHalfWidth, headLength, headHalfWidth, points);
        for (int i = 0; i < 20; ++i) {
            bverts[i] = place(points[i], centre, view, orientation, orthographic);
            binds[i] = uint32_t(i);
        }
        count = 20;
    }
    SR3D::SetNormStream(nullptr);
    SR3D::SetVertStreamModelSpace(bverts, count);
    // The points already lie in strip order, so no index list is passed.
    SR3D::DrawPrims(GL_TRIANGLE_STRIP, nullptr, count);
    SR3D::Flush();
}

void drawArrow2(CIwFVec3 centre, float start, float /*shaftLength*/, float shaftHalfWidth, float /*headLength*/,
                float /*headHalfWidth*/, unsigned short /*axis*/, const CIwFMat& view, const CIwFMat& orientation,
                bool orthographic)
{
    const float h = shaftHalfWidth;
    bverts[0] = place({ -h, start, -h }, centre, view, orientation, orthographic);
    binds[0] = 0;
}

// Fills bverts with an arrow of 20 points without drawing it. With size 2 and thickness 0.8 the
// shaft has half-width 0.8 and runs from 3 to 18, the head base has half-width 1.5 and the tip is
// at 25. Thickness affects the shaft only.
void createArrow(CIwFVec3 position, unsigned int axis, float size, float thickness)
{
    const float s = size / 2.0f, q = s * thickness, b = 1.5f * s;
    const CIwFVec3 tip { 0, 0, 25 * s };
    const CIwFVec3 local[20] = {
        { -q, q, 3 * s },   { -q, q, 18 * s },  { q, q, 3 * s },    { q, q, 18 * s },   { q, -q, 3 * s },
        { q, -q, 18 * s },  { -q, -q, 3 * s },  { -q, -q, 18 * s }, { -q, q, 3 * s },   { -q, q, 18 * s },
        { -q, q, 18 * s },  { -b, b, 18 * s },  { b, b, 18 * s },   tip,                { b, b, 18 * s },
        { b, -b, 18 * s },  tip,                { -b, -b, 18 * s }, tip,                { -b, b, 18 * s },
    };
    for (int i = 0; i < 20; ++i) {
        const CIwFVec3& p = local[i];
        // The local arrow points along z. Axis 1 exchanges y and z to point it along y, and axis 2
        // exchanges x and z to point it along x. Such an exchange is a mirroring, so it reverses
        // the winding of the triangles.
        switch (axis) {
        case 0: bverts[i] = p + position; break;
        case 1: bverts[i] = { p.x + position.x, p.z + position.y, p.y + position.z }; break;
        case 2: bverts[i] = { p.z + position.x, p.y + position.y, p.x + position.z }; break;
        default: bverts[i] = p; break;
        }
    }
}

void drawArrow(CIwFVec3 position, unsigned int axis, float size, float thickness)
{
    // The draw below reads what this leaves in the shared bverts, so nothing may refill them in
    // between. The 20 there must match the points built here.
    createArrow(position, axis, size, thickness);
    drawBuffer(GL_TRIANGLE_STRIP, bindices, 20);
}

void drawScaler(CIwFVec3 position, unsigned int axis, float size)
{
    const float (*table)[3] = axis == 0 ? xScaler : axis == 1 ? yScaler : axis == 2 ? zScaler : nullptr;
    int count = 0;
    if (table) {
        // Scales the table by half the size, then moves it: with size 1 the tube runs from 1.5 to
        // 9 and the box ends at 10.75. An axis above 2 has no table and draws zero entries.
        for (int i = 0; i < 22; ++i)
            bverts[i] = position + CIwFVec3(table[i][0], table[i][1], table[i][2]) * (size * 0.5f);
        count = 22;
    }
    drawBuffer(GL_TRIANGLE_STRIP, bindices, count);
}

}  // namespace rshapes
