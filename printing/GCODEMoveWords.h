#pragma once

#include <cstdint>
#include <string_view>

#include "core/CIwFVec3.h"

// The words of a move line written the way slicers write them: "G1 Y54.2 E127.3",
// nothing but X, Y, Z, F and E words, each letter followed at once by a number of digits, sign
// and point only, words apart, no coordinate twice. For such a line one pass finds what the
// general coordinate parsers find; any other line is left to them.
class GCODEMoveWords {
public:
    // False when the line (comment removed) is not plain; the words are then of no use.
    bool read(std::string_view line);
    // Moves position (added in relative mode) and takes the feed rate, as the line says.
    void applyTo(CIwFVec3& position, float& feedRate, bool relative) const;

    bool prints() const { return m_prints; }

private:
    float m_values[3] = { 0.0f, 0.0f, 0.0f };
    float m_feedRate = 0.0f;
    // One bit per coordinate that has a number: x 1, y 2, z 4.
    std::uint8_t m_axes = 0;
    // Whether the first F word held a number.
    bool m_feedGiven = false;
    bool m_prints = false;
};

// The longest decimal prefix of [at, end) as std::from_chars reads it; false when there is
// none or it is not finite.
bool parseGCODENumber(const char* at, const char* end, float& value);
