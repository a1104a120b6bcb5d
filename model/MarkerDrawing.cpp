/*
 * Draws simple markers, a wire box in model space and round snap points in window space, and
 * projects points to the screen. Each draw builds its vertices and indices in local arrays, clears
 * the other streams and then submits them. Snap points arrive in view-centre coordinates, the form
 * point3D2D returns, and toWindow converts them vertex by vertex.
 */
#include "model/MarkerDrawing.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/u3d.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "model/snapPoint.h"

namespace MarkerDrawing {

namespace {

constexpr int kSegments = 24;

// Streams left from an earlier draw would otherwise be read alongside vertices they do not belong
// to.
void plainArrays()
{
    SR3D::SetUVStream(nullptr);
    SR3D::SetNormStream(nullptr);
    SR3D::SetColStream(nullptr);
}

// From view-centre coordinates (y up) to window pixels (origin top-left).
void toWindow(float x, float y, std::vector<float>& out)
{
    GLint view[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, view);
    const int windowHeight = SR3D::GetScreenHeight() > 0 ? SR3D::GetScreenHeight() : view[3];
    const float cx = float(view[0]) + float(view[2]) / 2.0f;
    // The viewport is measured from the bottom, so it is flipped here. In an 800 by 600 window it
    // fills, (10, 20) becomes (410, 280).
    const float cy = float(windowHeight - view[1]) - float(view[3]) / 2.0f;
    out.push_back(cx + x);
    out.push_back(cy - y);
}

}  // namespace

void drawWireBox(CIwFVec3 min, CIwFVec3 max)
{
    std::vector<CIwFVec3> corners;
    // Bits 0, 1 and 2 of i choose max over min for x, y and z.
    for (int i = 0; i < 8; ++i)
        corners.push_back({ (i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z });
    // Joins corners that differ in one bit: four edges along x, then y, then z.
    uint32_t edges[24] = { 0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7 };
    plainArrays();
    SR3D::SetVertStreamModelSpace(corners.data());
    SR3D::DrawPrims(GL_LINES, edges, 24);
}

CIwFVec3 point3D2D(CIwFVec3 p, const CIwFMat& m, bool ortho)
{
    const CIwFVec2 s = u3d::point3Dto2D(p, -800.0f, m, ortho);
    // Keeps the transformed z, which the flat projection would lose.
    return { s.x, s.y, m.TransformVec(p).z };
}

void drawSnapPoint(const CIwFVec3& screenPoint, const snapPoint& point, float size, bool solid)
{
    const float radius = 8.0f * point.size * size;
    std::vector<float> xy;
    std::vector<uint32_t> indices;
    toWindow(screenPoint.x, screenPoint.y, xy);
    for (int i = 0; i < kSegments; ++i) {
        const float a = float(i) * 6.2831853f / kSegments;
        toWindow(screenPoint.x + radius * std::cos(a), screenPoint.y + radius * std::sin(a), xy);
        // Vertex 0 is the centre, so the rim starts at 1 and the last segment returns there.
        const uint32_t next = uint32_t(i + 1 < kSegments ? i + 2 : 1);
        if (solid)
            indices.insert(indices.end(), { 0u, uint32_t(i + 1), next });
        else
            indices.insert(indices.end(), { uint32_t(i + 1), next });
    }
    if (point.boxMarker) {
        const float side = 4.0f * point.size * size;
        const float x = screenPoint.x + 10.0f * size, y = screenPoint.y - 10.0f * size;
        const uint32_t first = uint32_t(xy.size() / 2);
        toWindow(x, y, xy);
        toWindow(x + side, y, xy);
        toWindow(x + side, y + side, xy);
        toWindow(x, y + side, xy);
        indices.insert(indices.end(), { first, first + 1, first + 1, first + 2, first + 2, first + 3, first + 3, first });
    }
    plainArrays();
    SR3D::SetVertStreamScreenSpace(xy.data());
    if (solid) {
        // The disc's 72 indices come first; anything after them is the box marker, which needs
        // lines.
        const size_t discIndices = size_t(kSegments) * 3;
        SR3D::DrawPrims(GL_TRIANGLES, indices.data(), int(discIndices));
        if (indices.size() > discIndices)
            SR3D::DrawPrims(GL_LINES, indices.data() + discIndices, int(indices.size() - discIndices));
    } else {
        SR3D::DrawPrims(GL_LINES, indices.data(), int(indices.size()));
    }
    // The stream points into xy, which is destroyed on return.
    SR3D::SetVertStreamScreenSpace(nullptr);
}

}  // namespace MarkerDrawing
