#pragma once

#include <cstdint>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

#include "core/CIwFVec3.h"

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

inline std::string commandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

inline AssimpInfo assimpInfo(const std::string& path)
{
    AssimpInfo info;
    const std::string output = commandOutput("assimp info '" + path + "'");

    const std::regex meshLine(R"(^\s+\d+ \(.*\): \[\d+ / \d+ / (\d+) \| (\w+)\])");
    const std::regex pointLine(R"(^(Minimum|Maximum) point\s+\((\S+) (\S+) (\S+)\))");
    std::istringstream lines(output);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (line.rfind("Faces:", 0) == 0) {
            info.loaded = true;
            info.faces = std::stol(line.substr(6));
        } else if (std::regex_search(line, m, meshLine)) {
            if (m[2] == "triangle")
                info.triangles += std::stol(m[1]);
            else
                info.trianglesOnly = false;
        } else if (std::regex_search(line, m, pointLine)) {
            const CIwFVec3 p(std::stof(m[2]), std::stof(m[3]), std::stof(m[4]));
            (m[1] == "Minimum" ? info.min : info.max) = p;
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
    commandOutput("assimp export '" + path + "' '" + out + "' -fstlb");
    FILE* file = std::fopen(out.c_str(), "rb");
    if (!file)
        return -1;
    uint32_t count = 0;
    const bool ok = std::fseek(file, 80, SEEK_SET) == 0 && std::fread(&count, 4, 1, file) == 1;
    std::fclose(file);
    return ok ? long(count) : -1;
}

}  // namespace formats3dtest
