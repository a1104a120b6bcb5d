#include "booleankit/CorkBooleans.h"

#include "tests/support/Admesh.h"
#include "tests/support/StlWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The boolean kit against an independent judge: results are written as STL and admesh, which knows
// nothing of CGAL, must find closed, consistently outward surfaces of the expected volume.

namespace {

// An indexed mesh the test owns, viewed as a kit record.
struct Solid {
    std::vector<float> vertices;
    std::vector<uint32_t> triangles;

    CorkTriMesh record()
    {
        return { uint32_t(triangles.size() / 3), uint32_t(vertices.size() / 3), triangles.data(), vertices.data() };
    }
};

// An axis-aligned box, triangles counter-clockwise seen from outside.
Solid box(std::array<float, 3> lo, std::array<float, 3> hi)
{
    Solid s;
    for (int i = 0; i < 8; ++i)
        s.vertices.insert(s.vertices.end(), { (i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2] });
    s.triangles = { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5 };
    return s;
}

Solid merged(const Solid& a, const Solid& b)
{
    Solid s = a;
    const uint32_t base = uint32_t(a.vertices.size() / 3);
    s.vertices.insert(s.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (uint32_t i : b.triangles)
        s.triangles.push_back(base + i);
    return s;
}

double signedVolume(const CorkTriMesh& m)
{
    double v = 0;
    for (uint32_t t = 0; t < m.n_triangles; ++t) {
        const float* p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = m.vertices + 3 * m.triangles[3 * t + c];
        v += (double(p[0][0]) * (double(p[1][1]) * p[2][2] - double(p[1][2]) * p[2][1]) -
              double(p[0][1]) * (double(p[1][0]) * p[2][2] - double(p[1][2]) * p[2][0]) +
              double(p[0][2]) * (double(p[1][0]) * p[2][1] - double(p[1][1]) * p[2][0])) / 6.0;
    }
    return v;
}

void writeStl(const std::string& path, const CorkTriMesh& m)
{
    const auto corner = [&m](uint32_t t, int c) {
        const float* p = m.vertices + 3 * m.triangles[3 * t + uint32_t(c)];
        return CIwFVec3 { p[0], p[1], p[2] };
    };
    std::vector<t3dtest::StlFacet> facets;
    for (uint32_t t = 0; t < m.n_triangles; ++t)
        facets.push_back(t3dtest::facetOf(corner(t, 0), corner(t, 1), corner(t, 2)));
    ASSERT_TRUE(t3dtest::writeStlFacets(path, facets));
}

using Kit = void (*)(CorkTriMesh, CorkTriMesh, CorkTriMesh*);

// A square pyramid, 10 x 10 at the base and 10 high, whose base is a fine grid of k x k squares
// while each side is a fan of long thin triangles from the apex: triangles of very different sizes.
Solid finePyramid(int k)
{
    Solid s;
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i <= k; ++i)
            s.vertices.insert(s.vertices.end(), { 10.0f * float(i) / float(k), 10.0f * float(j) / float(k), 0.0f });
    const uint32_t apex = uint32_t((k + 1) * (k + 1));
    s.vertices.insert(s.vertices.end(), { 5, 5, 10 });
    const auto at = [k](int i, int j) { return uint32_t(j * (k + 1) + i); };
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i)
            s.triangles.insert(s.triangles.end(), { at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1) });
    for (int i = 0; i < k; ++i)
        s.triangles.insert(s.triangles.end(), { at(i, 0), at(i + 1, 0), apex, at(i + 1, k), at(i, k), apex,
                                                at(0, i + 1), at(0, i), apex, at(k, i), at(k, i + 1), apex });
    return s;
}


}  // namespace

