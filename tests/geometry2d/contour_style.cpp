// Thick lines, dash patterns, styles and the polyline drawing, checked on the shared buffers and
// through the draw recorder; no GL context is needed.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include "geometry2d/ContourStyle.h"
#include "geometry2d/LinearContour.h"
#include "geometry2d/LinearPath.h"
#include "graphics/CIwMaterial.h"
#include "graphics/DrawRecorder.h"
#include "graphics/gl.h"
#include "tests/geometry2d/GeometryTestUtil.h"
#include "tests/support/TempDir.h"

namespace {

void expectVert(CIwFVec3 v, float x, float y, float z, const char* what)
{
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

DashPattern pattern(std::initializer_list<float> lengths)
{
    DashPattern p;
    p.lengths = lengths;
    p.reset();
    return p;
}

// A 4 x 2 PNG to load as a texture.
std::string writePng(const t3dtest::TempDir& dir)
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_ABGR8888);
    const std::string path = dir.file("tex.png");
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

}  // namespace

TEST(geometry2d_contour_style, thickLineWritesPairsAcrossTheSegment)
{
    CIwFVec3 verts[8];
    CIwFVec2 uvs[8];
    struct Case {
        const char* name;
        bool last;
        unsigned count;
    };
    for (Case c : { Case { "with end pair", true, 4 }, Case { "start pair only", false, 2 } }) {
        unsigned count = 0;
        thickline::thickLine({ 0, 0 }, { 10, 0 }, 1, verts, uvs, count, 0, 2, 0, c.last);
        ASSERT_EQ(count, c.count) << c.name;
        expectVert(verts[0], 0, -1, 4, "right of travel");
        expectVert(verts[1], 0, 1, 4, "left of travel");
        EXPECT_EQ(uvs[0], CIwFVec2(0, 0.01f));
        EXPECT_EQ(uvs[1], CIwFVec2(0, 0.99f));
        if (c.last) {
            expectVert(verts[2], 10, -1, 4, "end right");
            expectVert(verts[3], 10, 1, 4, "end left");
            EXPECT_EQ(uvs[2], CIwFVec2(2, 0.01f));
            EXPECT_EQ(uvs[3], CIwFVec2(2, 0.99f));
        }
    }

    // Mode 1: the segment lengthened by the width at both ends, as 2D corners in uvs.
    unsigned count = 0;
    thickline::thickLine({ 0, 0 }, { 10, 0 }, 1, verts, uvs, count, 0, 0, 1, false);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(uvs[0], CIwFVec2(-1, 1));
    EXPECT_EQ(uvs[1], CIwFVec2(11, 1));
    EXPECT_EQ(uvs[2], CIwFVec2(11, -1));
    EXPECT_EQ(uvs[3], CIwFVec2(-1, -1));
}

TEST(geometry2d_contour_style, writersRefusePastTheBufferLimit)
{
    CIwFVec3* xy = contourbuf::xy();
    CIwFVec2* uv = contourbuf::uv();
    unsigned count = 15995;
    thickline::thickLine({ 0, 0 }, { 10, 0 }, 1, xy, uv, count, 0, 1, 0, true);
    EXPECT_EQ(count, 15999u);  // 15,995 + 4 still fits
    count = 15996;
    thickline::thickLine({ 0, 0 }, { 10, 0 }, 1, xy, uv, count, 0, 1, 0, false);
    EXPECT_EQ(count, 15996u);  // refused even without the end pair
    count = 15998;
    thickline::add2points({ 0, 0 }, { 1, 1 }, count);
    EXPECT_EQ(count, 15998u);
    count = 15997;
    thickline::add2points({ 0, 0 }, { 1, 1 }, count);
    EXPECT_EQ(count, 15999u);
}

TEST(geometry2d_contour_style, dashesStepAcrossSegments)
{
    DashPattern p = pattern({ 5, 5 });
    CIwFVec3 verts[16];
    CIwFVec2 uvs[16];
    unsigned count = 0;
    float u = 0;
    thickline::thickLineDashed({ 0, 0 }, { 20, 0 }, 1, p, verts, uvs, count, u, 10);
    ASSERT_EQ(count, 4u);  // pairs at x = 0 and x = 10; the element reaching the end is a gap
    EXPECT_FLOAT_EQ(verts[0].x, 0);
    EXPECT_FLOAT_EQ(verts[2].x, 10);
    EXPECT_FLOAT_EQ(p.remaining, 0);
    EXPECT_FALSE(p.on());
    EXPECT_FLOAT_EQ(u, 2);

    // A dash reaching the end writes its start and end pairs.
    p = pattern({ 5, 5 });
    count = 0;
    thickline::thickLineDashed({ 0, 0 }, { 3, 0 }, 1, p, verts, uvs, count, u, 10);
    ASSERT_EQ(count, 4u);
    EXPECT_FLOAT_EQ(verts[2].x, 3);

    // Thin dashes: one point pair per dash piece into the shared buffer.
    p = pattern({ 4, 2 });
    count = 0;
    thickline::thinLineDashed({ 0, 0 }, { 10, 0 }, p, count);
    ASSERT_EQ(count, 4u);  // dash 0..4, gap 4..6, dash 6..10
    EXPECT_FLOAT_EQ(contourbuf::xy()[1].x, 4);
    EXPECT_FLOAT_EQ(contourbuf::xy()[2].x, 6);
    EXPECT_FLOAT_EQ(contourbuf::xy()[3].x, 10);

    DashPattern empty;
    empty.remaining = 3;
    empty.reset();
    empty.next();
    EXPECT_EQ(empty.index, 0);
    EXPECT_FLOAT_EQ(empty.remaining, 3);
}

