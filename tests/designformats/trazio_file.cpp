/*
 * Checks the writer and reader of TrazioFile against each other, by saving documents to memory,
 * reading them back and comparing fields, paths and bytes. save measures a document before it
 * fills a buffer of that size, open reads the bytes into another document, and collect draws the
 * scene with a collecting PointAction to obtain its paths. Other tests lay out headers and
 * version-5 blocks by hand to reach the refusals, where the position returns an error code instead
 * of an offset. Single points, the page record and the shape list are also tested without a
 * document around them.
 */
#include <cstring>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "designformats/trazio/InternalShape.h"
#include "designformats/trazio/PointAction.h"
#include "designformats/trazio/ScenePage.h"
#include "designformats/trazio/TrazioFile.h"
#include "tests/designformats/TrazioTestShapes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using designtest::square;

Shape rectangleAt(float tx, float ty)
{
    return designtest::squareShapeAt(1, tx, ty);
}

// Saves in two passes over the same fields: the first only measures, the second writes into a
// buffer of exactly that size. If the passes disagreed on a field, pos would not end on size,
// which the check after the second pass reports.
std::vector<char> save(TrazioFile& doc)
{
    int size = 0, pos = -1;
    // A null buffer with pos at -1 selects measuring; the total comes back in size. pos must be
    // set to 0 again before the writing pass.
    doc.SaveToStream(nullptr, pos, size, 4);
    std::vector<char> out(static_cast<size_t>(size));
    pos = 0;
    doc.SaveToStream(out.data(), pos, size, 4);
    EXPECT_EQ(pos, size);
    return out;
}

std::vector<BezierPath> collect(TrazioFile& doc)
{
    std::vector<BezierPath> paths;
    PointAction action;
    // reset comes before the assignments so that it cannot undo them. output points at the local
    // vector, which is filled during draw_gl and then returned, so the action must not be used
    // beyond this function.
    action.reset(true);
    action.action = kActionCollectAll;
    action.output = &paths;
    doc.scene().draw_gl(action);
    return paths;
}

// The position is handed back even when opening fails, because it then holds the error code: -1,
// -2 or -3 in the tests below.
bool open(TrazioFile& doc, std::vector<char>& data, int* position = nullptr)
{
    PointAction visitor;
    int pos = 0;
    bool ok = doc.OpenFromStream(data.data(), pos, static_cast<int>(data.size()), visitor);
    if (position)
        *position = pos;
    return ok;
}

// Lays out a head of 1024 bytes with a at byte 16 and b at byte 24, followed by a block of a bytes
// and one of b bytes. The smallest document block is 13 + 1 + 2 = 16 bytes. The length must be at
// least 1037, or the inner header would be copied past the end of the vector.
std::vector<char> version5(uint64_t ver2, uint64_t ver3, uint64_t a, uint64_t b, size_t length)
{
    // The document block of a version-5 file: an inner header, "no scene", the trailer's two bools.
    // ver1 has no limit, so it is set to the largest value.
    std::vector<char> data(length, 0);
    // Copies the 13 characters without the terminating null. Bytes not set here stay 0, which is
    // what gives "no scene" after the inner header.
    std::memcpy(data.data(), "tarnivelle05;", 13);
    for (auto [at, v] : { std::pair { 16, a }, { 24, b }, { 1000, ~uint64_t(0) }, { 1008, ver2 }, { 1016, ver3 } })
        std::memcpy(data.data() + at, &v, 8);
    std::memcpy(data.data() + 1024, "tarnivelle05;", 13);
    return data;
}

}  // namespace

TEST(designformats_trazio_file, newDocumentIsHeaderSceneAndTrailer)
{
    TrazioFile doc;
    std::vector<char> data = save(doc);
    // Stops the test before the fixed offsets below are read from a buffer that is too short for
    // them.
    ASSERT_GT(data.size(), 14u + 63u);
    EXPECT_EQ(std::string(data.data(), 13), "tarnivelle04;");
    EXPECT_EQ(data[13], 1);
    int sceneLength = 0;
    // The scene record starts at 14, after the 13 header characters and the scene flag. Its length
    // includes its own four bytes, so the trailer of 63 bytes begins at 14 + sceneLength.
    std::memcpy(&sceneLength, data.data() + 14, 4);
    EXPECT_EQ(data.size(), 14u + static_cast<size_t>(sceneLength) + 63u);
    EXPECT_EQ(std::string(data.end() - 12, data.end() - 6), "trazio");
    EXPECT_EQ(std::string(data.begin() + 14 + sceneLength + 9, data.begin() + 14 + sceneLength + 18), "remainder");
}

