#pragma once

#include "model/SR3Dmesh.h"

// What can make a mesh unsafe to draw, pick or flatten. Every reader of outside geometry checks
// its meshes with validateMesh before they reach the mesh pool.
enum class MeshFault {
    None,
    IndexCountNotTriples,  // the index list does not hold whole triangles
    IndexOutOfRange,       // an index names a vertex that does not exist
    DrawCountTooLarge,     // more entries drawn than the index list holds
    DrawCountNotTriples,   // a triangle list drawn with a partial triangle
    TooFewNormals,         // normals present but fewer than vertices
    TooFewUVs,             // texture coordinates present but fewer than vertices
    TooFewColours,         // vertex colours present but fewer than vertices
    EdgesOutOfRange        // the cached wireframe names a missing vertex or overruns its list
};

MeshFault validateMesh(const SR3Dmesh& mesh);
// The same with the largest index already known (0 for no indices): a reader that saw every index
// of a list of millions go by passes it, so the list is not walked a second time.
MeshFault validateMesh(const SR3Dmesh& mesh, uint32_t largestIndex);
// A short English description for logs and error lists.
const char* meshFaultText(MeshFault fault);
