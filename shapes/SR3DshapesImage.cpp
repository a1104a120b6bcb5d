#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/u3d.h"
#include "geometry2d/srt_image.h"
#include "shapes/SR3Dshapes.h"

namespace {

// The reduced image's red bytes as relief depths: depth(c, r) = gmax - g or g - gmin, and the
// scale that maps the depth range onto `span`. A uniform image has no range: scale 0, so every
// point lies at the base height instead of dividing by zero.
class ReliefField {
public:
    ReliefField(const unsigned char* pixels, unsigned int width, unsigned int height, unsigned short pitch,
                unsigned short bytesPerPixel, uint32_t limit, bool invert)
        : m_invert(invert)
    {
        m_width = width;
        m_height = height;
        uint16_t reducedPitch = pitch;
        uint16_t reducedDepth = bytesPerPixel;
        if (!pixels || width == 0 || height == 0) {
            m_width = m_height = 0;
            return;
        }
        srt_image::reduceImage(m_pixels, pixels, m_width, m_height, reducedPitch, reducedDepth, limit);
        m_pitch = reducedPitch;
        if (m_width == 0 || m_height == 0 || m_pixels.size() < size_t(m_pitch) * m_height) {
            m_width = m_height = 0;
            return;
        }
        m_min = 255;
        m_max = 0;
        for (uint32_t r = 0; r < m_height; ++r)
            for (uint32_t c = 0; c < m_width; ++c) {
                const int g = grey(int(c), int(r));
                m_min = std::min(m_min, g);
                m_max = std::max(m_max, g);
            }
    }

    // Signed sides: loops of "0 to side - 2" stay empty for a side below 2 instead of wrapping.
    int width() const { return int(m_width); }
    int height() const { return int(m_height); }
    bool usable() const { return m_width >= 2 && m_height >= 2; }

    float scaleFor(float span) const { return m_max > m_min ? span / float(m_max - m_min) : 0.0f; }
    float depth(int c, int r) const { return float(m_invert ? m_max - grey(c, r) : grey(c, r) - m_min); }

private:
    int grey(int c, int r) const { return m_pixels[size_t(r) * m_pitch + size_t(c) * 4]; }

    std::vector<uint8_t> m_pixels;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_pitch = 0;
    int m_min = 0;
    int m_max = 0;
    bool m_invert = false;
};

void addTriangle(SR3Dmesh& mesh, CIwFVec3 a, CIwFVec3 b, CIwFVec3 c)
{
    const CIwFVec3 n = u3d::unitNormal(a, b, c);
    mesh.addVertNorm(a, n);
    mesh.addVertNorm(b, n);
    mesh.addVertNorm(c, n);
}

void addTriangle(SR3Dmesh& mesh, CIwFVec3 a, CIwFVec3 b, CIwFVec3 c, CIwFVec3 n)
{
    mesh.addVertNorm(a, n);
    mesh.addVertNorm(b, n);
    mesh.addVertNorm(c, n);
}

// The height field's own surface: two triangles per cell of the w x h point grid, wound so
// their normals face away from the base.
template <typename PointAt>
void addSurfaceGrid(SR3Dmesh& mesh, int w, int h, PointAt point)
{
    for (int r = 0; r < h - 1; ++r)
        for (int c = 0; c < w - 1; ++c) {
            const CIwFVec3 A = point(c, r), B = point(c + 1, r), C = point(c + 1, r + 1), D = point(c, r + 1);
            addTriangle(mesh, A, C, B);
            addTriangle(mesh, A, D, C);
        }
}

}  // namespace