TEST(designformats_trazio_file, collectsOnePathPerShapeInDesignUnits)
{
    TrazioFile doc;
    doc.scene().shapes.append(rectangleAt(10, 20));
    std::vector<char> data = save(doc);
    TrazioFile back;
    ASSERT_TRUE(open(back, data));
    std::vector<BezierPath> paths = collect(back);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].contours.size(), 1u);
    const BezierContour& c = paths[0].contours[0];
    ASSERT_EQ(c.anchors.size(), 4u);
    // The paths come out with the shape's matrix applied: the corner (0, 0) of the unit square
    // lands on (10, 20) and the opposite corner (1, 1) on (11, 21).
    EXPECT_EQ(c.anchors[0], CIwFVec2(10, 20));
    EXPECT_EQ(c.anchors[2], CIwFVec2(11, 21));
    EXPECT_EQ(c.closed, 1);
}

TEST(designformats_trazio_file, groupsAndTextsYieldPathsInTreeOrder)
{
    TrazioFile doc;
    ShapeA members;
    members.append(rectangleAt(1, 0));
    members.append(rectangleAt(2, 0));
    Shape group(0, InternalShape::CreateGroup(members, 5));
    // The group's shift adds to those of its members, so the squares at x = 1 and 2 come out at
    // 101 and 102.
    group.matrix = Matrix3x3(1, 0, 0, 1, 100, 0);

    ShapeA letters;
    for (int i = 0; i < 3; ++i) {
        auto letter = std::make_unique<InternalShape_letter>(std::make_unique<ShapeProperties_letter>());
        letter->type = 6;
        letter->character = 'A' + i;
        letter->path = square(1);
        Shape s(2, std::move(letter));
        s.matrix = Matrix3x3(1, 0, 0, 1, 10.0f * i, 0);
        letters.append(s);
    }
    // Kind 7 makes the group a text, as the cast to InternalShape_text below requires, while kind
    // 5 above gives an ordinary group. The letters keep their own shifts of 0, 10 and 20 and gain
    // 50 in y from the text.
    Shape text(1, InternalShape::CreateGroup(letters, 7));
    text.matrix = Matrix3x3(1, 0, 0, 1, 0, 50);

    Shape hidden = rectangleAt(5, 5);
    hidden.hidden = true;
    doc.scene().shapes.append(rectangleAt(0, 0));
    doc.scene().shapes.append(group);
    doc.scene().shapes.append(hidden);
    doc.scene().shapes.append(text);
    doc.scene().shapes.append(Shape(0, InternalShape::GetInstance(9)));

    std::vector<char> data = save(doc);
    TrazioFile back;
    ASSERT_TRUE(open(back, data));
    // The text was appended fourth but is read back at index 2, because the hidden shape before it
    // is not written.
    EXPECT_EQ(dynamic_cast<InternalShape_text&>(back.scene().shapes.shapes[2].internal()).getString(), "ABC");
    std::vector<BezierPath> paths = collect(back);
    const float expectedX[] = { 0, 101, 102, 0, 10, 20 };
    const float expectedY[] = { 0, 0, 0, 50, 50, 50 };
    // One path comes from the first square, two from the group and three from the letters; the
    // shape of kind 9 adds none.
    ASSERT_EQ(paths.size(), 6u);
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_FLOAT_EQ(paths[i].contours[0].anchors[0].x, expectedX[i]) << i;
        EXPECT_FLOAT_EQ(paths[i].contours[0].anchors[0].y, expectedY[i]) << i;
    }
}

