#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "core/ResourceLocator.h"
#include "printing/CuraSlicing.h"
#include "printing/GCODEReader.h"
#include "tests/printing/SliceFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// Reads G-code text into a fresh container, with the shared speed range reset first.
std::shared_ptr<GCODEModelsContainer> readText(const std::string& text, t3dtest::TempDir& dir)
{
    auto models = std::make_shared<GCODEModelsContainer>();
    models->clear();
    GCODEReader reader(models);
    reader.readGCODEFile(dir.write("in.gcode", text).c_str());
    return models;
}

void expectVec(const CIwFVec3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

}  // namespace

TEST(printing_gcode_reader, oneStrandAfterATravelMove)
{
    t3dtest::TempDir dir;
    auto models = readText("G1 F1200 X0 Y0 Z0.2\nG1 X10 Y0 E1\n", dir);
    ASSERT_TRUE(models->loaded);
    ASSERT_EQ(models->chunks.size(), 1u);
    const GCODEModel& chunk = models->chunks[0];
    ASSERT_EQ(chunk.vertices.size(), 10u);
    EXPECT_EQ(models->totalVertexCount, 10u);
    EXPECT_EQ(models->lineCount, 2);
    for (int k : { 0, 1, 7 })
        expectVec(chunk.vertices[k], 0, 0, 0.5f);
    for (int k : { 2, 8, 9 })
        expectVec(chunk.vertices[k], 10, 0, 0.5f);
    expectVec(chunk.vertices[3], 0, -0.3f, 0.2f);
    expectVec(chunk.vertices[4], 10, -0.3f, 0.2f);
    expectVec(chunk.vertices[5], 0, 0.3f, 0.2f);
    expectVec(chunk.vertices[6], 10, 0.3f, 0.2f);
    for (int k : { 0, 1, 2, 7, 8, 9 })
        expectVec(chunk.normals[k], 0, 1, 0);
    for (int k : { 3, 4 })
        expectVec(chunk.normals[k], 0, 0.35355f, 0.14645f);
    for (int k : { 5, 6 })
        expectVec(chunk.normals[k], 0, 0.35355f, 0.85355f);
    EXPECT_NEAR(models->totalTime, 0.51, 1e-6);
    for (float speed : chunk.speeds)
        EXPECT_EQ(speed, 1200.0f);
    ASSERT_EQ(chunk.colours.size(), 10u);
    // One speed only: every vertex takes the ramp's first entry, opaque green.
    EXPECT_EQ(chunk.colours[0], 0xff00ff00u);
}

