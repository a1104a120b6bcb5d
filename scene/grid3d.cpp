/*
 * Draws the print bed in layers: the optional grid and division lines, then the rim, on a round
 * bed the optional brim ring, and last the translucent plate slightly below them. Line vertices
 * are rebuilt from the stored size and spacings on each draw that shows them, so changed spacings
 * or colours appear at the next draw. The draw entry point clears the attribute streams before
 * either shape and the vertex stream after it.
 */
#include "scene/grid3d.h"

#include <cmath>
#include <numeric>

#include <SDL.h>

#include "graphics/CIwColour.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "graphics/rshapes.h"

namespace {

constexpr float kTwoPi = 6.2831853f;

void setColour(uint32_t packed)
{
    const CIwColour c = CIwColour::fromPacked(packed);
    glColor4ub(c.r, c.g, c.b, c.a);
}

// Ignores the packed alpha, so the rim stays solid even when its colour is given as translucent.
void setOpaqueColour(uint32_t packed)
{
    const CIwColour c = CIwColour::fromPacked(packed);
    glColor4ub(c.r, c.g, c.b, 255);
}

// The bed is coloured through glColor, so a colour stream left on by an earlier draw must not take
// its place.
void streamsOff()
{
    SR3D::SetColStream(nullptr);
    SR3D::SetUVStream(nullptr);
    SR3D::SetNormStream(nullptr);
}

// The translucent plate under the grid lines.
void bedSurfaceColour() { glColor4ub(255, 255, 255, 160); }

}  // namespace

grid3d::grid3d(uint32_t shapeValue, CIwFVec3 originValue, CIwFVec3 sizeValue, CIwFVec2 divisionsValue,
               CIwFVec2 spacingValue, uint32_t grid, uint32_t div, uint32_t rim, uint32_t brim)
{
    create(shapeValue, originValue, sizeValue, divisionsValue, spacingValue, grid, div, rim, brim);
}

// The radius is copied from size x here, so a later change to size alone does not resize a round
// bed's rim. Snapping is switched off again by each call.
void grid3d::create(uint32_t shapeValue, CIwFVec3 originValue, CIwFVec3 sizeValue, CIwFVec2 divisionsValue,
                    CIwFVec2 spacingValue, uint32_t grid, uint32_t div, uint32_t rim, uint32_t brim)
{
    SDL_Log("Creating grid");
    shape = shapeValue;
    origin = originValue;
    size = sizeValue;
    divisions = divisionsValue;
    spacing = spacingValue;
    setStyle(grid, div, rim, brim);
    centre = CIwFVec3(0, 0, 0);
    radius = size.x;
    snap = false;
}

void grid3d::setStyle(uint32_t grid, uint32_t div, uint32_t rim, uint32_t brim)
{
    gridColour = grid;
    divColour = div;
    rimColour = rim;
    brimColour = brim;
}

// With radius 100 the chord radius is 97. At step 10 and h = 5, x is 50 and the scan from z = -97
// first falls inside the circle at -83, which gives the chord from -83 to 83. Values of h that put
// x outside the circle find no end and add nothing, and a radius below 4 gives no chords.
uint32_t grid3d::createCircLines(CIwFVec2 step, std::vector<CIwFVec3>& vertices, std::vector<uint32_t>& indices,
                                 uint32_t counter) const
{
    const int r = chordRadius();
    const float limit = float(r);
    const CIwFVec3& c = centre;
    // Chords along z at every x of the spacing: the first whole unit inside the rim gives both ends.
    for (int h = -r; h <= r; ++h) {
        const float x = step.x * float(h) + c.x;
        for (float z = c.z - limit; z < c.z + size.y; z += 1.0f) {
            if (std::sqrt(z * z + x * x) < limit) {
                vertices.emplace_back(x, c.y, z);
                // Negating z finds the far end only because the centre lies at the origin, as
                // create sets it.
                vertices.emplace_back(x, c.y, -z);
                counter += 2;
                break;
            }
        }
    }
    for (int h = -r; h <= r; ++h) {
        const float z = step.y * float(h) + c.z;
        for (float x = c.x - limit; x < c.x + size.y; x += 1.0f) {
            if (std::sqrt(x * x + z * z) < limit) {
                vertices.emplace_back(x, c.y, z);
                vertices.emplace_back(-x, c.y, z);
                counter += 2;
                break;
            }
        }
    }
    indices.resize(vertices.size());
    std::iota(indices.begin(), indices.end(), 0u);
    return counter;
}

// The near edge gets a line and the far edge does not: width 200 at step 10 runs from x = -100 to
// 90, which is 20 lines or 40 vertices.
uint32_t grid3d::createRectLines(CIwFVec2 step, std::vector<CIwFVec3>& vertices) const
{
    const float w = size.x / 2.0f, d = size.y / 2.0f;
    // A spacing that is not positive would never reach the far edge.
    if (step.x > 0.0f)
        for (float x = -w; x < w; x += step.x) {
            vertices.emplace_back(x, 0.0f, -d);
            vertices.emplace_back(x, 0.0f, d);
        }
    if (step.y > 0.0f)
        for (float z = -d; z < d; z += step.y) {
            vertices.emplace_back(-w, 0.0f, z);
            vertices.emplace_back(w, 0.0f, z);
        }
    return uint32_t(vertices.size());
}

