/*
 * Compiles shader sources, links two shaders into a program and binds textures to its samplers.
 * loadShaderFile or loadShaderStr yields the shader names that CreateShaderProgram takes, and
 * setTexture then relies on the linked program. Failures come back through the error string along
 * with the return value.
 */
#include "graphics/SR3Dshader.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "graphics/gl.h"

namespace {

// The info log of a shader or program, through its own pair of GL calls.
template <typename GetIv, typename GetLog>
std::string infoLog(GLuint name, GetIv getIv, GetLog getLog)
{
    GLint length = 0;
    getIv(name, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminator and is 0 without a log; one byte at least keeps
    // the buffer valid.
    std::string log(size_t(std::max(length, 1)), '\0');
    getLog(name, GLsizei(log.size()), nullptr, log.data());
    // Drops the terminator and any unused tail.
    log.resize(std::strlen(log.c_str()));
    return log;
}

}  // namespace

// Splits on whitespace, so repeated blanks yield no empty names.
std::vector<std::string> getAttribs(std::string s)
{
    std::istringstream in(s);
    std::vector<std::string> names;
    std::string name;
    while (in >> name)
        names.push_back(name);
    return names;
}

bool SR3Dshader::CreateShaderProgram(unsigned int& vertexShader, unsigned int& fragmentShader, std::string attributes,
                                     std::string& error)
{
    program = glCreateProgram();
    if (program == 0) {
        error = "Could not create shader program";
        return false;
    }
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    const std::vector<std::string> names = getAttribs(attributes);
    // Position in the list becomes the attribute location: "pos uv" binds pos to 0 and uv to 1.
    // Bindings take effect only at linking, so they precede it.
    for (size_t i = 0; i < names.size(); ++i)
        glBindAttribLocation(program, GLuint(i), names[i].c_str());
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE) {
        SDL_Log("Shader linked sucessfully!");
        // Detaching does not delete: both shaders remain the caller's to release, after a failed
        // link as well.
        glDetachShader(program, vertexShader);
        glDetachShader(program, fragmentShader);
        SDL_Log("Shader program %d\n", int(program));
        // Reading the error also clears it, so a later check will not see it.
        SDL_Log("glError: %d\n", int(glGetError()));
        return true;
    }
    error = "Shader linker failure: " + infoLog(program, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(program);
    // Zero marks that no program is held.
    program = 0;
    return false;
}

unsigned int SR3Dshader::loadShaderFile(unsigned int type, const char* path, std::string& error)
{
    // A null path or a file that cannot be opened gives empty text, which goes to the compiler
    // like any other source.
    std::ifstream in(path ? path : "", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return loadShaderStr(type, text, error);
}

unsigned int SR3Dshader::loadShaderStr(unsigned int type, std::string source, std::string& error)
{
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    // GL copies the text during this call; null lengths mean it ends at its terminator.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE) {
        SDL_Log("Shader compiled sucessfully!");
        return shader;
    }
    error = "Compile failure in shader: " + infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(shader);
    // Failure is all bits set, not 0, so callers must compare with this value.
    return 0xFFFFFFFFu;
}

// The program must be in use, because glUniform1i writes to the current one. The chosen unit stays
// active afterwards. When the uniform is not found, nothing is bound and -1 is returned.
int SR3Dshader::setTexture(unsigned int texture, const char* uniform, unsigned int unit)
{
    const GLint location = glGetUniformLocation(program, uniform);
    if (location >= 0) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(location, GLint(unit));
    }
    return location;
}