SR3Dmesh SR3Dshapes::imageMesh(SR3Dmesh::ID_TYPES idType, unsigned char* pixels, unsigned int width,
                               unsigned int height, unsigned short pitch, unsigned short bytesPerPixel,
                               CIwFVec3 position, CIwFVec3 size, unsigned int colour, float base, bool invert)
{
    SR3Dmesh mesh("imageMesh", idType, colour);
    const ReliefField field(pixels, width, height, pitch, bytesPerPixel, 500, invert);
    if (!field.usable()) {
        finishTriangleList(mesh);
        return mesh;
    }
    const int w = field.width();
    const int h = field.height();
    const float scale = field.scaleFor(size.y - base);
    // The divisors are the pixel counts, so the field spans (w - 1) / w of size.x from the -x edge.
    const float dx = size.x / float(w);
    const float dz = size.z / float(h);
    const auto x = [&](int c) { return float(c) * dx - size.x / 2 + position.x; };
    const auto z = [&](int r) { return float(r) * dz - size.z / 2 + position.z; };
    const auto top = [&](int c, int r) { return CIwFVec3 { x(c), field.depth(c, r) * scale + base + position.y, z(r) }; };
    const auto bottom = [&](int c, int r) { return CIwFVec3 { x(c), position.y, z(r) }; };

    const size_t count = 12 * size_t(w - 1) * size_t(h - 1) + 12 * size_t(w - 1) + 12 * size_t(h - 1);
    mesh.verts.reserve(count);
    mesh.norms.reserve(count);

    addSurfaceGrid(mesh, w, h, top);
    // Front and back walls along the first and last rows.
    for (int c = 0; c < w - 1; ++c) {
        CIwFVec3 P0 = top(c, 0), P1 = top(c + 1, 0), P2 = bottom(c + 1, 0), P3 = bottom(c, 0);
        addTriangle(mesh, P0, P1, P2, { 0, 0, -1 });
        addTriangle(mesh, P0, P2, P3, { 0, 0, -1 });
        P0 = top(c, h - 1), P1 = top(c + 1, h - 1), P2 = bottom(c + 1, h - 1), P3 = bottom(c, h - 1);
        addTriangle(mesh, P0, P2, P1, { 0, 0, 1 });
        addTriangle(mesh, P0, P3, P2, { 0, 0, 1 });
    }
    // Left and right walls along the first and last columns.
    for (int r = 0; r < h - 1; ++r) {
        CIwFVec3 Q0 = top(0, r), Q1 = top(0, r + 1), Q2 = bottom(0, r + 1), Q3 = bottom(0, r);
        addTriangle(mesh, Q0, Q2, Q1, { -1, 0, 0 });
        addTriangle(mesh, Q0, Q3, Q2, { -1, 0, 0 });
        Q0 = top(w - 1, r), Q1 = top(w - 1, r + 1), Q2 = bottom(w - 1, r + 1), Q3 = bottom(w - 1, r);
        addTriangle(mesh, Q0, Q1, Q2, { 1, 0, 0 });
        addTriangle(mesh, Q0, Q2, Q3, { 1, 0, 0 });
    }
    // The bottom on the same grid as the top, so that every edge has exactly two faces.
    for (int r = 0; r < h - 1; ++r)
        for (int c = 0; c < w - 1; ++c) {
            const CIwFVec3 B0 = bottom(c, r), B1 = bottom(c + 1, r), B2 = bottom(c + 1, r + 1), B3 = bottom(c, r + 1);
            addTriangle(mesh, B0, B1, B2, { 0, -1, 0 });
            addTriangle(mesh, B0, B2, B3, { 0, -1, 0 });
        }
    finishTriangleList(mesh);
    return mesh;
}

