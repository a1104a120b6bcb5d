#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class SR3Dmesh;

// Writes one mesh as a PLY file: its vertex positions as stored (Y-up, no transform) and its
// faces, triangles or quads by the mesh's primitive kind. Header lines end in CR LF.
class PLYFileWriter {
public:
    enum PLYFormat : int32_t { BINARY_LE = 0, BINARY_BE = 1, ASCII = 2 };

    // "models/" + the mesh's name + ".ply" below the working folder, the folder created when
    // missing, replaced only when the whole file was written. 0 on success (an unknown format
    // writes an empty file); 1 when the name cannot be a file name there, the mesh is neither
    // triangles nor quads, or the file cannot be written.
    int writeToFile(SR3Dmesh* mesh, PLYFormat format);

private:
    void writeHeader(std::ostream& out, const char* formatLine) const;
    void writeASCIIData(std::ostream& out) const;
    void writeBinaryData(std::ostream& out, bool bigEndian) const;

    SR3Dmesh* m_mesh = nullptr;
    uint32_t m_faceSize = 3;
    bool m_wideIndices = false;
};

// Writes the bytes of the line as they are; no line end is added.
std::ostream& writePLYline(std::ostream& out, const std::string& line);
