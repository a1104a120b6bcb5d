// The scan-line filler on memory rasters (no GL context: a caller's raster is never drawn).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/polyFill.h"

namespace {

// A non-zero value that also differs from the fill patterns the tests put in a raster, so ink can
// be told from a cleared or an untouched pixel.
constexpr uint32_t kInk = 0xFF0000FFu;

// (flag, x, y) triples with the first point repeated, and room behind for the clipper.
std::vector<float> polygon(std::initializer_list<std::pair<float, float>> points)
{
    // Three floats a point plus three for the repeated first one: a triangle gives 12 floats. The
    // list must hold at least one point, since its first is read again to close the outline.
    std::vector<float> v;
    for (auto [x, y] : points)
        v.insert(v.end(), { 1.0f, x, y });
    v.insert(v.end(), { 1.0f, points.begin()->first, points.begin()->second });
    return v;
}

// One string a raster row: '#' for ink, '.' for 0.
std::vector<std::string> picture(const std::vector<uint32_t>& raster, unsigned width)
{
    // Any value other than ink or 0 becomes '?', so a pixel that was neither cleared nor filled
    // fails the comparison. The height follows from the raster size, so width must not be 0.
    std::vector<std::string> rows;
    for (size_t y = 0; y < raster.size() / width; ++y) {
        std::string row;
        for (unsigned x = 0; x < width; ++x)
            row += raster[y * width + x] == kInk ? '#' : raster[y * width + x] == 0 ? '.' : '?';
        rows.push_back(row);
    }
    return rows;
}

// Runs one whole pass in the order the filler needs: setup binds the raster, clear drops earlier
// crossings, polyPolysub records the edges, and render turns them into ink.
std::vector<std::string> fillOnce(unsigned w, unsigned h, const std::vector<float>& poly)
{
    // Starts from a pattern that is neither 0 nor ink, so a blank row in the picture proves that
    // its pixels were really written.
    std::vector<uint32_t> raster(size_t(w) * h, 0xDEADBEEFu);
    polyFill filler;
    filler.setup(w, h, raster.data());
    filler.clear();
    filler.polyPolysub(poly.data(), int(poly.size()));
    filler.render(CIwFVec2(0, 0), CIwFVec2(float(w), float(h)), kInk);
    return picture(raster, w);
}

}  // namespace

TEST(graphics_polyfill, squareFillsLinesBetweenItsTopAndBottom)
{
    const std::vector<std::string> rows = fillOnce(16, 16, polygon({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } }));
    EXPECT_EQ(rows[0], "................");  // the top edge starts a run the other way
    // Crossings 0 and 10 ink columns 0 to 9: the left crossing is filled and the right one is not.
    for (int y = 1; y <= 9; ++y)
        EXPECT_EQ(rows[y], "##########......") << y;
    EXPECT_EQ(rows[10], "................");  // holds crossings 0 and 10 but is the last line
}

TEST(graphics_polyfill, squareCrossingTableMatchesVertexRule)
{
    polyFill filler(16, 16);
    std::vector<float> v = polygon({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } });
    filler.polyPolysub(v.data(), int(v.size()));
    EXPECT_TRUE(filler.crossings(0).empty());
    auto sorted = [&](unsigned y) {
        // Sorts a copy, because the order in the table depends on the direction in which the
        // outline runs.
        std::vector<uint32_t> c = filler.crossings(y);
        std::sort(c.begin(), c.end());
        return c;
    };
    EXPECT_EQ(sorted(5), (std::vector<uint32_t> { 0, 10 }));
    EXPECT_EQ(sorted(10), (std::vector<uint32_t> { 0, 10 }));
    EXPECT_EQ(filler.getMinY(), 0);
    EXPECT_EQ(filler.getMaxY(), 10);
}

TEST(graphics_polyfill, triangleNarrowsLineByLine)
{
    const std::vector<std::string> rows = fillOnce(16, 16, polygon({ { 2, 2 }, { 12, 2 }, { 2, 12 } }));
    EXPECT_EQ(rows[2], "................");
    EXPECT_EQ(rows[3], "..#########.....");  // 2 .. 10
    EXPECT_EQ(rows[4], "..########......");
    EXPECT_EQ(rows[10], "..##............");
    EXPECT_EQ(rows[11], "..#.............");  // pixel 2 alone
    EXPECT_EQ(rows[12], "................");
}