TEST(geometry2d_contour_style, defaultStyleIsAThinRedOutline)
{
    ContourStyle s;
    EXPECT_EQ(s.fillColour, 0u);
    EXPECT_EQ(s.lineColour, 0xFF0000FFu);
    EXPECT_EQ(s.width, 0.0f);
    EXPECT_FALSE(s.lineTextured);
    EXPECT_FALSE(s.fillTextured);
    EXPECT_TRUE(s.pattern.lengths.empty());
    ASSERT_TRUE(s.lineMaterial && s.fillMaterial);
    EXPECT_FLOAT_EQ(s.lineMaterial->GetColAmbient()[0], 1.0f);
    EXPECT_EQ(s.getLineTextureSize(), CIwFVec2(1, 1));
    EXPECT_EQ(s.getFillTextureSize(), CIwFVec2(1, 1));

    // Copies share materials.
    ContourStyle copy = s;
    EXPECT_EQ(copy.lineMaterial, s.lineMaterial);
}

TEST(geometry2d_contour_style, texturesWhitenAZeroColourAndRemoveSeparately)
{
    t3dtest::TempDir dir;
    const std::string png = writePng(dir);
    ContourStyle s(0, 0x12345678, 1);
    s.setFillTexture(png.c_str());
    EXPECT_TRUE(s.fillTextured);
    EXPECT_EQ(s.fillColour, 0xFFFFFFFFu);
    EXPECT_EQ(s.getFillTextureSize(), CIwFVec2(4, 2));
    s.setLineTexture(png.c_str(), 7);
    EXPECT_TRUE(s.lineTextured);
    EXPECT_EQ(s.lineColour, 0x12345678u);  // a non-zero colour stays
    EXPECT_FLOAT_EQ(s.lineTextureLength, 7);

    s.setLineTexture("", 0);
    EXPECT_FALSE(s.lineTextured);
    EXPECT_FALSE(s.lineTexture);
    EXPECT_TRUE(s.fillTextured);
    EXPECT_TRUE(s.fillTexture);
}

TEST(geometry2d_contour_style, polylineCoordinatesFollowTheStyle)
{
    LinearContour c = geotest::contour({ { 0, 0 }, { 10, 0 }, { 10, 10 } }, false);
    ContourStyle thin;
    unsigned count = 0;
    float u = 0;
    c.calcCoords({ 0, 0 }, 1, thin, contourbuf::xy(), contourbuf::uv(), count, u, 1);
    EXPECT_EQ(count, 2u);  // thin: the second and third points only
    expectVert(contourbuf::xy()[0], 10, 0, 4, "second point");

    // Offset added before scaling.
    ContourStyle thick(0, 0xFF0000FF, 1);
    count = 0;
    u = 0;
    c.closed = true;
    c.calcCoords({ 1, 0 }, 2, thick, contourbuf::xy(), contourbuf::uv(), count, u, 2);
    EXPECT_EQ(count, 6u);  // a pair per segment start, the last segment's end pair (closed)
    expectVert(contourbuf::xy()[0], 2, -1, 4, "first pair");
    EXPECT_FLOAT_EQ(u, 20);  // (20 + 20) / 2
}

TEST(geometry2d_contour_style, pathRenderIsOneQuadStrip)
{
    LinearPath path;
    path.append(geotest::contour({ { 0, 0 }, { 10, 0 } }));
    path.append(geotest::contour({ { 0, 5 }, { 10, 5 } }, false));
    ContourStyle s(0, 0xFF0000FF, 1);
    gfx::ScopedDrawRecording rec;
    path.render({ 0, 0 }, 1, s);
    const auto draws = rec.take();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_QUAD_STRIP));
    EXPECT_EQ(draws[0].count, 6);  // the first contour's start pair, the second's start and end pairs
    EXPECT_FALSE(path.contours[0].closed);
    EXPECT_TRUE(path.contours[1].closed);

    // The thin strip of fastRender, closed back to the first point.
    LinearContour square = geotest::square(0, 0, 10);
    square.fastRender();
    const auto lines = rec.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].mode, unsigned(GL_LINE_STRIP));
    EXPECT_EQ(lines[0].count, 5);
    EXPECT_FLOAT_EQ(lines[0].vertices[4][2], -0.9f);
}
