#pragma once

#include <optional>
#include <string>
#include <vector>

// The installed outline fonts, as fontconfig knows them (the fonts of $FONTCONFIG_FILE when set,
// so tests can give their own list). fontconfig stays inside this file pair.
namespace platform {

struct FontFace {
    std::string fullName;  // display name, "DejaVu Sans Bold"; family and style when the font names none
    std::string family;
    std::string style;
    std::string file;      // absolute path of the font file
    int index = 0;         // face within a collection file (.ttc), as fontconfig numbers it
};

// Every installed face, in fontconfig's order. Variable-font masters are left out; their named
// instances are listed.
std::vector<FontFace> listFontFaces();

// The face whose full name or PostScript name is `name`, else the face fontconfig prefers in
// the family `name` (letter case ignored). fontconfig always offers some fallback; a face of
// another family is never returned.
std::optional<FontFace> findFontFace(const std::string& name);

// The face at `index` of a font file, named as the installed faces are, whether the file is
// installed or not (a font shipped with the application); none for a file that holds no font.
std::optional<FontFace> faceOfFile(const std::string& file, int index = 0);

}  // namespace platform
