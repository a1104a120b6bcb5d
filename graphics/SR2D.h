#pragma once

#include "core/CIwFVec2.h"
#include "graphics/CIwColour.h"

class CIwTexture;
class CIwFMat2D;
class CIw2DImage;
class CIwImage;

// Flat shapes in screen space in one current colour: lines, rectangles, outlines, convex fills,
// arcs and textured rectangles, every vertex at depth -0.9. Under SR3D::SetOrtho() the origin is
// the top-left corner and y grows downwards. All calls share one static vertex buffer, so they
// are not reentrant and belong to the main thread.
namespace SR2D {

// Vertices one call can draw; a closed outline adds one to the points given. Excess points are
// dropped (and logged once).
inline constexpr int kMaxVertices = 31845;

void SetColour(unsigned char r, unsigned char g, unsigned char b);
void SetColour(CIwColour c);
// Alpha scaled by factor (0..1, a widget's opacity), truncated.
void SetColour(CIwColour c, float factor);
CIwColour* GetColour();
void LineWidth(float w);
// Sends the current colour to GL (before drawing a texture in it).
void changeColour();
void init();

inline void SetTransformMatrix(const CIwFMat2D&) {}
inline void SurfaceShow() {}
inline void DrawImage(CIw2DImage*, CIwFVec2, CIwFVec2) {}
inline CIw2DImage* CreateImage(const char*) { return nullptr; }
inline CIw2DImage* CreateImage(CIwImage&) { return nullptr; }

void DrawLine(CIwFVec2 a, CIwFVec2 b);
void DrawRect(CIwFVec2 p, CIwFVec2 s);
void DrawPolygon(const CIwFVec2* pts, int n, bool closed);
void FillRect(CIwFVec2 p, CIwFVec2 s);
// A convex polygon, or one that is a fan from its first point.
void FillPolygon(const CIwFVec2* pts, int n);
// Draws what the vertex buffer holds.
void draw(unsigned int mode, int count);

// Angles in radians, clockwise on screen from straight up; stepped by 0.1 radian, the last point
// exactly on the final angle. The last argument is not used.
void FillArc(CIwFVec2 centre, CIwFVec2 radii, float start, float end, unsigned short segments = 0);
void DrawArc(CIwFVec2 centre, CIwFVec2 radii, float start, float end, unsigned short segments = 0);

// uv: four pairs in the vertex order (p), (p.x, p.y+s.y), (p+s), (p.x+s.x, p.y); null maps the
// whole texture. Nothing is drawn for a texture that is not uploaded.
void DrawTexture(CIwTexture* t, CIwFVec2 p, CIwFVec2 s, const float* uv);

}  // namespace SR2D
