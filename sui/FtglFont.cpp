#include "sui/FtglFont.h"

#include <FTGL/ftgl.h>
#include <SDL.h>

#include <algorithm>

#include "core/strutil.h"
#include "graphics/SR2D.h"
#include "graphics/gl.h"
#include "sui/Engine.h"
#include "sui/GlyphAtlasFont.h"
#include "sui/TextLayout.h"
#include "sui/Utf8Repair.h"

namespace sui {

using textlayout::FTSimpleLayout;

namespace {

float dpiFactor() { return Engine::density(); }
int16_t sizeAdjustment() { return Engine::fontSizeAdjustment(); }

bool validBox(const FTBBox& b)
{
    FTPoint l = b.Lower(), u = b.Upper();
    return l.X() <= u.X() && l.Y() <= u.Y() && l.Z() <= u.Z();
}

// The bottom of a caret or selection on a line whose box reaches down to `bottom` and up to
// `top`: the font library's line height spans the tallest glyph of the whole face, so with a face
// of far-reaching glyphs a caret as tall as the line reached far below its letters. It keeps to
// the letters' own height (ascender to descender).
float lettersBottom(const FTFont& font, float bottom, float top)
{
    return std::max(bottom, top - (font.Ascender() - font.Descender()));
}

void fillRect(float x, float y, float w, float h, CIwColour c)
{
    SR2D::SetColour(c);
    SR2D::FillRect(CIwFVec2(x, y), CIwFVec2(w, h));
}

}  // namespace

FtglFont::FtglFont(const char* path) : Font(path) {}
FtglFont::~FtglFont() = default;

void FtglFont::setSize(short size)
{
    if (size == currentSize && currentFont)
        return;
    currentSize = size;
    auto key = static_cast<unsigned>(size);
    auto it = sizes.find(key);
    if (it == sizes.end() && !fontUnreadable) {
        auto font = std::make_unique<GlyphAtlasFont>(fontName.c_str());
        if (font->Error() == 0) {
            font->FaceSize(key, static_cast<unsigned>(dpiFactor() * 72.0f));
            it = sizes.emplace(key, std::move(font)).first;
        } else {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The font file %s cannot be read: text in it is not shown",
                fontName.c_str());
            fontUnreadable = true;
        }
    }
    // A font file that cannot be opened has no face to size: FTGL would read through a null
    // face. It draws and measures nothing, and has said so once.
    if (it == sizes.end()) {
        currentFont = nullptr;
        lineHeight = 0;
        return;
    }
    currentFont = it->second.get();
    lineHeight = static_cast<int>(currentFont->LineHeight());
}

CIwFVec2 FtglFont::prepare(FTSimpleLayout& layout, std::string& text, CIwFVec2& pos, short size, CIwFVec2 box,
    TextAlignment align, TextVerticalAlignment valign, int maxLines)
{
    // The size to draw at: a negative size is taken as is, a positive one gets the language's adjustment.
    short effective = size < 0 ? static_cast<short>(-size) : static_cast<short>(size + sizeAdjustment());
    // A box without width holds no text.
    if (box.x <= 0)
        return CIwFVec2(0, 0);
    // Font and layout, over text FTGL can decode safely.
    repairUtf8(text);
    setSize(effective);
    if (!currentFont)
        return CIwFVec2(0, 0);
    layout.SetFont(currentFont);
    layout.SetLineLength(box.x);
    switch (align) {
    case AlignLeft: layout.SetAlignment(FTGL::ALIGN_LEFT); break;
    case AlignCenter: layout.SetAlignment(FTGL::ALIGN_CENTER); break;
    case AlignRight: layout.SetAlignment(FTGL::ALIGN_RIGHT); break;
    default: break;
    }
    // Measure the laid-out text.
    FTBBox measured = layout.BBox(text.c_str());
    // Text beyond the line limit is cut, and the cut text measured again.
    if (maxLines > 0 && static_cast<unsigned>(maxLines) < layout.GetNumLines()) {
        bool emptied = false;
        truncate(layout, text, maxLines, emptied);
        if (emptied)
            return CIwFVec2(0, 0);
        measured = layout.BBox(text.c_str());
    }
    // Vertical placement of the first baseline.
    const float A = currentFont->Ascender();
    const float H = currentFont->LineHeight();
    const float height = static_cast<float>(layout.GetNumLines()) * H * layout.GetLineSpacing();
    // The font library's line height spans the tallest glyph of the whole face. Below the last
    // line that is room the text does not take: placed by it, the text of a face with far-reaching
    // glyphs (the Japanese face's line is almost three times its letters' height) sat above the
    // middle of its box, over the top edge of a field. The last line counts its letters' height.
    const float unused = std::max(0.0f, H - (A - currentFont->Descender()));
    pos.y += A;
    if (valign == AlignMiddle)
        pos.y += (box.y - (height - unused)) * 0.5f;
    else if (valign == AlignBottom)
        pos.y += box.y - (height - unused);
    // The size is the measured width plus a small margin of a fifth of the font size.
    float width = static_cast<float>(effective) * 0.2f + (measured.Upper().Xf() - measured.Lower().Xf());
    return CIwFVec2(width, height);
}

