#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "designformats/trazio/Matrix3x3.h"
#include "designformats/trazio/Parallelogram.h"
#include "designformats/trazio/ShapeProperties.h"
#include "designformats/trazio/editBox.h"
#include "geometry2d/BezierPath.h"

class Shape;

// Action codes: what one walk of the design tree does at every node.
enum DesignAction : int32_t {
    kActionDraw = 0,
    kActionBounds = 1,
    kActionTransformSelected = 2,
    kActionGather = 3,
    kActionDrawSelectedBoxes = 4,
    kActionTouch = 5,
    kActionSelectAll = 6,
    kActionRectangleSelect = 7,
    kActionTouchSelected = 8,
    kActionRestoreSelection = 9,
    kActionRecordSelection = 10,
    kActionHideSelected = 11,
    kActionCount = 12,
    kActionEditBoxTransform = 13,
    kActionStoreLetterOutlines = 14,
    kActionReadLetterOutlines = 15,
    kActionRestoreSelection2 = 16,
    kActionApplyStyle = 17,
    kActionSaveStyles = 18,
    kActionRestoreStyles = 19,
    kActionRecordSelection2 = 20,
    kActionStylePass = 21,
    kActionCollectSelected = 22,
    kActionCollectAll = 23,
};

// The visitor record of the design shape tree: the action code, the matrices and boxes of the
// walk, hit-test state, the selection and style lists, and the outputs of the collecting codes.
class PointAction {
public:
    int32_t action { 0 };
    Matrix3x3 matrix;
    Parallelogram box;
    Parallelogram selectionBox;
    unsigned boxColour { 0xff5555aau };
    ::editBox editBox;
    CIwFMat viewMatrix;
    Matrix3x3 frameMatrix;
    ShapeProperties style;
    unsigned drawColour { 0xff0000ffu };
    int32_t shapeIndex { 0 };
    BezierPath gathered;
    std::string gpglText;
    bool gpglFlags[2] { false, false };
    CIwFVec2 contourTouchPoint;
    CIwFVec2 touchPoint;
    float minDistance { 1e20f };
    Shape* hitShape { nullptr };
    float hitArea { 1e20f };
    bool hit { false };
    bool selectValue { false };
    float touchTolerance { 3.0f };
    std::vector<int32_t> selectionFlags;
    std::vector<ShapeProperties> savedStyles;
    int32_t selectedCount { 0 };
    int32_t shapeCounter { 0 };
    int32_t groupDepth { 0 };
    BezierPath collected;
    std::vector<BezierPath>* output { nullptr };  // not owned; must be set for codes 22 and 23

    PointAction() { reset(true); }

    void reset(bool clearFlags);
    bool touchBBox(const Parallelogram& p) const { return p.pointInside(touchPoint.x, touchPoint.y, touchTolerance); }
    bool touchBBoxes(const Parallelogram& p) const { return box.overlaps(p); }
};
