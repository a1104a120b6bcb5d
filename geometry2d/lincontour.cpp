#include "geometry2d/lincontour.h"

#include <cstdlib>

#include "geometry2d/LinearContour.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"

namespace {

// This type's own drawing buffer, apart from the contour drawing's.
constexpr size_t kMaxPoints = 15999;
CIwFVec3 s_xy[kMaxPoints + 1];

}  // namespace

lincontour::lincontour(std::vector<CIwFVec2> pts, unsigned int tag_)
    : tag(tag_)
{
    for (const CIwFVec2& p : pts)
        addPoint(p);
}

void lincontour::addPoint(CIwFVec2 p)
{
    points.push_back(p);
    box.grow(p);
    if (p.x < leftmost.x)
        leftmost = p;
}

lincontour lincontour::getSubPoly(unsigned int from, unsigned int to) const
{
    lincontour sub;
    sub.tag = tag;
    sub.points = polyline::subRun(points, from, to);
    return sub;
}

bool lincontour::findIntersection(const CIwFVec2& a0, const CIwFVec2& a1, const CIwFVec2& b0, const CIwFVec2& b1,
                                  CIwFVec2& out) const
{
    return polyline::findIntersection(a0, a1, b0, b1, out);
}

void lincontour::splitSelfIntersecting(std::vector<lincontour>& out)
{
    // The base case: the contour itself, its box recomputed and its leftmost point lowered.
    auto settle = [&out](lincontour& c) {
        c.box.reset();
        for (const CIwFVec2& p : c.points) {
            c.box.grow(p);
            if (p.x < c.leftmost.x)
                c.leftmost = p;
        }
        out.push_back(c);
    };
    // Pieces wait on an explicit stack (first piece on top), so many crossings cannot exhaust
    // the call stack; the output order is that of the recursive split.
    std::vector<lincontour> pending;
    lincontour current;
    lincontour* c = this;
    for (;;) {
        polyline::Crossing x;
        if (c->points.size() >= 3) {
            if (polyline::findFirstCrossing(c->points, x)) {
                const size_t n = c->points.size();
                lincontour first = c->getSubPoly(unsigned(x.edgeA + 1), unsigned(x.edgeB));
                first.points.push_back(x.point);
                lincontour second = c->getSubPoly(unsigned((x.edgeB + 1) % n), unsigned(x.edgeA));
                second.points.push_back(x.point);
                pending.push_back(std::move(second));
                pending.push_back(std::move(first));
            } else {
                settle(*c);
            }
        }
        if (pending.empty())
            return;
        current = std::move(pending.back());
        pending.pop_back();
        c = &current;
    }
}

void lincontour::fastRender()
{
    static bool warned = false;
    polyline::drawThinStrip(points, closed, s_xy, kMaxPoints, warned);
}

void linpath::splitSelfIntersecting(lincontour& c) { c.splitSelfIntersecting(contours); }

linpath linpath::splitIntersecting(lincontour& c)
{
    linpath result;
    c.splitSelfIntersecting(result.contours);
    return result;
}

void linpath::append(linpath& p)
{
    for (const lincontour& c : p.contours) {
        contours.push_back(c);
        box.grow(c.box);
    }
}

void linpath::fastRender()
{
    for (lincontour& c : contours) {
        // Red first: the three values are drawn in order.
        const int r = std::rand() % 255;
        const int g = std::rand() % 255;
        const int b = std::rand() % 255;
        glColor4ub(GLubyte(r), GLubyte(g), GLubyte(b), 255);
        c.fastRender();
    }
}
