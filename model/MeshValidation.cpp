/*
 * Compares the sizes and indices of a mesh's lists and reports the first fault found, which
 * meshFaultText puts into words. The two validateMesh overloads differ only in how they settle
 * whether the indices are in range, by a scan or from a known maximum. Both then pass that answer
 * to validateWith, which runs the tests in a fixed order.
 */
#include "model/MeshValidation.h"

#include <algorithm>

namespace {

MeshFault validateWith(const SR3Dmesh& mesh, bool indicesInRange)
{
    const size_t vertexCount = mesh.verts.size();
    if (mesh.indices.size() % 3 != 0)
        return MeshFault::IndexCountNotTriples;
    if (!indicesInRange)
        return MeshFault::IndexOutOfRange;
    if (mesh.drawCount > mesh.indices.size())
        return MeshFault::DrawCountTooLarge;
    // Other primitive types may draw a count that is not a multiple of three.
    if (mesh.primType == IW_GX_TRI_LIST && mesh.drawCount % 3 != 0)
        return MeshFault::DrawCountNotTriples;
    // An empty list passes as absent, and entries beyond the vertex count are accepted.
    if (!mesh.norms.empty() && mesh.norms.size() < vertexCount)
        return MeshFault::TooFewNormals;
    if (!mesh.uvs.empty() && mesh.uvs.size() < vertexCount)
        return MeshFault::TooFewUVs;
    if (!mesh.colours.empty() && mesh.colours.size() < vertexCount)
        return MeshFault::TooFewColours;
    // Every stored edge index is checked, even those past edgeCount.
    if (mesh.edgeCount < 0 || size_t(mesh.edgeCount) > mesh.edges.size()
        || std::any_of(mesh.edges.begin(), mesh.edges.end(), [&](uint32_t i) { return i >= vertexCount; }))
        return MeshFault::EdgesOutOfRange;
    return MeshFault::None;
}

}  // namespace

MeshFault validateMesh(const SR3Dmesh& mesh)
{
    const size_t vertexCount = mesh.verts.size();
    return validateWith(mesh, std::none_of(mesh.indices.begin(), mesh.indices.end(),
                                           [&](uint32_t i) { return i >= vertexCount; }));
}

MeshFault validateMesh(const SR3Dmesh& mesh, uint32_t largestIndex)
{
    // Without indices the maximum of 0 would fail against an empty vertex list, so that case
    // passes first. With 4 vertices, 3 passes and 4 fails.
    return validateWith(mesh, mesh.indices.empty() || largestIndex < mesh.verts.size());
}

const char* meshFaultText(MeshFault fault)
{
    switch (fault) {
    case MeshFault::None: return "valid";
    case MeshFault::IndexCountNotTriples: return "index count is not a multiple of three";
    case MeshFault::IndexOutOfRange: return "an index is beyond the vertex count";
    case MeshFault::DrawCountTooLarge: return "draw count exceeds the index count";
    case MeshFault::DrawCountNotTriples: return "draw count is not a multiple of three";
    case MeshFault::TooFewNormals: return "fewer normals than vertices";
    case MeshFault::TooFewUVs: return "fewer texture coordinates than vertices";
    case MeshFault::TooFewColours: return "fewer vertex colours than vertices";
    case MeshFault::EdgesOutOfRange: return "wireframe edges out of range";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}
