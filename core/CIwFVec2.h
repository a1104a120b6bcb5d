#pragma once

#include <cmath>

// A 2D point or direction: two floats x, y in this order. Plain data, copied by value.
class CIwFVec2 {
public:
    float x { 0.0f };
    float y { 0.0f };

    static const CIwFVec2 g_Zero;

    constexpr CIwFVec2() = default;
    constexpr CIwFVec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr CIwFVec2 operator+(const CIwFVec2& b) const { return { x + b.x, y + b.y }; }
    constexpr CIwFVec2 operator-(const CIwFVec2& b) const { return { x - b.x, y - b.y }; }
    constexpr CIwFVec2 operator-() const { return { -x, -y }; }
    constexpr CIwFVec2 operator*(float s) const { return { x * s, y * s }; }
    constexpr CIwFVec2 operator/(float s) const { return { x / s, y / s }; }
    constexpr CIwFVec2& operator+=(const CIwFVec2& b) { x += b.x; y += b.y; return *this; }
    constexpr CIwFVec2& operator-=(const CIwFVec2& b) { x -= b.x; y -= b.y; return *this; }
    constexpr CIwFVec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr CIwFVec2& operator/=(float s) { x /= s; y /= s; return *this; }
    constexpr bool operator==(const CIwFVec2& b) const { return x == b.x && y == b.y; }
    constexpr bool operator!=(const CIwFVec2& b) const { return !(*this == b); }

    // Dot product.
    constexpr float operator*(const CIwFVec2& b) const { return x * b.x + y * b.y; }
    constexpr float Dot(const CIwFVec2& b) const { return x * b.x + y * b.y; }
    // The z of the 3D cross product of (x, y, 0) and (b.x, b.y, 0): positive when b turns counter-clockwise.
    constexpr float operator^(const CIwFVec2& b) const { return x * b.y - y * b.x; }
    constexpr float Cross(const CIwFVec2& b) const { return x * b.y - y * b.x; }

    float operator[](int i) const { return i == 0 ? x : y; }
    float& operator[](int i) { return i == 0 ? x : y; }

    constexpr float GetLengthSquared() const { return x * x + y * y; }
    float GetLength() const { return std::sqrt(x * x + y * y); }
    constexpr bool IsZero() const { return x == 0.0f && y == 0.0f; }

    // A zero vector stays zero instead of turning into not-a-number.
    void Normalise();
    CIwFVec2 GetNormalised() const { CIwFVec2 v = *this; v.Normalise(); return v; }
};

constexpr CIwFVec2 operator*(float s, const CIwFVec2& v) { return v * s; }
