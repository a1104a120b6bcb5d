// The box frame's vertex table, checked through the draw recorder; no GL context is needed.
#include <gtest/gtest.h>

#include "geometry2d/boundingBox.h"
#include "graphics/DrawRecorder.h"
#include "graphics/gl.h"

TEST(geometry2d_bounding_box_render, frameIsAClosedScreenSpaceLineStrip)
{
    gfx::ScopedDrawRecording recording;
    boundingBox({ 1, 2 }, { 5, 4 }).render({ 100, 50 }, 2);
    const std::vector<gfx::RecordedDraw> draws = recording.take();
    ASSERT_EQ(draws.size(), 1u);
    const gfx::RecordedDraw& d = draws[0];
    EXPECT_EQ(d.mode, unsigned(GL_LINE_STRIP));
    EXPECT_EQ(d.count, 5);
    EXPECT_TRUE(d.screenSpace);
    const std::vector<std::array<float, 3>> want {
        { 102, 54, 0 }, { 110, 54, 0 }, { 110, 58, 0 }, { 102, 58, 0 }, { 102, 54, 0 }
    };
    EXPECT_EQ(d.vertices, want);
}
