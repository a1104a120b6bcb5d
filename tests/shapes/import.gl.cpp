// The design import: reading SVG, cutting-design and GST files and dispatching to the products.
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "designformats/svg/SVGHelper.h"
#include "shapes/TrazioFileImport.h"
#include "tests/graphics/GlFixture.h"
#include "tests/shapes/TestScene.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Runs the design importer on SVG, cutting-design and GST files against a test scene, and checks
// what ends up in the mesh pool, the model tree, the selection, the undo records and the messages.
// Tests go through importFile, except where they need the importer object itself or hand it paths
// directly. State builds up in the shared scene, so a second import in the same test adds to the
// first, and table-driven tests put back the parts they check between cases. GoogleTest makes a
// new fixture for each test, so nothing carries over from one test to the next.
class shapes_import : public t3dtest::GlTest {
protected:
    bool importFile(TrazioFileImport::SFTYPE kind, file_types::FileType type, const std::string& path,
                    bool stack = false)
    {
        // The importer is a temporary, so successive calls share state only through the scene. The
        // 2 that opens the size triple is also the height the GST test expects its extruded
        // triangle to reach.
        return TrazioFileImport().import(kind, &scene, type, path, { 2, 5, 0 }, 0, scene.bed, true, stack, false);
    }
    // Counts top-level models over all imports since the root was last replaced, not just those of
    // the latest import.
    size_t rootCount() const { return scene.root.models.size(); }

    shapetest::TestScene scene;
};

// The x centre of the pool meshes from `first` to `end`.
float centreX(const SR3DmeshPool& pool, size_t first, size_t end)
{
    bbox3d box;
    for (size_t i = first; i < end; ++i)
        box.update(pool.meshList[i].box);
    return (box.min.x + box.max.x) / 2.0f;
}

// A GST file of one closed triangle.
std::string gstTriangle()
{
    std::string bytes = "GRAPHTEC PRT&CUT";
    // The 16 characters of the signature are padded with zeros, so the records start at byte 128.
    bytes.resize(128, '\0');
    // Writes the value's own bytes in the machine's byte order. The argument's type sets the
    // width, which is why the integers below are cast and the coordinates are written as 0.0 and
    // not 0: an int would put 4 bytes where 8 belong.
    const auto put = [&](auto v) { bytes.append(reinterpret_cast<const char*>(&v), sizeof v); };
    // Each record opens with 4 bytes: two for the tag, one for the kind, one for the count. A
    // corner is then 4 + 2 x 8 = 20 bytes, and the whole file 128 + 4 + 8 + 3 x 20 + 8 = 208.
    const auto header = [&](int16_t tag, int8_t kind, int8_t count) { put(tag); put(kind); put(count); };
    header(1024, 0, 0);
    header(1025, 3, 1);
    put(int32_t(1));
    for (const auto& [x, y] : { std::pair { 0.0, 0.0 }, std::pair { 40.0, 0.0 }, std::pair { 20.0, 30.0 } }) {
        header(1036, 4, 2);
        put(x);
        put(y);
    }
    header(1046, 3, 1);
    put(int32_t(1));
    return bytes;
}

}  // namespace

TEST_F(shapes_import, oneDrawingAsEveryKind)
{
    struct Case {
        TrazioFileImport::SFTYPE kind;
        size_t roots;
        size_t undo;
    };
    // The last number is the undo records expected. Kinds that build nothing, the out-of-range 9
    // among them, still have to report success.
    const Case cases[] = { { TrazioFileImport::SF_EXTRUDE, 1, 0 },    { TrazioFileImport::SF_COOKIECUTTER, 1, 1 },
                           { TrazioFileImport::SF_JEWELBOX, 2, 0 },   { TrazioFileImport::SF_STENCIL, 1, 1 },
                           { TrazioFileImport::SF_NONE, 0, 0 },       { TrazioFileImport::SF_STENCILBOX, 2, 0 },
                           { TrazioFileImport::SF_EMBOSS, 1, 0 },     { TrazioFileImport::SFTYPE(9), 0, 0 } };
    const std::string svg = t3dtest::fixture("shapes/design.svg");
    for (const Case& c : cases) {
        // Pool and tree are replaced together, as the counts and the bounding box below must cover
        // this case's product alone.
        shapetest::TestScene fresh;
        scene.pool = fresh.pool;
        scene.root = fresh.root;
        scene.undoRecords.clear();
        ASSERT_TRUE(importFile(c.kind, file_types::FT_SVG, svg)) << c.kind;
        EXPECT_EQ(rootCount(), c.roots) << c.kind;
        EXPECT_EQ(scene.selectedCount(), c.roots) << c.kind;
        EXPECT_EQ(scene.undoRecords.size(), c.undo) << c.kind;
        // Without meshes there is no box to measure, so the placement checks are skipped.
        if (c.roots == 0) {
            EXPECT_TRUE(scene.pool.meshList.empty()) << c.kind;
            continue;
        }
        // Fitted and centred on the bed, in the scene's colour.
        bbox3d all;
        for (const SR3Dmesh& m : scene.pool.meshList) {
            all.update(m.box);
            EXPECT_EQ(m.material.ambient, scene.colour);
        }
        // Minimum and maximum cancel out when the product is centred: -60 + 60 = 0. Height is
        // treated differently: the product stands on y = 0.
        EXPECT_NEAR(all.min.x + all.max.x, 0.0f, 1e-2f) << c.kind;
        EXPECT_NEAR(all.min.z + all.max.z, 0.0f, 1e-2f) << c.kind;
        EXPECT_FLOAT_EQ(all.min.y, 0.0f) << c.kind;
    }
}

