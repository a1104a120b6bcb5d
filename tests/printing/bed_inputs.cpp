// The slicer's input of each print bed, written off the main thread from copies of the packed
// models: the very bytes the STL export gives for the scene's own merge, however many threads
// write them, untouched by later changes of the shared mesh pool, each bed judged by the
// printer's volume as the triangles would be, Cancel heard and a failed write never handed on.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/SR3DsceneModelGroup.h"
#include "printing/CuraSlicing.h"
#include "printing/PrintBedInputs.h"
#include "tests/model/ModelTestUtil.h"
#include "tests/support/Admesh.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The files below `folder`, at any depth.
std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            found.push_back(entry.path().string());
    return found;
}

class printing_bed_inputs : public ::testing::Test {
protected:
    // A model of a new pool mesh (a box of the given corners), placed at `at` on `bed`.
    SR3DsceneModel boxModel(CIwFVec3 min, CIwFVec3 max, CIwFVec3 at, int bed)
    {
        pool.appendMesh(modeltest::cube(min, max));
        return placed(SR3DsceneModel(unsigned(pool.meshList.size() - 1), &pool), at, bed);
    }

    static SR3DsceneModel placed(SR3DsceneModel model, CIwFVec3 at, int bed)
    {
        model.Translate(at);
        model.printMatrix = model.modelMatrix;
        model.bedIndex = bed;
        return model;
    }

    // A wavy sheet of side x side squares (two triangles each) at `at` on `bed`: enough facets
    // for ranges larger than a writer's buffer.
    SR3DsceneModel sheetModel(unsigned side, CIwFVec3 at, int bed)
    {
        std::vector<CIwFVec3> corners;
        auto point = [](unsigned x, unsigned z) { return CIwFVec3 { float(x) * 0.1f, float((x + z) % 7) * 0.05f, float(z) * 0.1f }; };
        for (unsigned z = 0; z < side; ++z)
            for (unsigned x = 0; x < side; ++x)
                for (auto [dx, dz] : { std::pair { 0u, 0u }, { 0u, 1u }, { 1u, 0u }, { 1u, 0u }, { 0u, 1u }, { 1u, 1u } })
                    corners.push_back(point(x + dx, z + dz));
        pool.appendMesh(modeltest::triangleList(corners, "sheet"));
        return placed(SR3DsceneModel(unsigned(pool.meshList.size() - 1), &pool), at, bed);
    }

    // What the scene's own merge gives for one bed.
    std::vector<float> sceneMerge(unsigned bed)
    {
        std::vector<float> triangles;
        EXPECT_TRUE(list.mergedTriangleList(&pool, triangles, true, true, false, true, bed, {}));
        return triangles;
    }

    // The bytes the STL export writes for the scene's merge of one bed.
    std::string exported(unsigned bed, float xOffset, float yOffset)
    {
        const std::string path = dir.file("reference.stl");
        EXPECT_TRUE(exportSTLToCura(path, sceneMerge(bed), xOffset, yOffset));
        return t3dtest::TempDir::read(path);
    }

    static std::string written(const PrintBedInputs& inputs, unsigned bed)
    {
        EXPECT_FALSE(inputs.bed(bed).stlPath.empty());
        return t3dtest::TempDir::read(inputs.bed(bed).stlPath);
    }

    // Two beds: a box and a hidden box on the first; a box and a group of two boxes on the second.
    void packTwoBeds()
    {
        list.models.push_back(boxModel({ -5, 0, -5 }, { 5, 10, 5 }, { 1, 0, 2 }, 0));
        SR3DsceneModel hidden = boxModel({ -1, 0, -1 }, { 1, 1, 1 }, { 0, 0, 0 }, 0);
        hidden.visible = false;
        list.models.push_back(hidden);
        list.models.push_back(boxModel({ -2, 0, -2 }, { 2, 30, 2 }, { -3, 0, 0 }, 1));
        std::vector<SR3DsceneModel> parts { boxModel({ 0, 0, 0 }, { 1, 1, 1 }, { 4, 0, 0 }, -1),
                                            boxModel({ 0, 0, 0 }, { 2, 2, 2 }, { 6, 0, 1 }, -1) };
        SR3DsceneModel group(parts);
        group.Translate({ 0, 0, 3 });
        group.printMatrix = group.modelMatrix;
        group.bedIndex = 1;
        list.models.push_back(group);
    }

