/*
 * Turns a "points" list into a chain of straight segments. prepare() decides from the fill whether
 * the chain closes and collects the points; calculate() builds the contour and then applies the
 * matrix. polygon() is the closed form, and both forms index the first point, so they need a
 * non-empty list.
 */
#include "designformats/svg/SVGPolyline.h"

#include "designformats/svg/SVGNumbers.h"

void SVGPolyline::run(SVGAttributes& attributes)
{
    prepare(attributes);
    // Without points the contour and box stay as they were; going on would read points[0] of an
    // empty list.
    if (points.empty())
        return;
    calculate();
    box.calculateBoundingBox(contour);
}

bool SVGPolyline::commandCheck(const SVGAttributes& attributes) const
{
    return attributes.count("points") != 0;
}

void SVGPolyline::prepare(SVGAttributes& attributes)
{
    const auto fill = attributes.find("fill");
    closed = fill == attributes.end() || fill->second != "none";
    preparePoints(attributes);
}

// Coordinates pair up in order; an odd count lets the last number give both x and y.
void SVGPolyline::preparePoints(const SVGAttributes& attributes)
{
    const auto it = attributes.find("points");
    if (it == attributes.end())
        return;
    const std::vector<float> numbers = svgnumbers::numberList(it->second);
    // "0 0 5" gives (0, 0) and (5, 5). Points are appended, not replaced.
    for (std::size_t i = 0; i < numbers.size(); i += 2) {
        const float x = numbers[i];
        const float y = i + 1 < numbers.size() ? numbers[i + 1] : x;
        points.push_back({ x, y });
    }
}

void SVGPolyline::calculate()
{
    if (closed) {
        polygon();
    } else {
        // A single point stands in for its own neighbour, so its handle falls on the point itself.
        const CIwFVec2 next = points.size() > 1 ? points[1] : points[0];
        pushBack(points[0], secondThird(points[0], next), kSVGUnsetPoint);
        for (std::size_t i = 1; i < points.size(); ++i)
            line(points[i - 1], points[i]);
    }
    SVGT::TransformAll(matrix, contour);
}

void SVGPolyline::polygon()
{
    pushBack(points[0], secondThird(points[0], points.back()), kSVGUnsetPoint);
    for (std::size_t i = 1; i < points.size(); ++i)
        line(points[i - 1], points[i]);
    line(points.back(), points[0]);
}
