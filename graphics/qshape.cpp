/*
 * Builds rounded rectangles, balloons and arrows as point lists in local arrays and passes them to
 * SR2D. The append helpers write through a caller's array and running count without a bounds
 * check, so the caller sizes the array and resets the count. Corner points go through cornerAt,
 * which holds the angle convention. SR2D's colour is set before each group of draws and stays at
 * the last one used.
 */
#include "graphics/qshape.h"

#include <algorithm>
#include <cmath>

#include "graphics/CIwColour.h"
#include "graphics/SR2D.h"

namespace qshape {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr int kMaxPoints = 500;
// RoundRect adds 2 + 4 count points, so 124 points a corner make 498, which fits the array.
constexpr int kMaxCornerPoints = (kMaxPoints - 2) / 4;

void colour(unsigned int packed) { SR2D::SetColour(CIwColour::fromPacked(packed)); }

void cornerAt(CIwFVec2* pts, int& n, float cx, float cy, float r, float angle)
{
    addPoint(pts, n, cx + r * std::sin(angle), cy - r * std::cos(angle));
}

}  // namespace

void addPoint(CIwFVec2* pts, int& n, float x, float y) { pts[n++] = CIwFVec2(x, y); }

void addCorner(CIwFVec2* pts, int& n, int count, float cx, float cy, float startDegrees, float endDegrees,
               float radius)
{
    for (int i = 0; i < count; ++i) {
        // Dividing by count leaves the end out: 0 to 90 with count 3 gives 0, 30 and 60.
        const float degrees = startDegrees + (endDegrees - startDegrees) * float(i) / float(count);
        cornerAt(pts, n, cx, cy, radius, degrees * kRadiansPerDegree);
    }
}

void RoundRect(CIwFVec2* pts, int& n, float x, float y, float w, float h, int count, float r)
{
    addPoint(pts, n, x + r, y);
    addPoint(pts, n, x + w - r, y);
    // Leaves just the top edge, and keeps the step below from dividing by zero.
    if (count < 1)
        return;
    const float step = (kPi / 2.0f) / float(count);
    const CIwFVec2 centres[4] = { { x + w - r, y + r }, { x + w - r, y + h - r }, { x + r, y + h - r }, { x + r, y + r } };
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < count; ++i)
            cornerAt(pts, n, centres[c].x, centres[c].y, r, float(c) * kPi / 2.0f + step * float(i));
}

void DrawRoundRect(float x, float y, float w, float h, int count, float r, unsigned int fill, unsigned int line,
                   bool shadow, unsigned int shadowColour, float scale)
{
    CIwFVec2 pts[kMaxPoints];
    count = std::min(count, kMaxCornerPoints);
    int n = 0;
    if (shadow) {
        // Six layers in one colour, each smaller; a translucent shadow darkens towards the shape.
        colour(shadowColour);
        // Each pair is outset and extra corner radius, times scale. The last pair must stay zero:
        // its points are the shape itself, reused for the fill and outline below.
        static const float layers[6][2] = { { 10, 5 }, { 8, 4 }, { 6, 3 }, { 4, 2 }, { 2, 1 }, { 0, 0 } };
        for (const auto& layer : layers) {
            const float o = layer[0] * scale, k = layer[1] * scale;
            n = 0;
            RoundRect(pts, n, x - o, y - o, w + 2 * o, h + 2 * o, count, r + k);
            SR2D::FillPolygon(pts, n);
        }
    } else {
        RoundRect(pts, n, x, y, w, h, count, r);
    }
    colour(fill);
    SR2D::FillPolygon(pts, n);
    colour(line);
    SR2D::DrawPolygon(pts, n, true);
}

void drawBalloon(float x, float y, float w, float h, float r, unsigned int fill, unsigned int line)
{
    CIwFVec2 pts[3 + 49];
    int n = 0;
    addPoint(pts, n, x - r, y + 2 * r);
    addPoint(pts, n, x, y);
    addPoint(pts, n, x + r, y + 2 * r);
    // The body hangs 2r below the tip and starts 4r to its left. With r 10 and the tip at (100,
    // 50), the pointer meets the body's top, y 70, between x 90 and 110.
    const float left = x - 4 * r, top = y + 2 * r;
    const CIwFVec2 centres[4] = { { left + w - r, top + r }, { left + w - r, top + h - r }, { left + r, top + h - r },
                                  { left + r, top + r } };
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 12; ++i)
            cornerAt(pts, n, centres[c].x, centres[c].y, r, (float(c) * 90.0f + 7.5f * float(i)) * kRadiansPerDegree);
    // Ends the top edge left of the pointer, so the 52-point outline closes to the pointer's first
    // point and draws no line across its base.
    addPoint(pts, n, left + r, top);

    colour(fill);
    SR2D::DrawPolygon(pts, 3, true);
    SR2D::FillPolygon(pts, 3);
    SR2D::FillPolygon(pts + 3, 49);
    colour(line);
    SR2D::DrawPolygon(pts, 52, true);
}

void DrawArrow(CIwFVec2 pos, CIwFVec2 size, float shaftWidth, float headLength, unsigned int c, bool fill)
{
    // In a 100 by 50 box at the origin, fractions 0.4 and 0.5 give a shaft from x 30 to 70 and a
    // head ending at y 25.
    const float cx = pos.x + size.x / 2, s = shaftWidth * size.x / 2, head = pos.y + headLength * size.y;
    const CIwFVec2 pts[7] = { { cx, pos.y },          { pos.x + size.x, head }, { cx + s, head },
                              { cx + s, pos.y + size.y }, { cx - s, pos.y + size.y }, { cx - s, head },
                              { pos.x, head } };
    colour(c);
    if (fill)
        SR2D::FillPolygon(pts, 7);
    else
        SR2D::DrawPolygon(pts, 7, true);
}

}  // namespace qshape