TEST(designformats_trazio_file, writtenBackIdentically)
{
    TrazioFile doc;
    ShapeProperties style;
    style.hasDash = true;
    style.dash.value = 2.5f;
    style.dash.lengths = { 1, 2, 3 };
    style.layerName = "Cut";
    style.fillKind = kFillGradient;
    style.gradient.stops = { { scolor(1, 0, 0, 1), 0.0f }, { scolor(0, 1, 0, 1), 0.5f }, { scolor(0, 0, 1, 1), 1.0f } };
    Shape s(0, InternalShape::CreatePolygon("styled", 2, square(3), style));
    s.id = "0123456789abcdef0123456789abcdef";
    s.note = "note";
    doc.scene().shapes.append(s);
    // The two rulers get different values so that exchanging them on the way through the file
    // would show.
    doc.scene().page.firstRuler.value = 11.0f;
    doc.scene().page.secondRuler.value = 22.0f;
    doc.scene().properties.documentName = "Design";
    doc.scene().layers.layers["a"] = Scene_layer_state { "x", "y", true, false, true, 7 };

    std::vector<char> first = save(doc);
    TrazioFile back;
    ASSERT_TRUE(open(back, first));
    const ShapeProperties& read = *back.scene().shapes.shapes[0].internal().properties;
    EXPECT_TRUE(read.hasDash);
    EXPECT_EQ(read.dash.lengths, (std::vector<float> { 1, 2, 3 }));
    EXPECT_EQ(read.layerName, "Cut");
    EXPECT_EQ(read.gradient.stops.size(), 3u);
    EXPECT_EQ(back.scene().page.firstRuler.value, 11.0f);
    EXPECT_EQ(back.scene().page.secondRuler.value, 22.0f);
    EXPECT_EQ(back.scene().properties.documentName, "Design");
    EXPECT_EQ(back.scene().shapes.shapes[0].note, "note");
    // Comparing the bytes of a second save also covers the fields that are not read out above,
    // including the order in which they are written.
    EXPECT_EQ(save(back), first);
}

TEST(designformats_trazio_file, identifiesByHeaderAndSize)
{
    t3dtest::TempDir dir;
    struct Case { std::string bytes; bool identified; };
    // The shortest accepted file has 13 + 3 = 16 bytes, which the Graphtec header fills exactly.
    // The two characters before the semicolon are not judged here, so version 07 is identified
    // although opening it is refused in versionChecks. The zero bytes are added as counted
    // strings, since a null inside a plain literal would end it.
    const Case cases[] = {
        { "tarnivelle04;" + std::string(2, '\0'), false },  // 15 bytes: too short
        { "tarnivelle04;" + std::string(3, '\0'), true },
        { "tarnivelleX4;" + std::string(3, '\0'), true },
        { "tarnivelle07;" + std::string(3, '\0'), true },
        { "GRAPHTEC PRT&CUT", true },
        { "tarnivelle04:" + std::string(3, '\0'), false },
    };
    for (const Case& c : cases) {
        TrazioFile doc;
        EXPECT_EQ(doc.identify(dir.write("f", c.bytes).c_str()), c.identified) << c.bytes;
    }
    TrazioFile doc;
    // A missing file gives false, just like a file of another format.
    EXPECT_FALSE(doc.identify(dir.file("missing").c_str()));
}

TEST(designformats_trazio_file, versionChecks)
{
    struct Case { std::string header; bool ok; int code; };
    // Version 07 and a wrong closing character are both refused with -1, while 00 and X4 open. The
    // code of an accepted row is not compared, as the position is then an ordinary offset.
    for (const Case& c : { Case { "tarnivelle07;", false, -1 }, Case { "tarnivelle00;", true, 0 },
                           Case { "tarnivelleX4;", true, 0 }, Case { "tarnivelle04:", false, -1 } }) {
        std::vector<char> data(c.header.begin(), c.header.end());
        data.push_back(0);  // no scene
        data.push_back(1);  // trailer
        TrazioFile doc;
        int pos = 0;
        EXPECT_EQ(open(doc, data, &pos), c.ok) << c.header;
        if (!c.ok) {
            EXPECT_EQ(pos, c.code) << c.header;
        }
    }
}

