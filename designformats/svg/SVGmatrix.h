#pragma once

#include <limits>
#include <vector>

#include "core/CIwFVec2.h"

class BezierContour;

// A 3x3 float matrix stored row by row. Points are row vectors (x, y, 1) multiplied from the left,
// so the translation sits in row 2 and the SVG form matrix(a b c d e f) has rows (a, b, 0),
// (c, d, 0), (e, f, 1). Every user sets all nine values.
struct SVGmatrix {
    float m[3][3];
};

// The absent point of the SVG reader's point lists and of a box corner nothing has set yet.
// Both coordinates must match: a point with one coordinate at the float maximum is an ordinary point.
inline constexpr CIwFVec2 kSVGUnsetPoint { std::numeric_limits<float>::max(), std::numeric_limits<float>::max() };
inline bool isUnset(CIwFVec2 p) { return p.x == kSVGUnsetPoint.x && p.y == kSVGUnsetPoint.y; }

// Matrix operations of the SVG reader. Each prepare operation builds one transform T and replaces
// dst by T x dst, so the transform prepared last acts first on a point, as SVG lists define.
namespace SVGT {

SVGmatrix identity();

// out = a x b, each element summed in double and rounded once. `out` must be another object.
void MultMatrix(SVGmatrix& out, const SVGmatrix& a, const SVGmatrix& b);
void CopyMatrix(SVGmatrix& dst, const SVGmatrix& src);

CIwFVec2 TransformPoint(CIwFVec2 p, const SVGmatrix& m);
// Maps every set point in place; unset points stay unset.
void Transform(const SVGmatrix& m, std::vector<CIwFVec2>& points);
// Maps anchors and both handle lists with the full affine map: while the reader builds a contour,
// its handles are absolute positions, not offsets.
void TransformAll(const SVGmatrix& m, BezierContour& contour);

void prepareTranslationMatrix(SVGmatrix& dst, float tx, float ty);
void prepareScaleMatrix(SVGmatrix& dst, float s);
void prepareScaleMatrix(SVGmatrix& dst, float sx, float sy);
// Angles in degrees; an angle of exactly 0 leaves dst as it is.
void prepareRotateMatrix(SVGmatrix& dst, float angle, float cx, float cy);
void prepareRotateMatrix(SVGmatrix& dst, float angle);
void prepareSkewxMatrix(SVGmatrix& dst, float angle);
void prepareSkewyMatrix(SVGmatrix& dst, float angle);
void prepareMatrix(SVGmatrix& dst, float a, float b, float c, float d, float e, float f);

}  // namespace SVGT
