// Footprints (top-view coverage masks), stacking and grouping of fresh pool meshes. Masks are
// made without a GL context, so these run anywhere, on any thread.
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "model/SR3DsceneModelGroup.h"
#include "tests/model/ModelTestUtil.h"

namespace {

class model_footprints : public ::testing::Test {
protected:
    // Appends a box mesh to the pool and returns its index.
    unsigned addBox(CIwFVec3 min, CIwFVec3 max, bool welded = false)
    {
        SR3Dmesh mesh = modeltest::cube(min, max);
        mesh.welded = welded;
        pool.appendMesh(mesh);
        return unsigned(pool.meshList.size() - 1);
    }
    // A square ring from 0 to 10 in x and z around a hole from 3 to 7, `height` high.
    unsigned addRing(float height)
    {
        SR3Dmesh ring;
        for (const auto& [min, max] : { std::pair<CIwFVec3, CIwFVec3> { { 0, 0, 0 }, { 3, height, 10 } },
                                        { { 7, 0, 0 }, { 10, height, 10 } },
                                        { { 3, 0, 0 }, { 7, height, 3 } },
                                        { { 3, 0, 7 }, { 7, height, 10 } } }) {
            const SR3Dmesh part = modeltest::cube(min, max);
            ring.verts.insert(ring.verts.end(), part.verts.begin(), part.verts.end());
        }
        ring = modeltest::triangleList(ring.verts, "ring");
        pool.appendMesh(ring);
        return unsigned(pool.meshList.size() - 1);
    }
    bool covered(const SR3DsceneModel& m, unsigned column, unsigned row)
    {
        return m.footprint.covered(column, row);
    }
    // A group of fresh footprinted models for pool meshes first .. end-1.
    SR3DsceneModel group(unsigned first, unsigned end)
    {
        SR3DsceneModel g;
        EXPECT_TRUE(g.newGroup(&pool, 3, first, end, 0, true, false));
        return g;
    }

    SR3DmeshPool pool;
};

}  // namespace

TEST_F(model_footprints, maskCoversTheTopViewAtTenPixelsPerUnit)
{
    SR3DsceneModel m(addBox({ 0, 1, 0 }, { 10, 2, 4 }), &pool);
    m.Translate({ 5, 0, -2 });  // the mask follows the box, wherever it lies
    ASSERT_TRUE(m.createFootPrint(&pool));
    ASSERT_EQ(m.footprintWidth, 110u);
    ASSERT_EQ(m.footprintHeight, 50u);
    ASSERT_EQ(m.footprint.width(), 110u);
    ASSERT_EQ(m.footprint.height(), 50u);
    EXPECT_TRUE(covered(m, 0, 0));
    EXPECT_TRUE(covered(m, 1, 1));
    EXPECT_TRUE(covered(m, 50, 20));
    EXPECT_TRUE(covered(m, 98, 38));
    EXPECT_TRUE(covered(m, 100, 40));  // cells are a hair narrower than a tenth (110 over 109)
    EXPECT_FALSE(covered(m, 101, 20));  // the margin right of the box
    EXPECT_FALSE(covered(m, 50, 41));   // and above it in z
    EXPECT_FALSE(covered(m, 200, 20));  // outside the mask
    // One run per covered row: the cost of a mask follows its outline, not its area.
    EXPECT_EQ(m.footprint.runCount(), 41u);
    EXPECT_EQ(m.footprint.coveredCount(), 101u * 41u);
}

TEST_F(model_footprints, maskCostFollowsTheOutlineNotTheArea)
{
    // A plate 900 units square, the largest side a mask takes, covers 81 million cells; kept as
    // runs it holds one per row.
    SR3DsceneModel m(addBox({ 0, 0, 0 }, { 900, 2, 900 }), &pool);
    ASSERT_TRUE(m.createFootPrint(&pool));
    EXPECT_EQ(m.footprint.height(), 9010u);
    EXPECT_EQ(m.footprint.runCount(), 9001u);
    EXPECT_GT(m.footprint.coveredCount(), 81000000u);
}

