/*
 * Builds affine transforms for row-vector points and applies them to contours. The prepare
 * functions fill a matrix through rows and hand it to applyInFront, which multiplies it into dst.
 * So dst has to hold a valid matrix, such as identity(), before the first call. TransformAll then
 * runs the finished matrix over the three point lists of a contour.
 */
#include "designformats/svg/SVGmatrix.h"

#include <cmath>

#include "geometry2d/BezierContour.h"

namespace SVGT {

namespace {

SVGmatrix rows(float m00, float m01, float m10, float m11, float m20, float m21)
{
    return SVGmatrix { { { m00, m01, 0.0f }, { m10, m11, 0.0f }, { m20, m21, 1.0f } } };
}

// dst = t x dst.
void applyInFront(SVGmatrix& dst, const SVGmatrix& t)
{
    // MultMatrix still reads its inputs while it writes out, so the product needs its own storage.
    SVGmatrix product;
    MultMatrix(product, t, dst);
    dst = product;
}

// Degrees to radians the way the stored designs were made: both divisions in float.
float radians(float degrees)
{
    // For 90 degrees, 360 / 90 = 4 and 6.2831855 / 4 is about 1.5708. Rearranging the formula can
    // change the last bits.
    return 6.2831855f / (360.0f / degrees);
}

}  // namespace

SVGmatrix identity()
{
    return rows(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

void MultMatrix(SVGmatrix& out, const SVGmatrix& a, const SVGmatrix& b)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The products are formed in float; only their sum is kept in double.
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += static_cast<double>(a.m[i][k] * b.m[k][j]);
            out.m[i][j] = static_cast<float>(sum);
        }
    }
}

void CopyMatrix(SVGmatrix& dst, const SVGmatrix& src)
{
    dst = src;
}

CIwFVec2 TransformPoint(CIwFVec2 p, const SVGmatrix& m)
{
    return { m.m[0][0] * p.x + m.m[1][0] * p.y + m.m[2][0], m.m[0][1] * p.x + m.m[1][1] * p.y + m.m[2][1] };
}

void Transform(const SVGmatrix& m, std::vector<CIwFVec2>& points)
{
    for (CIwFVec2& p : points) {
        // Mapping the marker could turn it into infinity or an ordinary point, which isUnset no
        // longer recognises.
        if (!isUnset(p))
            p = TransformPoint(p, m);
    }
}

void TransformAll(const SVGmatrix& m, BezierContour& contour)
{
    Transform(m, contour.anchors);
    Transform(m, contour.inHandles);
    Transform(m, contour.outHandles);
}

void prepareTranslationMatrix(SVGmatrix& dst, float tx, float ty)
{
    applyInFront(dst, rows(1.0f, 0.0f, 0.0f, 1.0f, tx, ty));
}

void prepareScaleMatrix(SVGmatrix& dst, float s)
{
    // After a translation by (10, 0), preparing a scale of 2 sends x = 1 to 12: doubled first,
    // then shifted.
    applyInFront(dst, rows(s, 0.0f, 0.0f, s, 0.0f, 0.0f));
}

void prepareScaleMatrix(SVGmatrix& dst, float sx, float sy)
{
    applyInFront(dst, rows(sx, 0.0f, 0.0f, sy, 0.0f, 0.0f));
}

void prepareRotateMatrix(SVGmatrix& dst, float angle, float cx, float cy)
{
    if (angle == 0.0f)
        return;
    const float r = radians(angle);
    const float c = std::cos(r);
    const float s = std::sin(r);
    // Row 2 keeps the centre in place: 90 degrees about (10, 0) gives the translation (10, -10),
    // so (20, 0) lands on about (10, 10).
    applyInFront(dst, rows(c, s, -s, c, s * cy + (cx - c * cx), cy - s * cx - c * cy));
}

void prepareRotateMatrix(SVGmatrix& dst, float angle)
{
    prepareRotateMatrix(dst, angle, 0.0f, 0.0f);
}

void prepareSkewxMatrix(SVGmatrix& dst, float angle)
{
    if (angle == 0.0f)
        return;
    // The tangent sits in row 1, so x grows with y: at 45 degrees (0, 10) goes to about (10, 10).
    applyInFront(dst, rows(1.0f, 0.0f, std::tan(radians(angle)), 1.0f, 0.0f, 0.0f));
}

void prepareSkewyMatrix(SVGmatrix& dst, float angle)
{
    if (angle == 0.0f)
        return;
    applyInFront(dst, rows(1.0f, std::tan(radians(angle)), 0.0f, 1.0f, 0.0f, 0.0f));
}

void prepareMatrix(SVGmatrix& dst, float a, float b, float c, float d, float e, float f)
{
    applyInFront(dst, rows(a, b, c, d, e, f));
}

}  // namespace SVGT
