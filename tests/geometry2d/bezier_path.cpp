/*
 * Exercises a path of Bezier contours: its cap on anchors, its bounding box under transforms, area
 * and hit queries, selection, conversion to and from polylines, and its binary record. Two helpers
 * supply the input, one for open rows of as many anchors as wanted and one for closed rectangles
 * with a known area. Most tests build a path through append, which keeps the contour list, the box
 * and the running anchor count in step, then check those three together. The stream tests
 * serialise such a path, cut or splice the bytes, and read them into a path that may already hold
 * contours.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "geometry2d/BezierPath.h"
#include "tests/geometry2d/GeometryTestUtil.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Anchors sit at x = 0, 1, 2 and so on at one height, so the area is zero whatever the count, and
// y shows in the box which rows were accepted.
BezierContour line(unsigned anchors, float y = 0)
{
    BezierContour c;
    for (unsigned i = 0; i < anchors; ++i)
        c.addPoint({ float(i), y });
    return c;
}

BezierContour rect(float x0, float y0, float x1, float y1)
{
    BezierContour c;
    c.createRectangle(boundingBox({ x0, y0 }, { x1, y1 }), 0);
    return c;
}

}  // namespace

using geotest::serialized;

TEST(geometry2d_bezier_path, anchorLimitAcceptsExactly199999)
{
    BezierPath p;
    p.append(line(149999));
    // 149,999 + 50,000 = 199,999 is the largest total accepted. This row lies at y = 1 and the
    // refused one at y = 2, so a box grown too early would show 2.
    p.append(line(50000, 1));
    EXPECT_EQ(p.anchorCount, 199999u);
    EXPECT_EQ(p.contours.size(), 2u);
    p.append(line(1, 2));  // would make 200,000
    EXPECT_EQ(p.contours.size(), 2u);
    EXPECT_EQ(p.anchorCount, 199999u);
    EXPECT_EQ(p.box.max.y, 1.0f);  // the refused contour did not grow the box
    p.append(BezierContour());     // an empty contour still fits
    EXPECT_EQ(p.contours.size(), 3u);
}

TEST(geometry2d_bezier_path, appendingAPathStopsAtTheLimitPerContour)
{
    BezierPath big;
    big.append(line(199990));
    BezierPath more;
    more.append(line(5));
    more.append(line(10));  // does not fit after the 5
    more.append(line(4));   // fits again
    // The total runs 199,990 + 5 = 199,995; adding 10 would give 200,005, so that contour is
    // skipped; adding 4 gives 199,999. A refused contour must not end the loop.
    big.append(more);
    EXPECT_EQ(big.contours.size(), 3u);
    EXPECT_EQ(big.anchorCount, 199999u);
    EXPECT_EQ(big.countPoints(), 199999u);

    // Index 1 is the five-anchor contour, so the running count must drop from 199,999 to 199,994.
    big.deleteBezier(1);
    EXPECT_EQ(big.anchorCount, 199994u);
    big.deleteBezier(99);  // out of range: ignored
    EXPECT_EQ(big.contours.size(), 2u);
    big.reset();
    EXPECT_EQ(big.anchorCount, 0u);
    EXPECT_TRUE(big.box.isEmpty());
}

TEST(geometry2d_bezier_path, transformsKeepBoxesOrdered)
{
    struct Case {
        const char* name;
        void (*apply)(BezierPath&);
        CIwFVec2 min, max;
    };
    // Negating x turns the range 1..5 into -1..-5, so the box's min and max must trade places;
    // otherwise it would be inverted and later box tests would fail.
    const Case cases[] = {
        { "flip x", [](BezierPath& p) { p.flip({ -1, 1 }); }, { -5, 2 }, { -1, 7 } },
        { "scale 2", [](BezierPath& p) { p.scale(2); }, { 2, 4 }, { 10, 14 } },
        { "scale -1", [](BezierPath& p) { p.scale(-1); }, { -5, -7 }, { -1, -2 } },
        { "translate", [](BezierPath& p) { p.translate({ 3, -1 }); }, { 4, 1 }, { 8, 6 } },
    };
    for (const Case& k : cases) {
        BezierPath p;
        p.append(rect(1, 2, 5, 7));
        // A marker value: the transforms must leave the selection box alone, whatever they do to
        // the path's own box.
        p.selectionBox = boundingBox({ 0, 0 }, { 1, 1 });
        k.apply(p);
        EXPECT_EQ(p.box.min, k.min) << k.name;
        EXPECT_EQ(p.box.max, k.max) << k.name;
        EXPECT_EQ(p.contours[0].box.min, k.min) << k.name;
        EXPECT_EQ(p.contours[0].box.max, k.max) << k.name;
        EXPECT_EQ(p.selectionBox.max, CIwFVec2(1, 1)) << k.name;
    }
    BezierPath p;
    p.append(rect(1, 2, 5, 7));
    // Handles are offsets from their anchor, so a translation leaves (1, 1) as it is while a
    // mirror in x turns it into (-1, 1).
    p.contours[0].outHandles[0] = { 1, 1 };
    p.translate({ 3, -1 });
    EXPECT_EQ(p.contours[0].outHandles[0], CIwFVec2(1, 1));
    p.flip({ -1, 1 });
    EXPECT_EQ(p.contours[0].outHandles[0], CIwFVec2(-1, 1));

    BezierPath empty;
    empty.flip({ -1, 1 });
    EXPECT_TRUE(empty.box.isEmpty());
}

TEST(geometry2d_bezier_path, largestAndTouchQueries)
{
    BezierPath p;
    EXPECT_EQ(p.findLargest(), BezierPath::kNone);
    p.append(line(3));  // zero area
    EXPECT_EQ(p.findLargest(), BezierPath::kNone);
    p.append(rect(0, 0, 4, 4));
    p.append(rect(10, 0, 14, 4));
    p.append(rect(20, 0, 22, 2));
    EXPECT_EQ(p.findLargest(), 1u);  // ties keep the first
    // The argument is an inclusive upper bound on the area. Among areas 0, 16, 16 and 4, a bound
    // of 10 gives 4, a bound of 16 gives 16, and a bound of 1 leaves nothing above 0.
    EXPECT_EQ(p.findLargestArea(10), 4.0f);
    EXPECT_EQ(p.findLargestArea(16), 16.0f);
    EXPECT_EQ(p.findLargestArea(1), 0.0f);

    EXPECT_EQ(p.touch(100, 100, 1), BezierPath::kNone);
    // The point is 0.2 from the left side, x = 10, of contour 2, within the reach of 1; the result
    // is the contour's index.
    EXPECT_EQ(p.touch(10.2f, 2, 1), 2u);
    EXPECT_EQ(p.touch(4.1f, 2, 1), 1u);
}

TEST(geometry2d_bezier_path, selectionBoxesAndSelectAll)
{
    BezierPath p;
    p.append(rect(0, 0, 4, 4));
    p.append(rect(10, 0, 14, 4));
    p.contours[1].selected = 1;
    // Spoiled on purpose: the 8 expected below shows that getSelectionBoxes recounts the anchors
    // as well as rebuilding the selection box.
    p.anchorCount = 0;
    p.getSelectionBoxes();
    EXPECT_EQ(p.hasSelection, 1);
    EXPECT_EQ(p.selectionBox.min, CIwFVec2(10, 0));
    EXPECT_EQ(p.anchorCount, 8u);
    // Passing true clears the selection: the flag set above falls to 0 and hasSelection follows.
    p.selectAll(true);
    EXPECT_EQ(p.contours[1].selected, 0);
    EXPECT_EQ(p.hasSelection, 0);
}

TEST(geometry2d_bezier_path, polylineConversionsBothWays)
{
    BezierPath p;
    p.append(rect(0, 0, 10, 10));
    p.append(line(1));
    LinearPath flat;
    // The path starts with one contour so that the count of 2 proves the conversion appends to its
    // target.
    flat.append(geotest::square(-5, -5, 1));
    p.asLinearPath(flat);
    ASSERT_EQ(flat.contours.size(), 2u);  // the one-anchor contour is skipped, nothing cleared
    EXPECT_EQ(flat.contours[1].points.size(), 4u);
    EXPECT_EQ(flat.box.max, CIwFVec2(10, 10));

    BezierPath smooth = linearToBezierPath(flat);
    ASSERT_EQ(smooth.contours.size(), 2u);
    EXPECT_EQ(smooth.anchorCount, 8u);
    EXPECT_EQ(smooth.contours[1].closed, 1);
    // The rectangle's corners come back with non-zero handles, so converting to a polyline and
    // back does not restore the original shape.
    EXPECT_FALSE(smooth.contours[1].outHandles[0].IsZero());
}

TEST(geometry2d_bezier_path, roundTripThroughTheBinaryStream)
{
    BezierPath p;
    p.append(rect(0, 0, 10, 10));
    BezierContour curve;
    curve.addPoint({ 0, 0 }, { 0, 0 }, { 0, 12 });
    curve.addPoint({ 16, 0 }, { 0, 12 }, { 0, 0 });
    p.append(curve);
    const std::string bytes = serialized(p);
    EXPECT_EQ(uint8_t(bytes[0]), 0xE9);
    EXPECT_EQ(uint8_t(bytes[1]), 0x03);
    // A path is a 2-byte id, a 4-byte contour count, the contours and an 18-byte box. A contour is
    // a 2-byte id, three arrays each with a 4-byte count and 8 bytes per anchor, a closed byte and
    // its own box. That makes 6 + 129 + 81 + 18 = 234.
    EXPECT_EQ(bytes.size(), 2u + 4 + (2 + 3 * (4 + 4 * 8) + 1 + 18) + (2 + 3 * (4 + 2 * 8) + 1 + 18) + 18);

    std::istringstream is(bytes);
    BinaryInputStream in(is);
    BezierPath back;
    // Old content must be replaced: if it were kept, there would be 3 contours and 11 anchors
    // instead of 2 and 6.
    back.append(line(5));
    ASSERT_TRUE(back.deserialize(in));
    ASSERT_EQ(back.contours.size(), 2u);
    EXPECT_EQ(back.contours[1].outHandles, curve.outHandles);
    EXPECT_EQ(back.box.max, p.box.max);
    EXPECT_EQ(back.anchorCount, 6u);
}

TEST(geometry2d_bezier_path, truncatedOrForeignRecordEmptiesThePath)
{
    BezierPath p;
    p.append(rect(0, 0, 10, 10));
    p.append(rect(20, 0, 30, 10));
    const std::string bytes = serialized(p);
    // Starting at 2 keeps the path's id whole, so each cut fails in the body. Late cuts come after
    // a complete first contour, which must be dropped too.
    for (size_t len = 2; len < bytes.size(); ++len) {
        std::istringstream is(bytes.substr(0, len));
        BinaryInputStream in(is);
        BezierPath back;
        back.append(line(3));
        EXPECT_FALSE(back.deserialize(in)) << "length " << len;
        EXPECT_TRUE(back.contours.empty()) << "length " << len;
        EXPECT_EQ(back.anchorCount, 0u);
        EXPECT_TRUE(is.fail());
    }
    // A contour record where a path is expected: the class id 1002 is refused.
    BezierContour c = rect(0, 0, 1, 1);
    std::istringstream is(serialized(c));
    BinaryInputStream in(is);
    BezierPath back;
    EXPECT_FALSE(back.deserialize(in));
    EXPECT_TRUE(is.fail());
}

TEST(geometry2d_bezier_path, recordPastTheAnchorLimitIsRefused)
{
    BezierPath p;
    // One such contour is within the limit, but two make 300,000, so the refusal has to come from
    // the running total while reading.
    p.append(line(150000));
    std::string bytes = serialized(p);
    // Append a second copy of the contour record and raise the contour count to 2.
    const std::string contourRecord = bytes.substr(6, bytes.size() - 6 - 18);
    // The first 6 bytes are the id and contour count, and contourRecord excludes them and the
    // path's closing 18-byte box. Inserting it after the header gives header, contour, contour,
    // box.
    bytes = bytes.substr(0, 6) + contourRecord + bytes.substr(6);
    // The count is little-endian and starts at offset 2, so changing its low byte is enough.
    bytes[2] = 2;
    std::istringstream is(bytes);
    BinaryInputStream in(is);
    BezierPath back;
    EXPECT_FALSE(back.deserialize(in));
    EXPECT_TRUE(back.contours.empty());
}

TEST(geometry2d_bezier_path, readsAStoredRecord)
{
    // Written independently of this code, field by field: a closed square and an open arch.
    std::ifstream f(t3dtest::fixture("geometry2d/square_and_arch.bpath"), std::ios::binary);
    // Stops here if the fixture cannot be opened, so a missing file is not mistaken for a decoding
    // failure.
    ASSERT_TRUE(f.good());
    BinaryInputStream in(f);
    BezierPath p;
    ASSERT_TRUE(p.deserialize(in));
    ASSERT_EQ(p.contours.size(), 2u);
    EXPECT_EQ(p.contours[0].closed, 1);
    EXPECT_EQ(p.contours[0].anchors[2], CIwFVec2(10, 10));
    EXPECT_EQ(p.contours[1].closed, 0);
    EXPECT_EQ(p.contours[1].outHandles[0], CIwFVec2(0, 12));
    // The box spans both contours: x = 16 can only come from the arch, since the square ends at
    // 10.
    EXPECT_EQ(p.box.max, CIwFVec2(16, 10));
    EXPECT_EQ(p.anchorCount, 6u);
    LinearPath flat;
    p.asLinearPath(flat);
    ASSERT_EQ(flat.contours.size(), 2u);
    EXPECT_EQ(flat.contours[0].points.size(), 4u);
    EXPECT_EQ(flat.contours[1].points.size(), 1u + 11u);  // open: start anchor and the curve's samples
}
