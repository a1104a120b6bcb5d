#pragma once

#include "core/CIwFMat.h"

// A rotation quaternion (x, y, z vector part, w scalar part), kept normalised by every operation that sets it.
// Rotating by q and then by a is a ⊗ q; as row-vector matrices toMatrix(a ⊗ q) = toMatrix(q) · toMatrix(a).
class SR3Dquaternion {
public:
    float x { 0.0f };
    float y { 0.0f };
    float z { 0.0f };
    float w { 1.0f };

    constexpr SR3Dquaternion() = default;
    constexpr SR3Dquaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // The rotation as a row-vector matrix, translation 0.
    CIwFMat toMatrix() const;
    // The same nine values into an OpenGL 16-float matrix at 0-2, 4-6 and 8-10; the rest is not written.
    void toMatrix16floats(float* out) const;
    // Sets q from the 3x3 part of m.
    void matrixToQuat(const CIwFMat* m);

    // q becomes a ⊗ q, a the rotation about the axis by the angle.
    void rotateAboutX(float angle);
    void rotateAboutY(float angle);
    void rotateAboutZ(float angle);
    // q becomes p ⊗ q.
    void combineQuat(SR3Dquaternion p);
    // Sets q to the rotation by angle about the axis (x, y, z), which need not be of unit length; a zero axis
    // gives no rotation.
    void rotateAboutAxis(float ax, float ay, float az, float angle);

    // Multiply m's 3x3 part on the right by the rotation about X, Y or Z by 2a (a is a half angle); the
    // translation is unchanged.
    static void quaternionXm(CIwFMat* m, float a);
    static void quaternionYm(CIwFMat* m, float a);
    static void quaternionZm(CIwFMat* m, float a);

private:
    void normalise();
    void rotateBy(const SR3Dquaternion& a);
};