TEST(designformats_trazio_file, version5Preamble)
{
    struct Case { uint64_t ver2, ver3, a; size_t length; bool ok; int code; };
    // 300000000 is the highest value accepted for ver2 and for ver3, and each has its own error
    // code. The length must reach 1024 + 16 + 0 = 1040, so 1039 fails with -3. In the last row the
    // sum would wrap to 23, which a plain comparison with 1040 would let through.
    const Case cases[] = {
        { 300000000, 1, 16, 1040, true, 0 },
        { 300000001, 1, 16, 1040, false, -1 },
        { 1, 300000001, 16, 1040, false, -2 },
        { 1, 1, 16, 1039, false, -3 },
        { 1, 1, ~uint64_t(0) - 1000, 1040, false, -3 },  // A + B + 1024 wraps in 64 bits
    };
    for (const Case& c : cases) {
        std::vector<char> data = version5(c.ver2, c.ver3, c.a, 0, c.length);
        TrazioFile doc;
        int pos = 0;
        EXPECT_EQ(open(doc, data, &pos), c.ok) << c.ver2 << " " << c.ver3 << " " << c.length;
        if (!c.ok) {
            EXPECT_EQ(pos, c.code);
        }
    }
}

TEST(designformats_trazio_file, extractsVersion5Thumbnail)
{
    // The thumbnail follows both blocks, at 1024 + 16 + 4 = 1044, and its length of 3 is stored at
    // byte 32.
    std::vector<char> data = version5(1, 1, 16, 4, 1024 + 16 + 4 + 3);
    uint64_t c = 3;
    std::memcpy(data.data() + 32, &c, 8);
    data[1044] = 'p';
    data[1046] = 'g';
    std::vector<char> thumb;
    ASSERT_TRUE(TrazioFile::ExtractThumbnail(data, thumb));
    // Byte 1045 was left at 0, so the expected string needs its explicit length of 3; a thumbnail
    // is binary data and must not end at a null.
    EXPECT_EQ(std::string(thumb.begin(), thumb.end()), std::string("p\0g", 3));
    // With the last byte missing, the stored length of 3 reaches past the end. The call fails and
    // leaves the output as it was.
    std::vector<char> shorter(data.begin(), data.end() - 1);
    std::vector<char> untouched { 'x' };
    EXPECT_FALSE(TrazioFile::ExtractThumbnail(shorter, untouched));
    EXPECT_EQ(untouched.size(), 1u);
    // No thumbnail stored: an empty one.
    std::vector<char> none = version5(1, 1, 16, 4, 1024 + 16 + 4);
    // A stored length of 0 is a success and not a failure, and it clears the output, which still
    // holds the x from before.
    EXPECT_TRUE(TrazioFile::ExtractThumbnail(none, untouched));
    EXPECT_TRUE(untouched.empty());
}

TEST(designformats_trazio_file, damagedFilesFailAndOpenFromFileSaysSo)
{
    TrazioFile doc;
    doc.scene().shapes.append(rectangleAt(10, 20));
    std::vector<char> data = save(doc);
    t3dtest::TempDir dir;
    // Half of the file still includes the complete header, so the failure has to come from the
    // contents breaking off.
    std::vector<char> cut(data.begin(), data.begin() + static_cast<long>(data.size() / 2));
    std::string path = dir.write("cut.trazio", std::string(cut.begin(), cut.end()));
    TrazioFile broken;
    EXPECT_FALSE(broken.OpenFromFile(path.c_str()));

    // The length at byte 14 would lead the reader from 14 back to 6, into the header. It must be
    // refused, or reading could go over the same bytes again.
    std::vector<char> negative = data;
    int minusEight = -8;
    std::memcpy(negative.data() + 14, &minusEight, 4);  // the scene record moving backwards
    TrazioFile backwards;
    EXPECT_FALSE(open(backwards, negative));

    path = dir.write("good.trazio", std::string(data.begin(), data.end()));
    TrazioFile good;
    EXPECT_TRUE(good.OpenFromFile(path.c_str()));
    std::string saved = dir.file("saved.trazio");
    EXPECT_TRUE(good.SaveToFile(saved.c_str()));
    // The file on disk has to match the bytes saved in memory, although the document was read from
    // a file in between.
    EXPECT_EQ(t3dtest::TempDir::read(saved), std::string(data.begin(), data.end()));
}