    // A text of two letters on `bed`, and a mirrored box beside it.
    void packTextAndMirror(int bed)
    {
        SR3DsceneModel text;
        text.modelType = SR3DsceneModel::TYPE_TEXT;
        text.text.letters = { modeltest::cube({ 0, 0, 0 }, { 1, 2, 1 }), modeltest::cube({ 2, 0, 0 }, { 3, 2, 1 }) };
        list.models.push_back(placed(text, { 3, 0, -4 }, bed));
        SR3DsceneModel mirrored = boxModel({ 0, 0, 0 }, { 3, 3, 1 }, { 0, 0, 0 }, bed);
        mirrored.Scale({ -1, 1, 1 });
        mirrored.Translate({ -2, 0, 0 });
        mirrored.printMatrix = mirrored.modelMatrix;
        list.models.push_back(mirrored);
    }

    // A printer of 100 x 100 x 20 mm around (50, 50), as the offsets place the scene's origin.
    static BuildVolume printer()
    {
        BuildVolume volume;
        volume.width = 100;
        volume.depth = 100;
        volume.height = 20;
        volume.centreX = 50;
        volume.centreY = 50;
        return volume;
    }

    SR3DmeshPool pool;
    SR3DsceneModelGroup list;
    t3dtest::TempDir dir;
};

TEST_F(printing_bed_inputs, gathersEachBedAsTheScenesOwnMerge)
{
    packTwoBeds();
    bool cancelled = true;
    std::shared_ptr<PrintBedInputs> inputs =
        PrintBedInputs::gatherWithProgress(list, pool, 2, BuildVolume {}, 0, 0, dir.file("jobs"), cancelled);
    ASSERT_TRUE(inputs);
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(inputs->bedCount(), 2u);
    for (unsigned bed = 0; bed < 2; ++bed) {
        SCOPED_TRACE(bed);
        EXPECT_TRUE(inputs->bed(bed).complete);
        EXPECT_EQ(written(*inputs, bed), exported(bed, 0, 0));
        EXPECT_TRUE(inputs->bed(bed).refusal.key.empty());
    }
    // The hidden box adds nothing: one box of 12 triangles on the first bed, three on the second.
    EXPECT_EQ(inputs->bed(0).facets, 12u);
    EXPECT_EQ(inputs->bed(1).facets, 3u * 12u);
}

