#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "core/bbox3d.h"
#include "model/SR3Dfootprint.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelBase.h"
#include "model/SR3DsceneModelDisplayObject.h"
#include "model/SR3Dtext.h"
#include "model/snapPoint.h"
#include "model/touchObject.h"

class CIwMaterial;

// One node of a scene's model tree, a plain value: a mesh model (a pool mesh by index), a group
// (children by value) or a text model (letter meshes by value). Copies copy the whole subtree
// but share the pool mesh and the display object.
class SR3DsceneModel : public SR3DsceneModelBase {
public:
    enum Type : int32_t { TYPE_MESH = 0, TYPE_GROUP = 1, TYPE_TEXT = 2, TYPE_DISPLAY = 4 };

    int32_t meshIndex = -1;
    int32_t modelType = TYPE_MESH;
    int32_t tabRef = -1;
    SR3Dmaterial material;
    uint32_t colour = 0xff8c7c16;  // line colour
    uint8_t weldedGroup = 0;
    int32_t bedStatus = 0;  // 0 inside the print area, 1 off the bed, 2 below it or too high
    // The model flags; ModelFlags.h names what each stands for.
    uint8_t fileFlag16 = 0;
    uint8_t fileFlag15 = 0;
    uint8_t kind1SnapPointRead = 0;
    uint8_t fileFlag17 = 1;
    uint8_t kind3SnapPointRead = 0;  // run-time, not stored
    int32_t exportRef = -1;
    int32_t exportChildCount = 0;
    uint8_t defaultPosition = 0;
    uint8_t printable = 1;
    SR3Dtext text;
    bbox3d modelBox;  // local bounds
    std::vector<SR3DsceneModel> children;
    std::vector<snapPoint> snapPoints;
    SR3Dfootprint footprint;  // top view, footprintWidth x footprintHeight cells
    uint32_t footprintWidth = 0;
    uint32_t footprintHeight = 0;
    CIwFMat printMatrix;
    int32_t bedIndex = -1;
    std::shared_ptr<SR3DsceneModelDisplayObject> displayObject;

    SR3DsceneModel() = default;
    SR3DsceneModel(unsigned meshIndex, SR3DmeshPool* pool);
    explicit SR3DsceneModel(std::vector<SR3DsceneModel>& models);

    void init(unsigned meshIndex, unsigned colour);

    // Mesh models.
    void newMesh(unsigned meshIndex, SR3DmeshPool* pool);
    int createUniqueModels(SR3DmeshPool* pool);
    void deleteMeshes(SR3DmeshPool* pool, bool remove);

    // Groups.
    bool newGroup(std::vector<SR3DsceneModel>& models, int tabRef);
    bool addToGroup(std::vector<SR3DsceneModel>& models);
    bool newGroup(SR3DsceneModel& model, int tabRef);
    bool addToGroup(SR3DsceneModel& model);
    // A group of one mesh model per pool mesh first .. end-1; runs of weld-flagged meshes become
    // welded sub-groups unless `insideRun`. Footprints need a current GL context.
    bool newGroup(SR3DmeshPool* pool, int tabRef, unsigned first, unsigned end, unsigned passOn, bool footprints,
                  bool insideRun);

    // Footprints and stacking: a top-view coverage mask at ten pixels per unit, made from `box`.
    // Masks are drawn in software (no GL context needed), so any thread may make them for models
    // it alone holds.
    bool createFootPrint(SR3DmeshPool* pool);
    bool footPrintTouch(unsigned a, unsigned b);
    void stackGroup();
    void arrange(std::vector<SR3DsceneModel*>& out, SR3DmeshPool* pool, CIwFMat& parent);

    // Text: the font file names the font in scene files, the font path is the file opened.
    bool createText(std::string text, std::string fontName, std::string fontFile, std::string fontPath, int style,
                    unsigned colour, int tabRef);

