#pragma once

#include "graphics/CIwColour.h"

#include <cstdint>
#include <memory>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "core/bbox3d.h"

class CIwMaterial;
class SRautoshape;
class SR3DmeshPool;
class SR3DsceneModel;
class SR3DsceneModelGroup;
class undoRedoManager;

// A divisor guard: the argument when it is a finite float of at least the smallest normal
// magnitude, else that smallest normal value.
float ebnotZerof(float value);

// The box drawn around a scene's selection with its handles. It knows the selection's bounds and
// frame and turns each step of a handle drag into a move, scale or rotation of the selected
// models, accumulated in the undo manager's working record so that the whole drag is one step.
class editBox3D {
public:
    // The pickable handles, drawn in the picking pass with the id as the red byte; ids from 256
    // on are models.
    enum handleID : uint32_t {
        NONE = 0,
        SCALE_MIN_MIN = 1,  // corners at min y: (min x, min z), (max x, min z), (min x, max z), (max x, max z)
        SCALE_MAX_MIN = 2,
        SCALE_MIN_MAX = 3,
        SCALE_MAX_MAX = 4,
        HEIGHT = 5,
        LIFT = 6,
        CUBE_FIRST = 7,  // the orientation cube's faces, view = id − 6
        CUBE_LAST = 12,
        ROTATE_X = 13,
        ROTATE_Y = 14,
        ROTATE_Z = 15,
        SIDE_MIN_X = 16,
        SIDE_MAX_X = 17,
        SIDE_MIN_Z = 18,
        SIDE_MAX_Z = 19,
        MIRROR_FIRST = 20,  // −x, +x, −z, +z, top, bottom
        MIRROR_LAST = 25,
        ALIGN_FIRST = 26,  // x min, centre, max; then y; then z
        ALIGN_LAST = 34,
    };

    // Which handles the box offers.
    enum handleType : int32_t { SELECT = 0, MIRROR = 1, ALIGN = 2, OUTLINE = 3, HIDDEN = 4 };

    // Cursor kinds for the hovered handle.
    enum cursorKind : int { CURSOR_VERTICAL = 0, CURSOR_DIAGONAL_DOWN = 1, CURSOR_HORIZONTAL = 2,
                            CURSOR_DIAGONAL_UP = 3, CURSOR_KEEP = 4, CURSOR_ROTATE = 5 };

    // For one selected model its mesh box in model coordinates, otherwise the union of the selected
    // models' boxes in scene coordinates.
    bbox3d box;
    // For one model its box scaled by its matrix's scale, otherwise a copy of box.
    bbox3d scaledBox;
    CIwFVec3 centre;  // in scene coordinates; the centre of every rotation
    CIwFVec2 pointer;
    CIwFVec2 lastPointer;
    int32_t modelIndex = -1;  // the single selected model, negative when not exactly one
    uint32_t dragHandle = NONE;
    // The colour of the box outline and of the lift and rotation arrows, and of the thin edge
    // around the arrows that keeps them apart from whatever lies behind (the bed, the window's
    // background); a transparent edge draws none.
    CIwColour handleColour { 0, 0, 0, 255 };
    CIwColour handleEdgeColour { 0, 0, 0, 0 };
    bool singleModel = false;
    CIwFMat matrix;
    int32_t tool = SELECT;  // a handleType
    CIwFVec3 snapAccum;
    float gridStep = 5.0f;
    CIwFVec3 snapLast;
    uint32_t selectedCount = 0;
    // Carries a handle id in its ambient red when a solid box is drawn in the picking pass.
    std::shared_ptr<CIwMaterial> idMaterial;
    float rotAngle = 0.0f;  // snapped angle applied so far in this rotation drag
    float rotAccum = 0.0f;  // raw angle accumulated in this rotation drag
    float rotStep[2] = { 0.017453292f, 0.2617994f };  // 1 degree; 15 degrees with Shift
    CIwFVec3 ringPoint[3];
    CIwFVec3 dragPoint;
    CIwFVec3 lastRingPoint[3];
    CIwFVec3 lastDragPoint;
    SRautoshape& shapes;

    explicit editBox3D(SRautoshape& shapes);
    editBox3D(const editBox3D&) = delete;
    editBox3D& operator=(const editBox3D&) = delete;

    void setBox(SR3DsceneModelGroup& group, bool reset);
    void setToModel(SR3DsceneModel& model);
    void setTool(int32_t type) { tool = type; }

    // A drag of handle h starts at the pointer (relative to the viewport centre, y up): the drag
    // points start there and the snapping and turning of an earlier drag are forgotten.
    void beginDrag(uint32_t h, const CIwFVec2& pointer, const bbox3d& selection, float k, SR3DsceneModelGroup& group,
                   const CIwFMat& view, const CIwFVec3& offset, bool ortho);
    // The drag points of handle h follow a move of the pointer; the points of the step before
    // become the last ones. Each move is followed by its own pointer, so a drag does not depend on
    // how its moves and the frames interleave.
    void follow(uint32_t h, const CIwFVec2& pointer, const bbox3d& selection, float k, SR3DsceneModelGroup& group,
                const CIwFMat& view, const CIwFVec3& offset, bool ortho);
    // One drag step of handle h; gridStep > 0 snaps the movement. Always true.
    bool controls(uint32_t h, CIwFMat& view, SR3DmeshPool* pool, SR3DsceneModelGroup& group, undoRedoManager& undo,
                  float gridStep, bool shift);
    void endDrag();

