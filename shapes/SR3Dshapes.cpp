#include "shapes/SR3Dshapes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/u3d.h"
#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"

const CIwFVec3 SR3Dshapes::cubeOffs[6][4] = {
    { { -1, 1, -1 }, { 1, 1, -1 }, { 1, -1, -1 }, { -1, -1, -1 } },  // z = -1
    { { 1, 1, -1 }, { 1, 1, 1 }, { 1, -1, 1 }, { 1, -1, -1 } },      // x = +1
    { { 1, 1, 1 }, { -1, 1, 1 }, { -1, -1, 1 }, { 1, -1, 1 } },      // z = +1
    { { -1, 1, 1 }, { -1, 1, -1 }, { -1, -1, -1 }, { -1, -1, 1 } },  // x = -1
    { { -1, -1, -1 }, { 1, -1, -1 }, { 1, -1, 1 }, { -1, -1, 1 } },  // y = -1
    { { 1, 1, -1 }, { -1, 1, -1 }, { -1, 1, 1 }, { 1, 1, 1 } },      // y = +1
};

namespace {

// Weighted from both ends, so that the ends come out exact and a point of an edge is the same float
// whichever of the two faces meeting there computes it, from whichever end: the faces of a
// subdivided solid then share their edge vertices exactly.
// A coordinate the two ends share is kept as it is: weighted sums of equal values can round a unit
// in the last place off, and a panel edge collapsed to one point (a pyramid's apex) would then get
// a row of nearly coincident points and slivers of triangles between them.
float lerpCoordinate(float a, float b, float wa, float wb)
{
    return a == b ? a : a * wa + b * wb;
}

CIwFVec3 lerp(CIwFVec3 a, CIwFVec3 b, int k, int n)
{
    const float wa = float(n - k) / float(n), wb = float(k) / float(n);
    return { lerpCoordinate(a.x, b.x, wa, wb), lerpCoordinate(a.y, b.y, wa, wb), lerpCoordinate(a.z, b.z, wa, wb) };
}

CIwFVec3 componentProduct(CIwFVec3 a, CIwFVec3 b)
{
    return { a.x * b.x, a.y * b.y, a.z * b.z };
}

}  // namespace

void SR3Dshapes::createPanel(std::vector<CIwFVec3>& verts, std::vector<CIwFVec3>& norms, std::vector<CIwFVec2>& uvs,
                             int columns, int rows, CIwFVec3 p0, CIwFVec3 p1, CIwFVec3 p2, CIwFVec3 p3, CIwFVec2 uv0,
                             CIwFVec2 uv1)
{
    // A panel without cells adds nothing.
    if (columns <= 0 || rows <= 0)
        return;
    // One normal for the whole flat panel.
    const CIwFVec3 n = u3d::unitNormal(p0, p1, p2);
    // Texture coordinates follow the one-cell mapping continuously: u runs from uv1.x on the p0 side to
    // uv0.x on the p1 side, v from uv0.y on the p0-p1 edge to uv1.y on the p3-p2 edge.
    const auto u = [&](int j) { return uv1.x - (uv1.x - uv0.x) * (float(j) / float(columns)); };
    const auto v = [&](int i) { return uv0.y + (uv1.y - uv0.y) * (float(i) / float(rows)); };
    // The grid point of row i and column j, between the panel's four corners.
    const auto grid = [&](int i, int j) { return lerp(lerp(p0, p3, i, rows), lerp(p1, p2, i, rows), j, columns); };
    // Two triangles a cell.
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const CIwFVec3 a = grid(i, j), b = grid(i, j + 1), c = grid(i + 1, j + 1), d = grid(i + 1, j);
            const CIwFVec2 ta { u(j), v(i) }, tb { u(j + 1), v(i) }, tc { u(j + 1), v(i + 1) }, td { u(j), v(i + 1) };
            // A panel with two corners in one place (a pyramid's or a wedge's triangular side)
            // has cells along that edge whose one triangle has no area: it is left out.
            const auto add = [&](const CIwFVec3& p, const CIwFVec3& q, const CIwFVec3& r, CIwFVec2 tp, CIwFVec2 tq,
                                 CIwFVec2 tr) {
                if (p == q || q == r || r == p)
                    return;
                verts.insert(verts.end(), { p, q, r });
                norms.insert(norms.end(), { n, n, n });
                uvs.insert(uvs.end(), { tp, tq, tr });
            };
            add(a, b, c, ta, tb, tc);
            add(a, c, d, ta, tc, td);
        }
    }
}

void SR3Dshapes::finishTriangleList(SR3Dmesh& mesh)
{
    mesh.indices.resize(mesh.verts.size());
    std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.box.bboxFromVerts(mesh.verts);
    mesh.primType = IW_GX_TRI_LIST;
}