TEST(designformats_trazio_file, pointSizesInFullAndCompactForm)
{
    ShapeBezierpoint p(Vec2(1, 2), Vec2(), Vec2());
    int pos = -1, end = 0;
    p.SaveToStream(nullptr, pos, end, false);
    // While measuring, pos counts down from -1, so the size is -1 - pos: a result of -18 means 17
    // bytes.
    EXPECT_EQ(-1 - pos, 17);
    pos = -1;
    p.SaveToStream(nullptr, pos, end, true);
    EXPECT_EQ(-1 - pos, 10);
    std::vector<char> buffer(17);
    pos = 0;
    p.SaveToStream(buffer.data(), pos, end, false);
    int length = 0;
    std::memcpy(&length, buffer.data(), 4);
    // The full form starts with its length, and that length includes its own four bytes.
    EXPECT_EQ(length, 17);
    float nan = std::numeric_limits<float>::quiet_NaN();
    // A handle with a NaN coordinate must not count as zero, even though only one of its two
    // coordinates is damaged.
    EXPECT_FALSE(ShapeBezierpoint(Vec2(), Vec2(nan, 0), Vec2()).inHandleZero);
}

TEST(designformats_trazio_file, fixturesOfBothVersionsAndGstRead)
{
    struct Case { const char* name; size_t paths; };
    for (Case c : { Case { "designformats/trazio/shapes-v4.trazio", 3 }, Case { "designformats/trazio/shapes-v5.trazio3", 3 },
                    Case { "designformats/gst/sample.gst", 2 } }) {
        TrazioFile doc;
        std::string path = t3dtest::fixture(c.name);
        EXPECT_TRUE(doc.identify(path.c_str())) << c.name;
        ASSERT_TRUE(doc.OpenFromFile(path.c_str())) << c.name;
        EXPECT_EQ(collect(doc).size(), c.paths) << c.name;
    }
    // The same fixture is read again as raw bytes, because ExtractThumbnail is static and works on
    // the data without opening a document.
    std::string v5 = t3dtest::TempDir::read(t3dtest::fixture("designformats/trazio/shapes-v5.trazio3"));
    std::vector<char> thumb;
    ASSERT_TRUE(TrazioFile::ExtractThumbnail(std::vector<char>(v5.begin(), v5.end()), thumb));
    EXPECT_EQ(std::string(thumb.begin(), thumb.end()), "PNG!");
}

namespace {

// Adds an open contour of two points to a square. One point has only an out handle and the other
// only an in handle, so records with and without each handle are written.
ShapeBezierPath curvedOpenPath()
{
    ShapeBezierContour c;
    c.append(ShapeBezierpoint(Vec2(0, 0), Vec2(), Vec2(1, 2)));
    c.append(ShapeBezierpoint(Vec2(5, 0), Vec2(-1, 2), Vec2()));
    c.closed = false;
    ShapeBezierPath p = square(2);
    p.append(c);
    return p;
}

// The kind decides which class is created: the casts below expect a rectangle for 1, a polyline
// for 3 and a freehand shape for 4. They cast references, so a wrong class throws std::bad_cast
// instead of giving null.
Shape polygonOfKind(int kind, const ShapeProperties& style = ShapeProperties())
{
    return Shape(0, InternalShape::CreatePolygon("k", kind, curvedOpenPath(), style));
}

// The change is applied before the style goes into the polygon. The parameter is a plain function
// pointer, so the lambdas passed here cannot capture anything.
Shape styled(void (*change)(ShapeProperties&))
{
    ShapeProperties style;
    change(style);
    return polygonOfKind(2, style);
}

Shape textOf(const char* characters)
{
    ShapeA letters;
    // Makes one letter per character up to the terminating null; an empty string would give a text
    // without letters. The properties are filled in first because the letter then takes ownership
    // of them.
    for (const char* c = characters; *c; ++c) {
        auto properties = std::make_unique<ShapeProperties_letter>();
        properties->fontName = "Serif";
        properties->size = 12;
        auto letter = std::make_unique<InternalShape_letter>(std::move(properties));
        letter->type = 6;
        letter->character = *c;
        letter->path = curvedOpenPath();
        letters.append(Shape(2, std::move(letter)));
    }
    Shape text(1, InternalShape::CreateGroup(letters, 7));
    // This cast relies on kind 7, for which CreateGroup supplies text properties.
    auto& style = dynamic_cast<ShapeProperties_text&>(*text.internal().properties);
    style.alignment = "centre";
    return text;
}

}  // namespace