TEST_F(printing_bed_inputs, writesTheExportsBytesHoweverManyRangesWriteThem)
{
    struct Scene {
        const char* name;
        std::function<void()> pack;
        unsigned beds;
    };
    const Scene scenes[] = {
        { "two beds, a group and a hidden box", [this] { packTwoBeds(); }, 2 },
        { "a text and a mirrored box", [this] { packTextAndMirror(0); }, 1 },
        // 2 x 150 x 150 triangles: every range of 1, 2 or 3 is larger than a writer's buffer, and
        // the boxes after the sheet start ranges inside another mesh.
        { "a large sheet between boxes",
          [this] {
              list.models.push_back(boxModel({ 0, 0, 0 }, { 1, 1, 1 }, { -9, 0, 0 }, 0));
              list.models.push_back(sheetModel(150, { -5, 0, -5 }, 0));
              list.models.push_back(boxModel({ 0, 0, 0 }, { 2, 1, 1 }, { 9, 0, 0 }, 0));
          },
          1 },
        // A letter whose second triangle points past its vertices: the facet is left out, and the
        // ranges after it start one facet earlier in the file.
        { "a malformed letter",
          [this] {
              SR3Dmesh bad = modeltest::cube({ 0, 0, 0 }, { 4, 4, 4 });
              bad.indices[3] = 5000;
              SR3DsceneModel text;
              text.modelType = SR3DsceneModel::TYPE_TEXT;
              text.text.letters = { bad, modeltest::cube({ 5, 0, 0 }, { 6, 1, 1 }) };
              list.models.push_back(placed(text, { 1, 0, 0 }, 0));
              list.models.push_back(boxModel({ 0, 0, 0 }, { 1, 1, 1 }, { -3, 0, 0 }, 0));
          },
          1 },
        { "an empty bed after a full one", [this] { list.models.push_back(boxModel({ 0, 0, 0 }, { 1, 1, 1 }, {}, 0)); }, 2 },
    };
    const float offsets[][2] = { { 0, 0 }, { 50.25f, -3.5f } };
    for (const Scene& scene : scenes) {
        list.models.clear();
        scene.pack();
        for (unsigned ranges : { 1u, 2u, 3u, 7u, 0u }) {
            for (const auto& offset : offsets) {
                SCOPED_TRACE(std::string(scene.name) + ", ranges " + std::to_string(ranges) + ", offset "
                             + std::to_string(offset[0]));
                PrintBedInputs inputs(list, pool, scene.beds);
                ASSERT_TRUE(inputs.gather(BuildVolume {}, offset[0], offset[1], dir.file("jobs"), nullptr, nullptr, ranges));
                for (unsigned bed = 0; bed < scene.beds; ++bed) {
                    ASSERT_TRUE(inputs.bed(bed).complete);
                    const std::string expected = exported(bed, offset[0], offset[1]);
                    // Compared whole, but not printed whole: a failure names the sizes.
                    const std::string bytes = written(inputs, bed);
                    EXPECT_TRUE(bytes == expected) << "bed " << bed << ": " << bytes.size() << " bytes, not the export's "
                                                   << expected.size();
                    EXPECT_EQ(inputs.bed(bed).facets, (expected.size() - 84) / 50);
                }
            }
        }
    }
}

