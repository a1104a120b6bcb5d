// The boolean results themselves, to the last bit: the triangles of the result mesh for the
// benchmark's operands and for spheres placed by a few random seeds, in every operation, against
// digests of what the booleans gave when these cases were written. A change in how the operands
// reach the kit, or how the kit checks and prepares them, must not move one result vertex.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "booleankit/CorkBooleans.h"
#include "model/SR3DmergeTriangles.h"
#include "tests/model/BooleanOperands.h"

namespace {

// One triangle as the bits of its corners' coordinates, started at its least corner so that its
// winding is kept but not where it was begun.
using TriangleBits = std::array<uint32_t, 9>;

TriangleBits triangleBits(const float* a, const float* b, const float* c)
{
    std::array<std::array<uint32_t, 3>, 3> corners;
    const float* from[3] = { a, b, c };
    for (int k = 0; k < 3; ++k)
        for (int axis = 0; axis < 3; ++axis)
            std::memcpy(&corners[size_t(k)][size_t(axis)], &from[k][axis], sizeof(uint32_t));
    const size_t first = size_t(std::min_element(corners.begin(), corners.end()) - corners.begin());
    TriangleBits bits;
    for (size_t k = 0; k < 3; ++k)
        std::copy(corners[(first + k) % 3].begin(), corners[(first + k) % 3].end(), bits.begin() + 3 * std::ptrdiff_t(k));
    return bits;
}

// FNV-1a over the triangles in sorted order: the same set of triangles, to the last bit of every
// corner and with the same winding, gives the same digest whatever order they come in (the order
// of a result's triangles follows where the allocator put CGAL's boxes).
uint64_t digest(std::vector<TriangleBits> triangles)
{
    std::sort(triangles.begin(), triangles.end());
    uint64_t hash = 14695981039346656037ull;
    for (const TriangleBits& t : triangles)
        for (uint32_t word : t)
            for (int shift = 0; shift < 32; shift += 8)
                hash = (hash ^ ((word >> shift) & 0xffu)) * 1099511628211ull;
    return hash;
}

struct Outcome {
    size_t triangles = 0;
    uint64_t digest = 0;
};

// The result mesh of one operation, with the random nudge of unions and intersections seeded.
Outcome run(booleantest::TwoSpheres& scene, int operation, unsigned seed)
{
    std::srand(seed);
    scene.pool.meshList.resize(2);
    if (!SR3DmergeTriangles::booleanModels(scene.models, &scene.pool, operation, 0xff00ff00))
        return {};
    const SR3Dmesh& mesh = scene.pool.meshList.back();
    std::vector<TriangleBits> triangles;
    for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
        float corners[3][3];
        for (size_t c = 0; c < 3; ++c) {
            const CIwFVec3& v = mesh.verts[mesh.indices[k + c]];
            corners[c][0] = v.x;
            corners[c][1] = v.y;
            corners[c][2] = v.z;
        }
        triangles.push_back(triangleBits(corners[0], corners[1], corners[2]));
    }
    return { triangles.size(), digest(std::move(triangles)) };
}

// A sphere of 2 x 24 x 23 triangles somewhere within 8 of the origin, its radius 4 to 8, all
// from the generator (its raw numbers are the same on every platform).
SR3Dmesh randomSphere(std::mt19937& random)
{
    const auto unit = [&random] { return float(random() % 1000000u) / 1000000.0f; };
    const CIwFVec3 centre { 16 * unit() - 8, 16 * unit() - 8 + 12, 16 * unit() - 8 };
    return booleantest::sphere(centre, 4 + 4 * unit(), 24, 25);
}

struct Expected {
    int operation;
    size_t triangles;
    uint64_t digest;
};

void expectAll(booleantest::TwoSpheres& scene, unsigned seed, const Expected (&cases)[4], const char* what)
{
    for (const Expected& e : cases) {
        const Outcome got = run(scene, e.operation, seed);
        EXPECT_EQ(got.triangles, e.triangles) << what << ", operation " << e.operation;
        EXPECT_EQ(got.digest, e.digest) << what << ", operation " << e.operation << std::hex << ": 0x" << got.digest;
    }
}

