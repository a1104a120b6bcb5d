#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bbox3d.h"
#include "formats3d/obj/OBJimport.h"
#include "model/SR3DmeshPool.h"
#include "model/snapPoint.h"
#include "platform/MappedFile.h"

// Reads an OBJ file (or `text`, when `file` is null) as OBJimport reads it line by line, to the
// same meshes bit for bit, but in blocks of whole lines on worker threads. Two passes over each
// block: the first reads its vertex lines and counts its faces between the statements that may
// start a new mesh ("o", "g", "usemtl") or load materials ("mtllib"); the statements are then
// replayed in file order to plan the meshes, each block's faces are given their place in them,
// and the second pass resolves and stores the faces in place. Face indices are global (negative
// ones count back from the vertices read so far), so the vertices of every block are read before
// any face. A face that does not come out as counted (an index that names no vertex, a corner
// that cannot be read) is left to the plain reading: the function then gives false with nothing
// changed, and the caller reads the file again line by line, which reports the fault as it
// always does.
//
// `blocks`: how many stretches of whole lines the text is split into. The pool, `box` and
// `snapPoints` change only when it gives true.
bool OBJreadInBlocks(SR3DmeshPool* pool, const std::string& folder, const platform::MappedFile* file,
                     std::string_view text, size_t blocks, uint32_t defaultColour, bool oneMesh, bbox3d& box,
                     std::vector<snapPoint>& snapPoints, OBJprogressCallback progress, void* userData);
