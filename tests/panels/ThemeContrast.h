#pragma once

// Colour helpers of the tests that judge how the themes read: the contrast of two colours as the
// accessibility guidelines reckon it (text needs 4.5 : 1, a control's outline 3 : 1) and a colour
// written out for a failure message.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "graphics/CIwColour.h"

namespace panelstest {

inline double relativeLuminance(const CIwColour& c)
{
    auto channel = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

inline double contrastRatio(const CIwColour& a, const CIwColour& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// "#RRGGBB/AA".
inline std::string colourText(const CIwColour& c)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X/%02X", c.r, c.g, c.b, c.a);
    return text;
}

}  // namespace panelstest
