#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "core/bbox3d.h"
#include "model/SR3Dmesh.h"
#include "model/SR3DsceneModel.h"
#include "model/SR3DsceneModelDisplayObject.h"

class SRautoshape;
class SRscene;

// The stretch tool's state of one scene: the plane of the cut, how far the far side is moved along its
// normal, the box of the models taking part and the selection at the cut (for commit and cancel).
class StretchToolGeometry {
public:
    float distance = 0.0f;
    CIwFVec3 offset;  // distance × normal
    // Set to 2 by every change of the distance; while not 0 the previews recompute their strip ends.
    int32_t changeCounter = 0;
    CIwFVec3 normal;
    // A direction lying in the cut plane: the pointer is dragged on the plane with this normal, so
    // its moves run along the stretch normal.
    CIwFVec3 inPlaneDirection;
    bbox3d box;
    std::vector<bool> savedSelection;
    SRautoshape* shapes = nullptr;

    explicit StretchToolGeometry(SRautoshape& handleShapes) : shapes(&handleShapes) {}

    // A new plane: distance and offset back to zero.
    void setPlane(const CIwFVec3& n);
    void setDistance(float d);
    void incrementDistance(float step);
    // Adds the part of the pointer's movement that runs along the normal.
    void drag(CIwFVec3 delta);
    void touchStart() {}
    // The stretch arrow at `point` (viewport pixels from the centre) in the overlay projection.
    void render(SRscene* scene, const CIwFVec2& point) const;
    // The arrow's rotation: the shape's y axis turned onto the normal, scaled by 5.
    CIwFMat arrowRotation() const;
};

// The second half of a cut mesh during a stretch, carried by the model of its first half, and the
// strip that bridges the gap between the two along the section contour.
class StretchToolMeshDisplayObject : public SR3DsceneModelDisplayObject {
public:
    SR3Dmesh mesh;
    std::vector<CIwFVec3> stripPositions;
    std::vector<uint32_t> stripIndices;
    std::vector<CIwFVec3> stripNormals;
    const StretchToolGeometry* geometry = nullptr;
    // Wire-frame lines of the strip, built on first use.
    std::vector<uint32_t> lineIndices;

    // `contourPoints` holds the section contours one after another in the mesh's own coordinates,
    // each closed by repeating its first point; `contourSizes` their point counts.
    StretchToolMeshDisplayObject(const StretchToolGeometry& geometry, SR3Dmesh&& half,
                                 const std::vector<CIwFVec3>& contourPoints, const std::vector<unsigned>& contourSizes);

    void addExtVert(unsigned index, const CIwFVec3& position, const CIwFVec3& normal);
    // Moves the strip's far ends to the contour moved by `d` (the model's own frame).
    void placeFarEnds(const CIwFVec3& d);
    void render(SR3DsceneModel& model, SR3DmeshPool* pool, CIwFMat& modelTransform, CIwFMat& view, bool setMaterial,
                CIwMaterial* material, IwGxPrimType prim, unsigned depth) override;

private:
    // The number of contour edges.
    uint32_t edgeCount = 0;
    // The offset the far ends were last placed at.
    CIwFVec3 farOffset;
};

// The models and letters wholly on the far side of a stretch cut, carried by the preview group that
// holds the near side; they follow the stretch distance.
class StretchToolGroupDisplayObject : public SR3DsceneModelDisplayObject {
public:
    std::vector<SR3DsceneModel> wholeModels;
    // The top-level preview group counts the geometry's change counter down once per frame.
    StretchToolGeometry* geometry = nullptr;

    explicit StretchToolGroupDisplayObject(StretchToolGeometry& g) : geometry(&g) {}
    void render(SR3DsceneModel& model, SR3DmeshPool* pool, CIwFMat& modelTransform, CIwFMat& view, bool setMaterial,
                CIwMaterial* material, IwGxPrimType prim, unsigned depth) override;
};

// A world direction taken into the frame of a model placed by `m` (its inverse linear part, so a
// scaled model moves by the same world distance).
CIwFVec3 stretchIntoFrame(const CIwFMat& m, const CIwFVec3& v);
