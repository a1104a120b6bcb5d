#pragma once

#include "core/CIwFVec2.h"

// Rounded rectangles, speech balloons and block arrows as 2D polygons, drawn with SR2D. Points
// are appended to a caller's array with a running count. Angles: the point at angle a around
// centre c with radius r is (c.x + r sin a, c.y - r cos a): 0 points up, growing clockwise.
namespace qshape {

void addPoint(CIwFVec2* pts, int& n, float x, float y);
// count points from startDegrees towards endDegrees (the end itself not included).
void addCorner(CIwFVec2* pts, int& n, int count, float cx, float cy, float startDegrees, float endDegrees,
               float radius);
// 2 + 4 count points: the top edge, then the four corners clockwise from the top right.
void RoundRect(CIwFVec2* pts, int& n, float x, float y, float w, float h, int count, float r);
// Colours packed 0xAABBGGRR. count is at most 124 (the shape is built in 500 points).
void DrawRoundRect(float x, float y, float w, float h, int count, float r, unsigned int fill, unsigned int line,
                   bool shadow, unsigned int shadowColour, float scale);
// A speech balloon whose pointer tip is at (x, y).
void drawBalloon(float x, float y, float w, float h, float r, unsigned int fill, unsigned int line);
// An arrow pointing up inside the box; shaftWidth and headLength are fractions of the box.
void DrawArrow(CIwFVec2 pos, CIwFVec2 size, float shaftWidth, float headLength, unsigned int colour, bool fill);

}  // namespace qshape
