// Thumbnails of library entries: decoded from files or downloaded bytes (PNG or JPEG only), then
// made into one texture on first use. Pictures stored paletted, grey, as BGR or with padded rows
// reach OpenGL as the same RGBA texels, never read past their rows.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "cloudui/CloudThumbnail.h"
#include "core/futils.h"
#include "graphics/gl.h"
#include "sui/Texture.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Texel = std::array<uint8_t, 4>;

std::vector<Texel> texelsOf(const sui::Texture& t)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(t.width) * t.height * 4);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<Texel> out;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        out.push_back({ bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3] });
    return out;
}

std::vector<char> bytesOf(const char* name)
{
    std::vector<char> bytes;
    EXPECT_TRUE(futils::loadFile(t3dtest::fixture(std::string("cloudui/") + name), bytes)) << name;
    return bytes;
}

// The colour fixtures: red, green, blue / white, (128, 64, 32), black; the grey one 0, 128, 255 /
// 64, 192, 32.
const std::vector<Texel> kColours = { { { 255, 0, 0, 255 } }, { { 0, 255, 0, 255 } }, { { 0, 0, 255, 255 } },
    { { 255, 255, 255, 255 } }, { { 128, 64, 32, 255 } }, { { 0, 0, 0, 255 } } };
const std::vector<Texel> kGreys = { { { 0, 0, 0, 255 } }, { { 128, 128, 128, 255 } }, { { 255, 255, 255, 255 } },
    { { 64, 64, 64, 255 } }, { { 192, 192, 192, 255 } }, { { 32, 32, 32, 255 } } };

}  // namespace

TEST(CloudUiThumbnail, everyStoredPixelFormatUploadsAsTheSameRgbaTexels)
{
    sui::testkit::EngineFixture engine(sui::testkit::resourcesDir());
    struct Case {
        const char* file;
        int bytesPerPixel;  // as decoded: none of these is the 4-byte layout OpenGL is given
        const std::vector<Texel>* expected;
    };
    const Case cases[] = {
        { "palette.png", 1, &kColours },  // paletted: one index byte per pixel
        { "grey.png", 1, &kGreys },       // grey levels: one byte per pixel
        { "rgb.png", 3, &kColours },      // 3 bytes per pixel, rows of 9 bytes padded to 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<char> bytes = bytesOf(c.file);
        CloudThumbnail thumbnail;
        ASSERT_TRUE(thumbnail.OpenFromBuffer(bytes.data(), static_cast<int>(bytes.size())));
        ASSERT_FALSE(thumbnail.IsEmpty());
        const SDL_Surface* decoded = thumbnail.getSurface();
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->format->BytesPerPixel, c.bytesPerPixel);
        if (c.bytesPerPixel == 3) {
            EXPECT_GT(decoded->pitch, 3 * decoded->w) << "the case has padded rows";
        }
        sui::Texture* texture = thumbnail.Upload();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width, 3u);
        EXPECT_EQ(texture->height, 2u);
        EXPECT_EQ(texelsOf(*texture), *c.expected);
    }
}

// The decoders hand some pictures over blue first; the upload puts the channels in their order.
TEST(CloudUiThumbnail, aBlueFirstPictureWithPaddedRowsUploadsInRgbOrder)
{
    sui::testkit::EngineFixture engine(sui::testkit::resourcesDir());
    SDL_Surface* bgr = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 24, SDL_PIXELFORMAT_BGR24);
    ASSERT_NE(bgr, nullptr);
    ASSERT_EQ(bgr->pitch, 12) << "rows of 9 bytes padded to 12";
    auto* rows = static_cast<uint8_t*>(bgr->pixels);
    for (size_t i = 0; i < kColours.size(); ++i) {
        uint8_t* p = rows + (i / 3) * static_cast<size_t>(bgr->pitch) + (i % 3) * 3;
        p[0] = kColours[i][2];
        p[1] = kColours[i][1];
        p[2] = kColours[i][0];
    }
    std::unique_ptr<sui::Texture> texture(sui::Texture::fromSurface(bgr));
    SDL_FreeSurface(bgr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texelsOf(*texture), kColours);
    EXPECT_EQ(sui::Texture::fromSurface(nullptr), nullptr);
}

TEST(CloudUiThumbnail, aFileDecodesLikeItsBytes)
{
    sui::testkit::EngineFixture engine(sui::testkit::resourcesDir());
    CloudThumbnail thumbnail;
    ASSERT_TRUE(thumbnail.OpenFromFile(t3dtest::fixture("cloudui/palette.png").c_str()));
    ASSERT_NE(thumbnail.Upload(), nullptr);
    EXPECT_EQ(texelsOf(*thumbnail.Upload()), kColours);
}

TEST(CloudUiThumbnail, uploadMakesOneTextureAndKeepsThePicture)
{
    sui::testkit::EngineFixture engine(sui::testkit::resourcesDir());
    std::vector<char> bytes = bytesOf("rgb.png");
    CloudThumbnail thumbnail;
    ASSERT_TRUE(thumbnail.OpenFromBuffer(bytes.data(), static_cast<int>(bytes.size())));
    sui::Texture* first = thumbnail.Upload();
    ASSERT_NE(first, nullptr);
    const GLuint name = first->name;
    EXPECT_EQ(thumbnail.Upload(), first);
    EXPECT_EQ(thumbnail.Upload()->name, name) << "no second texture name";
    EXPECT_FALSE(thumbnail.IsEmpty()) << "the decoded picture stays";
    thumbnail.reset();
    EXPECT_TRUE(thumbnail.IsEmpty());
    EXPECT_EQ(glIsTexture(name), GL_FALSE) << "reset deletes the texture";
    EXPECT_EQ(thumbnail.Upload(), nullptr);
}

TEST(CloudUiThumbnail, bytesThatAreNoPictureLeaveItEmpty)
{
    sui::testkit::EngineFixture engine(sui::testkit::resourcesDir());
    char junk[] = "<html>not found</html>";
    CloudThumbnail thumbnail;
    EXPECT_FALSE(thumbnail.OpenFromBuffer(junk, sizeof junk));
    EXPECT_TRUE(thumbnail.IsEmpty());
    EXPECT_EQ(thumbnail.Upload(), nullptr);
    // A truncated picture fails the same way, and a good one after it replaces nothing stale.
    std::vector<char> bytes = bytesOf("palette.png");
    EXPECT_FALSE(thumbnail.OpenFromBuffer(bytes.data(), 20));
    EXPECT_TRUE(thumbnail.IsEmpty());
    EXPECT_FALSE(thumbnail.OpenFromBuffer(nullptr, 0));
    EXPECT_FALSE(thumbnail.OpenFromFile(t3dtest::fixture("cloudui/missing.png").c_str()));
    // Image hosts serve PNG and JPEG: bytes of any other format are not handed to a decoder.
    std::vector<char> bitmap = bytesOf("bgr.bmp");
    EXPECT_FALSE(thumbnail.OpenFromBuffer(bitmap.data(), static_cast<int>(bitmap.size())));
    EXPECT_TRUE(thumbnail.IsEmpty());
    EXPECT_FALSE(thumbnail.SaveToFile("/tmp/never-written.png"));
}
