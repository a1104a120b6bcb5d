#pragma once

#include <string>
#include <vector>

// A GLSL program with named vertex attributes. Main thread, GL context current.
class SR3Dshader {
public:
    unsigned int program = 0;

    // Links the two shaders into a new program, binding each attribute name (white-space
    // separated) to the location of its position in the list. Errors go to `error`.
    bool CreateShaderProgram(unsigned int& vertexShader, unsigned int& fragmentShader, std::string attributes,
                             std::string& error);
    // The shader's name, or 0xFFFFFFFF with `error` set when it does not compile.
    unsigned int loadShaderFile(unsigned int type, const char* path, std::string& error);
    unsigned int loadShaderStr(unsigned int type, std::string source, std::string& error);
    // Binds the texture to `unit` for the sampler uniform; the uniform's location (-1: none).
    int setTexture(unsigned int texture, const char* uniform, unsigned int unit);
};

// The names of a white-space separated list, in order.
std::vector<std::string> getAttribs(std::string s);