// Each change must reach the file (the bytes differ from an untouched document), and reading the
// file and writing it again must give the same bytes: a field the writer leaves out or the reader
// skips fails one of the two.
TEST(designformats_trazio_file, everyRecordKindIsWrittenAndReadBack)
{
    using Change = void (*)(TrazioFile&);
    struct Case { const char* name; Change change; };
    const Case cases[] = {
        { "grid", [](TrazioFile& d) { d.scene().grid.value1 = 3; d.scene().grid.text = "g"; } },
        { "page", [](TrazioFile& d) { d.scene().page.width = 100; d.scene().page.carrierSheet.name = "mat"; } },
        { "transform", [](TrazioFile& d) { d.scene().transform.value2 = 4; d.scene().transform.zoom.levels = { 1, 2 }; } },
        { "properties", [](TrazioFile& d) { d.scene().properties.media.name = "card"; d.scene().properties.identifier = "i"; } },
        { "rectangle", [](TrazioFile& d) {
              Shape s = polygonOfKind(1);
              dynamic_cast<InternalShape_rect&>(s.internal()).extra1 = 5;
              d.scene().shapes.append(s); } },
        { "polyline", [](TrazioFile& d) {
              Shape s = polygonOfKind(3);
              dynamic_cast<InternalShape_polyline&>(s.internal()).extra2 = 6;
              d.scene().shapes.append(s); } },
        { "freehand", [](TrazioFile& d) {
              Shape s = polygonOfKind(4);
              auto& f = dynamic_cast<InternalShape_freehand&>(s.internal());
              f.values = { 1, 2 };
              f.wideValues = { -3 };
              d.scene().shapes.append(s); } },
        { "shape fields", [](TrazioFile& d) {
              Shape s = polygonOfKind(2);
              s.hasRotateCentre = true;
              s.rotateCentre.centre = Vec2(3, 4);
              s.label = "label";
              s.labelIndex = 2;
              s.serial = 77;
              s.shapeFlag = true;
              s.shapeValue = 9;
              d.scene().shapes.append(s); } },
        { "style matrices", [](TrazioFile& d) { d.scene().shapes.append(styled([](ShapeProperties& p) {
              p.hasMatrix1 = p.hasMatrix3 = true;
              p.matrix1 = Matrix3x3(2, 0, 0, 2, 1, 1);
              p.matrix3 = Matrix3x3(1, 0, 0, 1, 5, 5); })); } },
        { "style effects and line", [](TrazioFile& d) { d.scene().shapes.append(styled([](ShapeProperties& p) {
              p.effects.effects = { { 3, "shadow" } };
              p.cutterLineStyle.name1 = "kiss";
              p.lineWidth = 0.5f;
              p.joinStyle = "round"; })); } },
        { "style named fill", [](TrazioFile& d) { d.scene().shapes.append(styled([](ShapeProperties& p) {
              p.fillKind = kFillNamed;
              p.fillName = "dots"; })); } },
        { "style colour fill and extras", [](TrazioFile& d) { d.scene().shapes.append(styled([](ShapeProperties& p) {
              p.fillKind = kFillColour;
              p.fillColour = scolor(0.25f, 0.5f, 0.75f, 1);
              p.extraColour = scolor(1, 0, 0, 1);
              p.wide1 = 11;
              p.value39 = 12; })); } },
        { "group", [](TrazioFile& d) {
              ShapeA members;
              members.append(polygonOfKind(2));
              members.append(polygonOfKind(1));
              Shape g(0, InternalShape::CreateGroup(members, 5));
              dynamic_cast<InternalShape_group&>(g.internal()).groupFactor = 2;
              d.scene().shapes.append(g); } },
        { "text", [](TrazioFile& d) { d.scene().shapes.append(textOf("Hi")); } },
    };
    TrazioFile untouched;
    const std::vector<char> base = save(untouched);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrazioFile doc;
        c.change(doc);
        const std::vector<char> first = save(doc);
        EXPECT_NE(first, base);
        // open needs a buffer it may change, and first has to stay as it was for the comparison at
        // the end.
        std::vector<char> copy = first;
        TrazioFile back;
        ASSERT_TRUE(open(back, copy));
        EXPECT_EQ(save(back), first);
    }
}

