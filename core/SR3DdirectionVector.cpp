#include "core/SR3DdirectionVector.h"

#include "core/u3d.h"

namespace {

CIwFVec3 unitTowards(const CIwFVec3& from, const CIwFVec3& to)
{
    const CIwFVec3 d = to - from;
    return d / d.GetLength();
}

} // namespace

void SR3DdirectionVector::calcFromPyramid(const std::vector<CIwFVec3>& pts)
{
    if (pts.size() != 5)
        return;

    // The apex is the point farthest from all others; on equal sums the earlier one.
    size_t apex = 0;
    float best = -1.0f;
    for (size_t i = 0; i < 5; ++i) {
        float sum = 0.0f;
        for (size_t j = 0; j < 5; ++j)
            if (j != i)
                sum += u3d::distanceBetween(pts[i], pts[j]);
        if (sum > best) {
            best = sum;
            apex = i;
        }
    }
    CIwFVec3 b[4];
    for (size_t i = 0, k = 0; i < 5; ++i)
        if (i != apex)
            b[k++] = pts[i];

    // The origin is the centre of the base; the direction points at the apex.
    origin = (b[0] + b[1] + b[2] + b[3]) / 4.0f;
    direction = unitTowards(origin, pts[apex]);

    // The base point diagonal to b0; the other two are its neighbours.
    const float d1 = u3d::distanceBetween(b[0], b[1]);
    const float d2 = u3d::distanceBetween(b[0], b[2]);
    const float d3 = u3d::distanceBetween(b[0], b[3]);
    int first, second;
    if (d1 > d2 && d1 > d3) {
        first = 3;
        second = 2;
    } else if (d1 < d2 && d2 > d3) {
        first = 1;
        second = 3;
    } else {
        first = 1;
        second = 2;
    }

    // The axes point at the middles of the base's two sides from b0.
    axis1 = unitTowards(origin, (b[0] + b[first]) / 2.0f);
    axis2 = unitTowards(origin, (b[0] + b[second]) / 2.0f);
}
