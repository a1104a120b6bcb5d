// Booleans of the shapes bar's cube and cylinder, sized, turned and moved as the context bar does,
// judged by admesh where it was made and again moved across the bed and saved as STL: each result is
// the solid that was built, in as many closed, manifold shells as it has, or a refusal that names
// the real reason and leaves both models where they were.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "tests/shapes/ImageFixtures.h"
#include "tests/scene/KnifeChecks.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/Admesh.h"
#include "tests/support/MeshEdges.h"
#include "tests/support/MeshStl.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace scenetest {


// A model of the shapes bar, placed as a user places it: sized through the size fields (each axis
// scaled to the size typed), turned about x and then y, and moved so that the middle of its bottom
// is at `at`.
struct BooleanShape {
    const char* button;  // "cubeButton" or "cylinderButton": 20 mm, standing on the bed at the origin
    CIwFVec3 size { 20, 20, 20 };
    CIwFVec3 at {};
    float turnX = 0;  // degrees
    float turnY = 0;
};

// One press of an align button with both models selected: the axis (0 x, 1 y, 2 z) and where
// along it the models line up (0 the minimum, 1 the centre, 2 the maximum).
struct BooleanAlign {
    int axis;
    unsigned mode;
};

// A pair of operands, the operation, and what it must give.
struct BooleanSolidCase {
    const char* name;
    BooleanShape first, second;
    int operation;  // 0 union, 1 first minus second, 2 second minus first, 3 intersection
    int shells;     // separate closed shells; 0: refused, for the reason below
    int parts;      // as admesh counts them: shells that touch along a line are one part
    double volume;
    double tolerance;
    const char* refusal = "";
    // The align buttons pressed, in order, once both models are placed and selected.
    std::vector<BooleanAlign> aligned {};
};

// The shells of a triangle soup: triangles joined across edges, by exact position, that join only
// the two of them; where shells touch along a line, four triangles meet at an edge and none is
// joined there.
inline size_t shellsOf(const std::vector<float>& soup)
{
    const size_t triangles = soup.size() / 9;
    using Corner = std::array<uint32_t, 3>;
    const auto corner = [&soup](size_t t, size_t k) {
        Corner c;
        std::memcpy(c.data(), &soup[9 * t + 3 * k], sizeof c);
        return c;
    };
    std::map<std::pair<Corner, Corner>, std::vector<size_t>> edges;
    for (size_t t = 0; t < triangles; ++t)
        for (size_t k = 0; k < 3; ++k)
            edges[std::minmax(corner(t, k), corner(t, (k + 1) % 3))].push_back(t);
    std::vector<size_t> parent(triangles);
    std::iota(parent.begin(), parent.end(), size_t(0));
    const auto root = [&parent](size_t t) {
        while (parent[t] != t)
            t = parent[t] = parent[parent[t]];
        return t;
    };
    size_t shells = triangles;
    for (const auto& [edge, on] : edges) {
        if (on.size() != 2 || root(on[0]) == root(on[1]))
            continue;
        parent[root(on[1])] = root(on[0]);
        --shells;
    }
    return shells;
}

// The cylinder's cross-section (its 60 segments start on +x) scaled to `width` x `depth` and
// moved by (x, z), clipped to the square |x|, |z| <= half: the area a cylinder standing in the cube
// takes out of each of its layers.
inline double cylinderAreaInSquare(float width, float depth, float x, float z, double half = 10.0)
{
    std::vector<std::pair<double, double>> polygon;
    for (int k = 0; k < 60; ++k) {
        const double a = 2 * M_PI * k / 60;
        polygon.emplace_back(x + width / 2.0 * std::cos(a), z - depth / 2.0 * std::sin(a));
    }
    // Clipped by each side of the square in turn.
    for (int side = 0; side < 4; ++side) {
        const auto inside = [&](const std::pair<double, double>& p) {
            const double v = side < 2 ? p.first : p.second;
            return side % 2 == 0 ? v <= half : v >= -half;
        };
        const auto cut = [&](const std::pair<double, double>& p, const std::pair<double, double>& q) {
            const double limit = side % 2 == 0 ? half : -half;
            const double pv = side < 2 ? p.first : p.second, qv = side < 2 ? q.first : q.second;
            const double t = (limit - pv) / (qv - pv);
            return std::make_pair(p.first + t * (q.first - p.first), p.second + t * (q.second - p.second));
        };
        std::vector<std::pair<double, double>> kept;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const auto& p = polygon[i];
            const auto& q = polygon[(i + 1) % polygon.size()];
            if (inside(p))
                kept.push_back(p);
            if (inside(p) != inside(q))
                kept.push_back(cut(p, q));
        }
        polygon = kept;
    }
    double area = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& p = polygon[i];
        const auto& q = polygon[(i + 1) % polygon.size()];
        area += p.first * q.second - q.first * p.second;
    }
    return std::fabs(area) / 2;
}