TEST(booleankit_cork_booleans, resultsAreClosedOutwardSolidsOfTheRightVolume)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    struct Case {
        const char* name;
        Kit kit;
        Solid a, b;
        double volume;
    };
    Case cases[] = {
        { "cube minus cube", computeDifference, box({ 0, 0, 0 }, { 10, 10, 10 }), box({ 5, -1, -1 }, { 15, 11, 11 }), 500 },
        { "through hole", computeDifference, box({ 0, 0, 0 }, { 10, 10, 10 }), box({ 3, -1, 3 }, { 7, 11, 7 }), 840 },
        { "shared bottom", computeDifference, box({ 0, 0, 0 }, { 10, 20, 10 }), box({ 5, 0, 5 }, { 15, 10, 15 }), 1750 },
        { "union", computeUnion, box({ 0, 0, 0 }, { 10, 10, 10 }), box({ 5, 5, 5 }, { 15, 15, 15 }), 1875 },
        { "intersection", computeIntersection, box({ 0, 0, 0 }, { 10, 10, 10 }), box({ 5, 5, 5 }, { 15, 15, 15 }), 125 },
    };
    t3dtest::TempDir dir;
    for (Case& k : cases) {
        CorkTriMeshHolder out;
        ASSERT_NO_THROW(k.kit(k.a.record(), k.b.record(), out.reset())) << k.name;
        ASSERT_GT(out.triangleCount(), 0u) << k.name;
        EXPECT_NEAR(signedVolume(out.get()), k.volume, k.volume * 1e-5) << k.name;
        const std::string stl = dir.file(std::string(k.name) + ".stl");
        writeStl(stl, out.get());
        const std::string report = t3dtest::runAdmesh(stl);
        SCOPED_TRACE(std::string(k.name) + "\n" + report);
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of facets"), double(out.triangleCount()));
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of parts"), 1.0);
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Edges fixed"), 0.0);
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets reversed"), 0.0);
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Backwards edges"), 0.0);
        EXPECT_EQ(t3dtest::admeshStatistic(report, "Facets added"), 0.0);
        EXPECT_NEAR(t3dtest::admeshStatistic(report, "Volume"), k.volume, k.volume * 1e-4);
    }
}

TEST(booleankit_cork_booleans, inputsAreReadOnlyAndInwardOperandsAreTurnedOut)
{
    Solid a = box({ 0, 0, 0 }, { 10, 10, 10 });
    Solid b = box({ 5, 5, 5 }, { 15, 15, 15 });
    for (size_t t = 0; t < b.triangles.size(); t += 3)
        std::swap(b.triangles[t + 1], b.triangles[t + 2]);  // wound inward
    const Solid a0 = a, b0 = b;
    CorkTriMeshHolder out;
    computeUnion(a.record(), b.record(), out.reset());
    EXPECT_NEAR(signedVolume(out.get()), 1875, 0.01);
    EXPECT_EQ(a.vertices, a0.vertices);
    EXPECT_EQ(a.triangles, a0.triangles);
    EXPECT_EQ(b.vertices, b0.vertices);
    EXPECT_EQ(b.triangles, b0.triangles);
}

TEST(booleankit_cork_booleans, emptyOperandsFollowSetRules)
{
    Solid a = box({ 0, 0, 0 }, { 10, 10, 10 });
    Solid none;
    // Zero-area triangles alone are no solid either.
    Solid flat { { 0, 0, 0, 1, 0, 0, 2, 0, 0 }, { 0, 1, 2 } };
    struct Case {
        const char* name;
        Kit kit;
        Solid* first;
        Solid* second;
        double volume;
    };
    const Case cases[] = {
        { "empty union B", computeUnion, &none, &a, 1000 },
        { "A union empty", computeUnion, &a, &none, 1000 },
        { "A minus empty", computeDifference, &a, &none, 1000 },
        { "A minus flat", computeDifference, &a, &flat, 1000 },
        { "empty minus B", computeDifference, &none, &a, 0 },
        { "A meet empty", computeIntersection, &a, &none, 0 },
        { "empty union empty", computeUnion, &none, &flat, 0 },
    };
    for (const Case& k : cases) {
        CorkTriMeshHolder out;
        ASSERT_NO_THROW(k.kit(k.first->record(), k.second->record(), out.reset())) << k.name;
        EXPECT_EQ(out.triangleCount() == 0, k.volume == 0) << k.name;
        EXPECT_NEAR(signedVolume(out.get()), k.volume, 1e-6) << k.name;
    }
}

