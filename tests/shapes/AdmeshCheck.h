#pragma once

// Writes meshes as binary STL and reads back what admesh, an independent mesh checker, finds in
// them: facet count, signed volume and the repairs it had to make.
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/SR3Dmesh.h"

namespace shapetest {

struct AdmeshReport {
    bool ran = false;
    int facets = -1;            // as read
    int parts = -1;
    double volume = 0.0;        // after admesh's own fixes; positive for outward-facing solids
    int degenerate = -1;        // zero-area facets dropped
    int edgesFixed = -1;        // edges that needed the nearby search
    int facetsAdded = -1;       // holes filled
    int facetsReversed = -1;    // facets facing the wrong way
    int backwardsEdges = -1;
    std::string text;
};

// Every triangle of the meshes' index lists, little-endian binary STL.
inline bool writeBinaryStl(const std::string& path, const std::vector<const SR3Dmesh*>& meshes)
{
    std::ofstream out(path, std::ios::binary);
    const char header[80] = {};
    out.write(header, 80);
    uint32_t count = 0;
    for (const SR3Dmesh* m : meshes)
        count += m->drawCount / 3;
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const SR3Dmesh* m : meshes) {
        for (uint32_t i = 0; i + 2 < m->drawCount; i += 3) {
            float data[12] = {};
            for (int k = 0; k < 3; ++k) {
                const CIwFVec3& v = m->verts[m->indices[i + k]];
                data[3 + 3 * k] = v.x;
                data[4 + 3 * k] = v.y;
                data[5 + 3 * k] = v.z;
            }
            out.write(reinterpret_cast<const char*>(data), sizeof data);
            const char attribute[2] = {};
            out.write(attribute, 2);
        }
    }
    return bool(out);
}

inline int numberAfter(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return -1;
    const size_t colon = text.find(':', at);
    return std::atoi(text.c_str() + colon + 1);
}

inline AdmeshReport runAdmesh(const std::string& stlPath)
{
    AdmeshReport r;
    const std::string command = "admesh '" + stlPath + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return r;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe.get()))
        r.text += buffer;
    r.ran = r.text.find("Number of facets") != std::string::npos;
    r.facets = numberAfter(r.text, "Number of facets");
    r.parts = numberAfter(r.text, "Number of parts");
    const size_t v = r.text.find("Volume");
    if (v != std::string::npos)
        r.volume = std::atof(r.text.c_str() + r.text.find(':', v) + 1);
    r.degenerate = numberAfter(r.text, "Degenerate facets");
    r.edgesFixed = numberAfter(r.text, "Edges fixed");
    r.facetsAdded = numberAfter(r.text, "Facets added");
    r.facetsReversed = numberAfter(r.text, "Facets reversed");
    r.backwardsEdges = numberAfter(r.text, "Backwards edges");
    return r;
}

}  // namespace shapetest
