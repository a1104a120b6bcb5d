#pragma once

#include <vector>

#include "core/CIwFVec3.h"
#include "core/bbox3d.h"

// The box bbox3d::bboxFromVerts sets (bounds and the radius of the farthest vertex from the
// x-z centre), with one square root instead of one per vertex; the readers' meshes run to
// millions of vertices.
bbox3d boxOfVerts(const std::vector<CIwFVec3>& verts);
