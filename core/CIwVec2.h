#pragma once

#include <cstdint>

#include "core/CIwFVec2.h"

// An integer 2D vector in 12-bit fixed point where it scales (4096 stands for 1). All arithmetic wraps on overflow
// as two's complement. Kept for the fixed-point interface; several of its operations are deliberately inert.
class CIwVec2 {
public:
    std::int32_t x { 0 };
    std::int32_t y { 0 };

    constexpr CIwVec2() = default;
    constexpr CIwVec2(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}
    // Truncated toward zero.
    explicit CIwVec2(const CIwFVec2& v);
    CIwVec2& operator=(const CIwFVec2& v);
    CIwVec2(const CIwVec2&) = default;
    CIwVec2& operator=(const CIwVec2&) = default;

    CIwVec2 operator+(const CIwVec2& b) const;
    CIwVec2 operator-(const CIwVec2& b) const;
    CIwVec2& operator+=(const CIwVec2& b) { return *this = *this + b; }
    CIwVec2& operator-=(const CIwVec2& b) { return *this = *this - b; }
    CIwVec2 operator-() const;
    // Integer dot product.
    std::int32_t operator*(const CIwVec2& b) const;
    bool operator==(const CIwVec2& b) const { return x == b.x && y == b.y; }
    bool operator!=(const CIwVec2& b) const { return !(*this == b); }

    // Fixed-point scale: ((x·a) >> 12, (y·a) >> 12).
    CIwVec2 operator*(int a) const;
    CIwVec2& operator*=(int a) { return *this = *this * a; }
    // Fixed-point division: (x / (a >> 12), y / (a >> 12)), truncating; a must be at least 4096 (below it the
    // divisor would be 0 and the result is (0, 0)).
    CIwVec2 operator/(int a) const;
    // Shifts by s & 31; right shifts are arithmetic.
    CIwVec2 operator>>(int s) const { return { x >> (s & 31), y >> (s & 31) }; }
    CIwVec2 operator<<(int s) const;
    CIwVec2& operator>>=(int s) { return *this = *this >> s; }
    CIwVec2& operator<<=(int s) { return *this = *this << s; }

    // √(x² + y²) in float from the integer sum, truncated.
    std::int32_t GetLength() const;
    std::int32_t GetLengthSafe() const { return GetLength(); }
    std::int32_t GetLengthSquaredSafe() const;
    std::int32_t GetLengthSquaredUnshifted() const { return GetLengthSquaredSafe(); }

    // Inert: the read form is 0 for every index, normalising yields (0, 0), the predicates are false.
    std::int32_t operator[](int) const { return 0; }
    std::int32_t& operator[](int i) { return i == 0 ? x : y; }
    CIwVec2 GetNormalised() const { return {}; }
    CIwVec2 GetNormalisedSafe() const { return {}; }
    bool IsNormalised() const { return false; }
    bool IsZero() const { return false; }
    void Normalise() {}
    void NormaliseSafe() {}
    void NormaliseSlow() {}
    void Serialise() {}
};