TEST_F(printing_bed_inputs, refusesABedExactlyAsTheCheckOfItsTrianglesDoes)
{
    struct Case {
        const char* name;
        std::function<void()> pack;
        BuildVolume volume;
        float xOffset, yOffset;
        unsigned beds;
        const char* key;  // of the first bed, as a check on the table itself
    };
    BuildVolume round = printer();
    round.round = true;
    BuildVolume unknown;
    const Case cases[] = {
        { "inside", [this] { list.models.push_back(boxModel({ -5, 0, -5 }, { 5, 10, 5 }, {}, 0)); }, printer(), 50, 50, 1, "" },
        { "too tall", [this] { list.models.push_back(boxModel({ -5, 0, -5 }, { 5, 25, 5 }, {}, 0)); }, printer(), 50, 50, 1,
          "modelTooTall" },
        { "outside in x", [this] { list.models.push_back(boxModel({ 40, 0, -5 }, { 55, 10, 5 }, {}, 0)); }, printer(), 50, 50, 1,
          "outside_print_bed_area" },
        // The scene's z becomes the printer's -y.
        { "outside in y", [this] { list.models.push_back(boxModel({ -5, 0, -60 }, { 5, 10, -45 }, {}, 0)); }, printer(), 50, 50,
          1, "outside_print_bed_area" },
        { "outside by the offsets", [this] { list.models.push_back(boxModel({ -5, 0, -5 }, { 5, 10, 5 }, {}, 0)); }, printer(), 0,
          0, 1, "outside_print_bed_area" },
        { "a round bed's corner", [this] { list.models.push_back(boxModel({ 35, 0, -45 }, { 45, 10, -35 }, {}, 0)); }, round, 50,
          50, 1, "outside_print_bed_area" },
        { "too tall and outside", [this] { list.models.push_back(boxModel({ 40, 0, -5 }, { 55, 25, 5 }, {}, 0)); }, printer(), 50,
          50, 1, "modelTooTall" },
        { "below the bed", [this] { list.models.push_back(boxModel({ -5, -3, -5 }, { 5, 10, 5 }, {}, 0)); }, printer(), 50, 50, 1,
          "" },
        { "an empty bed", [] {}, printer(), 50, 50, 1, "" },
        { "an unknown printer", [this] { list.models.push_back(boxModel({ 40, 0, -5 }, { 55, 25, 5 }, {}, 0)); }, unknown, 50, 50,
          1, "" },
        { "several beds, groups, texts and a mirror", [this] { packTwoBeds(); packTextAndMirror(1); }, printer(), 50, 50, 2, "" },
        { "a text whose letter is too tall",
          [this] {
              SR3DsceneModel text;
              text.modelType = SR3DsceneModel::TYPE_TEXT;
              text.text.letters = { modeltest::cube({ 0, 0, 0 }, { 1, 2, 1 }), modeltest::cube({ 2, 0, 0 }, { 3, 22.5f, 1 }) };
              list.models.push_back(placed(text, {}, 0));
          },
          printer(), 50, 50, 1, "modelTooTall" },
        { "a large sheet pushed out by its offset", [this] { list.models.push_back(sheetModel(120, { 40, 0, 0 }, 0)); }, printer(),
          50, 50, 1, "outside_print_bed_area" },
    };
    for (const Case& c : cases) {
        list.models.clear();
        c.pack();
        for (unsigned ranges : { 1u, 3u }) {
            SCOPED_TRACE(std::string(c.name) + ", ranges " + std::to_string(ranges));
            PrintBedInputs inputs(list, pool, c.beds);
            ASSERT_TRUE(inputs.gather(c.volume, c.xOffset, c.yOffset, dir.file("jobs"), nullptr, nullptr, ranges));
            EXPECT_EQ(inputs.bed(0).refusal.key, c.key);
            for (unsigned bed = 0; bed < c.beds; ++bed) {
                const BuildVolume::Refusal expected = c.volume.refusal(sceneMerge(bed), c.xOffset, c.yOffset);
                EXPECT_EQ(inputs.bed(bed).refusal.key, expected.key) << "bed " << bed;
                EXPECT_EQ(inputs.bed(bed).refusal.args, expected.args) << "bed " << bed;
            }
        }
    }
}

TEST_F(printing_bed_inputs, keepsItsCopyWhileTheSharedPoolAndModelsChange)
{
    packTwoBeds();
    const std::string before[] = { exported(0, 0, 0), exported(1, 0, 0) };
    PrintBedInputs inputs(list, pool, 2);
    // While the work runs, the main thread may load other files into the pool (moving every
    // mesh in memory), edit a mesh and move a model.
    pool.meshList[0].translateVerts({ 50, 0, 0 });
    for (int i = 0; i < 200; ++i)
        pool.appendMesh(modeltest::cube({ 0, 0, 0 }, { 1, 1, 1 }));
    list.models[2].Translate({ 0, 40, 0 });
    list.models[2].printMatrix = list.models[2].modelMatrix;
    ASSERT_NE(exported(0, 0, 0), before[0]);

    ASSERT_TRUE(inputs.gather(BuildVolume {}, 0, 0, dir.file("jobs")));
    EXPECT_EQ(written(inputs, 0), before[0]);
    EXPECT_EQ(written(inputs, 1), before[1]);
}

