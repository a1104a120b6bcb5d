#include "sui/GlyphAtlasFont.h"

#include <algorithm>

#include "graphics/gl.h"

namespace sui {

namespace {

// Room left around each glyph, so that linear filtering at a glyph's edge reads empty texels and
// never its neighbour.
constexpr int glyphPadding = 2;

int nextPowerOf2(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

int maxTextureSide()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side > 0 ? side : GlyphAtlasFont::maxPageSide;
}

// FTGL's texture glyphs skip binding their texture when it is the one a texture glyph bound last,
// a note FTGL keeps for all fonts and clears only at the start of its texture font's render. Other
// drawing binds textures in between, so every render clears the note first, through a texture
// font's render of no text; the font needs no file for that, nor any texture.
void forgetBoundGlyphTexture()
{
    static FTTextureFont clearer(nullptr, 0);
    clearer.Render("");
}

// What FTGL's texture font sets up around a render: blending by the glyphs' coverage, texturing on,
// and the caller's state back afterwards.
class GlyphRenderState {
public:
    GlyphRenderState()
    {
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        forgetBoundGlyphTexture();
    }
    ~GlyphRenderState() { glPopAttrib(); }
    GlyphRenderState(const GlyphRenderState&) = delete;
    GlyphRenderState& operator=(const GlyphRenderState&) = delete;
};

}  // namespace

GlyphAtlasFont::GlyphAtlasFont(const char* fontFilePath) : FTFont(fontFilePath)
{
    // Outlines without hinting, as FTGL's texture font loads them: the same glyph shapes.
    GlyphLoadFlags(FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
}

GlyphAtlasFont::~GlyphAtlasFont() { freePages(); }

bool GlyphAtlasFont::FaceSize(const unsigned int size, const unsigned int res)
{
    freePages();
    // The first page holds about fifty glyphs of the size; text that draws more gets more pages.
    const int em = static_cast<int>(size * res / 72);
    firstSide = std::clamp(nextPowerOf2(em * 8), 64, maxPageSide);
    return FTFont::FaceSize(size, res);
}

FTPoint GlyphAtlasFont::Render(const char* string, const int len, FTPoint position, FTPoint spacing, int renderMode)
{
    GlyphRenderState state;
    return FTFont::Render(string, len, position, spacing, renderMode);
}

FTPoint GlyphAtlasFont::Render(
    const wchar_t* string, const int len, FTPoint position, FTPoint spacing, int renderMode)
{
    GlyphRenderState state;
    return FTFont::Render(string, len, position, spacing, renderMode);
}

void GlyphAtlasFont::freePages()
{
    for (const Page& page : pageList) {
        const GLuint texture = page.texture;
        glDeleteTextures(1, &texture);
    }
    pageList.clear();
    penX = penY = rowHeight = 0;
}

// A page of the given side at least, zeroed and set up as FTGL sets up its glyph textures.
void GlyphAtlasFont::addPage(int width, int height)
{
    int side = pageList.empty() ? firstSide : std::min(maxPageSide, pageList.back().side * 2);
    side = std::min(std::max(side, nextPowerOf2(std::max(width, height) + 2 * glyphPadding)), maxTextureSide());
    const std::vector<unsigned char> zeros(static_cast<size_t>(side) * static_cast<size_t>(side));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, side, side, 0, GL_ALPHA, GL_UNSIGNED_BYTE, zeros.data());
    glPopClientAttrib();
    pageList.push_back(Page { texture, side });
    penX = penY = glyphPadding;
    rowHeight = 0;
}

FTGlyph* GlyphAtlasFont::MakeGlyph(FT_GlyphSlot slot)
{
    // The glyph's bitmap, to know the room it takes; FTGL's texture glyph then takes the slot's
    // bitmap as it is.
    const bool drawn = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->format == FT_GLYPH_FORMAT_BITMAP;
    const int width = drawn ? static_cast<int>(slot->bitmap.width) : 0;
    const int height = drawn ? static_cast<int>(slot->bitmap.rows) : 0;
    // A glyph without pixels (a space) needs no room, nor a page.
    if (width == 0 || height == 0) {
        const Page page = pageList.empty() ? Page { 0, 1 } : pageList.back();
        return new FTTextureGlyph(slot, static_cast<int>(page.texture), 0, 0, page.side, page.side);  // FTGL owns it
    }
    // Glyphs are made while text is measured too: the caller's texture is bound again afterwards.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The next place in the row, else a new row, else a new page.
    if (!pageList.empty() && penX + width + glyphPadding > pageList.back().side) {
        penX = glyphPadding;
        penY += rowHeight + glyphPadding;
        rowHeight = 0;
    }
    if (pageList.empty() || penY + height + glyphPadding > pageList.back().side
        || penX + width + glyphPadding > pageList.back().side)
        addPage(width, height);
    const Page& page = pageList.back();
    // The glyph uploads its bitmap into the page; FTGL owns the glyph from here on.
    auto* glyph = new FTTextureGlyph(slot, static_cast<int>(page.texture), penX, penY, page.side, page.side);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    penX += width + glyphPadding;
    rowHeight = std::max(rowHeight, height);
    return glyph;
}

}  // namespace sui
