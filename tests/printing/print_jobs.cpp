#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "core/ResourceLocator.h"
#include "core/futils.h"
#include "printing/PrinterManager.h"
#include "tests/printing/AgentHarness.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/printing/SliceFixtures.h"

using t3dtest::TempDir;

namespace {

printingtest::NetSession g_printJobsNet;

bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

class printing_print_jobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::setResourceFolder(printingtest::buildResources());
        manager = std::make_unique<PrinterManager>();
        futils::makeDirectory(manager->jobFolder());
    }
    void TearDown() override
    {
        manager.reset();
        resources::setResourceFolder("");
    }

    std::shared_ptr<PSAPrintJob> newJob(const std::string& settings)
    {
        int index = manager->createPrintJob(settings);
        auto job = manager->getPrintJob(manager->getPrintJobList().at(static_cast<std::size_t>(index)));
        job->triangles = printingtest::cubeTriangles();
        return job;
    }

    // Runs main-loop turns until the job leaves the states that are still working.
    bool tickUntil(const std::function<bool()>& done, int seconds = 60)
    {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            manager->jobTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::shared_ptr<PSAPrintJob> slicedJob()
    {
        auto job = newJob(printingtest::profileText("Standard (PLA)"));
        EXPECT_TRUE(tickUntil([&] { return job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError; }));
        EXPECT_EQ(job->state, PSAPrintJob::kReady);
        return job;
    }

    t3dtest::IsolatedHome home;
    printingtest::AgentEnvironment agentEnv;  // private port: no real agent is reached
    std::unique_ptr<PrinterManager> manager;
};

}  // namespace