SR3Dmesh SR3Dshapes::imageMeshTube(SR3Dmesh::ID_TYPES idType, unsigned char* pixels, unsigned int width,
                                   unsigned int height, unsigned short pitch, unsigned short bytesPerPixel,
                                   CIwFVec3 position, float radius, float thickness, float arc, unsigned int colour,
                                   float base, bool invert)
{
    SR3Dmesh mesh("imageTubeMesh", idType, colour);
    const ReliefField field(pixels, width, height, pitch, bytesPerPixel, 800, invert);
    // A single row or column has no angle or row step: no finite tube.
    if (!field.usable()) {
        finishTriangleList(mesh);
        return mesh;
    }
    const int w = field.width();
    const int h = field.height();
    const float scale = field.scaleFor(thickness - base);
    // A whole turn joins the last pixel column to the first, so the tube is closed round without
    // end caps; a part of a turn spreads its columns over the arc and is closed by two caps.
    const bool whole = arc >= 6.2831f;
    const int columnSteps = whole ? w : w - 1;
    const float angleStep = arc / float(columnSteps);
    const float tubeHeight = radius * arc * float(h) / float(w);
    const float rowStep = tubeHeight / float(h - 1);
    // The flange is four row steps high, or the whole tube when it has fewer rows: above the top
    // it would stand free of the wall.
    const int flangeRows = std::min(4, h - 1);
    const int flangeRow = h - 1 - flangeRows;  // the row at the flange's top
    const float flangeRadius = radius / 2;

    const auto angle = [&](int c) { return float(w - 1 - c) * angleStep; };
    const auto rowY = [&](int r) { return position.y + tubeHeight - float(r) * rowStep; };
    const auto rho = [&](int c, int r) { return radius + base + field.depth(c, r) * scale; };
    const auto at = [&](float a, float distance, float y) {
        return CIwFVec3 { std::cos(a) * distance + position.x, y, std::sin(a) * distance + position.z };
    };

    // The cross-section of one column, as one closed loop (distance from the axis, height): the
    // relief from the top row down, the bottom in to the flange, the flange's wall up to its top,
    // out to the tube's inner wall and up that wall to the top rim. The inner walls have a point
    // at every row, so the end caps meet them edge to edge.
    const int loopSize = 2 * h + 1;
    const auto outerAt = [](int r) { return r; };
    const auto flangeAt = [&](int r) { return h + (h - 1 - r); };              // r from h - 1 up to flangeRow
    const auto innerAt = [&](int r) { return h + flangeRows + 1 + (flangeRow - r); };  // r from flangeRow up to 0
    std::vector<CIwFVec2> section(static_cast<size_t>(loopSize));
    const auto fillSection = [&](int c) {
        for (int r = 0; r < h; ++r)
            section[size_t(outerAt(r))] = { rho(c, r), rowY(r) };
        for (int r = h - 1; r >= flangeRow; --r)
            section[size_t(flangeAt(r))] = { flangeRadius, rowY(r) };
        for (int r = flangeRow; r >= 0; --r)
            section[size_t(innerAt(r))] = { radius, rowY(r) };
    };
    // Every column's loop placed at its angle; the whole turn's extra column is the first again,
    // computed the same way so that the seam's points are the same to the bit.
    const int columns = columnSteps + 1;
    std::vector<CIwFVec3> points(size_t(columns) * size_t(loopSize));
    for (int k = 0; k < columns; ++k) {
        const int c = k % w;
        fillSection(c);
        const float a = angle(c);
        for (int i = 0; i < loopSize; ++i)
            points[size_t(k) * size_t(loopSize) + size_t(i)] = at(a, section[size_t(i)].x, section[size_t(i)].y);
    }
    const auto P = [&](int k, int i) { return points[size_t(k) * size_t(loopSize) + size_t(i)]; };

    const size_t count = 6 * size_t(columnSteps) * size_t(loopSize) + (whole ? 0 : 12 * size_t(h));
    mesh.verts.reserve(count);
    mesh.norms.reserve(count);

    // The skin: one quad per column step and loop edge, wound to face outwards.
    for (int k = 0; k < columnSteps; ++k)
        for (int i = 0; i < loopSize; ++i) {
            const int j = (i + 1) % loopSize;
            addTriangle(mesh, P(k, i), P(k + 1, j), P(k + 1, i));
            addTriangle(mesh, P(k, i), P(k, j), P(k + 1, j));
        }
    // End caps of a part of a turn: the cross-section filled row by row; the row at the flange's
    // top takes in the step from the inner wall to the flange.
    if (!whole) {
        const auto cap = [&](int k, bool reversed) {
            const auto tri = [&](int a, int b, int c) {
                if (reversed)
                    addTriangle(mesh, P(k, a), P(k, c), P(k, b));
                else
                    addTriangle(mesh, P(k, a), P(k, b), P(k, c));
            };
            for (int r = 0; r < h - 1; ++r) {
                const int A = outerAt(r), B = outerAt(r + 1);
                if (r < flangeRow) {
                    const int C = innerAt(r + 1), D = innerAt(r);
                    tri(A, B, C);
                    tri(A, C, D);
                } else {
                    const int C = flangeAt(r + 1), D = flangeAt(r);
                    tri(A, B, C);
                    if (r == flangeRow) {
                        const int E = innerAt(r);
                        tri(A, C, E);
                        tri(E, C, D);
                    } else {
                        tri(A, C, D);
                    }
                }
            }
        };
        // Column w - 1 stands at angle 0, column 0 at the end of the arc.
        cap(w - 1, false);
        cap(0, true);
    }
    finishTriangleList(mesh);
    return mesh;
}