// Cuts the text after the last line allowed and tries shorter cuts ending in "..." until one fits;
// a cut never leaves white space before the dots.
void FtglFont::truncate(FTSimpleLayout& layout, std::string& text, int maxLines, bool& emptied)
{
    const int e = layout.GetLineEnd(static_cast<unsigned>(maxLines - 1));
    if (e < 0 || (maxLines > 1 && e < layout.GetLineStart(static_cast<unsigned>(maxLines - 2)))) {
        text.clear();
        emptied = true;
        return;
    }
    const int first = e - 2 > 0 ? e - 2 : 1;
    std::string candidate;
    for (int k = e + 1; k >= first; --k) {
        int before = strutil::u8_offset(text.c_str(), k - 1);
        char c = text[static_cast<size_t>(before)];
        if (c == ' ' || c == '\t')
            continue;
        candidate = text.substr(0, static_cast<size_t>(strutil::u8_offset(text.c_str(), k))) + "...";
        layout.BBox(candidate.c_str());
        if (layout.GetNumLines() <= static_cast<unsigned>(maxLines))
            break;
    }
    text = candidate;
}

// Fills the selection from lo's caret box to the current caret box (hi's), one rectangle per line
// in layout space; with a visible caret colour each rectangle gets an underline in it.
void FtglFont::drawSelection(const FTSimpleLayout& layout, const FTBBox& loBox, int lo, int hi, CIwColour caretColour,
    CIwColour selectionColour)
{
    const FTBBox hiBox = layout.GetCaretBox();
    unsigned line = 0;
    while (line < layout.GetNumLines() && layout.GetLineEnd(line) < lo)
        ++line;
    for (bool firstLine = true; line < layout.GetNumLines(); ++line, firstLine = false) {
        const int end = layout.GetLineEnd(line);
        const FTBBox lineBox = layout.GetLineBox(line);
        float rightX = hiBox.Lower().Xf(), top = hiBox.Upper().Yf();
        bool last = true;
        if (hi > end) {
            rightX = lineBox.Upper().Xf();
            top = lineBox.Upper().Yf();
            last = hi == end + 1;
        }
        float leftX = lineBox.Lower().Xf(), leftY = lineBox.Lower().Yf();
        if (firstLine) {
            leftX = loBox.Lower().Xf();
            leftY = loBox.Lower().Yf();
            top = loBox.Upper().Yf();
        }
        if (currentFont)
            leftY = lettersBottom(*currentFont, leftY, top);
        fillRect(leftX, leftY, rightX - leftX, top - leftY, selectionColour);
        if (caretColour.a != 0)
            fillRect(leftX, leftY, rightX - leftX, dpiFactor(), caretColour);
        if (last)
            break;
    }
}

