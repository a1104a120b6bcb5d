#pragma once

#include <string>
#include <vector>

// The two long-running steps of a print job, each run on a thread of its own.

// Writes the triangles (12 floats each: normal, three vertices) as a binary STL, every vertex
// moved by the offsets in x and y. False when the file could not be written completely.
bool exportSTLToCura(std::string path, std::vector<float> triangles, float xOffset, float yOffset);

// Runs the slicing engine on the STL with the settings file, writing stlPath + ".gcode".
// "finished;" followed by the engine's output when it sliced; "error" when it could not be
// started, failed, or left no G-code.
std::string curaSlice(std::string settingsPath, std::string stlPath);

// The estimates the engine reports in its output, as the print job reads them.
struct SliceEstimates {
    bool hasPrintTime = false;
    double printTime = 0;
    bool hasFilament = false;
    float filamentVolume = 0;
};
SliceEstimates parseSliceEstimates(const std::string& output);
