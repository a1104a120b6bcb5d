#pragma once

#include "core/CIwFMat.h"
#include "model/SR3Dmesh.h"

class CIwMaterial;
class SR3DmeshPool;
class SR3DsceneModel;

// A drawing hook the scene editor attaches to a model (stretch overlays, the water clock): it
// draws before the model draws itself. Shared between copies of the model.
class SR3DsceneModelDisplayObject {
public:
    virtual ~SR3DsceneModelDisplayObject() = default;
    virtual void render(SR3DsceneModel& model, SR3DmeshPool* pool, CIwFMat& world, CIwFMat& view, bool setMaterial,
                        CIwMaterial* material, IwGxPrimType prim, unsigned depth) = 0;
};
