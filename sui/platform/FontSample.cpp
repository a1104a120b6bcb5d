#include "sui/platform/FontSample.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstdint>
#include <memory>

#include "core/strutil.h"

namespace sui {

namespace {

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryPtr = std::unique_ptr<FT_LibraryRec_, LibraryDeleter>;
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDeleter>;

// How many characters a sample shows.
constexpr uint32_t kSampleLength = 5;
// A run this long is a script's or a symbol block's: the search need not read the rest of a
// large face's characters.
constexpr uint32_t kLongEnoughRun = 32;
// The OS/2 table's family class 12 is "symbolic"; PANOSE family kind 5 is "Latin symbol", the
// pictorial fonts.
constexpr int kSymbolicFamilyClass = 12;
constexpr int kPanoseSymbolKind = 5;

bool whiteSpace(uint32_t c)
{
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B);
}

// The face's only character map is the Microsoft symbol map: its codes are pictures, not letters.
bool symbolMapOnly(FT_Face face)
{
    bool symbol = false;
    for (int i = 0; i < face->num_charmaps; ++i) {
        if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE)
            return false;
        symbol = symbol || face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL;
    }
    return symbol;
}

// The face's own description calls it symbolic or pictorial: dingbats and symbol fonts that
// map their pictures onto the letters' codes say so there.
bool describedAsSymbols(FT_Face face)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (!os2 || os2->version == 0xFFFF)
        return false;
    return (os2->sFamilyClass >> 8) == kSymbolicFamilyClass || os2->panose[0] == kPanoseSymbolKind;
}

bool drawsEveryCharacter(FT_Face face, const std::string& text)
{
    int at = 0;
    while (uint32_t c = strutil::u8_nextchar(text.c_str(), &at))
        if (!whiteSpace(c) && FT_Get_Char_Index(face, c) == 0)
            return false;
    return true;
}

// Characters that show nothing of a face on their own: controls and spaces, combining marks,
// the punctuation and variation-selector blocks, the dotted circle faces carry for their marks,
// and presentation forms (a script's letters show in its own block).
bool worthShowing(uint32_t c)
{
    if (c < 0x21 || (c >= 0x7F && c <= 0xA0) || (c >= 0x300 && c <= 0x36F) || (c >= 0x2000 && c <= 0x206F))
        return false;
    if (c == 0x25CC || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
        return false;
    return true;
}

// A glyph with ink that moves the pen: a mark drawn over its neighbour or an empty glyph shows
// nothing alone.
bool inked(FT_Face face, FT_UInt glyph)
{
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->advance.x <= 0)
        return false;
    return slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points > 0;
}

// Characters from the middle of the longest run of consecutive characters the face draws at or
// above `from` (its start is often a block's punctuation); empty when no run is as long as
// `shortest`.
std::string runSample(FT_Face face, uint32_t from, uint32_t shortest)
{
    uint32_t runStart = 0, runLength = 0, previous = 0, bestStart = 0, bestLength = 0;
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0 && bestLength < kLongEnoughRun;
         c = FT_Get_Next_Char(face, c, &glyph)) {
        const auto code = static_cast<uint32_t>(c);
        if (code < from)
            continue;
        if (!worthShowing(code) || !inked(face, glyph)) {
            runLength = 0;
            continue;
        }
        if (runLength > 0 && code == previous + 1) {
            ++runLength;
        } else {
            runStart = code;
            runLength = 1;
        }
        previous = code;
        if (runLength > bestLength) {
            bestStart = runStart;
            bestLength = runLength;
        }
    }
    std::string sample;
    if (bestLength < shortest)
        return sample;
    const uint32_t length = bestLength < kSampleLength ? bestLength : kSampleLength;
    const uint32_t first = bestStart + (bestLength - length) / 2;
    for (uint32_t k = 0; k < length; ++k)
        strutil::u8_appendToString(sample, static_cast<int>(first + k));
    return sample;
}

// The characters of the codes of "ABCDE" when the face draws them all: a face that puts its
// pictures on the ASCII codes shows the pictures of the letters.
std::string letterSample(FT_Face face)
{
    std::string sample;
    for (uint32_t c = 'A'; c < 'A' + kSampleLength; ++c) {
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        if (glyph == 0 || !inked(face, glyph))
            return {};
        sample += static_cast<char>(c);
    }
    return sample;
}

std::string sampleOf(FT_Face face)
{
    // A face of symbols alone has no map selected: its own map holds its pictures.
    if (!face->charmap && face->num_charmaps > 0 && FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    // Past Latin-1 first, where a script's letters or a block of symbols lie; else the pictures
    // of a face that puts them on the codes of the ASCII letters.
    std::string sample = runSample(face, 0x100, 3);
    if (sample.empty())
        sample = letterSample(face);
    return sample.empty() ? runSample(face, 0x21, 1) : sample;
}

}  // namespace

FontSample sampleFont(const std::string& file, int index, const std::string& text)
{
    FontSample result;
    FT_Library rawLibrary = nullptr;
    if (file.empty() || index < 0 || FT_Init_FreeType(&rawLibrary) != 0)
        return result;
    const LibraryPtr library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), file.c_str(), index, &rawFace) != 0)
        return result;
    const FacePtr face(rawFace);
    result.spellsText = !symbolMapOnly(face.get()) && !describedAsSymbols(face.get())
                        && drawsEveryCharacter(face.get(), text);
    if (!result.spellsText)
        result.glyphs = sampleOf(face.get());
    return result;
}

}  // namespace sui
