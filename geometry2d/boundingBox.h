#pragma once

#include <cstdint>

#include "core/BinaryStream.h"
#include "core/CIwFVec2.h"

// The 2D axis-aligned box every 2D geometry type embeds. Empty is min (1e20, 1e20) and
// max (-1e20, -1e20), so the first point grown into it sets both corners.
class boundingBox final : public BinarySerializable {
public:
    static constexpr uint16_t kClassId = 1003;
    static constexpr float kEmptyMin = 1e20f;
    static constexpr float kEmptyMax = -1e20f;

    CIwFVec2 min { kEmptyMin, kEmptyMin };
    CIwFVec2 max { kEmptyMax, kEmptyMax };

    boundingBox() = default;
    boundingBox(CIwFVec2 lo, CIwFVec2 hi) : min(lo), max(hi) {}

    bool serializeInternal(BinaryOutputStream& out) override;
    bool deserializeInternal(BinaryInputStream& in) override;
    uint16_t getClassId() override { return kClassId; }

    void reset() { *this = boundingBox(); }
    bool isEmpty() const { return min.x > max.x || min.y > max.y; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }

    // Growing uses strict comparisons: a coordinate replaces min only when smaller, max only when larger.
    void grow(CIwFVec2 p);
    void grow(const boundingBox& b);

    // Multiplies both corners component-wise and restores min <= max on each axis (negative factors).
    void scale(CIwFVec2 s);
    void translate(CIwFVec2 d);

    // Draws the box as a closed frame at point * scale + offset. Needs a current GL context.
    void render(CIwFVec2 offset, float scale);
};
