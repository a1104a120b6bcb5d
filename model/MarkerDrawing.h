#pragma once

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"

class snapPoint;

// Bounds boxes and connector markers of the model core, drawn through the graphics layer's
// client arrays. Screen positions are relative to the view centre, y up, as the picking
// projection gives them (factor -800).
namespace MarkerDrawing {

// The twelve edges of the box between two corners, under the current model-view matrix.
void drawWireBox(CIwFVec3 min, CIwFVec3 max);
// Screen x, y relative to the view centre and the camera-space depth.
CIwFVec3 point3D2D(CIwFVec3 p, const CIwFMat& m, bool ortho);
// A disc (solid) or a ring (outline) of radius 8 x size at a screen position in the current
// colour; a point with its box marker set gets a small square beside it.
void drawSnapPoint(const CIwFVec3& screenPoint, const snapPoint& point, float size, bool solid);

}  // namespace MarkerDrawing