TEST(model_footprint_builder, gridAndRunsGiveTheSameMask)
{
    // Covers in any order, overlapping, touching, across the 64-cell words of the grid, cut at the
    // mask's edges, on masks whose width is and is not a whole number of words: the grid of bits
    // (small masks) and the list of runs (large ones) pack them into the same mask.
    struct Cover {
        int64_t row, begin, end;
    };
    struct Case {
        const char* name;
        uint32_t width, height;
        std::vector<Cover> covers;
    };
    std::vector<Case> cases = {
        { "touching runs join", 100, 2, { { 0, 10, 20 }, { 0, 20, 30 }, { 0, 40, 41 }, { 1, 63, 64 }, { 1, 64, 65 } } },
        { "overlapping and nested", 130, 1, { { 0, 50, 120 }, { 0, 60, 70 }, { 0, 0, 51 }, { 0, 125, 126 } } },
        { "whole words and rows", 128, 3, { { 0, 0, 128 }, { 1, 64, 128 }, { 2, 0, 64 }, { 2, 127, 128 } } },
        { "cut at the edges", 70, 2, { { -1, 0, 10 }, { 2, 0, 10 }, { 0, -5, 3 }, { 1, 65, 90 }, { 0, 9, 9 }, { 1, 5, 4 } } },
        { "one column", 1, 3, { { 0, 0, 1 }, { 2, -1, 5 } } },
    };
    // And many runs at random over a larger mask.
    Case random { "random runs", 1000, 200, {} };
    uint64_t seed = 12345;
    const auto next = [&seed](uint64_t range) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return int64_t((seed >> 33) % range);
    };
    for (int i = 0; i < 20000; ++i) {
        const int64_t begin = next(1040) - 20;
        random.covers.push_back({ next(204) - 2, begin, begin + next(90) });
    }
    cases.push_back(random);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SR3Dfootprint::Builder grid(c.width, c.height);
        SR3Dfootprint::Builder runs(c.width, c.height, 0);
        for (const Cover& k : c.covers) {
            grid.cover(k.row, k.begin, k.end);
            runs.cover(k.row, k.begin, k.end);
        }
        const SR3Dfootprint fromRuns = runs.finish();
        EXPECT_EQ(grid.finish(), fromRuns);
        // Every cell covered that some cover says, and no other.
        std::vector<bool> cells(size_t(c.width) * c.height, false);
        for (const Cover& k : c.covers)
            for (int64_t column = std::max<int64_t>(k.begin, 0); k.row >= 0 && k.row < c.height
                 && column < std::min<int64_t>(k.end, c.width); ++column)
                cells[size_t(k.row) * c.width + size_t(column)] = true;
        for (uint32_t row = 0; row < c.height; ++row)
            for (uint32_t column = 0; column < c.width; ++column)
                ASSERT_EQ(fromRuns.covered(column, row), cells[size_t(row) * c.width + column]) << column << ", " << row;
    }
}

TEST(model_footprint_builder, aMaskBegunBeforeFinishingAnotherOrLeftUnfinishedLeavesTheNextClean)
{
    {
        // Left unfinished, as when drawing a mask runs out of memory.
        SR3Dfootprint::Builder unfinished(100, 10);
        unfinished.cover(3, 0, 100);
    }
    SR3Dfootprint::Builder outer(100, 10);
    outer.cover(0, 5, 10);
    SR3Dfootprint::Builder inner(100, 10);
    inner.cover(1, 20, 30);
    const SR3Dfootprint innerMask = inner.finish();
    const SR3Dfootprint outerMask = outer.finish();
    EXPECT_EQ(outerMask.coveredCount(), 5u);
    EXPECT_TRUE(outerMask.covered(5, 0));
    EXPECT_EQ(innerMask.coveredCount(), 10u);
    EXPECT_TRUE(innerMask.covered(20, 1));
    SR3Dfootprint::Builder after(100, 10);
    after.cover(9, 0, 1);
    EXPECT_EQ(after.finish().coveredCount(), 1u);
}

