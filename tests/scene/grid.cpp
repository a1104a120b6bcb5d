// The bed grid's line lists and the axis gizmo's lines, computed without a display.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "scene/gizmo.h"
#include "scene/grid3d.h"

namespace {

// The 3D view's round bed: radius 65, grid every 5, divisions every 100.
grid3d roundBed() { return grid3d(0, {}, { 65, 65, 120 }, { 100, 100 }, { 5, 5 }, 1, 2, 3, 4); }

}  // namespace

TEST(scene_grid, roundBedChordsEveryGridStepInsideTheRim)
{
    const grid3d bed = roundBed();
    std::vector<CIwFVec3> vertices;
    std::vector<uint32_t> indices;
    // The call returns the number of indices. Each chord uses two vertices with their own indices,
    // so 25 chords in each of two directions give 25 × 2 × 2 = 100 of both, the last index being
    // 99.
    const uint32_t count = bed.createCircLines(bed.spacing, vertices, indices, 0);

    // R' = 62: 25 chords each way, at −60, −55, ..., 60.
    ASSERT_EQ(count, 100u);
    ASSERT_EQ(vertices.size(), 100u);
    ASSERT_EQ(indices.size(), 100u);
    EXPECT_EQ(indices.back(), 99u);
    std::set<float> xs, zs;
    // The first 50 vertices are the chords of constant x, read in pairs, and the second 50 are the
    // chords of constant z.
    for (size_t i = 0; i < 50; i += 2) {
        const CIwFVec3 &a = vertices[i], &b = vertices[i + 1];
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.z, -b.z);
        EXPECT_EQ(a.z, std::floor(a.z)) << "chord ends lie on whole units";
        EXPECT_LT(std::hypot(a.x, a.z), 62.0f);
        // The first end has a negative z, so subtracting 1 steps outwards. At x = −60, z = −15
        // lies at 61.85 from the centre and z = −16 at 62.10.
        EXPECT_GE(std::hypot(a.x, a.z - 1.0f), 62.0f) << "the first whole unit inside the circle";
        xs.insert(a.x);
    }
    for (size_t i = 50; i < 100; i += 2) {
        EXPECT_EQ(vertices[i].z, vertices[i + 1].z);
        EXPECT_EQ(vertices[i].x, -vertices[i + 1].x);
        zs.insert(vertices[i].z);
    }
    // A set drops repeats, so 25 values from 25 chords show that no chord is drawn twice.
    EXPECT_EQ(xs.size(), 25u);
    EXPECT_EQ(*xs.begin(), -60.0f);
    EXPECT_EQ(*xs.rbegin(), 60.0f);
    EXPECT_EQ(zs, xs);
    // The outermost chord: √(z² + 60²) < 62 first holds at z = −15.
    EXPECT_EQ(vertices[0].x, -60.0f);
    EXPECT_EQ(vertices[0].z, -15.0f);
    // Vertex 24 opens the thirteenth chord, at −60 + 12 × 5 = 0. The rim test is strict, so this
    // chord ends at 61 and not at 62.
    EXPECT_EQ(vertices[24].x, 0.0f);
    EXPECT_EQ(vertices[24].z, -61.0f);
}

TEST(scene_grid, roundBedDivisionsAreTheTwoCentreChords)
{
    const grid3d bed = roundBed();
    std::vector<CIwFVec3> vertices;
    std::vector<uint32_t> indices;
    // A step of 100 passes the rim at once, which leaves only the chord through 0 in each
    // direction.
    ASSERT_EQ(bed.createCircLines(bed.divisions, vertices, indices, 0), 4u);
    EXPECT_EQ(vertices[0], CIwFVec3(0, 0, -61));
    EXPECT_EQ(vertices[1], CIwFVec3(0, 0, 61));
    EXPECT_EQ(vertices[2], CIwFVec3(-61, 0, 0));
    EXPECT_EQ(vertices[3], CIwFVec3(61, 0, 0));
}

TEST(scene_grid, rectangularBedLinesRunFromEdgeToEdge)
{
    const grid3d bed(1, {}, { 200, 100, 150 }, { 50, 50 }, { 10, 10 }, 1, 2, 3, 4);
    std::vector<CIwFVec3> lines;
    // x = −100, −90, ..., 90 (20 lines) and z = −50, ..., 40 (10 lines), two vertices each.
    EXPECT_EQ(bed.createRectLines(bed.spacing, lines), 60u);
    EXPECT_EQ(lines.front(), CIwFVec3(-100, 0, -50));
    EXPECT_EQ(lines[1], CIwFVec3(-100, 0, 50));
    // The far edges x = 100 and z = 50 get no line of their own, so the list ends with the line at
    // z = 40.
    EXPECT_EQ(lines.back(), CIwFVec3(100, 0, 40));
    std::vector<CIwFVec3> none;
    EXPECT_EQ(bed.createRectLines({ 0, 0 }, none), 0u) << "a zero spacing draws no lines rather than looping";
}

TEST(scene_grid, createResetsCentreRadiusAndSnap)
{
    grid3d bed = roundBed();
    EXPECT_EQ(bed.radius, 65.0f);
    EXPECT_FALSE(bed.snap);
    EXPECT_EQ(bed.snapStep(), 0.0f);
    bed.snap = true;
    // The step is 0 while snapping is off, and the grid spacing once it is on.
    EXPECT_EQ(bed.snapStep(), 5.0f);
    bed.setGridDivs(false);
    EXPECT_EQ(bed.divisions.x, 100.0f);
    bed.setStyle(10, 20, 30, 40);
    EXPECT_EQ(bed.gridColour, 10u);
    EXPECT_EQ(bed.brimColour, 40u);

    const grid3d empty;
    EXPECT_EQ(empty.size, CIwFVec3());
    EXPECT_EQ(empty.spacing.x, 0.0f);
}

TEST(scene_grid, gizmoDrawsThreeLetteredAxes)
{
    const gizmo axes;
    EXPECT_EQ(axes.count, 34);
    EXPECT_EQ(axes.colour, 0xf03344aau);
    EXPECT_EQ(axes.vertex(0), CIwFVec3(0, 0, 0));
    EXPECT_EQ(axes.vertex(1), CIwFVec3(0, 10, 0));
    // The x axis starts after the y arrow and letter (vertices 2 to 11).
    EXPECT_EQ(axes.vertex(12), CIwFVec3(0, 0, 0));
    EXPECT_EQ(axes.vertex(13), CIwFVec3(10, 0, 0));
    // The last stroke of the Z.
    EXPECT_EQ(axes.vertex(33), CIwFVec3(0.5f, 0, 13));
}

TEST(scene_grid, gizmoDropsVerticesBeyondItsTable)
{
    // A new gizmo already holds its 34 axis vertices, so the 200 further points run past the end
    // of the table.
    gizmo axes;
    for (int i = 0; i < 200; ++i)
        axes.setpoint({ 1, 2, 3 });
    EXPECT_EQ(axes.count, gizmo::kMaxVertices);
}
