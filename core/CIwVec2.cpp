/*
 * Implements the integer vector's arithmetic. Sums, differences and products are formed in 64 bits
 * and cut back to 32 by wrap, while floats enter through truncate.
 */
#include "core/CIwVec2.h"

#include <cmath>

#include "core/saturatingInt.h"

namespace {

// Two's-complement wrapping without signed-overflow undefined behaviour.
std::int32_t wrap(std::int64_t v)
{
    // Going through unsigned keeps the low 32 bits: 2147483648 becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

std::int32_t add(std::int32_t a, std::int32_t b) { return wrap(std::int64_t(a) + b); }
std::int32_t sub(std::int32_t a, std::int32_t b) { return wrap(std::int64_t(a) - b); }
std::int32_t mul(std::int32_t a, std::int32_t b) { return wrap(std::int64_t(a) * b); }

std::int32_t truncate(float f) { return saturatingTruncate(f); }

} // namespace

CIwVec2::CIwVec2(const CIwFVec2& v) : x(truncate(v.x)), y(truncate(v.y)) {}

CIwVec2& CIwVec2::operator=(const CIwFVec2& v)
{
    x = truncate(v.x);
    y = truncate(v.y);
    return *this;
}

CIwVec2 CIwVec2::operator+(const CIwVec2& b) const { return { add(x, b.x), add(y, b.y) }; }
CIwVec2 CIwVec2::operator-(const CIwVec2& b) const { return { sub(x, b.x), sub(y, b.y) }; }
CIwVec2 CIwVec2::operator-() const { return { sub(0, x), sub(0, y) }; }
std::int32_t CIwVec2::operator*(const CIwVec2& b) const { return add(mul(x, b.x), mul(y, b.y)); }
// The product wraps to 32 bits before the shift, so it has to fit: 8192 * 6144 = 50331648, and >>
// 12 gives 12288, that is 2 * 1.5 = 3.
CIwVec2 CIwVec2::operator*(int a) const { return { mul(x, a) >> 12, mul(y, a) >> 12 }; }

CIwVec2 CIwVec2::operator/(int a) const
{
    // Only the whole part of a divides: 6144 (1.5) acts as 1.
    const std::int32_t d = a >> 12;
    if (d == 0)
        return {};
    // In 64 bits the lowest int divided by -1 cannot overflow; wrap then returns it unchanged.
    return { wrap(std::int64_t(x) / d), wrap(std::int64_t(y) / d) };
}

CIwVec2 CIwVec2::operator<<(int s) const
{
    const int n = s & 31;
    // Shifted as unsigned, so negative components keep their bit pattern without a signed shift.
    return { wrap(std::int64_t(std::uint32_t(x) << n)), wrap(std::int64_t(std::uint32_t(y) << n)) };
}

std::int32_t CIwVec2::GetLengthSquaredSafe() const { return add(mul(x, x), mul(y, y)); }

std::int32_t CIwVec2::GetLength() const
{
    return truncate(std::sqrt(static_cast<float>(GetLengthSquaredSafe())));
}