TEST_F(printing_bed_inputs, judgesEachBedByThePrintersVolume)
{
    packTwoBeds();
    PrintBedInputs inputs(list, pool, 2);
    // 20 mm high: the 10 mm box fits, the 30 mm one does not.
    ASSERT_TRUE(inputs.gather(printer(), 50, 50, dir.file("jobs")));
    EXPECT_EQ(inputs.bed(0).refusal.key, "");
    EXPECT_EQ(inputs.bed(1).refusal.key, "modelTooTall");
    ASSERT_EQ(inputs.bed(1).refusal.args.size(), 2u);
    EXPECT_EQ(inputs.bed(1).refusal.args[0], "30.0");
}

TEST_F(printing_bed_inputs, keepsItsFilesToItsUserAndMovesThemWhereTheEngineReads)
{
    packTwoBeds();
    const std::string jobs = dir.file("jobs");
    {
        PrintBedInputs inputs(list, pool, 2);
        ASSERT_TRUE(inputs.gather(BuildVolume {}, 0, 0, jobs));
        const std::string file = inputs.bed(0).stlPath;
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        ASSERT_EQ(::stat(std::filesystem::path(file).parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);

        const std::string bytes = written(inputs, 0);
        ASSERT_TRUE(inputs.moveSTL(0, jobs + "/job.stl"));
        EXPECT_TRUE(inputs.bed(0).stlPath.empty());
        EXPECT_EQ(t3dtest::TempDir::read(jobs + "/job.stl"), bytes);
        EXPECT_FALSE(inputs.moveSTL(0, jobs + "/again.stl"));
    }
    // The bed not moved goes with the inputs, and so does their folder.
    EXPECT_EQ(filesBelow(jobs), std::vector<std::string> { jobs + "/job.stl" });
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(jobs), std::filesystem::directory_iterator()), 1);
}

TEST_F(printing_bed_inputs, cancelEndsTheGatheringAndLeavesNoFile)
{
    packTwoBeds();
    const std::string jobs = dir.file("jobs");
    PrintBedInputs inputs(list, pool, 2);
    std::atomic<bool> cancel { true };
    std::atomic<float> fraction { -1.0f };
    EXPECT_FALSE(inputs.gather(BuildVolume {}, 0, 0, jobs, &cancel, &fraction));
    EXPECT_FALSE(inputs.bed(1).complete);
    EXPECT_TRUE(inputs.bed(0).stlPath.empty());
    EXPECT_TRUE(std::filesystem::is_empty(jobs));

    cancel = false;
    PrintBedInputs again(list, pool, 2);
    EXPECT_TRUE(again.gather(BuildVolume {}, 0, 0, jobs, &cancel, &fraction));
    EXPECT_FLOAT_EQ(fraction.load(), 1.0f);
}

TEST_F(printing_bed_inputs, cancelRaisedWhileTheRangesWriteRemovesTheirFile)
{
    list.models.push_back(sheetModel(300, {}, 0));
    const std::string jobs = dir.file("jobs");
    PrintBedInputs inputs(list, pool, 1);
    // Cancel comes as the first buffer is written, with the other ranges under way.
    std::atomic<bool> cancel { false };
    std::atomic<float> fraction { -1.0f };
    std::thread watcher([&] {
        while (fraction.load() < 0.0f)
            std::this_thread::yield();
        cancel = true;
    });
    const bool whole = inputs.gather(BuildVolume {}, 0, 0, jobs, &cancel, &fraction, 3);
    watcher.join();
    if (whole)
        GTEST_SKIP() << "the bed was written before Cancel came";
    EXPECT_TRUE(std::filesystem::is_empty(jobs));
}

