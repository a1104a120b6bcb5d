#include "sui/FtglBufferFont.h"

#include <cmath>
#include <vector>

#include "graphics/SR2D.h"
#include "graphics/gl.h"
#include "sui/Texture.h"

namespace sui {

namespace {

// A framebuffer for one offscreen pass, deleted when the pass ends.
class ScopedFramebuffer {
public:
    ScopedFramebuffer() { glGenFramebuffers(1, &fbo); }
    ~ScopedFramebuffer() { glDeleteFramebuffers(1, &fbo); }
    ScopedFramebuffer(const ScopedFramebuffer&) = delete;
    ScopedFramebuffer& operator=(const ScopedFramebuffer&) = delete;
    GLuint fbo { 0 };
};

}  // namespace

void FtglBufferFont::draw(std::string& text, short size, CIwFVec2 pos, CIwFVec2 box, CIwColour colour,
    TextAlignment align, TextVerticalAlignment valign, std::shared_ptr<Texture>& cache, bool wrap, int caretIndex,
    CIwColour caretColour, int selectionEnd, CIwColour selectionColour, CIwFVec2* caretOut)
{
    const int w = static_cast<int>(box.x);
    const int h = static_cast<int>(box.y);
    // A file that cannot be read draws nothing: an empty picture kept for it would stand for a
    // rendering, and its text would never be drawn in another font.
    setSize(size);
    if (!getFont())
        return;
    if (!cache && w > 0 && h > 0) {
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        {
            ScopedFramebuffer target;
            glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
            GLint viewport[4];
            glGetIntegerv(GL_VIEWPORT, viewport);
            const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
            glViewport(0, 0, w, h);
            // y runs downwards from the texture's first row, which the quad shows at its top.
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            glOrtho(0, w, 0, h, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            if (scissor)
                glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            // White coverage: the colour is applied when the texture is drawn, so the cached
            // image serves every colour and is not tinted twice.
            FtglFont::draw(text, size, CIwFVec2(0, 0), box, CIwColour { 255, 255, 255, 255 }, align, valign, cache,
                wrap, caretIndex, caretColour, selectionEnd, selectionColour, caretOut);
            // Blending into transparent black leaves premultiplied colour and squared alpha;
            // the coverage is the red channel.
            std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            for (size_t i = 0; i < pixels.size(); i += 4) {
                pixels[i + 3] = pixels[i];
                pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
            }
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            if (scissor)
                glEnable(GL_SCISSOR_TEST);
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
        cache = std::make_shared<Texture>(tex, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    }
    if (!cache)
        return;
    SR2D::SetColour(colour);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    cache->draw(std::floor(pos.x), std::floor(pos.y));
}

}  // namespace sui
