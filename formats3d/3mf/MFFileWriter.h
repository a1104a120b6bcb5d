#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/CIwFMat.h"

class SR3DmeshPool;

// What a 3MF export writes: pool meshes, each placed by its own (scene, Y-up) matrix, and an
// optional PNG thumbnail for the package.
struct MFExport {
    SR3DmeshPool* pool = nullptr;
    std::vector<int32_t> meshIndices;
    std::vector<CIwFMat> transforms;  // one per entry of meshIndices
    std::string thumbnailPng;         // the PNG file's bytes; no thumbnail part when empty
};

// The 3MF model part: every mesh a mesh object, wrapped in a components object placed by one
// build item. Scene points (x, y, z) are written as file points (x, -z, y), and matrices are
// carried into the file's axes the same way.
class MFFileWriter {
public:
    // The model XML; empty when a mesh index is outside the pool or a transform is missing.
    static std::string modelText(const MFExport& what);
    // Writes the model part alone to `path`, replacing it only when complete. 0 on success, 1
    // when the export is incomplete or the file cannot be written.
    int writeToFile(const std::string& path, const MFExport* what);
};

// The 3MF package: the model part with its relationships and content types (and the
// thumbnail when there is one), zipped.
class MFArchiveWriter {
public:
    // Writes `path` + ".3mf", replacing it only when complete. 0 on success, 1 on failure with
    // the reason logged.
    int write(const std::string& path, const MFExport* what);
};
