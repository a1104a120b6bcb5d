// Image files become lithophanes and reliefs in a scene: sizes per kind, the alpha composite,
// failures that leave the scene as it was, and the texture kept alive for the display material.
#include <cmath>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "shapes/LithophaneImport.h"
#include "tests/shapes/ImageFixtures.h"
#include "tests/shapes/TestScene.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using shapetest::greyImage;
using shapetest::ImageFile;
using shapetest::RgbaImage;
using shapetest::TestScene;

namespace {

class shapes_lithophane_import : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.footprints = false;
        gfx::AlertSink::takeRecords();
    }

    // A horizontal ramp from black to white, so every field reaches its full height range.
    std::string ramp(const std::string& name, unsigned w, unsigned h, ImageFile kind = ImageFile::PngNoAlpha)
    {
        const RgbaImage image = greyImage(w, h, [w](unsigned c, unsigned) { return int(c * 255 / (w - 1)); });
        const std::string path = dir.file(name);
        EXPECT_TRUE(shapetest::writeImage(path, image, kind));
        return path;
    }

    bool run(LithophaneImport::LITYPE kind, const std::string& path, bool fit = false)
    {
        return LithophaneImport().import(kind, &scene, path, 0, scene.bed, fit);
    }

    const SR3Dmesh& onlyMesh()
    {
        EXPECT_EQ(scene.pool.meshList.size(), 1u);
        return scene.pool.meshList.back();
    }

    void expectUnchanged()
    {
        EXPECT_TRUE(scene.pool.meshList.empty());
        EXPECT_TRUE(scene.root.models.empty());
        EXPECT_TRUE(scene.undoRecords.empty());
        EXPECT_EQ(scene.material.GetTexture(), nullptr);
    }

    gfx::ScopedAlertScript alerts;
    t3dtest::TempDir dir;
    TestScene scene;
};

}  // namespace

TEST_F(shapes_lithophane_import, flatKindIsTenPixelsAMillimetreFromTheReducedImage)
{
    ASSERT_TRUE(run(LithophaneImport::LI_FLAT, ramp("ramp.png", 1000, 500)));
    const SR3Dmesh& mesh = onlyMesh();
    EXPECT_EQ(mesh.idType, uint32_t(SR3Dmesh::ID_IMAGE_FLAT));
    // Size (100, 3, 50) over the 500 x 250 reduction: cells of 0.2, the field spanning 499 of them.
    EXPECT_EQ(mesh.verts.size(), size_t(12 * 499 * 249 + 12 * 499 + 12 * 249));
    EXPECT_NEAR(mesh.box.min.x, -50, 1e-4);
    EXPECT_NEAR(mesh.box.max.x, -50 + 499 * 0.2, 1e-3);
    EXPECT_NEAR(mesh.box.min.z, -25, 1e-4);
    EXPECT_NEAR(mesh.box.max.z, -25 + 249 * 0.2, 1e-3);
    EXPECT_NEAR(mesh.box.max.y, 3, 1e-5);
    // Invert on: the black left edge is the thickest, the white right edge 0.7 thin.
    EXPECT_NEAR(mesh.verts[0].y, 3, 1e-5);
    float rightEdge = 0;
    for (const CIwFVec3& v : mesh.verts)
        if (std::fabs(v.x - mesh.box.max.x) < 1e-4f)
            rightEdge = std::max(rightEdge, v.y);
    EXPECT_NEAR(rightEdge, 0.7, 0.02);

    ASSERT_EQ(scene.root.models.size(), 1u);
    EXPECT_EQ(scene.selectedCount(), 1u);
    EXPECT_EQ(scene.undoRecords, std::vector<std::string> { "ur_create" });
    // The display material keeps pointing at a live texture.
    ASSERT_NE(scene.keptTexture, nullptr);
    EXPECT_EQ(scene.material.GetTexture(), scene.keptTexture.get());
    EXPECT_EQ(scene.keptTexture->GetWidth(), 1000u);
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}