void grid3d::drawLines(std::vector<CIwFVec3>& vertices, uint32_t colour) const
{
    if (vertices.empty())
        return;
    std::vector<uint32_t> indices(vertices.size());
    std::iota(indices.begin(), indices.end(), 0u);
    setColour(colour);
    SR3D::SetVertStreamModelSpace(vertices.data(), int(vertices.size()));
    SR3D::DrawPrims(GL_LINES, indices.data(), int(indices.size()));
}

void grid3d::draw(float rimWidth, float brimWidth, bool showBrim, bool showLines)
{
    streamsOff();
    if (isRound())
        drawRound(rimWidth, brimWidth, showBrim, showLines);
    else
        drawRectangular(rimWidth, showLines);
    // The line vectors were local to the shape's draw and are gone by now, so no stream may still
    // point at them.
    SR3D::SetVertStream(nullptr);
}

void grid3d::drawRound(float rimWidth, float brimWidth, bool showBrim, bool showLines)
{
    const float R = radius;
    if (showLines) {
        // Each direction tries 2r + 1 chords of two vertices, so both need at most 8r + 4; the
        // reserve spares reallocation. The clamp keeps a tiny bed from turning a negative number
        // into a huge size.
        const size_t room = size_t(std::max(0, 8 * chordRadius() + 8));
        std::vector<CIwFVec3> grid, div;
        std::vector<uint32_t> gridIndices, divIndices;
        grid.reserve(room);
        div.reserve(room);
        gridCount = createCircLines(spacing, grid, gridIndices, 0);
        divCount = createCircLines(divisions, div, divIndices, 0);
        drawLines(grid, gridColour);
        drawLines(div, divColour);
    }
    // The flat faces must show from below as well as from above, whichever way their triangles
    // wind.
    glDisable(GL_CULL_FACE);

    // The rim is open over a tenth of a radian at −z, where the four triangles mark the bed's front.
    setOpaqueColour(rimColour);
    // The angles stop 0.05 radian short of -z on both sides. At radius 100 that opens a gap about
    // 10 units wide, with the triangles filling 7 of them.
    rshapes::drawArc({ 0, 0, 0 }, 0, R, R - rimWidth, -1.5207964f, 4.6623888f);
    rshapes::drawTriangle({ -3.5f, 0, -R }, { -3.5f, 0, 3 - R }, { -2, 0, 3 - R });
    rshapes::drawTriangle({ -3.5f, 0, 1.5f - R }, { -3.5f, 0, 3 - R }, { 0, 0, 3 - R });
    rshapes::drawTriangle({ 3.5f, 0, -R }, { 2, 0, 3 - R }, { 3.5f, 0, 3 - R });
    rshapes::drawTriangle({ 3.5f, 0, 1.5f - R }, { 0, 0, 3 - R }, { 3.5f, 0, 3 - R });

    if (showBrim) {
        // Where a brim of this width would end, lifted a little so the surface does not hide it.
        setColour(brimColour);
        // With R 100, rim 2 and brim 5, g is 93 and the ring runs from 92.875 to 93.125.
        const float g = R - rimWidth - brimWidth;
        rshapes::drawArc({ 0, 0.02f, 0 }, 0, g + 0.125f, g - 0.125f, -1.5707964f, 4.712389f);
    }

    bedSurfaceColour();
    // The disc ends where the rim begins and lies 0.1 below the lines, so the two do not compete
    // for the same depth.
    rshapes::drawArc({ 0, -0.1f, 0 }, 0, 0.0f, R - rimWidth, 0.0f, kTwoPi);
    glEnable(GL_CULL_FACE);
}

void grid3d::drawRectangular(float rimWidth, bool showLines)
{
    const float w = size.x / 2.0f, d = size.y / 2.0f;
    if (showLines) {
        std::vector<CIwFVec3> grid, div;
        gridCount = createRectLines(spacing, grid);
        divCount = createRectLines(divisions, div);
        drawLines(grid, gridColour);
        drawLines(div, divColour);
    }
    glDisable(GL_CULL_FACE);

    // The frame between the outline and the outline inset by the rim, two triangles per side.
    setOpaqueColour(rimColour);
    const float iw = w - rimWidth, id = d - rimWidth;
    const CIwFVec3 o[4] = { { -w, 0, -d }, { w, 0, -d }, { w, 0, d }, { -w, 0, d } };
    const CIwFVec3 in[4] = { { -iw, 0, -id }, { iw, 0, -id }, { iw, 0, id }, { -iw, 0, id } };
    for (int i = 0; i < 4; ++i) {
        // Wraps from the last corner to the first, so the fourth side closes the frame.
        const int j = (i + 1) % 4;
        rshapes::drawTriangle(o[i], o[j], in[j]);
        rshapes::drawTriangle(o[i], in[j], in[i]);
    }

    bedSurfaceColour();
    // The plate fills the inset outline exactly, below the lines as on the round bed.
    const float y = -0.1f;
    rshapes::drawTriangle({ -iw, y, -id }, { iw, y, -id }, { iw, y, id });
    rshapes::drawTriangle({ -iw, y, -id }, { iw, y, id }, { -iw, y, id });
    glEnable(GL_CULL_FACE);
}
