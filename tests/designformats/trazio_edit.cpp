/*
 * Runs the editing operations of TrazioFile on a small design and checks them through selection
 * flags, shape boxes and shape classes. The fixture fills the document with append, which also
 * marks it loaded, and tests then set a selection before calling an operation that works on
 * selected shapes. One PointAction passes through these calls and carries results such as the hit,
 * the collected paths and the plotter text; createGPGL also takes its box as input. Changes to the
 * list order matter, because shapes are addressed by index. The last test fills the scene
 * directly, so that the document stays unloaded, and records which operations still act.
 */
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "designformats/trazio/GPGL.h"
#include "designformats/trazio/InternalShape.h"
#include "designformats/trazio/PointAction.h"
#include "designformats/trazio/TrazioFile.h"
#include "tests/designformats/TrazioTestShapes.h"
#include "tests/support/Admesh.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

Shape squareAt(float x, float y)
{
    return designtest::squareShapeAt(10, x, y);
}

// Goes from (x, y) along x first and lists four anchors; the closing side comes from closed, not
// from a repeated first point.
BezierContour squareContour(float x, float y, float size)
{
    BezierContour c;
    for (CIwFVec2 p : { CIwFVec2(x, y), CIwFVec2(x + size, y), CIwFVec2(x + size, y + size), CIwFVec2(x, y + size) })
        c.addPoint(p);
    c.closed = 1;
    return c;
}

// Searches again one character after each match, so overlapping matches count: "aa" occurs twice
// in "aaa". An empty word would be found size + 1 times.
int countOf(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++n;
    return n;
}

// A loaded design of three 10 x 10 squares at x = 0, 20 and 40, none selected.
class designformats_trazio_edit : public ::testing::Test {
protected:
    // setSelect has no effect until the document is loaded, so it must follow the appends. It
    // gives each test the same start, whatever selection the appends leave.
    void SetUp() override
    {
        for (float x : { 0.0f, 20.0f, 40.0f })
            doc.append(v, squareAt(x, 0));
        doc.setSelect(v, false);
    }

    // Returns one entry per shape in list order. A separate PointAction is used so that asking for
    // the flags does not disturb the results a test still wants to read from v.
    std::vector<int> flags()
    {
        PointAction r;
        doc.getSelections(r, kActionRecordSelection);
        return r.selectionFlags;
    }
    std::vector<Shape>& shapes() { return doc.scene().shapes.shapes; }
    const DesignBounds& boundsOf(size_t i) { return shapes().at(i).box.bounds; }

    TrazioFile doc;
    PointAction v;
};

}  // namespace

TEST_F(designformats_trazio_edit, touchSelectsOnlyTheShapeUnderThePoint)
{
    ASSERT_TRUE(doc.loaded());
    // x = 35 falls in the gap between the second square, which ends at 30, and the third, which
    // starts at 40.
    doc.touch(v, CIwFVec2(35, 5), CIwFVec2(35, 5));
    EXPECT_FALSE(v.hit);
    EXPECT_EQ(v.selectedCount, 0);
    EXPECT_EQ(flags(), (std::vector<int> { 0, 0, 0 }));
    EXPECT_FALSE(doc.selection());

    doc.touch(v, CIwFVec2(25, 5), CIwFVec2(25, 5));
    EXPECT_TRUE(v.hit);
    EXPECT_EQ(v.selectedCount, 1);
    EXPECT_EQ(flags(), (std::vector<int> { 0, 1, 0 }));
    EXPECT_NEAR(v.selectionBox.bounds.minX, 20.0f, 1e-3f);
    EXPECT_NEAR(v.selectionBox.bounds.maxX, 30.0f, 1e-3f);
    EXPECT_TRUE(doc.oldtouch(v, CIwFVec2(25, 5)));
    EXPECT_FALSE(doc.oldtouch(v, CIwFVec2(5, 5)));  // a shape, but not a selected one

}

TEST_F(designformats_trazio_edit, rectangleSelectsShapesStrictlyInside)
{
    Parallelogram r;
    // This encloses the squares at 0 to 10 and 20 to 30 with a margin of 1; the third starts at
    // 40, outside it.
    r.set(-1, -1, 31, 11);
    doc.touchRectangle(v, r);
    EXPECT_EQ(v.selectedCount, 2);
    EXPECT_EQ(flags(), (std::vector<int> { 1, 1, 0 }));

    r.set(0, -1, 31, 11);  // touching the first square's edge is not enough
    // The first square was selected by the previous call and is not now: each call replaces the
    // selection instead of adding to it.
    doc.touchRectangle(v, r);
    EXPECT_EQ(flags(), (std::vector<int> { 0, 1, 0 }));

}

