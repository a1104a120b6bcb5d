/*
 * Draws small square models in a GL window and compares the outcome with known pixels, recorded
 * draw calls or values left in the models and the pool. Models refer to pool meshes by index, so
 * the first square a test makes is mesh 0. Pixel checks read the window after a render, while draw
 * checks take the calls gathered so far, which empties the recording for the next step. Texture
 * checks rely on the order of loading, as it decides the indices.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "graphics/DrawRecorder.h"
#include "model/SR3DsceneModelGroup.h"
#include "tests/graphics/GlFixture.h"
#include "tests/model/ModelTestUtil.h"
#include "tests/support/TempDir.h"

namespace {

// Models are placed in window pixels: the projection maps x right and y down over the window.
class model_draw : public t3dtest::GlTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the calls below change GL state and need a current context.
        t3dtest::GlTest::SetUp();
        SR3D::SetOrtho(0.0f, float(kWidth), float(kHeight), 0.0f, -100.0f, 100.0f);
        SR3D::LightingOff();
        // Drops alerts left by earlier work, so that a test that expects none sees only its own.
        gfx::AlertSink::takeRecords();
    }
    // A square model covering [x, x + 10) x [y, y + 10) pixels.
    SR3DsceneModel squareAt(float x, float y)
    {
        pool.appendMesh(modeltest::square(x, y, x + 10, y + 10));
        return SR3DsceneModel(unsigned(pool.meshList.size() - 1), &pool);
    }
    SR3DmeshPool pool;
    CIwFMat view;
};

// Counts its calls and draws nothing, so recorded draws come from the model's mesh alone.
struct MarkingDisplay : SR3DsceneModelDisplayObject {
    int calls = 0;
    void render(SR3DsceneModel&, SR3DmeshPool*, CIwFMat&, CIwFMat&, bool, CIwMaterial*, IwGxPrimType,
                unsigned) override
    {
        ++calls;
    }
};

}  // namespace

TEST_F(model_draw, meshDrawsInItsMaterialColour)
{
    SR3DsceneModel model = squareAt(10, 10);
    // Packed colours hold red in the lowest byte and alpha in the highest.
    model.material.ambient = 0xff0000ff;  // red
    model.render(&pool, view, view, false, 0, true, nullptr, IW_GX_TRI_LIST, 0);
    EXPECT_EQ(t3dtest::readPixel(15, 15), (CIwColour { 255, 0, 0, 255 }));
    EXPECT_EQ(t3dtest::readPixel(40, 40), (CIwColour { 0, 0, 0, 255 }));
}

TEST_F(model_draw, wireframeEdgeListIsBuiltOnceAndEmptyMeshesDrawNothing)
{
    SR3Dmesh mesh;
    mesh.verts = { { 10, 10, 0 }, { 40, 10, 0 }, { 10, 40, 0 }, { 40, 40, 0 } };
    mesh.indices = { 0, 1, 2, 2, 1, 3 };
    mesh.drawCount = 6;
    gfx::ScopedDrawRecording recording;
    mesh.render(IW_GX_LINE_LIST);
    // Each triangle gives its three sides as index pairs. The side shared by both, 1-2, is listed
    // twice, once each way: 6 sides x 2 ends = 12 indices.
    EXPECT_EQ(mesh.edges, (std::vector<uint32_t> { 0, 1, 1, 2, 2, 0, 2, 1, 1, 3, 3, 2 }));
    EXPECT_EQ(mesh.edgeCount, 12);
    mesh.indices = { 0, 1, 3, 0, 3, 2 };  // a cached list is not rebuilt
    mesh.render(IW_GX_LINE_LIST);
    EXPECT_EQ(mesh.edges[2], 1u);
    auto draws = recording.take();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_LINES));
    EXPECT_EQ(draws[0].count, 12);
    EXPECT_EQ(draws[1].count, 12);

    mesh.drawCount = 0;
    mesh.render(IW_GX_TRI_LIST);
    EXPECT_TRUE(recording.take().empty());
    // A draw count past the index list is cut to what exists.
    mesh.drawCount = 600;
    mesh.render(IW_GX_TRI_LIST);
    draws = recording.take();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 6);
}

TEST_F(model_draw, colourIdPickingReadsTheModelIndexAtItsCentre)
{
    SR3DsceneModelGroup list;
    for (float x : { 2.0f, 22.0f, 42.0f }) {
        SR3DsceneModel m = squareAt(x, 20);
        list.append(m);
    }
    // A deleted model keeps its place in the list, so the third square still answers to id 2.
    list.models[1].deleted = 1;
    pool.meshList[2].colours.assign(6, 0xffffffffu);  // vertex colours must not leak into ids
    // State a previous frame may have left on: none of it may disturb the ids.
    SR3D::LightingOn();
    glEnable(GL_BLEND);
    glEnable(GL_DITHER);
    glEnable(GL_TEXTURE_2D);
    list.renderTouch(&pool, view, false, 0, false);
    const auto id = [](int x, int y) {
        return SR3DsceneModelGroup::modelFromPickingColour(t3dtest::readPixel(x, y).Get());
    };
    // Compared as an exact colour: an id survives only if no blending, dithering, light or texture
    // alters a single bit.
    EXPECT_EQ(t3dtest::readPixel(7, 25), CIwColour::fromPacked(SR3DsceneModelGroup::pickingColour(0)));
    EXPECT_EQ(id(7, 25), 0);
    EXPECT_EQ(id(27, 25), -1);  // deleted: the background shows
    EXPECT_EQ(id(47, 25), 2);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));  // the caller's state comes back

    // The selected model can be left out so that what lies under a drag shows through.
    list.models[2].selected = 1;
    // Wipes the ids of the first pass, so that pixel (47, 25) can show only what the second pass
    // draws.
    SR3D::Clear(GL_COLOR_BUFFER_BIT);
    list.renderTouch(&pool, view, false, 0, true);
    EXPECT_EQ(id(47, 25), -1);
    EXPECT_EQ(id(7, 25), 0);

    // The colour pass names the model; the triangle pick then finds the triangle under the point.
    touchObject hit;
    // Brings the centre of the third square, (47, 25), onto the view axis at a distance of 10.
    const CIwFMat camera = CIwFMat::translation({ -47, -25, -10 });
    // At view distance 800 and depth 10 the point lies 40 x 10 / 800 = 0.5 units beside the centre
    // and 0.2 above or below it. That is off both diagonals, so it falls inside one triangle and
    // not on their shared side.
    ASSERT_TRUE(list.touchMesh({ 40, -16 }, hit, 2, &pool, const_cast<CIwFMat&>(camera), -800.0f));
    EXPECT_EQ(hit.modelIndex, 2);
    EXPECT_EQ(hit.partIndex, 2u);
    EXPECT_EQ(hit.firstVertex, 0);
}

TEST_F(model_draw, supportMeshesDrawOnlyForBedsAndDisplayObjectsDrawToo)
{
    SR3DsceneModel model = squareAt(10, 10);
    pool.meshList[0].support = true;
    auto display = std::make_shared<MarkingDisplay>();
    model.displayObject = display;
    model.bedIndex = 2;
    gfx::ScopedDrawRecording recording;
    // Not drawn for a bed: the support mesh is left out, yet the display object is still called.
    model.render(&pool, view, view, false, 0, false, nullptr, IW_GX_TRI_LIST, 0);
    EXPECT_TRUE(recording.take().empty());
    EXPECT_EQ(display->calls, 1);
    model.render(&pool, view, view, true, 2, false, nullptr, IW_GX_TRI_LIST, 0);
    EXPECT_EQ(recording.take().size(), 1u);
    model.render(&pool, view, view, true, 1, false, nullptr, IW_GX_TRI_LIST, 0);
    EXPECT_TRUE(recording.take().empty());
    // Three renders but two calls: drawing for bed 1 passes over a model that stands on bed 2.
    EXPECT_EQ(display->calls, 2);
}

TEST_F(model_draw, snapMarkerScaleFollowsThePointer)
{
    SR3DsceneModel model = squareAt(0, 0);
    snapPoint point;
    point.frame.origin = { 0, 0, 0 };
    model.snapPoints = { point, point };
    model.snapPoints[1].frame.origin = { 10, 0, 0 };  // 100 pixels from the pointer below
    // At depth 80 the second point, 10 units to the side, lands 100 pixels away, which is 10
    // pixels per unit.
    const CIwFMat camera = CIwFMat::translation({ 0, 0, -80 });
    CIwFVec2 pointer { 0, 0 };
    std::vector<snapPoint> gathered;
    auto material = std::make_shared<CIwMaterial>();
    model.renderSnapPoints(&pool, view, const_cast<CIwFMat&>(camera), true, pointer, false, 4, gathered,
                           material.get(), false, false);
    ASSERT_EQ(gathered.size(), 2u);
    EXPECT_EQ(model.snapPoints[0].markerScale, 3.0f);
    EXPECT_EQ(model.snapPoints[1].markerScale, 1.0f);
    // The gathered copy carries its own scale, 1/3, while the model's point under the pointer
    // holds 3.
    EXPECT_FLOAT_EQ(gathered[0].markerScale, 1.0f / 3.0f);
    EXPECT_EQ(gathered[1].candidateModel, 4);
    EXPECT_EQ(gathered[1].candidatePoint, 1);
    EXPECT_NEAR(gathered[1].screenPosition.x, 100.0f, 1e-3f);
}

TEST_F(model_draw, texturesLoadOnceAndUnreadableFilesRaiseNoAlert)
{
    t3dtest::TempDir a, b;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(image, nullptr);
    SDL_FillRect(image, nullptr, SDL_MapRGBA(image->format, 0, 255, 0, 255));
    ASSERT_EQ(IMG_SavePNG(image, a.file("wood.png").c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(image, b.file("wood.png").c_str()), 0);
    SDL_FreeSurface(image);

    EXPECT_EQ(pool.loadTexture(a.path(), "wood.png", nullptr), 0);
    EXPECT_EQ(pool.loadTexture(a.path(), "wood.png", nullptr), 0);
    // The same file name in another directory is another texture, so it gets a new index.
    EXPECT_EQ(pool.loadTexture(b.path(), "wood.png", nullptr), 1);
    ASSERT_EQ(pool.textures.size(), 2u);
    EXPECT_EQ(pool.materials.size(), 2u);
    EXPECT_GT(pool.textureGlName(0), 0);
    EXPECT_EQ(pool.textureGlName(5), -1);

    // A file that cannot be read still takes a slot, without texels, so later indices count it.
    EXPECT_EQ(pool.loadTexture(a.path(), "missing.png", nullptr), 2);
    EXPECT_FALSE(pool.textures[2]->HasTexels());
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());

    EXPECT_EQ(pool.loadTexture("scene", "copy.png", pool.textures[0].get()), 3);
    EXPECT_EQ(pool.textures[3]->GetWidth(), 4u);
    // The lookup goes by name alone. Both 0 and 1 are called wood.png, and the first one wins.
    EXPECT_EQ(pool.getTextureRefByName("wood.png"), 0);
    EXPECT_EQ(pool.getTextureRefByName("oak.png"), -1);

    pool.appendMesh(modeltest::square(0, 0, 1, 1));
    pool.meshList[0].material.textureName = "copy.png";
    // Meshes name their texture; this call turns a matching name into the index used from then on.
    pool.setMaterialTexturesByName("copy.png", 3);
    EXPECT_EQ(pool.meshList[0].material.textureIndex, 3);
}
