// The top view of a model list drawn off screen and saved as an image.
#include <SDL.h>

#include "graphics/SDLGL.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "model/SR3DsceneModelGroup.h"
#include "model/SR3Dslice.h"

namespace {

// Pixels per mesh unit of the top view.
constexpr float kViewScale = 10.0f;
// The largest side of the top view: GL drivers commonly stop at 16,384.
constexpr uint32_t kMaxViewSide = 16384;

}  // namespace

bool SR3Dslice::create2Dslice(SR3DsceneModelGroup& models, SR3DmeshPool* pool, uint32_t sliceWidth,
                              uint32_t sliceHeight, float nearPlane, float depth)
{
    const uint64_t w = uint64_t(sliceWidth) * uint64_t(kViewScale);
    const uint64_t h = uint64_t(sliceHeight) * uint64_t(kViewScale);
    if (w == 0 || h == 0 || w > kMaxViewSide || h > kMaxViewSide) {
        SDL_Log("Slice image refused: %llu x %llu pixels", static_cast<unsigned long long>(w),
                static_cast<unsigned long long>(h));
        return false;
    }
    // The view and projection the caller drew with come back afterwards.
    GLint viewport[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    unsigned int framebuffer = 0, renderbuffer = 0;
    SDLGL::setupOffscreen2Dcontext(framebuffer, renderbuffer, unsigned(w), unsigned(h), nearPlane,
                                   nearPlane + depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        // From above, 10 pixels a unit: x stays x, z runs up the image from the list's corner and
        // the depth is the height.
        const CIwFMat top({ kViewScale, 0, 0 }, { 0, 0, -kViewScale }, { 0, kViewScale, 0 },
                          { -kViewScale * models.box.min.x, -kViewScale * models.box.min.z, 0 });
        const CIwFMat listMatrix = models.modelMatrix;
        models.modelMatrix = listMatrix * top;
        CIwFMat view;
        models.render(pool, view, false, IW_GX_TRI_LIST, false, false, 0, 0);
        models.modelMatrix = listMatrix;
        image.assign(size_t(w) * size_t(h), 0);
        SDLGL::capture2Dcontext(image, unsigned(w), unsigned(h));
    }
    SDLGL::exit2Dcontext(framebuffer, renderbuffer);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glEnable(GL_LIGHTING);
    if (!complete) {
        SDL_Log("Slice image: no off-screen target of %llu x %llu pixels", static_cast<unsigned long long>(w),
                static_cast<unsigned long long>(h));
        return false;
    }
    if (!SDLGL::writePNG("slice.png", image, unsigned(w), unsigned(h))) {
        SDL_Log("Slice image: slice.png could not be written");
        return false;
    }
    return true;
}
