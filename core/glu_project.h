#pragma once

// Single-precision projection helpers on OpenGL-style 4x4 matrices (16 floats, column-major, column vectors),
// following the published gluProject / gluUnProject computations.
namespace glu {

// result = a·b; result must not overlap a or b.
void MultiplyMatrices4by4OpenGL_FLOAT(float* result, const float* a, const float* b);
// result = m·v (four components).
void MultiplyMatrixByVector4by4OpenGL_FLOAT(float* result, const float* m, const float* v);
// Inverts m into out and returns 1; returns 0 and leaves out unwritten when m is singular.
int glhInvertMatrixf2(const float* m, float* out);
// Window coordinates (x, y, depth 0..1) of an object point; 0 (window unwritten) when its eye-space z is 0.
// Assumes a perspective projection: the clip w is taken as −eye z rather than read from the last row.
int Projectf(float x, float y, float z, const float* modelview, const float* projection, const int* viewport,
             float* window);
// Object coordinates of a window point; 0 (outputs unwritten) when projection·modelview is singular or the
// resulting w is 0.
int UnProjectf(float wx, float wy, float wz, const float* modelview, const float* projection, const int* viewport,
               float& ox, float& oy, float& oz);

} // namespace glu
