// The GL-free parts of the shader, matrix and file helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/SDLGL.h"
#include "graphics/SDLutils.h"
#include "graphics/SR3Dmatrix.h"
#include "graphics/SR3Dshader.h"
#include "tests/support/TempDir.h"

TEST(graphics_shader_helpers, attributeNamesSplitAtWhiteSpace)
{
    // A run of white space counts as one separator, so the two spaces yield no empty name.
    EXPECT_EQ(getAttribs("position  normal\tuv"), (std::vector<std::string> { "position", "normal", "uv" }));
    EXPECT_TRUE(getAttribs("  ").empty());
}

TEST(graphics_shader_helpers, floatListsReadLineByLine)
{
    t3dtest::TempDir dir;
    // Each line gives one list, and an empty line gives an empty one. Reading a line stops at the
    // first word that is no number: "1 2 x 3" keeps 1 and 2 and loses the 3.
    const std::string path = dir.write("contours.txt", "0 0 10 0 10 10\n5 5 6 6\n1 2 x 3\n\n");
    std::string error;
    const auto lists = SDLutils::loadContours(path, error);
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[0].size(), 6u);
    EXPECT_EQ(lists[1], (std::vector<float> { 5, 5, 6, 6 }));
    EXPECT_EQ(lists[2], (std::vector<float> { 1, 2 }));
    EXPECT_TRUE(lists[3].empty());

    const std::string missing = dir.file("none.txt");
    EXPECT_TRUE(SDLutils::loadContours(missing, error).empty());
    EXPECT_EQ(error, "'" + missing + "' not found");
    error.clear();
    EXPECT_EQ(SDLutils::loadString(path, error).substr(0, 6), "0 0 10");
}

TEST(graphics_shader_helpers, matricesAndPackedOffsets)
{
    float m[16];
    // A quarter turn takes the x axis, m[0] to m[3], onto y. The cosine is only near 0 in floats,
    // hence the tolerance on m[0] and m[5].
    SR3Dmatrix::SetRotateZ(m, 3.14159265f / 2);
    EXPECT_NEAR(m[0], 0, 1e-6);
    EXPECT_FLOAT_EQ(m[1], 1);
    EXPECT_FLOAT_EQ(m[4], -1);
    EXPECT_NEAR(m[5], 0, 1e-6);
    EXPECT_FLOAT_EQ(m[10], 1);
    EXPECT_FLOAT_EQ(m[15], 1);

    // Marks all entries, so the checks can tell which ones a call writes.
    for (float& v : m)
        v = 7;
    SR3Dmatrix::SetRotateXbit(m, 0);
    EXPECT_FLOAT_EQ(m[5], 1);
    EXPECT_FLOAT_EQ(m[0], 7);  // the rest is kept
    // Unlike SetRotateXbit this also resets the diagonal: m[0] goes from 7 to 1.
    SR3Dmatrix::SetTranslate(m, { 1, 2, 3 });
    EXPECT_FLOAT_EQ(m[12], 1);
    EXPECT_FLOAT_EQ(m[14], 3);
    EXPECT_FLOAT_EQ(m[0], 1);

    // Each flag adds 12 bytes, and the last entry is the total size, so three flags give four
    // offsets.
    EXPECT_EQ(SDLGL::packedOffsets(1 | 4 | 2), (std::vector<unsigned> { 0, 12, 24, 36 }));
    EXPECT_EQ(SDLGL::packedOffsets(4), (std::vector<unsigned> { 0, 12 }));
    std::vector<float> none;
    EXPECT_EQ(SDLGL::uploadVBOpacked(none, 12, 1), 0u);
}
