#pragma once

#include <string>

#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"

// A labelled rectangle whose label is drawn as line strokes from a built-in glyph table.
class SR3Dbutton {
public:
    CIwFVec3 position;
    CIwFVec2 size;
    std::string label;
    unsigned int colour = 0xFFFFFFFF;  // red in the low byte

    void draw();
    // Stroke lettering: every character a cell of `size`, glyphs on a 3 x 3 grid of points.
    // Characters outside ! .. } (space, tilde, control and high bytes) only advance.
    static void drawString(std::string text, CIwFVec3 pos, int colour, CIwFVec2 size);
    // Two short strokes marking a point (a cross missing two arms).
    static void drawDot(CIwFVec3 p, float r);

    static constexpr int kFirstGlyph = 33;  // '!'
    static constexpr int kGlyphCount = 93;  // '!' .. '}'
    // The stroke path of a character, or null.
    static const char* glyphPath(unsigned char c);
};
