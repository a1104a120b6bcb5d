/*
 * Holds the zero constant and divides a vector by its length.
 */
#include "core/CIwFVec3.h"

const CIwFVec3 CIwFVec3::g_Zero { 0.0f, 0.0f, 0.0f };

void CIwFVec3::Normalise()
{
    const float len = GetLength();
    if (len == 0.0f)
        return;
    x /= len;
    y /= len;
    z /= len;
}
