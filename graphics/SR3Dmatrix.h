#pragma once

class SR3Dshader;

// Three floats, the vector type of the shader and fixed-function helpers.
struct vec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A 4x4 matrix in GL column-major order, sent to a shader uniform. Angles are radians.
class SR3Dmatrix {
public:
    float matrix[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    int location = -1;

    static void SetRotateX(float* m, float a);
    static void SetRotateY(float* m, float a);
    static void SetRotateZ(float* m, float a);
    // Only the four rotation elements; the rest of m is kept.
    static void SetRotateXbit(float* m, float a);
    static void SetRotateYbit(float* m, float a);
    static void SetRotateZbit(float* m, float a);
    static void SetTranslate(float* m, vec3f t);
    static void Init(float* m, vec3f);
    // A perspective for the current viewport; f is the focal factor.
    static void SetPerspective(float* m, float f, float near, float far);

    // Build the matrix, look the uniform up in the shader's program, send it when found and keep
    // the location either way.
    void SetPerspectiveShader(float f, float near, float far, SR3Dshader& s, const char* uniform);
    void SetTranslateShader(vec3f t, SR3Dshader& s, const char* uniform);
    void SetRotXShader(float a, SR3Dshader& s, const char* uniform);
    void SetRotYShader(float a, SR3Dshader& s, const char* uniform);
    void SetRotZShader(float a, SR3Dshader& s, const char* uniform);
    // Rebuild and send to the kept location.
    void UpdatePerspectiveShader(float f, float near, float far);
    void UpdateTranslateShader(vec3f t);
    void UpdateRotXShader(float a);
    void UpdateRotYShader(float a);
    void UpdateRotZShader(float a);
    void translate(float x, float y, float z);

private:
    void bind(SR3Dshader& s, const char* uniform);
    void send() const;
};
