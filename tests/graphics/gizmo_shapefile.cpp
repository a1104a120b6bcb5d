// The handle shape file: reading, placed and unplaced drawing, and the shipped file.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/ResourceLocator.h"
#include "graphics/DrawRecorder.h"
#include "graphics/SRautoshape.h"
#include "graphics/gl.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

using GizmoShapefileVertex = std::array<float, 3>;

// Feeds shape text through open(), so the tests take the same path as a real file. The temporary
// folder object ends with this function, so the returned shapes must hold all they need without
// the file.
SRautoshape read(const std::string& text)
{
    t3dtest::TempDir dir;
    SRautoshape shapes;
    shapes.open(dir.write("shapes.ashape", text).c_str());
    return shapes;
}

// Gives the first primitive of a named shape. The reference points into shapes, which must outlive
// it. A missing shape or one without primitives is recorded with ADD_FAILURE, since gtest's fatal
// assertions cannot be used in a function that returns a value; the static empty primitive keeps
// the returned reference valid.
const vshape& firstPrim(const SRautoshape& shapes, const std::string& name)
{
    static const vshape none;
    const auto it = shapes.shapes().find(name);
    if (it == shapes.shapes().end() || it->second.prims.empty()) {
        ADD_FAILURE() << "no shape " << name;
        return none;
    }
    return it->second.prims.front();
}

// Draws with no offset, identity view and turn, no picking id and no selection, so only the
// orientation code and the scale can change the recorded vertices.
std::vector<gfx::RecordedDraw> drawPlaced(const SRautoshape& shapes, const std::string& name, unsigned char code,
                                          float scale = 1.0f)
{
    const CIwFMat identity;
    gfx::ScopedDrawRecording recording;
    shapes.draw(name, { 0, 0, 0 }, code, identity, identity, scale, true, 0, false);
    return recording.take();
}

}  // namespace

