#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

#include "core/futils.h"
#include "printing/CuraSlicing.h"
#include "printing/FilamentStock.h"
#include "printing/PrinterManager.h"
#include "core/ResourceLocator.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"

using t3dtest::TempDir;

namespace {

printingtest::NetSession g_sliceChecksNet;

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

std::vector<float> boxTriangles(float halfWidth, float height, float x = 0)
{
    std::vector<float> cube = printingtest::cubeTriangles();
    for (std::size_t i = 0; i < cube.size(); i += 12)
        for (int v = 0; v < 3; ++v) {
            float* vertex = &cube[i + 3 + v * 3];
            vertex[0] = vertex[0] / 10 * halfWidth + x;
            vertex[1] = vertex[1] / 10 * halfWidth;
            vertex[2] = vertex[2] / 20 * height;
        }
    return cube;
}

// Two triangles of a square lying on the bed: no volume, nothing to print.
std::vector<float> flatSquare()
{
    return { 0, 0, 1, -10, -10, 0, 10, -10, 0, 10, 10, 0, 0, 0, 1, -10, -10, 0, 10, 10, 0, -10, 10, 0 };
}

// The bed of the Kovo printer: round, 130 mm across and high, its centre at the origin.
BuildVolume kovoBed()
{
    BuildVolume bed;
    bed.width = bed.depth = bed.height = 130;
    bed.round = true;
    return bed;
}

}  // namespace

TEST(printing_slice_checks, gcodeMustExtrudeInsideTheBuildVolume)
{
    const std::string start = "G28\nG90\nM82\nG92 E0\nG1 X0 Y0 Z0.3 E5 F100\n";
    BuildVolume square;
    square.width = 200;
    square.depth = 100;
    square.height = 50;
    square.centreX = 100;
    square.centreY = 50;
    struct Case {
        const char* name;
        std::string gcode;
        BuildVolume volume;
        const char* problemStart;  // empty: printable
    };
    const Case cases[] = {
        { "no layers", start + ";LAYER_COUNT:0\nG1 X10 Y10\n", kovoBed(), "the G-code has no extruding move" },
        { "priming only", start + ";LAYER:0\nG1 E10\nG1 E8\nG0 X5 Y5\n", kovoBed(), "the G-code has no extruding move" },
        { "one line", start + ";LAYER:0\nG0 X0 Y0\nG1 X10 Y0 E6\n", kovoBed(), "" },
        { "relative extrusion", start + "M83\n;LAYER:0\nG1 X10 Y0 E0.5\n", kovoBed(), "" },
        { "off the round bed", start + ";LAYER:0\nG0 X60 Y0\nG1 X60 Y40 E6\n", kovoBed(), "an extruding move reaches" },
        { "too high", start + ";LAYER:0\nG0 Z131.5\nG1 X10 Y0 E6\n", kovoBed(), "an extruding move reaches Z 131.50 mm, above the build height of 130.0 mm" },
        // What the engine leaves of a model taller than the printer: its layers stop just
        // above the printer's height, and that last layer is refused too.
        { "a tenth above", start + ";LAYER:0\nG0 Z130.1\nG1 X10 Y0 E6\n", kovoBed(), "an extruding move reaches Z 130.10 mm" },
        { "at the height", start + ";LAYER:0\nG0 Z130\nG1 X10 Y0 E6\n", kovoBed(), "" },
        { "travel outside is fine", start + ";LAYER:0\nG0 X90 Y90\nG0 X0 Y0\nG1 X10 Y0 E6\n", kovoBed(), "" },
        { "corner origin inside", start + ";LAYER:0\nG0 X1 Y1\nG1 X199 Y99 E9\n", square, "" },
        { "corner origin left of the bed", start + ";LAYER:0\nG0 X-5 Y1\nG1 X10 Y10 E9\n", square,
          "an extruding move reaches" },
        { "unknown bed checks extrusion only", start + ";LAYER:0\nG0 X900 Y0\nG1 X901 Y0 E6\n", BuildVolume(), "" },
        // Numbers as other programs write them: signs, exponents, hexadecimal, tabs and CR LF.
        { "signed words off the bed", start + ";LAYER:0\nG0\tX+60 Y0\r\nG1 X60 Y+40 E+6\r\n", kovoBed(), "an extruding move reaches" },
        { "exponent off the bed", start + ";LAYER:0\nG0 X6e1 Y0\nG1 X60 Y0.4E2 E6\n", kovoBed(), "an extruding move reaches" },
        { "hexadecimal off the bed", start + ";LAYER:0\nG0 X0x3C Y0\nG1 X0x3C Y0x28 E6\n", kovoBed(), "an extruding move reaches" },
        { "hexadecimal inside", start + ";LAYER:0\nG0 X0x0 Y0\nG1 X0xA Y0 E0x6\n", kovoBed(), "" },
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string path = dir.write("case.gcode", c.gcode);
        std::string problem = checkSlicedGcode(path, c.volume);
        EXPECT_EQ(problem.compare(0, std::strlen(c.problemStart), c.problemStart), 0) << c.name << ": " << problem;
        EXPECT_EQ(problem.empty(), std::string(c.problemStart).empty()) << c.name;
    }
}

