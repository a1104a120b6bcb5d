#pragma once

#include <memory>

#include "sui/Font.h"

namespace sui {

class SystemText;

// Text measured and drawn by the platform's own text system (the system font, or a font by
// name), rendered once into a white coverage texture in the caller's cache and drawn tinted.
// It has no carets and no line-height query.
class CocoaFont : public Font {
public:
    explicit CocoaFont(const char* name);
    ~CocoaFont() override;

    void draw(std::string& text, short size, CIwFVec2 pos, CIwFVec2 box, CIwColour colour, TextAlignment align,
        TextVerticalAlignment valign, std::shared_ptr<Texture>& cache, bool wrap, int caretIndex,
        CIwColour caretColour, int selectionEnd, CIwColour selectionColour, CIwFVec2* caretOut) override;
    int calcuateCaretPos(std::string&, short, CIwFVec2, CIwFVec2, TextAlignment, TextVerticalAlignment, CIwFVec2) override
    {
        return -1;
    }
    CIwFVec2 calculateSize(std::string& text, short size, CIwFVec2 box, int maxLines) override;
    void changeFont(const char* name) override;
    std::string getFaceName() override;

    SystemText& platformText() { return *impl; }

private:
    std::unique_ptr<SystemText> impl;
};

}  // namespace sui
