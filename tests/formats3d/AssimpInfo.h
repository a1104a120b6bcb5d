#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "core/CIwFVec3.h"
#include "tests/support/ToolRun.h"

namespace formats3dtest {

// What the independent importer's "assimp info" reports of a file, after its default
// post-processing (polygons triangulated).
struct AssimpInfo {
    bool loaded = false;
    long faces = 0;      // all primitives
    long triangles = 0;  // primitives of meshes made of triangles only
    bool trianglesOnly = true;
    CIwFVec3 min;
    CIwFVec3 max;
};

inline AssimpInfo assimpInfo(const std::string& path)
{
    AssimpInfo info;
    const std::string output = t3dtest::runTool({ "assimp", "info", path });

    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t open = line.rfind('[');
        float x = 0, y = 0, z = 0;
        long vertices = 0, bones = 0, faces = 0;
        char type[32] = {};
        if (line.rfind("Faces:", 0) == 0) {
            info.loaded = true;
            info.faces = std::stol(line.substr(6));
        } else if (line.rfind("    ", 0) == 0 && open != std::string::npos &&
                   std::sscanf(line.c_str() + open, "[%ld / %ld / %ld | %31[a-z]]", &vertices, &bones, &faces, type) == 4) {
            if (std::string(type) == "triangle")
                info.triangles += faces;
            else
                info.trianglesOnly = false;
        } else if (line.rfind("Minimum point", 0) == 0 || line.rfind("Maximum point", 0) == 0) {
            const size_t paren = line.find('(');
            if (paren != std::string::npos && std::sscanf(line.c_str() + paren, "(%f %f %f)", &x, &y, &z) == 3)
                (line[1] == 'i' ? info.min : info.max) = CIwFVec3(x, y, z);
        }
    }
    return info;
}

// The facets of the file converted by the independent importer to binary STL (every polygon
// triangulated, degenerate triangles kept); -1 when it cannot convert the file.
inline long assimpStlFacets(const std::string& path, const std::string& scratchFolder)
{
    const std::string out = scratchFolder + "/assimp-export.stl";
    std::remove(out.c_str());
    t3dtest::runTool({ "assimp", "export", path, out, "-fstlb" });
    FILE* file = std::fopen(out.c_str(), "rb");
    if (!file)
        return -1;
    uint32_t count = 0;
    const bool ok = std::fseek(file, 80, SEEK_SET) == 0 && std::fread(&count, 4, 1, file) == 1;
    std::fclose(file);
    return ok ? long(count) : -1;
}

}  // namespace formats3dtest