TEST_F(designformats_trazio_edit, selectionListsRestoreAndShortListsDeselectTheRest)
{
    doc.setSelect(v, true);
    EXPECT_TRUE(doc.selection());
    EXPECT_EQ(flags(), (std::vector<int> { 1, 1, 1 }));
    // All three shapes are selected at this point, so the two without an entry show that a missing
    // entry counts as 0.
    doc.setSelections(v, { 1 });
    EXPECT_EQ(flags(), (std::vector<int> { 1, 0, 0 }));
    doc.setSelections(v, { 0, 1, 1 });
    PointAction recorded;
    doc.getUndoSelections(recorded);
    EXPECT_EQ(recorded.selectionFlags, (std::vector<int> { 0, 1, 1 }));
    doc.setSelect(v, false);
    EXPECT_FALSE(doc.selection());
}

TEST_F(designformats_trazio_edit, deleteHidesAndDeselectsThenUndoBringsShapesBack)
{
    doc.setSelections(v, { 0, 1, 0 });
    // The flags have to be recorded before the delete, since deleting also deselects and
    // undoDelete brings back only selected shapes.
    PointAction before;
    doc.getUndoSelections(before);

    doc.deleteShapes(v);
    EXPECT_TRUE(shapes()[1].hidden);
    EXPECT_EQ(flags(), (std::vector<int> { 0, 0, 0 }));
    doc.undoDelete(v, false);  // nothing is selected: nothing comes back
    EXPECT_TRUE(shapes()[1].hidden);

    // The recorded flags reach the hidden shape too, which makes it selected again and lets
    // undoDelete find it.
    doc.setUndoSelections(v, before.selectionFlags);
    doc.undoDelete(v, false);
    EXPECT_FALSE(shapes()[1].hidden);
    EXPECT_EQ(flags(), (std::vector<int> { 0, 1, 0 }));

    doc.deleteShapes(v);
    // Purging drops the hidden shape from the list for good and returns the number left, 3 - 1 =
    // 2. The square at x = 40 thereby moves from index 2 to index 1.
    EXPECT_EQ(doc.purgeShapes(0), 2);
    ASSERT_EQ(shapes().size(), 2u);
    doc.getBBox(v);
    EXPECT_NEAR(boundsOf(1).minX, 40.0f, 1e-3f);
}

TEST_F(designformats_trazio_edit, transformMovesOnlyTheSelectedShapes)
{
    doc.setSelections(v, { 0, 1, 0 });
    CIwFMat up;
    up.SetTrans(CIwFVec3(0, 5, 0));
    doc.transform(v, up, kActionTransformSelected);
    EXPECT_NEAR(boundsOf(1).minY, 5.0f, 1e-3f);
    EXPECT_NEAR(boundsOf(1).maxY, 15.0f, 1e-3f);
    EXPECT_NEAR(boundsOf(0).minY, 0.0f, 1e-3f);
    EXPECT_NEAR(boundsOf(2).minY, 0.0f, 1e-3f);
    EXPECT_NEAR(v.box.bounds.maxY, 15.0f, 1e-3f);  // the document's box is refreshed
}

TEST_F(designformats_trazio_edit, groupThenUngroupKeepsWhereShapesLie)
{
    doc.setSelections(v, { 1, 1, 0 });
    // The selected shapes leave the list and the group goes to its end, so the square at 40 is now
    // index 0 and the group, spanning 0 to 30, is index 1.
    doc.groupShapes(v);
    ASSERT_EQ(shapes().size(), 2u);
    EXPECT_NE(dynamic_cast<InternalShape_group*>(&shapes()[1].internal()), nullptr);
    EXPECT_TRUE(shapes()[1].selected);
    EXPECT_FALSE(shapes()[0].selected);
    EXPECT_NEAR(boundsOf(1).minX, 0.0f, 1e-3f);
    EXPECT_NEAR(boundsOf(1).maxX, 30.0f, 1e-3f);

    // This works on the group because grouping left it selected. Its members go to the end of the
    // list in their own order, still selected, which gives 40, 0, 20 instead of the original
    // order.
    doc.ungroupShapes(v);
    ASSERT_EQ(shapes().size(), 3u);
    doc.getBBox(v);
    std::vector<float> lefts;
    for (size_t i = 0; i < 3; ++i)
        lefts.push_back(std::round(boundsOf(i).minX));
    EXPECT_EQ(lefts, (std::vector<float> { 40, 0, 20 }));
    EXPECT_EQ(flags(), (std::vector<int> { 0, 1, 1 }));
}

