/*
 * Follows a job from a list of triangles to G-code and back to its estimates. exportSTLToCura
 * writes the triangles as a binary STL, curaSlice runs the engine on that STL with a JSON settings
 * file beside it, and parseSliceEstimates reads time and filament out of the text curaSlice
 * returns. That text starts with "finished;" or "error", so the tests judge a run by its prefix
 * and by which files are left in the folder. The engine is looked up through the process-wide
 * resource folder, so a test that needs another engine, or none, moves that folder before it
 * slices.
 */
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/ResourceLocator.h"
#include "printing/CuraSlicing.h"
#include "printing/JobFiles.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"
#include "tests/support/Admesh.h"

using t3dtest::TempDir;

namespace {

// Any kind of entry counts, folders and devices included, which lets the same check find
// /dev/full. A stat that fails for whatever reason reads as absent.
bool slicingExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Copies the bytes because a float in a string's buffer need not be aligned. There is no bounds
// check, so callers assert the size first; the value is read in the host's byte order.
float floatAt(const std::string& bytes, std::size_t offset)
{
    float value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

// gtest builds a new fixture for each test, so each gets its own dir. TearDown also undoes a
// resource folder that a test set for itself.
class printing_slicing : public ::testing::Test {
protected:
    void SetUp() override { resources::setResourceFolder(printingtest::buildResources()); }
    void TearDown() override { resources::setResourceFolder(""); }
    TempDir dir;
};

}  // namespace

TEST_F(printing_slicing, emptyTriangleListWritesHeaderOnly)
{
    std::string path = dir.file("empty.stl");
    ASSERT_TRUE(exportSTLToCura(path, {}, 5, 5));
    std::string bytes = TempDir::read(path);
    // 80 header bytes and a 4-byte facet count, which is 0 here.
    ASSERT_EQ(bytes.size(), 84u);
    EXPECT_EQ(bytes, std::string(84, '\0'));
}

TEST_F(printing_slicing, oneTriangleIsMovedByTheOrigin)
{
    std::string path = dir.file("one.stl");
    ASSERT_TRUE(exportSTLToCura(path, { 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 100, 50));
    std::string bytes = TempDir::read(path);
    // 84 bytes before the facets, then 50 for the one facet: 12 floats of 4 bytes and a 2-byte
    // attribute count.
    ASSERT_EQ(bytes.size(), 134u);
    EXPECT_EQ(bytes.substr(80, 4), std::string("\x01\0\0\0", 4));
    // The normal 0, 0, 1 is a direction and stays as it is. Corners move in x and y but not in z:
    // 1, 2, 3 becomes 101, 52, 3. These small whole numbers are exact in a float, so they can be
    // compared for equality.
    const float expected[] = { 0, 0, 1, 101, 52, 3, 104, 55, 6, 107, 58, 9 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(floatAt(bytes, 84 + 4 * i), expected[i]) << "float " << i;
    EXPECT_EQ(bytes.substr(132, 2), std::string("\0\0", 2));
}

// The engine's input, byte by byte, as a binary STL spells it: an 80-byte header of zeros, the
// facet count, then per facet the normal and the three moved corners as little-endian floats
// and a zero attribute count. Written here without the export's code, to compare with.
std::string referenceStl(const std::vector<float>& triangles, float xOffset, float yOffset)
{
    // Shifts out the low byte first, so the result does not depend on the host's byte order:
    // 0x01020304 becomes 04 03 02 01.
    auto u32 = [](std::string& out, std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>((value >> shift) & 0xff));
    };
    auto f32 = [&](std::string& out, float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        u32(out, bits);
    };
    std::string out(80, '\0');
    // Whole facets only: 13 floats give a count of 1, and the thirteenth is dropped.
    const std::size_t count = triangles.size() / 12;
    u32(out, static_cast<std::uint32_t>(count));
    for (std::size_t t = 0; t < count; ++t) {
        const float* tri = triangles.data() + t * 12;
        for (int i = 0; i < 3; ++i)
            f32(out, tri[i]);
        for (int v = 0; v < 3; ++v) {
            // Floats 0 to 2 are the normal, so corner v starts at 3 + 3v; the last corner takes
            // floats 9, 10 and 11.
            f32(out, tri[3 + v * 3] + xOffset);
            f32(out, tri[4 + v * 3] + yOffset);
            f32(out, tri[5 + v * 3]);
        }
        out.append(2, '\0');
    }
    return out;
}

TEST_F(printing_slicing, exportWritesTheEngineInputByteForByte)
{
    // Counts round the export's chunk of facets, odd offsets, and values whose bytes differ.
    struct Case {
        std::size_t facets;
        float xOffset, yOffset;
    };
    // One facet below 16384, exactly that many and one above, then 50001, which is three times
    // 16384 and 849 more. A facet lost or doubled at a chunk's edge would change the bytes.
    for (const Case& c : { Case { 1, 0, 0 }, Case { 16383, -0.5f, 1e-3f }, Case { 16384, 100, 50 },
                           Case { 16385, 100.25f, -7.75f }, Case { 50001, 3.1f, 2.7f } }) {
        std::vector<float> triangles(c.facets * 12);
        // The seed starts afresh for each case, so a failure repeats with the same data.
        std::uint32_t seed = 12345;
        for (float& f : triangles) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits, shifted to run from -8388608 to 8388607, fit a float exactly. The
            // division then gives values between about -2046.5 and 2046.5 with varied mantissas.
            f = static_cast<float>(static_cast<std::int32_t>(seed >> 8) - (1 << 23)) / 4099.0f;
        }
        triangles.push_back(1.0f);  // a stray float past the last whole facet is not written
        const std::string path = dir.file("bytes.stl");
        ASSERT_TRUE(exportSTLToCura(path, triangles, c.xOffset, c.yOffset)) << c.facets;
        const std::string written = TempDir::read(path);
        const std::string expected = referenceStl(triangles, c.xOffset, c.yOffset);
        // Must stay an ASSERT: std::mismatch below walks expected for the length of written and
        // would run past its end if expected were shorter.
        ASSERT_EQ(written.size(), expected.size()) << c.facets << " facets";
        // Compares inside EXPECT_TRUE so that a failure prints the first differing offset rather
        // than both strings, which reach 2,500,134 bytes for 50001 facets.
        EXPECT_TRUE(written == expected) << c.facets << " facets: bytes differ at "
                                         << std::distance(written.begin(), std::mismatch(written.begin(), written.end(), expected.begin()).first);
    }
}

TEST_F(printing_slicing, unwritableStlReportsFailure)
{
    EXPECT_FALSE(exportSTLToCura(dir.file("missing/folder/x.stl"), { 0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 0, 0));
    // A full device: the open works, the write or close does not.
    if (slicingExists("/dev/full")) {
        EXPECT_FALSE(exportSTLToCura("/dev/full", printingtest::cubeTriangles(), 0, 0));
    }
}

TEST_F(printing_slicing, exportedCubeIsASoundMeshForAdmesh)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh not installed");
    std::string path = dir.file("cube.stl");
    ASSERT_TRUE(exportSTLToCura(path, printingtest::cubeTriangles(), 100, 50));
    std::string report = t3dtest::runAdmesh(path);
    // The cube is 20 mm wide and centred on the origin, so offsets of 100 and 50 put it at 90 to
    // 110 in x and 40 to 60 in y. The volume is 20 x 20 x 20 = 8000.
    for (const char* line : { "All facets connected", "Min X =  90.000000, Max X =  110.000000",
                              "Min Y =  40.000000, Max Y =  60.000000", "Volume   :  8000.0",
                              "Facets reversed       :     0" })
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
}

TEST_F(printing_slicing, engineSlicesWithTheStandardProfile)
{
    // Quotes, "$" and backquotes in the folder reach the engine unchanged (no shell).
    std::string folder = dir.file("odd \"name\" $HOME `x`");
    ::mkdir(folder.c_str(), 0700);
    std::string stl = folder + "/job.stl";
    std::string settings = stl + ".json";
    TempDir::read(dir.write("odd \"name\" $HOME `x`/job.stl.json", printingtest::profileText("Standard (PLA)")));
    ASSERT_TRUE(exportSTLToCura(stl, printingtest::cubeTriangles(), 0, 0));

    std::string result = curaSlice(settings, stl);
    // rfind with position 0 can match at the very start and nowhere else, which makes it a prefix
    // test.
    ASSERT_EQ(result.rfind("finished;", 0), 0u) << result.substr(0, 500);
    SliceEstimates estimates = parseSliceEstimates(result);
    EXPECT_TRUE(estimates.hasPrintTime);
    EXPECT_GT(estimates.printTime, 60);
    EXPECT_GT(estimates.filamentVolume, 1000);
    EXPECT_FALSE(slicingExists(stl)) << "a good run removes the STL";
    std::string gcode = TempDir::read(stl + ".gcode");
    EXPECT_NE(gcode.find("M109 S210"), std::string::npos);
    EXPECT_NE(gcode.find(";LAYER:0"), std::string::npos);
    // The header's extent is the print's (the cube and the skirt around it a few millimetres
    // out), not the engine's placeholder.
    EXPECT_EQ(gcode.find("2.14748e+06"), std::string::npos);
    // Reads the number after the label's first occurrence; atof stops at whatever follows the
    // digits. A missing label gives -1e9, which passes the upper limit on a minimum but fails the
    // lower one, so both limits are needed.
    auto header = [&gcode](const char* label) {
        const std::size_t at = gcode.find(label);
        return at == std::string::npos ? -1e9 : std::atof(gcode.c_str() + at + std::strlen(label));
    };
    // The cube reaches from -10 to 10. The limits let the extent fall 0.4 mm short of that, or go
    // 15 mm beyond it for the skirt.
    for (const char* minimum : { ";MINX:", ";MINY:" }) {
        EXPECT_LE(header(minimum), -9.6) << minimum;
        EXPECT_GE(header(minimum), -25.0) << minimum;
    }
    for (const char* maximum : { ";MAXX:", ";MAXY:" }) {
        EXPECT_GE(header(maximum), 9.6) << maximum;
        EXPECT_LE(header(maximum), 25.0) << maximum;
    }
    EXPECT_NEAR(header(";MINZ:"), 0.2, 0.15);
    EXPECT_NEAR(header(";MAXZ:"), 20.0, 0.25);
    // The filament is the engine's figure: metres of the profile's 1.75 mm filament, about
    // 1.4 m for the cube, not a tenth-thousandth of the volume.
    const double metres = estimates.filamentVolume / (3.14159265358979 * 0.875 * 0.875) / 1000.0;
    // Volume over the filament's cross-section, about 2.405 mm², is its length in millimetres, so
    // 1 m stands for about 2405 mm³.
    EXPECT_GT(metres, 1.0);
    EXPECT_NEAR(header(";Filament used: "), metres, metres * 0.001) << estimates.filamentLine;
}

TEST_F(printing_slicing, engineFailureIsAnError)
{
    std::string stl = dir.file("job.stl");
    // The profile is the one that slices well in the test above, less one setting, so the failure
    // comes from the engine's run and not from starting it.
    std::string settings = dir.write("job.stl.json",
                                     printingtest::withoutSetting(printingtest::profileText("Standard (PLA)"),
                                                                  "extruder_nr"));
    ASSERT_TRUE(exportSTLToCura(stl, printingtest::cubeTriangles(), 0, 0));
    // The failure says why, for the print panel to show.
    EXPECT_EQ(curaSlice(settings, stl).rfind("error;sliceEngineFailed\t", 0), 0u);
    EXPECT_TRUE(slicingExists(stl)) << "a failed run keeps the STL";
}

TEST_F(printing_slicing, missingEngineIsAnError)
{
    // The temporary folder holds no engine, so curaSlice fails before the settings matter and "{}"
    // will do for them. The result is compared whole: no tab and detail follow the key.
    resources::setResourceFolder(dir.path());
    std::string stl = dir.file("job.stl");
    ASSERT_TRUE(exportSTLToCura(stl, printingtest::cubeTriangles(), 0, 0));
    EXPECT_EQ(curaSlice(dir.write("job.stl.json", "{}"), stl), "error;sliceEngineNotStarted");
}

TEST_F(printing_slicing, aCancelledRunEndsItsEngineAndLeavesNoGcode)
{
    // An engine that writes the start of its G-code, then works on for minutes; one of them
    // ignores the polite request to end.
    struct Case {
        const char* name;
        const char* prelude;
    };
    // A signal ignored by the shell stays ignored across exec, so in the second case the sleep
    // does not end on SIGTERM either.
    const Case cases[] = { { "ends on request", "" }, { "ignores the request to end", "trap '' TERM\n" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir engineDir;
        const std::string pidFile = engineDir.file("engine.pid");
        // The script notes its own pid, and exec keeps that pid for the sleep, so the pid in the
        // file is that of the process curaSlice started. It writes its G-code to its sixth
        // argument.
        engineDir.write("cura engine/CuraEngine", std::string("#!/bin/sh\n") + c.prelude + "echo $$ > '" + pidFile
                                                      + "'\nprintf ';FLAVOR:Marlin\\n' > \"$6\"\nexec sleep 600\n");
        resources::setResourceFolder(engineDir.path());
        const std::string stl = dir.file("job.stl");
        ASSERT_TRUE(exportSTLToCura(stl, printingtest::cubeTriangles(), 0, 0));
        auto control = std::make_shared<SliceControl>();
        // The thread uses dir, stl and control by reference. The future is declared after them, so
        // it is destroyed first, and its destructor waits for the thread.
        std::future<std::string> run = std::async(std::launch::async, [&] {
            return curaSlice(dir.write("job.stl.json", "{}"), stl, BuildVolume(), control);
        });
        const std::string gcode = jobfiles::gcodeBeside(stl);
        // Cancelling before this point could hit an engine that has written nothing yet, and the
        // checks below would prove nothing. The pid must be non-empty too, since the shell creates
        // the file before echo fills it.
        ASSERT_TRUE(printingtest::waitFor([&] { return slicingExists(gcode) && !TempDir::read(pidFile).empty(); }, 30));
        const pid_t pid = std::atoi(TempDir::read(pidFile).c_str());
        control->cancel = true;
        // A cancelled run returns the bare word, without the reason key that the failures above
        // carry.
        EXPECT_EQ(run.get(), "error");
        // The engine is gone (reaped, not merely signalled), and so is what it wrote.
        EXPECT_NE(::kill(pid, 0), 0);
        EXPECT_FALSE(slicingExists(gcode));
    }
}

TEST(printing_slicing_estimates, readsTheTwoEstimateLines)
{
    struct Case {
        const char* output;
        bool hasTime;
        double time;
        bool hasFilament;
        float filament;
    };
    // The third case shows that the last of two time lines wins. In the fourth, a leading space
    // keeps a line from being recognised, while a filament line without a number still counts as
    // present, with the value 0.
    const Case cases[] = {
        { "finished;engine\nPrint time (s): 1234\nFilament (mm^3): 5678.5\n", true, 1234, true, 5678.5f },
        { "finished;", false, 0, false, 0 },
        { "finished;x\nPrint time (s): 1\nPrint time (s): 2\n", true, 2, false, 0 },
        { "finished;\n Print time (s): 9\nFilament (mm^3): abc\n", false, 0, true, 0 },
    };
    for (const auto& c : cases) {
        SliceEstimates e = parseSliceEstimates(c.output);
        EXPECT_EQ(e.hasPrintTime, c.hasTime) << c.output;
        EXPECT_EQ(e.printTime, c.time) << c.output;
        EXPECT_EQ(e.hasFilament, c.hasFilament) << c.output;
        EXPECT_EQ(e.filamentVolume, c.filament) << c.output;
    }
}
