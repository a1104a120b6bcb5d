/*
 * Supplies component-wise arithmetic, products and length queries for 3D float vectors, inline
 * except for Normalise and the zero constant. Binary operators return a new vector, while the
 * compound forms change the object and return it for chaining. The meaning of * depends on its
 * right operand: a float scales, a vector gives the dot product.
 */
#pragma once

#include <cmath>

// A 3D point or direction: three floats x, y, z in this order. The scene is Y-up. Plain data, copied by value.
class CIwFVec3 {
public:
    float x { 0.0f };
    float y { 0.0f };
    float z { 0.0f };

    static const CIwFVec3 g_Zero;

    constexpr CIwFVec3() = default;
    constexpr CIwFVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr CIwFVec3 operator+(const CIwFVec3& b) const { return { x + b.x, y + b.y, z + b.z }; }
    constexpr CIwFVec3 operator-(const CIwFVec3& b) const { return { x - b.x, y - b.y, z - b.z }; }
    constexpr CIwFVec3 operator-() const { return { -x, -y, -z }; }
    constexpr CIwFVec3 operator*(float s) const { return { x * s, y * s, z * s }; }
    // The divisor is not tested, so s must not be 0; Normalise makes that test itself.
    constexpr CIwFVec3 operator/(float s) const { return { x / s, y / s, z / s }; }
    constexpr CIwFVec3& operator+=(const CIwFVec3& b) { x += b.x; y += b.y; z += b.z; return *this; }
    constexpr CIwFVec3& operator-=(const CIwFVec3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    constexpr CIwFVec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr CIwFVec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Exact comparison without a tolerance: results that differ by rounding count as different.
    constexpr bool operator==(const CIwFVec3& b) const { return x == b.x && y == b.y && z == b.z; }
    constexpr bool operator!=(const CIwFVec3& b) const { return !(*this == b); }

    // Dot product.
    constexpr float operator*(const CIwFVec3& b) const { return x * b.x + y * b.y + z * b.z; }
    constexpr float Dot(const CIwFVec3& b) const { return x * b.x + y * b.y + z * b.z; }
    // Cross product a × b.
    constexpr CIwFVec3 operator^(const CIwFVec3& b) const
    {
        // The order of operands sets the sign: (1, 0, 0) ^ (0, 1, 0) is (0, 0, 1), swapped it is
        // (0, 0, -1).
        return { y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x };
    }
    // Unlike ^, which binds more loosely than + and ==, the named form needs no parentheses inside
    // a larger expression.
    constexpr CIwFVec3 Cross(const CIwFVec3& b) const { return *this ^ b; }

    // Indices are not range-checked: whatever is neither 0 nor 1 selects z.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr float GetLengthSquared() const { return x * x + y * y + z * z; }
    float GetLength() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    // A zero vector stays zero instead of turning into not-a-number.
    void Normalise();
    CIwFVec3 GetNormalised() const { CIwFVec3 v = *this; v.Normalise(); return v; }
};

constexpr CIwFVec3 operator*(float s, const CIwFVec3& v) { return v * s; }
