#include "graphics/KeptPicture.h"

#include <SDL.h>

#include <algorithm>

#include "graphics/gl.h"

KeptPicture::~KeptPicture()
{
    // Every window shares one GL context; once it has gone, so have its names.
    if (m_texture != 0 && SDL_GL_GetCurrentContext()) {
        const GLuint name = m_texture;
        glDeleteTextures(1, &name);
    }
}

namespace {

// Reads the rectangle of the back buffer into `pixels` with every pixel-store setting at its plain
// value, the texture unit's picture bound for what follows. Through memory, not copied straight:
// a window that samples several times a pixel may otherwise hand over samples not yet resolved,
// an earlier picture.
void readBack(const int rect[4], std::vector<uint8_t>& pixels, unsigned texture)
{
    // Whether the picture was taken is read from GL's error state afterwards: an error some
    // earlier call left standing would otherwise count as this one's, and no picture would ever
    // be kept. GL keeps at most one error of each kind; a lost context reports its loss at every
    // read, hence the bound.
    for (int kind = 0; kind < 8 && glGetError() != GL_NO_ERROR; ++kind) {
    }
    glActiveTexture(GL_TEXTURE0);
    glReadBuffer(GL_BACK);
    glBindTexture(GL_TEXTURE_2D, texture);
    const int w = std::max(rect[2], 0), h = std::max(rect[3], 0);
    pixels.resize(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    for (GLenum skip : { GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS })
        glPixelStorei(skip, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glReadPixels(rect[0], rect[1], w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

}  // namespace

void KeptPicture::keep(const int rect[4])
{
    if (m_texture == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        m_texture = name;
    }
    glPushAttrib(GL_TEXTURE_BIT | GL_PIXEL_MODE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    readBack(rect, m_pixels, m_texture);
    // Drawn back pixel for pixel: no filtering, no mipmaps; alpha too, which the window keeps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    const int w = std::max(rect[2], 0), h = std::max(rect[3], 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    glPopClientAttrib();
    glPopAttrib();
    m_valid = glGetError() == GL_NO_ERROR && w > 0 && h > 0;
    std::copy(rect, rect + 4, m_rect);
}

bool KeptPicture::refresh(const int rect[4])
{
    if (!valid())
        return false;
    const int x = rect[0] - m_rect[0], y = rect[1] - m_rect[1], w = rect[2], h = rect[3];
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > m_rect[2] || y + h > m_rect[3]) {
        m_valid = false;
        return false;
    }
    glPushAttrib(GL_TEXTURE_BIT | GL_PIXEL_MODE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    readBack(rect, m_pixels, m_texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    glPopClientAttrib();
    glPopAttrib();
    m_valid = glGetError() == GL_NO_ERROR;
    return m_valid;
}

void KeptPicture::draw() const
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(m_rect[0], m_rect[1], m_rect[2], m_rect[3]);
    // Every stage that could change a texel on its way back is off: the picture lands as it was
    // read, on every sample of each pixel.
    for (GLenum stage : { GL_LIGHTING, GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_FOG, GL_ALPHA_TEST,
                          GL_STENCIL_TEST, GL_COLOR_LOGIC_OP, GL_DITHER, GL_MULTISAMPLE,
                          GL_POLYGON_STIPPLE, GL_POLYGON_SMOOTH, GL_SAMPLE_ALPHA_TO_COVERAGE,
                          GL_SAMPLE_COVERAGE, GL_COLOR_MATERIAL, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
                          GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q, GL_TEXTURE_1D, GL_TEXTURE_3D,
                          GL_TEXTURE_CUBE_MAP })
        glDisable(stage);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