TEST(model_footprint_builder, aMaskFinishedOnAnotherThreadHandsItsGridBackToItsOwnThread)
{
    // Begun on this thread and finished on a worker, a mask leaves the worker's masks alone.
    SR3Dfootprint::Builder begun(100, 10);
    begun.cover(0, 0, 5);
    uint64_t begunCells = 0, mineCells = 0, nextCells = 0;
    bool mineHasNext = true;
    std::thread([&] {
        SR3Dfootprint::Builder mine(100, 10);
        mine.cover(1, 10, 20);
        begunCells = begun.finish().coveredCount();
        SR3Dfootprint::Builder next(100, 10);
        next.cover(2, 50, 90);
        nextCells = next.finish().coveredCount();
        const SR3Dfootprint mask = mine.finish();
        mineCells = mask.coveredCount();
        mineHasNext = mask.covered(50, 2);
    }).join();
    EXPECT_EQ(begunCells, 5u);
    EXPECT_EQ(nextCells, 40u);
    EXPECT_EQ(mineCells, 10u);
    EXPECT_FALSE(mineHasNext);
}

TEST_F(model_footprints, onlyWhatLiesBetweenTheClipHeightsShows)
{
    // Looking down, the view sees heights 0.01 to 50 above the bed: a flat plate on the bed and a
    // part wholly above 50 leave no mark; a part reaching above 50 shows its lower part.
    struct Case {
        const char* name;
        CIwFVec3 min, max;
        uint64_t covered;
    };
    const Case cases[] = {
        { "plate on the bed", { 0, 0, 0 }, { 4, 0, 4 }, 0 },
        { "above the far plane", { 0, 51, 0 }, { 4, 60, 4 }, 0 },
        { "reaching through it", { 0, 40, 0 }, { 4, 60, 4 }, 41u * 41u },
        { "standing on the bed", { 0, 0, 0 }, { 4, 2, 4 }, 41u * 41u },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SR3DsceneModel m(addBox(c.min, c.max), &pool);
        ASSERT_TRUE(m.createFootPrint(&pool));
        EXPECT_EQ(m.footprint.coveredCount(), c.covered);
    }
    // A ramp from the bed to 100: only its part below 50 shows.
    pool.appendMesh(modeltest::triangleList({ { 0, 0, 0 }, { 0, 100, 10 }, { 10, 0, 0 } }));
    SR3DsceneModel ramp(unsigned(pool.meshList.size() - 1), &pool);
    ASSERT_TRUE(ramp.createFootPrint(&pool));
    EXPECT_TRUE(ramp.footprint.covered(50, 20));
    EXPECT_FALSE(ramp.footprint.covered(20, 70));
}

TEST_F(model_footprints, masksAreMadeOnAWorkerThreadWithoutAGlContext)
{
    addBox({ 0, 0, 0 }, { 4, 2, 4 });
    addBox({ 2, 0, 0 }, { 6, 2, 4 });
    SR3DsceneModel g;
    bool made = false;
    std::thread worker([&] { made = g.newGroup(&pool, 3, 0, 2, 0, true, false) && g.createFootPrint(&pool); });
    worker.join();
    ASSERT_TRUE(made);
    EXPECT_TRUE(g.footPrintTouch(0, 1));
    EXPECT_EQ(g.footprintWidth, 70u);
}