TEST(printing_slice_checks, bedsAreCheckedAgainstTheWholeBuildVolumeBeforeSlicing)
{
    BuildVolume corner;
    corner.width = 200;
    corner.depth = 100;
    corner.height = 50;
    corner.centreX = 100;
    corner.centreY = 50;
    struct Case {
        const char* name;
        std::vector<float> triangles;
        BuildVolume volume;
        float xOffset, yOffset;
        const char* key;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        { "160 mm on a 130 mm printer", boxTriangles(10, 160), kovoBed(), 0, 0, "modelTooTall", { "160.0", "130.0" } },
        { "as tall as the printer", boxTriangles(10, 130), kovoBed(), 0, 0, "", {} },
        { "beside the round bed", boxTriangles(5, 10, 75), kovoBed(), 0, 0, "outside_print_bed_area", {} },
        { "moved onto a corner-origin bed", boxTriangles(10, 20), corner, 100, 50, "", {} },
        { "left where the origin is", boxTriangles(10, 20), corner, 0, 0, "outside_print_bed_area", {} },
        { "unknown printer", boxTriangles(10, 500), BuildVolume(), 0, 0, "", {} },
    };
    for (const Case& c : cases) {
        BuildVolume::Refusal refused = c.volume.refusal(c.triangles, c.xOffset, c.yOffset);
        EXPECT_EQ(refused.key, c.key) << c.name;
        EXPECT_EQ(refused.args, c.args) << c.name;
    }
}

TEST(printing_slice_checks, aFootprintWiderThanTheRoomNamesBothSizes)
{
    auto extentOf = [](float minX, float maxX, float minY, float maxY) {
        BuildVolume::Extent extent;
        BuildVolume().extend(extent, minX, minY, 0);
        BuildVolume().extend(extent, maxX, maxY, 5);
        return extent;
    };
    struct Case {
        const char* name;
        BuildVolume::Extent extent;
        float width, depth;
        bool round;
        const char* key;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        { "300 mm bar on a round bed", extentOf(-150, 150, -10, 10), 124, 124, true, "modelsTooWide",
          { "300.0\u00a0\u00d7\u00a020.0", "\u00d8\u00a0124.0" } },
        { "deep on a square bed", extentOf(10, 60, 0, 220.5f), 200, 200, false, "modelsTooWide",
          { "50.0\u00a0\u00d7\u00a0220.5", "200.0\u00a0\u00d7\u00a0200.0" } },
        { "fits, only placed badly", extentOf(100, 150, 0, 20), 124, 124, true, "", {} },
        { "exactly the room", extentOf(0, 200, 0, 200), 200, 200, false, "", {} },
        { "no corners", BuildVolume::Extent(), 124, 124, true, "", {} },
    };
    for (const Case& c : cases) {
        const BuildVolume::Refusal refused = footprintRefusal(c.extent, c.width, c.depth, c.round);
        EXPECT_EQ(refused.key, c.key) << c.name;
        EXPECT_EQ(refused.args, c.args) << c.name;
    }
    // Parts of a bed gathered apart merge into the footprint of the whole.
    BuildVolume::Extent whole = extentOf(-150, 0, -10, 10);
    whole.merge(extentOf(0, 150, -5, 5));
    EXPECT_EQ(footprintRefusal(whole, 124, 124, true).args.at(0), "300.0\u00a0\u00d7\u00a020.0");
}

