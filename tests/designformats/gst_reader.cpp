/*
 * Tests the GST reader, from the length of single records up to a design opened through
 * TrazioFile. Gst builds a 128-byte header, an optional block of n bytes and then tagged records,
 * and read turns those bytes into shapes. An object record starts a line or polygon, the vertex
 * records after it give the points, and a flag record tells whether a polygon is closed. A bad
 * header shows up as an empty result.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "designformats/gst/GSTfile.h"
#include "designformats/trazio/DesignStream.h"
#include "designformats/trazio/InternalShape.h"
#include "designformats/trazio/PointAction.h"
#include "designformats/trazio/Shape.h"
#include "designformats/trazio/TrazioFile.h"

namespace {

// A GST file built record by record.
struct Gst {
    std::string bytes;

    explicit Gst(int32_t n = 0)
    {
        bytes = "GRAPHTEC PRT&CUT";
        bytes.resize(128, '\0');
        // The block length sits at byte 24. A negative n is stored as given but adds no block
        // bytes.
        std::memcpy(bytes.data() + 24, &n, 4);
        bytes.append(static_cast<size_t>(n > 0 ? n : 0), '\0');
    }
    template <typename T>
    void put(T v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); }
    // Each record starts with these 4 bytes: a 16-bit tag, the kind of value and the number of
    // values. Here kind 3 goes with 4-byte integers and kind 4 with doubles.
    void header(int16_t tag, int8_t kind, int8_t count) { put(tag); put(kind); put(count); }
    // An object takes two records: a bare 1024 to start it and a 1025 that carries its type.
    void object(int32_t type) { header(1024, 0, 0); header(1025, 3, 1); put(type); }
    void vertex(int16_t tag, double x, double y) { header(tag, 4, 2); put(x); put(y); }
    void closedFlag(int32_t v) { header(1046, 3, 1); put(v); }
};

ShapeA read(const std::string& bytes)
{
    ShapeA out;
    GSTfile gst;
    int pos = 0;
    gst.Construct(bytes.data(), pos, static_cast<int>(bytes.size()), out);
    return out;
}

// The casts and at() throw if the shape is no polygon or has no contour. The result refers into
// the shape, which has to outlive it.
const ShapeBezierContour& contourOf(const Shape& s)
{
    return dynamic_cast<const InternalShape_polygon&>(s.internal()).path.contours.at(0);
}

}  // namespace

TEST(designformats_gst_reader, headerChecks)
{
    Gst ok;
    ok.object(0);
    ok.vertex(1, 1, 2);
    ok.vertex(1, 3, 4);
    EXPECT_EQ(read(ok.bytes).shapes.size(), 1u);
    EXPECT_TRUE(read(ok.bytes.substr(0, 127)).shapes.empty());
    std::string wrongMagic = ok.bytes;
    // Index 15 is the last of the 16 signature characters, so all of them have to be compared.
    wrongMagic[15] = 'X';
    EXPECT_TRUE(read(wrongMagic).shapes.empty());
    Gst negative(0);
    int32_t n = -100;
    // Only the length is overwritten, so the records still start at byte 128 and the negative
    // value alone causes the refusal.
    std::memcpy(negative.bytes.data() + 24, &n, 4);
    negative.object(0);
    negative.vertex(1, 1, 2);
    negative.vertex(1, 3, 4);
    EXPECT_TRUE(read(negative.bytes).shapes.empty());
}

TEST(designformats_gst_reader, recordLengths)
{
    DesignReader none(nullptr, 0);
    struct Case { const char* name; std::string record; int consumed; };
    // The payload size is given apart from the count, so a record can claim a number of values
    // that its bytes do not match.
    auto rec = [](int16_t tag, int8_t kind, int8_t count, size_t payload) {
        std::string s(4, '\0');
        std::memcpy(s.data(), &tag, 2);
        s[2] = static_cast<char>(kind);
        s[3] = static_cast<char>(count);
        return s + std::string(payload, '\0');
    };
    std::string bitmap = rec(1074, 3, 1, 4);
    int32_t w = 3, h = 2, palette = 0;
    int16_t bits = 24;
    bitmap.append(reinterpret_cast<char*>(&w), 4).append(reinterpret_cast<char*>(&h), 4);
    bitmap.append(reinterpret_cast<char*>(&bits), 2).append(reinterpret_cast<char*>(&palette), 4);
    // Three pixels of 24 bits need 9 bytes, padded to 12 per row, and two rows make 24.
    bitmap.append(24, '\0');
    const Case cases[] = {
        { "negative count", rec(1, 3, static_cast<int8_t>(0x80), 16), 4 },
        { "3597 as float64", rec(3597, 2, 2, 16), 20 },
        { "text at the end", rec(2821, 1, 2, 2), 6 },
        { "bitmap", bitmap, 4 + 4 + 14 + 24 },
    };
    for (const Case& c : cases) {
        DesignReader in(c.record.data(), static_cast<int>(c.record.size()));
        GST_bit bit;
        int pos = 0;
        bit.Construct(in, pos, static_cast<int>(c.record.size()), 0);
        EXPECT_EQ(pos, c.consumed) << c.name;
    }
    EXPECT_EQ(GST_bit::bitmapRowBytes(3, 24), 12);
}

TEST(designformats_gst_reader, linesAndPolygons)
{
    Gst g;
    g.object(0);
    g.vertex(7, 1, 2);
    g.vertex(8, 3, 4);
    g.object(1);
    g.vertex(1036, 0, 0);
    // A vertex with a foreign tag inside a polygon is passed over, so this polygon ends up with
    // two points.
    g.vertex(99, 9, 9);  // not a polygon vertex
    g.vertex(1036, 5, 0);
    g.closedFlag(2);
    g.object(7);  // skipped kind
    g.vertex(1, 1, 1);
    g.vertex(1, 2, 2);
    g.object(1);
    g.vertex(1036, 0, 0);
    g.vertex(1036, 0, 5);
    g.closedFlag(1);
    g.object(0);
    g.vertex(1, 1, 1);  // one vertex: no shape
    ShapeA shapes = read(g.bytes);
    // The line and the two polygons count; the object of type 7 and the line with a single vertex
    // give nothing.
    ASSERT_EQ(shapes.shapes.size(), 3u);
    EXPECT_TRUE(contourOf(shapes.shapes[0]).closed);
    EXPECT_EQ(contourOf(shapes.shapes[0]).points[1].anchor, Vec2(3, 4));
    EXPECT_FALSE(contourOf(shapes.shapes[1]).closed);
    EXPECT_EQ(contourOf(shapes.shapes[1]).points.size(), 2u);
    EXPECT_TRUE(contourOf(shapes.shapes[2]).closed);
}

TEST(designformats_gst_reader, designReaderMirrorsImportToTheOrigin)
{
    Gst g;
    g.object(1);
    g.vertex(1036, 10, 20);
    g.vertex(1036, 30, 50);
    g.closedFlag(1);
    TrazioFile doc;
    PointAction visitor;
    int pos = 0;
    ASSERT_TRUE(doc.OpenFromStream(g.bytes.data(), pos, static_cast<int>(g.bytes.size()), visitor));
    std::vector<BezierPath> paths;
    PointAction collect;
    // With this action, drawing the scene gathers its outlines in paths, which is how the test
    // gets at the imported points.
    collect.action = kActionCollectAll;
    collect.output = &paths;
    doc.scene().draw_gl(collect);
    ASSERT_EQ(paths.size(), 1u);
    const BezierContour& c = paths[0].contours[0];
    // The import moves the smallest x to 0 and flips y: x becomes 10 - 10 = 0 and 30 - 10 = 20, y
    // becomes 50 - 20 = 30 and 50 - 50 = 0.
    EXPECT_NEAR(c.anchors[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(c.anchors[0].y, 30.0f, 1e-4f);
    EXPECT_NEAR(c.anchors[1].x, 20.0f, 1e-4f);
    EXPECT_NEAR(c.anchors[1].y, 0.0f, 1e-4f);
}

// The block length N must leave room for one record header: 0 <= N <= length - 132.
TEST(designformats_gst_reader, blockLengthLeavesRoomForOneRecord)
{
    struct Case { int32_t n; int cut; size_t records; };
    const Case cases[] = {
        { 0, 0, 1 },
        { 8, 0, 1 },   // exactly N + 132 bytes
        { 8, 1, 0 },   // N + 131 bytes
        { -4, 0, 0 },  // would start the records inside the header
    };
    for (const Case& c : cases) {
        Gst g(c.n);
        if (c.n < 0)
            g.bytes.resize(128);
        // One bare record header of 4 bytes makes the file 128 + N + 4 bytes long, so cutting a
        // single byte leaves no complete record.
        g.header(7, 0, 0);
        g.bytes.resize(g.bytes.size() - static_cast<size_t>(c.cut));
        GSTfile gst;
        ShapeA out;
        int pos = 0;
        gst.Construct(g.bytes.data(), pos, static_cast<int>(g.bytes.size()), out);
        // Records are counted here because a lone record header makes no shape that could be
        // checked.
        EXPECT_EQ(gst.records.size(), c.records) << c.n << " cut " << c.cut;
    }
}
