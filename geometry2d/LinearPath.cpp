/*
 * Collects contours into one shape and applies stroking and splitting to them; append grows the
 * path's box by each contour's stored box, not by its points.
 */
#include "geometry2d/LinearPath.h"

void LinearPath::append(const LinearContour& c)
{
    contours.push_back(c);
    box.grow(c.box);
}

void LinearPath::append(const LinearPath& p)
{
    for (const LinearContour& c : p.contours)
        append(c);
}

LinearPath LinearPath::asThickLinearPath(float width)
{
    LinearPath result;
    for (LinearContour& c : contours) {
        for (const LinearContour& piece : c.asThickLinearPath(width)) {
            if (!piece.points.empty())
                result.append(piece);
        }
    }
    return result;
}

void LinearPath::splitSelfIntersecting(LinearContour& c)
{
    // c may be one of these contours: the split works on a copy taken before anything is appended.
    c.splitSelfIntersecting(contours);
}

LinearPath LinearPath::splitIntersecting(LinearContour& c)
{
    LinearPath result;
    c.splitSelfIntersecting(result.contours);
    return result;
}
