// Every product of a small corpus of drawings (rectangles touching or overlapping with tiny
// offsets, outlines crossing themselves or running along each other, holes, a flag and an icon),
// each piece written as STL and checked by admesh without repairs: closed (every edge shared by
// exactly two facets), no facet to reverse or add. Footprints are made without GL, so no context.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "shapes/TrazioFileImport.h"
#include "tests/shapes/TestScene.h"
#include "tests/support/Admesh.h"
#include "tests/support/MeshEdges.h"
#include "tests/support/MeshStl.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

const char* const kDrawings[] = {
    "shapes/offset-rects.svg", "shapes/touching-rects.svg", "shapes/flag-rays.svg",  "shapes/self-crossing.svg",
    "shapes/running-along.svg", "shapes/holes.svg",         "shapes/house-icon.svg", "shapes/letter.svg",
    "shapes/pentagram.svg",     "shapes/zigzag.svg",        "shapes/near-closed.svg", "shapes/design.svg",
    "shapes/slow-cookie-cutter.svg", "shapes/stars-over-bars.svg", "shapes/discs-over-bars.svg",
    "shapes/slow-products.svg",
};

}  // namespace

TEST(shapes_products_admesh, everyPieceOfEveryProductIsClosedAndOutward)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    t3dtest::TempDir dir;
    for (const char* drawing : kDrawings) {
        for (const auto& k : shapetest::kProductKinds) {
            const std::string what = std::string(drawing) + " as " + k.name;
            shapetest::TestScene scene;
            ASSERT_TRUE(TrazioFileImport().import(k.kind, &scene, file_types::FT_SVG, t3dtest::fixture(drawing),
                                                  TrazioFileImport::kDesignOffset, 0, scene.bed, true, false, false))
                << what;
            const auto all = shapetest::pieces(scene.pool);
            ASSERT_FALSE(all.empty()) << what;
            // One file per product, its pieces set apart so that they share no corner, each checked
            // as a closed solid of its own. They move upwards: heights are whole quarters, so the
            // move is exact, where one sideways would round corners a hair apart into one.
            std::vector<SR3Dmesh> apart;
            for (size_t i = 0; i < all.size(); ++i) {
                for (const SR3Dmesh* m : all[i]) {
                    apart.push_back(*m);
                    apart.back().translateVerts({ 0, 1024.0f * float(i), 0 });
                }
            }
            std::vector<const SR3Dmesh*> meshes;
            for (const SR3Dmesh& m : apart)
                meshes.push_back(&m);
            const std::string path = dir.file("product.stl");
            ASSERT_TRUE(t3dtest::writeMeshesStl(path, meshes)) << what;
            const t3dtest::AdmeshReport r = t3dtest::admeshReport(path);
            ASSERT_TRUE(r.ran) << what << "\n" << r.text;
            EXPECT_EQ(r.edgesFixed, 0) << what;
            EXPECT_EQ(r.facetsAdded, 0) << what;
            EXPECT_EQ(r.facetsReversed, 0) << what;
            EXPECT_EQ(r.backwardsEdges, 0) << what;
            EXPECT_EQ(r.degenerate, 0) << what;
            EXPECT_GT(r.volume, 0.0) << what;
            for (size_t i = 0; i < all.size(); ++i) {
                const std::string where = what + ", piece " + std::to_string(i);
                // admesh pairs edges loosely; counted exactly, each is used as often each way, and
                // more than twice only on an upright edge where the drawing touches itself at a
                // corner (lobes meeting there get corners of their own, a hair apart, wherever
                // that leaves every triangle standing).
                std::vector<float> soup;
                for (const SR3Dmesh* m : all[i])
                    t3dtest::appendMeshTriangles(*m, soup);
                const t3dtest::MeshEdgeReport edges = t3dtest::checkMeshEdges(soup);
                EXPECT_TRUE(edges.sound()) << where << ": " << edges.describe();
            }
        }
    }
}

// A cookie cutter as it is exported, all its pieces in one file, is one closed surface on which
// every edge joins exactly two facets: the wall and the cutting edge above it meet without a face
// between them drawn twice. Upright edges where a drawing touches itself at a corner are the one
// place more facets meet. (Two drawings are left out: their separate paths touch or run along
// each other, so their cutters' pieces meet face to face by the drawing's own making.)
TEST(shapes_products_admesh, aCookieCutterWholeUsesEveryEdgeTwice)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    t3dtest::TempDir dir;
    for (const char* drawing : kDrawings) {
        if (std::string(drawing) == "shapes/touching-rects.svg" || std::string(drawing) == "shapes/running-along.svg")
            continue;
        SCOPED_TRACE(drawing);
        shapetest::TestScene scene;
        ASSERT_TRUE(TrazioFileImport().import(TrazioFileImport::SF_COOKIECUTTER, &scene, file_types::FT_SVG,
                                              t3dtest::fixture(drawing), TrazioFileImport::kDesignOffset, 0,
                                              scene.bed, true, false, false));
        std::vector<const SR3Dmesh*> meshes;
        std::vector<float> soup;
        for (const SR3Dmesh& m : scene.pool.meshList) {
            meshes.push_back(&m);
            t3dtest::appendMeshTriangles(m, soup);
        }
        ASSERT_FALSE(meshes.empty());
        const t3dtest::MeshEdgeReport edges = t3dtest::checkMeshEdges(soup);
        EXPECT_TRUE(edges.sound()) << edges.describe();
        const std::string path = dir.file("cutter.stl");
        ASSERT_TRUE(t3dtest::writeMeshesStl(path, meshes));
        const t3dtest::AdmeshReport r = t3dtest::admeshReport(path);
        ASSERT_TRUE(r.ran) << r.text;
        EXPECT_EQ(r.edgesFixed, 0) << r.text;
        EXPECT_EQ(r.facetsAdded, 0) << r.text;
        EXPECT_EQ(r.backwardsEdges, 0) << r.text;
        EXPECT_NEAR(r.volume, edges.volume, std::fabs(edges.volume) * 1e-3) << r.text;
        // Standing on the bed, 14 units tall, as the flange, wall and edge always were.
        EXPECT_NEAR(t3dtest::admeshStatistic(r.text, "Min Y"), 0.0, 1e-4) << r.text;
        EXPECT_NEAR(t3dtest::admeshStatistic(r.text, "Max Y"), 14.0, 1e-4) << r.text;
    }
}
