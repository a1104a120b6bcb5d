// Images from outside: PNG and JPEG only, sized from the header before anything is decoded.
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "graphics/CIwTexture.h"
#include "graphics/OutsideImage.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using t3dtest::TempDir;

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

std::string be32(std::uint32_t v) { return bytes({ int(v >> 24 & 255), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255) }); }

// The PNG signature and an IHDR chunk of the given size (the CRC is not checked before decoding).
std::string pngHeader(std::uint32_t width, std::uint32_t height)
{
    return bytes({ 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' }) + be32(13) + "IHDR" + be32(width) + be32(height)
        + bytes({ 8, 6, 0, 0, 0 }) + be32(0);
}

// Start of image, one APP0 segment, then a baseline frame header of the given size.
std::string jpegHeader(std::uint16_t width, std::uint16_t height)
{
    return bytes({ 0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, height >> 8, height & 255, width >> 8,
                   width & 255, 1, 1, 0x11, 0 });
}

class graphics_outside_image : public ::testing::Test {
protected:
    void SetUp() override { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); }
    gfx::ScopedAlertScript m_alerts;
};

}  // namespace

TEST_F(graphics_outside_image, headersAreReadAndHostileOnesRefusedBeforeDecoding)
{
    struct Case {
        const char* name;
        std::string data;
        const char* refusal;  // start of the reason; empty: passes the header check
    };
    const Case cases[] = {
        { "XCF asking for terabytes", std::string("gimp xcf file\0", 14) + be32(4000000) + be32(4000000), "the image is neither" },
        { "BMP", "BM" + std::string(24, '\x7f'), "the image is neither" },
        { "empty", "", "the image is neither" },
        { "PNG too wide", pngHeader(16385, 10), "the image of 16385 x 10" },
        { "PNG too many pixels", pngHeader(16384, 4097), "the image of 16384 x 4097" },
        { "PNG without width", pngHeader(0, 1442840576), "the image has no pixels" },
        { "PNG cut in its header", pngHeader(10, 10).substr(0, 20), "the image has no pixels" },
        { "PNG of the largest size", pngHeader(16384, 4096), "" },
        { "JPEG too tall", jpegHeader(100, 20000), "the image of 100 x 20000" },
        { "JPEG without a frame header", bytes({ 0xFF, 0xD8, 0xFF, 0xDA, 0, 2 }), "the image has no pixels" },
        { "JPEG", jpegHeader(640, 480), "" },
    };
    for (const Case& c : cases) {
        gfx::ImageHeader header = gfx::readImageHeader(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size());
        std::string refusal = gfx::imageRefusal(header);
        EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << c.name << ": " << refusal;
        EXPECT_EQ(refusal.empty(), std::string(c.refusal).empty()) << c.name;
        // Decoding refuses at least as much, and never crashes on a header alone.
        std::string error;
        SDL_Surface* surface = gfx::decodeOutsideImage(c.data.data(), c.data.size(), error);
        EXPECT_EQ(surface, nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        SDL_FreeSurface(surface);
    }
}

TEST_F(graphics_outside_image, pngAndJpegFilesDecodeOthersGoToTheMessageSink)
{
    TempDir dir;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, 6, 4, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(source, nullptr);
    SDL_FillRect(source, nullptr, SDL_MapRGBA(source->format, 200, 40, 40, 255));
    ASSERT_EQ(IMG_SaveJPG(source, dir.file("photo.jpg").c_str(), 90), 0) << SDL_GetError();
    ASSERT_EQ(SDL_SaveBMP(source, dir.file("photo.bmp").c_str()), 0);
    SDL_FreeSurface(source);

    CIwTexture jpeg;
    ASSERT_EQ(jpeg.LoadFromFile(dir.file("photo.jpg").c_str()), 0);
    EXPECT_EQ(jpeg.GetWidth(), 6u);
    EXPECT_EQ(jpeg.GetHeight(), 4u);
    CIwTexture png;
    EXPECT_EQ(png.LoadFromFile(t3dtest::fixture("graphics/rgba-3x2.png").c_str()), 0);
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());

    // A BMP named like a PNG is still a BMP.
    std::string disguised = dir.write("photo.png", TempDir::read(dir.file("photo.bmp")));
    CIwTexture bmp;
    EXPECT_NE(bmp.LoadFromFile(disguised.c_str()), 0);
    EXPECT_FALSE(bmp.HasTexels());
    auto alerts = gfx::AlertSink::takeRecords();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Load image error");
    EXPECT_NE(alerts[0].message.find("neither PNG nor JPEG"), std::string::npos) << alerts[0].message;
}

TEST_F(graphics_outside_image, aSurfaceWithoutPixelsIsRefused)
{
    for (auto [w, h] : { std::pair { 0, 1442 }, std::pair { 7, 0 } }) {
        SDL_Surface* empty = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
        ASSERT_NE(empty, nullptr);
        CIwTexture texture;
        EXPECT_NE(texture.fromSurface(empty), 0);
        EXPECT_FALSE(texture.HasTexels());
        auto alerts = gfx::AlertSink::takeRecords();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].message, "The image has no pixels");
    }
}

// A PNG whose chunk claims more bytes than follow it (a thumbnail the fuzzer made): the decoder
// would skip through stale data for ever, so it is refused before decoding.
TEST_F(graphics_outside_image, aPngWhoseChunkRunsPastItsEndIsRefusedAtOnce)
{
    const std::string png = bytes({ 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' }) + be32(13) + "IHDR" + be32(3) + be32(2)
        + bytes({ 8, 0, 0, 0, 0 }) + be32(0xB81F39C6) + be32(4) + "gAMA" + be32(0xB18F) + be32(0x0B006105)
        + be32(0x00FC0002) + "bKGD" + bytes({ 0, 0xFF, 0x87, 0x8F }) + be32(0) + "IEND" + be32(0xAE426082);
    std::string error;
    SDL_Surface* surface = gfx::decodeOutsideImage(png.data(), png.size(), error);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(error.rfind("the PNG image is damaged", 0), 0u) << error;
    SDL_FreeSurface(surface);
}