TEST(booleankit_cork_booleans, badOperandsThrowAndLeaveTheOutputAlone)
{
    Solid good = box({ 0, 0, 0 }, { 10, 10, 10 });
    Solid open = good;
    open.triangles.resize(open.triangles.size() - 6);
    Solid selfCrossing = merged(good, box({ 5, 5, 5 }, { 15, 15, 15 }));
    Solid badIndex = good;
    badIndex.triangles[4] = 8;
    Solid notANumber = good;
    notANumber.vertices[0] = std::numeric_limits<float>::quiet_NaN();
    Solid nested = merged(good, box({ 2, 2, 2 }, { 8, 8, 8 }));  // two outward shells: no volume
    // Two boxes welded at one shared corner: each edge has two triangles, but the corner's
    // triangles form two fans, and the boxes touch there.
    Solid pinched = merged(good, box({ 10, 10, 10 }, { 20, 20, 20 }));
    const uint32_t shared = 8;  // the second box's low corner, moved onto the first one's high corner
    for (uint32_t& i : pinched.triangles)
        if (i == shared)
            i = 7;
    pinched.vertices.erase(pinched.vertices.begin() + 3 * shared, pinched.vertices.begin() + 3 * shared + 3);
    for (uint32_t& i : pinched.triangles)
        if (i > shared)
            --i;
    // A box with a loose triangle beside it, doubled back to back: closed and consistently wound,
    // but two triangles on the same corners, one of which repair drops, leaving the other open.
    Solid doubledLid = good;
    doubledLid.vertices.insert(doubledLid.vertices.end(), { 20, 0, 0, 30, 0, 0, 20, 10, 0 });
    doubledLid.triangles.insert(doubledLid.triangles.end(), { 8, 9, 10, 8, 10, 9 });
    struct Case {
        const char* name;
        Solid* operand;
    };
    const Case cases[] = {
        { "open", &open },     { "self-intersecting", &selfCrossing }, { "index", &badIndex },
        { "nan", &notANumber }, { "pinched", &pinched },           { "doubled lid", &doubledLid },
    };
    for (const Case& k : cases) {
        for (Kit kit : { computeUnion, computeDifference, computeIntersection }) {
            CorkTriMesh out { 7, 7, nullptr, nullptr };
            EXPECT_THROW(kit(good.record(), k.operand->record(), &out), std::runtime_error) << k.name;
            EXPECT_THROW(kit(k.operand->record(), good.record(), &out), std::runtime_error) << k.name;
            EXPECT_EQ(out.n_triangles, 7u) << k.name;
            EXPECT_EQ(out.vertices, nullptr) << k.name;
        }
    }
    // A shell inside another, both outward, is turned into a hollow solid rather than rejected.
    CorkTriMeshHolder out;
    ASSERT_NO_THROW(computeUnion(nested.record(), Solid().record(), out.reset()));
    EXPECT_NEAR(signedVolume(out.get()), 1000 - 216, 1e-3);
}

// Operands that are not yet a welded surface are repaired into one and give the same solid:
// a corner used by no triangle, a corner given twice at one place, and a corner at -0 beside its
// twin at +0.
TEST(booleankit_cork_booleans, unweldedOperandsAreRepaired)
{
    Solid a = box({ 0, 0, 0 }, { 10, 10, 10 });
    Solid unused = a;
    unused.vertices.insert(unused.vertices.end(), { 50, 50, 50 });
    Solid twice = a;
    twice.vertices.insert(twice.vertices.end(), { 10, 10, 10 });
    twice.triangles[twice.triangles.size() - 2] = 8;  // the last triangle's corner 7, given again
    Solid signedZero = twice;
    signedZero.vertices = a.vertices;
    signedZero.vertices.insert(signedZero.vertices.end(), { -0.0f, 0, 0 });
    for (size_t t = 0; t < signedZero.triangles.size(); ++t)
        signedZero.triangles[t] = a.triangles[t] == 0 && t >= 18 ? 8 : a.triangles[t];
    Solid b = box({ 5, 5, 5 }, { 15, 15, 15 });
    for (Solid* operand : { &unused, &twice, &signedZero }) {
        CorkTriMeshHolder out;
        ASSERT_NO_THROW(computeUnion(operand->record(), b.record(), out.reset()));
        EXPECT_NEAR(signedVolume(out.get()), 1875, 0.01);
    }
}

