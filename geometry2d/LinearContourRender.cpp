// The GL drawing of polylines through the shared contour buffers.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "geometry2d/ContourStyle.h"
#include "geometry2d/LinearContour.h"
#include "geometry2d/LinearPath.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"

// Writes each segment in the form the style asks for: a dash pattern takes precedence, then the
// width decides between thick and thin. count, u and the style's dash position carry over from
// segment to segment and back to the caller, which has to set them before the first one. Thin
// dashes go into the shared xy buffer whatever verts is, so count then indexes that buffer.
void LinearContour::calcCoords(CIwFVec2 offset, float scale, ContourStyle& style, CIwFVec3* verts, CIwFVec2* uvs,
                               unsigned int& count, float& u, float textureLength)
{
    const size_t n = points.size();
    if (n < 2)
        return;
    for (size_t i = 0; i + 1 < n; ++i) {
        const CIwFVec2 a = (points[i] + offset) * scale;
        const CIwFVec2 b = (points[i + 1] + offset) * scale;
        if (!style.pattern.lengths.empty()) {
            if (style.width > 0.0f)
                thickline::thickLineDashed(a, b, style.width, style.pattern, verts, uvs, count, u, textureLength);
            else
                thickline::thinLineDashed(a, b, style.pattern, count);
        } else if (style.width > 0.0f) {
            const CIwFVec2 d = b - a;
            // u counts texture repeats: a segment of 30 units at a textureLength of 10 moves it by
            // 3.
            const float du = std::sqrt(d.x * d.x + d.y * d.y) / textureLength;
            thickline::thickLine(a, b, style.width, verts, uvs, count, u, du, 0, closed && i == n - 2);
            u += du;
        } else if (!contourbuf::refuse(count, 1)) {
            // Entry 15998 is the last one filled here; once count is 15999, refuse drops the
            // segment.
            verts[count++] = CIwFVec3(b.x, b.y, contourbuf::kLineZ);
        }
    }
}

void LinearContour::fastRender()
{
    // One flag for all contours, so a cut strip is logged once per run.
    static bool warned = false;
    polyline::drawThinStrip(points, closed, contourbuf::xy(), contourbuf::kMaxCount, warned);
}

void polyline::drawThinStrip(const std::vector<CIwFVec2>& pts, bool closed, CIwFVec3* buffer, size_t capacity,
                             bool& warned)
{
    const size_t n = pts.size();
    if (n < 2)
        return;
    // The buffer has room for `capacity` points: a longer polyline is cut there.
    size_t wanted = n + (closed ? 1 : 0);
    if (wanted > capacity) {
        if (!warned)
            SDL_Log("Exceeded Max poly points! (%zu contour points drawn as %zu)", wanted, capacity);
        warned = true;
        wanted = capacity;
    }
    // Writes from entry 0, so vertices still waiting undrawn in the same buffer are lost. A closed
    // square needs 5 entries, and i = 4 wraps to point 0.
    for (size_t i = 0; i < wanted; ++i)
        buffer[i] = CIwFVec3(pts[i % n].x, pts[i % n].y, -0.9f);
    SR3D::SetColStream(nullptr);
    SR3D::SetUVStream(nullptr);
    SR3D::SetVertStream(buffer, int(wanted));
    SR3D::DrawPrims(GL_LINE_STRIP, nullptr, int(wanted));
    SR3D::Flush();
}

// The closed flags set here outlast the drawing: a contour drawn before the last one then counts
// as open, so pointInside and pathInside return false for it.
void LinearPath::render(CIwFVec2 offset, float scale, ContourStyle& style)
{
    vertexCount = 0;
    for (size_t i = 0; i < contours.size(); ++i) {
        LinearContour& c = contours[i];
        if (c.points.size() < 2)
            continue;
        // One strip for the whole path: only its last contour ends with an end pair.
        c.closed = i + 1 == contours.size();
        float u = 0.0f;
        c.calcCoords(offset, scale, style, contourbuf::xy(), contourbuf::uv(), vertexCount, u, 0.0f);
    }
    SR3D::SetColStream(nullptr);
    SR3D::SetUVStream(contourbuf::uv());
    SR3D::SetVertStream(contourbuf::xy(), int(vertexCount));
    SR3D::DrawPrims(GL_QUAD_STRIP, nullptr, int(vertexCount));
}