class BooleanSolidsTest : public ::testing::Test {
protected:
    // Where a result is moved before it is saved again: near a corner of a 200 mm bed.
    static constexpr CIwFVec3 kAcrossTheBed { 90, 0, 90 };

    void place(const BooleanShape& shape)
    {
        SRscene& scene = rig->scene;
        ASSERT_TRUE(scene.addPrimitive(shape.button));
        SR3DsceneModelGroup& models = scene.models;
        ASSERT_EQ(models.getSelectedModel(), int(models.models.size() - 1));
        SR3DsceneModel& model = models.models.back();
        // Each field scales its axis by the size typed over the extent shown.
        for (int axis = 0; axis < 3; ++axis) {
            const float extent = model.box.max[axis] - model.box.min[axis];
            if (shape.size[axis] == extent)
                continue;
            CIwFVec3 scale { 1, 1, 1 };
            scale[axis] = shape.size[axis] / extent;
            models.scaleSelections(scale, { 0, 0, 0 }, &rig->pool, false);
            model.calcBounds(&rig->pool, CIwFMat::g_Identity);
        }
        if (shape.turnX != 0)
            models.rotateSelectionsX(shape.turnX * float(M_PI) / 180.0f, {});
        if (shape.turnY != 0)
            models.rotateSelectionsY(shape.turnY * float(M_PI) / 180.0f, {});
        model.calcBounds(&rig->pool, CIwFMat::g_Identity);
        // The middle of its bottom goes to `at`.
        const CIwFVec3 middle = (model.box.min + model.box.max) / 2.0f;
        model.Translate({ shape.at.x - middle.x, shape.at.y - model.box.min.y, shape.at.z - middle.z });
        model.calcBounds(&rig->pool, CIwFMat::g_Identity);
    }
    // Each case in a scene of its own: the two models placed, selected, lined up and combined, and
    // the result written out and judged by admesh and by its edges, then moved and saved as STL and
    // judged again.
    void runCases(const std::vector<BooleanSolidCase>& cases)
    {
        t3dtest::TempDir dir;
        for (const BooleanSolidCase& c : cases) {
            SCOPED_TRACE(c.name);
            rig = std::make_unique<scenetest::SceneRig>();
            SRscene& scene = rig->scene;
            place(c.first);
            place(c.second);
            scene.selectAll(true);
            for (const BooleanAlign& a : c.aligned)
                (scene.*(a.axis == 0 ? &SRscene::alignX : a.axis == 1 ? &SRscene::alignY : &SRscene::alignZ))(a.mode);
            const size_t steps = scene.undoHistory.records.size();
            scene.booleanMesh(c.operation);
            const std::vector<const SR3DsceneModel*> live = liveModels();
            if (c.shells == 0) {
                EXPECT_EQ(rig->screen.booleanErrorReason, c.refusal);
                EXPECT_EQ(live.size(), 2u) << "a refused boolean leaves both models";
                EXPECT_EQ(scene.undoHistory.records.size(), steps) << "and no step to undo";
                continue;
            }
            EXPECT_EQ(rig->screen.booleanErrorReason, "");
            if (live.size() != 1u) {
                ADD_FAILURE() << "the result replaces both models";
                continue;
            }
            // The result's meshes: its own, or those of its parts.
            std::vector<const SR3Dmesh*> meshes;
            const auto collect = [&](const SR3DsceneModel& m, const auto& self) -> void {
                if (m.meshIndex >= 0 && size_t(m.meshIndex) < rig->pool.meshList.size())
                    meshes.push_back(&rig->pool.meshList[size_t(m.meshIndex)]);
                for (const SR3DsceneModel& child : m.children)
                    self(child, self);
            };
            collect(*live[0], collect);
            ASSERT_FALSE(meshes.empty());
            const std::string stl = dir.file(std::string(c.name) + ".stl");
            ASSERT_TRUE(t3dtest::writeMeshesStl(stl, meshes));
            double volume = 0;
            for (const SR3Dmesh* mesh : meshes)
                volume += shapetest::signedVolume(*mesh);
            EXPECT_NEAR(volume, c.volume, c.tolerance);
            std::vector<float> soup;
            for (const SR3Dmesh* mesh : meshes)
                t3dtest::appendMeshTriangles(*mesh, soup);
            judge(c, stl, soup, 1);
            // The solid moved to the far side of a bed and saved as STL, in the printer's axes:
            // there floats are coarser, and corners the boolean left a hair apart would round onto
            // one point, pinching the surface.
            SCOPED_TRACE("moved across the bed");
            for (SR3DsceneModel& m : scene.models.models)
                if (&m == live[0])
                    m.Translate(kAcrossTheBed);
            std::vector<unsigned char> bytes;
            ASSERT_TRUE(scene.exportSTLToUnsignedCharVector(bytes, false, 0));
            const std::string moved = dir.file(std::string(c.name) + " moved.stl");
            {
                std::ofstream out(moved, std::ios::binary);
                out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            }
            std::vector<float> placed;
            for (size_t at = 84; at + 50 <= bytes.size(); at += 50) {
                float facet[12];
                std::memcpy(facet, bytes.data() + at, sizeof facet);
                placed.insert(placed.end(), facet + 3, facet + 12);
            }
            judge(c, moved, placed, 2);
        }
    }