TEST_F(shapes_import, cookieCutterIsTheDrawingMirrored)
{
    // The circle is the drawing's left shape: its first meshes (the plain extrusion's first mesh,
    // the cutter's flange of the first path) lie left of centre as drawn, right of it as a cutter.
    const std::string svg = t3dtest::fixture("shapes/design.svg");
    ASSERT_TRUE(importFile(TrazioFileImport::SF_EXTRUDE, file_types::FT_SVG, svg));
    // The pool keeps the extrusion's meshes, so its size at this point is the index of the
    // cutter's first mesh.
    const size_t cutterFirst = scene.pool.meshList.size();
    EXPECT_LT(centreX(scene.pool, 0, 1), 0.0f);
    ASSERT_TRUE(importFile(TrazioFileImport::SF_COOKIECUTTER, file_types::FT_SVG, svg));
    EXPECT_GT(centreX(scene.pool, cutterFirst, cutterFirst + 1), 0.0f);
    // Only the cutter went through the scene's append, with its undo record, and is the selection.
    ASSERT_EQ(rootCount(), 2u);
    EXPECT_FALSE(scene.root.models[0].selected);
    EXPECT_TRUE(scene.root.models[1].selected);
    EXPECT_EQ(scene.undoRecords.size(), 1u);
}

TEST_F(shapes_import, cookieCutterMirrorsTheCallersPaths)
{
    std::vector<BezierPath> paths(1);
    BezierContour c;
    for (CIwFVec2 p : { CIwFVec2 { 10, 0 }, CIwFVec2 { 40, 0 }, CIwFVec2 { 40, 30 } })
        c.addPoint(p);
    c.closed = 1;
    paths[0].append(c);
    ASSERT_TRUE(TrazioFileImport().convertBeziers(TrazioFileImport::SF_COOKIECUTTER, &scene, paths, scene.bed, true,
                                                  false, false));
    // The mirroring happens in the caller's own vector: the anchor put in as (40, 0) reads back as
    // (-40, 0). Code that uses the paths again after making a cutter gets the mirrored drawing.
    EXPECT_EQ(paths[0].contours[0].anchors[1], CIwFVec2(-40, 0));
}

TEST_F(shapes_import, unreadableOrEmptyDesignsAddNothing)
{
    t3dtest::TempDir dir;
    const std::string damaged = dir.write("damaged.trazio3", std::string("not a design file at all, just text"));
    struct Case {
        const char* what;
        TrazioFileImport::SFTYPE kind;
        file_types::FileType type;
        std::string path;
    };
    const Case cases[] = {
        { "missing design", TrazioFileImport::SF_EXTRUDE, file_types::FT_TRAZIO, dir.file("none.trazio") },
        { "damaged design", TrazioFileImport::SF_EXTRUDE, file_types::FT_TRAZIO3, damaged },
        { "missing svg", TrazioFileImport::SF_EXTRUDE, file_types::FT_SVG, dir.file("none.svg") },
        { "svg without shapes", TrazioFileImport::SF_EXTRUDE, file_types::FT_SVG,
          t3dtest::fixture("shapes/empty.svg") },
        // A drawing of one point: the reader gives a path, which flattens to nothing.
        { "dot extruded", TrazioFileImport::SF_EXTRUDE, file_types::FT_SVG, t3dtest::fixture("shapes/dot.svg") },
        { "dot cutter", TrazioFileImport::SF_COOKIECUTTER, file_types::FT_SVG, t3dtest::fixture("shapes/dot.svg") },
        { "dot box", TrazioFileImport::SF_JEWELBOX, file_types::FT_SVG, t3dtest::fixture("shapes/dot.svg") },
        { "dot stencil", TrazioFileImport::SF_STENCIL, file_types::FT_SVG, t3dtest::fixture("shapes/dot.svg") },
        { "dot stencil box", TrazioFileImport::SF_STENCILBOX, file_types::FT_SVG, t3dtest::fixture("shapes/dot.svg") },
        { "dot pendant", TrazioFileImport::SF_EMBOSS, file_types::FT_SVG, t3dtest::fixture("shapes/dot.svg") },
        // A straight line flattens to a contour of no area: its walls would be a sheet of no volume.
        { "line extruded", TrazioFileImport::SF_EXTRUDE, file_types::FT_SVG, t3dtest::fixture("shapes/line.svg") },
        { "line box", TrazioFileImport::SF_JEWELBOX, file_types::FT_SVG, t3dtest::fixture("shapes/line.svg") },
        { "line stencil box", TrazioFileImport::SF_STENCILBOX, file_types::FT_SVG,
          t3dtest::fixture("shapes/line.svg") },
        { "line pendant", TrazioFileImport::SF_EMBOSS, file_types::FT_SVG, t3dtest::fixture("shapes/line.svg") },
    };
    std::vector<BezierPath> dotPaths;
    SVGHelper(t3dtest::fixture("shapes/dot.svg")).parse(dotPaths);
    ASSERT_FALSE(dotPaths.empty());  // so the dots test the products, not the reader
    for (const Case& c : cases) {
        // Undo records are not cleared here, so one left by an early case fails the later cases
        // too.
        scene.pool = SR3DmeshPool();
        scene.root = SR3DsceneModelGroup();
        EXPECT_FALSE(importFile(c.kind, c.type, c.path)) << c.what;
        EXPECT_EQ(rootCount(), 0u) << c.what;
        EXPECT_TRUE(scene.pool.meshList.empty()) << c.what;
        EXPECT_TRUE(scene.undoRecords.empty()) << c.what;
    }
}

