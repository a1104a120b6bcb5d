// Path drawing (through the draw recorder), filling into memory and the cookie-cutter STL.
#include <gtest/gtest.h>

#include <unistd.h>

#include "geometry2d/BezierPath.h"
#include "tests/geometry2d/GeometryTestUtil.h"
#include "geometry2d/ContourStyle.h"
#include "graphics/DrawRecorder.h"
#include "graphics/gl.h"
#include "graphics/polyFill.h"
#include "tests/support/Admesh.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using geotest::cornerBox;

namespace {


}  // namespace

TEST(geometry2d_bezier_path_output, drawingPassesFollowTheStyle)
{
    BezierPath p;
    p.append(cornerBox(10, 10, 50, 50));
    p.append(cornerBox(60, 10, 90, 40, false));
    // Only this contour is selected, so the selection box must start at its corner (60, 10) and
    // not at the first contour's (10, 10).
    p.contours[1].selected = 1;
    gfx::ScopedDrawRecording rec;

    ContourStyle nothing(0, 0, 0);
    p.draw({ 0, 0 }, 1, nothing, { 200, 100 }, false, 0);
    EXPECT_TRUE(rec.take().empty());

    ContourStyle outline;
    p.draw({ 0, 0 }, 1, outline, { 200, 100 }, true, 0);
    // take() hands over the draws so far and empties the recorder, so each later check sees only
    // the calls made since.
    const auto draws = rec.take();
    // Two outlines, the selected contour's box and the selection box.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].mode, unsigned(GL_LINE_STRIP));
    // A box frame is a strip of four corners with the first repeated to close it, hence five
    // points.
    EXPECT_EQ(draws[2].count, 5);
    EXPECT_EQ(p.hasSelection, 1);
    EXPECT_EQ(p.selectionBox.min, CIwFVec2(60, 10));

    p.renderContour(-1, { 0, 0 }, outline);
    p.renderContour(7, { 0, 0 }, outline);  // past the end: nothing either
    EXPECT_TRUE(rec.take().empty());
    p.renderContour(0, { 0, 0 }, outline);
    EXPECT_EQ(rec.take().size(), 1u);
}

TEST(geometry2d_bezier_path_output, memoryFillCoversOpenContoursToo)
{
    BezierPath p;
    p.append(cornerBox(2, 2, 8, 8, false));
    std::vector<uint32_t> raster(10 * 10, 0);
    ContourStyle fill(0xFF00FF00, 0, 0);
    p.drawToMemory(raster.data(), 10, 10, { 0, 0 }, 1, fill);
    // The raster is stored row by row, 10 pixels wide: index 55 is pixel (5, 5), inside the box
    // from 2 to 8, while index 0 lies outside it.
    EXPECT_EQ(raster[5 * 10 + 5], 0xFF00FF00u);
    EXPECT_EQ(raster[0], 0u);
    // The filler lets go of the caller's raster, so a later screen fill cannot write into it.
    EXPECT_FALSE(contourbuf::filler().isReady());
}

TEST(geometry2d_bezier_path_output, destroyingPathsLeavesTheSharedFillerAlone)
{
    ContourStyle fill(0xFF0000FF, 0, 0);
    {
        BezierPath p;
        p.append(cornerBox(10, 10, 50, 50));
        p.draw({ 0, 0 }, 1, fill, { 200, 100 }, false, 0);
        // The filler must be ready here, or the check after the block would say nothing about what
        // the destructors do.
        ASSERT_TRUE(contourbuf::filler().isReady());
        BezierPath copy = p;  // temporaries and copies come and go
    }
    // Both p and its copy are destroyed by now; the explicit release below is what drops the
    // filler.
    EXPECT_TRUE(contourbuf::filler().isReady());
    contourbuf::releaseFiller();
    EXPECT_FALSE(contourbuf::fillerExists());
}

TEST(geometry2d_bezier_path_output, cookieCutterTextMatchesItsGolden)
{
    BezierPath empty;
    std::string out;
    empty.asCookieCutter(out, 1, 0.5f, 3, 10);
    EXPECT_EQ(out, "solid cutterPaths\nendsolid cutterPaths\n");

    BezierPath p;
    p.append(cornerBox(0, 0, 20, 20));
    p.asCookieCutter(out, 1, 0.5f, 3, 10);
    const std::string golden = t3dtest::TempDir::read(t3dtest::fixture("geometry2d/cookie_cutter_square20.stl"));
    EXPECT_EQ(out, golden);
    EXPECT_EQ(out.rfind("solid cutterPaths\n", 0), 0u);
    EXPECT_NE(out.find("vertex "), std::string::npos);
}

TEST(geometry2d_bezier_path_output, cookieCutterFileIsReadByAdmesh)
{
    ASSERT_TRUE(t3dtest::haveProgram("admesh")) << "admesh is needed to check the cutter";
    BezierPath p;
    p.append(cornerBox(0, 0, 20, 20));
    t3dtest::TempDir dir;
    const std::string path = dir.file("cutter.stl");
    ASSERT_TRUE(p.asCookieCutterFile(path, 1, 0.5f, 3, 10));
    std::string text;
    // The same arguments must give the same bytes as in the file, which lets the facets be counted
    // in the text.
    p.asCookieCutter(text, 1, 0.5f, 3, 10);
    EXPECT_EQ(t3dtest::TempDir::read(path), text);

    const std::string report = t3dtest::runAdmesh(path);
    const double facets = t3dtest::admeshStatistic(report, "Number of facets");
    size_t expected = 0;
    // Searching for endfacet counts each facet once, since plain facet would match its opening
    // line too; the step of 8 is the length of the word.
    for (size_t at = 0; (at = text.find("endfacet", at)) != std::string::npos; at += 8)
        ++expected;
    EXPECT_GT(expected, 0u);
    EXPECT_EQ(facets, double(expected)) << report;
    // Two closed walls (lower and upper), every facet connected and consistently wound; their
    // volume, at half scale, is about the band's cross-sections times the perimeter.
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Total disconnected facets"), 0.0) << report;
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of parts"), 2.0) << report;
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Backwards edges"), 0.0) << report;
    // A side of 20 at half scale gives a perimeter of 40, so the expected volume is 40 * (1.5 +
    // 1.75) = 130, give or take 3.
    EXPECT_NEAR(t3dtest::admeshStatistic(report, "Volume"), 40 * (1 * 1.5 + 0.5 * 3.5), 3.0) << report;
}

TEST(geometry2d_bezier_path_output, cookieCutterFileReportsWriteFailures)
{
    BezierPath p;
    p.append(cornerBox(0, 0, 20, 20));
    t3dtest::TempDir dir;
    EXPECT_FALSE(p.asCookieCutterFile(dir.file("missing/folder/cutter.stl"), 1, 0.5f, 3, 10));
    // /dev/full opens normally but refuses the data with a disk-full error, which buffered output
    // may meet only when it is flushed, so a successful open is not enough. Systems without the
    // device skip this check.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(p.asCookieCutterFile("/dev/full", 1, 0.5f, 3, 10));
    }
}
