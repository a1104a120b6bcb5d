/*
 * Keeps a rotated, scaled rectangle and turns it into handle positions, hit tests, drags, matrices
 * for the shape it frames, and drawing calls. Handles are laid out about the centre by
 * handlePositions, which touch, dragPoint and draw share, so a handle id from 1 to 8 is its index
 * there plus one. A drag changes size, scale and centre together, and the setShapeMatrix methods
 * then read centre, pivot, angle and scale to place the shape. Handle sizes depend on the zoom and
 * are set in draw, so touch works with the tolerance of the last visible draw.
 */
#include "designformats/trazio/editBox.h"

#include <cfloat>
#include <cmath>

#include "graphics/SR2D.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kTiny = FLT_MIN;  // 1.1754944e-38
constexpr unsigned kBlack = 0xFF000000u;
constexpr unsigned kWhite = 0xFFFFFFFFu;
constexpr unsigned kHighlight = 0xFF00FFFFu;
constexpr unsigned kCornerDisc = 0xFFCDB454u;

CIwFMat withTranslation(CIwFMat m, CIwFVec3 t)
{
    m.t = t;
    return m;
}

float length(CIwFVec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

// Zero, a denormal, infinity and NaN all give exactly kTiny, positive even for a tiny negative
// input. scaleBy compares against kTiny to recognise a value that was replaced here.
float notZerof(float x)
{
    if (!std::isfinite(x) || std::fabs(x) < kTiny)
        return kTiny;
    return x;
}

CIwFVec2 rotPoint(float cx, float cy, float dx, float dy, float angle)
{
    float a = angle * kDegToRad;
    float c = std::cos(a), s = std::sin(a);
    return { cx + dx * c - dy * s, cy + dx * s + dy * c };
}

// The touch area is an open rectangle, so a point exactly on its edge misses. best carries the
// smallest distance between calls: a hit must be strictly nearer, so at equal distance the earlier
// target stays. The negated tests make a NaN coordinate a miss.
bool ptouch(CIwFVec2 p, CIwFVec2 c, float tx, float ty, float& best)
{
    if (!(p.x > c.x - tx && p.x < c.x + tx && p.y > c.y - ty && p.y < c.y + ty))
        return false;
    float d = length(p - c);
    if (!(d < best))
        return false;
    best = d;
    return true;
}

bool ptouch(CIwFVec2 p, CIwFVec2 c, float t, float& best)
{
    return ptouch(p, c, t, t, best);
}

editBox::editBox(CIwFVec2 c, CIwFVec2 s, float a)
{
    centre = pivot = c;
    size = startSize = s;
    angle = startAngle = a;
    visible = secondShowFlag = false;
}

// The start values equal the current ones afterwards, so no turn or resize is pending. barMode,
// barFlag, the handle images and the zoom-dependent sizes are left as they were.
void editBox::set(CIwFVec2 c, CIwFVec2 s, CIwFVec2 p, bool v, bool second, float a)
{
    handlesShown = secondHandleFlag = true;
    scale = startScale = scaleChange = CIwFVec2(1.0f, 1.0f);
    activeHandle = kNone;
    unusedValue = 1.0f;
    unusedFlag = false;
    boxMatrix = secondMatrix = CIwFMat();
    centre = c;
    size = startSize = s;
    pivot = p;
    angle = startAngle = a;
    visible = v;
    secondShowFlag = second;
}

void editBox::reset()
{
    set(centre, size, CIwFVec2(), false, false, 0.0f);
}

CIwFMat2D editBox::Rotate() const
{
    float a = (angle - startAngle) / kRadToDeg;
    float c = std::cos(a), s = std::sin(a);
    return { c, s, -s, c };
}

// Not a plain getter: each call adds the difference from startScale to scaleChange, while
// startScale itself stays. On an axis with startScale 1 and scale 1.5 the matrix scales by 1.5 and
// scaleChange grows by 0.5.
CIwFMat2D editBox::Scale()
{
    CIwFVec2 d = scale - startScale;
    scaleChange += d;
    return { 1.0f + d.x, 0.0f, 0.0f, 1.0f + d.y };
}

// Vectors are rows here, so a point is turned first and then scaled along the fixed axes. At 90
// degrees with scale (2, 1), the point (0, 1) turns to (-1, 0) and ends at (-2, 0).
CIwFMat editBox::ToMatrix() const
{
    float a = angle / kRadToDeg;
    float c = std::cos(a), s = std::sin(a);
    float sx = notZerof(scale.x), sy = notZerof(scale.y);
    return CIwFMat({ sx * c, sy * s, 0.0f }, { -sx * s, sy * c, 0.0f }, { 0.0f, 0.0f, 1.0f });
}

CIwFMat editBox::ToRotMatrix() const
{
    float a = angle / kRadToDeg;
    float c = std::cos(a), s = std::sin(a);
    return CIwFMat({ c, s, 0.0f }, { -s, c, 0.0f }, { 0.0f, 0.0f, 1.0f });
}

CIwFMat editBox::ToiMatrix() const
{
    float a = angle / kRadToDeg;
    float c = std::cos(a), s = std::sin(a);
    return CIwFMat({ c / scale.x, -s / scale.y, 0.0f }, { s / scale.x, c / scale.y, 0.0f }, { 0.0f, 0.0f, 1.0f });
}

CIwFMat editBox::setShapeMatrix2(const CIwFMat& shape)
{
    if (barMode && barFlag) {
        CIwFMat r = shape;
        // Half the growth is taken off the centre's move, so a level bar pulled at its right end
        // leaves the shape in place. Growing from 100 to 120 moves the centre by 10, and 10 + (100
        // - 120) / 2 = 0.
        CIwFVec2 move = (centre - pivot) + (startSize - size) / 2.0f;
        r.t.x += move.x;
        r.t.y += move.y;
        return r;
    }
    // The pivot is brought to the origin, the turn and scale happen there, and the result is moved
    // to centre: a point at the pivot ends exactly at centre.
    boxMatrix.t = CIwFVec3(-pivot.x, -pivot.y, 0.0f);
    CIwFMat r = shape * boxMatrix * (barMode ? ToRotMatrix() : ToMatrix());
    r.t.x += centre.x;
    r.t.y += centre.y;
    return r;
}

CIwFMat editBox::setShapeMatrix(const CIwFMat& shape, const CIwFMat& view)
{
    if (barMode && angle == 0.0f)
        return shape;
    // Same steps as setShapeMatrix2, but pivot and centre go through the view first, so the turn
    // happens about their places in the view's space.
    CIwFVec3 p = view.TransformVec(CIwFVec3(pivot.x, pivot.y, 0.0f));
    CIwFVec3 c = view.TransformVec(CIwFVec3(centre.x, centre.y, 0.0f));
    boxMatrix.t = CIwFVec3(-p.x, -p.y, -p.z);
    CIwFMat r = shape * boxMatrix * (barMode ? ToRotMatrix() : ToMatrix());
    return withTranslation(r, CIwFVec3(r.t.x + c.x, r.t.y + c.y, r.t.z + c.z));
}

CIwFMat editBox::setShapeMatrix2i(const CIwFMat& shape)
{
    boxMatrix.t = CIwFVec3(-centre.x, -centre.y, 0.0f);
    CIwFMat r = shape * boxMatrix * ToiMatrix();
    r.t.x += pivot.x;
    r.t.y += pivot.y;
    return r;
}

CIwFVec2 editBox::local(float lx, float ly) const
{
    return rotPoint(centre.x, centre.y, lx, ly, angle);
}

void editBox::handlePositions(CIwFVec2 out[8]) const
{
    float w = size.x / 2.0f, h = size.y / 2.0f;
    const float offsets[8][2] = { { -w, h }, { w, h }, { w, -h }, { -w, -h }, { 0, h }, { w, 0 }, { 0, -h }, { -w, 0 } };
    for (int i = 0; i < 8; ++i)
        out[i] = local(offsets[i][0], offsets[i][1]);
}

// Where areas overlap, the handle with the nearest centre wins, and a tie goes to the lower id.
// The areas stay parallel to the axes even when the box is turned.
int editBox::touch(CIwFVec2 p, float) const
{
    if (!handlesShown)
        return kNone;
    CIwFVec2 points[8];
    handlePositions(points);
    float best = 1000.0f;
    if (barMode)
        return ptouch(p, points[5], handleSize, size.y, best) ? 6 : kNone;
    int id = kNone;
    for (int i = 0; i < 8; ++i) {
        if (ptouch(p, points[i], handleSize, best))
            id = i + 1;
    }
    return id;
}

// Works out all four values before storing any, so a refused factor changes neither size nor
// scale. Negative factors pass and mirror the box; non-finite ones come back from notZerof as
// kTiny and are refused.
bool editBox::scaleBy(float fx, float fy, bool doX, bool doY)
{
    float w = doX ? notZerof(size.x * fx) : size.x;
    float sx = doX ? notZerof(scale.x * fx) : scale.x;
    float h = doY ? notZerof(size.y * fy) : size.y;
    float sy = doY ? notZerof(scale.y * fy) : scale.y;
    // A factor that would collapse the box leaves it as it is.
    if ((doX && (w == kTiny || sx == kTiny)) || (doY && (h == kTiny || sy == kTiny)))
        return false;
    size = CIwFVec2(w, h);
    scale = CIwFVec2(sx, sy);
    return true;
}

// Resizes along the line from the fixed point j to the dragged point i, moving the centre by half
// the growth so that j stays put. For a width of 100 and a right handle dragged by 20, k = 110 /
// 100 = 1.1, the factor is 1.2, the width 120, and the centre moves by 10. Points that coincide
// give a non-finite factor, which scaleBy refuses.
void editBox::changePoint(CIwFVec2* points, CIwFVec2 delta, int i, int j, bool doX, bool doY)
{
    CIwFVec2 v = points[i] - points[j];
    float k = length(v + delta / 2.0f) / length(v);
    float f = 2.0f * k - 1.0f;
    if (scaleBy(f, f, doX, doY))
        centre += v * (k - 1.0f);
}

// Like changePoint, but with a separate factor for each axis, so the proportions may change. With
// v.x = -100 and delta.x = -20, kx is 1.1, the x factor 1.2, and the centre moves by -10.
void editBox::setPoint(CIwFVec2* points, CIwFVec2 delta, int i, int j)
{
    CIwFVec2 v = points[i] - points[j];
    float kx = (delta.x / 2.0f + v.x) / v.x;
    float ky = (delta.y / 2.0f + v.y) / v.y;
    if (scaleBy(2.0f * kx - 1.0f, 2.0f * ky - 1.0f, true, true))
        centre += CIwFVec2(v.x * (kx - 1.0f), v.y * (ky - 1.0f));
}

void editBox::dragPoint(int id, CIwFVec2 p, CIwFVec2 previous)
{
    CIwFVec2 delta = p - previous;
    CIwFVec2 points[8];
    handlePositions(points);
    static constexpr int kOpposite[8] = { 2, 3, 0, 1, 6, 7, 4, 5 };
    if (id >= 1 && id <= 4) {
        changePoint(points, delta, id - 1, kOpposite[id - 1], true, true);
    } else if (id >= 5 && id <= 8) {
        bool horizontal = id == 6 || id == 8;
        changePoint(points, delta, id - 1, kOpposite[id - 1], horizontal, !horizontal);
    } else if (id == kRotate) {
        // Taken from the pointer's absolute direction, not from delta, so no error adds up over a
        // drag. A pointer at -45 degrees from the centre gives angle 0.
        angle = std::atan2(p.y - centre.y, p.x - centre.x) * kRadToDeg + 45.0f;
    } else if (id == kFreeScale) {
        setPoint(points, delta, 0, 2);
    }
}

void editBox::setHandleImages(CIw2DImage* i1, CIw2DImage* i2, CIw2DImage* i3, CIw2DImage* i4)
{
    images[0] = i1;
    images[1] = i2;
    images[2] = i3;
    images[3] = i4;
}

void editBox::drawLineSect(CIwFVec2 a, CIwFVec2 b) const
{
    CIwFVec2 d = b - a;
    float len = length(d);
    // Leaves room for the handles at both ends. This test also keeps a zero length out of the
    // division below.
    if (len <= 2.0f * lineGap)
        return;
    CIwFVec2 step = d * (lineGap / len);
    SR2D::DrawLine(a + step, b - step);
}

void editBox::drawBar(CIwFVec2 c, float halfLength, float halfWidth, float a, bool highlighted) const
{
    CIwFVec2 corners[4] = { rotPoint(c.x, c.y, -halfLength, -halfWidth, a), rotPoint(c.x, c.y, halfLength, -halfWidth, a),
                            rotPoint(c.x, c.y, halfLength, halfWidth, a), rotPoint(c.x, c.y, -halfLength, halfWidth, a) };
    SR2D::SetColour(CIwColour::fromPacked(highlighted ? kHighlight : kWhite));
    SR2D::FillPolygon(corners, 4);
    SR2D::SetColour(CIwColour::fromPacked(kBlack));
    SR2D::DrawPolygon(corners, 4, true);
}

void editBox::drawSquare(CIwFVec2 c, float half, float a, bool highlighted) const
{
    drawBar(c, half, half, a, highlighted);
}

void editBox::draw(float zoom)
{
    if (!visible)
        return;
    // Dividing by zoom keeps the handles the same size on screen: at zoom 2 they are 2.5 units.
    handleSize = lineGap = 5.0f / zoom;
    pixel = 1.0f / zoom;
    SR2D::SetColour(CIwColour::fromPacked(kBlack));
    CIwFVec2 p[8];
    handlePositions(p);
    // Corner, side midpoint, next corner, round the box.
    const int ring[9] = { 0, 4, 1, 5, 2, 6, 3, 7, 0 };
    for (int i = 0; i < 8; ++i)
        drawLineSect(p[ring[i]], p[ring[i + 1]]);
    if (handlesShown && !barMode) {
        // Pushes the handles of a small box apart so that they do not overlap. With size.x = 4 and
        // handleSize 5 the push is 3, which puts the corners of an unrotated box at -5 and 5.
        float extraX = size.x < 2.0f * handleSize ? (2.0f * handleSize - size.x) / 2.0f : 0.0f;
        float extraY = size.y < 2.0f * handleSize ? (2.0f * handleSize - size.y) / 2.0f : 0.0f;
        const CIwFVec2 push[8] = { { -extraX, extraY }, { extraX, extraY }, { extraX, -extraY }, { -extraX, -extraY },
                                   { 0, extraY }, { extraX, 0 }, { 0, -extraY }, { -extraX, 0 } };
        for (int i = 4; i < 8; ++i)
            drawSquare(p[i] + push[i], handleSize / 3.0f, angle, activeHandle == i + 1);
        // Image k sits at corner (k + 3) mod 4 + 1: the first image at corner 4.
        const int imageAtCorner[4] = { 1, 2, 3, 0 };
        for (int i = 0; i < 4; ++i) {
            CIwFVec2 c = p[i] + push[i];
            SR2D::SetColour(CIwColour::fromPacked(kCornerDisc));
            SR2D::FillArc(c, CIwFVec2(handleSize, handleSize), 0.0f, 6.2831855f, 32);
            if (CIw2DImage* image = images[imageAtCorner[i]]) {
                SR2D::SetColour(CIwColour::fromPacked(kWhite));
                SR2D::DrawImage(image, c - CIwFVec2(0.7f, 0.7f) * handleSize, CIwFVec2(1.4f, 1.4f) * handleSize);
            }
        }
    }
    if (barMode && barFlag)
        drawBar(p[5], handleSize / 3.0f, size.y / 2.0f + handleSize / 3.0f, angle, activeHandle == 6);
}

void editBoxHandles::loadHandles(editBox& box, const std::string& name1, const std::string& name2,
                                 const std::string& name3, const std::string& name4)
{
    const std::string* names[4] = { &name1, &name2, &name3, &name4 };
    for (int k = 0; k < 4; ++k) {
        // An image already loaded is kept, whatever name a later call passes; a null one is tried
        // again.
        if (!m_images[k])
            m_images[k] = SR2D::CreateImage(names[k]->c_str());
    }
    box.setHandleImages(m_images[0], m_images[1], m_images[2], m_images[3]);
}
