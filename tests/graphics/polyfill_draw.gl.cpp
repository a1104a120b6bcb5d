// The filler with a raster of its own, drawn on screen as one textured quad.
#include <vector>

#include <gtest/gtest.h>

#include "graphics/DrawRecorder.h"
#include "graphics/polyFill.h"
#include "tests/graphics/GlFixture.h"

namespace {

class graphics_polyfill_draw : public t3dtest::GlTest {};

const CIwColour kRed { 255, 0, 0, 255 };
const CIwColour kBlack { 0, 0, 0, 255 };

}  // namespace

TEST_F(graphics_polyfill_draw, ownedRasterIsDrawnAsQuadAtItsScreenPosition)
{
    polyFill filler(32, 32);
    ASSERT_TRUE(filler.getTexture() && filler.getTexture()->IsUploaded());
    filler.clear();
    std::vector<float> square { 1, 0, 0, 1, 16, 0, 1, 16, 16, 1, 0, 16, 1, 0, 0 };
    filler.polyPolysub(square.data(), int(square.size()));
    gfx::ScopedDrawRecording recording;
    filler.render(CIwFVec2(8, 4), CIwFVec2(32, 32), 0xFF0000FFu);  // red in R, G, B, A byte order

    const std::vector<gfx::RecordedDraw> draws = recording.take();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_QUADS));
    EXPECT_TRUE(draws[0].screenSpace);
    EXPECT_EQ(draws[0].vertices, (std::vector<std::array<float, 3>> { { 8, 4, 0 }, { 8, 36, 0 }, { 40, 36, 0 }, { 40, 4, 0 } }));
    EXPECT_EQ(draws[0].uvs, (std::vector<std::array<float, 2>> { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } }));

    // Raster pixel (x, y) shows at screen (8 + x, 4 + y): lines 1..15, columns 0..15 are filled.
    EXPECT_EQ(t3dtest::readPixel(8 + 8, 4 + 8), kRed);
    EXPECT_EQ(t3dtest::readPixel(8 + 24, 4 + 8), kBlack);
    EXPECT_EQ(t3dtest::readPixel(8 + 8, 4 + 24), kBlack);

    // A second pass after clear draws only what it records; unfilled pixels are transparent.
    SR3D::SetColClear(0, 0, 255, 255);
    SR3D::Clear(GL_COLOR_BUFFER_BIT);
    filler.clear();
    std::vector<float> right { 1, 16, 0, 1, 32, 0, 1, 32, 16, 1, 16, 16, 1, 16, 0 };
    filler.polyPolysub(right.data(), int(right.size()));
    filler.render(CIwFVec2(8, 4), CIwFVec2(32, 32), 0xFF0000FFu);
    EXPECT_EQ(t3dtest::readPixel(8 + 24, 4 + 8), kRed);
    EXPECT_EQ(t3dtest::readPixel(8 + 8, 4 + 8), (CIwColour { 0, 0, 255, 255 }));
    SR3D::SetMaterial(nullptr);
    glDisable(GL_BLEND);
}
