/*
 * Carries points from object space to window space and back, with matrix element (row r, column c)
 * at index 4c + r. The forward path applies modelview, then projection, then the divide by w and
 * the viewport scaling. The way back multiplies both matrices into one, inverts it and takes those
 * steps in reverse. No state is kept between calls.
 */
#include "core/glu_project.h"

#include "core/invert4x4.h"

namespace glu {

void MultiplyMatrices4by4OpenGL_FLOAT(float* result, const float* a, const float* b)
{
    for (int i = 0; i < 4; ++i)
        for (int r = 0; r < 4; ++r)
            result[4 * i + r] = a[r] * b[4 * i] + a[4 + r] * b[4 * i + 1] + a[8 + r] * b[4 * i + 2]
                + a[12 + r] * b[4 * i + 3];
}

void MultiplyMatrixByVector4by4OpenGL_FLOAT(float* result, const float* m, const float* v)
{
    for (int r = 0; r < 4; ++r)
        result[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
}

int glhInvertMatrixf2(const float* m, float* out)
{
    // invert4x4 takes rows, so the columns are transposed here and again on the way out.
    float rows[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r][c] = m[4 * c + r];
    float inv[4][4];
    if (!invert4x4(rows, inv))
        return 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * c + r] = inv[r][c];
    return 1;
}

int Projectf(float x, float y, float z, const float* modelview, const float* projection, const int* viewport,
             float* window)
{
    const float obj[4] = { x, y, z, 1.0f };
    float e[4];
    MultiplyMatrixByVector4by4OpenGL_FLOAT(e, modelview, obj);
    if (e[2] == 0.0f)
        return 0;
    float c[4];
    MultiplyMatrixByVector4by4OpenGL_FLOAT(c, projection, e);
    const float w = -e[2];
    // With viewport {0, 0, 800, 600}, c[0] / w = 0.5 gives 800 * 0.75 = 600.
    window[0] = viewport[0] + viewport[2] * (c[0] / w * 0.5f + 0.5f);
    window[1] = viewport[1] + viewport[3] * (c[1] / w * 0.5f + 0.5f);
    window[2] = (c[2] / w + 1.0f) * 0.5f;
    return 1;
}

int UnProjectf(float wx, float wy, float wz, const float* modelview, const float* projection, const int* viewport,
               float& ox, float& oy, float& oz)
{
    float A[16], inverse[16];
    MultiplyMatrices4by4OpenGL_FLOAT(A, projection, modelview);
    if (!glhInvertMatrixf2(A, inverse))
        return 0;
    // The viewport mapping undone: for width 800, wx = 600 gives 600 / 800 * 2 - 1 = 0.5.
    const float in[4] = {
        (wx - viewport[0]) / viewport[2] * 2.0f - 1.0f,
        (wy - viewport[1]) / viewport[3] * 2.0f - 1.0f,
        2.0f * wz - 1.0f,
        1.0f,
    };
    float out[4];
    MultiplyMatrixByVector4by4OpenGL_FLOAT(out, inverse, in);
    if (out[3] == 0.0f)
        return 0;
    ox = out[0] / out[3];
    oy = out[1] / out[3];
    oz = out[2] / out[3];
    return 1;
}

} // namespace glu
