/*
 * Sends one light record through SR3D, where call order decides which stored colours GL receives.
 */
#include "graphics/SR3Dlight.h"

#include "graphics/SR3D.h"

void SR3Dlight::enable()
{
    SR3D::SetLightType(0, 0);
    SR3D::SetLightType(1, 1);
    SR3D::SetLightCol(0, &ambient);
    SR3D::SetLightCol(1, &diffuse);
    SR3D::SetLightPos(1, &position);
    SR3D::SetLightDirn(1, &direction);
}
