#pragma once

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"

class SR3Dmesh;
class SR3DmeshPool;
class SR3DsceneModel;
// The boolean kit's records; callers of the kit adapters include "booleankit/CorkBooleans.h".
struct CorkTriMesh;
class CorkTriMeshHolder;

// Flattens trees of scene models into world-space triangle lists. With the Z-up flag a scene
// point (x, y, z), plus the offset in scene axes, is written as (x, -z, y): the axes of STL files
// and of the slicer. With normals each triangle is twelve floats in the order of a binary STL
// facet (normal, then the three corners); without, nine.
class SR3DmergeTriangles {
public:
    // Whether the matrix mirrors (a negative determinant), which turns every triangle's winding
    // round: the flattenings then take each triangle's corners in the other order.
    static bool mirrors(const CIwFMat& m);
    static bool meshTriangles(SR3DsceneModel& model, SR3DmeshPool* pool, const CIwFMat& parent,
                              std::vector<float>& triangles, bool zUp, bool normals, bool selectedOnly, bool oneBed,
                              uint32_t bed, uint32_t depth, CIwFVec3 offset);
    static bool triangleMesh(const SR3Dmesh& mesh, const CIwFMat& m, std::vector<float>& triangles, bool zUp,
                             bool normals, CIwFVec3 offset);
    static void triangleMesh2(const SR3Dmesh& mesh, const CIwFMat& m, std::vector<float>& triangles);

    static bool meshTrianglesIndexed(SR3DsceneModel& model, SR3DmeshPool* pool, const CIwFMat& parent,
                                     std::vector<float>& vertices, std::vector<uint32_t>& indices, int& offset,
                                     bool selectedOnly, uint32_t depth);
    static bool triangleMeshIndexed(const SR3Dmesh& mesh, const CIwFMat& m, std::vector<float>& vertices,
                                    std::vector<uint32_t>& indices, int& offset);

    static void mergeMeshes(SR3DsceneModel& model, int& offset, SR3DmeshPool* pool, const CIwFMat& parent,
                            std::vector<CIwFVec3>& vertices, std::vector<CIwFVec3>& normals,
                            std::vector<uint32_t>& indices, bool zUp, bool withNormals, bool selectedOnly,
                            bool oneBed, uint32_t bed, uint32_t depth);
    static void mergeMesh(const SR3Dmesh& mesh, int& offset, const CIwFMat& m, std::vector<CIwFVec3>& vertices,
                          std::vector<CIwFVec3>& normals, std::vector<uint32_t>& indices, bool zUp,
                          bool withNormals);
    // Pool meshes of at most 65,535 vertices each, named "BOOLEAN", from merged lists.
    static void createMeshesFromVerts(SR3DmeshPool* pool, const std::vector<CIwFVec3>& vertices,
                                      const std::vector<uint32_t>& indices, uint32_t colour);

    // Mesh booleans of top-level models: operation 0 union, 1 the first minus the others, 2 the
    // others minus the first, 3 intersection. True when a "BOOLEAN" mesh in `colour` was appended;
    // when the kit refused the operands, `failure` (if given) gets its reason.
    static bool booleanModels(std::vector<SR3DsceneModel>& models, SR3DmeshPool* pool, int operation,
                              uint32_t colour, std::string* failure = nullptr);
    static void createCorkMeshes(SR3DsceneModel& model, SR3DmeshPool* pool, const CIwFMat& parent,
                                 std::vector<CorkTriMeshHolder>& list, float yOffset, float yScale);
    // Welds a soup (nine floats a triangle) for the kit; y becomes y x yScale + yOffset.
    static CorkTriMeshHolder convertToCorkMesh(std::vector<float> soup, float yOffset, float yScale);
    // The kit's result, or a record without triangles when the kit fails; `failure` (if given)
    // then gets the kit's reason.
    static CorkTriMeshHolder booleanPair(const CorkTriMesh& first, const CorkTriMesh& second, int operation,
                                         std::string* failure = nullptr);
    // False when the record has no triangles or the pool cannot take the mesh.
    static bool convertCorktoSR3Dmesh(const CorkTriMesh& record, SR3DmeshPool* pool, uint32_t colour);
    static void model2corktrimesh(const std::vector<CIwFVec3>& vertices, const std::vector<uint32_t>& indices,
                                  CorkTriMeshHolder& record);
    static bool roughlyEquals(float a, float b, float tolerance) { return std::fabs(a - b) < tolerance; }

    // A binary dump of the unflattened tree, for debugging.
    static void dumpTriangles(std::ostream& out, SR3DsceneModel& model, SR3DmeshPool* pool, const CIwFMat& parent,
                              uint32_t depth);
    static void dumpTris(std::ostream& out, const SR3Dmesh& mesh);

    // The most vertices one mesh made from merged lists holds.
    static constexpr uint32_t kMaxMeshVertices = 65535;
};

void dumpMatrix(std::ostream& out, const CIwFMat& m);
