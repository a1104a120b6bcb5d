#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "core/bbox3d.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModel.h"
#include "model/SR3DsceneModelBase.h"
#include "model/touchObject.h"

class CIwMaterial;

// The model list of one scene. A model is known everywhere by its position in `models`:
// picking colours, undo records and undo indices all use it, so deletion only flags a model and
// positions change only when models are appended, purged, replaced or moved.
class SR3DsceneModelGroup : public SR3DsceneModelBase {
public:
    std::vector<SR3DsceneModel> models;
    std::string name;
    std::string description;
    std::string tags;
    CIwFVec3 pivot;

    // Picking colour of model i: (i + 256) with opaque alpha, red in the low byte.
    static uint32_t pickingColour(size_t index) { return uint32_t(index + 256) | 0xff000000u; }
    // The model a read-back picking pixel names, or -1 for the editor's own ids below 256.
    static int modelFromPickingColour(uint32_t packed);

    SR3DsceneModelGroup();

    bool append(SR3DsceneModel& model);
    void clearModels();
    void purgeSceneModels(size_t first);
    void replaceModel(int slot);

    void calcBounds(bool forBed, SR3DmeshPool* pool);
    void calcBoundsFromTVerts(SR3DmeshPool* pool, CIwFMat& parent);
    bbox3d getBBoxSelection();
    bbox3d bedbounds(unsigned bed) const;

    void render(SR3DmeshPool* pool, CIwFMat& view, bool setMaterial, IwGxPrimType prim, bool selectedOnly, bool forBed,
                unsigned bed, int extra);
    // The colour-id picking pass. Lighting, blending, dithering, multisampling and texturing are
    // off while it draws, so every pixel holds an exact id; the caller's state is restored after.
    void renderTouch(SR3DmeshPool* pool, CIwFMat& view, bool forBed, unsigned bed, bool skipSelected);
    void renderBounds(CIwFMat& view);

    unsigned modelCount() const;
    void modelCount(unsigned& meshCount, unsigned& groups, unsigned& texts) const;
    unsigned getSelectedCount() const;
    unsigned getSelectedCount(bool& canUngroup) const;
    unsigned getSelectionInfo(int& textIndex) const;
    int getSelectedModel() const;
    int selectedText() const;
    int getSelectedCountBox(bbox3d& out, unsigned& count);
    int getSelectedBox(bbox3d& out);

    void setSelections(bool select);
    void selectFrom(int first);
    void clearSelections();
    // Selects the models wholly inside the screen rectangle; returns how many models were tested.
    unsigned selectBox(const CIwFVec2& corner1, const CIwFVec2& corner2, const SR3DmeshPool* pool,
                       const CIwFMat& view, bool ortho);
    unsigned selectIntersectingTriangle(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c, bbox3d& out);

    bool findModel(unsigned meshIndex) const;
    int findTab(int tabRef) const;
    int findModelByDisplayObject(SR3DsceneModelDisplayObject* object) const;
    bool touchMesh(CIwFVec2 point, touchObject& hit, int index, SR3DmeshPool* pool, CIwFMat& view, float f);
    CIwFVec3 hitpointTop(CIwFVec3 point, SR3DmeshPool* pool, CIwFMat& view);

    bool mergedTriangleList(SR3DmeshPool* pool, std::vector<float>& triangles, bool zUp, bool normals,
                            bool selectedOnly, bool oneBed, unsigned bed, CIwFVec3 offset);
    void mergeModels(SR3DmeshPool* pool, std::vector<CIwFVec3>& vertices, std::vector<CIwFVec3>& normals,
                     std::vector<unsigned>& indices, bool zUp, bool withNormals, bool selectedOnly, bool oneBed,
                     unsigned bed);
    void mergeSceneModel(SR3DsceneModel& model, SR3DmeshPool* pool, std::vector<float>& triangles);
    void mergeSceneModelIndexed(SR3DsceneModel& model, SR3DmeshPool* pool, std::vector<float>& vertices,
                                std::vector<unsigned>& indices);

private:
    void setPivot();

    std::shared_ptr<CIwMaterial> material;
};

bool ifModelSelected(const SR3DsceneModel& model);
bool ifModelDeleted(const SR3DsceneModel& model);
CIwFVec3 dragScaleOffset(CIwFVec3 delta, CIwFVec3& factor);