TEST_F(shapes_lithophane_import, reliefRisesWithTheRedByte)
{
    ASSERT_TRUE(run(LithophaneImport::LI_ELEVATION, ramp("ramp.png", 1000, 500)));
    const SR3Dmesh& mesh = onlyMesh();
    EXPECT_EQ(mesh.idType, uint32_t(SR3Dmesh::ID_IMAGE_RELIEF));
    EXPECT_NEAR(mesh.box.min.x, -50, 1e-4);
    EXPECT_NEAR(mesh.box.min.z, -25, 1e-4);
    EXPECT_NEAR(mesh.box.max.y, 15, 1e-4);
    // The black column stands at the base height 3, the white one at 15; in between the first row
    // rises from cell to cell (the third corner of each cell's first triangle is its top right).
    EXPECT_NEAR(mesh.verts[0].y, 3, 1e-5);
    float previous = 0;
    for (size_t cell = 0; cell < 499; cell += 50) {
        const float y = mesh.verts[cell * 6 + 2].y;
        EXPECT_GT(y, previous) << cell;
        previous = y;
    }
    EXPECT_NEAR(mesh.verts[498 * 6 + 2].y, 15, 0.05);
}

TEST_F(shapes_lithophane_import, fittingScalesFlatKindsToTheBed)
{
    // Bed 200 x 200 x 180, box 100 x 3 x 50: the factor 2 comes from the width.
    ASSERT_TRUE(run(LithophaneImport::LI_FLAT, ramp("ramp.png", 1000, 500), true));
    const SR3Dmesh& mesh = onlyMesh();
    EXPECT_NEAR(mesh.box.min.x, -100, 1e-3);
    EXPECT_NEAR(mesh.box.min.z, -50, 1e-3);
    EXPECT_NEAR(mesh.box.max.y, 3, 1e-5);
}

TEST_F(shapes_lithophane_import, tubesKeepRadiusFortyAndTheImageAspect)
{
    struct Case {
        LithophaneImport::LITYPE kind;
        float arc;
    };
    const std::string path = ramp("ramp.png", 400, 200);
    for (const Case k : { Case { LithophaneImport::LI_TUBE, 6.2831855f }, Case { LithophaneImport::LI_HALFTUBE, 3.1415927f },
                          Case { LithophaneImport::LI_THIRDTUBE, 2.0941856f },
                          Case { LithophaneImport::LI_QUARTERTUBE, 1.5707964f } }) {
        SCOPED_TRACE(int(k.kind));
        scene.pool.meshList.clear();
        ASSERT_TRUE(run(k.kind, path, true));  // fitting does not scale tubes
        const SR3Dmesh& mesh = scene.pool.meshList.back();
        EXPECT_EQ(mesh.idType, uint32_t(SR3Dmesh::ID_IMAGE_TUBE));
        EXPECT_NEAR(mesh.box.max.y, 40 * k.arc * 200 / 400, 1e-3);
        EXPECT_NEAR(mesh.box.min.y, 0, 1e-5);
        // Angle 0 holds the last (white, thinnest) column 0.7 outside radius 40; the full tube
        // closes on the first (black, thickest) one there.
        EXPECT_NEAR(mesh.box.max.x, k.kind == LithophaneImport::LI_TUBE ? 43 : 40.7, 0.05);
        EXPECT_GT(shapetest::signedVolume(mesh), 0);
    }
    EXPECT_NEAR(scene.pool.meshList.back().box.max.y, 31.416, 1e-3);
    scene.pool.meshList.clear();
    ASSERT_TRUE(run(LithophaneImport::LI_TUBE, path));
    EXPECT_NEAR(scene.pool.meshList.back().box.max.y, 125.66, 0.01);
}

TEST_F(shapes_lithophane_import, kindSixAndUnknownKindsBuildNothing)
{
    const std::string path = ramp("ramp.png", 40, 20);
    EXPECT_TRUE(run(LithophaneImport::LI_NONE, path));
    EXPECT_TRUE(run(static_cast<LithophaneImport::LITYPE>(9), path));
    EXPECT_TRUE(scene.pool.meshList.empty());
    EXPECT_TRUE(scene.root.models.empty());
    // The display material was loaded: its texture stays alive with the scene.
    EXPECT_EQ(scene.material.GetTexture(), scene.keptTexture.get());
}

