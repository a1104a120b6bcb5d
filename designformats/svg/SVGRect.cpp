/*
 * Builds a rectangle's outline from its position, size and corner radii. prepare() settles both
 * radii first, and calculate() then picks plain or rounded corners from them, marks the contour
 * closed and applies the matrix. Both outlines run along the top edge first, then down the right
 * side.
 */
#include "designformats/svg/SVGRect.h"

#include <algorithm>
#include <cmath>

#include "designformats/svg/SVGNumbers.h"

namespace {

// A corner radius that is absent, negative or not a number counts as not given.
bool readRadius(const SVGAttributes& attributes, const char* key, float& value)
{
    const auto it = attributes.find(key);
    // `value` may have been overwritten even when this returns false, for instance by a negative
    // radius, so the caller has to replace it then.
    return it != attributes.end() && svgnumbers::leadingNumber(it->second, value) && value >= 0.0f;
}

}  // namespace

bool SVGRect::commandCheck(const SVGAttributes& attributes) const
{
    return attributes.count("width") != 0;
}

// As SVG defines rounded corners: a radius given alone serves both axes, and each is at most
// half the side it rounds.
void SVGRect::prepare(SVGAttributes& attributes)
{
    x = number(attributes, "x");
    y = number(attributes, "y");
    width = number(attributes, "width");
    height = number(attributes, "height");
    const bool hasRx = readRadius(attributes, "rx", rx);
    const bool hasRy = readRadius(attributes, "ry", ry);
    // A lone radius is copied before the caps below, so each axis is limited by its own side:
    // width 10, height 40 and only rx = 8 give rx 5 and ry 8.
    if (!hasRx)
        rx = hasRy ? ry : 0.0f;
    if (!hasRy)
        ry = hasRx ? rx : 0.0f;
    rx = std::min(rx, std::fabs(width) * 0.5f);
    ry = std::min(ry, std::fabs(height) * 0.5f);
}

void SVGRect::calculate()
{
    // One zero radius is enough for square corners, as after capping against a side of length 0.
    if (rx != 0.0f && ry != 0.0f)
        curvedCorners();
    else
        straightCorners();
    contour.closed = 1;
    SVGT::TransformAll(matrix, contour);
}

void SVGRect::straightCorners()
{
    const float w = width;
    const float h = height;
    // The left side has no line() call: this incoming handle and the outgoing one set last are its
    // two thirds, and the closed flag joins them.
    pushBack({ x, y }, { x, y + h / 3.0f }, kSVGUnsetPoint);
    line(x, y, x + w, y);
    line(x + w, y, x + w, y + h);
    line(x + w, y + h, x, y + h);
    pushBackCP({ x, y + 2.0f * h / 3.0f }, -1);
}

void SVGRect::curvedCorners()
{
    const float w = width;
    const float h = height;
    // 0.5523 of the radius is the usual handle length for a cubic that approximates a quarter
    // ellipse; a radius of 10 puts the handle 5.523 from its anchor.
    const float kx = 0.5523f * rx;
    const float ky = 0.5523f * ry;
    pushBack({ x + rx, y }, { x + rx - kx, y }, kSVGUnsetPoint);
    line(x + rx, y, x + w - rx, y);
    pushBackCP({ x + w - rx + kx, y }, -1);
    pushBack({ x + w, y + ry }, { x + w, y + ry - ky }, kSVGUnsetPoint);
    line(x + w, y + ry, x + w, y + h - ry);
    pushBackCP({ x + w, y + h - ry + ky }, -1);
    pushBack({ x + w - rx, y + h }, { x + w - rx + kx, y + h }, kSVGUnsetPoint);
    line(x + w - rx, y + h, x + rx, y + h);
    pushBackCP({ x + rx - kx, y + h }, -1);
    pushBack({ x, y + h - ry }, { x, y + h - ry + ky }, kSVGUnsetPoint);
    line(x, y + h - ry, x, y + ry);
    // Outgoing handle of the last anchor, which shapes the top-left corner back to the first
    // anchor.
    pushBackCP({ x, y + ry - ky }, -1);
}