// Welded operands whose triangles cross are refused, whichever way two triangles meet: sharing
// no corner, sharing one corner, or sharing an edge and folded flat onto each other; also among
// triangles of very different sizes. An operand of such sizes that is sound is accepted.
TEST(booleankit_cork_booleans, weldedOperandsThatIntersectThemselvesAreRefused)
{
    // Corners 0 to 3 in one plane, 3 inside the triangle 0 1 2: the lid 0 2 1 and the three
    // triangles below it fold onto one another at their shared edges.
    Solid flatPocket { { 0, 0, 0, 10, 0, 0, 5, 5, 0, 5, 2, 0 }, { 0, 1, 2, 1, 0, 3, 2, 1, 3, 0, 2, 3 } };
    // A pyramid on corner 0 whose base edge 3-4 passes through the face 0 1 2 at (2, 0, 0): the
    // faces on that edge share one corner with the face they pierce.
    Solid foldedPyramid { { 0, 0, 0, 4, -1, 0, 4, 1, 0, 2, 0, 1, 2, 0, -1 },
                          { 0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 3, 2, 1, 1, 4, 3 } };
    struct Case {
        const char* name;
        Solid operand;
    };
    const Case cases[] = {
        { "overlapping shells", merged(box({ 0, 0, 0 }, { 10, 10, 10 }), box({ 5, 5, 5 }, { 15, 15, 15 })) },
        { "flat pocket", flatPocket },
        { "folded pyramid", foldedPyramid },
        { "mixed sizes", merged(finePyramid(40), box({ 4, 4, -1 }, { 6, 6, 1 })) },
    };
    Solid other = box({ 20, 20, 20 }, { 30, 30, 30 });
    for (Case k : cases) {
        for (bool first : { true, false }) {
            CorkTriMeshHolder out;
            try {
                computeUnion(first ? k.operand.record() : other.record(), first ? other.record() : k.operand.record(),
                             out.reset());
                ADD_FAILURE() << k.name << " was accepted";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(first ? "first operand intersects itself" : "second operand intersects itself"),
                          std::string::npos)
                    << k.name << ": " << e.what();
            }
        }
    }
    CorkTriMeshHolder out;
    Solid pyramid = finePyramid(40);
    ASSERT_NO_THROW(computeUnion(pyramid.record(), other.record(), out.reset()));
    EXPECT_NEAR(signedVolume(out.get()), 1000.0 + 1000.0 / 3.0, 1e-2);
}

namespace {

// A welded solid built face by face: corners numbered by their place, each triangle turned to face
// away from `inside` (every face of the solids below sees that point on its inner side).
struct Builder {
    Solid solid;
    std::map<std::array<float, 3>, uint32_t> numbers;

    uint32_t corner(std::array<float, 3> p)
    {
        const auto [at, added] = numbers.emplace(p, uint32_t(numbers.size()));
        if (added)
            solid.vertices.insert(solid.vertices.end(), p.begin(), p.end());
        return at->second;
    }
    void triangle(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c, std::array<double, 3> inside)
    {
        const std::array<double, 3> u { double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2] };
        const std::array<double, 3> w { double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2] };
        const std::array<double, 3> n { u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0] };
        const double facing = n[0] * (a[0] - inside[0]) + n[1] * (a[1] - inside[1]) + n[2] * (a[2] - inside[2]);
        if (facing < 0)
            std::swap(b, c);
        solid.triangles.insert(solid.triangles.end(), { corner(a), corner(b), corner(c) });
    }
};

// A box from 0 to `size` whose every face is a grid of n x n squares: corners inside a face have
// fans of triangles all in one plane.
Solid gridBox(int n, float size)
{
    Builder b;
    const double middle = size / 2.0;
    for (int axis = 0; axis < 3; ++axis) {
        for (float level : { 0.0f, size }) {
            const auto at = [&](int i, int j) {
                std::array<float, 3> p {};
                p[size_t(axis)] = level;
                p[size_t(axis + 1) % 3] = size * float(i) / float(n);
                p[size_t(axis + 2) % 3] = size * float(j) / float(n);
                return p;
            };
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    b.triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1), { middle, middle, middle });
                    b.triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1), { middle, middle, middle });
                }
        }
    }
    return b.solid;
}

// The same solid with the corner at `from` moved to `to`.
Solid moved(Solid s, std::array<float, 3> from, std::array<float, 3> to)
{
    for (size_t v = 0; v < s.vertices.size(); v += 3)
        if (s.vertices[v] == from[0] && s.vertices[v + 1] == from[1] && s.vertices[v + 2] == from[2])
            std::copy(to.begin(), to.end(), s.vertices.begin() + std::ptrdiff_t(v));
    return s;
}