    // Bounds.
    void calcBounds(SR3DmeshPool* pool, const CIwFMat& parent);
    void calcBBoxFromChildren();
    void calcBBoxFromMeshes(SR3DmeshPool* pool, bbox3d& out, const CIwFMat& parent);
    void calcBBoxFromTVerts(SR3DmeshPool* pool, bbox3d& out, const CIwFMat& parent);
    void getRadiusFromTVerts(SR3DmeshPool* pool, const CIwFMat& parent, CIwFVec3 centre, float& radius);
    void getSelectedBBox(bbox3d& out, CIwFMat& parent, bool all, bool usePrintMatrix);
    CIwFVec3 getCentre(SR3DmeshPool* pool, CIwFMat& parent);
    bbox3d getScaleBox() const;

    // Transforms; each but the last four ends by recomputing the bounds.
    void Translate(const CIwFVec3& d);
    void setPosition(const CIwFVec3& p);
    void Rotate(const CIwFMat& r, const CIwFVec3& pivot);
    void Scale(const CIwFVec3& s);
    void Scale(const CIwFMat& m, bool replace);
    void revScale(const CIwFMat& m, bool replace);
    void ScaleFromOrigin(const CIwFVec3& s);
    void floor();
    void TranslateVerts(CIwFVec3 d, SR3DmeshPool* pool, CIwFMat& parent);
    void createPrintMatrix(CIwFVec3 offset);
    void getMeshMatrix(CIwFMat& out, unsigned& meshIndex);
    void getMeshMatrixSub(CIwFMat& parent, CIwFMat& out, unsigned& meshIndex, bool& found);

    // Tree queries.
    bool findModel(int meshIndex) const;
    unsigned groupCount(bool selectedOnly) const;
    int findSnapPoints(std::string& id, SR3DsceneModel*& model, snapPoint*& point);

    // Drawing, picking and box selection.
    void render(SR3DmeshPool* pool, CIwFMat& parent, CIwFMat& view, bool forBed, unsigned bed, bool setMaterial,
                CIwMaterial* material, IwGxPrimType prim, unsigned depth, bool vertexColours = true);
    void renderBounds(CIwFMat& parent);
    void renderSnapPoints(SR3DmeshPool* pool, CIwFMat& parent, CIwFMat& view, bool collect, CIwFVec2& pointer,
                          bool keepScale, int modelIndex, std::vector<snapPoint>& out, CIwMaterial* material,
                          bool noDraw, bool ortho);
    bool touchMesh(CIwFVec2& point, touchObject& touch, SR3DmeshPool* pool, CIwFMat& parent, CIwFMat& view,
                   float scale);
    CIwFVec3 hitpointTop(CIwFVec3 p, SR3DmeshPool* pool, CIwFMat& parent);
    static bool point3dInRect(const CIwFVec2& min, const CIwFVec2& max, const CIwFVec3& p, const CIwFMat& m,
                              bool ortho);
    bool pointsInside2Dbox(const CIwFVec2& min, const CIwFVec2& max, const SR3DmeshPool* pool, const CIwFMat& parent,
                           const CIwFMat& view, bool ortho) const;
    bool bboxInside2Dbox(CIwFVec2 min, CIwFVec2 max, CIwFMat& view, bool ortho);

    bool isGroup() const { return modelType == TYPE_GROUP; }
    bool isText() const { return modelType == TYPE_TEXT; }
    bool hasMesh() const { return modelType == TYPE_MESH && meshIndex >= 0; }

private:
    // The pool mesh of a mesh model, or null when the index is outside the pool.
    SR3Dmesh* poolMesh(SR3DmeshPool* pool) const;
    const SR3Dmesh* poolMesh(const SR3DmeshPool* pool) const;
    // The model's own meshes: its pool mesh or its letters; children are the caller's to walk.
    template <class F>
    void forEachOwnMesh(SR3DmeshPool* pool, F&& f) const
    {
        if (modelType == TYPE_MESH) {
            if (const SR3Dmesh* mesh = poolMesh(pool))
                f(*mesh);
        } else if (modelType == TYPE_TEXT) {
            for (const SR3Dmesh& letter : text.letters)
                f(letter);
        }
    }
};

// A random opaque colour, each channel 50..255.
unsigned randcol();
