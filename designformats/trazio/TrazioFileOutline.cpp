// The offset outline of a design path: the path is drawn off screen, filled and outlined with a
// line as wide as the offset (black to grow it, white to shrink it), read back as a black and
// white picture and traced into contours again.
#include <SDL.h>

#include <cmath>
#include <vector>

#include "designformats/trazio/PointAction.h"
#include "designformats/trazio/TrazioFile.h"
#include "geometry2d/ContourStyle.h"
#include "geometry2d/srt_traceImage.h"
#include "graphics/OffscreenTarget.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"

namespace {

// Free space around the path in the picture, in design units (one unit is one pixel).
constexpr float kMargin = 8.0f;
constexpr unsigned kBlack = 0xff000000u;
constexpr unsigned kWhite = 0xffffffffu;

// Screen-space drawing (the path's fill) is placed by the current window's height. While the
// picture is drawn there is no window: the fill then follows the viewport, which is the target.
class DrawingWithoutWindow {
public:
    DrawingWithoutWindow() : m_window(SGVars::Gxwindow) { SGVars::Gxwindow = nullptr; }
    ~DrawingWithoutWindow() { SGVars::Gxwindow = m_window; }
    DrawingWithoutWindow(const DrawingWithoutWindow&) = delete;
    DrawingWithoutWindow& operator=(const DrawingWithoutWindow&) = delete;

private:
    SDLwindow* m_window;
};

// The GL state the drawing changes, put back when the picture is done.
class KeptViewState {
public:
    KeptViewState()
    {
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, m_clear);
        m_depthTest = glIsEnabled(GL_DEPTH_TEST);
    }
    ~KeptViewState()
    {
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        glClearColor(m_clear[0], m_clear[1], m_clear[2], m_clear[3]);
        if (m_depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
    }
    KeptViewState(const KeptViewState&) = delete;
    KeptViewState& operator=(const KeptViewState&) = delete;

private:
    GLint m_viewport[4] { 0, 0, 0, 0 };
    GLfloat m_clear[4] { 0, 0, 0, 0 };
    GLboolean m_depthTest { GL_FALSE };
};

boundingBox boundsOf(BezierPath& path)
{
    boundingBox b;
    for (BezierContour& c : path.contours) {
        if (c.anchors.empty())
            continue;
        c.calcBBox();
        b.grow(c.box);
    }
    return b;
}

// Draws the path into a width x height picture and returns it as opaque black and white pixels,
// top row first (row y holds the drawing's y); empty when no target could be made.
std::vector<uint32_t> drawPicture(BezierPath& path, CIwFVec2 shift, ContourStyle& style, int width, int height)
{
    std::vector<uint32_t> picture;
    const KeptViewState kept;
    OffscreenTarget target(width, height, true);
    if (!target.complete()) {
        SDL_Log("No offscreen picture of %d x %d pixels for an offset outline", width, height);
        return picture;
    }
    glViewport(0, 0, width, height);
    // y runs down, as the screen-space fill does; the outline strips lie at depth 4.
    SR3D::SetOrtho(0.0f, float(width), float(height), 0.0f, -10.0f, 10.0f);
    const CIwFMat identity;
    SR3D::SetModelMatrix(&identity);
    SR3D::SetColClear(255, 255, 255, 255);
    SR3D::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SR3D::Flush();
    // The outline is drawn over the fill: the later drawing must win where they meet.
    glDisable(GL_DEPTH_TEST);
    {
        const DrawingWithoutWindow noWindow;
        path.draw(shift, 1.0f, style, CIwFVec2(float(width), float(height)), false, 0.0f);
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads the bottom row first; the picture keeps the drawing's rows in order.
    picture.resize(pixels.size());
    for (int y = 0; y < height; ++y) {
        const uint32_t* from = pixels.data() + size_t(height - 1 - y) * size_t(width);
        uint32_t* to = picture.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x)
            to[x] = (from[x] & 0xffu) > 128 ? kWhite : kBlack;
    }
    return picture;
}

}  // namespace

BezierPath TrazioFile::offsetPath(PointAction& v, float offset)
{
    BezierPath result;
    BezierPath& path = v.collected;
    const boundingBox bounds = boundsOf(path);
    if (bounds.isEmpty())
        return result;
    const float a = std::fabs(offset);
    const float fw = bounds.width() + 2.0f * (kMargin + a);
    const float fh = bounds.height() + 2.0f * (kMargin + a);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    // A path too large for one picture (or with an infinite coordinate) gets no outline.
    if (!(fw >= 1.0f && fh >= 1.0f && fw <= float(largest) && fh <= float(largest))) {
        SDL_Log("Offset outline of %g x %g units does not fit in one picture", double(fw), double(fh));
        return result;
    }
    const int width = int(fw), height = int(fh);
    const CIwFVec2 shift(a - bounds.min.x + kMargin, a - bounds.min.y + kMargin);
    ContourStyle style(kBlack, offset >= 0.0f ? kBlack : kWhite, a);
    const std::vector<uint32_t> picture = drawPicture(path, shift, style, width, height);
    if (picture.empty())
        return result;
    srt_traceImage tracer;
    result = tracer.traceImage(picture.data(), width, height, nullptr);
    result.translate(-shift);
    return result;
}