SR3Dmesh SR3Dshapes::cuboid(CIwFVec3 centre, CIwFVec3 halfExtents, unsigned int divisions, unsigned int colour,
                            bool textureStrip)
{
    // One mesh of six panels.
    SR3Dmesh mesh("Cuboid", SR3Dmesh::ID_CUBOID, colour);
    const int d = int(divisions);
    for (int face = 0; face < 6; ++face) {
        // The strip's boundaries are multiples of the float 1/6, so that one image of six squares
        // side by side maps face k onto square k.
        CIwFVec2 uv0 { 0, 0 }, uv1 { 1, 1 };
        if (textureStrip) {
            const float sixth = 1.0f / 6.0f;
            uv0 = { float(face) * sixth, 0 };
            uv1 = { float(face + 1) * sixth, 1 };
        }
        // The face's corners, scaled from the unit cube's.
        CIwFVec3 p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = centre + componentProduct(cubeOffs[face][k], halfExtents);
        createPanel(mesh.verts, mesh.norms, mesh.uvs, d, d, p[0], p[1], p[2], p[3], uv0, uv1);
    }
    // The panels' triangles are drawn in order.
    finishTriangleList(mesh);
    return mesh;
}

SR3Dmesh SR3Dshapes::wedge(CIwFVec3 c, CIwFVec3 s, unsigned int divisions, unsigned int colour)
{
    SR3Dmesh mesh("Wedge", SR3Dmesh::ID_WEDGE, colour);
    const float z0 = c.z - s.z, z1 = c.z + s.z;
    const auto L = [&](float z) { return CIwFVec3 { c.x - s.x, c.y, z }; };
    const auto R = [&](float z) { return CIwFVec3 { c.x + s.x, c.y, z }; };
    const auto T = [&](float z) { return CIwFVec3 { c.x, c.y + s.y, z }; };
    const CIwFVec3 panels[5][4] = {
        { L(z0), R(z0), R(z1), L(z1) },  // bottom
        { T(z1), T(z0), L(z0), L(z1) },  // left slope
        { T(z0), T(z1), R(z1), R(z0) },  // right slope
        { L(z0), T(z0), R(z0), R(z0) },  // back end
        { R(z1), T(z1), L(z1), L(z1) },  // front end
    };
    const int d = int(divisions);
    for (const auto& q : panels)
        createPanel(mesh.verts, mesh.norms, mesh.uvs, d, d, q[0], q[1], q[2], q[3], { 0, 0 }, { 1, 1 });
    finishTriangleList(mesh);
    return mesh;
}

SR3Dmesh SR3Dshapes::pyramid(CIwFVec3 c, CIwFVec3 s, unsigned int divisions, unsigned int colour)
{
    SR3Dmesh mesh("Pyramid", SR3Dmesh::ID_PYRAMID, colour);
    const float z0 = c.z - s.z, z1 = c.z + s.z;
    const auto L = [&](float z) { return CIwFVec3 { c.x - s.x, c.y, z }; };
    const auto R = [&](float z) { return CIwFVec3 { c.x + s.x, c.y, z }; };
    const CIwFVec3 P { c.x, c.y + s.y, c.z };
    const CIwFVec3 panels[5][4] = {
        { L(z0), R(z0), R(z1), L(z1) },  // bottom
        { L(z0), L(z1), P, P },
        { R(z1), R(z0), P, P },
        { L(z0), P, R(z0), R(z0) },
        { R(z1), P, L(z1), L(z1) },
    };
    const int d = int(divisions);
    for (const auto& q : panels)
        createPanel(mesh.verts, mesh.norms, mesh.uvs, d, d, q[0], q[1], q[2], q[3], { 0, 0 }, { 1, 1 });
    finishTriangleList(mesh);
    return mesh;
}

bool SR3Dshapes::loadTexture(CIwMaterial* material, CIwTexture* texture, const char* path)
{
    if (!material || !texture || !path)
        return false;
    // The loader shows "Load image error" itself when the image cannot be read.
    texture->LoadFromFile(path);
    // An image that could not be read has no texels.
    if (!texture->HasTexels())
        return false;
    // The texture goes to the GL and the material uses it.
    texture->Upload();
    material->SetTexture(texture);
    return true;
}

float SR3Dshapes::length2D(CIwFVec2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float SR3Dshapes::angleBetweenTwoVectors2D(CIwFVec2 a, CIwFVec2 b)
{
    // Rounding can take the cosine of parallel directions just past 1, where acos has no answer.
    return std::acos(std::clamp((a * b) / (length2D(a) * length2D(b)), -1.0f, 1.0f));
}

CIwFVec2 SR3Dshapes::dot(CIwFVec2 a, CIwFVec2 b)
{
    const float length = length2D(b - a);
    if (length == 0.0f)
        return { 0, 0 };
    return CIwFVec2 { a.y - b.y, b.x - a.x } / length;
}
