/*
 * Draws through legacy OpenGL client arrays and matrix stacks, sharing the current window, depth
 * range, default light colours and index table in SGVars. Stream setters hand array pointers to GL
 * and note the vertex, colour and UV ones in DrawRecorder; a later DrawPrims reads through them,
 * so the arrays must outlive the draw. DrawPrims switches to a pixel projection when the noted
 * vertices have two components. Some setters only store values: the depth range waits for
 * SetPerspMul, and light colours wait for SetLightType or SetLightDirn. The GL calls need a
 * current context.
 */
#include "graphics/SR3D.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "graphics/CIwMaterial.h"
#include "graphics/DrawRecorder.h"
#include "graphics/SDLwindow.h"
#include "graphics/gl.h"

namespace SGVars {
SDLwindow* Gxwindow = nullptr;
SDL_GLContext Gxcontext = nullptr;
float nearz = 1.0f;
float farz = 500.0f;
float linewidth = 0.0f;
uint32_t lindexes[kIndexCount];
float light_ambient[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
float light_diffuse[4] = { 0.5f, 0.5f, 0.5f, 1.0f };
float gmatrix[16];
CIwColour colour { 0, 0, 0, 255 };
}  // namespace SGVars

namespace {

using gfx::DrawRecorder;

// The window SR3D::Init(title, ...) opened; it lives until exit.
std::unique_ptr<SDLwindow> s_ownWindow;
bool s_warnedUnindexed = false;

void fillIndexTable()
{
    for (int i = 0; i < SGVars::kMaxUnindexed; ++i)
        SGVars::lindexes[i] = uint32_t(i);
    // This entry lies past the cap on unindexed draws, so they never read it.
    SGVars::lindexes[SGVars::kMaxUnindexed] = 0;
}

// Ready before any code runs, so an unindexed draw before SR3D::Init draws the right vertices.
const bool s_indexTableReady = (fillIndexTable(), true);

// A two-float vertex array is only ever set by SetVertStreamScreenSpace.
bool screenSpaceStream()
{
    return DrawRecorder::arrays().vertices && DrawRecorder::arrays().vertexComponents == 2;
}

void noteVertexArray(const void* p, int components)
{
    // Noted for null too, so that screenSpaceStream stops reporting an array that has been
    // switched off.
    DrawRecorder::arrays().vertices = static_cast<const float*>(p);
    DrawRecorder::arrays().vertexComponents = components;
}

void setVertexArray(const void* p, int components)
{
    noteVertexArray(p, components);
    if (!p) {
        glDisableClientState(GL_VERTEX_ARRAY);
        return;
    }
    // GL keeps only the pointer here and reads the vertices when glDrawElements runs.
    glVertexPointer(components, GL_FLOAT, 0, p);
    glEnableClientState(GL_VERTEX_ARRAY);
}

void lightColours(unsigned int light)
{
    glLightfv(GL_LIGHT0 + light, GL_DIFFUSE, SGVars::light_diffuse);
    glLightfv(GL_LIGHT0 + light, GL_AMBIENT, SGVars::light_ambient);
}

// Maps window pixels (origin top-left) onto the current viewport, so screen points land where
// they lie on the window even when the viewport is a sub-rectangle of it.
void pushPixelProjection()
{
    GLint view[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, view);
    // Without a current window, the top edge of the viewport stands in for the window height.
    const int windowHeight = SGVars::Gxwindow ? SGVars::Gxwindow->getHeight() : view[1] + view[3];
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // GL measures the viewport from the bottom, pixels count from the top, hence the subtraction.
    // In a window 600 high, a viewport at (100, 50) of 400 x 300 gets x from 100 to 500 and y from
    // 250 at its top to 550 at its bottom.
    glOrtho(view[0], view[0] + view[2], windowHeight - view[1], windowHeight - view[1] - view[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Undoes pushPixelProjection on both stacks. The matrix mode ends as model-view, whichever mode
// was selected before the draw.
void popPixelProjection()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

}  // namespace

namespace SR3D {

bool Init(unsigned char major, unsigned char minor)
{
    // Four samples a pixel smooth the edges of models and text. An automated run that checks no
    // edges asks for one (T3D_GL_SAMPLES=1): a software renderer shades each sample.
    const char* samples = std::getenv("T3D_GL_SAMPLES");
    // An unset variable, or a value other than exactly "1", keeps four samples.
    const bool oneSample = samples && std::string_view(samples) == "1";
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, oneSample ? 0 : 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, oneSample ? 0 : 4);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 32);
    // Eight bits a channel, so the picking pass reads its colour ids back exactly.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No context exists yet, so this fails (-1); the request is kept for drivers that remember it.
    SDL_GL_SetSwapInterval(1);
    InitVars();
    return true;
}

// Puts back the defaults that SetFarZNearZ and SetLightCol overwrite. The drawing colour and
// gmatrix keep their values.
void InitVars()
{
    SGVars::nearz = 1.0f;
    SGVars::farz = 500.0f;
    SGVars::linewidth = 0.0f;
    fillIndexTable();
    const float ambient[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
    const float diffuse[4] = { 0.5f, 0.5f, 0.5f, 1.0f };
    for (int i = 0; i < 4; ++i) {
        SGVars::light_ambient[i] = ambient[i];
        SGVars::light_diffuse[i] = diffuse[i];
    }
}

bool Init(const char* title, int width, int height, unsigned int flags)
{
    s_ownWindow = std::make_unique<SDLwindow>();
    // s_ownWindow keeps ownership; Gxwindow only borrows the pointer.
    SGVars::Gxwindow = s_ownWindow.get();
    if (!s_ownWindow->init(title, width, height, flags, ""))
        return false;
    // A window without a context of its own uses the static one in SDLwindow.
    SGVars::Gxcontext = s_ownWindow->getOwnGLContext() ? s_ownWindow->getOwnGLContext() : SDLwindow::s_GLcontext;
    InitVars();
    return true;
}

// Returns false only for a null window; a failed context switch is logged. Null clears the stored
// window and context but leaves GL's current context alone.
bool SetCurrentWindow(SDLwindow* w)
{
    SGVars::Gxwindow = w;
    if (!w) {
        SGVars::Gxcontext = nullptr;
        return false;
    }
    SGVars::Gxcontext = w->getOwnGLContext() ? w->getOwnGLContext() : SDLwindow::s_GLcontext;
    if (SDL_GL_MakeCurrent(w->getSDLWindow(), SGVars::Gxcontext) != 0)
        SDL_Log("Cannot make the GL context current: %s", SDL_GetError());
    return true;
}

int GetScreenWidth() { return SGVars::Gxwindow ? SGVars::Gxwindow->getWidth() : 0; }
int GetScreenHeight() { return SGVars::Gxwindow ? SGVars::Gxwindow->getHeight() : 0; }

void setViewRect(int x, int y, int w, int h)
{
    // A collapsed view's rectangle may have a negative side: it has no area, and GL refuses a
    // negative size with an error that would stand until someone reads it.
    glViewport(x, y, std::max(w, 0), std::max(h, 0));
}

void SetFarZNearZ(float far, float near)
{
    SGVars::farz = far;
    SGVars::nearz = near;
}

// Reads the viewport and the stored depth range, so setViewRect and SetFarZNearZ must come first.
// Projection stays the selected matrix mode afterwards.
void SetPerspMul(float factor)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    GLint view[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, view);
    // A viewport without height or a zero factor would divide by zero; the projection then stays
    // the identity.
    if (view[3] > 0 && factor != 0.0f) {
        // Half the viewport height, scaled from the focal distance back to the near plane. With
        // height 600, factor 300 and near 1, top is 1, so a point as far off the axis as it is
        // deep lands 300 pixels from the centre, on the edge.
        const float top = float(view[3]) * 0.5f / factor * SGVars::nearz;
        const float aspect = float(view[2]) / float(view[3]);
        glFrustum(-aspect * top, aspect * top, -top, top, SGVars::nearz, SGVars::farz);
    }
    glEnable(GL_DEPTH_TEST);
}

void SetOrtho(float left, float right, float bottom, float top, float near, float far)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(left, right, bottom, top, near, far);
    glMatrixMode(GL_MODELVIEW);
    // A matrix loaded by SetModelMatrix is lost here and must be set again before 3D drawing.
    glLoadIdentity();
}

void SetOrtho() { SetOrtho(0.0f, float(GetScreenWidth()), float(GetScreenHeight()), 0.0f, -1.0f, 1.0f); }

// Multiplies onto the selected matrix without resetting it, so the caller selects projection and
// loads the identity first.
void Perspective(float fovy, float aspect, float near, float far)
{
    // The constant is pi / 360: it halves the angle and turns degrees into radians. For fovy 90
    // the tangent is 1, so ymax equals near.
    const float ymax = std::tan(fovy * 0.008726646f) * near;
    glFrustum(-ymax * aspect, ymax * aspect, -ymax, ymax, near, far);
}

// Each row of m becomes a column of the GL matrix, so m's rows are the images of the axes. The
// translation fills elements 12 to 14, where GL expects it.
void convCIwFMat_glMtx(float* out, const CIwFMat* m)
{
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            out[row * 4 + col] = m->m[row][col];
        out[row * 4 + 3] = 0.0f;
    }
    out[12] = m->t.x;
    out[13] = m->t.y;
    out[14] = m->t.z;
    out[15] = 1.0f;
}

void SetModelMatrix(const CIwFMat* m)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    convCIwFMat_glMtx(SGVars::gmatrix, m);
    glLoadMatrixf(SGVars::gmatrix);
}

