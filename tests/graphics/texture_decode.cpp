// Image decoding into texels: no GL context needed, so it also runs under the sanitizers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "graphics/CIwColour.h"
#include "graphics/CIwTexture.h"
#include "graphics/gl.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Decodes PNG files into texels in memory and checks size, layout, alpha and single pixels,
// without creating a GL texture. Each load either returns 0 and leaves four-byte texels, whatever
// the file's own pixel format, or returns another value, leaves no texels and raises one alert.
// The fixture's alert script stays in place for the whole test, so that alerts end up as records
// the test can take.
std::string image(const char* name) { return t3dtest::fixture(std::string("graphics/") + name); }

CIwColour texel(const CIwTexture& t, unsigned x, unsigned y)
{
    // Reads four bytes without checking, so it suits only four-byte texels.
    const uint8_t* p = t.GetTexelData() + y * t.GetPitch() + x * t.GetBytesPerPixel();
    return { p[0], p[1], p[2], p[3] };
}

class graphics_texture_decode : public ::testing::Test {
protected:
    gfx::ScopedAlertScript m_alerts;
};

}  // namespace

TEST_F(graphics_texture_decode, decodesRgbaPngToRgbaTexels)
{
    CIwTexture t;
    ASSERT_EQ(t.LoadFromFile(image("rgba-3x2.png").c_str()), 0);
    EXPECT_EQ(t.GetWidth(), 3u);
    EXPECT_EQ(t.GetHeight(), 2u);
    EXPECT_EQ(t.GetBytesPerPixel(), 4);
    // 3 texels of 4 bytes make a row of 12, and two rows make 24.
    EXPECT_EQ(t.GetPitch(), 12u);
    EXPECT_EQ(t.GetByteSize(), 24u);
    EXPECT_EQ(t.GetUploadFormat(), unsigned(GL_RGBA));
    EXPECT_TRUE(t.HasAlpha());
    EXPECT_EQ(texel(t, 0, 0), (CIwColour { 255, 0, 0, 255 }));
    EXPECT_EQ(texel(t, 2, 1), (CIwColour { 255, 0, 0, 128 }));
    EXPECT_EQ(t.GetGLName(), 0u);
}

TEST_F(graphics_texture_decode, palettedAndGreyImagesBecomeOpaqueRgba)
{
    struct Case {
        const char* file;
        unsigned x, y;
        CIwColour expected;
    };
    const Case cases[] = {
        { "palette-5x3.png", 1, 0, { 0, 255, 0, 255 } },
        { "palette-5x3.png", 4, 2, { 255, 0, 0, 255 } },  // index (x + y) % 3: the last pixel is red
        { "grey-5x3.png", 2, 1, { 120, 120, 120, 255 } },
        { "grey-5x3.png", 4, 2, { 240, 240, 240, 255 } },
        { "rgb-5x3.png", 4, 2, { 200, 200, 7, 255 } },
    };
    for (const Case& c : cases) {
        // Both loading functions must give the same result for each file.
        for (bool rw : { false, true }) {
            CIwTexture t;
            const int result = rw ? t.LoadFromFileRW(image(c.file).c_str()) : t.LoadFromFile(image(c.file).c_str());
            ASSERT_EQ(result, 0) << c.file;
            EXPECT_EQ(t.GetBytesPerPixel(), 4) << c.file;
            // 5 texels of 4 bytes make 20 per row, and three rows make 60, even for grey and
            // palette files.
            EXPECT_EQ(t.GetPitch(), 20u) << c.file;
            EXPECT_EQ(t.GetByteSize(), 60u) << c.file;
            EXPECT_FALSE(t.HasAlpha()) << c.file;
            EXPECT_EQ(texel(t, c.x, c.y), c.expected) << c.file << " " << c.x << "," << c.y;
        }
    }
}

TEST_F(graphics_texture_decode, undecodableImageRaisesScriptedAlertAndKeepsNoTexels)
{
    for (const char* file : { "truncated.png", "missing.png" }) {
        CIwTexture t;
        EXPECT_NE(t.LoadFromFile(image(file).c_str()), 0) << file;
        EXPECT_FALSE(t.HasTexels());
        // With no texels, Upload must return without creating a name; this test has no GL context.
        t.Upload();
        EXPECT_EQ(t.GetGLName(), 0u);
        // Taking the records also clears them, so the second file again finds exactly one.
        const std::vector<gfx::AlertRecord> alerts = gfx::AlertSink::takeRecords();
        ASSERT_EQ(alerts.size(), 1u) << file;
        EXPECT_EQ(alerts[0].title, "Load image error");
        EXPECT_FALSE(alerts[0].message.empty());
    }
}

