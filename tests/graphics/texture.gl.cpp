// Textures decoded with SDL_image, uploaded under the off-screen driver and read back.
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "graphics/SR2D.h"
#include "graphics/TextureUploader.h"
#include "tests/graphics/GlFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Follows textures from memory or an image file through upload to the GL image and the screen,
// comparing bytes at each end. Filling a texture only sets its texels in memory; a separate Upload
// creates the GL name, and refilling drops that name until the next Upload. Other tests cover the
// GL state left behind by drawing and materials, the queue that hands textures from other threads
// to the uploader, and a texture that outlives its context. The fixture supplies the context,
// except in the lifetime test, which opens and closes its own.
std::string image(const char* name) { return t3dtest::fixture(std::string("graphics/") + name); }

CIwColour texel(const CIwTexture& t, unsigned x, unsigned y)
{
    const uint8_t* p = t.GetTexelData() + y * t.GetPitch() + x * t.GetBytesPerPixel();
    // Three-byte texels have no alpha byte to read, so they count as opaque.
    return { p[0], p[1], p[2], t.GetBytesPerPixel() == 4 ? p[3] : uint8_t(255) };
}

// The GL image of the bound texture as R, G, B, A bytes.
std::vector<uint8_t> readBack(const CIwTexture& t)
{
    std::vector<uint8_t> out(size_t(t.GetWidth()) * t.GetHeight() * 4);
    glBindTexture(GL_TEXTURE_2D, t.GetGLName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Asking for GL_RGBA makes GL fill in alpha 255 for images stored without alpha, so the buffer
    // takes four bytes per texel for either format.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

class graphics_texture : public t3dtest::GlTest {};

}  // namespace

TEST_F(graphics_texture, copyFromBufferKeepsBytesAndFormat)
{
    // 16 x 8 is 128 texels, hence 384 bytes at three per texel and 512 at four.
    struct Case {
        unsigned short bpp;
        size_t bytes;
        unsigned format;
    };
    // Both cases pass RGB_888; the bytes per texel decide the upload format.
    for (const Case& c : { Case { 3, 384, GL_RGB }, Case { 4, 512, GL_RGBA } }) {
        std::vector<unsigned char> data(c.bytes);
        // Multiples of 7 modulo 256 do not repeat within 256 bytes, so a shifted copy would not
        // match.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 7);
        CIwTexture t;
        t.CopyFromBuffer(16, 8, CIwImage::RGB_888, c.bpp, data.data(), nullptr);
        EXPECT_EQ(t.GetByteSize(), c.bytes);
        EXPECT_EQ(t.GetUploadFormat(), c.format);
        EXPECT_EQ(std::vector<unsigned char>(t.GetTexelData(), t.GetTexelData() + c.bytes), data);
    }
}

TEST_F(graphics_texture, threeByteRowsUploadWithoutSkew)
{
    // Rows of 5 x 3 = 15 bytes: with the default unpack alignment of 4 they would skew.
    std::vector<unsigned char> rgb(5 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(10 + i);
    CIwTexture t;
    t.CopyFromBuffer(5, 3, CIwImage::RGB_888, 3, rgb.data(), nullptr);
    // Upload needs another alignment for these rows, so a known value is set here to show that it
    // is put back.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    t.Upload();
    ASSERT_NE(t.GetGLName(), 0u);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);  // restored for other callers
    const std::vector<uint8_t> back = readBack(t);
    // With rows padded to 16 bytes, the second row would start one byte late and texel 5 would
    // already differ.
    for (size_t p = 0; p < 15; ++p) {
        EXPECT_EQ(back[4 * p], rgb[3 * p]) << p;
        EXPECT_EQ(back[4 * p + 2], rgb[3 * p + 2]) << p;
        EXPECT_EQ(back[4 * p + 3], 255) << p;
    }
}

TEST_F(graphics_texture, uploadsOnceAndChangeTexelsReplacesGlImage)
{
    std::vector<unsigned char> red(2 * 2 * 4, 0);
    for (size_t p = 0; p < 4; ++p)
        red[4 * p] = red[4 * p + 3] = 255;
    CIwTexture t;
    t.CopyFromBuffer(2, 2, CIwImage::ABGR_8888, 4, red.data(), nullptr);
    t.Upload();
    const unsigned name = t.GetGLName();
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(glIsTexture(name));
    // A second upload with unchanged texels must keep the existing GL name.
    t.Upload();
    EXPECT_EQ(t.GetGLName(), name);

    std::vector<unsigned char> blue(red.size(), 0);
    for (size_t p = 0; p < 4; ++p)
        blue[4 * p + 2] = blue[4 * p + 3] = 255;
    // The call takes no size, so the buffer has to cover the texture's 2 x 2 texels in the format
    // given.
    t.ChangeTexels(blue.data(), GL_RGBA);
    EXPECT_EQ(readBack(t), blue);
    EXPECT_EQ(texel(t, 0, 0), (CIwColour { 255, 0, 0, 255 }));  // memory copy unchanged
}

TEST_F(graphics_texture, reloadingReleasesTheOldGlTexture)
{
    const unsigned char red[4] = { 255, 0, 0, 255 };
    CIwTexture t;
    t.CopyFromBuffer(1, 1, CIwImage::ABGR_8888, 4, red, nullptr);
    t.Upload();
    const unsigned first = t.GetGLName();
    ASSERT_TRUE(glIsTexture(first));
    ASSERT_EQ(t.LoadFromFile(image("rgba-3x2.png").c_str()), 0);
    EXPECT_EQ(t.GetGLName(), 0u);
    // Checked before the next Upload, because GL may hand out a freed name again.
    EXPECT_FALSE(glIsTexture(first));
    t.Upload();
    const unsigned second = t.GetGLName();
    ASSERT_NE(second, 0u);
    t.CopyFromBuffer(1, 1, CIwImage::ABGR_8888, 4, red, nullptr);
    EXPECT_FALSE(glIsTexture(second));
}

TEST_F(graphics_texture, texturedQuadUnderPixelProjectionShowsRed)
{
    CIwTexture t;
    ASSERT_EQ(t.LoadFromFile(image("rgba-3x2.png").c_str()), 0);
    t.Upload();
    // Only the red first texel, sampled at its centre.
    const float u = 0.5f / 3, v = 0.5f / 2;
    // All four corners share one coordinate, so the whole quad shows a single texel.
    const float uv[8] = { u, v, u, v, u, v, u, v };
    SR2D::SetColour(255, 255, 255);
    SR2D::DrawTexture(&t, CIwFVec2(8, 8), CIwFVec2(32, 24), uv);
    EXPECT_EQ(t3dtest::readPixel(20, 20), (CIwColour { 255, 0, 0, 255 }));
    EXPECT_EQ(t3dtest::readPixel(50, 40), (CIwColour { 0, 0, 0, 255 }));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(graphics_texture, materialWithoutTextureTurnsTexturingOffOnly)
{
    CIwMaterial m;
    glEnable(GL_TEXTURE_2D);
    // Blending is off here and on in the second half, which shows that the material call leaves it
    // as it finds it.
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    SR3D::SetMaterial(&m);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.3f);  // the ambient colour is the current colour

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    SR3D::SetMaterial(nullptr);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
}

TEST_F(graphics_texture, uploaderNeverWaitsForAProducer)
{
    auto uploader = TextureUploader::getInstance();
    ASSERT_EQ(uploader, TextureUploader::getInstance());
    auto texture = std::make_shared<CIwTexture>();
    const unsigned char grey[4] = { 9, 9, 9, 255 };
    texture->CopyFromBuffer(1, 1, CIwImage::ABGR_8888, 4, grey, nullptr);
    uploader->addTexture(texture);

    // One promise reports that the producer holds the lock, the other tells it to let go. Without
    // the first, process() could run before the lock is taken.
    std::promise<void> locked, release;
    std::thread producer([&] {
        auto lock = uploader->lockQueue();
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    // The lock is released only further down this thread, so a process() that waited for it would
    // hang the test. It has to return and leave the texture queued.
    uploader->process();
    EXPECT_EQ(texture->GetGLName(), 0u);
    release.set_value();
    // The lock ends with the thread's function, so after the join the next process() is sure to
    // find the queue free.
    producer.join();

    uploader->process();
    EXPECT_NE(texture->GetGLName(), 0u);
    EXPECT_EQ(uploader->pendingCount(), 0u);
    EXPECT_EQ(texture.use_count(), 1);  // the queue let go of it
}

TEST(graphics_texture_lifetime, textureOutlivingTheContextIsReleasedSafely)
{
    // Declared outside the block so that it is destroyed after the window and the session, while
    // still holding a GL name.
    auto texture = std::make_unique<CIwTexture>();
    {
        t3dtest::GlSession session;
        ASSERT_TRUE(session.ok());
        auto window = t3dtest::openGlWindow(8, 8);
        const unsigned char red[4] = { 255, 0, 0, 255 };
        texture->CopyFromBuffer(1, 1, CIwImage::ABGR_8888, 4, red, nullptr);
        texture->Upload();
        ASSERT_NE(texture->GetGLName(), 0u);
    }
    SDL_Quit();
    texture.reset();  // must not call into a GL that is gone
    SUCCEED();
}