// Items from the mat settings on belong to version-5 pages only; the reader finds them by the
// bytes the record has left.
TEST(designformats_trazio_file, version5PageItemsReadBack)
{
    Scene_page page;
    page.value33 = "manual:3";
    page.regmarks.flag2 = true;
    page.regmarks.value2 = 3;
    page.rollers.first = 1.5f;
    page.flag41 = true;
    page.quad.flag = true;
    // Measures and writes as save does, but for a single record: the size is taken from how far
    // pos moved below -1, and the version passed is 5 so that the later items are included.
    auto write = [](const Scene_page& p) {
        int pos = -1, size = 0;
        p.SaveToStream(nullptr, pos, size, 5);
        std::vector<char> out(static_cast<size_t>(-1 - pos));
        pos = 0;
        p.SaveToStream(out.data(), pos, size, 5);
        return out;
    };
    const std::vector<char> bytes = write(page);
    DesignReader in(bytes.data(), static_cast<int>(bytes.size()));
    Scene_page back;
    int pos = 0;
    // The record's size is passed in because the reader decides from the bytes left whether more
    // items follow. Ending exactly on that size means that it neither missed an item nor read
    // beyond the record.
    back.OpenFromStream(in, pos, static_cast<int>(bytes.size()));
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(pos, static_cast<int>(bytes.size()));
    EXPECT_EQ(back.value33, "manual:3");
    EXPECT_EQ(back.rollers.first, 1.5f);
    EXPECT_EQ(write(back), bytes);
}

TEST(designformats_trazio_file, groupingAndDuplicatingKeepTheListOrder)
{
    ShapeA list;
    for (int i = 0; i < 5; ++i) {
        Shape s = rectangleAt(static_cast<float>(i), 0);
        // Shapes 0, 2 and 4 are selected, so the selected and the unselected ones alternate and a
        // change in the order of either would show.
        s.selected = i != 1 && i != 3;
        list.append(s);
    }
    PointAction action;
    EXPECT_EQ(list.groupShapes(action), 3);
    ASSERT_EQ(list.shapes.size(), 3u);
    // The unselected shapes 1 and 3 move up and keep their order; the group comes last and is the
    // selected one. Inside it the members are 0, 2 and 4, so its third member has tx = 4.
    EXPECT_EQ(list.shapes[0].matrix.tx, 1.0f);
    EXPECT_EQ(list.shapes[1].matrix.tx, 3.0f);
    EXPECT_FALSE(list.shapes[0].selected);
    EXPECT_TRUE(list.shapes[2].selected);
    const auto& group = dynamic_cast<const InternalShape_group&>(list.shapes[2].internal());
    ASSERT_EQ(group.shapes.shapes.size(), 3u);
    EXPECT_EQ(group.shapes.shapes[2].matrix.tx, 4.0f);

    ShapeA one;
    Shape s = rectangleAt(2, 0);
    s.selected = true;
    one.append(s);
    // Only one copy is made, so the 2 returned is the new length of the list. The copy stands last
    // at 2 + 5 = 7 and takes over the selection.
    EXPECT_EQ(one.duplicateShapes(action, 5, 0), 2);
    EXPECT_FALSE(one.shapes[0].selected);
    EXPECT_TRUE(one.shapes[1].selected);
    EXPECT_EQ(one.shapes[0].matrix.tx, 2.0f);
    EXPECT_EQ(one.shapes[1].matrix.tx, 7.0f);

    // A list of hidden shapes writes nothing.
    one.shapes[0].hidden = one.shapes[1].hidden = true;
    int pos = -1, end = 0;
    one.SaveToStream(nullptr, pos, end);
    // pos still at -1 means that no bytes were counted, not even for an empty list.
    EXPECT_EQ(pos, -1);
}
