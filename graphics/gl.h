#pragma once

// The one place the drawing layer includes OpenGL from. Debian's libGL exports the shader,
// framebuffer and mipmap entry points directly, so the prototypes are enough: no loader.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
