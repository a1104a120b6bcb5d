/*
 * Builds 4x4 matrices with static functions that write to a caller's array, and sends an object's
 * own matrix to a shader uniform. The Shader methods build, look up the location and send; the
 * Update methods rebuild and reuse that location, so a Shader call comes first. Sending acts on
 * the program in use, which must be the one the location came from.
 */
#include "graphics/SR3Dmatrix.h"

#include <cmath>

#include "graphics/SR3Dshader.h"
#include "graphics/gl.h"

namespace {

void identity(float* m)
{
    // The diagonal elements are 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

}  // namespace

// A positive quarter turn takes +y to +z.
void SR3Dmatrix::SetRotateXbit(float* m, float a)
{
    m[5] = std::cos(a);
    m[6] = std::sin(a);
    m[9] = -std::sin(a);
    m[10] = std::cos(a);
}

// A positive quarter turn takes +x to +z.
void SR3Dmatrix::SetRotateYbit(float* m, float a)
{
    m[0] = std::cos(a);
    m[2] = std::sin(a);
    m[8] = -std::sin(a);
    m[10] = std::cos(a);
}

// A positive quarter turn takes +x to +y.
void SR3Dmatrix::SetRotateZbit(float* m, float a)
{
    m[0] = std::cos(a);
    m[1] = std::sin(a);
    m[4] = -std::sin(a);
    m[5] = std::cos(a);
}

void SR3Dmatrix::SetRotateX(float* m, float a)
{
    identity(m);
    SetRotateXbit(m, a);
}

void SR3Dmatrix::SetRotateY(float* m, float a)
{
    identity(m);
    SetRotateYbit(m, a);
}

void SR3Dmatrix::SetRotateZ(float* m, float a)
{
    identity(m);
    SetRotateZbit(m, a);
}

void SR3Dmatrix::SetTranslate(float* m, vec3f t)
{
    identity(m);
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
}

// The vector is ignored; the result is the identity.
void SR3Dmatrix::Init(float* m, vec3f) { identity(m); }

void SR3Dmatrix::SetPerspective(float* m, float f, float near, float far)
{
    GLint view[4] = { 0, 0, 1, 1 };
    glGetIntegerv(GL_VIEWPORT, view);
    // A zero height becomes 1 to keep the aspect division valid.
    const float w = float(view[2]), h = float(view[3] > 0 ? view[3] : 1);
    const float aspect = w / h;
    const float theta = (h * 0.5f / f) * 0.5f;
    const float g = std::cos(theta) / std::sin(theta);
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = g;
    // The extra aspect factor cancels the viewport's shape, so x and y scale to equal pixels.
    m[5] = aspect * g;
    // Depth from near to far maps to -1..1. With near 1 and far 3 this is 2 and element 14 is -3:
    // depth 1 gives -1, depth 3 gives 3 / 3 = 1. The two planes must differ.
    m[10] = -(near + far) / (near - far);
    // Copies z into w, so visible points have positive z.
    m[11] = 1.0f;
    m[14] = -2.0f * far * near / (far - near);
}

void SR3Dmatrix::bind(SR3Dshader& s, const char* uniform)
{
    location = glGetUniformLocation(s.program, uniform);
    send();
}

void SR3Dmatrix::send() const
{
    // No transpose is needed, as the array is already column-major.
    if (location >= 0)
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

void SR3Dmatrix::SetPerspectiveShader(float f, float near, float far, SR3Dshader& s, const char* uniform)
{
    SetPerspective(matrix, f, near, far);
    bind(s, uniform);
}

void SR3Dmatrix::SetTranslateShader(vec3f t, SR3Dshader& s, const char* uniform)
{
    SetTranslate(matrix, t);
    bind(s, uniform);
}

void SR3Dmatrix::SetRotXShader(float a, SR3Dshader& s, const char* uniform)
{
    SetRotateX(matrix, a);
    bind(s, uniform);
}

void SR3Dmatrix::SetRotYShader(float a, SR3Dshader& s, const char* uniform)
{
    SetRotateY(matrix, a);
    bind(s, uniform);
}

void SR3Dmatrix::SetRotZShader(float a, SR3Dshader& s, const char* uniform)
{
    SetRotateZ(matrix, a);
    bind(s, uniform);
}

void SR3Dmatrix::UpdatePerspectiveShader(float f, float near, float far)
{
    SetPerspective(matrix, f, near, far);
    send();
}

void SR3Dmatrix::UpdateTranslateShader(vec3f t)
{
    SetTranslate(matrix, t);
    send();
}

void SR3Dmatrix::UpdateRotXShader(float a)
{
    SetRotateX(matrix, a);
    send();
}

void SR3Dmatrix::UpdateRotYShader(float a)
{
    SetRotateY(matrix, a);
    send();
}

void SR3Dmatrix::UpdateRotZShader(float a)
{
    SetRotateZ(matrix, a);
    send();
}

// Adds to the translation already held and keeps the rest of the matrix, unlike
// UpdateTranslateShader.
void SR3Dmatrix::translate(float x, float y, float z)
{
    matrix[12] += x;
    matrix[13] += y;
    matrix[14] += z;
    send();
}
