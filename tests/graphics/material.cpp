// Material colour setters: channel scaling and which alpha each family keeps.
#include <array>

#include <gtest/gtest.h>

#include "graphics/CIwMaterial.h"

namespace {

std::array<float, 4> rgba(const float* c) { return { c[0], c[1], c[2], c[3] }; }

// Compares within 0.001, because a byte divided by 255 is rarely exact: 128 / 255 is 0.50196,
// written here as 0.502.
void materialExpectNear(const std::array<float, 4>& got, const std::array<float, 4>& want, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 0.001f) << what << " channel " << i;
}

}  // namespace

TEST(graphics_material, packedColoursKeepAlphaOnlyForDiffuse)
{
    CIwMaterial m;
    // Packed colours hold alpha in the top byte, then blue, green and red, so 0x80FF0000 is blue
    // at half alpha. The other three setters put alpha at 1, even for the emissive colour whose
    // packed alpha is 0.
    m.SetColDiffuse(0x80FF0000u);
    m.SetColAmbient(0x80FF0000u);
    m.SetColEmissive(0x000000FFu);
    m.SetColSpecular(0x1200FF00u);
    materialExpectNear(rgba(m.GetColDiffuse()), { 0, 0, 1, 0.502f }, "diffuse");
    materialExpectNear(rgba(m.GetColAmbient()), { 0, 0, 1, 1 }, "ambient");
    materialExpectNear(rgba(m.GetColEmissive()), { 1, 0, 0, 1 }, "emissive");
    materialExpectNear(rgba(m.GetColSpecular()), { 0, 1, 0, 1 }, "specular");
}

TEST(graphics_material, colourStructsAndBytes)
{
    CIwMaterial m;
    CIwColour c { 255, 51, 0, 102 };
    m.SetColAmbient(c);
    m.SetColSpecular(c);  // specular alpha is always 1
    // Unlike the packed form, separate bytes keep their alpha, here 0.
    m.SetColEmissive(0, 255, 0, 0);
    materialExpectNear(rgba(m.GetColAmbient()), { 1, 0.2f, 0, 0.4f }, "ambient");
    materialExpectNear(rgba(m.GetColSpecular()), { 1, 0.2f, 0, 1 }, "specular");
    materialExpectNear(rgba(m.GetColEmissive()), { 0, 1, 0, 0 }, "emissive");
    EXPECT_EQ(CIwColour::fromPacked(0x80FF0000u), (CIwColour { 0, 0, 255, 128 }));
    // Alpha 102 is 0x66, blue 0x00, green 51 is 0x33 and red 0xFF.
    EXPECT_EQ(c.Get(), 0x660033FFu);
}
