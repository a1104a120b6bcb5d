#pragma once

#include <vector>

#include "core/CIwFVec3.h"
#include "core/bbox3d.h"
#include "model/SR3DmeshPool.h"

// Moves a finished mesh into the pool after the same check SR3DmeshPool::appendMesh makes, so
// that a reader's large arrays are handed over instead of copied. False, with the mesh left as
// it was, when the check refuses the mesh; std::bad_alloc when the pool cannot grow.
bool moveMeshIntoPool(SR3DmeshPool& pool, SR3Dmesh& mesh);

// The box bbox3d::bboxFromVerts sets (bounds and the radius of the farthest vertex from the
// x-z centre), with one square root instead of one per vertex; the readers' meshes run to
// millions of vertices.
bbox3d boxOfVerts(const std::vector<CIwFVec3>& verts);
