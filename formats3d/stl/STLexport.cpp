#include "formats3d/stl/STLexport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/futils.h"
#include "core/u3d.h"
#include "formats3d/ModelsFolder.h"
#include "model/SR3Dmesh.h"

namespace import3D {

namespace {

size_t triangleCount(const SR3Dmesh& mesh)
{
    return std::min(mesh.norms.size() / 3, mesh.verts.size() / 3);
}

void appendFloats(std::string& out, const char* lead, const CIwFVec3& v)
{
    char text[256];
    const int n = std::snprintf(text, sizeof text, "%s%f %f %f\n", lead, double(v.x), double(v.y), double(v.z));
    out.append(text, size_t(std::max(n, 0)));
}

// Triangle t's true unit normal from its corners in their winding; zero for a facet without area.
// The stored normal slot may hold a smoothed corner normal or nothing at all.
CIwFVec3 facetNormal(const SR3Dmesh& mesh, size_t t)
{
    return u3d::unitNormal(mesh.verts[3 * t], mesh.verts[3 * t + 1], mesh.verts[3 * t + 2]);
}

// Through a temporary file: a failed write leaves any earlier file of that name as it was.
bool writeWhole(const std::string& path, const std::string& bytes)
{
    return bytes.size() <= size_t(INT32_MAX) && futils::saveFile(path, bytes.data(), int(bytes.size()));
}

}  // namespace

int32_t exportSTLBinary(SR3Dmesh* mesh)
{
    const std::string path = mesh ? modelsFolderPath(mesh->name, ".stl") : std::string();
    if (path.empty())
        return 1;
    const size_t count = triangleCount(*mesh);
    std::string bytes(84 + 50 * count, '\0');
    const uint32_t declared = uint32_t(count);
    std::memcpy(&bytes[80], &declared, 4);  // little-endian host, as STL is
    for (size_t t = 0; t < count; ++t) {
        char* record = &bytes[84 + 50 * t];
        const CIwFVec3 normal = facetNormal(*mesh, t);
        std::memcpy(record, &normal, 12);
        for (size_t k = 0; k < 3; ++k)
            std::memcpy(record + 12 + 12 * k, &mesh->verts[3 * t + k], 12);
    }
    return writeWhole(path, bytes) ? 0 : 1;
}

int32_t exportSTLASCII(SR3Dmesh* mesh)
{
    const std::string path = mesh ? modelsFolderPath(mesh->name, ".stl") : std::string();
    if (path.empty())
        return 1;
    std::string text = "solid " + mesh->name + "\n";
    const size_t count = triangleCount(*mesh);
    for (size_t t = 0; t < count; ++t) {
        appendFloats(text, "  facet normal ", facetNormal(*mesh, t));
        text += "    outer loop\n";
        for (size_t k = 0; k < 3; ++k)
            appendFloats(text, "      vertex ", mesh->verts[3 * t + k]);
        text += "    endloop\n";
        text += "  endfacet\n";
    }
    text += "endsolid " + mesh->name;
    return writeWhole(path, text) ? 0 : 1;
}

int32_t exportSTL(SR3Dmesh* mesh, int32_t format)
{
    switch (format) {
    case STL_FORMAT_BINARY:
        return exportSTLBinary(mesh);
    case STL_FORMAT_ASCII:
        return exportSTLASCII(mesh);
    default:
        return 1;
    }
}

}  // namespace import3D
