#include "scene/MeshFileRead.h"

#include <cstdio>
#include <exception>

#include <SDL.h>

#include "core/file_types.h"
#include "formats3d/3mf/MFFileReader.h"
#include "formats3d/obj/OBJimport.h"
#include "formats3d/ply/PLYFileReader.h"
#include "formats3d/stl/import3D.h"
#include "model/SR3DmeshPool.h"

namespace meshfile {

namespace {

std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

// Whether the file can be opened for reading: a reader that failed on a file it could not open
// says so, not that the file is damaged.
bool canOpen(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

void growBoxByNewMeshes(SR3DmeshPool* pool, size_t first, bbox3d& box)
{
    for (size_t i = first; i < pool->meshList.size(); ++i)
        box.update(pool->meshList[i].box);
}

Failure readOBJ(SR3DmeshPool* into, const std::string& folder, const std::string& name, uint32_t colour,
                bool singleMesh, std::vector<snapPoint>& points, bbox3d& box, Progress progress, void* userData)
{
    std::vector<std::string> errors;
    bool readToEnd = false;
    try {
        OBJimport(into, folder, name, colour, singleMesh, box, &readToEnd, points, errors, progress, userData);
    } catch (const std::exception& e) {
        return { "FileReadError", e.what()[0] ? e.what() : "ObjFileError" };
    } catch (...) {
        return { "FileReadError", "ObjFileError" };
    }
    if (errors.empty())
        // Not read to its end without an error added: the reader could not open the file.
        return readToEnd ? Failure {} : Failure { "FileReadError", "FileCannotOpen" };
    // Memory ran out, or the file is not an OBJ file the reader could follow.
    for (const std::string& e : errors)
        if (e.find("NoMemory") != std::string::npos)
            return { "NoMemory", "" };
    return { "FileReadError", "ObjFileError" };
}

Failure readSTL(SR3DmeshPool* into, const std::string& path, const std::string&, uint32_t colour, bbox3d& box,
                Progress progress, void* userData)
{
    const size_t before = into->meshList.size();
    switch (import3D::importSTL(path.c_str(), into, colour, box, progress, userData, nullptr)) {
    case import3D::STL_OK: return {};
    case import3D::STL_NO_MEMORY: return { "NoMemory", "" };
    case import3D::STL_CANNOT_OPEN: return { "FileReadError", "FileCannotOpen" };
    case import3D::STL_NO_TRIANGLES: return { "FileReadError", "StlNoTriangles" };
    default:
        // A binary file cut short keeps the triangles before the cut; damaged text keeps nothing.
        if (into->meshList.size() > before)
            return { "FilePartlyRead", "StlCutShort" };
        return { "FileReadError", "StlDamaged" };
    }
}

Failure readPLY(SR3DmeshPool* into, const std::string& path, uint32_t colour, bbox3d& box)
{
    const size_t first = into->meshList.size();
    PLYFileReader reader(path, colour);
    reader.createModel(into);
    // A file the reader cannot read whole adds nothing to the pool.
    if (into->meshList.size() == first)
        return { "FileReadError", canOpen(path) ? "PlyFileError" : "FileCannotOpen" };
    growBoxByNewMeshes(into, first, box);
    return {};
}

Failure read3MF(SR3DmeshPool* into, const std::string& path, const std::string& name, uint32_t colour, bbox3d& box)
{
    const size_t first = into->meshList.size();
    std::string error;
    if (!read3MFPackage(path, into, colour, error)) {
        SDL_Log("%s: %s", name.c_str(), error.c_str());
        return { "FileReadError", canOpen(path) ? "MfFileError" : "FileCannotOpen" };
    }
    growBoxByNewMeshes(into, first, box);
    return {};
}

}  // namespace

bool isMeshFile(int type)
{
    return type == 4 || type == file_types::FT_OBJ || type == file_types::FT_STL || type == file_types::FT_PLY
        || type == file_types::FT_3MF;
}

Failure read(int type, SR3DmeshPool* into, const std::string& folder, const std::string& name, uint32_t colour,
             bool singleMesh, std::vector<snapPoint>& points, bbox3d& box, Progress progress, void* userData)
{
    if (!into)
        return {};
    const std::string path = joinPath(folder, name);
    switch (type) {
    case 4:
    case file_types::FT_OBJ: return readOBJ(into, folder, name, colour, singleMesh, points, box, progress, userData);
    case file_types::FT_STL: return readSTL(into, path, name, colour, box, progress, userData);
    case file_types::FT_PLY: return readPLY(into, path, colour, box);
    case file_types::FT_3MF: return read3MF(into, path, name, colour, box);
    default: return {};
    }
}

}  // namespace meshfile
