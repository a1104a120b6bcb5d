// The fast paths of the STL and OBJ readers (mapped files, blocks read on worker threads, arrays
// sized once) must give exactly the arrays a plain one-facet-at-a-time reading gives: every
// float compared bit for bit, on a mesh large enough to be split into many blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/bbox3d.h"
#include "core/u3d.h"
#include "formats3d/obj/OBJimport.h"
#include "formats3d/stl/import3D.h"
#include "tests/support/TempDir.h"

namespace {

// A wavy grid of kColumns x kRows quads, two triangles each, with coordinates that do not round
// to short decimals.
constexpr int kColumns = 300;
constexpr int kRows = 200;

struct Grid {
    std::vector<CIwFVec3> points;  // file axes
    std::vector<uint32_t> corners;  // three per triangle

    Grid()
    {
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c <= kColumns; ++c)
                points.push_back({ float(c) * 0.1037f - 7.0f, float(r) * 0.0913f + 1.0f / 3.0f,
                                   2.0f * std::sin(float(c) * 0.05f) * std::cos(float(r) * 0.07f) });
        const auto at = [](int c, int r) { return uint32_t(r * (kColumns + 1) + c); };
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                corners.insert(corners.end(), { at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r), at(c + 1, r + 1),
                                                at(c, r + 1) });
        // A degenerate triangle: its normal is zero.
        corners.insert(corners.end(), { 0, 0, 1 });
    }
};

std::string binaryStl(const Grid& grid)
{
    std::string bytes(80, ' ');
    const uint32_t count = uint32_t(grid.corners.size() / 3);
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (size_t t = 0; t < grid.corners.size(); t += 3) {
        float record[12] = { 0, 0, 1 };
        for (size_t k = 0; k < 3; ++k)
            std::memcpy(record + 3 + 3 * k, &grid.points[grid.corners[t + k]], 12);
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
        bytes.append(2, '\0');
    }
    return bytes;
}

// "%.9g" keeps every float exact through the text.
std::string number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

std::string asciiStl(const Grid& grid)
{
    std::string text = "solid grid\n";
    for (size_t t = 0; t < grid.corners.size(); t += 3) {
        text += "  facet normal 0 0 1\n    outer loop\n";
        for (size_t k = 0; k < 3; ++k) {
            const CIwFVec3& p = grid.points[grid.corners[t + k]];
            text += "      vertex " + number(p.x) + " " + number(p.y) + " " + number(p.z) + "\n";
        }
        text += "    endloop\n  endfacet\n";
    }
    return text + "endsolid grid\n";
}

std::string obj(const Grid& grid)
{
    std::string text = "o grid\n";
    for (const CIwFVec3& p : grid.points)
        text += "v " + number(p.x) + " " + number(p.y) + " " + number(p.z) + "\n";
    for (size_t t = 0; t < grid.corners.size(); t += 3)
        text += "f " + std::to_string(grid.corners[t] + 1) + " " + std::to_string(grid.corners[t + 1] + 1) + " " +
                std::to_string(grid.corners[t + 2] + 1) + "\n";
    return text;
}

// What reading one facet at a time gives: corners in scene axes, the unit normal of each
// triangle three times, indices in order and the box of the vertices. The STL reader takes the
// normal of the corners in scene axes, the OBJ reader in file axes and turns it after (the sum
// of squares in its length adds in another order).
SR3Dmesh expectedMesh(const Grid& grid, bool normalInFileAxes)
{
    SR3Dmesh mesh;
    for (size_t t = 0; t < grid.corners.size(); t += 3) {
        CIwFVec3 c[3];
        for (size_t k = 0; k < 3; ++k) {
            const CIwFVec3& p = grid.points[grid.corners[t + k]];
            c[k] = { p.x, p.z, -p.y };
        }
        CIwFVec3 n = u3d::unitNormal(c[0], c[1], c[2]);
        if (normalInFileAxes) {
            const CIwFVec3 f = u3d::unitNormal(grid.points[grid.corners[t]], grid.points[grid.corners[t + 1]],
                                               grid.points[grid.corners[t + 2]]);
            n = { f.x, f.z, -f.y };
        }
        for (size_t k = 0; k < 3; ++k) {
            mesh.verts.push_back(c[k]);
            mesh.norms.push_back(n);
            mesh.indices.push_back(uint32_t(mesh.indices.size()));
        }
    }
    mesh.box.bboxFromVerts(mesh.verts);
    return mesh;
}

template <typename T>
void expectSameBits(const std::vector<T>& got, const std::vector<T>& expected, const char* what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size() * sizeof(T)), 0) << what;
}

void expectSameMesh(const SR3Dmesh& got, const SR3Dmesh& expected, const bbox3d& box, const char* what)
{
    expectSameBits(got.verts, expected.verts, what);
    expectSameBits(got.norms, expected.norms, what);
    expectSameBits(got.indices, expected.indices, what);
    EXPECT_EQ(got.drawCount, uint32_t(expected.indices.size())) << what;
    EXPECT_EQ(std::memcmp(&got.box, &expected.box, sizeof(bbox3d)), 0) << what;
    // The caller's box was empty: it becomes the mesh's box, radius included.
    EXPECT_EQ(std::memcmp(&box, &expected.box, sizeof(bbox3d)), 0) << what;
}

}  // namespace

TEST(formats3d_reader_identity, largeFilesReadExactlyAsFacetByFacet)
{
    const Grid grid;
    const SR3Dmesh expected = expectedMesh(grid, false);
    t3dtest::TempDir dir;
    const std::string files[] = { dir.write("grid.stl", binaryStl(grid)), dir.write("text.stl", asciiStl(grid)) };
    for (const std::string& path : files) {
        SR3DmeshPool pool;
        bbox3d box;
        ASSERT_EQ(import3D::importSTL(path.c_str(), &pool, 0xff808080, box, nullptr, nullptr, nullptr), 0) << path;
        ASSERT_EQ(pool.meshList.size(), 1u);
        expectSameMesh(pool.meshList[0], expected, box, path.c_str());
    }

    dir.write("grid.obj", obj(grid));
    SR3DmeshPool pool;
    bbox3d box;
    std::vector<snapPoint> snaps;
    std::vector<std::string> errors;
    OBJimport(&pool, dir.path(), "grid.obj", 0xff808080, false, box, snaps, errors, nullptr, nullptr);
    ASSERT_TRUE(errors.empty());
    ASSERT_EQ(pool.meshList.size(), 1u);
    expectSameMesh(pool.meshList[0], expectedMesh(grid, true), box, "grid.obj");
}