TEST_F(shapes_lithophane_import, unreadableImagesFailThroughTheAlertSink)
{
    const RgbaImage image = greyImage(20, 10, [](unsigned c, unsigned) { return int(c * 10); });
    const std::string bmp = dir.file("picture.bmp");
    ASSERT_TRUE(shapetest::writeImage(bmp, image, ImageFile::Bmp));
    const std::string truncated = t3dtest::fixture("graphics/truncated.png");
    struct Case {
        const char* name;
        std::string path;
    };
    for (const Case& k : { Case { "missing", dir.file("missing.png") }, Case { "bmp", bmp },
                           Case { "truncated", truncated } }) {
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(run(LithophaneImport::LI_FLAT, k.path));
        expectUnchanged();
        const auto records = gfx::AlertSink::takeRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].title, "Load image error");
    }
}

TEST_F(shapes_lithophane_import, imagesTooThinForASolidFailCleanly)
{
    // 2000 x 3 reduces to 500 x 0 for the flat kinds and 500 x 0 for the tubes (limit 800 needs
    // two halvings as well): no solid, the material back on its earlier texture.
    const std::string thin = ramp("thin.png", 2000, 3);
    const std::string column = ramp("column.png", 2, 1);
    for (const auto kind : { LithophaneImport::LI_FLAT, LithophaneImport::LI_TUBE, LithophaneImport::LI_ELEVATION }) {
        SCOPED_TRACE(int(kind));
        EXPECT_FALSE(run(kind, thin));
        expectUnchanged();
        EXPECT_FALSE(run(kind, column));
        expectUnchanged();
    }
}

TEST_F(shapes_lithophane_import, uniformImageGivesAFlatPlate)
{
    const RgbaImage grey = greyImage(60, 40, [](unsigned, unsigned) { return 128; });
    const std::string path = dir.file("grey.png");
    ASSERT_TRUE(shapetest::writeImage(path, grey, ImageFile::PngNoAlpha));
    ASSERT_TRUE(run(LithophaneImport::LI_FLAT, path));
    const SR3Dmesh& mesh = onlyMesh();
    for (const CIwFVec3& v : mesh.verts)
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_NEAR(mesh.box.max.y, 0.7, 1e-6);
    EXPECT_NEAR(shapetest::signedVolume(mesh), 5.9 * 3.9 * 0.7, 1e-3);
}

TEST(shapes_lithophane_import_alpha, compositesOverWhite)
{
    struct Case {
        uint8_t r, g, b, a;
        uint8_t wantR, wantG, wantB;
    };
    const Case cases[] = {
        { 0, 0, 0, 255, 0, 0, 0 },            // opaque pixels keep their colour
        { 255, 255, 255, 255, 255, 255, 255 },
        { 128, 7, 200, 255, 128, 7, 200 },
        { 0, 90, 200, 0, 255, 255, 255 },     // transparent: white paper, the thinnest material
        { 0, 0, 0, 128, 127, 127, 127 },      // half-covered black: mid grey
        { 100, 100, 100, 51, 224, 224, 224 }, // (100 x 51 + 255 x 204) / 255 = 224
    };
    for (const Case& k : cases) {
        unsigned char texel[4] = { k.r, k.g, k.b, k.a };
        LithophaneImport::compositeOverWhite(texel, 4);
        EXPECT_EQ(texel[0], k.wantR);
        EXPECT_EQ(texel[1], k.wantG);
        EXPECT_EQ(texel[2], k.wantB);
        EXPECT_EQ(texel[3], k.a);
    }
    // A trailing partial group is left alone.
    unsigned char bytes[6] = { 0, 0, 0, 0, 9, 9 };
    LithophaneImport::compositeOverWhite(bytes, 6);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[4], 9);
}