TEST(graphics_gizmo_shapefile, readsShapesPrimitivesAndColours)
{
    struct Case {
        const char* name;
        std::string text;
        std::string shape;
        uint32_t mode;
        uint32_t colour;
        size_t vertices;
    };
    // Order matters in these texts: a colour line applies to primitives opened after it. In the
    // first case it comes before tristrip, which gets 0xff00ff00; in the fourth it comes after
    // trifan, whose colour stays 0. The fifth case also shows that a fourth number on a vertex
    // line is ignored.
    const std::vector<Case> cases {
        { "no shape line: a nameless shape", "colour ff00ff00\ntristrip\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n", "",
          vshape::kTriangleStrip, 0xff00ff00, 4 },
        { "shape line opens a triangle strip", "shape a\nv 0 0 0\nv 1 0 0\nv 0 1 0\n", "a", vshape::kTriangleStrip, 0, 3 },
        { "vertices before any keyword form a fan", "v 0 0 0\nv 1 0 0\nv 0 1 0\n", "", vshape::kTriangleFan, 0, 3 },
        { "colour after trifan waits for the next primitive", "shape a\ntrifan\ncolour ff0000ff\nv 0 0 0\nv 1 0 0\n",
          "a", vshape::kTriangleFan, 0, 2 },
        { "comments, blank, unknown keywords and carriage returns",
          "# note\n\n   \t\r\nshape b\r\nwobble 1 2\noutline\r\nv 1 2 3 4\r\n", "b", vshape::kLineStrip, 0, 1 },
        { "a colour that is not hexadecimal is 0", "colour zz\nshape c\ntriangles\nv 0 0 0\n", "c", vshape::kTriangles,
          0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SRautoshape shapes = read(c.text);
        // The lookup by name would not notice a stray extra shape, so the count is checked on its
        // own.
        ASSERT_EQ(shapes.shapes().size(), 1u);
        const vshape& prim = firstPrim(shapes, c.shape);
        EXPECT_EQ(prim.mode, c.mode);
        EXPECT_EQ(prim.colour, c.colour);
        // No case sets a selection colour, so each must show the default: opaque red, with red in
        // the lowest byte.
        EXPECT_EQ(prim.selColour, 0xff0000ffu);
        EXPECT_EQ(prim.verts.size(), c.vertices);
    }
}

TEST(graphics_gizmo_shapefile, firstShapeOfANameWins)
{
    // The x values tell the blocks apart: 1 for the first "a", 2 for the repeated one, whose
    // vertices must not be added to the first, and 3 for the shape line without a name.
    const SRautoshape shapes = read("shape a\nv 1 0 0\nv 1 0 0\nv 1 0 0\nshape a\nv 2 0 0\nv 2 0 0\nv 2 0 0\n"
                                    "shape empty\nshape\nv 3 0 0\n");
    EXPECT_EQ(shapes.shapes().size(), 2u);  // "a" and the nameless one; "empty" has no primitive
    EXPECT_EQ(firstPrim(shapes, "a").verts[0], CIwFVec3(1, 0, 0));
    EXPECT_EQ(firstPrim(shapes, "").verts[0], CIwFVec3(3, 0, 0));
    EXPECT_FALSE(shapes.has("empty"));
}

TEST(graphics_gizmo_shapefile, coordinatesReadVariablesSignsAndNumericPrefixes)
{
    // The word between name and value is not checked, so "=", ":=" and "anything" all do. A second
    // definition replaces the first, leaving s at 2.5.
    SRautoshape shapes = read("float s = 2\nfloat s := 2.5\nfloat w anything 4\n");
    struct Case {
        const char* token;
        float value;
    };
    // A leading minus negates whatever the rest of the token gives, so "-s" is -2.5 and "--1" is
    // -(-1) = 1. A number may be followed by other text: "1.5mm" reads as 1.5.
    for (const Case& c : { Case { "s", 2.5f }, Case { "-s", -2.5f }, Case { "0", 0 }, Case { "--1", 1 },
                           Case { "1.5mm", 1.5f }, Case { "-w", -4 }, Case { "1e2", 100 } }) {
        EXPECT_EQ(shapes.getVal(c.token), c.value) << c.token;
    }
    // None of these leaves a number or a defined variable once the signs are taken off; x1 was
    // never defined.
    for (const char* bad : { "", "-", "mm", "--", "x1" })
        EXPECT_THROW(shapes.getVal(bad), std::invalid_argument) << bad;
}

TEST(graphics_gizmo_shapefile, malformedNumberSkipsOnlyItsLine)
{
    // Four of the six vertex lines of "a" fail, each in its own way: a word that is no number, a
    // variable whose own definition failed, a missing third coordinate, and 1e99, which is beyond
    // the range of a float (about 3.4e38).
    const SRautoshape shapes = read("float bad = oops\nshape a\nv 1 2 3\nv 1 nope 3\nv -bad 0 0\nv 4 5\n"
                                    "v 1e99 0 0\nv 6 7 8\nshape b\nv 0 0 0\n");
    EXPECT_EQ(shapes.variables().count("bad"), 0u);
    const vshape& a = firstPrim(shapes, "a");
    // Fatal on a wrong count, because the next lines index the vertices.
    ASSERT_EQ(a.verts.size(), 2u);
    EXPECT_EQ(a.verts[0], CIwFVec3(1, 2, 3));
    EXPECT_EQ(a.verts[1], CIwFVec3(6, 7, 8));
    EXPECT_TRUE(shapes.has("b"));
}

TEST(graphics_gizmo_shapefile, laterFilesAddShapesAndSeeEarlierVariables)
{
    t3dtest::TempDir dir;
    SRautoshape shapes;
    // Opening a file that does not exist must neither throw nor add shapes, and the same object
    // must still read the files opened after it.
    shapes.open(dir.file("missing.ashape").c_str());
    EXPECT_TRUE(shapes.shapes().empty());
    shapes.open(dir.write("one.ashape", "float k = 3\nshape a\nv k 0 0\n").c_str());
    // The second file never defines k, so the -3 checked for "b" can only come from the first
    // file's k = 3. Its own "a" loses to the one already read.
    shapes.open(dir.write("two.ashape", "shape a\nv 9 9 9\nshape b\nv -k 0 0\n").c_str());
    EXPECT_EQ(firstPrim(shapes, "a").verts[0], CIwFVec3(3, 0, 0));
    EXPECT_EQ(firstPrim(shapes, "b").verts[0], CIwFVec3(-3, 0, 0));
}

TEST(graphics_gizmo_shapefile, drawColourChoosesPickingIdSelectionOrOwnColour)
{
    // The two primitives differ in mode alone, so any difference in the colour drawn comes from
    // filled against outline.
    vshape fill;
    fill.mode = vshape::kTriangleStrip;
    fill.colour = 0xff112233;
    fill.selColour = 0xff445566;
    vshape line = fill;
    line.mode = vshape::kLineStrip;
    EXPECT_EQ(fill.drawColour(26, false), 0xff00001au);  // (26, 0, 0, 255) whatever the shape says
    EXPECT_EQ(fill.drawColour(26, true), 0xff00001au);
    // An id fills the lower three bytes and the alpha is forced to 255, so the top byte 0x0a is
    // lost. Only ids below 2^24 can be told apart when picking.
    EXPECT_EQ(fill.drawColour(0x0a0b0c0d, false), 0xff0b0c0du);
    EXPECT_EQ(fill.drawColour(0, false), 0xff112233u);
    EXPECT_EQ(fill.drawColour(0, true), 0xff445566u);
    EXPECT_EQ(line.drawColour(0, true), 0xff112233u);  // outlines keep their colour when selected
}

TEST(graphics_gizmo_shapefile, orientationCodesTurnTheShapeOntoEachFace)
{
    const SRautoshape shapes = read("shape p\noutline\nv 1 2 3\nv 1 0 0\nv 0 1 0\n");
    // The entries are indexed by orientation code and give where (1, 2, 3) lands. Its three
    // different sizes show which axis went where. Codes come in pairs: the odd one negates the
    // shape's y compared with the even one before it, as in (3, 2, 1) for code 2 and (3, -2, 1)
    // for code 3.
    const std::array<GizmoShapefileVertex, 12> expected { {
        { 1, 2, 3 }, { 1, -2, 3 }, { 3, 2, 1 }, { 3, -2, 1 }, { 1, 3, 2 }, { 1, 3, -2 },
        { 3, 1, 2 }, { 3, 1, -2 }, { 2, 3, 1 }, { -2, 3, 1 }, { 2, 1, 3 }, { -2, 1, 3 },
    } };
    for (unsigned char code = 0; code < 12; ++code) {
        // Scale 2 checks that scaling and turning combine: code 5 must give (2, 6, -4).
        const auto draws = drawPlaced(shapes, "p", code, 2.0f);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].mode, unsigned(GL_LINE_STRIP));
        const GizmoShapefileVertex& e = expected[code];
        EXPECT_EQ(draws[0].vertices[0], (GizmoShapefileVertex { 2 * e[0], 2 * e[1], 2 * e[2] })) << "code " << int(code);
    }
    // Code 9 sends x to z and y to −x.
    const auto nine = drawPlaced(shapes, "p", 9);
    EXPECT_EQ(nine[0].vertices[1], (GizmoShapefileVertex { 0, 0, 1 }));
    EXPECT_EQ(nine[0].vertices[2], (GizmoShapefileVertex { -1, 0, 0 }));
    // Twelve is the first code past the table. Neither it nor an unknown name falls back to some
    // default: nothing is drawn.
    EXPECT_TRUE(drawPlaced(shapes, "p", 12).empty());
    EXPECT_TRUE(drawPlaced(shapes, "unknown", 0).empty());
}

