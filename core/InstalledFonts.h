#pragma once

#include "core/FontFileRef.h"

#include <string>
#include <vector>

namespace platform {
struct FontFace;
}

// The fonts installed on this machine (fontconfig's list), read once and kept sorted by name.

// Appends every installed face and sorts the list; names get their family key and style flags.
void findFonts(fontList& fonts);
// Appends the faces, sorts the list and keeps one entry per face name (ASCII case ignored): of
// a face installed in several formats, the TrueType or OpenType file over a Type 1 one.
void appendFontFaces(fontList& fonts, const std::vector<platform::FontFace>& faces);
// 0 for TrueType and OpenType files, 2 for Type 1 files, 1 for any other: lower is preferred.
int fontFormatRank(const std::string& path);
// The cached list, filled on first use (and again while the machine yielded no font at all).
fontList* getSystemFonts();

// The file of the font with this full name, PostScript name or family; "" when no installed
// font has that name (a look-alike substitute does not count) or its file is gone.
std::string findFontfileSafe(const std::string& name);

// The family key of a face name: lower case, no spaces, style words after the first letter
// removed. Sets *bold for "bold" and "demi", *italic for "italic" and "oblique".
std::string getFontFamily(std::string name, bool* bold, bool* italic);
// Removes every `word` that begins at index 1 or later; sets *found when one was removed.
void eraseAll(std::string& text, const char* word, bool* found);
// "Family Style", or just the family for the styles Regular and Medium.
std::string getFontFaceName(const char* family, const char* style);

void findBestSystemPrintFont(const std::string& name, FontFileRef& font);
// The UI font file for a language. `languageFont` in: prefer the language's own font over
// `fontName`; out: the language's own font was chosen. `printFont` gets the matching print face.
std::string findBestSystemFontPath(const std::string& language, const std::string& fontName, bool& languageFont,
    FontFileRef& printFont);
