#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"

// The print bed of the 3D view: a round or rectangular plate in the x-z plane at y = 0, centred on
// the origin, drawn under the models with fine grid lines, coarser division lines, a rim along the
// edge (a round bed marks its −z edge), an optional brim ring and a translucent surface.
class grid3d {
public:
    CIwFVec3 centre;
    CIwFVec3 origin;  // kept for readers; the grid itself does not use it
    // Round bed: x is the radius; rectangular bed: x the width, y the depth. z is the build height.
    CIwFVec3 size;
    CIwFVec2 divisions;
    CIwFVec2 spacing;
    // Packed 0xAABBGGRR.
    uint32_t gridColour = 0;
    uint32_t divColour = 0;
    uint32_t rimColour = 0;
    uint32_t brimColour = 0;
    // Vertex counts of the line lists the last draw built.
    uint32_t divCount = 0;
    uint32_t gridCount = 0;
    uint32_t shape = 0;  // 0 round, anything else rectangular
    float radius = 0.0f;
    // Drags of models and edit-box handles move in steps of spacing x while set.
    bool snap = false;

    grid3d() = default;
    grid3d(uint32_t shape, CIwFVec3 origin, CIwFVec3 size, CIwFVec2 divisions, CIwFVec2 spacing, uint32_t gridColour,
           uint32_t divColour, uint32_t rimColour, uint32_t brimColour);

    void create(uint32_t shape, CIwFVec3 origin, CIwFVec3 size, CIwFVec2 divisions, CIwFVec2 spacing,
                uint32_t gridColour, uint32_t divColour, uint32_t rimColour, uint32_t brimColour);
    void setStyle(uint32_t gridColour, uint32_t divColour, uint32_t rimColour, uint32_t brimColour);
    // Kept for callers that toggle the division lines; the lines always follow the draw flag.
    void setGridDivs(bool) {}

    bool isRound() const { return shape == 0; }
    // The snap step of drags: spacing x while snapping is on, else 0.
    float snapStep() const { return snap ? spacing.x : 0.0f; }

    // Appends the chords of a round bed for one line spacing, two vertices per chord, ends on whole
    // units; fills `indices` with 0, 1, 2, ... over its length. Returns the new vertex count.
    uint32_t createCircLines(CIwFVec2 step, std::vector<CIwFVec3>& vertices, std::vector<uint32_t>& indices,
                             uint32_t counter) const;
    // The grid and division line lists of a rectangular bed for one spacing.
    uint32_t createRectLines(CIwFVec2 step, std::vector<CIwFVec3>& vertices) const;

    // Draws the bed with the current projection and model matrix (GL context current).
    void draw(float rimWidth, float brimWidth, bool showBrim, bool showLines);

private:
    // The chord radius of a round bed: the radius less 3, truncated to whole units.
    int chordRadius() const { return int(radius - 3.0f); }
    void drawLines(std::vector<CIwFVec3>& vertices, uint32_t colour) const;
    void drawRound(float rimWidth, float brimWidth, bool showBrim, bool showLines);
    void drawRectangular(float rimWidth, bool showLines);
};
