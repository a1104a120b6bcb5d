#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/CIwFVec3.h"

class CIwMaterial;

// A small line drawing of the three axes with arrow heads and the letters X, Y and Z.
class gizmo {
public:
    static constexpr uint16_t kMaxVertices = 120;
    static constexpr uint16_t kIndexCount = 40;

    uint16_t count = 0;
    uint32_t colour = 0;
    std::shared_ptr<CIwMaterial> material;

    gizmo();

    void create(float size, uint32_t colour);
    // Appends one vertex; a full table drops it.
    void setpoint(CIwFVec3 p);
    void setline(CIwFVec3 a, CIwFVec3 b);
    // Draws the lines with the current projection and model matrix; the arguments are not used.
    void draw(CIwFVec3 position, float scale);

    const CIwFVec3& vertex(uint16_t i) const { return m_vertices[i]; }

private:
    std::array<CIwFVec3, kMaxVertices> m_vertices {};
    std::array<uint32_t, kIndexCount> m_indices {};
};