TEST(printing_slice_checks, theHeaderPlaceholdersGetTheEstimates)
{
    TempDir dir;
    const std::string body = ";LAYER:0\nG1 X1 Y1 E1\n;TIME:6666 in a layer stays\n";
    std::string path = dir.write("job.gcode", ";FLAVOR:Marlin\n;TIME:6666\n;Filament used: 0m\n;Layer height: 0.1\n" + body);
    SliceEstimates estimates;
    estimates.hasPrintTime = true;
    estimates.printTime = 90000.4;
    estimates.hasFilament = true;
    estimates.filamentVolume = 12345.0f;
    estimates.filamentLine = ";Filament used: 5.13245m";
    EXPECT_EQ(fillGcodeHeader(path, estimates), "");
    EXPECT_EQ(TempDir::read(path), ";FLAVOR:Marlin\n;TIME:90000\n;Filament used: 5.13245m\n;Layer height: 0.1\n" + body);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // Without estimates, or without placeholders, the file stays as the engine wrote it.
    std::string plain = dir.write("plain.gcode", ";TIME:6666\n" + body);
    EXPECT_EQ(fillGcodeHeader(plain, SliceEstimates()), "");
    EXPECT_EQ(TempDir::read(plain), ";TIME:6666\n" + body);
    EXPECT_EQ(fillGcodeHeader(dir.file("missing.gcode"), estimates), "the G-code cannot be read");

    // A header alone, its last line without a line end, keeps its shape; an empty file stays.
    std::string bare = dir.write("bare.gcode", ";FLAVOR:Marlin\n;TIME:6666");
    EXPECT_EQ(fillGcodeHeader(bare, estimates), "");
    EXPECT_EQ(TempDir::read(bare), ";FLAVOR:Marlin\n;TIME:90000");
    std::string empty = dir.write("empty.gcode", "");
    EXPECT_EQ(fillGcodeHeader(empty, estimates), "");
    EXPECT_EQ(TempDir::read(empty), "");

    // Without the engine's own filament figure the volume alone cannot say the length: the
    // line stays as the engine wrote it rather than getting a figure of a guessed diameter.
    estimates.filamentLine.clear();
    std::string unsaid = dir.write("unsaid.gcode", ";TIME:6666\n;Filament used: 0m\n" + body);
    EXPECT_EQ(fillGcodeHeader(unsaid, estimates), "");
    EXPECT_EQ(TempDir::read(unsaid), ";TIME:90000\n;Filament used: 0m\n" + body);
}

TEST(printing_slice_checks, theEstimatesAreReadFromTheEngineOutput)
{
    // The engine's verbose output: its header after slicing, then its figures.
    const std::string output = "finished;Loading settings\n;Filament used: 9m in a log line is no header\n"
                               "Gcode header after slicing:\n;FLAVOR:Marlin\n;TIME:1378\n;Filament used: 1.43688m\n"
                               ";Layer height: 0.2\nEnd of gcode header.\nPrint time (s): 1378\n"
                               "Print time (hr|min|s): 0h 22m 58s\nFilament (mm^3): 3456\n";
    const SliceEstimates estimates = parseSliceEstimates(output);
    EXPECT_TRUE(estimates.hasPrintTime);
    EXPECT_DOUBLE_EQ(estimates.printTime, 1378.0);
    EXPECT_TRUE(estimates.hasFilament);
    EXPECT_FLOAT_EQ(estimates.filamentVolume, 3456.0f);
    EXPECT_EQ(estimates.filamentLine, ";Filament used: 1.43688m");
    EXPECT_EQ(parseSliceEstimates("finished;Filament (mm^3): 3456\n").filamentLine, "");
}