TEST_F(printing_print_jobs, newJobStepsThroughExportAndSlicingToSliced)
{
    auto job = newJob(printingtest::profileText("Standard (PLA)"));
    EXPECT_EQ(job->state, PSAPrintJob::kPreparing);
    EXPECT_EQ(job->subStep, 4u);
    EXPECT_EQ(job->stlPath, manager->jobFolder() + "/" + job->id + ".stl");
    EXPECT_EQ(job->getCurrentStateMessage(), "mPreping");

    manager->jobTick();  // the empty command's reply: nothing happens
    EXPECT_EQ(job->subStep, 4u);
    manager->jobTick();  // only resets the cursor
    manager->jobTick();
    EXPECT_EQ(job->subStep, 2u);
    EXPECT_EQ(TempDir::read(job->settingsPath()), job->settingsText);
    // The engine starts once the STL is written, with no turn of the main loop between: the
    // slice comes to an end while nothing ticks.
    ASSERT_TRUE(job->slicingResult.valid());
    ASSERT_EQ(job->slicingResult.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_EQ(job->subStep, 2u);
    ASSERT_TRUE(tickUntil([&] { return job->state != PSAPrintJob::kPreparing; }));
    EXPECT_EQ(job->subStep, 6u);
    EXPECT_EQ(job->state, PSAPrintJob::kSlicing);
    EXPECT_EQ(job->getCurrentStateMessage(), "mSlicing");

    ASSERT_TRUE(tickUntil([&] { return job->state != PSAPrintJob::kSlicing; }));
    ASSERT_TRUE(tickUntil([&] { return job->state != PSAPrintJob::kSliced; }));
    ASSERT_EQ(job->state, PSAPrintJob::kReady);
    EXPECT_EQ(job->getCurrentStateMessage(), "mSliced");
    EXPECT_EQ(job->gcodePath, job->stlPath + ".gcode");
    EXPECT_GT(TempDir::read(job->gcodePath).size(), 1000u);
    EXPECT_GT(job->printTime, 60.0);
    EXPECT_GT(job->filamentVolume, 1000.0f);
    // The header carries the same estimate the panels show, not the engine's placeholder.
    const std::string gcode = TempDir::read(job->gcodePath);
    EXPECT_EQ(gcode.find(";TIME:6666"), std::string::npos);
    EXPECT_NE(gcode.find(";TIME:" + std::to_string(std::llround(job->printTime)) + "\n"), std::string::npos);
}

// The slicing thread calls the manager's wake once the slice's answer is there, so a resting main
// loop takes it at once; the answer is ready by then.
TEST_F(printing_print_jobs, aSliceThatComesBackWakesTheOwnerOnce)
{
    std::atomic<int> wakes { 0 };
    manager->sliceAnswered = [&wakes] { ++wakes; };
    auto job = newJob(printingtest::profileText("Standard (PLA)"));
    manager->jobTick();
    manager->jobTick();
    manager->jobTick();
    ASSERT_TRUE(job->slicingResult.valid());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (wakes == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(wakes, 1);
    EXPECT_EQ(job->slicingResult.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    ASSERT_TRUE(tickUntil([&] { return job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError; }));
    EXPECT_EQ(job->state, PSAPrintJob::kReady);
    EXPECT_EQ(wakes, 1);
}

TEST_F(printing_print_jobs, aBedTallerThanItsPrinterIsRefusedBeforeSlicing)
{
    auto job = newJob(printingtest::profileText("Standard (PLA)"));
    for (std::size_t i = 0; i < job->triangles.size(); i += 12)
        for (std::size_t v = 5; v < 12; v += 3)
            job->triangles[i + v] = job->triangles[i + v] * 8.0f;  // the 20 mm cube becomes 160 mm tall
    job->buildVolume.width = job->buildVolume.depth = job->buildVolume.height = 130;
    job->buildVolume.round = true;
    ASSERT_TRUE(tickUntil([&] { return job->state == PSAPrintJob::kError || job->state == PSAPrintJob::kSlicing; }, 10));
    EXPECT_EQ(job->state, PSAPrintJob::kError);
    EXPECT_EQ(job->failureText, "modelTooTall");
    EXPECT_EQ(job->failureArgs, (std::vector<std::string> { "160.0", "130.0" }));
    EXPECT_FALSE(exists(job->stlPath)) << "nothing was exported for the engine";
}

TEST_F(printing_print_jobs, profileTheEngineRejectsEndsInError)
{
    auto job = newJob(printingtest::withoutSetting(printingtest::profileText("Standard (PLA)"), "extruder_nr"));
    ASSERT_TRUE(tickUntil([&] { return job->state == PSAPrintJob::kError || job->state == PSAPrintJob::kReady; }));
    EXPECT_EQ(job->state, PSAPrintJob::kError);
    EXPECT_EQ(job->getCurrentStateMessage(), "mError");
    EXPECT_EQ(job->gcodePath, "");
    // Why, for the print panel to show.
    EXPECT_EQ(job->failureText, "sliceEngineFailed");
    ASSERT_EQ(job->failureArgs.size(), 1u);
    EXPECT_NE(job->failureArgs[0], "0") << "the engine's exit status";
}

// Under a file-size limit (a full disk stands for it) a slice fails and says why: the engine's
// settings too big to write, or the engine's G-code ended by the limit. The engine reacts to the
// limit as when started from a shell although this process, as the application, ignores it: it
// is ended, and never leaves a cut-off G-code taken for a print.
TEST_F(printing_print_jobs, aSliceUnderAFileSizeLimitFailsAndSaysWhy)
{
    const std::string settings = printingtest::profileText("Standard (PLA)");
    // The G-code of a 60 mm cube runs to megabytes, far past its settings.
    const struct {
        const char* what;
        rlim_t limit;
        const char* reason;
    } cases[] = {
        { "settings past the limit", settings.size() / 2, "sliceSettingsNotWritten" },
        { "G-code past the limit", settings.size() + 65536, "sliceGcodeNotWritten" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<PSAPrintJob> job;
        {
            t3dtest::FileSizeLimit limit(c.limit);
            job = newJob(settings);
            for (float& coordinate : job->triangles)
                coordinate *= 3.0f;
            ASSERT_TRUE(tickUntil([&] { return job->state == PSAPrintJob::kError || job->state == PSAPrintJob::kReady; }));
        }
        EXPECT_EQ(job->state, PSAPrintJob::kError);
        EXPECT_EQ(job->gcodePath, "");
        EXPECT_EQ(job->failureText, c.reason);
        manager->clearPrintJobs();
    }
}

TEST_F(printing_print_jobs, unwritableFolderEndsInError)
{
    auto job = newJob(printingtest::profileText("Standard (PLA)"));
    job->stlPath = home.home() + "/no such folder/x.stl";
    ASSERT_TRUE(tickUntil([&] { return job->state == PSAPrintJob::kError || job->state == PSAPrintJob::kSlicing; }, 10));
    EXPECT_EQ(job->state, PSAPrintJob::kError);
}

TEST_F(printing_print_jobs, theJobsAreSteppedWhileABedIsStillBeingWritten)
{
    // The bed's file is a pipe nobody reads yet: writing it waits until someone does, as a large
    // bed's file takes its time. Stepping the jobs meanwhile must not wait with it.
    auto job = newJob(printingtest::profileText("Standard (PLA)"));
    job->stlPath = home.home() + "/bed.stl";
    ASSERT_EQ(::mkfifo(job->stlPath.c_str(), 0600), 0);
    auto steps = std::async(std::launch::async, [&] {
        for (int i = 0; i < 20; ++i)
            manager->jobTick();
    });
    const bool stepped = steps.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(stepped) << "stepping the jobs waited for the bed's file";
    EXPECT_EQ(job->state, PSAPrintJob::kPreparing);
    EXPECT_EQ(job->subStep, 2u);

    // Once the file is read, the job goes on to slicing.
    std::thread reader([&] {
        std::FILE* pipe = std::fopen(job->stlPath.c_str(), "rb");
        char buffer[4096];
        while (pipe && std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
        }
        if (pipe)
            std::fclose(pipe);
    });
    steps.wait();
    EXPECT_TRUE(tickUntil([&] { return job->subStep != 2u; }));
    reader.join();
    EXPECT_EQ(job->subStep, 6u);
    EXPECT_EQ(job->state, PSAPrintJob::kSlicing);

    // The engine is stopped and its thread has answered before the test ends: the next test's
    // set-up changes the environment the engine's start reads.
    job->cancelSlicing();
    ASSERT_TRUE(job->slicingResult.valid());
    EXPECT_EQ(job->slicingResult.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

TEST_F(printing_print_jobs, cloneHasItsOwnFilesAndSharesTheThumbnail)
{
    auto job = slicedJob();
    int released = 0;
    job->thumbnail.setTexture(7, [&released](unsigned) { ++released; });

    std::string copyId = manager->clonePrintJob(job->id);
    ASSERT_NE(copyId, "");
    EXPECT_NE(copyId, job->id);
    auto copy = manager->getPrintJob(copyId);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->state, PSAPrintJob::kReady);
    EXPECT_EQ(copy->stlPath, job->stlPath);
    EXPECT_EQ(copy->commandSlot, job->commandSlot);
    EXPECT_EQ(copy->gcodePath, manager->jobFolder() + "/" + copyId + ".stl.gcode");
    EXPECT_EQ(TempDir::read(copy->gcodePath), TempDir::read(job->gcodePath));
    EXPECT_EQ(TempDir::read(manager->jobFolder() + "/" + copyId + ".stl.json"), job->settingsText);
    EXPECT_FALSE(copy->slicingResult.valid());
    EXPECT_TRUE(copy->thumbnail.sharesImageWith(job->thumbnail));

    // Removed jobs live on while someone holds them; the texture goes once, with the last.
    manager->removePrintJob(job->id);
    manager->removePrintJob(copyId);
    EXPECT_EQ(manager->getPrintJob(copyId), nullptr);
    job.reset();
    EXPECT_EQ(released, 0);
    copy.reset();
    EXPECT_EQ(released, 1);
}

TEST_F(printing_print_jobs, cloneWithoutGcodeFails)
{
    auto job = newJob(printingtest::profileText("Standard (PLA)"));
    EXPECT_EQ(manager->clonePrintJob(job->id), "");
    EXPECT_EQ(manager->clonePrintJob("no such job"), "");
    EXPECT_EQ(manager->getPrintJobList().size(), 1u);
}

TEST_F(printing_print_jobs, resliceRunsThePipelineAgainWithTheNewSettings)
{
    auto job = slicedJob();
    std::string firstGcode = TempDir::read(job->gcodePath);
    job->settingsText = printingtest::profileText("Draft (PLA)");
    manager->queReslice(job.get());
    EXPECT_EQ(job->state, PSAPrintJob::kPreparing);
    EXPECT_EQ(job->getCurrentStateMessage(), "mPreping");
    ASSERT_TRUE(tickUntil([&] { return job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError; }));
    EXPECT_EQ(job->state, PSAPrintJob::kReady);
    std::string secondGcode = TempDir::read(job->gcodePath);
    EXPECT_NE(secondGcode.find(";Layer height: 0.3"), std::string::npos);
    EXPECT_NE(firstGcode, secondGcode);
}

// A bed whose STL its gathering wrote is sliced from that file, and sliced again from it after
// the engine's run removed the job's own name; with the printer's offsets changed, the corners
// are moved by the difference. The file goes with the job.
TEST_F(printing_print_jobs, aBedsOwnSTLServesEverySliceAndGoesWithTheJob)
{
    int index = manager->createPrintJob(printingtest::profileText("Standard (PLA)"));
    auto job = manager->getPrintJob(manager->getPrintJobList().at(static_cast<std::size_t>(index)));
    const std::string kept = job->stlPath + ".bed";
    ASSERT_TRUE(exportSTLToCura(kept, printingtest::cubeTriangles(), 100, 100));
    const std::string bytes = TempDir::read(kept);
    job->xOffset = job->yOffset = 100;
    job->volumeChecked = true;
    job->bedSTL = std::make_shared<const PSAPrintJob::BedSTL>(kept, 100.0f, 100.0f, BuildVolume {}, BuildVolume::Refusal {});
    ASSERT_TRUE(tickUntil([&] { return job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError; }));
    ASSERT_EQ(job->state, PSAPrintJob::kReady) << job->failureText;
    EXPECT_FALSE(exists(job->stlPath));  // the run removed the engine's name, not the bed's file
    EXPECT_EQ(TempDir::read(kept), bytes);

    SliceEstimates first;
    ASSERT_EQ(checkSlicedGcode(job->gcodePath, BuildVolume {}, first), "");
    job->settingsText = printingtest::profileText("Draft (PLA)");
    job->xOffset = 110;
    job->yOffset = 95;
    manager->queReslice(job.get());
    ASSERT_TRUE(tickUntil([&] { return job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError; }));
    ASSERT_EQ(job->state, PSAPrintJob::kReady) << job->failureText;
    EXPECT_NE(TempDir::read(job->gcodePath).find(";Layer height: 0.3"), std::string::npos);
    SliceEstimates moved;
    ASSERT_EQ(checkSlicedGcode(job->gcodePath, BuildVolume {}, moved), "");
    EXPECT_NEAR(moved.minimum[0] - first.minimum[0], 10.0, 0.5);
    EXPECT_NEAR(moved.minimum[1] - first.minimum[1], -5.0, 0.5);
    EXPECT_EQ(TempDir::read(kept), bytes);

    job.reset();
    manager->clearPrintJobs();
    EXPECT_FALSE(exists(kept));
}

// Cancelled while the engine slices, or while its input is still being written, a job leaves
// none of its bed's copies behind once it is gone: neither the engine's input (a second name of
// the bed's file, which would keep all of its bytes on the disk) nor the bed's file itself.
TEST_F(printing_print_jobs, aCancelledJobLeavesNoCopyOfItsBed)
{
    struct Case {
        const char* what;
        float xOffset;  // the bed's file is linked at its own offsets, written anew at others
    };
    for (const Case& c : { Case { "engine running on the linked file", 100.0f }, Case { "file written anew", 90.0f } }) {
        SCOPED_TRACE(c.what);
        int index = manager->createPrintJob(printingtest::profileText("High Quality (PLA)"));
        auto job = manager->getPrintJob(manager->getPrintJobList().at(static_cast<std::size_t>(index)));
        const std::string kept = job->stlPath + ".bed";
        // A bed large enough that the engine is still at it when the cancel comes.
        std::vector<float> triangles;
        for (int copy = 0; copy < 16; ++copy)
            for (std::size_t i = 0; i < printingtest::cubeTriangles().size(); ++i) {
                float value = printingtest::cubeTriangles()[i];
                const std::size_t inFacet = i % 12;
                if (inFacet >= 3 && inFacet % 3 == 0)
                    value += float(copy % 4) * 25.0f - 37.5f;
                else if (inFacet >= 3 && inFacet % 3 == 1)
                    value += float(copy / 4) * 25.0f - 37.5f;
                triangles.push_back(value);
            }
        ASSERT_TRUE(exportSTLToCura(kept, triangles, 100, 100));
        job->xOffset = c.xOffset;
        job->yOffset = 100;
        job->volumeChecked = true;
        job->bedSTL = std::make_shared<const PSAPrintJob::BedSTL>(kept, 100.0f, 100.0f, BuildVolume {}, BuildVolume::Refusal {});
        ASSERT_TRUE(tickUntil([&] { return job->slicingResult.valid() || job->state == PSAPrintJob::kError; }));
        ASSERT_EQ(manager->cancelSlicingJobs(), 1);
        EXPECT_EQ(job->getCurrentStateMessage(), "mCancelled");
        ASSERT_TRUE(job->slicingResult.valid());
        ASSERT_EQ(job->slicingResult.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        if (job->stlExportResult.valid())
            job->stlExportResult.wait();
        EXPECT_FALSE(exists(job->stlPath)) << "the engine's input goes with the cancel";
        EXPECT_FALSE(exists(job->gcodePath.empty() ? job->stlPath + ".gcode" : job->gcodePath));
        // The bed's own file serves a slice with another profile until the job goes.
        EXPECT_TRUE(exists(kept));
        const std::string stl = job->stlPath;
        job.reset();
        manager->clearPrintJobs();
        EXPECT_FALSE(exists(kept));
        EXPECT_FALSE(exists(stl));
    }
}

// A slice that ends without a print, cancelled or failed, takes its run's files along at once:
// the engine's input (as large as the bed when written anew), the settings and any G-code. The
// bed's own file stays for a slice again, and once the job goes nothing named after it is left in
// the folder, as after a slice that came back.
TEST_F(printing_print_jobs, aSliceWithoutAPrintTakesItsFilesAlongAndTheJobTakesTheRest)
{
    struct Case {
        const char* what;
        float xOffset;  // the bed's file is linked at its own offsets, written anew at others
        bool cancel;
        bool badProfile;  // a profile the engine refuses
        bool sliced;
    };
    const Case cases[] = {
        { "cancelled while the engine slices the bed's file", 100.0f, true, false, false },
        { "cancelled while its input is written anew or sliced", 90.0f, true, false, false },
        { "the engine refuses the profile", 100.0f, false, true, false },
        { "sliced", 100.0f, false, false, true },
    };
    auto leftOf = [&](const std::string& id) {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(manager->jobFolder()))
            if (entry.path().filename().string().rfind(id, 0) == 0)
                left.push_back(entry.path().filename().string());
        return left;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string profile = printingtest::profileText("High Quality (PLA)");
        int index = manager->createPrintJob(c.badProfile ? printingtest::withoutSetting(profile, "extruder_nr") : profile);
        auto job = manager->getPrintJob(manager->getPrintJobList().at(static_cast<std::size_t>(index)));
        const std::string id = job->id;
        const std::string kept = job->stlPath + ".bed";
        std::vector<float> triangles;
        for (int copy = 0; copy < 16; ++copy)
            for (std::size_t i = 0; i < printingtest::cubeTriangles().size(); ++i) {
                float value = printingtest::cubeTriangles()[i];
                const std::size_t inFacet = i % 12;
                if (inFacet >= 3 && inFacet % 3 == 0)
                    value += float(copy % 4) * 25.0f - 37.5f;
                else if (inFacet >= 3 && inFacet % 3 == 1)
                    value += float(copy / 4) * 25.0f - 37.5f;
                triangles.push_back(value);
            }
        ASSERT_TRUE(exportSTLToCura(kept, triangles, 100, 100));
        job->xOffset = c.xOffset;
        job->yOffset = 100;
        job->volumeChecked = true;
        job->bedSTL = std::make_shared<const PSAPrintJob::BedSTL>(kept, 100.0f, 100.0f, BuildVolume {}, BuildVolume::Refusal {});
        if (c.cancel) {
            ASSERT_TRUE(tickUntil([&] { return job->slicingResult.valid() || job->state == PSAPrintJob::kError; }));
            ASSERT_EQ(manager->cancelSlicingJobs(), 1);
        } else {
            ASSERT_TRUE(tickUntil([&] { return job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError; }));
            ASSERT_EQ(job->state, c.sliced ? PSAPrintJob::kReady : PSAPrintJob::kError) << job->failureText;
        }
        // The run has ended (a cancelled engine within its grace; a result read has ended).
        ASSERT_TRUE(job->slicingResult.valid() || !c.cancel);
        if (job->slicingResult.valid()) {
            ASSERT_EQ(job->slicingResult.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        }
        if (job->stlExportResult.valid())
            job->stlExportResult.wait();
        std::vector<std::string> expected { id + ".stl.bed" };
        if (c.sliced)
            expected = { id + ".stl.bed", id + ".stl.gcode", id + ".stl.json" };
        std::vector<std::string> left = leftOf(id);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, expected);

        job.reset();
        manager->clearPrintJobs();
        EXPECT_EQ(leftOf(id), std::vector<std::string> {}) << "the job went, its files stayed";
    }
}

// A bed's file is judged for the printer and place each slice is for: what its gathering found
// stands for the same printer and offsets (a refused bed stays refused, without the engine
// cutting it off at the printer's height), and another printer or place checks the file again.
TEST_F(printing_print_jobs, aBedsSTLIsJudgedAgainForAnotherPrinterOrPlace)
{
    // 200 x 200 mm around (100, 100); the 20 mm cube is written at (100, 100).
    auto volume = [](float height) {
        BuildVolume v;
        v.width = v.depth = 200;
        v.height = height;
        v.centreX = v.centreY = 100;
        return v;
    };
    const BuildVolume::Refusal fits;
    const BuildVolume::Refusal tooTall { "modelTooTall", { "20.0", "10.0" } };
    struct Case {
        const char* name;
        BuildVolume checked;
        BuildVolume::Refusal found;
        BuildVolume now;
        float x, y;
        bool removeFile;
        std::string failure;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        { "the same short printer again", volume(10), tooTall, volume(10), 100, 100, false, "modelTooTall",
          { "20.0", "10.0" } },
        { "a shorter printer than the one it fitted", volume(130), fits, volume(10), 100, 100, false, "modelTooTall",
          { "20.0", "10.0" } },
        { "moved past the bed's edge", volume(130), fits, volume(130), 200, 100, false, "outside_print_bed_area", {} },
        { "another printer, the file gone", volume(130), fits, volume(10), 100, 100, true,
          "bedFileUnreadable", {} },
        { "a printer it fits after one it did not", volume(10), tooTall, volume(130), 100, 100, false, "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int index = manager->createPrintJob(printingtest::profileText("Standard (PLA)"));
        auto job = manager->getPrintJob(manager->getPrintJobList().at(static_cast<std::size_t>(index)));
        const std::string kept = job->stlPath + ".bed";
        ASSERT_TRUE(exportSTLToCura(kept, printingtest::cubeTriangles(), 100, 100));
        job->bedSTL = std::make_shared<const PSAPrintJob::BedSTL>(kept, 100.0f, 100.0f, c.checked, c.found);
        job->volumeChecked = true;
        job->buildVolume = c.now;
        job->xOffset = c.x;
        job->yOffset = c.y;
        if (c.removeFile)
            std::remove(kept.c_str());
        ASSERT_TRUE(tickUntil([&] { return job->state == PSAPrintJob::kReady || job->state == PSAPrintJob::kError; }));
        if (c.failure.empty()) {
            EXPECT_EQ(job->state, PSAPrintJob::kReady) << job->failureText;
        } else {
            EXPECT_EQ(job->state, PSAPrintJob::kError);
            EXPECT_EQ(job->failureText, c.failure);
            EXPECT_EQ(job->failureArgs, c.args);
            EXPECT_FALSE(exists(job->stlPath)) << "nothing was given to the engine";
        }
    }
}

TEST_F(printing_print_jobs, clearKeepsOnlyPrintingJobsInOrder)
{
    const std::uint32_t states[] = { PSAPrintJob::kReady, PSAPrintJob::kPrinting, PSAPrintJob::kError,
                                     PSAPrintJob::kPrinting };
    std::vector<std::string> ids;
    for (auto state : states) {
        auto job = newJob("{}");
        job->state = state;
        ids.push_back(job->id);
    }
    manager->clearPrintJobs();
    EXPECT_EQ(manager->getPrintJobList(), (std::vector<std::string> { ids[1], ids[3] }));
    manager->removePrintJob("unknown");
    EXPECT_EQ(manager->getPrintJobList().size(), 2u);
    EXPECT_TRUE(manager->setPrintJobState(ids[1], PSAPrintJob::kFinished));
    EXPECT_TRUE(manager->getPrintJob(ids[1])->wasSentToPrinter());
    EXPECT_FALSE(manager->setPrintJobState("unknown", PSAPrintJob::kFinished));
}

TEST(printing_print_jobs_steps, agentRepliesThatFailTheJob)
{
    struct Case {
        const char* command;
        const char* response;
        std::uint32_t expected;
    };
    const Case cases[] = {
        { "kovostart", R"({"command":"kovostart","response":{"status":"error","data":""}})", PSAPrintJob::kError },
        { "", R"({"response":{"status":"error"}})", PSAPrintJob::kError },
        { "curastatus", "not json", PSAPrintJob::kError },
        { "", "not json", PSAPrintJob::kReady },
        { "curastatus", "", PSAPrintJob::kReady },
        { "", "{}", PSAPrintJob::kReady },
        { "kovostart", R"({"response":{"status":"ok"}})", PSAPrintJob::kReady },
        { "kovostart", R"({"response":"error"})", PSAPrintJob::kReady },
    };
    for (const auto& c : cases) {
        PSAPrintJob job("/tmp", "{}", "id");
        job.state = PSAPrintJob::kReady;
        PSALink::PSALinkesponce reply;
        reply.command = c.command;
        reply.response = c.response;
        PSALink::PSALinkCommand next = job.nextStep(reply);
        EXPECT_EQ(job.state, c.expected) << c.command << " " << c.response;
        EXPECT_EQ(next.command, "");
    }
}

TEST(printing_print_jobs_ids, haveTheGroupingOfAVersion4Uuid)
{
    for (int i = 0; i < 20; ++i) {
        std::string id = PrinterManager::generate_id();
        EXPECT_TRUE(::testing::internal::RE::FullMatch(id, "[0-9]{4,12}-[0-9]{2,6}-4[0-9]{1,3}-[0-9]{2,6}-[0-9]{6,18}"))
            << id;
    }
}
