#pragma once

#include <cstdint>

#include <SDL.h>

#include "core/CIwFMat.h"
#include "core/CIwFVec3.h"
#include "graphics/CIwColour.h"

class SDLwindow;
class CIwMaterial;

// The state of the immediate-mode drawing calls. Read directly by callers that need the current
// window's drawable size (for example to turn a top-left rectangle into a bottom-left viewport).
namespace SGVars {
inline constexpr int kIndexCount = 65536;
// Unindexed draws go through this table, so they can draw at most this many vertices.
inline constexpr int kMaxUnindexed = 65535;

extern SDLwindow* Gxwindow;
extern SDL_GLContext Gxcontext;
extern float nearz;
extern float farz;
extern float linewidth;
extern uint32_t lindexes[kIndexCount];  // i for i = 0 .. 65,534; the last entry 0
extern float light_ambient[4];
extern float light_diffuse[4];
extern float gmatrix[16];
extern CIwColour colour;
}  // namespace SGVars

// Fixed-function drawing of the 3D view and of screen-space quads. Main thread only, with the
// GL context of the current window current. The application asks for a legacy (1.0) context,
// so matrix stacks, lights and client arrays are available.
namespace SR3D {

// Sets the GL attributes every later window and context is made with; before any window.
bool Init(unsigned char major, unsigned char minor);
// Opens a window of its own and makes it the current one (without making its context current).
bool Init(const char* title, int width, int height, unsigned int flags);
void InitVars();
bool SetCurrentWindow(SDLwindow* w);
inline void Terminate() {}
int GetScreenWidth();
int GetScreenHeight();
void setViewRect(int x, int y, int w, int h);

// Far plane first. Used by the next SetPerspMul; changes nothing in GL.
void SetFarZNearZ(float far, float near);
// Perspective from a focal length in pixels: a point d in front of the eye and y off the axis
// lands factor·y/d pixels from the viewport centre, whatever the viewport size.
void SetPerspMul(float factor);
void SetOrtho(float left, float right, float bottom, float top, float near, float far);
// Pixel projection of the current window: origin top-left, y downwards.
void SetOrtho();
void Perspective(float fovy, float aspect, float near, float far);
// Replaces the model-view matrix: callers pass the full model × view product.
void SetModelMatrix(const CIwFMat* m);
void convCIwFMat_glMtx(float* out, const CIwFMat* m);
inline void SetViewMatrix(const CIwFMat*) {}
inline CIwFMat GetModelViewClipMatrix() { return CIwFMat(); }
inline void SetZDepthFixed(float) {}

void SetLightType(unsigned int light, unsigned int type);
void SetLightDirn(unsigned int light, CIwFVec3* d);
void SetLightPos(unsigned int light, CIwFVec3* p);
void SetLightCol(unsigned int which, CIwColour* c);
void LightingOn();
void LightingOff();
inline void SetLightCol(unsigned int, unsigned int*) {}
inline void SetFogCol(unsigned int*) {}
inline void SetFogFarZNearZ(float, float) {}
inline void FogOn() {}
inline void LightingSpecular(bool) {}

void SetColClear(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
void Clear(unsigned int mask);
// Clears `mask` within the rectangle (x, y, width, height, from the bottom left) and within the
// scissor box already set, if any: a view clears its own rectangle, never past a clip its window
// drawn in part has set. The scissor is as before afterwards.
void ClearRect(const int rect[4], unsigned int mask);
void Flush();
void SwapBuffers();
void SetMaterial(CIwMaterial* m);

// Client-side arrays, tightly packed. Null disables the array; a draw uses every array that is
// enabled, so a caller that does not feed one disables it. Counts are not used.
void SetColStream(void* p, int count = 0);
void SetUVStream(void* p);
void SetNormStream(const void* p, int count = 0);
inline void SetNormStream(unsigned int) {}
void SetVertStream(const void* p, int count = 0);
void SetVertStreamModelSpace(const void* p, int count = 0);
// Two floats a point in window pixels (origin top-left): the next DrawPrims draws them where they
// lie on the screen, under the pixel projection, whatever projection and model matrix are set.
void SetVertStreamScreenSpace(const void* p, int count = 0);

// indices: unsigned 32-bit; null draws vertices 0 .. count-1 (at most 65,535).
void DrawPrims(unsigned short mode, void* indices, int count);
void DrawPolygon3D(CIwFVec3* points, int n, bool closed);
inline int ClipVec(CIwFVec3) { return 0; }

}  // namespace SR3D

namespace srgx {
void SetColour();
}
