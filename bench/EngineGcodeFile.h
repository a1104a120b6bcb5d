// The engine G-code the printing benchmarks read and draw: about 50 MB of the slicing engine's own
// output for a grid of 36 cylinders, sliced once (half a minute) and kept as
// printing_gcode_bench.gcode in the working folder.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/ResourceLocator.h"
#include "printing/CuraSlicing.h"

namespace benchgcode {

constexpr const char* kGcodeFile = "printing_gcode_bench.gcode";
constexpr std::uintmax_t kWantedBytes = 45u * 1024u * 1024u;

// A grid of 6 x 6 cylinders, 75 mm tall: many short walls per layer, as real beds have.
inline std::vector<float> cylinderGrid()
{
    std::vector<float> list;
    auto triangle = [&list](std::initializer_list<float> corners) {
        list.insert(list.end(), { 0, 0, 0 });
        list.insert(list.end(), corners);
    };
    const int segments = 48;
    const float radius = 6, height = 75;
    for (int gx = 0; gx < 6; ++gx) {
        for (int gy = 0; gy < 6; ++gy) {
            float cx = -50.0f + 20.0f * gx, cy = -50.0f + 20.0f * gy;
            for (int i = 0; i < segments; ++i) {
                float a0 = 6.2831853f * i / segments, a1 = 6.2831853f * (i + 1) / segments;
                float x0 = cx + radius * std::cos(a0), y0 = cy + radius * std::sin(a0);
                float x1 = cx + radius * std::cos(a1), y1 = cy + radius * std::sin(a1);
                triangle({ x0, y0, 0, x1, y1, 0, x1, y1, height });
                triangle({ x0, y0, 0, x1, y1, height, x0, y0, height });
                triangle({ cx, cy, 0, x1, y1, 0, x0, y0, 0 });
                triangle({ cx, cy, height, x0, y0, height, x1, y1, height });
            }
        }
    }
    return list;
}

inline std::string buildResources()
{
    char self[4096] = {};
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::filesystem::path exe(length > 0 ? std::string(self, static_cast<std::size_t>(length)) : "");
    return (exe.parent_path().parent_path() / "resources").string();
}

// The engine's settings of the default profile, its first-layer temperature filled in, with the
// build's resource folder set for the engine; empty when the profile cannot be read.
inline std::string defaultProfileSettings()
{
    std::string resources = buildResources();
    resources::setResourceFolder(resources);
    std::ifstream profile(resources + "/cura json files/default/Standard (PLA).json");
    std::stringstream text;
    text << profile.rdbuf();
    std::string settings = text.str();
    for (std::size_t at; (at = settings.find("${LayerOTemp}")) != std::string::npos;)
        settings.replace(at, 13, "210");
    return settings;
}

// The engine's G-code of `triangles` (12 floats each: normal and corners), sliced with the
// default profile and kept as `name` in the working folder, which is used again when it holds at
// least `wantedBytes`; empty when it could not be made.
inline std::string slicedOnce(const std::string& name, const std::vector<float>& triangles, std::uintmax_t wantedBytes)
{
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(name, error);
    if (!error && size >= wantedBytes)
        return name;
    std::string stl = name + ".stl";
    std::ofstream(stl + ".json") << defaultProfileSettings();
    if (!exportSTLToCura(stl, triangles, 0, 0) || curaSlice(stl + ".json", stl).rfind("finished;", 0) != 0)
        return std::string();
    std::filesystem::rename(stl + ".gcode", name, error);
    return error ? std::string() : name;
}

// The engine's G-code of the cylinder grid, sliced on the first run; empty when it could not be
// made.
inline const std::string& gcodeFile()
{
    static const std::string path = slicedOnce(kGcodeFile, cylinderGrid(), kWantedBytes);
    return path;
}

// A closed box `size` mm a side, its corner at the origin, as 12 triangles.
inline std::vector<float> box(float size)
{
    std::vector<float> list;
    const float c[8][3] = { { 0, 0, 0 }, { size, 0, 0 }, { size, size, 0 }, { 0, size, 0 },
                            { 0, 0, size }, { size, 0, size }, { size, size, size }, { 0, size, size } };
    const int faces[12][3] = { { 0, 2, 1 }, { 0, 3, 2 }, { 4, 5, 6 }, { 4, 6, 7 }, { 0, 1, 5 }, { 0, 5, 4 },
                               { 1, 2, 6 }, { 1, 6, 5 }, { 2, 3, 7 }, { 2, 7, 6 }, { 3, 0, 4 }, { 3, 4, 7 } };
    for (const auto& f : faces) {
        list.insert(list.end(), { 0, 0, 0 });
        for (int corner : f)
            list.insert(list.end(), { c[corner][0], c[corner][1], c[corner][2] });
    }
    return list;
}

// The engine's G-code of a 60 mm box, the bed of the slicing benchmark's models (about 1.5 MB):
// the size of file read for the preview right after an everyday slice.
inline const std::string& boxGcodeFile()
{
    static const std::string path = slicedOnce("printing_gcode_box.gcode", box(60.0f), 1);
    return path;
}

// Marks the benchmark skipped when the G-code could not be made.
inline bool skippedWithoutFile(benchmark::State& state, const std::string& path)
{
    if (path.empty())
        state.SkipWithError("the slicing engine made no G-code");
    return path.empty();
}

}  // namespace benchgcode