TEST_F(printing_bed_inputs, aFailedWriteFailsTheBedAndLeavesNoHalfFile)
{
    // A file limit of 100 kB stands for a full disk: taking the large bed's length fails (EFBIG)
    // as a write to a full disk fails (ENOSPC), while the small bed fits.
    list.models.push_back(sheetModel(150, {}, 0));
    list.models.push_back(boxModel({ 0, 0, 0 }, { 1, 1, 1 }, {}, 1));
    const std::string jobs = dir.file("jobs");
    std::filesystem::create_directories(jobs);
    PrintBedInputs inputs(list, pool, 2);
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit {}, saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    limit = saved;
    limit.rlim_cur = 100 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool whole = inputs.gather(BuildVolume {}, 0, 0, jobs, nullptr, nullptr, 3);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_TRUE(whole);  // not cancelled: the failure is the bed's
    EXPECT_FALSE(inputs.bed(0).complete);
    EXPECT_TRUE(inputs.bed(0).stlPath.empty());
    EXPECT_EQ(inputs.bed(0).failure, PrintBedInputs::kBedFileNotWritten);
    // The small bed fits under the limit and is written whole.
    EXPECT_TRUE(inputs.bed(1).complete);
    EXPECT_EQ(written(inputs, 1), exported(1, 0, 0));
    for (const std::string& file : filesBelow(jobs))
        EXPECT_EQ(file, inputs.bed(1).stlPath);
}

TEST_F(printing_bed_inputs, aFolderThatCannotBeMadeFailsEveryBed)
{
    packTwoBeds();
    // A plain file where the job folder should be.
    const std::string notAFolder = dir.write("jobs", "a file");
    PrintBedInputs inputs(list, pool, 2);
    EXPECT_TRUE(inputs.gather(BuildVolume {}, 0, 0, notAFolder));
    for (unsigned bed = 0; bed < 2; ++bed) {
        EXPECT_FALSE(inputs.bed(bed).complete);
        EXPECT_EQ(inputs.bed(bed).failure, PrintBedInputs::kBedFileNotWritten);
    }
}

TEST_F(printing_bed_inputs, writesASoundSolidForAnIndependentChecker)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    // Two separate boxes, 10 x 10 x 10 and 2 x 3 x 4 mm, one mirrored, in three ranges.
    list.models.push_back(boxModel({ 0, 0, 0 }, { 10, 10, 10 }, { -20, 0, 0 }, 0));
    SR3DsceneModel mirrored = boxModel({ 0, 0, 0 }, { 2, 3, 4 }, { 5, 0, 0 }, 0);
    mirrored.Scale({ -1, 1, 1 });
    mirrored.printMatrix = mirrored.modelMatrix;
    list.models.push_back(mirrored);
    PrintBedInputs inputs(list, pool, 1);
    ASSERT_TRUE(inputs.gather(printer(), 50, 50, dir.file("jobs"), nullptr, nullptr, 3));
    const t3dtest::AdmeshReport report = t3dtest::admeshReport(inputs.bed(0).stlPath);
    SCOPED_TRACE(report.text);
    ASSERT_TRUE(report.ran);
    EXPECT_EQ(report.facets, 24);
    EXPECT_EQ(report.parts, 2);
    EXPECT_EQ(report.facetsReversed, 0);
    EXPECT_EQ(report.backwardsEdges, 0);
    EXPECT_EQ(report.edgesFixed, 0);
    EXPECT_NEAR(report.volume, 1000.0 + 24.0, 0.01);
}

TEST_F(printing_bed_inputs, modelsOfNoBedOrOfBedsBeyondTheCountAddNothing)
{
    list.models.push_back(boxModel({ 0, 0, 0 }, { 1, 1, 1 }, {}, -1));
    list.models.push_back(boxModel({ 0, 0, 0 }, { 1, 1, 1 }, {}, 3));
    SR3DsceneModel lost = boxModel({ 0, 0, 0 }, { 1, 1, 1 }, {}, 0);
    lost.meshIndex = 999;  // a mesh the pool does not hold
    list.models.push_back(lost);
    PrintBedInputs inputs(list, pool, 1);
    ASSERT_TRUE(inputs.gather(BuildVolume {}, 0, 0, dir.file("jobs")));
    EXPECT_TRUE(inputs.bed(0).complete);
    EXPECT_EQ(inputs.bed(0).facets, 0u);
    EXPECT_EQ(written(inputs, 0), std::string(84, '\0'));
}

}  // namespace
