// Every product of the design import, made from small drawings that used to give unsound solids
// (a sliver from a line, walls back to back, a hair-loop where a curve almost closes), checked edge
// by edge: each piece a closed solid whose edges are used equally often in each direction.
// Stacking reads footprints, which are made without GL, so these need no context.
#include <gtest/gtest.h>

#include "booleankit/CorkBooleans.h"
#include "model/SR3DmergeTriangles.h"
#include "shapes/SR3Dshapes.h"
#include "shapes/TrazioFileImport.h"
#include "tests/shapes/TestScene.h"
#include "tests/support/MeshEdges.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Kind = TrazioFileImport::SFTYPE;


const struct {
    const char* file;
    bool fills;        // false: nothing to fill, so no product at all
    int touchPoints;   // vertical lines where the filled region touches itself (plain extrusion)
} kSoundSolidsDrawings[] = { { "shapes/lines-far.svg", false, 0 },  { "shapes/pentagram.svg", true, 5 },
                  { "shapes/near-closed.svg", true, 0 }, { "shapes/zigzag.svg", true, 0 },
                  { "shapes/letter.svg", true, 0 } };

class shapes_sound_solids : public ::testing::Test {
protected:
    bool importAs(Kind kind, const std::string& file)
    {
        scene.pool = SR3DmeshPool();
        scene.root = SR3DsceneModelGroup();
        return TrazioFileImport().import(kind, &scene, file_types::FT_SVG, t3dtest::fixture(file), { 2, 5, 0 }, 0,
                                         scene.bed, true, false, false);
    }

    // The pool's meshes as the pieces the builders wrote: a run of weld-flagged meshes is one piece.
    std::vector<std::vector<float>> pieces() const
    {
        std::vector<std::vector<float>> out;
        bool inRun = false;
        for (const SR3Dmesh& m : scene.pool.meshList) {
            if (!(inRun && m.welded))
                out.emplace_back();
            t3dtest::appendMeshTriangles(m, out.back());
            inRun = m.welded;
        }
        return out;
    }

    shapetest::TestScene scene;
};

}  // namespace

TEST_F(shapes_sound_solids, everyProductOfEveryDrawingIsSoundOrAbsent)
{
    for (const auto& d : kSoundSolidsDrawings) {
        for (const auto& k : shapetest::kProductKinds) {
            const std::string what = std::string(d.file) + " as " + k.name;
            const bool built = importAs(k.kind, d.file);
            // A stencil's frame is a plate even where the drawing cuts nothing out of it.
            if (!d.fills && k.kind != TrazioFileImport::SF_STENCIL) {
                EXPECT_FALSE(built) << what;
                EXPECT_TRUE(scene.pool.meshList.empty()) << what;
                EXPECT_TRUE(scene.root.models.empty()) << what;
                continue;
            }
            ASSERT_TRUE(built) << what;
            const auto all = pieces();
            ASSERT_FALSE(all.empty()) << what;
            for (size_t i = 0; i < all.size(); ++i) {
                const t3dtest::MeshEdgeReport r = t3dtest::checkMeshEdges(all[i]);
                EXPECT_TRUE(r.sound()) << what << ", piece " << i << ": " << r.describe();
                EXPECT_GT(r.volume, 0.0) << what << ", piece " << i << ": " << r.describe();
            }
        }
    }
}

TEST_F(shapes_sound_solids, lobesTouchingAtACornerGetCornersOfTheirOwn)
{
    for (const auto& d : kSoundSolidsDrawings) {
        if (!d.fills)
            continue;
        ASSERT_TRUE(importAs(TrazioFileImport::SF_EXTRUDE, d.file)) << d.file;
        size_t crowded = 0;
        for (const auto& piece : pieces())
            crowded += t3dtest::checkMeshEdges(piece).crowded;
        // Where two points of the star meet, the walls of both would share one upright edge;
        // each point has its own corner there, a hair apart.
        EXPECT_EQ(crowded, 0u) << d.file << " touches itself at " << d.touchPoints << " corners";
    }
}

TEST_F(shapes_sound_solids, eachExtrusionUnitesWithAnOverlappingCube)
{
    const SR3Dmesh cube = SR3Dshapes::cuboid({ 5, 1, 5 }, { 6, 6, 6 }, 1, 0xffffffff, false);
    std::vector<float> cubeSoup;
    t3dtest::appendMeshTriangles(cube, cubeSoup);
    const CorkTriMeshHolder cubeMesh = SR3DmergeTriangles::convertToCorkMesh(cubeSoup, 0.0f, 1.0f);
    ASSERT_GT(cubeMesh.triangleCount(), 0u);
    for (const auto& d : kSoundSolidsDrawings) {
        // The star's points lie a hair apart where they meet: the kit takes no solid that (nearly)
        // meets itself.
        if (!d.fills || d.touchPoints > 0)
            continue;
        ASSERT_TRUE(importAs(TrazioFileImport::SF_EXTRUDE, d.file)) << d.file;
        ASSERT_EQ(scene.root.models.size(), 1u) << d.file;
        std::vector<float> soup;
        SR3DmergeTriangles::meshTriangles(scene.root.models[0], &scene.pool, CIwFMat::g_Identity, soup, false, false,
                                          false, false, 0, 0, { 0, 0, 0 });
        const CorkTriMeshHolder design = SR3DmergeTriangles::convertToCorkMesh(soup, 0.0f, 1.0f);
        const CorkTriMeshHolder united = SR3DmergeTriangles::booleanPair(design.get(), cubeMesh.get(), 0);
        EXPECT_GT(united.triangleCount(), 0u) << d.file;
    }
}

TEST_F(shapes_sound_solids, drawingsThatFloodTheTessellatorImportSmallOrFail)
{
    // A flag drawing whose damaged number token draws a line millions of units long, followed by
    // dozens of short moves on it; and a star of 701 points each joined to the point half way
    // round. Unbounded, the first took seconds and wrote millions of vertices, the second minutes.
    const struct {
        const char* file;
        bool builds;
    } drawings[] = { { "shapes/slow-cookie-cutter.svg", true }, { "shapes/star-burst.svg", false } };
    for (const auto& d : drawings) {
        for (const auto& k : shapetest::kProductKinds) {
            const std::string what = std::string(d.file) + " as " + k.name;
            const bool built = importAs(k.kind, d.file);
            size_t vertices = 0;
            for (const SR3Dmesh& m : scene.pool.meshList)
                vertices += m.verts.size();
            if (!built) {
                EXPECT_EQ(vertices, 0u) << what;
                EXPECT_TRUE(scene.root.models.empty()) << what;
            }
            if (!d.builds) {
                EXPECT_FALSE(built) << what;
                continue;
            }
            EXPECT_LT(vertices, 20000u) << what;
        }
    }
}
