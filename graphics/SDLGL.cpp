/*
 * Draws lines, rectangles and indexed vertex streams with fixed-function GL, sets projections and
 * a light, and renders off screen to a PNG. Line and rectangle calls overwrite the shared lverts
 * array and draw from it at once, while DrawPrims uses whatever vertex arrays are current. A
 * capture runs setupOffscreen2Dcontext, drawing, capture2Dcontext and exit2Dcontext in that order;
 * writePNG needs only the pixels.
 */
#include "graphics/SDLGL.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "graphics/SR3D.h"
#include "graphics/gl.h"

namespace SDLGL {

float lverts[5 * 3] = {};
// Entry i holds i, so vertices are taken in stream order. A filled table ends in 14,999, so 0
// there means not filled yet.
uint32_t lindexes[kIndexCount] = {};

void init()
{
    for (uint32_t i = 0; i < kIndexCount; ++i)
        lindexes[i] = i;
}

void SetColStream(void* p) { SR3D::SetColStream(p); }
void SetUVStream(void* p) { SR3D::SetUVStream(p); }
void SetNormStream(const void* p) { SR3D::SetNormStream(p); }
void SetVertStream(void* p) { SR3D::SetVertStream(p); }

// Indices passed in must be 32-bit. The limit applies to the shared table alone: 20,000 with null
// indices draws 15,000.
void DrawPrims(unsigned short mode, void* indices, int count)
{
    if (count <= 0)
        return;
    if (!indices) {
        // The table is filled on first use, so a draw before init() still indexes correctly.
        if (lindexes[kIndexCount - 1] == 0)
            init();
        count = std::min(count, int(kIndexCount));
        indices = lindexes;
    }
    glDrawElements(mode, count, GL_UNSIGNED_INT, indices);
}

namespace {

void drawLverts(unsigned mode, int n)
{
    glVertexPointer(3, GL_FLOAT, 0, lverts);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDrawArrays(mode, 0, n);
}

void setVert(int i, float x, float y, float z)
{
    lverts[3 * i] = x;
    lverts[3 * i + 1] = y;
    lverts[3 * i + 2] = z;
}

// Walks the outline and ends on the first corner again. A line strip takes all five vertices to
// close the shape, a quad only the first four.
void rectVerts(vec3f p, vec3f s)
{
    setVert(0, p.x, p.y, p.z);
    setVert(1, p.x + s.x, p.y, p.z);
    setVert(2, p.x + s.x, p.y + s.y, p.z + s.z);
    setVert(3, p.x, p.y + s.y, p.z);
    setVert(4, p.x, p.y, p.z);
}

}  // namespace

void DrawLine(vec3f a, vec3f b)
{
    setVert(0, a.x, a.y, a.z);
    setVert(1, b.x, b.y, b.z);
    drawLverts(GL_LINE_STRIP, 2);
}

void DrawRect(vec3f p, vec3f s)
{
    rectVerts(p, s);
    drawLverts(GL_LINE_STRIP, 5);
}

void FillRect(vec3f p, vec3f s)
{
    rectVerts(p, s);
    drawLverts(GL_QUADS, 4);
}

// The factor acts as a focal length in pixels. On an 800 x 600 viewport with factor 600 and near
// 1, top is 0.5, so at depth 600 one unit covers one pixel. An empty viewport or zero factor
// leaves the identity instead of dividing by zero.
void SetPerspMul(float factor, float near, float far)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    GLint view[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, view);
    if (view[3] > 0 && factor != 0.0f) {
        const float top = float(view[3]) * 0.5f / factor * near;
        const float aspect = float(view[2]) / float(view[3]);
        glFrustum(-aspect * top, aspect * top, -top, top, near, far);
    }
}

void SetOrtho(float left, float right, float bottom, float top, float near, float far)
{
    SR3D::SetOrtho(left, right, bottom, top, near, far);
}