// Sends one stored default to the light: 1 selects diffuse, 0 ambient, and other types change
// nothing.
void SetLightType(unsigned int light, unsigned int type)
{
    if (type == 1)
        glLightfv(GL_LIGHT0 + light, GL_DIFFUSE, SGVars::light_diffuse);
    else if (type == 0)
        glLightfv(GL_LIGHT0 + light, GL_AMBIENT, SGVars::light_ambient);
}

void SetLightDirn(unsigned int light, CIwFVec3* d)
{
    lightColours(light);
    // A fourth component of 0 makes the light directional, with the vector pointing towards it. GL
    // transforms it by the model-view matrix in force at this call, so that matrix must be set
    // beforehand.
    const float position[4] = { d->x, d->y, d->z, 0.0f };
    glLightfv(GL_LIGHT0 + light, GL_POSITION, position);
}

void SetLightPos(unsigned int light, CIwFVec3* p) { SetLightDirn(light, p); }

// Changes only the stored default, 0 for ambient and 1 for diffuse; a light already set up keeps
// its colour until the next SetLightType or SetLightDirn. Bytes scale to 0..1, so 255 becomes 1.0.
void SetLightCol(unsigned int which, CIwColour* c)
{
    float* target = which == 0 ? SGVars::light_ambient : which == 1 ? SGVars::light_diffuse : nullptr;
    if (!target || !c)
        return;
    target[0] = c->r / 255.0f;
    target[1] = c->g / 255.0f;
    target[2] = c->b / 255.0f;
    target[3] = c->a / 255.0f;
}