TEST(model_booleans_results, benchmarkOperandsGiveTheSameTriangles)
{
    booleantest::TwoSpheres scene;
    const Expected cases[4] = {
        { 0, 30904, 0xcd511e723909150aull },
        { 1, 21480, 0xc551587930bada56ull },
        { 2, 21480, 0x17036115061a4076ull },
        { 3, 12056, 0xa860a575788b49ebull },
    };
    expectAll(scene, 1, cases, "benchmark spheres");
}

TEST(model_booleans_results, randomlyPlacedSpheresGiveTheSameTriangles)
{
    struct Seeded {
        unsigned seed;
        Expected cases[4];
    };
    const Seeded table[] = {
        { 7,
          { { 0, 2154, 0xea123968bb343b32ull },
            { 1, 1500, 0x01c57063b3ff68caull },
            { 2, 1328, 0xb1a2fc203e187548ull },
            { 3, 678, 0x63caef6a180496ebull } } },
        // Apart: the union keeps both whole, the differences each whole, the intersection is empty.
        { 1234,
          { { 0, 2208, 0xd0bf53a35d4e8989ull },
            { 1, 1104, 0xed39ac36b8ffcfc9ull },
            { 2, 1104, 0x0120e234951d31ddull },
            { 3, 0, 0x0ull } } },
        { 99991,
          { { 0, 2276, 0x0d6097cad64b1212ull },
            { 1, 1208, 0xb49d9cfdf903553full },
            { 2, 1208, 0x6d9822ea9b8b941aull },
            { 3, 140, 0x25f0e72415214f07ull } } },
    };
    for (const Seeded& s : table) {
        std::mt19937 random(s.seed);
        SR3Dmesh first = randomSphere(random);
        SR3Dmesh second = randomSphere(random);
        booleantest::TwoSpheres scene(first, second);
        expectAll(scene, s.seed, s.cases, ("seed " + std::to_string(s.seed)).c_str());
    }
}

// Operands the kit must repair before it can combine them: an unwelded soup (every corner its
// own vertex) and one wound inside out.
TEST(model_booleans_results, repairedOperandsGiveTheSameTriangles)
{
    const SR3Dmesh a = booleantest::sphere({ 0.25f, 0.5f, 0.75f }, 5, 16, 17);
    const SR3Dmesh b = booleantest::sphere({ 2.5f, 1, 0.5f }, 4, 16, 17);
    CorkTriMeshHolder soup, welded, inward;
    SR3DmergeTriangles::model2corktrimesh(a.verts, a.indices, soup);
    // The second operand welded by exact position, then turned inside out.
    std::vector<CIwFVec3> corners;
    std::vector<uint32_t> indices;
    for (const CIwFVec3& v : b.verts) {
        size_t k = 0;
        while (k < corners.size() && !(corners[k] == v))
            ++k;
        if (k == corners.size())
            corners.push_back(v);
        indices.push_back(uint32_t(k));
    }
    SR3DmergeTriangles::model2corktrimesh(corners, indices, welded);
    for (size_t k = 0; k + 2 < indices.size(); k += 3)
        std::swap(indices[k + 1], indices[k + 2]);
    SR3DmergeTriangles::model2corktrimesh(corners, indices, inward);
    const struct {
        const CorkTriMeshHolder* first;
        const CorkTriMeshHolder* second;
        int operation;
        size_t triangles;
        uint64_t digest;
    } cases[] = {
        { &soup, &welded, 0, 848, 0x8d1165b6fb6d3547ull },
        { &soup, &inward, 1, 944, 0xb15c01ed089b700full },
        { &welded, &soup, 3, 592, 0xf943ce564a93a23dull },
    };
    for (const auto& c : cases) {
        const CorkTriMeshHolder result = SR3DmergeTriangles::booleanPair(c.first->get(), c.second->get(), c.operation);
        const CorkTriMesh& r = result.get();
        std::vector<TriangleBits> triangles;
        for (size_t t = 0; t < r.n_triangles; ++t) {
            const uint32_t* i = r.triangles + 3 * t;
            triangles.push_back(triangleBits(r.vertices + 3 * i[0], r.vertices + 3 * i[1], r.vertices + 3 * i[2]));
        }
        const uint64_t hash = digest(std::move(triangles));
        EXPECT_EQ(r.n_triangles, c.triangles) << "operation " << c.operation;
        EXPECT_EQ(hash, c.digest) << "operation " << c.operation << std::hex << ": 0x" << hash;
    }
}

}  // namespace
