#pragma once

#include <FTGL/ftgl.h>

#include <vector>

namespace sui {

// An FTGL font that draws like FTGL's texture font, glyph for glyph and pixel for pixel, but
// keeps its glyphs in textures that grow with what is drawn. FTGL's texture font sizes one texture
// for every glyph of the face, up to the largest texture GL allows: each size of a Latin face
// took a 16384x256 texture on its first glyph, and of the Japanese face a 16384x8192 one (128 MB).
// Here a size's glyphs are packed in rows into pages; the first is small, each next one twice as
// wide and high, up to a bound.
class GlyphAtlasFont : public FTFont {
public:
    // The largest side of a page, unless a single glyph needs more.
    static constexpr int maxPageSide = 1024;

    struct Page {
        unsigned texture { 0 };
        int side { 0 };
    };

    explicit GlyphAtlasFont(const char* fontFilePath);
    ~GlyphAtlasFont() override;
    GlyphAtlasFont(const GlyphAtlasFont&) = delete;
    GlyphAtlasFont& operator=(const GlyphAtlasFont&) = delete;

    using FTFont::FaceSize;
    // A new size frees the pages: FTGL makes every glyph again.
    bool FaceSize(const unsigned int size, const unsigned int res = 72) override;

    FTPoint Render(const char* string, const int len = -1, FTPoint position = FTPoint(),
        FTPoint spacing = FTPoint(), int renderMode = FTGL::RENDER_ALL) override;
    FTPoint Render(const wchar_t* string, const int len = -1, FTPoint position = FTPoint(),
        FTPoint spacing = FTPoint(), int renderMode = FTGL::RENDER_ALL) override;

    const std::vector<Page>& pages() const { return pageList; }

protected:
    FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;

private:
    void freePages();
    void addPage(int width, int height);

    std::vector<Page> pageList;
    int firstSide { 128 };  // the first page's side for the current size
    int penX { 0 };         // where the next glyph goes on the last page
    int penY { 0 };
    int rowHeight { 0 };  // the tallest glyph of the current row
};

}  // namespace sui