TEST_F(shapes_lithophane_import, samePhotographWithOrWithoutAlphaGivesTheSameLithophane)
{
    RgbaImage image = greyImage(30, 20, [](unsigned c, unsigned r) { return int((c * 8 + r * 3) % 256); });
    const std::string opaque = dir.file("opaque.png"), withAlpha = dir.file("alpha.png");
    ASSERT_TRUE(shapetest::writeImage(opaque, image, ImageFile::PngNoAlpha));
    ASSERT_TRUE(shapetest::writeImage(withAlpha, image, ImageFile::Png));
    ASSERT_TRUE(run(LithophaneImport::LI_FLAT, opaque));
    ASSERT_TRUE(run(LithophaneImport::LI_FLAT, withAlpha));
    ASSERT_EQ(scene.pool.meshList.size(), 2u);
    EXPECT_EQ(scene.pool.meshList[0].verts, scene.pool.meshList[1].verts);
    EXPECT_TRUE(scene.keptTexture->HasAlpha());

    // A transparent pixel is white: with invert on it is as thin as the white ones.
    for (unsigned c = 0; c < 30; ++c)
        image.texels[(5 * 30 + c) * 4 + 3] = 0;
    image.texels[(5 * 30) * 4] = 0;
    const std::string holes = dir.file("holes.png");
    ASSERT_TRUE(shapetest::writeImage(holes, image, ImageFile::Png));
    ASSERT_TRUE(run(LithophaneImport::LI_FLAT, holes));
    const SR3Dmesh& mesh = scene.pool.meshList.back();
    // Row 5, column 0: the top triangles of cell (0, 5) start at it (two per cell, 29 cells a row).
    EXPECT_NEAR(mesh.verts[size_t(5 * 29 * 2) * 3].y, 0.7, 1e-5);
}

TEST_F(shapes_lithophane_import, jpegPhotographsAreAccepted)
{
    ASSERT_TRUE(run(LithophaneImport::LI_FLAT, ramp("ramp.jpg", 64, 32, ImageFile::Jpeg)));
    const SR3Dmesh& mesh = onlyMesh();
    EXPECT_NEAR(mesh.box.min.x, -3.2, 1e-4);
    EXPECT_NEAR(mesh.box.max.y, 3, 1e-4);
}

// A tube's height follows the picture's shape: a square photograph makes a full tube 251 tall,
// on a printer that builds 130. Fitted to the bed, such a tube is kept, made smaller or asked
// about, as the preferences say for models too large for the bed; made smaller, it keeps its
// wall (0.7 to 3 thick) and its radius shrinks until the tube fits. Before, it was always kept
// without a word.
TEST_F(shapes_lithophane_import, aTubeLargerThanTheBedIsKeptMadeSmallerOrAskedAbout)
{
    const std::string square = ramp("square.png", 200, 200);
    using TooLarge = LithophaneImport::TooLarge;
    struct Case {
        const char* what;
        CIwFVec3 bed;
        TooLarge action;
        bool answer;  // to the question, when asked
        int questions;
        bool smaller;
    };
    const Case cases[] = {
        { "kept", { 200, 130, 200 }, TooLarge::Keep, true, 0, false },
        { "made smaller", { 200, 130, 200 }, TooLarge::Resize, true, 0, true },
        { "asked, yes", { 200, 130, 200 }, TooLarge::Ask, true, 1, true },
        { "asked, no", { 200, 130, 200 }, TooLarge::Ask, false, 1, false },
        { "fits: nothing asked", { 200, 300, 200 }, TooLarge::Ask, true, 0, false },
        // The footprint is what is too large: 86 across on a bed 60 wide.
        { "too wide, made smaller", { 60, 400, 60 }, TooLarge::Resize, true, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.pool.meshList.clear();
        scene.bed = c.bed;
        int questions = 0;
        LithophaneImport importer;
        importer.whenTooLarge(c.action, [&] {
            ++questions;
            return c.answer;
        });
        ASSERT_TRUE(importer.import(LithophaneImport::LI_TUBE, &scene, square, 0, scene.bed, true));
        EXPECT_EQ(questions, c.questions);
        const SR3Dmesh& mesh = scene.pool.meshList.back();
        const CIwFVec3 extent = mesh.box.max - mesh.box.min;
        if (!c.smaller) {
            EXPECT_NEAR(extent.y, 40 * 6.2831855f, 0.01) << "the tube keeps its size";
            continue;
        }
        // Fits, and no smaller than it must be.
        EXPECT_LE(extent.x, c.bed.x);
        EXPECT_LE(extent.y, c.bed.y);
        EXPECT_LE(extent.z, c.bed.z);
        EXPECT_GT(std::max({ extent.x / c.bed.x, extent.y / c.bed.y, extent.z / c.bed.z }), 0.99f);
        // A square picture: the inner wall as tall as it is round.
        const float innerRadius = extent.y / 6.2831855f;
        // The wall keeps its thickness: 3 at its thickest, outside the inner radius.
        EXPECT_NEAR(mesh.box.max.x - innerRadius, 3.0f, 0.05f);
        EXPECT_GT(shapetest::signedVolume(mesh), 0);
    }
}
