#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/bbox3d.h"
#include "formats3d/obj/OBJMaterial.h"
#include "formats3d/reading/MeshBox.h"
#include "model/SR3Dmesh.h"
#include "model/SR3DmeshPool.h"
#include "model/snapPoint.h"

// Thrown by the readers when a file read to its end held nothing to import: no face, or text
// that is not OBJ at all (a UTF-16 file). Its message is the error key the scene shows.
class OBJnothingRead : public std::runtime_error {
public:
    OBJnothingRead() : std::runtime_error("ObjFileError") {}
};

// Called after every line with the fraction of the file read so far.
using OBJprogressCallback = void (*)(void* userData, float fraction);

// Reads the OBJ file folder + "/" + fileName, or fileName in the current folder when the folder is
// empty (with the material libraries it names, looked for in the same folder) and appends its meshes to the end of the pool. Objects named "#snap", "#weld",
// "#body", "#up" and "#text" become snap points appended to `snapPoints`; "#supp" objects become
// support meshes. `box` grows around every stored mesh and gets the horizontal radius of what
// this call appended.
//
// A file that cannot be opened changes nothing. Face indices count from 1, or back from the last
// entry read so far when negative (-1 is the last). A face whose index names no entry read so far
// stops the read by throwing the int code of the object's face form (100 position/texture/normal,
// 101 position//normal, 102 position only, 103 position/texture); what was appended before stays.
// A file read to its end without a single face throws OBJnothingRead.
// Running out of memory adds "CRITICAL: NoMemory" to `errors` and returns.
void OBJimport(SR3DmeshPool* pool, std::string folder, std::string fileName, uint32_t defaultColour, bool oneMesh,
               bbox3d& box, std::vector<snapPoint>& snapPoints, std::vector<std::string>& errors,
               OBJprogressCallback progress, void* userData);

// The same for callers that want to know whether the whole file was read: `readToEnd` (may be
// null) is set true only when the file was opened and read to its end without an error.
void OBJimport(SR3DmeshPool* pool, std::string folder, std::string fileName, uint32_t defaultColour, bool oneMesh,
               bbox3d& box, bool* readToEnd, std::vector<snapPoint>& snapPoints, std::vector<std::string>& errors,
               OBJprogressCallback progress, void* userData);

// The same over OBJ text already in memory; libraries are still read from `folder`. True when
// the text was read to its end without an error; throws as OBJimport does.
bool OBJimportText(SR3DmeshPool* pool, const std::string& folder, const std::string& text, uint32_t defaultColour,
                   bool oneMesh, bbox3d& box, std::vector<snapPoint>& snapPoints, std::vector<std::string>& errors);

// Finishes the working mesh, whose positions and normals are already in the scene's axes and whose
// vertices' bounds are `bounds`: applies its material, numbers its corners and stores it in the
// pool, or turns it into a snap point when `markerKind` names a marker object (then sets
// `markerKind` to 0).
void OBJimportAddMesh(SR3DmeshPool* pool, SR3Dmesh& mesh, const MeshBounds& bounds, bbox3d& box,
                      const std::vector<OBJMaterial>& materials, const std::string& materialName,
                      int32_t& markerKind, const std::string& groupTag, std::vector<snapPoint>& snapPoints);

// The fewest bytes of text the readers give a block of its own when they split a file between
// worker threads; 0 (the default) leaves the choice to them. Set above 0, files of more than
// `bytes` are read in blocks even while no processor is spare: tests read small files in many
// blocks, as large files are read.
void OBJsetSmallestBlock(size_t bytes);

// Logs severity + ": " + key and appends it to `errors`.
void errorReport(const std::string& key, const std::string& severity, std::vector<std::string>& errors);