void FtglFont::draw(std::string& text, short size, CIwFVec2 pos, CIwFVec2 box, CIwColour colour, TextAlignment align,
    TextVerticalAlignment valign, std::shared_ptr<Texture>&, bool, int caretIndex, CIwColour caretColour,
    int selectionEnd, CIwColour selectionColour, CIwFVec2* caretOut)
{
    // A fresh layout; the selection, if any.
    FTSimpleLayout layout;
    const bool selection = caretIndex >= 0 && selectionEnd >= 0 && caretIndex != selectionEnd;
    const int lo = std::min(caretIndex, selectionEnd);
    const int hi = std::max(caretIndex, selectionEnd);

    // Where the selection starts, to fill it from there.
    FTBBox loBox;
    if (selection) {
        layout.SetCaretPos(lo);
        CIwFVec2 p = pos;
        if (prepare(layout, text, p, size, box, align, valign, 0) == CIwFVec2(0, 0))
            return;
        loBox = layout.GetCaretBox();
    }
    // The caret (or the selection's end).
    const int caret = selection ? hi : caretIndex;
    layout.SetCaretPos(caret);
    if (prepare(layout, text, pos, size, box, align, valign, 0) == CIwFVec2(0, 0))
        return;

    // Layout space: y up, the first baseline at pos.
    glPushMatrix();
    glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
    glTranslatef(pos.x, -pos.y, 0.0f);

    // Selection fill, line by line.
    if (selection)
        drawSelection(layout, loBox, lo, hi, caretColour, selectionColour);

    // Render the text in its colour.
    glColor4ub(colour.r, colour.g, colour.b, colour.a);
    layout.Render(text.c_str(), -1, FTPoint(), 0xffff);

    // The caret (or the selection's end) is drawn, or only reported to the caller.
    const FTBBox caretBox = layout.GetCaretBox();
    if (caret >= 0 && validBox(caretBox) && (caretOut || (caretColour.a != 0 && !selection))) {
        if (caretOut)
            *caretOut = CIwFVec2(caretBox.Lower().Xf(), static_cast<float>(-lineHeight) - caretBox.Lower().Yf());
        if (!selection && caretColour.a != 0) {
            const float bottom = lettersBottom(*currentFont, caretBox.Lower().Yf(), caretBox.Upper().Yf());
            fillRect(caretBox.Lower().Xf(), bottom, std::max(1.0f, dpiFactor()), caretBox.Upper().Yf() - bottom,
                caretColour);
        }
    }

    // Leave the layout's coordinate space.
    glPopMatrix();
}

CIwFVec2 FtglFont::calculateSize(std::string& text, short size, CIwFVec2 box, int maxLines)
{
    FTSimpleLayout layout;
    CIwFVec2 pos(0, 0);
    return prepare(layout, text, pos, size, box, AlignLeft, AlignTop, maxLines);
}

int FtglFont::calcuateCaretPos(std::string& text, short size, CIwFVec2 pos, CIwFVec2 box, TextAlignment align,
    TextVerticalAlignment valign, CIwFVec2 point)
{
    FTSimpleLayout layout;
    CIwFVec2 p = pos;
    CIwFVec2 measured = prepare(layout, text, p, size, box, align, valign, 0);
    if (!currentFont)
        return -1;
    return layout.CalcultateCaretPos(text.c_str(), static_cast<int>(text.size()),
        FTPoint(point.x, static_cast<float>(lineHeight) - point.y, 0), measured.x);
}

short FtglFont::getHeight(short size, short lines)
{
    setSize(size);
    return currentFont ? static_cast<short>(lines * static_cast<int>(currentFont->LineHeight())) : 0;
}

void FtglFont::changeFont(const char* path)
{
    std::string p = path ? path : "";
    if (p == fontName)
        return;
    sizes.clear();
    fontName = p;
    fontUnreadable = false;
    currentSize = -1;
    currentFont = nullptr;
}

}  // namespace sui