    void translate(CIwFVec3 delta, SR3DsceneModelGroup& group, undoRedoManager& undo);
    void scale(const CIwFVec3& size, const CIwFVec3& change, const CIwFVec3& pivot, SR3DmeshPool* pool,
               SR3DsceneModelGroup& group, undoRedoManager& undo);
    void scaleAspect(CIwFVec3 delta, CIwFVec3 corner, CIwFVec3 pivot, SR3DmeshPool* pool, SR3DsceneModelGroup& group,
                     undoRedoManager& undo);
    void rotateX(float angle, SR3DsceneModelGroup& group, int index, undoRedoManager& undo, bool shift);
    void rotateY(float angle, SR3DsceneModelGroup& group, int index, undoRedoManager& undo, bool shift);
    void rotateZ(float angle, SR3DsceneModelGroup& group, int index, undoRedoManager& undo, bool shift);
    CIwFVec3 gridSnapping(CIwFVec3 delta);

    CIwFVec3 getSelectionDimensions(SR3DsceneModelGroup& group) const;
    CIwFVec3 getSelectionRotations(SR3DsceneModelGroup& group) const;
    CIwFVec3 getSelectionScales(SR3DsceneModelGroup& group) const;
    // The dimensions are shown, not edited, through the box: this changes nothing.
    void setSelectionDimensions(CIwFVec3, SR3DsceneModelGroup&) {}

    // The cursor kind for dragHandle under the view rotation (y: the turn about the vertical axis).
    int getEditBoxCursor(const CIwFVec3& viewRotation) const;

    // Draws one pass around the selection box: in handle ids when picking, else visibly. k is the
    // overlay's pixel scale; the offset is the view's pan.
    void draw(bbox3d& selection, CIwFVec3 viewRotation, float k, SR3DsceneModelGroup& group, CIwFMat& view,
              CIwFVec2& pointer, CIwFVec3& offset, bool ortho, bool picking, bool shift);
    // A solid box in the picking colour of the id.
    void colbox(uint32_t id, CIwFVec3 a, CIwFVec3 b);

private:
    // What one drawing pass computes first.
    struct DrawFrame {
        float d = 0;  // the view distance (negative)
        float s = 0;  // handle scale
        CIwFMat M;    // the single model's matrix, else identity
        CIwFMat R;    // M's rotation without scale
        CIwFMat V;    // M followed by the view
        bbox3d L;     // the single model's mesh box, else the selection box
        float W = 0, H = 0, D = 0;  // extents of the scaled box turned by R
        float cx = 0, cz = 0, y0 = 0;  // of the selection box
    };
    DrawFrame frameOf(const bbox3d& selection, float k, const SR3DsceneModelGroup& group, const CIwFMat& view,
                      bool ortho) const;
    // Where the pointer meets the drag plane of handle h: into dragPoint, or the ring point of a
    // rotation handle.
    void trackPointer(uint32_t h, const CIwFVec2& pointer, const DrawFrame& f, const CIwFMat& view,
                      const CIwFVec3& offset, bool ortho);
    void drawScaleHandles(bool picking, const DrawFrame& f, CIwFVec2 size, const CIwFMat& view,
                          const CIwFVec3& offset, bool ortho, bool showCorners);
    void drawRotArrows(CIwFVec3 rotation, bool picking, const DrawFrame& f, float size1, float size2, float span,
                       float size4, float e, float a, float step, const CIwFMat& view, const CIwFVec3& offset,
                       bool ortho);
    void drawRing(unsigned short code, CIwFVec3 centre, float r, float a, float step, const CIwFMat& view,
                  const CIwFMat& R, bool ortho) const;
    void drawMirrorArrows(const DrawFrame& f, const CIwFMat& view, bool ortho, bool picking) const;
    void drawAlignButtons(const DrawFrame& f, int quadrant, const CIwFMat& view, bool ortho, bool picking) const;
    void drawShape(const char* name, CIwFVec3 at, unsigned char code, uint32_t id, const DrawFrame& f,
                   const CIwFMat& view, bool ortho, bool picking) const;
    // The single selected model when modelIndex names one of the list, else null.
    const SR3DsceneModel* singleSelected(const SR3DsceneModelGroup& group) const;
    void rotate(int axis, float angle, SR3DsceneModelGroup& group, int index, undoRedoManager& undo, bool shift);
    void rotationStep(uint32_t h, const CIwFMat& frame, SR3DsceneModelGroup& group, undoRedoManager& undo,
                      bool shift);
};
