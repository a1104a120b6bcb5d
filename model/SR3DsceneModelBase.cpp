/*
 * Resets a model's common state and passes its placement to the renderer.
 */
#include "model/SR3DsceneModelBase.h"

#include "graphics/SR3D.h"

// angleY, angleZ and box keep their values.
void SR3DsceneModelBase::initBase()
{
    visible = 1;
    selected = 0;
    deleted = 0;
    laiddown = 0;
    packRadius = 0.0f;
    modelMatrix = CIwFMat();
    scale = { 1.0f, 1.0f, 1.0f };
    center = {};
}

void SR3DsceneModelBase::setMatrices(CIwFMat* parent)
{
    const CIwFMat world = parent ? modelMatrix * *parent : modelMatrix;
    SR3D::SetModelMatrix(&world);
}
