// Drawings made in small units, through every product. Each product either makes closed solids
// (checked by admesh and by counting edge uses exactly) or adds nothing and says why; a cookie
// cutter is always made of a drawing that encloses an area, enlarged to a usable width.
#include <gtest/gtest.h>

#include <algorithm>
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

struct Drawing {
    const char* name;
    const char* shapes;  // the SVG elements
    bool enclosesArea;
};

const Drawing kSmallDrawingsDrawings[] = {
    { "1 x 1 square", R"(<rect x="0" y="0" width="1" height="1"/>)", true },
    { "3 x 1 rectangle", R"(<rect x="0" y="0" width="3" height="1"/>)", true },
    { "0.5 x 0.2 rectangle", R"(<rect x="0" y="0" width="0.5" height="0.2"/>)", true },
    { "small circle", R"(<circle cx="1" cy="1" r="0.8"/>)", true },
    { "thin line", R"(<line x1="0" y1="0" x2="3" y2="0"/>)", false },
};

std::string svgOf(const Drawing& d)
{
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="3" height="1">)") + d.shapes + "</svg>";
}

}  // namespace

TEST(shapes_small_drawings, everyProductIsSoundOrRefusedWithAReason)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    t3dtest::TempDir dir;
    for (const Drawing& d : kSmallDrawingsDrawings) {
        const std::string file = dir.write("small.svg", svgOf(d));
        for (const auto& k : shapetest::kProductKinds) {
            const std::string what = std::string(d.name) + " as " + k.name;
            shapetest::TestScene scene;
            TrazioFileImport importer;
            const bool built = importer.import(k.kind, &scene, file_types::FT_SVG, file,
                                               TrazioFileImport::kDesignOffset, 0, scene.bed, true, false, false);
            if (k.kind == TrazioFileImport::SF_COOKIECUTTER) {
                EXPECT_EQ(built, d.enclosesArea) << what;
            }
            if (!built) {
                // Nothing half made, and a message that tells what is wrong with the drawing, not
                // that the file could not be opened.
                EXPECT_TRUE(scene.pool.meshList.empty()) << what;
                EXPECT_TRUE(scene.root.models.empty()) << what;
                EXPECT_STREQ(importer.messageKey(file_types::FT_SVG), TrazioFileImport::kNoSolidKey) << what;
                continue;
            }
            // Each piece a closed solid of its own: set apart upwards (heights are whole quarters,
            // so the move is exact) for admesh, counted exactly piece by piece.
            const auto all = shapetest::pieces(scene.pool);
            ASSERT_FALSE(all.empty()) << what;
            std::vector<SR3Dmesh> apart;
            for (size_t i = 0; i < all.size(); ++i) {
                std::vector<float> soup;
                for (const SR3Dmesh* m : all[i]) {
                    t3dtest::appendMeshTriangles(*m, soup);
                    apart.push_back(*m);
                    apart.back().translateVerts({ 0, 1024.0f * float(i), 0 });
                }
                const t3dtest::MeshEdgeReport edges = t3dtest::checkMeshEdges(soup);
                EXPECT_TRUE(edges.sound()) << what << ", piece " << i << ": " << edges.describe();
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
            EXPECT_GT(r.volume, 0.0) << what;
        }
    }
}

// The cutter of a drawing made in small units follows its outline at a usable width: its wall
// leaves an opening where the outline is, and the drawing's proportions are kept.
TEST(shapes_small_drawings, cutterOfASmallRectangleIsEnlargedWithAnOpening)
{
    t3dtest::TempDir dir;
    const std::string file = dir.write("small.svg", svgOf(kSmallDrawingsDrawings[1]));
    shapetest::TestScene scene;
    ASSERT_TRUE(TrazioFileImport().import(TrazioFileImport::SF_COOKIECUTTER, &scene, file_types::FT_SVG, file,
                                          TrazioFileImport::kDesignOffset, 0, scene.bed, true, false, false));
    // The blade's top (14 units up) follows the outline enlarged ten times, 30 by 10: its corners
    // stand out by the half width 0.10625 along the diagonals. Nothing of it stands in the opening.
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    bool inOpening = false;
    for (const SR3Dmesh& m : scene.pool.meshList)
        for (const CIwFVec3& v : m.verts) {
            if (v.y != 14.0f)
                continue;
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minZ = std::min(minZ, v.z);
            maxZ = std::max(maxZ, v.z);
            inOpening = inOpening || (std::fabs(v.x) < 14.0f && std::fabs(v.z) < 4.0f);
        }
    const float corners = 2.0f * 0.10625f * std::sqrt(0.5f);
    EXPECT_NEAR(maxX - minX, 30.0f + corners, 0.01f);
    EXPECT_NEAR(maxZ - minZ, 10.0f + corners, 0.01f);
    EXPECT_FALSE(inOpening);
}