TEST_F(shapes_import, aSceneThatCannotTakeTheModelFailsTheImportWithOneMessage)
{
    scene.refuseModels = true;
    EXPECT_FALSE(importFile(TrazioFileImport::SF_STENCIL, file_types::FT_SVG, t3dtest::fixture("shapes/design.svg")));
    // Comparing the whole list also catches a message reported twice.
    EXPECT_EQ(scene.messages, std::vector<std::string> { "NoMemory" });
    EXPECT_EQ(rootCount(), 0u);
    EXPECT_TRUE(scene.undoRecords.empty());
}

TEST_F(shapes_import, designAndGstFilesReachTheDesignReader)
{
    // Kind 5 reads the file and builds nothing.
    const std::string design = t3dtest::fixture("designformats/trazio/shapes-v5.trazio3");
    EXPECT_TRUE(importFile(TrazioFileImport::SF_NONE, file_types::FT_TRAZIO3, design));
    EXPECT_EQ(rootCount(), 0u);
    EXPECT_TRUE(importFile(TrazioFileImport::SF_EXTRUDE, file_types::FT_TRAZIO3, design));
    EXPECT_EQ(rootCount(), 1u);

    t3dtest::TempDir dir;
    const std::string gst = dir.write("triangle.gst", gstTriangle());
    ASSERT_TRUE(importFile(TrazioFileImport::SF_EXTRUDE, file_types::FT_GST, gst));
    ASSERT_EQ(rootCount(), 2u);
    // The scene is not reset in this test: the design's model holds index 0, the triangle index 1.
    const SR3DsceneModel& triangle = scene.root.models[1];
    EXPECT_NEAR(triangle.box.max.x - triangle.box.min.x, 40.0f, 0.01f);
    // The drawing's y axis lies along the scene's z: corners from y = 0 to 30 give a depth of 30.
    EXPECT_NEAR(triangle.box.max.z - triangle.box.min.z, 30.0f, 0.01f);
    EXPECT_FLOAT_EQ(triangle.box.max.y, 2.0f);
}

TEST_F(shapes_import, aRefusedDrawingSaysItIsTooComplexNotThatTheFileIsBroken)
{
    t3dtest::TempDir dir;
    // More shapes than the reader takes.
    std::string crowded = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    for (int i = 0; i < 500001; ++i)
        crowded += "<circle r=\"1\"/>";
    crowded += "</svg>";
    const struct {
        const char* what;
        std::string path;
        file_types::FileType type;
        const char* key;
    } cases[] = {
        { "a star whose outline crosses itself too often", t3dtest::fixture("shapes/star-burst.svg"),
          file_types::FT_SVG, TrazioFileImport::kTooComplexKey },
        { "too many shapes", dir.write("crowded.svg", crowded), file_types::FT_SVG, TrazioFileImport::kTooComplexKey },
        { "no shapes", t3dtest::fixture("shapes/empty.svg"), file_types::FT_SVG, "CantOpenSVGFile" },
        { "no design file", dir.file("missing.trazio3"), file_types::FT_TRAZIO3, "CantOpenTrazioFile" },
    };
    for (const auto& c : cases) {
        // messageKey is asked of the same object whose import failed, so importFile with its
        // temporary would not do.
        TrazioFileImport importer;
        EXPECT_FALSE(importer.import(TrazioFileImport::SF_EXTRUDE, &scene, c.type, c.path, { 2, 5, 0 }, 0, scene.bed,
                                     true, false, false))
            << c.what;
        EXPECT_STREQ(importer.messageKey(c.type), c.key) << c.what;
        EXPECT_EQ(rootCount(), 0u) << c.what;
    }
    // The message the user reads says why.
    std::ifstream in(t3dtest::sourceDir() + "/resources/langfile.txt", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. If the file
    // can't be opened the string is empty and the search below fails.
    const std::string langfile((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The leading newline ties the key to the start of a line, and the tab separates it from its
    // text.
    EXPECT_NE(langfile.find("\nDesignTooComplex\tThe drawing is too complex to make a solid from"), std::string::npos);
}
