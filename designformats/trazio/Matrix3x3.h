#pragma once

#include "core/CIwFMat.h"
#include "designformats/trazio/DesignStream.h"

class CIwFMat2D;
class DesignReader;

// The 2D affine matrix of the design shape tree, six floats in the order of CIwFMat2D:
// (xx, xy) is the image of the x axis, (yx, yy) that of the y axis, (tx, ty) the translation.
//   x' = xx·x + yx·y + tx,   y' = xy·x + yy·y + ty
class Matrix3x3 {
public:
    float xx { 1.0f };
    float xy { 0.0f };
    float yx { 0.0f };
    float yy { 1.0f };
    float tx { 0.0f };
    float ty { 0.0f };

    Matrix3x3() = default;
    Matrix3x3(float xx_, float xy_, float yx_, float yy_, float tx_, float ty_)
        : xx(xx_), xy(xy_), yx(yx_), yy(yy_), tx(tx_), ty(ty_) {}

    Vec2 transformPoint(Vec2 p) const { return { xx * p.x + yx * p.y + tx, xy * p.x + yy * p.y + ty }; }
    Vec2 transformVector(Vec2 v) const { return { xx * v.x + yx * v.y, xy * v.x + yy * v.y }; }

    // The matrix that applies `other` first, then this one.
    Matrix3x3 Multiply(const Matrix3x3& other) const;
    // No test for a zero determinant: a singular matrix gives infinite or NaN elements.
    Matrix3x3 Inverse() const;
    float Determinant() const { return xx * yy - xy * yx; }
    float TransformLength(float l) const;

    CIwFMat2D setCIwFMat2D() const;
    void getCIwFMat2D(const CIwFMat2D& m);
    CIwFMat setCIwFMat() const;
    void getCIwFMat(const CIwFMat& m);

    Matrix3x3 Scale(float s) const { return { s, 0.0f, 0.0f, s, 0.0f, 0.0f }; }
    Matrix3x3 Scale2(float sx, float sy) const { return { sx, 0.0f, 0.0f, sy, 0.0f, 0.0f }; }

    // Nine floats, the 3x3 point map row by row: xx, yx, tx, xy, yy, ty, 0, 0, 1.
    void SaveToStream(char* buffer, int& position, int& end) const;
    // A NaN among the six stored values gives the identity.
    void OpenFromStream(DesignReader& in, int& position, int end);

    bool operator==(const Matrix3x3&) const = default;
};

Matrix3x3 Matrices2D_Identity();
Matrix3x3 Matrices2D_Scale(float s);
Matrix3x3 Matrices2D_Scale2(float sx, float sy);
Matrix3x3 Matrices2D_Rotate(float angle);
Matrix3x3 Matrices2D_RotateTranslate(float angle, Vec2 t);
Matrix3x3 Matrices2D_InvertX();
Matrix3x3 Matrices2D_InvertY();
Matrix3x3 Matrices2D_Translate(Vec2 t);
Matrix3x3 Matrices2D_Basis(Vec2 origin, Vec2 xAxis, Vec2 yAxis);
Matrix3x3 Matrices2D_Stretch(float factor, Vec2 direction);
Matrix3x3 Matrices2D_CustomCoordSystemToDefault(int system);
float flabs(float x);
