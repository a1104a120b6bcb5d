#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "core/SR3DdirectionVector.h"
#include "core/bbox3d.h"
#include "model/SR3Dmaterial.h"
#include "model/SR3DmeshBuffers.h"
#include "model/SR3DmeshWinding.h"
#include "model/touchObject.h"

// GL primitive modes as the drawing layer takes them.
enum IwGxPrimType : uint32_t { IW_GX_LINE_LIST = 1, IW_GX_TRI_LIST = 4 };

// The geometry of a mesh: positions, per-vertex normals and triangle corners as index triples.
class SR3DmeshBasic {
public:
    uint32_t primType = IW_GX_TRI_LIST;
    uint32_t drawCount = 0;  // entries of `indices` drawn
    uint64_t modelId = 0;
    std::vector<CIwFVec3> verts;
    std::vector<CIwFVec3> norms;  // addressed by vertex index
    std::vector<uint32_t> indices;

    void addVert(float x, float y, float z) { verts.emplace_back(x, y, z); }
    void addNorm(float x, float y, float z) { norms.emplace_back(x, y, z); }
    void addVertNorm(const CIwFVec3& v, const CIwFVec3& n) { verts.push_back(v); norms.push_back(n); }

    // Draws with the own primitive kind and normals only; no empty check and no flush.
    void renderSub();
    // Whole index triples that can be drawn: drawCount, never past the index list.
    uint32_t safeDrawCount() const;
};

// One mesh of the mesh pool, held and copied by value (copies share nothing).
class SR3Dmesh : public SR3DmeshBasic {
public:
    // Where a mesh came from; stored with it in the native scene file.
    enum ID_TYPES : uint32_t {
        ID_CUBOID = 0, ID_CYLINDER = 1, ID_SPHERE = 2, ID_SPRING = 3, ID_CONE = 4, ID_TRUNCATED_CONE = 5,
        ID_WEDGE = 6, ID_TUBE = 9, ID_TORUS = 10, ID_FROM_VERTS = 11, ID_STL = 13, ID_3MF = 15, ID_PLY = 16,
        ID_BOOLEAN = 17, ID_PYRAMID = 18, ID_IMAGE_FLAT = 19, ID_IMAGE_RELIEF = 20, ID_IMAGE_TUBE = 21
    };

    std::string name;
    uint32_t idType = 0;
    bbox3d box;
    SR3Dmaterial material;
    std::vector<CIwFVec2> uvs;
    std::vector<uint32_t> colours;  // packed, one per vertex
    std::vector<uint32_t> edges;    // wireframe line list, built by the first wireframe draw
    int32_t edgeCount = 0;
    int32_t exportIndex = -1;
    bool welded = false;
    bool support = false;

    SR3Dmesh() { init("", 0, 0xff808080); }
    SR3Dmesh(const std::string& meshName, unsigned type, unsigned colour) { init(meshName, type, colour); }

    void init(const std::string& meshName, unsigned type, unsigned colour);
    // Empties the geometry but keeps the pool slot usable: material, primitive and model id stay.
    void reset();

    void addUV(const CIwFVec2& uv) { uvs.push_back(uv); }
    void addUV(float u, float v) { uvs.emplace_back(u, v); }

    void translateVerts(CIwFVec3 offset);
    void scaleVerts(CIwFVec3 factors);
    // Flat normals, last triangle wins; one normal per vertex at least.
    void calcNormals();

    // Draws the mesh: 1 draws the wireframe, any other kind the triangles. Material and model
    // matrix are the caller's. Without vertex colours the current colour alone colours the mesh
    // (the picking pass needs its id colour exact). With a GL context current the arrays are drawn
    // from GL buffers (`renderVBO`), uploaded once per change; otherwise, and while draws are
    // recorded, from client arrays.
    void render(IwGxPrimType kind, bool vertexColours = true);
    // The buffer draw of `render`; false (nothing drawn) when the buffers cannot be used here.
    bool renderVBO(IwGxPrimType kind, bool vertexColours = true);
    // Every in-place change of verts, norms, uvs, colours or indices of a mesh that may have been
    // drawn is announced here (the member functions below do it themselves); a change of an
    // array's size or storage is noticed without it. Index changes also drop the wireframe edges.
    void arraysChanged(unsigned streams = SR3DmeshBuffers::ALL);
    // How many in-place changes were announced: a picture drawn at another count is out of date.
    uint64_t arrayChanges() const { return changesAnnounced; }
    // Gives the drawing buffers up (the mesh uploads again when next drawn).
    void releaseBuffers() { buffers.release(); }

    // Picks the nearest triangle under the point; true when the record holds a hit.
    bool touchMesh(CIwFVec2& point, touchObject& touch, CIwFMat& model, CIwFMat& view, float scale);
    // Sculpt brush: pushes the vertices within the radius along the brush direction with a
    // linear fall-off, saving each vertex's position on its first touch of the stroke.
    void magnet(const SR3DdirectionVector& brush, CIwFMat& model, float radius, float strength, bool unused,
                std::vector<bool>& touched, std::vector<uint32_t>& touchedIndices,
                std::vector<CIwFVec3>& savedPositions);
    // Exchanges the listed vertices with the listed positions (its own inverse).
    void swapVertsByIndex(const std::vector<uint32_t>& list, std::vector<CIwFVec3>& positions);
    void translateVertsByIndexNeg(const std::vector<uint32_t>& list, const std::vector<CIwFVec3>& offsets);
    // Merges exactly equal vertices of a mesh with one vertex per triangle corner.
    void removeDuplicateVerts();
    SR3Dmesh invertedMesh(float offset) const;

private:
    void buildEdges(uint32_t count);
    void renderClientArrays(IwGxPrimType kind, uint32_t count, bool vertexColours);
    // Turns culling of the triangles facing away from the eye on for this draw when it cannot change
    // the picture (see SR3DmeshWinding), keeping the cull mode it replaced in previousCullMode; false
    // when it left the state alone.
    bool cullHiddenFaces(uint32_t count, int& previousCullMode);

    SR3DmeshBuffers buffers;
    SR3DmeshWinding winding;
    uint64_t changesAnnounced = 0;
};