// A ring of radius 6 about z whose section is a circle of radius 2: no point sees all of it.
Solid torus(int around, int section)
{
    Solid s;
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < section; ++j) {
            const double u = 2 * M_PI * i / around, w = 2 * M_PI * j / section;
            s.vertices.insert(s.vertices.end(), { float((6 + 2 * std::cos(w)) * std::cos(u)),
                                                  float((6 + 2 * std::cos(w)) * std::sin(u)), float(2 * std::sin(w)) });
        }
    }
    const auto at = [&](int i, int j) { return uint32_t((i % around) * section + j % section); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < section; ++j)
            s.triangles.insert(s.triangles.end(), { at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1) });
    return s;
}

// Two apexes above and below a ring of `count` corners at height 0 that goes round `turns` times
// about the z axis, each apex a little off the axis.
Solid bipyramid(int count, int turns)
{
    Solid s { { 0.3f, 0.2f, 3, 0.1f, 0.1f, -2.5f }, {} };
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * turns * i / count;
        s.vertices.insert(s.vertices.end(), { float(2 * std::cos(a)), float(2 * std::sin(a)), 0 });
    }
    for (uint32_t i = 0; i < uint32_t(count); ++i) {
        const uint32_t w = 2 + i, next = 2 + (i + 1) % uint32_t(count);
        s.triangles.insert(s.triangles.end(), { 0, w, next, 1, next, w });
    }
    return s;
}

// A cone of `count` slim triangles about one apex over a flat base fanned from its middle.
Solid cone(int count)
{
    Solid s { { 0, 0, 10, 0, 0, 0 }, {} };
    for (int i = 0; i < count; ++i) {
        const double a = 2 * M_PI * i / count;
        s.vertices.insert(s.vertices.end(), { float(5 * std::cos(a)), float(5 * std::sin(a)), 0 });
    }
    for (uint32_t i = 0; i < uint32_t(count); ++i) {
        const uint32_t w = 2 + i, next = 2 + (i + 1) % uint32_t(count);
        s.triangles.insert(s.triangles.end(), { 0, w, next, 1, next, w });
    }
    return s;
}

}  // namespace