// Lines that must neither draw nor break the totals, and the moves around them.
TEST(printing_gcode_reader, linesAndTheirEffect)
{
    struct Case {
        const char* text;
        std::uint32_t vertices;
        double time;
        CIwFVec3 lastVertex;  // vertex 2 of the last strand: the end of the move, raised 0.3
    };
    const Case cases[] = {
        // No F yet: the move is drawn but adds no time (not infinity, not NaN).
        { "G1 X10 Y0 E1\n", 10, 0.0, { 10, 0, 0.3f } },
        // A retraction moves no filament across the bed: no strand, no NaN corners.
        { "G1 F600 X0 Y0\nG1 F1500 E-6.5\nG1 X6 E1\n", 10, 6.0 / 25.0, { 6, 0, 0.3f } },
        // Words in comments are not words of the command.
        { "G1 F600 X1 Y0 ; X99 E5 F1\nG1 X4 E1 ;Z7\n", 10, 4.0 / 10.0, { 4, 0, 0.3f } },
        { "G1 F600 X0 Y0\nG10\nG11\nG12 X50 E1\nG0\nG1\nG1 X3 E1\n", 10, 3.0 / 10.0, { 3, 0, 0.3f } },
        // Relative mode adds, and G90 goes back to absolute coordinates.
        { "G1 F600 X1 Y1\nG91\nG1 X5 E1\nG90\nG1 X2 E1\n", 20, (1.414214 + 5 + 4) / 10.0, { 2, 1, 0.3f } },
        // G92 sets the position without drawing or moving the previous one.
        { "G1 F600 X5 Y5\nG92 X0 Y0\nG1 X1 E1\n", 10, (7.071068 + 1) / 10.0, { 1, 0, 0.3f } },
        // G28 X zeroes x only; G28 alone zeroes all three; both move the previous position.
        { "G1 F600 X5 Y5 Z1\nG28 X\nG1 Y6 E1\n", 10, (7.141428 + 1) / 10.0, { 0, 6, 1.3f } },
        { "G1 F600 X5 Y5 Z1\nG28\nG1 X2 E1\n", 10, (7.141428 + 2) / 10.0, { 2, 0, 0.3f } },
        // Z before X: the absolute parser stops at Z.
        { "G1 F600 Z5 X10\nG1 X1 E1\n", 10, (5 + 1) / 10.0, { 1, 0, 5.3f } },
        // A letter without a number keeps the coordinate; Windows line ends read the same.
        { "G1 F600 X2 Y0\r\nG1 X Y3 E1\r\n", 10, (0.2 + 0.3), { 2, 3, 0.3f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        t3dtest::TempDir dir;
        auto models = readText(c.text, dir);
        EXPECT_EQ(models->totalVertexCount, c.vertices);
        EXPECT_NEAR(models->totalTime, c.time, 1e-4);
        ASSERT_FALSE(models->chunks.back().vertices.empty());
        const auto& vertices = models->chunks.back().vertices;
        expectVec(vertices[vertices.size() - 8], c.lastVertex.x, c.lastVertex.y, c.lastVertex.z);
        for (const auto& v : vertices)
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
}

TEST(printing_gcode_reader, parsersFollowTheirOwnRules)
{
    CIwFVec3 p { 1, 2, 3 };
    EXPECT_TRUE(XYZabs("G1 X10.5 Y-3 Z0.3", p));
    expectVec(p, 10.5f, -3, 0.3f);
    EXPECT_FALSE(XYZabs("G1", p));
    EXPECT_FALSE(XYZabs("G1 Z7", p));
    EXPECT_EQ(p.z, 7.0f);
    CIwFVec3 r { 1, 1, 1 };
    EXPECT_TRUE(XYZrel("G1 X2 Y-1 Z0.5", r));
    expectVec(r, 3, 0, 1.5f);
    EXPECT_TRUE(XYZabsO("G1 X2 Y-1 Z0.5", r));
    expectVec(r, 2, -1, 0.5f);
}

TEST(printing_gcode_reader, theStrandAfter6552StartsASecondChunk)
{
    std::ostringstream text;
    text << "G1 F900 X0 Y0\n";
    for (int i = 1; i <= 6553; ++i)
        text << "G1 X" << (i % 2) << " Y" << i * 0.01 << " E" << i << "\n";
    t3dtest::TempDir dir;
    auto models = readText(text.str(), dir);
    ASSERT_EQ(models->chunks.size(), 2u);
    EXPECT_EQ(models->chunks[0].vertices.size(), 65520u);
    EXPECT_EQ(models->chunks[1].vertices.size(), 10u);
    EXPECT_EQ(models->chunks[0].vertices.capacity(), GCODEModel::kReservedVertices);
    EXPECT_EQ(models->totalVertexCount, 65530u);
    EXPECT_EQ(models->lineCount, 6554);
}

TEST(printing_gcode_reader, drawTakesAShareOfAllChunks)
{
    GCODEModelsContainer models;
    models.chunks.resize(2);
    models.chunks[0].vertices.resize(65520);
    models.chunks[1].vertices.resize(480);
    for (auto& chunk : models.chunks) {
        chunk.normals.resize(chunk.vertices.size());
        chunk.speeds.resize(chunk.vertices.size());
        chunk.colours.resize(chunk.vertices.size());
    }
    models.totalVertexCount = 66000;
    EXPECT_EQ(models.draw(100), 0u) << "not loaded yet";
    models.loaded = true;
    const std::pair<float, unsigned> cases[] = { { 50, 33000 }, { 100, 66000 }, { 150, 66000 }, { 0, 0 }, { -5, 0 } };
    for (auto [percent, drawn] : cases)
        EXPECT_EQ(models.draw(percent), drawn) << percent;
    {
        std::lock_guard<std::mutex> busy(models.lock);
        EXPECT_EQ(models.draw(100), 0u);
    }
}

TEST(printing_gcode_reader, missingAndEmptyFiles)
{
    auto models = std::make_shared<GCODEModelsContainer>();
    GCODEReader(models).readGCODEFile("/nonexistent/file.gcode");
    EXPECT_FALSE(models->loaded);
    EXPECT_TRUE(models->chunks.empty());

    t3dtest::TempDir dir;
    auto empty = readText("", dir);
    EXPECT_TRUE(empty->loaded);
    ASSERT_EQ(empty->chunks.size(), 1u);
    EXPECT_EQ(empty->lineCount, 0);
    EXPECT_EQ(empty->draw(100), 0u);

    GCODEModelsContainer::clear(std::shared_ptr<GCODEModelsContainer>());
}

TEST(printing_gcode_reader, colourRampAndSpeedRange)
{
    struct Entry {
        unsigned index;
        int r, g, b;
    };
    const Entry ramp[] = { { 0, 0, 255, 0 },     { 85, 0, 255, 255 },  { 86, 255, 255, 0 }, { 171, 0, 255, 0 },
                           { 172, 0, 0, 0 },     { 255, 249, 249, 0 }, { 23, 0, 254, 69 },   { 22, 0, 255, 66 } };
    for (const Entry& e : ramp) {
        std::uint8_t r, g, b;
        GCODEModel::rampEntry(e.index, r, g, b);
        EXPECT_EQ(r, e.r) << e.index;
        EXPECT_EQ(g, e.g) << e.index;
        EXPECT_EQ(b, e.b) << e.index;
    }

    // The range is shared: a second container keeps the first one's slow and fast moves,
    // and a reused container starts again.
    t3dtest::TempDir dir;
    auto first = readText("G1 F600 X0 Y0\nG1 X1 E1\nG1 F3000 X2 E2\n", dir);
    EXPECT_EQ(GCODEModel::minSpeed, 600.0f);
    EXPECT_EQ(GCODEModel::maxSpeed, 3000.0f);
    EXPECT_EQ(first->chunks[0].colours[0], 0xff00ff00u);
    EXPECT_EQ(first->chunks[0].colours[10], 0xff00f9f9u);
    auto second = std::make_shared<GCODEModelsContainer>();
    GCODEReader(second).readGCODEFile(dir.write("b.gcode", "G1 F1200 X0 Y0\nG1 X1 E1\n").c_str());
    EXPECT_EQ(GCODEModel::maxSpeed, 3000.0f);
    GCODEReader again(first);
    EXPECT_TRUE(first->chunks.empty());
    EXPECT_EQ(GCODEModel::maxSpeed, 0.0f);
}

// Real G-code: every extruding move across the bed becomes one strand.
TEST(printing_gcode_reader, engineOutputBecomesOneStrandPerExtrudingMove)
{
    resources::setResourceFolder(printingtest::buildResources());
    t3dtest::TempDir dir;
    std::string stl = dir.file("cube.stl");
    ASSERT_TRUE(exportSTLToCura(stl, printingtest::cubeTriangles(), 0, 0));
    dir.write("cube.json", printingtest::profileText("Draft (PLA)"));
    ASSERT_EQ(curaSlice(dir.file("cube.json"), stl).rfind("finished;", 0), 0u);
    resources::setResourceFolder("");

    std::ifstream in(stl + ".gcode");
    std::string line;
    std::uint32_t extruding = 0;
    while (std::getline(in, line)) {
        std::string code = line.substr(0, line.find(';'));
        bool move = code.rfind("G0 ", 0) == 0 || code.rfind("G1 ", 0) == 0;
        bool across = code.find('X') != std::string::npos || code.find('Y') != std::string::npos;
        if (move && across && code.find('E') != std::string::npos)
            ++extruding;
    }
    ASSERT_GT(extruding, 100u);
    auto models = std::make_shared<GCODEModelsContainer>();
    models->clear();
    GCODEReader(models).readGCODEFile((stl + ".gcode").c_str());
    EXPECT_EQ(models->totalVertexCount / 10, extruding);
    EXPECT_TRUE(std::isfinite(models->totalTime));
    EXPECT_GT(models->totalTime, 60.0);
    EXPECT_LT(GCODEModel::minSpeed, GCODEModel::maxSpeed);
}

TEST(printing_gcode_reader, runawayCoordinatesLeaveNoInfiniteGeometry)
{
    t3dtest::TempDir dir;
    auto models = readText("G91\nG1 F600 X3e38 E1\nG1 X3e38 E1\nG1 Z3e38\nG1 Z3e38\nG1 X1 E1\nG1 X1e40 Y1 E1\n"
                           "G90\nG92 X0 Y0 Z0\nG1 X1 E1\nG1 X2 E1\n", dir);
    EXPECT_EQ(models->totalVertexCount, 20u);
    EXPECT_TRUE(std::isfinite(models->totalTime));
    for (const auto& v : models->chunks[0].vertices)
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
}

// Numbers are read as the standard conversion reads them, to the last bit, in absolute and in
// relative mode; the words around them and the line's end do not change them.
TEST(printing_gcode_reader, numbersReadToTheLastBit)
{
    struct Case {
        const char* word;  // the X word, between "G1 " and " Y1 E1"; x was 7 before
        float absolute;
        float relative;
    };
    const Case cases[] = {
        { "X1.", 1.0f, 8.0f },
        { "X.5", 0.5f, 7.5f },
        { "X-0.4", -0.4f, 7.0f + -0.4f },
        { "X0.1", 0.1f, 7.0f + 0.1f },
        { "X0.000001", 0.000001f, 7.0f + 0.000001f },
        { "X0.30000001", 0.3f, 7.0f + 0.3f },
        // Mantissas beyond 2^24 round once, not twice.
        { "X1677721.7", 1677721.75f, 1677728.75f },
        { "X-16777217", -16777216.0f, -16777209.0f },
        { "X123456789", 123456792.0f, 7.0f + 123456792.0f },
        { "X5.00000000001", 5.0f, 12.0f },
        { "X1e2", 100.0f, 107.0f },
        { "X1.5e", 1.5f, 8.5f },
        { "X1-2", 1.0f, 8.0f },
        { "X-", 7.0f, 7.0f },
        // Only the relative reader skips a space or a plus sign before the number.
        { "X 5", 7.0f, 12.0f },
        { "X+5", 7.0f, 12.0f },
        { "X\t5", 7.0f, 12.0f },
    };
    const char* ends[] = { " Y1 E1\n", " Y1 E1\r\n", " Y1 E1 ;X9 Y9\n", " Y1 E1" };
    for (const Case& c : cases) {
        for (const char* end : ends) {
            for (bool relative : { false, true }) {
                std::string text = std::string("G1 F600 X7 Y0\n") + (relative ? "G91\n" : "") + "G1 " + c.word + end;
                SCOPED_TRACE(text);
                t3dtest::TempDir dir;
                auto models = readText(text, dir);
                ASSERT_EQ(models->totalVertexCount, 10u);
                const CIwFVec3& to = models->chunks[0].vertices[2];
                EXPECT_EQ(to.x, relative ? c.relative : c.absolute);
                EXPECT_EQ(to.y, 1.0f);
            }
        }
    }
}

// A file of several megabytes has its strands built in parallel: they still come in the
// file's order, split into full chunks, each coloured by the speed range of the whole file.
TEST(printing_gcode_reader, largeFileKeepsOrderChunksAndColours)
{
    const std::uint32_t strands = 200000;
    std::string text = "G1 F1200 X0 Y0\n";
    for (std::uint32_t i = 1; i <= strands; ++i)
        text += "G1 F" + std::to_string(i % 3 == 0 ? 2400 : 1200) + " X" + std::to_string(i % 2) + " Y" + std::to_string(i)
            + " E1\n";
    ASSERT_GT(text.size(), 4u << 20);
    t3dtest::TempDir dir;
    auto models = readText(text, dir);
    ASSERT_TRUE(models->loaded);
    EXPECT_EQ(models->totalVertexCount, strands * 10);
    EXPECT_EQ(models->lineCount, static_cast<std::int32_t>(strands + 1));
    ASSERT_EQ(models->chunks.size(), (strands + 6551) / 6552);
    std::uint32_t strand = 0;
    for (const GCODEModel& chunk : models->chunks) {
        std::size_t expected = std::min<std::size_t>(65520, (strands - strand) * 10);
        ASSERT_EQ(chunk.vertices.size(), expected);
        ASSERT_EQ(chunk.normals.size(), expected);
        ASSERT_EQ(chunk.speeds.size(), expected);
        ASSERT_EQ(chunk.colours.size(), expected);
        for (std::size_t k = 0; k < chunk.vertices.size(); k += 10) {
            ++strand;
            bool fast = strand % 3 == 0;
            ASSERT_EQ(chunk.vertices[k + 2].x, static_cast<float>(strand % 2)) << strand;
            ASSERT_EQ(chunk.vertices[k + 2].y, static_cast<float>(strand)) << strand;
            ASSERT_EQ(chunk.speeds[k + 9], fast ? 2400.0f : 1200.0f) << strand;
            ASSERT_EQ(chunk.colours[k + 9], fast ? 0xff00f9f9u : 0xff00ff00u) << strand;
        }
    }
    // Every move is 1 mm across and 1 mm up at 20 or 40 mm/s.
    double expectedTime = 0;
    for (std::uint32_t i = 1; i <= strands; ++i)
        expectedTime += std::sqrt(2.0) / (i % 3 == 0 ? 40.0 : 20.0);
    EXPECT_NEAR(models->totalTime, expectedTime, expectedTime * 1e-5);
}

// Reading another file into a used container fills the arrays of the last reading again, in
// the worker path (a large file) and the one-thread path (a small one), and gives the same
// strands, to the bit, as a fresh container.
TEST(GcodeReader, reloadReusesItsArraysAndGivesTheSameStrands)
{
    t3dtest::TempDir dir;
    std::string large = "G1 F1200 X0 Y0\n";
    for (std::uint32_t i = 1; i <= 80000; ++i)
        large += "G1 F" + std::to_string(i % 7 == 0 ? 3000 : 1500) + " X" + std::to_string(i % 5) + ".25 Y"
            + std::to_string(i) + " Z0." + std::to_string(i % 9 + 1) + " E1\n";
    ASSERT_GT(large.size(), 2u << 20);  // more than one block of the reader
    const std::string small = "G1 F600 X0 Y0\nG1 X3 Y4 E1\nG1 F900 X0 Y9 E2\n";
    for (const std::string* text : { static_cast<const std::string*>(&large), &small }) {
        const std::string path = dir.write(text == &large ? "large.gcode" : "small.gcode", *text);
        auto fresh = readText(*text, dir);
        auto models = std::make_shared<GCODEModelsContainer>();
        models->clear();
        GCODEReader(models).readGCODEFile(path.c_str());
        std::vector<const CIwFVec3*> arrays;
        for (const GCODEModel& chunk : models->chunks)
            arrays.push_back(chunk.vertices.data());
        GCODEReader(models).readGCODEFile(path.c_str());
        ASSERT_EQ(models->chunks.size(), fresh->chunks.size());
        EXPECT_EQ(models->totalVertexCount, fresh->totalVertexCount);
        EXPECT_EQ(models->lineCount, fresh->lineCount);
        EXPECT_EQ(models->totalTime, fresh->totalTime);
        for (std::size_t k = 0; k < models->chunks.size(); ++k) {
            const GCODEModel& again = models->chunks[k];
            const GCODEModel& first = fresh->chunks[k];
            EXPECT_NE(std::find(arrays.begin(), arrays.end(), again.vertices.data()), arrays.end()) << k;
            ASSERT_EQ(again.vertices.size(), first.vertices.size()) << k;
            ASSERT_EQ(again.normals.size(), first.normals.size()) << k;
            EXPECT_EQ(std::memcmp(again.vertices.data(), first.vertices.data(), first.vertices.size() * sizeof(CIwFVec3)), 0);
            EXPECT_EQ(std::memcmp(again.normals.data(), first.normals.data(), first.normals.size() * sizeof(CIwFVec3)), 0);
            EXPECT_EQ(again.speeds, first.speeds) << k;
            EXPECT_EQ(again.colours, first.colours) << k;
        }
    }
}
