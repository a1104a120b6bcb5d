#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/SR3Dmatrix.h"

// An older fixed-function kit with its own buffers: streams, lines and rectangles, projections,
// a sun light, packed vertex buffers and off-screen rendering with PNG capture. Main thread, GL
// context current.
namespace SDLGL {

inline constexpr unsigned int kIndexCount = 15000;
extern float lverts[5 * 3];
extern uint32_t lindexes[kIndexCount];

void init();
void SetColStream(void* p);
void SetUVStream(void* p);
void SetNormStream(const void* p);
void SetVertStream(void* p);
// Null indices draw from lindexes (at most 15,000).
void DrawPrims(unsigned short mode, void* indices, int count);
void DrawLine(vec3f a, vec3f b);
void DrawRect(vec3f p, vec3f s);
void FillRect(vec3f p, vec3f s);
void SetPerspMul(float factor, float near, float far);
void SetOrtho(float left, float right, float bottom, float top, float near, float far);
// The pixel projection of the current viewport, origin top-left.
void SetOrtho(float near, float far);
// Translation, then rotations about x, y and z in degrees.
void ModelRotateTrans(vec3f rotation, vec3f translation);
void Sunlight(float* position, float* diffuse);
void lightsOn();
void lightsOff();

// Uploads interleaved vertices (position, then normal with flag 1, texture coordinates with flag
// 4, colour with flag 2) and sets the attribute pointers; the buffer name, 0 for no data.
unsigned int uploadVBOpacked(std::vector<float>& data, unsigned int stride, unsigned int flags);
// The attribute offsets uploadVBOpacked uses, in bytes, in attribute order.
std::vector<unsigned int> packedOffsets(unsigned int flags);

// Off-screen 2D drawing: a colour renderbuffer of w x h with the projection origin bottom-left.
void setupOffscreen2Dcontext(unsigned int& framebuffer, unsigned int& renderbuffer, unsigned int w, unsigned int h,
                             float near, float far);
// RGBA pixels, bottom row first; `pixels` must hold w x h entries.
void capture2Dcontext(std::vector<unsigned int>& pixels, unsigned int w, unsigned int h);
void exit2Dcontext(unsigned int& framebuffer, unsigned int& renderbuffer);
// Writes the rows in the order held (a capture is therefore stored upside down); false when the
// file cannot be written.
bool writePNG(const char* path, std::vector<unsigned int>& pixels, unsigned int w, unsigned int h);

}  // namespace SDLGL
