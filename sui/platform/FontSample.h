#pragma once

#include <string>

namespace sui {

// What a font file's own glyphs make of a text, read by FreeType from the face itself (no
// fallback face stands in for a character it lacks).
struct FontSample {
    // The face spells the text: it draws every character of it (white space aside) and is no
    // symbol font. A symbol font (one whose only character map is the Microsoft symbol map, or
    // that its own tables call symbolic or pictorial) puts its pictures where the letters go.
    bool spellsText { true };
    // For a face that does not spell the text: a few characters it does draw, in UTF-8, taken
    // from the longest unbroken run of its characters (a script's letters, a block of symbols).
    std::string glyphs;
};

// The sample of the face at `index` of `file` for `text`. A file FreeType cannot open spells
// every text: there is nothing to show in its place.
FontSample sampleFont(const std::string& file, int index, const std::string& text);

}  // namespace sui