// Welded operands are judged on their own triangles, by shortcuts where a whole corner or the whole
// surface can be shown sound at once: whichever way their triangles meet or nearly meet, each keeps
// its verdict. Refused: faces crossing or touching beyond the corners and edge they share. Accepted,
// with the volume they bound: faces that only share corners and edges, however flat, thin or
// close, on surfaces some point sees whole and on ones none does.
TEST(booleankit_cork_booleans, weldedOperandsKeepTheirSelfIntersectionVerdicts)
{
    const Solid cube = box({ 0, 0, 0 }, { 10, 10, 10 });
    const Solid grid = gridBox(2, 10);
    const Solid fineGrid = gridBox(4, 10);
    // A tetrahedron whose top lies a hundredth of a unit above its base.
    Builder wedge;
    const std::array<float, 3> w0 { 0, 0, 0 }, w1 { 10, 0, 0 }, w2 { 0, 10, 0 }, w3 { 3, 3, 0.01f };
    for (const auto& [a, b, c] : { std::array { w0, w1, w2 }, { w0, w1, w3 }, { w1, w2, w3 }, { w2, w0, w3 } })
        wedge.triangle(a, b, c, { 3.25, 3.25, 0.0025 });
    // A tetrahedron whose tip lies on the cube's face at x = 10.
    Builder tip;
    const std::array<float, 3> t0 { 10, 3, 4 }, t1 { 15, 2, 2 }, t2 { 15, 8, 2 }, t3 { 15, 5, 8 };
    for (const auto& [a, b, c] : { std::array { t0, t1, t2 }, { t0, t2, t3 }, { t0, t3, t1 }, { t1, t2, t3 } })
        tip.triangle(a, b, c, { 13.75, 4.5, 4 });
    Solid pushedTorus = torus(24, 12);
    // The corner on the inner side of the ring at x = 4 taken across the hole into the far side.
    std::copy_n(std::array<float, 3> { -5, 0, 0 }.begin(), 3, pushedTorus.vertices.begin() + 3 * 6);
    struct Case {
        const char* name;
        Solid operand;
        bool intersects;
    };
    const Case cases[] = {
        { "a fan that goes round its corner twice", bipyramid(5, 2), true },
        { "shells meeting face to face", merged(cube, box({ 10, 2, 2 }, { 20, 8, 8 })), true },
        { "a corner touching a face", merged(cube, tip.solid), true },
        { "a dent pushed through the bottom", moved(grid, { 5, 5, 10 }, { 5, 5, -2 }), true },
        { "a dent near a side pushed through the bottom", moved(fineGrid, { 2.5f, 2.5f, 10 }, { 2, 3, -1 }), true },
        { "a dent reaching the bottom", moved(grid, { 5, 5, 10 }, { 3, 4, 0 }), true },
        { "a ring with a corner across its hole", pushedTorus, true },
        { "a corner slid in its flat face across its neighbours", moved(fineGrid, { 5, 5, 10 }, { 8, 5, 10 }), true },
        { "flat fans", gridBox(3, 10), false },
        { "a corner slid in its flat face", moved(fineGrid, { 5, 5, 10 }, { 6, 5.5f, 10 }), false },
        { "a shallow dent", moved(grid, { 5, 5, 10 }, { 5, 5, 5 }), false },
        { "a dent a hair above the bottom", moved(grid, { 5, 5, 10 }, { 3, 4, 0.001f }), false },
        { "a wedge of faces nearly flat on one another", wedge.solid, false },
        { "a fan of slim triangles", cone(400), false },
        { "a fan that goes round once", bipyramid(5, 1), false },
        { "a ring", torus(24, 12), false },
        { "shells apart", merged(cube, box({ 12, 0, 0 }, { 22, 10, 10 })), false },
        { "shells a hair apart", merged(cube, box({ 10.001f, 2, 2 }, { 20, 8, 8 })), false },
    };
    Solid other = box({ 40, 40, 40 }, { 50, 50, 50 });
    for (Case k : cases) {
        SCOPED_TRACE(k.name);
        for (bool first : { true, false }) {
            CorkTriMeshHolder out;
            try {
                computeUnion(first ? k.operand.record() : other.record(), first ? other.record() : k.operand.record(),
                             out.reset());
                EXPECT_FALSE(k.intersects) << "accepted";
                EXPECT_NEAR(signedVolume(out.get()), std::abs(signedVolume(k.operand.record())) + 1000.0, 1e-2);
            } catch (const std::runtime_error& e) {
                EXPECT_TRUE(k.intersects) << e.what();
                EXPECT_NE(std::string(e.what()).find(first ? "first operand intersects itself" : "second operand intersects itself"),
                          std::string::npos)
                    << e.what();
            }
        }
    }
}

namespace {

// An upright prism over a polygon in x-z whose corners turn from +z towards +x, from y0 to y1, its
// ends fanned from the first corner; wound outward.
Solid prism(const std::vector<std::array<float, 2>>& outline, float y0, float y1)
{
    Solid s;
    const uint32_t n = uint32_t(outline.size());
    for (float y : { y0, y1 })
        for (const auto& p : outline)
            s.vertices.insert(s.vertices.end(), { p[0], y, p[1] });
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        s.triangles.insert(s.triangles.end(), { i, j, n + j, i, n + j, n + i });
    }
    for (uint32_t i = 1; i + 1 < n; ++i) {
        s.triangles.insert(s.triangles.end(), { 0, i, i + 1 });
        s.triangles.insert(s.triangles.end(), { n, n + i + 1, n + i });
    }
    return s;
}

// The number of separate shells of a result, joined through shared corners.
size_t shells(const CorkTriMesh& m)
{
    std::vector<uint32_t> parent(m.n_vertices);
    for (uint32_t v = 0; v < m.n_vertices; ++v)
        parent[v] = v;
    const auto root = [&parent](uint32_t v) {
        while (parent[v] != v)
            v = parent[v] = parent[parent[v]];
        return v;
    };
    size_t count = m.n_vertices;
    for (uint32_t t = 0; t < m.n_triangles; ++t)
        for (int k = 1; k < 3; ++k) {
            const uint32_t a = root(m.triangles[3 * t]), b = root(m.triangles[3 * t + uint32_t(k)]);
            if (a != b) {
                parent[b] = a;
                --count;
            }
        }
    return count;
}

}  // namespace

