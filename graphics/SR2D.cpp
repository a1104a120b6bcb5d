/*
 * Draws flat shapes in one current colour through a single static vertex buffer. The shape calls
 * write their corners with put, then drawBuffer points GL and the draw recorder at that buffer,
 * records the draw if recording is on, and issues it with blending when the colour is see-through.
 * Arcs are first turned into point lists and go through the polygon calls. DrawTexture sets its
 * own state instead of using drawBuffer. Colour and line width persist between calls.
 */
#include "graphics/SR2D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <SDL.h>

#include "graphics/CIwTexture.h"
#include "graphics/DrawRecorder.h"
#include "graphics/gl.h"

namespace {

using gfx::DrawRecorder;
using gfx::RecordedDraw;

constexpr float kDepth = -0.9f;
constexpr float kArcStep = 0.1f;

struct Vars {
    CIwColour colour { 0, 0, 0, 255 };
    float lineWidth = 0.8f;
    float vertices[SR2D::kMaxVertices * 3] = {};
    uint16_t indices[65536] = {};
    // The whole texture, in the vertex order of DrawTexture.
    float defaultUVs[8] = { 0, 0, 0, 1, 1, 1, 1, 0 };
};

// Takes the state as an argument because vars() first runs it while its own static is
// initialising, when calling vars() again would be undefined. Entry i holds i except the last,
// which clampCount keeps out of reach.
void fillIndices(Vars& v)
{
    for (int i = 0; i < 65535; ++i)
        v.indices[i] = uint16_t(i);
    v.indices[65535] = 0;
}

Vars& vars()
{
    static Vars v;
    static const bool indexed = (fillIndices(v), true);
    (void)indexed;
    return v;
}

bool s_warnedOverflow = false;

// Only the first overflow is logged. Zero and negative counts pass through, so callers reject them
// first.
int clampCount(int n)
{
    if (n <= SR2D::kMaxVertices)
        return n;
    if (!s_warnedOverflow)
        SDL_Log("Exceeded Max poly points! (%d screen vertices, %d drawn)", n, SR2D::kMaxVertices);
    s_warnedOverflow = true;
    return SR2D::kMaxVertices;
}

// k is not checked, so the count must be clamped before points are put.
void put(int k, float x, float y)
{
    float* v = vars().vertices + 3 * k;
    v[0] = x;
    v[1] = y;
    v[2] = kDepth;
}

// Turns off the colour and texture coordinate arrays that other drawing may have left on, since GL
// would read their old pointers. The recorder gets the same pointers as GL, so this comes before
// recording.
void setUp()
{
    Vars& s = vars();
    glColor4ub(s.colour.r, s.colour.g, s.colour.b, s.colour.a);
    glLineWidth(s.lineWidth);
    glVertexPointer(3, GL_FLOAT, 0, s.vertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    DrawRecorder::ClientArrays& arrays = DrawRecorder::arrays();
    arrays.vertices = s.vertices;
    arrays.vertexComponents = 3;
    arrays.colours = nullptr;
    arrays.uvs = nullptr;
}

// Blends a see-through colour over what is drawn for the life of the object, whatever blending
// the drawing before left, and then gives back the blending as it found it: the drawing after
// may rely on it (the tool path, a kept picture, a dimming that turns it on itself). An opaque
// colour leaves the state alone.
class SeeThroughBlend {
public:
    explicit SeeThroughBlend(const CIwColour& colour) : active(colour.a != 255)
    {
        if (!active)
            return;
        wasEnabled = glIsEnabled(GL_BLEND) == GL_TRUE;
        // Colour and alpha factors can differ, so all four are saved and put back separately.
        glGetIntegerv(GL_BLEND_SRC_RGB, &func[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &func[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &func[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &func[3]);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    ~SeeThroughBlend()
    {
        if (!active)
            return;
        glBlendFuncSeparate(GLenum(func[0]), GLenum(func[1]), GLenum(func[2]), GLenum(func[3]));
        if (!wasEnabled)
            glDisable(GL_BLEND);
    }
    SeeThroughBlend(const SeeThroughBlend&) = delete;
    SeeThroughBlend& operator=(const SeeThroughBlend&) = delete;

private:
    bool active;
    bool wasEnabled { false };
    GLint func[4] { GL_ONE, GL_ZERO, GL_ONE, GL_ZERO };
};

void drawBuffer(unsigned int mode, int count)
{
    setUp();
    if (DrawRecorder::active())
        DrawRecorder::record(RecordedDraw::Origin::SR2D, mode, vars().indices, count, &vars().colour);
    // Lives to the end of the function, so the old blending returns only after the draw.
    const SeeThroughBlend blend(vars().colour);
    glDrawElements(mode, count, GL_UNSIGNED_SHORT, vars().indices);
}

// Angle 0 gives (c.x, c.y - r.y), the top; a quarter turn gives (c.x + r.x, c.y), the right.
CIwFVec2 arcPoint(CIwFVec2 c, CIwFVec2 r, float angle)
{
    return { c.x + r.x * std::sin(angle), c.y - r.y * std::cos(angle) };
}

// The n stepped points from the smaller angle, then the larger angle itself.
std::vector<CIwFVec2> arcPoints(CIwFVec2 c, CIwFVec2 r, float start, float end, size_t room)
{
    // Swapping start and end gives the same points, in the same order.
    const float from = end > start ? start : end;
    const float to = end > start ? end : start;
    // From 0 to 0.25 there are 2 steps: points at 0 and 0.1, then 0.25. The minimum is taken in
    // double, since converting a count too large for size_t would be undefined. With the end
    // point, up to room + 1 points come back.
    const double steps = std::floor(std::fabs(end - start) / kArcStep);
    const size_t n = size_t(std::min(steps, double(room)));
    std::vector<CIwFVec2> points;
    points.reserve(n + 1);
    float offset = 0.0f;
    for (size_t k = 0; k < n; ++k) {
        points.push_back(arcPoint(c, r, from + offset));
        offset += kArcStep;
    }
    points.push_back(arcPoint(c, r, to));
    return points;
}

}  // namespace

namespace SR2D {

void SetColour(unsigned char r, unsigned char g, unsigned char b) { vars().colour = { r, g, b, 255 }; }
void SetColour(CIwColour c) { vars().colour = c; }

void SetColour(CIwColour c, float factor)
{
    // Clamping keeps the conversion to a byte defined: alpha 255 at 0.5 becomes 127, and a factor
    // of 2 stays at 255.
    c.a = uint8_t(std::clamp(float(c.a) * factor, 0.0f, 255.0f));
    vars().colour = c;
}

// Points at the live colour, so a write through it changes the next draw.
CIwColour* GetColour() { return &vars().colour; }
void LineWidth(float w) { vars().lineWidth = w; }

void changeColour()
{
    const CIwColour& c = vars().colour;
    glColor4ub(c.r, c.g, c.b, c.a);
}

void init() { fillIndices(vars()); }

void DrawLine(CIwFVec2 a, CIwFVec2 b)
{
    put(0, a.x, a.y);
    put(1, b.x, b.y);
    drawBuffer(GL_LINE_STRIP, 2);
}

void DrawRect(CIwFVec2 p, CIwFVec2 s)
{
    put(0, p.x, p.y);
    put(1, p.x + s.x, p.y);
    put(2, p.x + s.x, p.y + s.y);
    put(3, p.x, p.y + s.y);
    put(4, p.x, p.y);
    drawBuffer(GL_LINE_STRIP, 5);
}

void DrawPolygon(const CIwFVec2* pts, int n, bool closed)
{
    if (!pts || n <= 0)
        return;
    // Four closed points need five vertices. With 31,845 closed points no vertex is left, and the
    // closing line is dropped.
    const int count = clampCount(closed ? n + 1 : n);
    const int given = std::min(n, count);
    for (int k = 0; k < given; ++k)
        put(k, pts[k].x, pts[k].y);
    if (count > given)
        put(given, pts[0].x, pts[0].y);
    drawBuffer(GL_LINE_STRIP, count);
}

void FillRect(CIwFVec2 p, CIwFVec2 s)
{
    put(0, p.x, p.y);
    put(1, p.x, p.y + s.y);
    put(2, p.x + s.x, p.y + s.y);
    put(3, p.x + s.x, p.y);
    drawBuffer(GL_TRIANGLE_FAN, 4);
}

void FillPolygon(const CIwFVec2* pts, int n)
{
    if (!pts || n <= 0)
        return;
    n = clampCount(n);
    for (int k = 0; k < n; ++k)
        put(k, pts[k].x, pts[k].y);
    drawBuffer(GL_TRIANGLE_FAN, n);
}

// Uses what the last shape left: after FillRect, GL_LINE_LOOP with 4 outlines the same rectangle.
void draw(unsigned int mode, int count)
{
    if (count <= 0)
        return;
    drawBuffer(mode, clampCount(count));
}

void FillArc(CIwFVec2 centre, CIwFVec2 radii, float start, float end, unsigned short)
{
    // NaN would pass through the step count into an undefined conversion.
    if (!std::isfinite(start) || !std::isfinite(end))
        return;
    std::vector<CIwFVec2> fan { centre };
    // With the centre, the fan can exceed the buffer by two vertices, which FillPolygon cuts off.
    const std::vector<CIwFVec2> rim = arcPoints(centre, radii, start, end, kMaxVertices);
    fan.insert(fan.end(), rim.begin(), rim.end());
    FillPolygon(fan.data(), int(fan.size()));
}

void DrawArc(CIwFVec2 centre, CIwFVec2 radii, float start, float end, unsigned short)
{
    if (!std::isfinite(start) || !std::isfinite(end))
        return;
    const std::vector<CIwFVec2> points = arcPoints(centre, radii, start, end, kMaxVertices);
    DrawPolygon(points.data(), int(points.size()), false);
}

// Restores the texture that was bound before, but leaves blending on with the alpha factors set
// here, unlike the flat shapes.
void DrawTexture(CIwTexture* t, CIwFVec2 p, CIwFVec2 s, const float* uv)
{
    if (!t || t->GetGLName() == 0)
        return;
    Vars& v = vars();
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    const bool rebind = GLuint(previous) != t->GetGLName();
    if (rebind)
        glBindTexture(GL_TEXTURE_2D, t->GetGLName());
    glEnable(GL_TEXTURE_2D);
    put(0, p.x, p.y);
    put(1, p.x, p.y + s.y);
    put(2, p.x + s.x, p.y + s.y);
    put(3, p.x + s.x, p.y);
    const float* coords = uv ? uv : v.defaultUVs;
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glColor4ub(v.colour.r, v.colour.g, v.colour.b, v.colour.a);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, v.vertices);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawRecorder::ClientArrays& arrays = DrawRecorder::arrays();
    arrays.vertices = v.vertices;
    arrays.vertexComponents = 3;
    arrays.colours = nullptr;
    arrays.uvs = coords;
    if (DrawRecorder::active())
        DrawRecorder::record(RecordedDraw::Origin::SR2D, GL_TRIANGLE_FAN, v.indices, 4, &v.colour);
    glDrawElements(GL_TRIANGLE_FAN, 4, GL_UNSIGNED_SHORT, v.indices);
    if (rebind)
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    // Flat shapes drawn next would otherwise be textured.
    glDisable(GL_TEXTURE_2D);
}

}  // namespace SR2D