TEST(graphics_polyfill, polygonLargerThanRasterIsClipped)
{
    const std::vector<std::string> rows = fillOnce(8, 8, polygon({ { -4, -4 }, { 20, -4 }, { 20, 20 }, { -4, 20 } }));
    EXPECT_EQ(rows[0], "........");
    for (int y = 1; y <= 6; ++y)
        EXPECT_EQ(rows[y], "#######.") << y;
    EXPECT_EQ(rows[7], "........");
}

TEST(graphics_polyfill, degeneratePolygonsRecordNothing)
{
    const std::vector<std::vector<float>> cases = {
        polygon({ { 3, 3 } }),                                    // one vertex
        polygon({ { 20, 20 }, { 30, 20 }, { 30, 30 } }),          // wholly outside
        polygon({ { 1, 4 }, { 6, 4 }, { 7, 4 } }),                // within one scan line
    };
    // The raster must still come out as zeros, not as the start pattern, when there is nothing to
    // fill.
    for (const std::vector<float>& poly : cases) {
        const std::vector<std::string> rows = fillOnce(8, 8, poly);
        for (const std::string& row : rows)
            EXPECT_EQ(row, "........");
    }
}

TEST(graphics_polyfill, nearCrossingsFillOnePixel)
{
    std::vector<uint32_t> raster(8 * 4, 0);
    polyFill filler;
    filler.setup(8, 4, raster.data());
    // Two edges recorded by hand: crossings (3, 3) on line 1 and (5, 6) on line 2.
    filler.RLEpoint(3, 1 * polyFill::kSlotsPerLine);
    // An equal pair still inks its pixel, here column 3, whereas a wider pair leaves out its right
    // crossing.
    filler.RLEpoint(3, 1 * polyFill::kSlotsPerLine);
    // Recorded right to left on purpose: fill has to order the crossings itself before it pairs
    // them. The pair (5, 6) then inks pixel 5 alone.
    filler.RLEpoint(6, 2 * polyFill::kSlotsPerLine);
    filler.RLEpoint(5, 2 * polyFill::kSlotsPerLine);
    // A sliver down column 7 sets the touched lines 0 .. 3 and adds the pair (7, 7) to lines 1, 2.
    std::vector<float> sliver = polygon({ { 7, 0 }, { 7, 3 }, { 7, 0 } });
    filler.polyPolysub(sliver.data(), int(sliver.size()));
    filler.fill(raster.data(), 8, 4, kInk);
    const std::vector<std::string> rows = picture(raster, 8);
    EXPECT_EQ(rows[1], "...#...#");
    EXPECT_EQ(rows[2], ".....#.#");
}

TEST(graphics_polyfill, clipEdgeKeepsInsideAndDropsOutside)
{
    const polyFill::ClipRect clip { 0, 0, 8, 8 };
    std::vector<float> inside = polygon({ { 1, 1 }, { 5, 1 }, { 5, 5 } });
    const int n = int(inside.size());
    // The clipper works in place and can add vertices, so the buffer gets room beyond the n floats
    // in use.
    inside.resize(size_t(n) * 4);
    for (int side = 0; side < 4; ++side) {
        // Each side gets a fresh copy, so that one clip can't affect the next. Counts are in
        // floats, not vertices: 12 in and 12 out.
        std::vector<float> v = inside;
        EXPECT_EQ(polyFill::polyClipEdge(v.data(), n, clip, side), n) << side;
    }
    std::vector<float> outside = polygon({ { -5, 1 }, { -1, 1 }, { -1, 5 } });
    outside.resize(outside.size() * 4);
    EXPECT_EQ(polyFill::polyClipLeft(outside.data(), 12, clip), 0);

    // A crossing edge gets a re-entry vertex with flag 0 on the clip line.
    std::vector<float> crossing = polygon({ { -2, 0 }, { 4, 0 }, { 4, 6 } });
    crossing.resize(crossing.size() * 4);
    // The edge from (-2, 0) to (4, 0) enters at (0, 0), which is the vertex the loop looks for.
    const int clipped = polyFill::polyClipLeft(crossing.data(), 12, clip);
    // Stops here on an empty result, as the loop below would otherwise check nothing.
    ASSERT_GT(clipped, 0);
    bool reentry = false;
    for (int k = 0; k < clipped / 3; ++k) {
        EXPECT_GE(crossing[3 * k + 1], 0.0f);
        reentry = reentry || (crossing[3 * k] == 0.0f && crossing[3 * k + 1] == 0.0f);
    }
    EXPECT_TRUE(reentry);
}