// Results whose pieces touch along lines, which no manifold surface holds, come as separate closed
// shells touching there: each edge of the record joins exactly two triangles, running once each way.
TEST(booleankit_cork_booleans, piecesThatTouchAlongLinesComeAsSeparateClosedShells)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    const Solid cube = box({ 0, 0, 0 }, { 10, 10, 10 });
    // A square turned 45 degrees whose corners lie on the middles of the cube's four sides, and one
    // twice as long in z, whose side corners lie on two of them.
    const Solid diamond = prism({ { 5, 10 }, { 10, 5 }, { 5, 0 }, { 0, 5 } }, -1, 11);
    const Solid longDiamond = prism({ { 5, 15 }, { 10, 5 }, { 5, -5 }, { 0, 5 } }, -1, 11);
    struct Case {
        const char* name;
        Kit kit;
        const Solid* a;
        const Solid* b;
        size_t shells;
        int parts;  // as admesh counts them: shells that touch along a line are one part
        double volume;
    };
    const Case cases[] = {
        { "cube minus a diamond touching its four sides", computeDifference, &cube, &diamond, 4, 1, 500 },
        { "cube minus a diamond touching two sides", computeDifference, &cube, &longDiamond, 4, 2, 250 },
        { "cube met with a diamond touching its sides", computeIntersection, &cube, &diamond, 1, 1, 500 },
    };
    t3dtest::TempDir dir;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CorkTriMeshHolder out;
        ASSERT_NO_THROW(k.kit(const_cast<Solid*>(k.a)->record(), const_cast<Solid*>(k.b)->record(), out.reset()));
        EXPECT_EQ(shells(out.get()), k.shells);
        EXPECT_NEAR(signedVolume(out.get()), k.volume, k.volume * 1e-5);
        // Every edge of the record once each way.
        std::vector<std::pair<uint32_t, uint32_t>> sides;
        for (uint32_t t = 0; t < out.get().n_triangles; ++t)
            for (uint32_t c = 0; c < 3; ++c)
                sides.emplace_back(out.get().triangles[3 * t + c], out.get().triangles[3 * t + (c + 1) % 3]);
        std::sort(sides.begin(), sides.end());
        EXPECT_EQ(std::adjacent_find(sides.begin(), sides.end()), sides.end()) << "an edge used twice the same way";
        for (const auto& [from, to] : sides)
            ASSERT_TRUE(std::binary_search(sides.begin(), sides.end(), std::make_pair(to, from))) << "an open edge";
        const std::string stl = dir.file(std::string(k.name) + ".stl");
        writeStl(stl, out.get());
        const t3dtest::AdmeshReport report = t3dtest::admeshReport(stl);
        SCOPED_TRACE(report.text);
        EXPECT_EQ(report.parts, k.parts);
        EXPECT_EQ(report.degenerate, 0);
        EXPECT_EQ(report.disconnected, 0);
        EXPECT_EQ(report.facetsAdded, 0);
        EXPECT_EQ(report.backwardsEdges, 0);
        EXPECT_NEAR(report.volume, k.volume, k.volume * 1e-4);
        // Shells that touch would meet one another in a further boolean: such a result is refused
        // as an operand, for that reason.
        if (k.shells > size_t(k.parts)) {
            Solid apart = box({ 20, 0, 0 }, { 30, 10, 10 });
            CorkTriMeshHolder again;
            try {
                computeUnion(out.get(), apart.record(), again.reset());
                ADD_FAILURE() << "the pieces were combined again";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("first operand is made of pieces that touch"), std::string::npos)
                    << e.what();
            }
        }
    }
}

// Cubes that share only an edge have no volume in common: their union is refused with that reason,
// while the difference leaves the first cube and the intersection nothing.
TEST(booleankit_cork_booleans, cubesSharingOnlyAnEdgeAreSaidToOnlyTouch)
{
    Solid a = box({ 0, 0, 0 }, { 10, 10, 10 });
    Solid b = box({ 10, 0, 10 }, { 20, 10, 20 });
    CorkTriMeshHolder out;
    try {
        computeUnion(a.record(), b.record(), out.reset());
        ADD_FAILURE() << "the union was made";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("only touch"), std::string::npos) << e.what();
    }
    ASSERT_NO_THROW(computeDifference(a.record(), b.record(), out.reset()));
    EXPECT_NEAR(signedVolume(out.get()), 1000, 1e-3);
    ASSERT_NO_THROW(computeIntersection(a.record(), b.record(), out.reset()));
    EXPECT_NEAR(signedVolume(out.get()), 0, 1e-6);
}
