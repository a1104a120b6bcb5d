#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"

class SR3Dmesh;

// Cuts one mesh by a plane into the part below the plane (opposite the normal) and the part above
// it, collects the section where the plane meets the surface, chains it into contours and closes
// both halves with caps tessellated from the closed contours. The knife tool caps the halves; the
// stretch tool leaves them open and takes the section outline instead.
//
// The work is done in the split frame, in which the plane is y = 0: a point's frame y is its signed
// distance from the plane (scaled by the normal's length), its frame x and z are in-plane
// coordinates. The halves come out in the mesh's own coordinates.
//
// The adapters point into the object's own lists, so it is neither copied nor moved.
class SR3DSplit {
public:
    // Appends vertices and indices to lists it does not own. Without welding every vertex added is
    // a new one, so vertex numbers and index positions coincide until a quad is split.
    class MeshAdapter {
    public:
        MeshAdapter() = default;
        MeshAdapter(std::vector<CIwFVec3>* verts, std::vector<uint32_t>* indices, std::vector<CIwFVec3>* norms,
                    bool weld)
            : m_verts(verts), m_indices(indices), m_norms(norms), m_weld(weld) {}

        void addVert(const CIwFVec3& v);
        // The three vertices the other adapter's indices at position .. position + 2 name.
        void addTriangleFrom(const MeshAdapter& other, uint32_t position);
        // Inserts at index position `target` a reference to vertex `source` (a fresh copy of it
        // when not welding).
        void copyVert(uint32_t target, uint32_t source);
        // One flat unit normal per triangle, stored at the normal slots of its corners.
        void calcNormals();

        std::vector<CIwFVec3>& verts() const { return *m_verts; }
        std::vector<uint32_t>& indices() const { return *m_indices; }
        std::vector<CIwFVec3>& norms() const { return *m_norms; }

    private:
        std::vector<CIwFVec3>* m_verts = nullptr;
        std::vector<uint32_t>* m_indices = nullptr;
        std::vector<CIwFVec3>* m_norms = nullptr;
        bool m_weld = false;
    };

    // `modelMatrix` is the mesh's whole mesh-to-world matrix; the plane is given in world
    // coordinates, its normal used as given (not normalised). The mesh is only read, and must
    // outlive the object.
    SR3DSplit(const SR3Dmesh& mesh, CIwFMat modelMatrix, CIwFVec3 planeNormal, CIwFVec3 planePoint);
    SR3DSplit(const SR3DSplit&) = delete;
    SR3DSplit& operator=(const SR3DSplit&) = delete;

    // Distributes the triangles over the halves and chains the section; `withOutline` also builds
    // the outline for the stretch tool. False when either half received no vertex (the plane
    // misses or only touches the mesh) and for a zero normal, which has no plane.
    bool split(bool withOutline);
    // Closes both halves with caps from the closed section contours.
    void closeMeshes();

    // The sign of the point's frame y: -1, 0 (on the plane, within rounding of it) or 1.
    int calcSide(const CIwFVec3& meshPoint) const;
    // One directed edge of a triangle that straddles the plane.
    void processEdge(const CIwFVec3& a, const CIwFVec3& b);
    // How far from the plane, in frame y, a point still counts as on it: rounding in the model
    // matrix and the frame leaves points that lie on the plane a few units in the last place off.
    float onPlaneTolerance() const { return m_onPlane; }
    // Where the edge from the negative-side point q to the positive-side point r meets the plane.
    bool splitEdge(const CIwFVec3& q, const CIwFVec3& r, CIwFVec3& frameResult, CIwFVec3& meshResult) const;
    // Keeps each section segment as (where the boundary passes from the positive to the negative
    // side, where it passes back).
    void addSectionVert(const CIwFVec3& framePoint, bool towardsPositive);
    // Splits the adapter's last four indices (a quad) into two triangles along the shorter diagonal.
    void tessellateQuad(MeshAdapter& adapter);

    static bool equals(const CIwFVec3& a, const CIwFVec3& b);  // x and z within 0.00001
    static bool equals(float a, float b);
    static float proDist(const CIwFVec3& a, const CIwFVec3& b);

    // A plain triangle list of one half (three vertices per triangle, indices 0, 1, 2, ...), with
    // `like`'s name, id type and material, and its box.
    SR3Dmesh negativeMesh(const SR3Dmesh& like) const;
    SR3Dmesh positiveMesh(const SR3Dmesh& like) const;

    bool hasPlane() const { return m_hasPlane; }

    // The part opposite the normal (frame y < 0) and the part the normal points to.
    std::vector<CIwFVec3> negVerts;
    std::vector<uint32_t> negIndices;
    std::vector<CIwFVec3> negNorms;
    std::vector<CIwFVec3> posVerts;
    std::vector<uint32_t> posIndices;
    std::vector<CIwFVec3> posNorms;
    // Frame coordinates, two points per section segment.
    std::vector<CIwFVec3> sectionPoints;
    // Closed contours as x, z pairs of frame coordinates, the first point not repeated.
    std::vector<std::vector<float>> sectionContours;
    // The chained section in mesh coordinates and the point count of each chain (split(true) only).
    std::vector<CIwFVec3> outlinePoints;
    std::vector<int> outlineCounts;

    const CIwFMat& frame() const { return m_frame; }
    const CIwFMat& inverseFrame() const { return m_inverseFrame; }

private:
    // A corner of a triangle being distributed: where it goes in the halves (in mesh coordinates)
    // and its frame point. A corner within the tolerance of the plane is moved onto it: its frame
    // y is exactly 0 and its mesh point is the one the cap will have there.
    struct Corner {
        CIwFVec3 mesh;
        CIwFVec3 frame;
    };
    Corner corner(const CIwFVec3& meshPoint) const;
    float frameY(const CIwFVec3& meshPoint) const { return corner(meshPoint).frame.y; }
    void processEdge(const Corner& a, const Corner& b);
    void distributeTriangle(uint32_t position);
    void chainSection(bool withOutline);
    SR3Dmesh halfMesh(const SR3Dmesh& like, const std::vector<CIwFVec3>& verts, const std::vector<uint32_t>& indices,
                      const std::vector<CIwFVec3>& norms) const;

    const SR3Dmesh& m_mesh;
    MeshAdapter m_source;
    MeshAdapter m_negative { &negVerts, &negIndices, &negNorms, false };
    MeshAdapter m_positive { &posVerts, &posIndices, &posNorms, false };
    CIwFVec3 m_planePoint;
    CIwFVec3 m_planeNormal;
    CIwFMat m_frame;
    CIwFMat m_inverseFrame;
    // Per section segment: an edge lying in the plane, taken from a triangle below it.
    std::vector<bool> m_inPlaneBelow;
    float m_onPlane = 0.0f;
    bool m_hasPlane = false;
};
