#pragma once

#include "core/CIwFVec3.h"

// Interchange files are Z-up, the scene is Y-up. Each turn is the exact inverse of the other:
// swaps and a change of sign lose nothing, so a mesh read and written again keeps its values.
inline CIwFVec3 objToSceneAxes(const CIwFVec3& p) { return { p.x, p.z, -p.y }; }
inline CIwFVec3 objToFileAxes(const CIwFVec3& p) { return { p.x, -p.z, p.y }; }
