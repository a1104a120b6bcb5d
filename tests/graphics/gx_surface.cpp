// A surface over a texture's texels: drawing into it changes the texels, never past them.
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "graphics/CIwGxSurface.h"
#include "graphics/CIwTexture.h"

TEST(graphics_gx_surface, drawsIntoTheTexelsItWraps)
{
    // Four by two texels of four bytes, all zero, so any byte a fill changes stands out.
    std::vector<unsigned char> black(4 * 2 * 4, 0);
    CIwTexture t;
    t.CopyFromBuffer(4, 2, CIwImage::ABGR_8888, 4, black.data(), nullptr);
    CIwGxSurface s;
    ASSERT_TRUE(s.CreateSurface(&t, 4, 2));
    EXPECT_EQ(s.GetSurfaceInfo()->bytesPerPixel, 4u);
    // The surface shares the texture's memory and holds no copy, so the texture must outlive it.
    EXPECT_EQ(s.GetSurfaceInfo()->texels, t.GetTexelData());
    SDL_Rect r { 1, 1, 2, 1 };
    SDL_FillRect(s.GetSDLSurface(), &r, SDL_MapRGBA(s.GetSDLSurface()->format, 255, 0, 0, 255));
    // The byte offset is (1 * 4 + 1) * 4 = 20: one full row of four texels, then one more.
    const uint8_t* px = t.GetTexelData() + (1 * 4 + 1) * 4;  // pixel (1, 1): R, G, B, A bytes
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t> { 255, 0, 0, 255 }));
    EXPECT_EQ(t.GetTexelData()[0], 0);
}

TEST(graphics_gx_surface, refusesSurfacesLargerThanTheTexture)
{
    std::vector<unsigned char> rgb(2 * 2 * 3, 0);
    CIwTexture t;
    t.CopyFromBuffer(2, 2, CIwImage::RGB_888, 3, rgb.data(), nullptr);
    CIwGxSurface s;
    EXPECT_FALSE(s.CreateSurface(&t, 3, 2));
    EXPECT_FALSE(s.CreateSurface(nullptr, 1, 1));
    // Refused calls leave nothing behind, so the same object can still be created afterwards.
    EXPECT_FALSE(s.IsCreated());
    EXPECT_TRUE(s.CreateSurface(&t, 2, 2));
    EXPECT_EQ(s.GetSDLSurface()->format->BytesPerPixel, 3);
}