TEST(printing_slice_checks, theFilamentIsTheOneTheEngineReads)
{
    // The built-in profiles name the diameter twice (the machine's 2.85 mm, then the material's
    // 1.75 mm); the engine takes the later, and so do the figures.
    for (const char* name : { "Draft (PLA)", "Standard (PLA)", "High Quality (PLA)" }) {
        const FilamentStock stock = filamentStockOf(printingtest::profileText(name));
        EXPECT_DOUBLE_EQ(stock.diameter, 1.75) << name;
        EXPECT_DOUBLE_EQ(stock.density, 0.0) << name;
    }
    struct Case {
        const char* settings;
        double diameter;
        double density;
    };
    const Case cases[] = {
        { R"({"settings":{"m":{"children":{"material_diameter":{"default_value":2.85}}}}})", 2.85, 0 },
        { R"({"settings":{"a":{"children":{"material_diameter":{"default_value":1.75}}},)"
          R"("b":{"children":{"material_density":{"default_value":1.24}}}}})", 1.75, 1.24 },
        { R"({"settings":{"m":{"children":{"material_diameter":{"default_value":"1.75"}}}}})", 0, 0 },
        { R"({"settings":{"m":{"children":{"material_diameter":{"default_value":-1}}}}})", 0, 0 },
        { R"({"settings":{}})", 0, 0 },
        { "not json", 0, 0 },
        { "", 0, 0 },
    };
    for (const Case& c : cases) {
        const FilamentStock stock = filamentStockOf(c.settings);
        EXPECT_DOUBLE_EQ(stock.diameter, c.diameter) << c.settings;
        EXPECT_DOUBLE_EQ(stock.density, c.density) << c.settings;
    }
    // 4,349 mm3 of 1.75 mm filament is 1.808 m; of PLA at 1.24 g/cm3 5.39 g.
    EXPECT_NEAR(filamentMetres(4349.0, { 1.75, 1.24 }), 1.8081, 0.0001);
    EXPECT_NEAR(filamentGrams(4349.0, { 1.75, 1.24 }), 5.3928, 0.0001);
    EXPECT_EQ(filamentMetres(4349.0, {}), 0.0);
    EXPECT_EQ(filamentGrams(4349.0, { 1.75, 0 }), 0.0);
}

TEST(printing_slice_checks, theHeaderExtentIsTheBoxOfTheExtrudingMoves)
{
    TempDir dir;
    // Travel and priming outside the layers, and a travel inside them, lie outside the box.
    const std::string placeholders = ";MINX:2.14748e+06\n;MINY:2.14748e+06\n;MINZ:2.14748e+06\n"
                                     ";MAXX:-2.14748e+06\n;MAXY:-2.14748e+06\n;MAXZ:-2.14748e+06\n";
    const std::string body = "G28\nG1 X-50 Y-50 Z5 E0.5\n;LAYER:0\nG0 X-2 Y-3 Z0.2\nG1 X4 Y-3 E1\nG1 X4 Y6 E2\n"
                             "G0 X90 Y90\n;LAYER:1\nG0 X4 Y6 Z0.4\nG1 X-2 Y6 E3\n";
    const std::string path = dir.write("job.gcode", ";FLAVOR:Marlin\n" + placeholders + body);
    SliceEstimates estimates;
    ASSERT_EQ(checkSlicedGcode(path, BuildVolume(), estimates), "");
    ASSERT_TRUE(estimates.hasBounds);
    EXPECT_EQ(fillGcodeHeader(path, estimates), "");
    EXPECT_EQ(TempDir::read(path), ";FLAVOR:Marlin\n;MINX:-2.000\n;MINY:-3.000\n;MINZ:0.200\n;MAXX:4.000\n;MAXY:6.000\n"
                                   ";MAXZ:0.400\n" + body);
}

class printing_slice_checks_engine_runs : public ::testing::Test {
protected:
    void SetUp() override { resources::setResourceFolder(printingtest::buildResources()); }
    void TearDown() override { resources::setResourceFolder(""); }

    std::string slice(const std::vector<float>& triangles, const BuildVolume& volume)
    {
        std::string stl = dir.file("bed.stl");
        EXPECT_TRUE(exportSTLToCura(stl, triangles, 0, 0));
        std::string settings = dir.write("bed.stl.json", printingtest::profileText("Standard (PLA)"));
        return curaSlice(settings, stl, volume, nullptr);
    }

    TempDir dir;
};

TEST_F(printing_slice_checks_engine_runs, flatOrOversizedBedsFailTheSlice)
{
    struct Case {
        const char* name;
        std::vector<float> triangles;
        // How the answer starts: the engine's G-code, or the failure with its reason.
        std::string result;
    };
    const std::string nothingToPrint = std::string("error;") + kNothingToPrintKey;
    const Case cases[] = {
        { "20 mm cube", boxTriangles(10, 20), "finished;" },
        // The engine slices these well, but no layer of theirs has plastic to lay.
        { "flat square", flatSquare(), nothingToPrint },
        { "box thinner than the first layer", boxTriangles(10, 0.05f), nothingToPrint },
        { "nothing", {}, "error;" },
        { "176.7 mm tall on a 130 mm printer", boxTriangles(10, 176.7f), "error;sliceAboveBuildHeight\t" },
        { "beside the round bed", boxTriangles(5, 10, 75), "error;sliceOutsideBuildVolume\t" },
    };
    for (const Case& c : cases) {
        std::string result = slice(c.triangles, kovoBed());
        EXPECT_EQ(result.rfind(c.result, 0), 0u) << c.name << ": " << result.substr(0, 80);
    }
}