TEST_F(model_footprints, maskSizeLimits)
{
    struct Case {
        const char* name;
        float width;
        bool made;
        uint32_t columns;
    };
    const Case cases[] = {
        { "thin", 0.05f, true, 10 },
        { "widest", 999.0f, true, 10000 },
        { "too wide", 999.1f, false, 10001 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SR3DsceneModel m(addBox({ 0, 1, 0 }, { c.width, 2, 1 }), &pool);
        m.footprint = SR3Dfootprint::Builder(3, 1).finish();
        const SR3Dfootprint before = m.footprint;
        EXPECT_EQ(m.createFootPrint(&pool), c.made);
        EXPECT_EQ(m.footprintWidth, c.columns);
        EXPECT_EQ(m.footprintHeight, 20u);
        if (!c.made) {
            EXPECT_EQ(m.footprint, before);  // kept as it was
        }
    }
    SR3DsceneModel empty;
    EXPECT_FALSE(empty.createFootPrint(&pool));
    EXPECT_TRUE(empty.footprint.empty());
}

TEST_F(model_footprints, newGroupMakesWeldedSubGroupsOfFlaggedRuns)
{
    const bool flags[] = { false, true, true, false, true };
    for (int i = 0; i < 5; ++i)
        addBox({ float(i) * 3, 0.5f, 0 }, { float(i) * 3 + 2, 1, 2 }, flags[i]);
    const SR3DsceneModel g = group(0, 5);
    EXPECT_TRUE(g.isGroup());
    EXPECT_EQ(g.tabRef, 3);
    ASSERT_EQ(g.children.size(), 4u);
    EXPECT_EQ(g.children[0].meshIndex, 0);
    ASSERT_TRUE(g.children[1].isGroup());
    EXPECT_TRUE(g.children[1].weldedGroup);
    ASSERT_EQ(g.children[1].children.size(), 2u);
    EXPECT_EQ(g.children[1].children[0].meshIndex, 1);
    EXPECT_EQ(g.children[1].children[1].meshIndex, 2);
    EXPECT_EQ(g.children[2].meshIndex, 3);
    ASSERT_EQ(g.children[3].children.size(), 1u);
    EXPECT_EQ(g.children[3].children[0].meshIndex, 4);
    for (const SR3DsceneModel& child : g.children)
        EXPECT_FALSE(child.footprint.empty());
    EXPECT_FALSE(g.children[1].children[0].footprint.empty());
    EXPECT_FLOAT_EQ(g.box.max.x, 14.0f);
    EXPECT_EQ(g.modelBox.min, g.box.min);

    SR3DsceneModel none;
    EXPECT_TRUE(none.newGroup(&pool, 1, 2, 2, 0, true, false));
    EXPECT_TRUE(none.isGroup() && none.children.empty());
    EXPECT_GT(none.box.min.x, none.box.max.x);
}

TEST_F(model_footprints, overlappingPartsStackInOrder)
{
    // Part 2 overlaps part 1 and part 3 overlaps part 2 only; all start on the floor.
    addBox({ 0, 0, 0 }, { 4, 2, 4 });
    addBox({ 2, 0, 0 }, { 6, 2, 4 });
    addBox({ 5, 0, 0 }, { 9, 2, 4 });
    SR3DsceneModelGroup list;
    list.models.push_back(group(0, 3));
    list.models[0].selected = 1;
    EXPECT_TRUE(list.models[0].footPrintTouch(0, 1));
    EXPECT_FALSE(list.models[0].footPrintTouch(0, 2));
    list.stackGroup();
    const auto& parts = list.models[0].children;
    EXPECT_FLOAT_EQ(parts[0].box.min.y, 0.0f);
    EXPECT_FLOAT_EQ(parts[1].box.min.y, 2.0f);
    EXPECT_FLOAT_EQ(parts[2].box.min.y, 4.0f);
    EXPECT_FLOAT_EQ(list.models[0].box.max.y, 2.0f);  // the group's box is the caller's to update
}

TEST_F(model_footprints, touchingFacesRingsAroundPegsAndWeldedGroupsDoNotStack)
{
    struct Case {
        const char* name;
        bool welded;
        std::function<void()> addParts;
    };
    const Case cases[] = {
        { "side by side", false,
          [&] {
              addBox({ 0, 0, 0 }, { 4, 2, 4 });
              addBox({ 4, 0, 0 }, { 8, 2, 4 });
          } },
        { "ring around peg", false,
          [&] {
              addRing(2);
              addBox({ 4, 0, 4 }, { 6, 5, 6 });
          } },
        { "peg inside ring", false,
          [&] {
              addBox({ 4, 0, 4 }, { 6, 5, 6 });
              addRing(2);
          } },
        { "welded group", true,
          [&] {
              addBox({ 0, 0, 0 }, { 4, 2, 4 });
              addBox({ 2, 0, 0 }, { 6, 2, 4 });
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned first = unsigned(pool.meshList.size());
        c.addParts();
        SR3DsceneModel g;
        g.weldedGroup = c.welded;
        ASSERT_TRUE(g.newGroup(&pool, 0, first, first + 2, 0, true, true));
        g.stackGroup();
        EXPECT_FLOAT_EQ(g.children[1].box.min.y, 0.0f);
    }
}

TEST_F(model_footprints, modelsWithoutFootprintsNeverTouch)
{
    addBox({ 0, 0, 0 }, { 4, 2, 4 });
    addBox({ 1, 0, 1 }, { 3, 2, 3 });
    SR3DsceneModel g;
    g.newGroup(&pool, 0, 0, 2, 0, false, false);
    EXPECT_FALSE(g.footPrintTouch(0, 1));
    g.stackGroup();
    EXPECT_FLOAT_EQ(g.children[1].box.min.y, 0.0f);
}
