// The SVG reader: tags, groups, uses, transforms, viewBox and the paths it hands out.
#include <gtest/gtest.h>

#include "designformats/svg/SVGHelper.h"
#include "tests/support/TempDir.h"

namespace {

// SVG text is wrapped into a whole document, parsed by SVGHelper, and judged by the paths that
// come out and by the error key. The key is read after parse, so it tells how that reading ended.
// Most checks look at the first anchor of a contour, because a wrong transform, group or offset
// shows there. The last tests build the reader themselves, since they need broken text or a file
// on disk.
struct Result {
    std::vector<BezierPath> paths;
    std::string error;
};

// The end tag is added here, so a root passed by a test must be an open start tag.
Result svgReaderRead(const std::string& body, const std::string& root = "<svg xmlns=\"http://www.w3.org/2000/svg\">")
{
    // The Text wrapper marks the string as the document itself; a plain string is taken as a file
    // path.
    SVGHelper reader(SVGHelper::Text { root + body + "</svg>\n" });
    Result r;
    reader.parse(r.paths);
    r.error = reader.errorKey();
    return r;
}

void svgReaderExpectNear(CIwFVec2 actual, CIwFVec2 expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// The reference points into the path passed in, so the Result that holds it must stay alive while
// it is used.
const BezierContour& only(const BezierPath& path)
{
    EXPECT_EQ(path.contours.size(), 1u);
    return path.contours.front();
}

}  // namespace

TEST(designformats_svg_reader, transformsActFromLastToFirst)
{
    struct Case {
        const char* transform;
        CIwFVec2 image;  // of the point (1, 0)
    };
    // A list is worked through from its right end. With rotate(90, 1, 1), (1, 0) lies at (0, -1)
    // from the centre, turns to (1, 0) and lands on (2, 1). An unknown name such as bogus is
    // passed over and the rest still counts: (1, 0) scales to (2, 0), then moves to (5, 4).
    const Case cases[] = {
        { "translate(10) rotate(90)", { 10, 1 } },
        { "translate(10, 20)", { 11, 20 } },
        { "translate(1e1,2E+1)", { 11, 20 } },
        { "scale(2) translate(-1 0)", { 0, 0 } },
        { "rotate(90, 1, 1)", { 2, 1 } },
        { "matrix(1 0 0 1 5 6) skewX(0)", { 6, 6 } },
        { "translate (3 4) bogus(1) scale(2 3)", { 5, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transform);
        const Result r = svgReaderRead(std::string("<path d=\"M1 0 L2 0\" transform=\"") + c.transform + "\"/>");
        ASSERT_EQ(r.paths.size(), 1u);
        svgReaderExpectNear(only(r.paths[0]).anchors[0], c.image);
    }
}

TEST(designformats_svg_reader, groupTransformActsAfterTheShapes)
{
    const Result r = svgReaderRead(R"~(<g transform="translate(10 0)"><rect width="5" height="5" transform="scale(2)"/></g>)~");
    ASSERT_EQ(r.paths.size(), 2u);
    const BezierContour& rect = only(r.paths[0]);
    // The rectangle's own scale doubles 5 to 10 before the group adds 10 to x. In the other order
    // the left edge would be at 20.
    const CIwFVec2 corners[] = { { 10, 0 }, { 20, 0 }, { 20, 10 }, { 10, 10 } };
    ASSERT_EQ(rect.anchors.size(), 4u);
    for (int i = 0; i < 4; ++i)
        svgReaderExpectNear(rect.anchors[i], corners[i]);
    EXPECT_EQ(rect.closed, 1);
    // The group is followed by a path without contours that carries its box, which starts as
    // the box of its container: (0, 0)-(0, 0) for a drawing whose viewBox is not applied.
    EXPECT_TRUE(r.paths[1].contours.empty());
    svgReaderExpectNear(r.paths[1].box.min, { 0, 0 });
    svgReaderExpectNear(r.paths[1].box.max, { 20, 10 });
}

TEST(designformats_svg_reader, handsOutHandlesAsOffsets)
{
    const Result r = svgReaderRead(R"~(<circle cx="0" cy="0" r="10"/>)~");
    ASSERT_EQ(r.paths.size(), 1u);
    const BezierContour& c = only(r.paths[0]);
    // The first anchor is the top of the circle, (0, -10), and its handles run sideways from there
    // by about 0.5523 of the radius. Given as positions instead of offsets, this one would be
    // (5.523, -10).
    svgReaderExpectNear(c.outHandles[0], { 5.523f, 0 });
    svgReaderExpectNear(c.inHandles[0], { -5.523f, 0 });
    EXPECT_EQ(c.closed, 1);
    svgReaderExpectNear(c.box.min, { -10, -10 });
    svgReaderExpectNear(c.box.max, { 10, 10 });
}

TEST(designformats_svg_reader, groupsAndTheirEnds)
{
    struct Case {
        const char* body;
        std::vector<std::size_t> contoursPerPath;
        CIwFVec2 lastCircleCentreTop;  // first anchor of the last circle
    };
    // A 0 in the counts is the path without contours that follows a group. In the last case the
    // circle without a radius adds no entry, so only the group's two paths and the last circle
    // remain.
    const Case cases[] = {
        { R"~(<g><circle r="1"/><circle cx="5" r="1"/></g>)~", { 1, 1, 0 }, { 5, -1 } },
        // A self-closing group holds nothing and its transform reaches no sibling.
        { R"~(<g transform="translate(100 0)"/><circle r="1"/>)~", { 1, 1 }, { 0, -1 } },
        { "<g\r\ntransform=\"translate(100 0)\"/>\r\n<circle r=\"1\"/>", { 1, 1 }, { 0, -1 } },
        // An end tag without a start tag is ignored.
        { R"~(</g><circle r="1"/></g><circle cx="5" r="1"/>)~", { 1, 1 }, { 5, -1 } },
        // A closed group is never entered again.
        { R"~(<g transform="translate(100 0)"><circle r="1"/></g><circle cx="x"/><circle cx="5" r="1"/>)~", { 1, 0, 1 }, { 5, -1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Result r = svgReaderRead(c.body);
        std::vector<std::size_t> counts;
        for (const BezierPath& p : r.paths)
            counts.push_back(p.contours.size());
        EXPECT_EQ(counts, c.contoursPerPath);
        // The last path in the list may be a group's box path, which has no anchors, so the search
        // keeps the last path that has something to compare.
        const BezierPath* last = nullptr;
        for (const BezierPath& p : r.paths)
            if (!p.contours.empty() && !p.contours[0].anchors.empty())
                last = &p;
        ASSERT_NE(last, nullptr);
        svgReaderExpectNear(last->contours[0].anchors[0], c.lastCircleCentreTop);
    }
}

TEST(designformats_svg_reader, useDrawsTheDefinitionMoved)
{
    struct Case {
        const char* body;
        std::vector<CIwFVec2> firstAnchors;
    };
    // In the third case the rectangle's corner (3, 0) is scaled to (6, 0), moved by the use's x
    // and y to (26, 1), then by its transform to (126, 1). A reference to an unknown id, or one
    // without the #, draws nothing.
    const Case cases[] = {
        { R"~(<defs><circle id="c" r="1"/></defs><use href="#c" transform="translate(10 0)"/>)~", { { 10, -1 } } },
        { R"~(<defs><circle id="c" r="1"/></defs><use xlink:href="#c" x="20"/>)~", { { 20, -1 } } },
        // The rectangle keeps its own x; the use's x moves it; the element's transform acts first.
        { R"~(<defs><rect id="r" x="3" width="2" height="2" transform="scale(2)"/></defs>)~"
          R"~(<use xlink:href="#r" x="20" y="1" width="99" transform="translate(100 0)"/>)~",
            { { 126, 1 } } },
        // An element outside defs with an id is drawn and can be used again.
        { R"~(<circle id="c" r="1"/><use href="#c" y="5"/>)~", { { 0, -1 }, { 0, 4 } } },
        { R"~(<defs><circle id="c" r="1"/></defs><use href="#nothing"/><use href="c"/>)~", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Result r = svgReaderRead(c.body);
        // The count also shows that a definition inside defs is not drawn by itself: one use gives
        // one path.
        ASSERT_EQ(r.paths.size(), c.firstAnchors.size());
        for (std::size_t i = 0; i < r.paths.size(); ++i)
            svgReaderExpectNear(only(r.paths[i]).anchors[0], c.firstAnchors[i]);
    }
}

TEST(designformats_svg_reader, readsFullAttributeNames)
{
    // stroke-width stands before width on purpose: a search that accepts the end of a longer name
    // would find 2 and put the second corner at x = 2.
    const Result r = svgReaderRead(R"~(<rect stroke-width="2" width="50" height="10" fill-opacity="0.5"/>)~");
    ASSERT_EQ(r.paths.size(), 1u);
    svgReaderExpectNear(only(r.paths[0]).anchors[1], { 50, 0 });
}

TEST(designformats_svg_reader, crlfFilesAreRead)
{
    const Result r = svgReaderRead("<path\r\nd=\"M0 0\r\nL10 0\r\nL10 10\r\nz\"\r\n/>\r\n<circle\r\ncx=\"1\" r=\"2\"/>\r\n");
    ASSERT_EQ(r.paths.size(), 2u);
    // Three corners and the closing point make four anchors, so no line break inside the path data
    // lost or split a command.
    EXPECT_EQ(only(r.paths[0]).anchors.size(), 4u);
}

TEST(designformats_svg_reader, oneItemPerSubpath)
{
    // The relative moveto is resolved before the transform acts: the first subpath closes at (5,
    // 5), the second starts at (7, 7), and both are then moved by 100.
    const Result r = svgReaderRead(R"~(<path transform="translate(100 0)" d="m 5 5 l 10 0 l 0 10 z m 2 2 l 1 0 l 0 1 z"/>)~");
    ASSERT_EQ(r.paths.size(), 2u);
    svgReaderExpectNear(only(r.paths[0]).anchors[0], { 105, 5 });
    svgReaderExpectNear(only(r.paths[1]).anchors[0], { 107, 7 });
    svgReaderExpectNear(only(r.paths[1]).anchors[1], { 108, 7 });
}

TEST(designformats_svg_reader, skipsWhatItDoesNotDraw)
{
    // Commented-out elements, prefixed names, text and a circle without a radius are passed over;
    // so are CDATA and definitions that no use refers to.
    const char* bodies[] = {
        R"~(<!-- <circle r="5"/> --><svg:circle r="5"/><text x="1">a</text><circle cx="1"/>)~",
        R"~(<style><![CDATA[ circle { } ]]></style><defs><circle id="a" r="1"/></defs>)~",
    };
    for (const char* body : bodies) {
        const Result r = svgReaderRead(body);
        EXPECT_TRUE(r.paths.empty()) << body;
        // A well-formed drawing that yields no paths reports the same key as a file that cannot be
        // read.
        EXPECT_EQ(r.error, "CantOpenSVGFile");
    }
    // A nested <svg> ends the reading.
    const Result nested = svgReaderRead(R"~(<circle r="1"/><svg><circle r="2"/></svg><circle r="3"/>)~");
    // The circle before the nested element is kept, the ones inside and after it are not, and this
    // counts as a successful reading.
    EXPECT_EQ(nested.paths.size(), 1u);
    EXPECT_TRUE(nested.error.empty());
}

TEST(designformats_svg_reader, viewBoxOriginMovesTheDrawing)
{
    // Origin (0, 0): nothing is moved and nothing is checked.
    const Result plain = svgReaderRead(R"~(<circle cx="500" cy="500" r="10"/>)~", R"~(<svg viewBox="0 0 100 100">)~");
    // The circle lies far outside the 100 by 100 viewBox and is still kept; its top is at 500 - 10
    // = 490.
    svgReaderExpectNear(only(plain.paths[0]).anchors[0], { 500, 490 });

    const std::string root = R"~(<svg viewBox="10 10 100 100" width="200mm">)~";
    const Result inside = svgReaderRead(R"~(<circle cx="60" cy="60" r="10"/>)~", root);
    // The origin is subtracted: the centre (60, 60) becomes (50, 50) and the top is 10 above it.
    // The width of 200mm does not scale the result.
    svgReaderExpectNear(only(inside.paths[0]).anchors[0], { 50, 40 });
    // Far outside the drawing: kept in place with an empty contour.
    const Result outside = svgReaderRead(R"~(<circle cx="400" cy="60" r="10"/>)~", root);
    ASSERT_EQ(outside.paths.size(), 1u);
    EXPECT_TRUE(only(outside.paths[0]).anchors.empty());
    // A drawing centred on its origin keeps its shapes.
    const Result centred = svgReaderRead(R"~(<circle r="40"/>)~", R"~(<svg viewBox="-50 -50 100 100">)~");
    // Subtracting -50 moves the centre to (50, 50), so the top is at 50 - 40 = 10.
    svgReaderExpectNear(only(centred.paths[0]).anchors[0], { 50, 10 });
}

TEST(designformats_svg_reader, damagedFilesGiveNoPaths)
{
    // Both cuts leave the circle complete, yet no paths may come out: a damaged document is
    // refused as a whole, not drawn up to the damage.
    const std::string whole = R"~(<svg><circle r="1"/><path d="M0 0 L10 0 L10 10z"/></svg>)~";
    const std::string damaged[] = {
        whole.substr(0, whole.size() - 6),  // cut before the end tag
        whole.substr(0, 40),                // cut inside a tag
        "",
        "not an svg at all",
        "<svg/>",
        "<svg><!-- <circle r=\"1\"/>",
        std::string(300, '<').replace(0, 5, "<svg>") + std::string(),
    };
    for (const std::string& text : damaged) {
        SVGHelper reader(SVGHelper::Text { text });
        std::vector<BezierPath> paths;
        reader.parse(paths);
        EXPECT_TRUE(paths.empty()) << text;
        EXPECT_EQ(reader.errorKey(), "CantOpenSVGFile") << text;
    }
    SVGHelper missing("/nonexistent/file.svg");
    std::vector<BezierPath> paths;
    missing.parse(paths);
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(missing.errorKey(), "CantOpenSVGFile");
}

// The text is well formed and only its depth is at fault. The reader has to give up with the usual
// key and no paths, not hand out part of the drawing.
TEST(designformats_svg_reader, deepNestingFailsCleanly)
{
    std::string body;
    for (int i = 0; i < 100000; ++i)
        body += "<g>";
    body += "<circle r=\"1\"/>";
    for (int i = 0; i < 100000; ++i)
        body += "</g>";
    const Result r = svgReaderRead(body);
    EXPECT_TRUE(r.paths.empty());
    EXPECT_EQ(r.error, "CantOpenSVGFile");
}

TEST(designformats_svg_reader, readsAFile)
{
    t3dtest::TempDir dir;
    // The XML declaration before the root has to be passed over too.
    const std::string path = dir.write("drawing.svg", "<?xml version=\"1.0\"?>\r\n<svg width=\"10\" height=\"10\">\r\n"
                                                      "<polygon points=\"0,0 10,0 10,10\"/>\r\n</svg>\r\n");
    SVGHelper reader(path);
    std::vector<BezierPath> paths;
    reader.parse(paths);
    ASSERT_EQ(paths.size(), 1u);
    // A polygon repeats its first point at the end, so three corners give four anchors, while a
    // rectangle gives four for its four corners.
    EXPECT_EQ(only(paths[0]).anchors.size(), 4u);
    EXPECT_EQ(only(paths[0]).closed, 1);
    EXPECT_TRUE(reader.errorKey().empty());
}
