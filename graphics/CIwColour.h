#pragma once

#include <cstdint>

// A colour of four bytes in memory order r, g, b, a. Packed into 32 bits it reads 0xAABBGGRR
// (red in the low byte): every packed colour argument of the drawing layer uses that layout.
struct CIwColour {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    static constexpr CIwColour fromPacked(uint32_t abgr)
    {
        return { uint8_t(abgr & 0xFF), uint8_t((abgr >> 8) & 0xFF), uint8_t((abgr >> 16) & 0xFF),
                 uint8_t(abgr >> 24) };
    }
    constexpr uint32_t Get() const
    {
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    constexpr void Set(uint32_t abgr) { *this = fromPacked(abgr); }
    constexpr void Set(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
    {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }

    friend constexpr bool operator==(const CIwColour&, const CIwColour&) = default;
};

static_assert(sizeof(CIwColour) == 4, "CIwColour is read and written as four packed bytes");
