// The picture of each print bed: rendered off screen at 256 x 256, decoded into the job's bed
// thumbnail and uploaded as its tile's texture.
#include <filesystem>
#include <string>
#include <vector>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "printing/PrintBedButtonThumbnail.h"
#include "tests/graphics/GlFixture.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

class scene_bed_thumbnails : public t3dtest::GlTest {
protected:
    scenetest::SceneRig rig;

    // Bytes R, G, B, A of one pixel of a thumbnail's image.
    static CIwColour pixel(SDL_Surface* rgba, int x, int y)
    {
        const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        return { p[0], p[1], p[2], p[3] };
    }
    // How many pixels of the image are not the white ground.
    static int modelPixels(SDL_Surface* rgba)
    {
        int n = 0;
        for (int y = 0; y < rgba->h; ++y)
            for (int x = 0; x < rgba->w; ++x)
                n += pixel(rgba, x, y).a != 0 ? 1 : 0;
        return n;
    }
    static void save(SDL_Surface* image, const std::string& name)
    {
        const std::string folder = t3dtest::binaryDir() + "/test-output/scene";
        std::filesystem::create_directories(folder);
        EXPECT_EQ(IMG_SavePNG(image, (folder + "/" + name).c_str()), 0);
    }
};

TEST_F(scene_bed_thumbnails, eachBedShowsOnlyItsOwnModels)
{
    // A tall tower and a flat slab far apart: two beds.
    rig.addBox({ 4, 20, 4 }, { -40, 0, 0 }, false);
    rig.addBox({ 20, 3, 12 }, { 30, 0, 20 }, false);
    rig.scene.printMode = true;
    ASSERT_EQ(rig.scene.packModelsInToBeds(), 2u);

    PrintBedButtonThumbnail beds[2];
    int shown[2] = { 0, 0 };
    float aspect[2] = { 0, 0 };
    for (unsigned bed = 0; bed < 2; ++bed) {
        PrintBedButtonThumbnail& thumbnail = beds[bed];
        ASSERT_TRUE(rig.scene.renderBedThumbnail(thumbnail, bed)) << "bed " << bed;
        ASSERT_FALSE(thumbnail.IsEmpty());
        SDL_Surface* image = thumbnail.surface();
        EXPECT_EQ(image->w, 256);
        EXPECT_EQ(image->h, 256);

        // The texture is made once and has the image's size.
        const unsigned texture = thumbnail.texture();
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(thumbnail.Upload(), texture);
        GLint width = 0, height = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(width, 256);
        EXPECT_EQ(height, 256);

        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ABGR8888, 0);
        ASSERT_NE(rgba, nullptr);
        // The ground is clear, so the tile that shows the picture gives it the theme's ground.
        EXPECT_EQ(pixel(rgba, 2, 2).a, 0) << "clear ground";
        EXPECT_EQ(pixel(rgba, 128, 128).a, 255) << "the bed's model is framed";
        shown[bed] = modelPixels(rgba);
        // The extent of the model on the picture: taller than wide for the tower only.
        int left = 256, right = -1, top = 256, bottom = -1;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                if (pixel(rgba, x, y).a != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        aspect[bed] = float(bottom - top + 1) / float(right - left + 1);
        save(image, "bed_thumbnail_" + std::to_string(bed) + ".png");
        SDL_FreeSurface(rgba);
    }
    EXPECT_GT(shown[0], 2000);
    EXPECT_GT(shown[1], 2000);
    EXPECT_GT(aspect[0], 1.5f) << "bed 0 shows the tower";
    EXPECT_LT(aspect[1], 1.0f) << "bed 1 shows the slab";
    EXPECT_FALSE(beds[0].sharesImageWith(beds[1]));
}

TEST_F(scene_bed_thumbnails, undecodableBufferLeavesTheThumbnailEmpty)
{
    rig.addBox({ 5, 5, 5 }, {}, false);
    ASSERT_EQ(rig.scene.packModelsInToBeds(), 1u);
    PrintBedButtonThumbnail thumbnail;
    ASSERT_TRUE(rig.scene.renderBedThumbnail(thumbnail, 0));
    ASSERT_FALSE(thumbnail.IsEmpty());
    const std::string junk(600, 'x');
    EXPECT_FALSE(thumbnail.OpenFromBuffer(junk.data(), int(junk.size())));
    EXPECT_TRUE(thumbnail.IsEmpty());
    EXPECT_EQ(thumbnail.texture(), 0u) << "the old texture goes with the old image";
    EXPECT_EQ(thumbnail.Upload(), 0u);
    EXPECT_FALSE(rig.scene.printMode) << "the scene's mode is left as it was";
}

}  // namespace