// A stand-in engine that never ends: it writes its process id where the test reads it.
class printing_slice_checks_hung_engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        futils::makeDirectory(resourceDir.file("cura engine"));
        std::string script = resourceDir.write("cura engine/CuraEngine",
                                               "#!/bin/sh\necho $$ > \"" + resourceDir.file("engine.pid") + "\"\nexec sleep 300\n");
        ::chmod(script.c_str(), 0755);
        resources::setResourceFolder(resourceDir.path());
        manager = std::make_unique<PrinterManager>();
        futils::makeDirectory(manager->jobFolder());
    }
    void TearDown() override
    {
        manager.reset();
        setSliceTimeLimit(std::chrono::minutes(30));
        resources::setResourceFolder("");
    }

    // Runs main-loop turns until the engine has started and the job says it is slicing; the
    // engine's process id, or -1. The engine is started on the export's thread, so it may run a
    // turn or two before the job's own step sees the export done.
    pid_t startSlicing(std::shared_ptr<PSAPrintJob>& job)
    {
        int index = manager->createPrintJob(printingtest::profileText("Standard (PLA)"));
        job = manager->getPrintJob(manager->getPrintJobList().at(static_cast<std::size_t>(index)));
        job->triangles = printingtest::cubeTriangles();
        pid_t pid = -1;
        printingtest::waitFor([&] {
            manager->jobTick();
            std::string text = TempDir::read(resourceDir.file("engine.pid"));
            pid = text.empty() ? -1 : std::atoi(text.c_str());
            return pid > 0 && job->state == PSAPrintJob::kSlicing;
        }, 30);
        return pid;
    }

    t3dtest::IsolatedHome home;
    printingtest::AgentEnvironment agentEnv;  // private port: no real agent is reached
    TempDir resourceDir;
    std::unique_ptr<PrinterManager> manager;
};

TEST_F(printing_slice_checks_hung_engine, removingTheJobReturnsAtOnceAndEndsTheEngine)
{
    std::shared_ptr<PSAPrintJob> job;
    pid_t engine = startSlicing(job);
    ASSERT_GT(engine, 0);
    EXPECT_EQ(job->state, PSAPrintJob::kSlicing);
    // The removal runs on its own thread so that the test can tell "returned" from "waits": the
    // engine sleeps 300 s, far past the wait below, so a removal that waited for it to end on
    // its own could not return in time, however fast or slow the machine.
    std::packaged_task<void()> removal([this, id = job->id, job = std::move(job)]() mutable {
        manager->removePrintJob(id);
        job.reset();
    });
    std::future<void> removed = removal.get_future();
    std::thread remover(std::move(removal));
    const bool returned = removed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!returned)
        ::kill(engine, SIGKILL);  // what the removal waits for ends, so its thread can be joined
    remover.join();
    EXPECT_TRUE(returned) << "removing the job waited for its engine";
    EXPECT_TRUE(printingtest::waitFor([&] { return processGone(engine); }, 20));
}

TEST_F(printing_slice_checks_hung_engine, anEngineRunningPastTheLimitIsEndedAndTheJobFails)
{
    setSliceTimeLimit(std::chrono::seconds(1));
    std::shared_ptr<PSAPrintJob> job;
    pid_t engine = startSlicing(job);
    ASSERT_GT(engine, 0);
    EXPECT_TRUE(printingtest::waitFor([&] {
        manager->jobTick();
        return job->state == PSAPrintJob::kError;
    }, 30));
    // The bed says why, in the reader's words, rather than the general "could not be turned
    // into printer instructions".
    EXPECT_EQ(job->failureText, "sliceTimedOut");
    EXPECT_TRUE(printingtest::waitFor([&] { return processGone(engine); }, 20));
}