TEST(graphics_polyfill, renderClearsTheRasterFirst)
{
    // No polygon is recorded, so any pixel that keeps this start value shows up in the loop.
    std::vector<uint32_t> raster(4 * 4, 0x12345678u);
    polyFill filler;
    filler.setup(4, 4, raster.data());
    filler.clear();
    filler.render(CIwFVec2(0, 0), CIwFVec2(4, 4), kInk);
    for (uint32_t p : raster)
        EXPECT_EQ(p, 0u);
}

TEST(graphics_polyfill, crossingsPastTheLineLimitAreDropped)
{
    // A saw-tooth with 600 teeth crosses line 5 1200 times; the table keeps 999 of them.
    std::vector<float> v;
    for (int i = 0; i < 600; ++i) {
        v.insert(v.end(), { 1.0f, float(i * 2), 0.0f });
        v.insert(v.end(), { 1.0f, float(i * 2 + 1), 10.0f });
    }
    v.insert(v.end(), { 1.0f, 1200.0f, 0.0f, 1.0f, 0.0f, 0.0f });
    polyFill filler(1300, 12);
    filler.polyPolysub(v.data(), int(v.size()));
    // The count kept is odd, so the fill below also meets a crossing without a partner.
    EXPECT_EQ(filler.crossings(5).size(), size_t(polyFill::kSlotsPerLine - 1));
    std::vector<uint32_t> raster(1300 * 12, 0);
    filler.fill(raster.data(), 1300, 12, kInk);  // stays inside the raster (ASan)
}

TEST(graphics_polyfill, rasterWiderThanColourRowFillsOnlyItsFirstColumns)
{
    const unsigned w = polyFill::kColourRowLength + 100;
    std::vector<uint32_t> raster(size_t(w) * 4, 0);
    polyFill filler;
    filler.setup(w, 4, raster.data());
    // The clip rectangle stops at the colour row length, not at the raster width, which keeps a
    // run from growing longer than the row.
    EXPECT_EQ(filler.getClip().right, polyFill::kColourRowLength);
    std::vector<float> v = polygon({ { 0, 0 }, { float(w), 0 }, { float(w), 3 }, { 0, 3 } });
    filler.polyPolysub(v.data(), int(v.size()));
    filler.render(CIwFVec2(0, 0), CIwFVec2(0, 0), kInk);
    EXPECT_EQ(raster[size_t(w) * 1 + 0], kInk);
    // The clipped right crossing is at kColourRowLength - 1 and is left out, so the last inked
    // column is one before it.
    EXPECT_EQ(raster[size_t(w) * 1 + polyFill::kColourRowLength - 2], kInk);
    EXPECT_EQ(raster[size_t(w) * 1 + polyFill::kColourRowLength + 50], 0u);
}

TEST(graphics_polyfill, fillTextureStretchesSourceOverTouchedRectangle)
{
    // 2x1 source: left half red, right half blue, over the square 0..10.
    const uint32_t src[2] = { 0xFF0000FFu, 0xFFFF0000u };
    std::vector<uint32_t> raster(16 * 16, 0);
    polyFill filler;
    filler.setup(16, 16, raster.data());
    std::vector<float> v = polygon({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } });
    filler.polyPolysub(v.data(), int(v.size()));
    // Two source pixels over ten columns take five columns each: column 1 shows the first and
    // column 8 the second. Column 12 lies outside the touched rectangle and keeps its 0.
    filler.fillTexture(raster.data(), 16, 16, src, 2, 1);
    EXPECT_EQ(raster[5 * 16 + 1], src[0]);
    EXPECT_EQ(raster[5 * 16 + 8], src[1]);
    EXPECT_EQ(raster[5 * 16 + 12], 0u);
}

TEST(graphics_polyfill, destroyThenSetupAgain)
{
    polyFill filler(8, 8);
    EXPECT_TRUE(filler.isReady());
    EXPECT_EQ(filler.getSize(), CIwFVec2(8, 8));
    filler.destroy();
    EXPECT_FALSE(filler.isReady());
    std::vector<float> v = polygon({ { 0, 0 }, { 4, 0 }, { 4, 4 } });
    filler.polyPolysub(v.data(), int(v.size()));  // ignored, no table
    // Rendering without a table must also do nothing, and the object stays usable for the setup
    // that follows.
    filler.render(CIwFVec2(0, 0), CIwFVec2(8, 8), kInk);
    std::vector<uint32_t> raster(4 * 4, 0);
    filler.setup(4, 4, raster.data());
    EXPECT_EQ(filler.getSize(), CIwFVec2(4, 4));
}
