#pragma once

#include <cstdint>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"

// The result of picking a model under the pointer, filled in stages by the model-list, model and
// mesh picks. The caller owns it; the model-list pick resets `firstVertex` and `depth` first.
struct touchObject {
    int32_t modelIndex = -1;    // top-level model in the model list
    uint32_t partIndex = 0;     // pool mesh of a mesh model, letter of a text model
    CIwFVec2 point;             // pick point, relative to the view centre
    // The vertex index stored in the hit triangle's first corner (not a triangle number: for a
    // plain triangle list it is three times the triangle's position); -1 = no hit.
    int32_t firstVertex = -1;
    CIwFVec3 corners[3];        // hit triangle under the model matrix, without the view
    CIwFVec3 normal;            // unit normal of `corners`, turned towards the viewer
    float depth = -1e20f;       // camera-space depth of the best hit (larger is nearer)
    CIwFMat matrix;             // model matrix of the best hit
    int32_t modelKind = 0;      // 0 mesh, 1 group, 2 text

    bool hit() const { return firstVertex >= 0; }
};