void SetOrtho(float near, float far)
{
    GLint view[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, view);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, view[2], view[3], 0, near, far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// GL applies the last matrix call to a vertex first, so a vertex turns about z, then y, then x,
// and is moved last.
void ModelRotateTrans(vec3f rotation, vec3f translation)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(translation.x, translation.y, translation.z);
    glRotatef(rotation.x, 1, 0, 0);
    glRotatef(rotation.y, 0, 1, 0);
    glRotatef(rotation.z, 0, 0, 1);
}

void Sunlight(float* position, float* diffuse)
{
    const float ambient[4] = { 0, 0, 0, 1 };
    const float specular[4] = { 0.8f, 0.8f, 0.8f, 1 };
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    // GL transforms the position by the modelview matrix current at this call, so the view must be
    // set before.
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

void lightsOn() { SR3D::LightingOn(); }
void lightsOff() { SR3D::LightingOff(); }

// Flags 7 give 0, 12, 24 and 36: texture coordinates fill 8 of their 12 bytes, and colour ends at
// byte 52.
std::vector<unsigned int> packedOffsets(unsigned int flags)
{
    // Position first; each optional attribute starts 12 bytes after the one before it.
    std::vector<unsigned int> offsets { 0 };
    for (unsigned int flag : { 1u, 4u, 2u })
        if (flags & flag)
            offsets.push_back(offsets.back() + 12);
    return offsets;
}

unsigned int uploadVBOpacked(std::vector<float>& data, unsigned int stride, unsigned int flags)
{
    if (data.empty())
        return 0;
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // The attribute pointers below are offsets into the buffer bound here, and it is still bound
    // on return.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    const std::vector<unsigned int> offsets = packedOffsets(flags);
    std::vector<int> sizes { 3 };
    // Same flag order as packedOffsets, so sizes[i] belongs to offsets[i].
    for (unsigned int flag : { 1u, 4u, 2u })
        if (flags & flag)
            sizes.push_back(flag == 1 ? 3 : flag == 4 ? 2 : 4);
    for (size_t i = 0; i < offsets.size(); ++i) {
        glEnableVertexAttribArray(GLuint(i));
        glVertexAttribPointer(GLuint(i), sizes[i], GL_FLOAT, GL_FALSE, GLsizei(stride),
                              reinterpret_cast<const void*>(uintptr_t(offsets[i])));
    }
    return buffer;
}

void setupOffscreen2Dcontext(unsigned int& framebuffer, unsigned int& renderbuffer, unsigned int w, unsigned int h,
                             float near, float far)
{
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA, GLsizei(w), GLsizei(h));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Coordinate 0 lies on one edge and w - 1 on the other, so 101 pixels span 0 to 100.
    glOrtho(0, double(w) - 1, 0, double(h) - 1, near, far);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4ub(255, 255, 255, 255);
}

void capture2Dcontext(std::vector<unsigned int>& pixels, unsigned int w, unsigned int h)
{
    if (pixels.size() < size_t(w) * h)
        return;
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows of 4-byte pixels then carry no padding, so w x h entries are enough.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

void exit2Dcontext(unsigned int& framebuffer, unsigned int& renderbuffer)
{
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    framebuffer = 0;
    renderbuffer = 0;
}

bool writePNG(const char* path, std::vector<unsigned int>& pixels, unsigned int w, unsigned int h)
{
    if (pixels.size() < size_t(w) * h || w == 0 || h == 0)
        return false;
    // The surface borrows the pixels without copying them. ABGR8888 keeps red in the lowest byte,
    // which on little-endian machines matches the RGBA bytes of a capture.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), int(w), int(h), 32, int(w * 4),
                                                              SDL_PIXELFORMAT_ABGR8888);
    if (!surface)
        return false;
    SDL_RWops* out = SDL_RWFromFile(path, "wb");
    // The 0 leaves the stream open; closing it can still fail, and that counts as a failed write.
    bool ok = out && IMG_SavePNG_RW(surface, out, 0) == 0;
    if (out && SDL_RWclose(out) != 0)
        ok = false;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace SDLGL