TEST(graphics_gizmo_shapefile, placedShapeIsMovedTurnedAndProjected)
{
    const SRautoshape shapes = read("shape p\ntriangles\nv 1 0 0\nv 0 1 0\nv 0 0 1\n");
    CIwFMat view;
    view.t = { 0, 0, -400 };
    // The angle is a quarter turn only to float precision, so the turned x is close to zero but
    // need not be exactly zero. That is why the x and y checks below allow a tolerance.
    const CIwFMat turn = CIwFMat::rotationZ(1.5707964f);
    gfx::ScopedDrawRecording recording;
    shapes.draw("p", { 10, 0, 0 }, 0, view, turn, 3, false, 0, false);
    const auto draws = recording.take();
    ASSERT_EQ(draws.size(), 1u);
    // (1, 0, 0) × 3 turned a quarter about z is (0, −3, 0) with these rows; moved by (10, 0, 0),
    // 400 in front: doubled.
    EXPECT_NEAR(draws[0].vertices[0][0], 20, 1e-4);
    // The expected y comes from the matrix's own RotateVec, so the check follows its sense of
    // rotation: -3, doubled by the projection to -6.
    EXPECT_NEAR(draws[0].vertices[0][1], turn.RotateVec({ 3, 0, 0 }).y * 2, 1e-4);
    // Projection scales x and y but leaves the depth as it was, and a turn about z does not touch
    // it, so exact equality holds.
    EXPECT_EQ(draws[0].vertices[0][2], -400);
}

