#pragma once

// The contrast of two colours as the web's accessibility guidelines (WCAG 2) measure it, for the
// tests that keep text and marks readable on what they are drawn on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace t3dtest {

// An sRGB colour of 8 bits a channel.
struct Srgb {
    int r { 0 };
    int g { 0 };
    int b { 0 };
};

// A pixel as the test kit reads it back: red in the low byte.
inline Srgb srgbOfPixel(uint32_t rgba)
{
    return { int(rgba & 0xFF), int((rgba >> 8) & 0xFF), int((rgba >> 16) & 0xFF) };
}

// A colour as the theme files write it: "#rrggbb".
inline Srgb srgbOfHex(const std::string& hex)
{
    const auto channel = [&hex](size_t at) { return std::stoi(hex.substr(at, 2), nullptr, 16); };
    return { channel(1), channel(3), channel(5) };
}

// The relative luminance, 0 (black) to 1 (white), with the guidelines' own linearisation.
inline double relativeLuminance(const Srgb& c)
{
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The contrast ratio of two colours, 1 (the same) to 21 (black on white), in either order.
inline double contrastRatio(const Srgb& a, const Srgb& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace t3dtest
