#pragma once

#include "sui/FtglFont.h"

namespace sui {

// An FtglFont that draws its text once into a texture (kept in the caller's cache) and from then
// on draws that texture, tinted with the text colour.
class FtglBufferFont : public FtglFont {
public:
    explicit FtglBufferFont(const char* path) : FtglFont(path) {}

    void draw(std::string& text, short size, CIwFVec2 pos, CIwFVec2 box, CIwColour colour, TextAlignment align,
        TextVerticalAlignment valign, std::shared_ptr<Texture>& cache, bool wrap, int caretIndex,
        CIwColour caretColour, int selectionEnd, CIwColour selectionColour, CIwFVec2* caretOut) override;
};

}  // namespace sui