TEST(graphics_gizmo_shapefile, longPrimitiveIsCutToThePlacedBuffer)
{
    std::string text = "shape long\noutline\n";
    for (int i = 0; i < 1200; ++i)
        text += "v " + std::to_string(i) + " 0 0\n";
    const SRautoshape shapes = read(text);
    // The last 200 vertices are dropped, not sent in a second draw. A shape that needs more than
    // 1000 vertices in one primitive must be split in its file.
    EXPECT_EQ(drawPlaced(shapes, "long", 0)[0].vertices.size(), 1000u);
    // Unplaced drawing uses the shape's own vertices and draws them all.
    gfx::ScopedDrawRecording recording;
    shapes.draw("long", 0, false);
    EXPECT_EQ(recording.take()[0].vertices.size(), 1200u);
}

TEST(graphics_gizmo_shapefile, shippedFileDefinesEveryHandleTheEditorDraws)
{
    // The resource folder is a global setting that openEditHandles() depends on. It is set back
    // before the first fatal check, so a failure cannot leave it changed for later tests.
    resources::setResourceFolder(t3dtest::sourceDir() + "/resources");
    SRautoshape shapes;
    // Every line of the shipped file must read: a skipped line is logged.
    static int logged = 0;
    SDL_LogOutputFunction previous = nullptr;
    void* previousData = nullptr;
    // SDL has one log output for the whole process, so the previous one is kept and put back as
    // soon as the file is read.
    SDL_LogGetOutputFunction(&previous, &previousData);
    // Only a lambda without captures converts to SDL's plain function pointer, which is why the
    // counter is static.
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) { ++logged; }, nullptr);
    shapes.openEditHandles();
    SDL_LogSetOutputFunction(previous, previousData);
    resources::setResourceFolder("");
    EXPECT_EQ(logged, 0);
    for (const char* name : { "LeftJustify", "CentreJustify", "RightJustify", "MirrorArrow", "StretchArrow" }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(shapes.has(name));
        const ashape& shape = shapes.shapes().at(name);
        // Outlines keep their colour when selected, so a handle needs at least one filled
        // primitive to show its selection.
        const bool filled = std::any_of(shape.prims.begin(), shape.prims.end(),
                                        [](const vshape& p) { return p.mode != vshape::kLineStrip; });
        EXPECT_TRUE(filled);
    }
    // Each picking tile covers the whole of its visible button, so every drawn pixel can be hit.
    for (const std::string name : { "LeftJustify", "CentreJustify", "RightJustify" }) {
        ASSERT_TRUE(shapes.has(name + "Touch"));
        // The button's reach grows from 0 to its largest |x| or |y|; the tile's extent shrinks
        // from the largest float to its smallest. With a reach of 3 and tile corners at (±4, ±4),
        // the check is 4 >= 3.
        float reach = 0, touch = std::numeric_limits<float>::max();
        for (const vshape& p : shapes.shapes().at(name).prims)
            for (const CIwFVec3& v : p.verts)
                reach = std::max({ reach, std::abs(v.x), std::abs(v.y) });
        // Vertices at the origin, such as the centre of a fan, are left out, since they would
        // bring the minimum to 0. The rest must be corners: a vertex on an axis would do the same.
        for (const vshape& p : shapes.shapes().at(name + "Touch").prims)
            for (const CIwFVec3& v : p.verts)
                if (v != CIwFVec3())
                    touch = std::min({ touch, std::abs(v.x), std::abs(v.y) });
        EXPECT_GE(touch, reach) << name;
    }
}
