/*
 * Writes a single mesh as a PLY file, in ASCII or in either binary byte order. The entry point
 * first settles the face size and index width from the mesh; the header and data writers both work
 * from these, so what the header declares matches the values that follow. Output goes through a
 * stream that has to be committed, and a mesh or name that is refused is turned away before it is
 * opened.
 */
#include "formats3d/ply/PLYFileWriter.h"

#include <SDL_log.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats3d/ModelsFolder.h"
#include "formats3d/SafeFileStream.h"
#include "model/SR3Dmesh.h"

namespace {

constexpr uint32_t kQuads = 7;

// Value bytes in file order: the host is little-endian, big-endian files get them reversed.
template <typename T>
void putValue(std::ostream& out, T value, bool bigEndian)
{
    // The type of the argument decides how many bytes are written, so it must match the type the
    // header declares for that value.
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (bigEndian)
        std::reverse(bytes, bytes + sizeof(T));
    out.write(bytes, sizeof(T));
}

}  // namespace

std::ostream& writePLYline(std::ostream& out, const std::string& line)
{
    return out.write(line.data(), std::streamsize(line.size()));
}

void PLYFileWriter::writeHeader(std::ostream& out, const char* formatLine) const
{
    // The division drops an incomplete last face, as the data loops do: 10 indices of a triangle
    // mesh give 3 faces.
    const size_t faces = m_mesh->indices.size() / m_faceSize;
    writePLYline(out, "ply\r\n");
    writePLYline(out, std::string(formatLine) + "\r\n");
    writePLYline(out, "element vertex " + std::to_string(m_mesh->verts.size()) + "\r\n");
    writePLYline(out, "property float x\r\nproperty float y\r\nproperty float z\r\n");
    writePLYline(out, "element face " + std::to_string(faces) + "\r\n");
    // 16-bit indices as long as they fit; a larger mesh would come out corrupt in them.
    writePLYline(out, m_wideIndices ? "property list uint uint vertex_index\r\n"
                                    : "property list uint ushort vertex_index\r\n");
    writePLYline(out, "end_header\r\n");
}

void PLYFileWriter::writeASCIIData(std::ostream& out) const
{
    // The longest float in %f takes 47 characters (sign, 39 digits, point, six decimals), so a
    // line needs at most 145 and is not cut off.
    char text[256];
    for (const CIwFVec3& v : m_mesh->verts) {
        const int n = std::snprintf(text, sizeof text, "%f %f %f\r\n", double(v.x), double(v.y), double(v.z));
        out.write(text, std::max(n, 0));
    }
    const std::vector<uint32_t>& indices = m_mesh->indices;
    // Whole faces only: a trailing partial face is not read past.
    for (size_t at = 0; at + m_faceSize <= indices.size(); at += m_faceSize) {
        std::string line = std::to_string(m_faceSize);
        for (size_t k = 0; k < m_faceSize; ++k)
            line += " " + std::to_string(indices[at + k]);
        writePLYline(out, line + "\r\n");
    }
}

void PLYFileWriter::writeBinaryData(std::ostream& out, bool bigEndian) const
{
    for (const CIwFVec3& v : m_mesh->verts) {
        putValue(out, v.x, bigEndian);
        putValue(out, v.y, bigEndian);
        putValue(out, v.z, bigEndian);
    }
    const std::vector<uint32_t>& indices = m_mesh->indices;
    for (size_t at = 0; at + m_faceSize <= indices.size(); at += m_faceSize) {
        // m_faceSize is a uint32_t, so the item count takes four bytes, as the "uint" in the
        // header says.
        putValue(out, m_faceSize, bigEndian);
        for (size_t k = 0; k < m_faceSize; ++k) {
            if (m_wideIndices)
                putValue(out, indices[at + k], bigEndian);
            else
                putValue(out, uint16_t(indices[at + k]), bigEndian);
        }
    }
}

int PLYFileWriter::writeToFile(SR3Dmesh* mesh, PLYFormat format)
{
    m_mesh = mesh;
    if (!mesh)
        return 1;
    if (mesh->primType != IW_GX_TRI_LIST && mesh->primType != kQuads) {
        SDL_Log("PLY export of %s refused: neither triangles nor quads", mesh->name.c_str());
        return 1;
    }
    // These members must be set before any header or data is written, as both read them.
    m_faceSize = mesh->primType == kQuads ? 4 : 3;
    // 65535 still fits in 16 bits; a single index of 65536 or more switches the whole file to
    // 32-bit indices.
    m_wideIndices = std::any_of(mesh->indices.begin(), mesh->indices.end(), [](uint32_t i) { return i > 0xffff; });
    const std::string path = modelsFolderPath(mesh->name, ".ply");
    if (path.empty())
        return 1;
    SafeFileStream file(path);
    if (!file.isOpen())
        return 1;
    std::ostream& out = file.stream();
    switch (format) {
    case BINARY_LE:
        writeHeader(out, "format binary_little_endian 1.0");
        writeBinaryData(out, false);
        break;
    case BINARY_BE:
        writeHeader(out, "format binary_big_endian 1.0");
        writeBinaryData(out, true);
        break;
    case ASCII:
        writeHeader(out, "format ascii 1.0");
        writeASCIIData(out);
        break;
    default:
        break;
    }
    if (!file.commit()) {
        SDL_Log("Cannot write %s", path.c_str());
        return 1;
    }
    return 0;
}
