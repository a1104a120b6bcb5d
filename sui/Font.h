#pragma once

#include <memory>
#include <string>

#include "core/CIwFVec2.h"
#include "graphics/CIwColour.h"

namespace sui {

class Texture;

enum TextAlignment : int { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };
enum TextVerticalAlignment : int { AlignTop = 0, AlignMiddle = 1, AlignBottom = 2 };

// What every text widget measures and draws through. Sizes are in points; y runs downwards.
// Fonts belong to their users and are used on the UI thread only.
class Font {
public:
    explicit Font(const char* font) : fontName(font ? font : "") {}
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    virtual ~Font() = default;

    // Draws text in the box. caretIndex -1: no caret; a selection exists when caretIndex and
    // selectionEnd are both >= 0 and differ. caretOut, when given, receives the caret's top-left
    // corner relative to the first baseline's start. cache holds the rendered text of fonts that
    // draw from a texture; the caller owns it and empties it when the text changes.
    virtual void draw(std::string& text, short size, CIwFVec2 pos, CIwFVec2 box, CIwColour colour,
        TextAlignment align, TextVerticalAlignment valign, std::shared_ptr<Texture>& cache, bool wrap,
        int caretIndex, CIwColour caretColour, int selectionEnd, CIwColour selectionColour,
        CIwFVec2* caretOut) = 0;
    // The character index nearest to point (relative to the box's top-left corner); -1 when the
    // font has no carets. (The name is the historical spelling all callers use.)
    virtual int calcuateCaretPos(std::string& text, short size, CIwFVec2 pos, CIwFVec2 box,
        TextAlignment align, TextVerticalAlignment valign, CIwFVec2 point) = 0;
    // The size of the text laid out in the box; maxLines 0 is no limit. Text that needs more
    // lines is shortened in place and ends in "...".
    virtual CIwFVec2 calculateSize(std::string& text, short size, CIwFVec2 box, int maxLines) = 0;
    virtual void changeFont(const char* font) = 0;
    virtual std::string getFaceName() { return faceName; }
    virtual short getHeight(short /*size*/, short /*lines*/) { return 0; }

    const std::string& getFontName() const { return fontName; }

protected:
    std::string faceName;
    std::string fontName;
};

}  // namespace sui