    // A result written as STL, and the same triangles as a soup with its `up` axis, judged by
    // admesh and by its edges.
    void judge(const BooleanSolidCase& c, const std::string& stl, const std::vector<float>& soup, int up)
    {
        const t3dtest::AdmeshReport report = t3dtest::admeshReport(stl);
        SCOPED_TRACE(report.text);
        ASSERT_TRUE(report.ran);
        EXPECT_EQ(report.parts, c.parts);
        EXPECT_EQ(report.degenerate, 0) << "no zero-area facets";
        EXPECT_EQ(report.disconnected, 0) << "no open edges";
        EXPECT_EQ(report.edgesFixed, 0);
        EXPECT_EQ(report.facetsAdded, 0);
        EXPECT_EQ(report.facetsReversed, 0);
        EXPECT_EQ(report.backwardsEdges, 0);
        // admesh sums the volume in single precision: a few tenths on solids of this size.
        EXPECT_NEAR(report.volume, c.volume, c.tolerance + 0.8);
        // Edges by exact position: each used once each way, and more than twice only along the
        // lines where separate shells touch, which here all stand upright.
        const t3dtest::MeshEdgeReport edges = t3dtest::checkMeshEdges(soup, up);
        EXPECT_TRUE(edges.sound()) << edges.describe();
        if (c.shells == c.parts) {
            EXPECT_EQ(edges.crowded, 0u) << edges.describe();
        }
        EXPECT_NEAR(edges.volume, c.volume, c.tolerance);
        EXPECT_EQ(shellsOf(soup), size_t(c.shells));
    }
    std::vector<const SR3DsceneModel*> liveModels() const { return knifetest::liveModels(rig->scene); }

    std::unique_ptr<scenetest::SceneRig> rig;
    gfx::ScopedAlertScript alerts;
};

}  // namespace scenetest