void LightingOn()
{
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
}

void LightingOff()
{
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
}

void SetColClear(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

void Clear(unsigned int mask) { glClear(mask); }

void ClearRect(const int rect[4], unsigned int mask)
{
    // glClear ignores the viewport but obeys the scissor, so the rectangle is applied as a
    // temporary scissor box.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLint saved[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_SCISSOR_BOX, saved);
    int box[4] = { rect[0], rect[1], std::max(rect[2], 0), std::max(rect[3], 0) };
    if (scissored) {
        // Intersects the two boxes by their edges. A rectangle covering x 100 to 300 under a clip
        // of 0 to 150 leaves 100 to 150, width 50. Boxes that do not meet get size 0 and nothing
        // is cleared.
        const int left = std::max(box[0], saved[0]), bottom = std::max(box[1], saved[1]);
        const int right = std::min(box[0] + box[2], saved[0] + saved[2]);
        const int top = std::min(box[1] + box[3], saved[1] + saved[3]);
        box[0] = left;
        box[1] = bottom;
        box[2] = std::max(right - left, 0);
        box[3] = std::max(top - bottom, 0);
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(box[0], box[1], box[2], box[3]);
    glClear(mask);
    // The box is restored even when the test was off, since a later enable would use it.
    glScissor(saved[0], saved[1], saved[2], saved[3]);
    if (!scissored)
        glDisable(GL_SCISSOR_TEST);
}
void Flush() { glFlush(); }

void SwapBuffers()
{
    if (SGVars::Gxwindow && SGVars::Gxwindow->getSDLWindow())
        SDL_GL_SwapWindow(SGVars::Gxwindow->getSDLWindow());
}

void SetMaterial(CIwMaterial* m)
{
    if (m)
        m->makeCurrent();
    else
        glDisable(GL_TEXTURE_2D);
}

void SetColStream(void* p, int)
{
    DrawRecorder::arrays().colours = static_cast<const uint8_t*>(p);
    // With the array off, vertices take the current glColor value.
    if (!p) {
        glDisableClientState(GL_COLOR_ARRAY);
        return;
    }
    // Four bytes a vertex, in the order red, green, blue, alpha.
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, p);
    glEnableClientState(GL_COLOR_ARRAY);
}

void SetUVStream(void* p)
{
    DrawRecorder::arrays().uvs = static_cast<const float*>(p);
    if (!p) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        return;
    }
    glTexCoordPointer(2, GL_FLOAT, 0, p);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

// Unlike the other streams, normals are not noted in DrawRecorder.
void SetNormStream(const void* p, int)
{
    if (!p) {
        glDisableClientState(GL_NORMAL_ARRAY);
        return;
    }
    glNormalPointer(GL_FLOAT, 0, p);
    glEnableClientState(GL_NORMAL_ARRAY);
}

void SetVertStream(const void* p, int) { setVertexArray(p, 3); }
void SetVertStreamModelSpace(const void* p, int) { setVertexArray(p, 3); }

void SetVertStreamScreenSpace(const void* p, int) { setVertexArray(p, 2); }

void DrawPrims(unsigned short mode, void* indices, int count)
{
    if (count <= 0)
        return;
    if (!indices && count > SGVars::kMaxUnindexed) {
        if (!s_warnedUnindexed)
            SDL_Log("Exceeded Max poly points! (%d unindexed vertices drawn as %d)", count, SGVars::kMaxUnindexed);
        // Logged once per run, so a draw repeated every frame does not flood the log.
        s_warnedUnindexed = true;
        count = SGVars::kMaxUnindexed;
    }
    const auto* table = indices ? static_cast<const uint32_t*>(indices) : SGVars::lindexes;
    const bool screenSpace = screenSpaceStream();
    // Recorded before the projection is swapped; the screenSpace flag tells the recorder how the
    // points are to be read.
    if (DrawRecorder::active())
        DrawRecorder::record(gfx::RecordedDraw::Origin::SR3D, mode, table, count, nullptr, screenSpace);
    if (screenSpace)
        pushPixelProjection();
    glDrawElements(mode, count, GL_UNSIGNED_INT, table);
    if (screenSpace)
        popPixelProjection();
}

// Draws the points as connected lines in SGVars::colour: four points give four segments when
// closed, three when open. The vertex array stays set to points afterwards and the colour array
// stays off. UV and normal arrays are left as they were, so an enabled one must cover n points.
void DrawPolygon3D(CIwFVec3* points, int n, bool closed)
{
    if (!points || n <= 0)
        return;
    // The index table serves this draw too, so the same cap applies.
    n = std::min(n, SGVars::kMaxUnindexed);
    glColor4ub(SGVars::colour.r, SGVars::colour.g, SGVars::colour.b, SGVars::colour.a);
    glLineWidth(SGVars::linewidth);
    SetColStream(nullptr);
    setVertexArray(points, 3);
    const unsigned int mode = closed ? GL_LINE_LOOP : GL_LINE_STRIP;
    if (DrawRecorder::active())
        DrawRecorder::record(gfx::RecordedDraw::Origin::SR3D, mode, SGVars::lindexes, n, &SGVars::colour);
    glDrawElements(mode, n, GL_UNSIGNED_INT, SGVars::lindexes);
}

}  // namespace SR3D

void srgx::SetColour() { glColor4ub(SGVars::colour.r, SGVars::colour.g, SGVars::colour.b, SGVars::colour.a); }
