/*
 * Defines the shared zero vector and in-place scaling to unit length.
 */
#include "core/CIwFVec2.h"

const CIwFVec2 CIwFVec2::g_Zero { 0.0f, 0.0f };

void CIwFVec2::Normalise()
{
    const float len = GetLength();
    if (len == 0.0f)
        return;
    x /= len;
    y /= len;
}
