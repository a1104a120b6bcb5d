#pragma once

#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace printingtest {

// A closed 20 mm cube standing on the bed around the origin, as a bed's triangle list.
inline std::vector<float> cubeTriangles()
{
    const float v[8][3] = { { -10, -10, 0 }, { -10, -10, 20 }, { -10, 10, 0 }, { -10, 10, 20 },
                            { 10, -10, 0 },  { 10, -10, 20 },  { 10, 10, 0 },  { 10, 10, 20 } };
    const int faces[12][3] = { { 0, 1, 3 }, { 0, 3, 2 }, { 4, 6, 7 }, { 4, 7, 5 }, { 0, 4, 5 }, { 0, 5, 1 },
                               { 2, 3, 7 }, { 2, 7, 6 }, { 0, 2, 6 }, { 0, 6, 4 }, { 1, 5, 7 }, { 1, 7, 3 } };
    std::vector<float> list;
    for (const auto& face : faces) {
        list.insert(list.end(), { 0, 0, 0 });
        for (int corner : face)
            list.insert(list.end(), { v[corner][0], v[corner][1], v[corner][2] });
    }
    return list;
}

// The build's resource folder: the stand-in agent, the engine link and the profiles.
inline std::string buildResources() { return t3dtest::binaryDir() + "/resources"; }

// A built-in profile as the slicing run receives it: the first-layer temperature marker
// filled in (what the settings text of a printer does).
inline std::string profileText(const std::string& name)
{
    std::string text = t3dtest::TempDir::read(t3dtest::sourceDir() + "/resources/cura json files/default/"
                                              + name + ".json");
    const std::string marker = "${LayerOTemp}";
    for (std::size_t at; (at = text.find(marker)) != std::string::npos;)
        text.replace(at, marker.size(), "210");
    return text;
}

inline std::string withoutSetting(std::string text, const std::string& key)
{
    std::size_t at = text.find("\"" + key + "\":");
    if (at != std::string::npos)
        text.replace(at + 1, key.size(), key + "_gone");
    return text;
}

}  // namespace printingtest