TEST_F(designformats_trazio_edit, duplicateAddsAMovedSelectedCopy)
{
    doc.setSelections(v, { 0, 0, 1 });
    // The copy goes to the end and takes over the selection; the original stays at 40 and is
    // deselected.
    doc.duplicateShapes(v, 5, 5);
    ASSERT_EQ(shapes().size(), 4u);
    EXPECT_EQ(flags(), (std::vector<int> { 0, 0, 0, 1 }));
    EXPECT_NEAR(boundsOf(3).minX, 45.0f, 1e-3f);
    EXPECT_NEAR(boundsOf(3).minY, 5.0f, 1e-3f);
    EXPECT_NEAR(boundsOf(2).minX, 40.0f, 1e-3f);
}

TEST_F(designformats_trazio_edit, styleAppliesToSelectedShapesAndUndoRestoresIt)
{
    // Held by value, because setStyle changes the properties this colour is read from.
    const scolor original = shapes()[0].internal().properties->lineColour;
    doc.setSelections(v, { 1, 0, 0 });
    // One style is saved per selected shape, so this must run before setStyle, and the selection
    // stays the same until setUndoStyles puts the styles back.
    std::vector<ShapeProperties> saved = doc.getUndoStyles(v);
    ASSERT_EQ(saved.size(), 1u);

    ShapeProperties red;
    red.lineColour = scolor(1, 0, 0, 1);
    doc.setStyle(v, red);
    EXPECT_EQ(shapes()[0].internal().properties->lineColour, red.lineColour);
    EXPECT_EQ(shapes()[1].internal().properties->lineColour, original);

    doc.setUndoStyles(v, saved);
    EXPECT_EQ(shapes()[0].internal().properties->lineColour, original);
}

TEST_F(designformats_trazio_edit, bezierPathsBecomeOneShapeOrOneShapePerContour)
{
    BezierPath path;
    for (float x : { 0.0f, 20.0f, 40.0f })
        path.append(squareContour(x, 30, 5));
    // One handle that is not zero and one open contour show that handles and closed states are
    // carried over for each contour separately.
    path.contours[0].outHandles[0] = CIwFVec2(1, 2);
    path.contours[2].closed = 0;

    doc.createShapeFromBezierPath(path, "three");
    ASSERT_EQ(shapes().size(), 4u);
    auto* polygon = dynamic_cast<InternalShape_polygon*>(&shapes()[3].internal());
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->name, "three");
    EXPECT_TRUE(shapes()[3].selected);
    ASSERT_EQ(polygon->path.contours.size(), 3u);
    EXPECT_EQ(polygon->path.contours[0].points[0].outHandle, Vec2(1, 2));
    EXPECT_FALSE(polygon->path.contours[0].points[0].outHandleZero);
    EXPECT_FALSE(polygon->path.contours[2].closed);

    // Three contours give three more shapes, 4 + 3 = 7, in contour order, so index 6 is the one at
    // x = 40.
    doc.createShapesFromBezierPath(path, "each");
    EXPECT_EQ(shapes().size(), 7u);
    doc.getBBox(v);
    EXPECT_NEAR(boundsOf(6).minX, 40.0f, 1e-3f);
}

TEST_F(designformats_trazio_edit, selectedPathIsCollectedAndWelded)
{
    BezierPath pair;
    // The squares overlap, being shifted by (4, 3), so their union is one outline from x 0 to 14
    // and y 30 to 43. Squares lying apart would leave two contours after welding.
    pair.append(squareContour(0, 30, 10));
    pair.append(squareContour(4, 33, 10));
    doc.createShapeFromBezierPath(pair, "pair");
    doc.getBBox(v);
    doc.setSelections(v, { 0, 0, 0, 1 });

    doc.getBezierPathSelections(v);
    // The result arrives in collected, and output must not be left pointing anywhere after the
    // call.
    EXPECT_EQ(v.output, nullptr);
    ASSERT_EQ(v.collected.contours.size(), 2u);

    // The welded outline is added as a fifth shape; the pair it was made from stays in the list.
    doc.weld(v);
    ASSERT_EQ(shapes().size(), 5u);
    auto* welded = dynamic_cast<InternalShape_polygon*>(&shapes()[4].internal());
    ASSERT_NE(welded, nullptr);
    EXPECT_EQ(welded->name, "weld");
    EXPECT_EQ(welded->path.contours.size(), 1u);
    EXPECT_NEAR(boundsOf(4).minX, 0.0f, 1e-3f);
    EXPECT_NEAR(boundsOf(4).maxX, 14.0f, 1e-3f);
    EXPECT_NEAR(boundsOf(4).maxY, 43.0f, 1e-3f);
}

