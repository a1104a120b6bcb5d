/*
 * Measures and draws text through SystemText, which is given the size before each use. Rendering
 * happens only while the caller's cache is empty, so the caller must clear it when the text, size,
 * box width or alignment changes. Colour and vertical placement are applied on every draw and need
 * no new render.
 */
#include "sui/CocoaFont.h"

#include <algorithm>
#include <cmath>

#include "graphics/SR2D.h"
#include "graphics/gl.h"
#include "sui/Texture.h"
#include "sui/platform/SystemText.h"

namespace sui {

CocoaFont::CocoaFont(const char* name) : Font(name), impl(std::make_unique<SystemText>())
{
    changeFont(name);
}

CocoaFont::~CocoaFont() = default;

void CocoaFont::changeFont(const char* name)
{
    impl->changeFont(name);
    fontName = name ? name : "";
    // Makes getFaceName ask again, as the remembered face belongs to the previous font.
    faceName.clear();
}

std::string CocoaFont::getFaceName()
{
    if (faceName.empty())
        faceName = impl->getFaceName();
    return faceName;
}

CIwFVec2 CocoaFont::calculateSize(std::string& text, short size, CIwFVec2 box, int maxLines)
{
    impl->setSize(size);
    return impl->calculateSizeOf(text, box, maxLines);
}

void CocoaFont::draw(std::string& text, short size, CIwFVec2 pos, CIwFVec2 box, CIwColour colour,
    TextAlignment align, TextVerticalAlignment valign, std::shared_ptr<Texture>& cache, bool wrap, int, CIwColour,
    int, CIwColour, CIwFVec2*)
{
    // The face at the asked size.
    impl->setSize(size);
    // Render once into the cache.
    if (!cache) {
        // Without wrapping, the huge width keeps long text from being broken while its height is
        // measured.
        CIwFVec2 measureBox(wrap ? box.x : 1000000.0f, box.y);
        CIwFVec2 measured = impl->calculateSizeOf(text, measureBox, 0);
        CIwFVec2 renderBox(box.x, measured.y);
        // A zero name leaves the cache empty, so the next draw tries again.
        if (uint32_t name = impl->draw(text, &renderBox, align))
            cache = std::make_shared<Texture>(name, static_cast<uint32_t>(box.x), static_cast<uint32_t>(measured.y));
    }
    if (!cache)
        return;
    // Vertical placement, never above the box.
    const float th = static_cast<float>(cache->height);
    float offset = 0;
    if (valign == AlignMiddle)
        offset = (box.y - th) * 0.5f;
    else if (valign == AlignBottom)
        offset = box.y - th;
    // Text 30 high centred in a box of 20 gives -5, raised to 0: it overflows at the bottom only.
    offset = std::max(0.0f, offset);
    // Draw the cached text as a quad in the text colour, on whole pixels so it stays sharp.
    SR2D::SetColour(colour);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    cache->draw(std::floor(pos.x), std::floor(pos.y + offset));
}

}  // namespace sui
