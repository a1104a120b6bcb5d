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
class LinearPath;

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
    // The same for a model the caller is done with: it is moved in, its parts and footprints with
    // it, instead of copied.
    bool append(SR3DsceneModel&& model);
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

    // Cuts the models of one print bed that lie inside the print area into layers `thickness`
    // apart and traces each layer's outlines (pixel coordinates of the raster slicer). The layers
    // go to `layers` when given. The matrix is not read.
    void slice(float thickness, SR3DmeshPool* pool, CIwFMat& matrix, unsigned bed,
               std::vector<LinearPath>* layers = nullptr);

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

    // Editing the selection: the selected, non-deleted top-level models in list order, hidden ones
    // included. Transforms rebuild `box` from the models they moved.
    void deleteSelections(std::vector<SR3DsceneModel>* removed, bool purge);
    bool copySelections(SR3DmeshPool* pool, std::vector<SR3DsceneModel>& clipboard);
    bool pasteSelections(std::vector<SR3DsceneModel>& clipboard, CIwFVec3 offset);
    bool duplicateSelections(SR3DmeshPool* pool, CIwFVec3 offset);
    bool translateSelections(CIwFVec3 delta, CIwFVec3 point, float range);
    void translateSelectionSub(CIwFVec3 delta);
    void centreSelection(CIwFVec3 offset);
    void rotateSelectionsX(float angle, CIwFVec3 centre);
    void rotateSelectionsY(float angle, CIwFVec3 centre);
    void rotateSelectionsZ(float angle, CIwFVec3 centre);
    void rotateSelections(CIwFMat& rotation, int index, CIwFVec3 centre);
    void rotateSelectionsAbs(signed char axis, float angle, CIwFVec3 centre);
    void transformLocalSels(CIwFMat& m);
    void transformViewSels(CIwFMat& m);
    void mirrorSelections(CIwFVec3 factors, CIwFVec3 centre);
    void scaleSelections(CIwFVec3 factors, CIwFVec3 centre, SR3DmeshPool* pool, bool absolute);
    void floorSelections(SR3DmeshPool* pool);
    void stackGroup();
    void getModelColours(SR3DsceneModel& model, std::vector<unsigned>& out);
    void getSelectedModelColours(std::vector<unsigned>& out);
    void setModelColours(SR3DsceneModel& model, std::vector<unsigned>& in, unsigned& next);
    void setSelectedModelColours(std::vector<unsigned>& in);
    void changeSelectedModelColour(SR3DsceneModel& model, unsigned colour);
    void changeSelectedColour(unsigned colour);
    void changeSelectedColour2(unsigned first, unsigned others);
    void changeSelectedText(unsigned, SR3Dtext&) {}

    // Connectors: lookups by uniqueId, id regeneration, pairing while dragging and mating.
    int findSnapObjects(std::string& id, SR3DsceneModel*& model, snapPoint*& point, bool selectedOnly);
    int findSnapModelRef(std::string& id);
    snapPoint* findSnapPoint(std::string& id);
    SR3DsceneModel* findSnapModel(std::string& id);
    void findSnapRefs(snapPoint& a, snapPoint& b, int& bPosition, int& aPosition);
    void findSnapPtrs(snapPoint& a, snapPoint& b, SR3DsceneModel*, snapPoint*, SR3DsceneModel*, snapPoint*);
    void regenerateSnapIDs(bool selectedOnly);
    void regenerateSnapIDsub(SR3DsceneModel& model, bool selectedOnly);
    void renderSnapPoints(SR3DmeshPool* pool, CIwFMat& view, float viewScale, bool collect, CIwFVec2 pointer,
                          bool keepScale, snapPoint& moving, snapPoint& target, CIwMaterial* material, bool noDraw,
                          bool ortho);
    void renderSnapPointsSub(SR3DsceneModel& model, SR3DmeshPool* pool, CIwFMat parent, CIwFMat& view, bool collect,
                             CIwFVec2& pointer, bool keepScale, int code, std::vector<snapPoint>& candidates,
                             CIwMaterial* material, bool noDraw, bool ortho);
    // Whether a moving and a fixed connector may mate while `selectedCount` models are dragged.
    static bool snapPairAllowed(const snapPoint& moving, const snapPoint& fixed, unsigned selectedCount);
    void snapSelections(snapPoint& moving, snapPoint& target, bool noCheck);
    void setTransforms(CIwFMat& a, CIwFMat& b, bool keepScale);
    CIwFMat snapChildToParent(SR3DsceneModel* parent, snapPoint* parentPoint, SR3DsceneModel* child,
                              snapPoint* childPoint, CIwFMat& parentMatrix);
    void undoSnapWeld(int first, int second, int result, bool welded);
    void newtouch(unsigned index);
    void selectChildSnapObjects();
    void clearAttachedSnaps(size_t index);

    // Grouping and boolean requests. Sources are soft-deleted, results appended at the end;
    // addToGroup and removeFromGroup, the undo moves, are the only ones that shift positions.
    void groupSelections(unsigned tabRef);
    void groupSecondaries();
    int ungroupSelections(SR3DmeshPool* pool);
    void ungroupText(SR3DmeshPool* pool, SR3DsceneModel& text);
    int addToGroup(unsigned groupPosition, unsigned modelPosition);
    void removeFromGroup(unsigned groupPosition, unsigned childIndex, unsigned position);
    bool boolSelections(SR3DmeshPool* pool, int operation, unsigned colour);

    // What undo and redo capture and restore. Value lists run over the selected, non-deleted
    // models in list order, so a capture and its restore must see the same selection.
    void getSelections(std::vector<bool>& bits);
    void setUndoSelections(std::vector<bool>& bits);
    void undoDelete(bool deleted);
    void undoGroup(std::vector<bool>& sources, bool restore);
    void undoUngroup(std::vector<bool>& first, std::vector<bool>& second, bool flag);
    void getMatrices(std::vector<CIwFMat>& out);
    void getMatricesSelected(std::vector<CIwFMat>& out);
    void setMatrices(const std::vector<CIwFMat>& in);
    void setMatricesSelected(const std::vector<CIwFMat>& in);
    void getTranslationsSelected(std::vector<CIwFVec3>& out);
    void unTranslateSelected(const std::vector<CIwFVec3>& in);
    void getMaterialsSelected(std::vector<SR3Dmaterial>& out);
    void getMaterialsSelectedSub(SR3DsceneModel& model, std::vector<SR3Dmaterial>& out);
    void setUndoMaterials(std::vector<SR3Dmaterial>& in);
    void setUndoMaterialsSub(SR3DsceneModel& model, std::vector<SR3Dmaterial>& in, unsigned& counter);

private:
    void setPivot();

    std::shared_ptr<CIwMaterial> material;
};

bool ifModelSelected(const SR3DsceneModel& model);
bool ifModelDeleted(const SR3DsceneModel& model);
CIwFVec3 dragScaleOffset(CIwFVec3 delta, CIwFVec3& factor);
