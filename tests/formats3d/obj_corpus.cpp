#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats3d/obj/OBJimport.h"
#include "tests/formats3d/AssimpInfo.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

const char* kCorpus = "/usr/share/assimp/models";

std::vector<std::filesystem::path> corpusFiles(const std::vector<std::string>& folders, const std::string& ext)
{
    std::vector<std::filesystem::path> files;
    for (const std::string& folder : folders) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(kCorpus) / folder, error)) {
            std::string e = entry.path().extension().string();
            for (char& c : e)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (e == ext)
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

void objCorpusExpectNear(const CIwFVec3& a, const CIwFVec3& b, const std::string& what)
{
    const float tolerance = 1e-3f * std::max(1.0f, std::max(std::abs(b.x), std::max(std::abs(b.y), std::abs(b.z))));
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

}  // namespace

// Every OBJ of the independent importer's test set either reads with the triangles and bounds
// that importer finds, or fails with a result code; none crashes.
TEST(formats3d_obj_corpus, matchesTheIndependentImporter)
{
    const auto files = corpusFiles({ "OBJ", "invalid" }, ".obj");
    if (files.empty() || !t3dtest::haveProgram("assimp"))
        T3D_SKIP_WITHOUT_TOOL("assimp-testmodels or assimp-utils not installed");
    size_t compared = 0;
    t3dtest::TempDir scratch;
    for (const auto& file : files) {
        SR3DmeshPool pool;
        bbox3d box;
        std::vector<snapPoint> snaps;
        std::vector<std::string> errors;
        int code = 0;
        bool nothingRead = false;
        try {
            OBJimport(&pool, file.parent_path().string(), file.filename().string(), 0xff808080, false, box, snaps,
                      errors, nullptr, nullptr);
        } catch (int thrown) {
            code = thrown;
        } catch (const OBJnothingRead&) {
            nothingRead = true;
        }
        const std::string name = file.filename().string();
        EXPECT_TRUE(errors.empty()) << name;
        if (nothingRead) {
            // Nothing to import is reported only where the independent importer finds no triangle.
            const formats3dtest::AssimpInfo info = formats3dtest::assimpInfo(file.string());
            EXPECT_TRUE(!info.loaded || info.triangles == 0) << name;
            continue;
        }
        if (code != 0) {
            EXPECT_GE(code, 100) << name;
            EXPECT_LE(code, 103) << name;
            continue;
        }
        size_t triangles = 0;
        for (const SR3Dmesh& mesh : pool.meshList)
            triangles += mesh.verts.size() / 3;
        const formats3dtest::AssimpInfo info = formats3dtest::assimpInfo(file.string());
        if (!info.loaded) {
            EXPECT_EQ(triangles, 0u) << name << " reads triangles the independent importer refuses";
            continue;
        }
        ++compared;
        // Point and line statements are not read here; the independent importer counts them as
        // primitives of their own, so only its triangle meshes compare. Elsewhere its STL
        // conversion counts every polygon's triangles, degenerate ones included.
        const std::string text = t3dtest::TempDir::read(file.string());
        const bool pointsOrLines = text.find("\nl ") != std::string::npos || text.find("\np ") != std::string::npos;
        const long expected = pointsOrLines ? info.triangles : formats3dtest::assimpStlFacets(file.string(), scratch.path());
        EXPECT_EQ(long(triangles), expected) << name;
        if (info.trianglesOnly && triangles > 0) {
            // The scene is Y-up: the file's (x, y, z) is stored as (x, z, -y).
            objCorpusExpectNear(box.min, CIwFVec3(info.min.x, info.min.z, -info.max.y), name + " min");
            objCorpusExpectNear(box.max, CIwFVec3(info.max.x, info.max.z, -info.min.y), name + " max");
        }
    }
    EXPECT_GT(compared, 10u);
}
