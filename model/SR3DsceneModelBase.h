#pragma once

#include <cstdint>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"
#include "core/bbox3d.h"

// What a scene model and the model list of a scene have in common: flags, placement and box.
class SR3DsceneModelBase {
public:
    uint8_t visible = 1;
    uint8_t selected = 0;
    uint8_t deleted = 0;  // soft deletion: the model stays in its list until purged
    uint8_t laiddown = 0;
    float packRadius = 0.0f;
    CIwFMat modelMatrix;  // own space to parent space
    CIwFVec3 reservedVector;
    float angleY = 0.0f;
    float angleZ = 0.0f;
    CIwFVec3 scale { 1.0f, 1.0f, 1.0f };
    CIwFVec3 center;  // a group's pivot: centre x, bottom y, centre z of its box
    uint32_t reservedQuad[4] = { 0, 0, 0, 0 };
    bbox3d box;  // in the parent's space

    void initBase();
    // Loads modelMatrix·parent as the drawing model matrix.
    void setMatrices(CIwFMat* parent);

    bool isShown() const { return visible && !deleted; }
};