TEST_F(designformats_trazio_edit, plotterTextCutsTheWholeDesignMovedByTheOffset)
{
    v.box.set(-1000, -1000, 1000, 1000);  // the cutting area
    doc.createGPGL(v, CIwFVec2(5, 5));

    BezierPath moved;
    // The expected text comes from squares moved by hand and written with no offset, so createGPGL
    // must give the same text as moving the design itself. No shape is selected, yet all three are
    // cut.
    for (float x : { 0.0f, 20.0f, 40.0f })
        moved.append(squareContour(x + 5, 5, 10));
    GPGL writer;
    const std::string expected = writer.path2GPGL(moved, CIwFVec2(0, 0), 1.0f,
                                                  boundingBox(CIwFVec2(-1000, -1000), CIwFVec2(1000, 1000)), false);
    EXPECT_EQ(v.gpglText, expected);
    // The first point is (5, 5): 5 * 0.994 * 20 = 99.4 gives 99, and 5 * 20 = 100.
    EXPECT_EQ(v.gpglText.rfind("M99,100", 0), 0u);  // y (times 0.994) first, in twentieths
    EXPECT_EQ(countOf(v.gpglText, "M"), 3);

    // Clipped to the visitor's box: only the first square lies inside this one.
    v.box.set(0, 0, 16, 16);
    // The first square now spans 5 to 15, inside the box, and the second starts at 25. The text is
    // replaced, not extended, or the count would be 4.
    doc.createGPGL(v, CIwFVec2(5, 5));
    EXPECT_EQ(countOf(v.gpglText, "M"), 1);
}

TEST_F(designformats_trazio_edit, cookieCutterExportHoldsEveryPath)
{
    // The string form gives nothing even for a loaded design; the export is written by asSTLfile2.
    EXPECT_EQ(doc.asSTLfile(), "");
    t3dtest::TempDir dir;
    const std::string file = dir.path() + "/cutter.stl";
    ASSERT_TRUE(doc.asSTLfile2(file));

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    BezierPath one;
    one.append(squareContour(0, 0, 10));
    std::string single;
    // A single square exported directly is the reference: the three squares differ only in place,
    // so the file must hold three times its facets.
    one.asCookieCutter(single, 12.0f, 1.0f, 3.0f, 35.0f);
    const int facets = countOf(text.str(), "facet normal");
    EXPECT_EQ(facets, 3 * countOf(single, "facet normal"));

    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    // admesh reads the file on its own and must count the same facets as the text search.
    const std::string report = t3dtest::runAdmesh(file);
    EXPECT_EQ(t3dtest::admeshStatistic(report, "Number of facets"), facets) << report;

    EXPECT_FALSE(doc.asSTLfile2(dir.path() + "/missing/cutter.stl"));
}

TEST(designformats_trazio_edit_not_loaded, operationsWaitForALoadedDesign)
{
    TrazioFile doc;
    // Appending to the scene's list instead of calling doc.append leaves loaded false, and getBBox
    // does not change that.
    doc.scene().shapes.append(squareAt(0, 0));
    doc.scene().shapes.shapes[0].selected = true;
    PointAction v;
    doc.getBBox(v);
    ASSERT_FALSE(doc.loaded());

    doc.setSelect(v, false);
    EXPECT_TRUE(doc.scene().shapes.shapes[0].selected);
    EXPECT_TRUE(doc.selection());  // asks the list whatever the flag says
    EXPECT_TRUE(doc.getUndoStyles(v).empty());
    EXPECT_FALSE(doc.oldtouch(v, CIwFVec2(5, 5)));
    // The marker text shows that createGPGL returns without touching the visitor, not merely that
    // it writes an empty text.
    v.gpglText = "kept";
    doc.createGPGL(v, CIwFVec2(0, 0));
    EXPECT_EQ(v.gpglText, "kept");
    t3dtest::TempDir dir;
    EXPECT_FALSE(doc.asSTLfile2(dir.path() + "/cutter.stl"));

    // Styles and the hiding pass of a delete run all the same; the deselecting pass does not.
    ShapeProperties red;
    red.lineColour = scolor(1, 0, 0, 1);
    doc.setStyle(v, red);
    EXPECT_EQ(doc.scene().shapes.shapes[0].internal().properties->lineColour, red.lineColour);
    doc.deleteShapes(v);
    EXPECT_TRUE(doc.scene().shapes.shapes[0].hidden);
    EXPECT_TRUE(doc.scene().shapes.shapes[0].selected);

    doc.append(v, squareAt(20, 0));
    EXPECT_TRUE(doc.loaded());
}
