#pragma once

#include <map>
#include <memory>
#include <string>

#include "sui/Font.h"

class FTBBox;

namespace sui {

class GlyphAtlasFont;

namespace textlayout {
class FTSimpleLayout;
}

// Text through FTGL fonts drawing from glyph textures (GlyphAtlasFont) and the toolkit's own
// wrapping layout: word wrap at the box width, alignment, "..." truncation, caret, selection and
// hit test. FTGL fonts are opened lazily, one per size, and kept until the font file changes.
class FtglFont : public Font {
public:
    explicit FtglFont(const char* path);
    ~FtglFont() override;

    void draw(std::string& text, short size, CIwFVec2 pos, CIwFVec2 box, CIwColour colour, TextAlignment align,
        TextVerticalAlignment valign, std::shared_ptr<Texture>& cache, bool wrap, int caretIndex,
        CIwColour caretColour, int selectionEnd, CIwColour selectionColour, CIwFVec2* caretOut) override;
    int calcuateCaretPos(std::string& text, short size, CIwFVec2 pos, CIwFVec2 box, TextAlignment align,
        TextVerticalAlignment valign, CIwFVec2 point) override;
    CIwFVec2 calculateSize(std::string& text, short size, CIwFVec2 box, int maxLines) override;
    void changeFont(const char* path) override;
    short getHeight(short size, short lines) override;

    // Lays the text out; returns its size and moves pos to the start of the first baseline.
    CIwFVec2 prepare(textlayout::FTSimpleLayout& layout, std::string& text, CIwFVec2& pos, short size, CIwFVec2 box,
        TextAlignment align, TextVerticalAlignment valign, int maxLines);
    void setSize(short size);
    GlyphAtlasFont* getFont() const { return currentFont; }
    int getLineHeight() const { return lineHeight; }

private:
    void drawSelection(const textlayout::FTSimpleLayout& layout, const FTBBox& loBox, int lo, int hi,
        CIwColour caretColour, CIwColour selectionColour);
    void truncate(textlayout::FTSimpleLayout& layout, std::string& text, int maxLines, bool& emptied);

    std::map<unsigned, std::unique_ptr<GlyphAtlasFont>> sizes;
    short currentSize { -1 };
    GlyphAtlasFont* currentFont { nullptr };
    bool fontUnreadable { false };  // the file named cannot be opened as a font
    int lineHeight { 0 };
};

}  // namespace sui
