/*
 * Reads each STL file of the installed assimp model directory with import3D::importSTL and with
 * the assimp program, and compares facet counts and bounds. The two are compared only where both
 * load the file; otherwise our result code just has to lie in 0 to 4. Without the models or the
 * program the test is skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats3d/stl/import3D.h"
#include "tests/formats3d/AssimpInfo.h"
#include "tests/support/TestEnvironment.h"

// Every STL of the independent importer's test set reads with that importer's facet count and
// bounds, or fails with a result code.
TEST(formats3d_stl_corpus, matchesTheIndependentImporter)
{
    std::vector<std::filesystem::path> files;
    // With an error code passed in, a missing directory gives an empty loop instead of an
    // exception, and the skip below takes over.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/assimp/models/STL", error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    if (files.empty() || !t3dtest::haveProgram("assimp"))
        T3D_SKIP_WITHOUT_TOOL("assimp-testmodels or assimp-utils not installed");
    std::sort(files.begin(), files.end());
    size_t compared = 0;
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        SR3DmeshPool pool;
        bbox3d box;
        const int result = import3D::importSTL(file.c_str(), &pool, 0xff808080, box, nullptr, nullptr, nullptr);
        const formats3dtest::AssimpInfo info = formats3dtest::assimpInfo(file.string());
        if (result != 0 || !info.loaded) {
            // Refused by one side: a result code and no crash is all that is asked.
            EXPECT_TRUE(result >= 0 && result <= 4) << name;
            continue;
        }
        ++compared;
        ASSERT_EQ(pool.meshList.size(), 1u) << name;
        EXPECT_EQ(long(pool.meshList[0].verts.size() / 3), info.faces) << name;
        // Relative to the largest coordinate, but never under 0.001: a bound of 250 allows 0.25.
        const float tolerance = 1e-3f * std::max({ 1.0f, std::abs(info.max.x), std::abs(info.max.y),
                                                   std::abs(info.max.z), std::abs(info.min.x), std::abs(info.min.y),
                                                   std::abs(info.min.z) });
        // The scene holds (x, z, -y). The minus sign swaps the ends: file y from 2 to 5 becomes
        // scene z from -5 to -2.
        EXPECT_NEAR(box.min.x, info.min.x, tolerance) << name;
        EXPECT_NEAR(box.min.y, info.min.z, tolerance) << name;
        EXPECT_NEAR(box.min.z, -info.max.y, tolerance) << name;
        EXPECT_NEAR(box.max.x, info.max.x, tolerance) << name;
        EXPECT_NEAR(box.max.y, info.max.z, tolerance) << name;
        EXPECT_NEAR(box.max.z, -info.min.y, tolerance) << name;
    }
    // Keeps the test from passing when nearly every file was refused.
    EXPECT_GE(compared, 6u);
}
