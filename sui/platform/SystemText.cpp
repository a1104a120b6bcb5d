#include "sui/platform/SystemText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/ResourceLocator.h"
#include "core/strutil.h"
#include "graphics/gl.h"
#include "platform/FontCatalog.h"
#include "sui/Engine.h"
#include "sui/LineBreak.h"

namespace sui {

namespace {

std::string g_bundledDir;

// White space a line may break at, the same under every locale; the no-break spaces are not.
bool isSpace(uint32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A && c != 0x2007)
        || c == 0x205F;
}

std::vector<uint32_t> decode(const std::string& text)
{
    std::vector<uint32_t> out;
    int i = 0;
    while (uint32_t c = strutil::u8_nextchar(text.c_str(), &i))
        out.push_back(c);
    return out;
}

std::string encode(const std::vector<uint32_t>& chars)
{
    std::string out;
    for (uint32_t c : chars)
        strutil::u8_appendToString(out, static_cast<int>(c));
    return out;
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The system font: the bundled Noto Sans, else what fontconfig has of Noto Sans or DejaVu Sans.
std::string systemFontFile()
{
    std::string bundled = resources::combinePath(g_bundledDir, "NotoSans-Regular.ttf");
    if (fileExists(bundled))
        return bundled;
    for (const char* family : { "Noto Sans", "DejaVu Sans", "Liberation Sans" })
        if (auto f = platform::findFontFace(family))
            return f->file;
    return {};
}

// The faces that draw what the system font lacks, in the order they are asked: kana, kanji and
// the rest of CJK from Noto Sans CJK JP, Hangul from the bundled Nanum Gothic, then DejaVu Sans
// for Cyrillic, Greek and symbols outside Noto Sans. A missing one is left out. Nanum Gothic
// has kana and kanji too, but drawn small inside a full-width cell with uneven sides: Japanese
// taken from it showed gaps inside words (after ド, between ツ and ー), so it draws Hangul alone
// while the Japanese face is there.
std::vector<platform::FontFace> fallbackFaces()
{
    std::vector<platform::FontFace> faces;
    if (auto f = platform::findFontFace("Noto Sans CJK JP"))
        faces.push_back(*f);
    std::string bundled = resources::combinePath(g_bundledDir, "Nanum Gothic.ttf");
    if (fileExists(bundled)) {
        platform::FontFace nanum;
        nanum.file = bundled;
        faces.push_back(nanum);
    } else if (auto f = platform::findFontFace("NanumGothic")) {
        faces.push_back(*f);
    }
    if (auto f = platform::findFontFace("DejaVu Sans"))
        faces.push_back(*f);
    return faces;
}

// Korean letters: drawn by the Korean face before any other that has them.
bool hangul(uint32_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F)
        || (c >= 0xAC00 && c <= 0xD7FF);
}

float dpiFactor() { return Engine::density(); }

// Adds a glyph's coverage to the alpha of white pixels, clipped to the bitmap.
void blitCoverage(std::vector<uint8_t>& rgba, int w, int h, const FT_Bitmap& bitmap, int left, int top)
{
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= h)
            continue;
        const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            const int px = left + static_cast<int>(col);
            if (px < 0 || px >= w || src[col] == 0)
                continue;
            uint8_t* d = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(px)) * 4];
            d[0] = d[1] = d[2] = 255;
            d[3] = static_cast<uint8_t>(std::min(255, d[3] + src[col]));
        }
    }
}

}  // namespace

void SystemText::setBundledFontDir(const std::string& dir) { g_bundledDir = dir; }

SystemText::SystemText()
{
    if (FT_Init_FreeType(&library) != 0) {
        SDL_Log("FreeType could not be initialised; system-font text is not drawn");
        library = nullptr;
    }
}

SystemText::~SystemText()
{
    closeFaces();
    if (library)
        FT_Done_FreeType(library);
}

bool SystemText::openFaces()
{
    if (facesTried)
        return face != nullptr;
    facesTried = true;
    if (!library)
        return false;
    std::string path;
    if (!name.empty() && name != "System Font")
        if (auto f = platform::findFontFace(name))
            path = f->file;
    if (path.empty())
        path = systemFontFile();
    if (path.empty() || FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        SDL_Log("No font file for the system font \"%s\"", name.c_str());
        face = nullptr;
        return false;
    }
    file = path;
    // A face of symbols alone carries only the symbol character map, which FreeType does not
    // take by itself: without it the face would draw none of its own characters.
    if (!face->charmap && face->num_charmaps > 0 && FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    for (const platform::FontFace& candidate : fallbackFaces()) {
        if (candidate.file == path)
            continue;
        FT_Face extra = nullptr;
        if (FT_New_Face(library, candidate.file.c_str(), candidate.index, &extra) != 0)
            continue;
        fallbacks.push_back(extra);
        const std::string family = extra->family_name ? extra->family_name : "";
        if (!koreanFace && family.find("Nanum") != std::string::npos)
            koreanFace = extra;
    }
    return true;
}

void SystemText::closeFaces()
{
    for (FT_Face extra : fallbacks)
        FT_Done_Face(extra);
    fallbacks.clear();
    koreanFace = nullptr;
    if (face)
        FT_Done_Face(face);
    face = nullptr;
}

void SystemText::changeFont(const char* newName)
{
    std::string n = newName ? newName : "";
    if (n == name && facesTried)
        return;
    name = n;
    sizes.clear();
    closeFaces();
    facesTried = false;
    file.clear();
}

void SystemText::setSize(int size)
{
    // The face already has this size: nothing to change.
    if (currentPoints != 0 && sizes.count(size) && sizes[size] == currentPoints)
        return;
    // The point size of a requested size.
    auto it = sizes.find(size);
    if (it == sizes.end())
        it = sizes.emplace(size, systemFontSize + size - 12).first;
    currentPoints = it->second;
    advances.clear();
    lineHeightValue = naturalLineHeight = ascender = 0;
    if (!openFaces() || currentPoints <= 0)
        return;
    auto pixels = static_cast<FT_UInt>(std::lround(currentPoints * dpiFactor()));
    FT_Set_Pixel_Sizes(face, 0, pixels);
    for (FT_Face extra : fallbacks)
        FT_Set_Pixel_Sizes(extra, 0, pixels);
    // Line height: leading + the larger of ascender + descender and the font's own height, + 2.
    const FT_Size_Metrics& m = face->size->metrics;
    float asc = std::ceil(static_cast<float>(m.ascender) / 64.0f);
    float desc = std::ceil(static_cast<float>(-m.descender) / 64.0f);
    float height = std::ceil(static_cast<float>(m.height) / 64.0f);
    float leading = 0.0f;  // FreeType counts the line gap in the height
    ascender = asc;
    naturalLineHeight = std::max(asc + desc, std::isnan(height) ? asc + desc : height);
    lineHeightValue = leading + naturalLineHeight + 2.0f;
}

FT_FaceRec_* SystemText::faceFor(uint32_t c)
{
    if (FT_Get_Char_Index(face, c) != 0)
        return face;
    if (hangul(c) && koreanFace && FT_Get_Char_Index(koreanFace, c) != 0)
        return koreanFace;
    for (FT_Face extra : fallbacks)
        if (FT_Get_Char_Index(extra, c) != 0)
            return extra;
    return face;
}

bool SystemText::hasGlyph(uint32_t c)
{
    if (!openFaces())
        return false;
    return FT_Get_Char_Index(faceFor(c), c) != 0;
}

std::string SystemText::familyOf(uint32_t c)
{
    if (!openFaces())
        return {};
    FT_Face f = faceFor(c);
    return f->family_name ? f->family_name : "";
}

float SystemText::advance(uint32_t c)
{
    if (c == '\n')
        return 0;
    auto it = advances.find(c);
    if (it != advances.end())
        return it->second;
    float a = 0;
    FT_Face f = faceFor(c);
    if (FT_Load_Char(f, c, FT_LOAD_DEFAULT) == 0)
        a = static_cast<float>(f->glyph->advance.x) / 64.0f;
    advances.emplace(c, a);
    return a;
}

// Lines at white space and between the characters of a text written without spaces (never inside
// a katakana word that fits a line), a word longer than the line broken between characters, and
// every newline. Trailing white space of a broken line does not count to its width.
std::vector<SystemText::Line> SystemText::breakLines(const std::vector<uint32_t>& chars, float width)
{
    std::vector<Line> lines;
    for (const WrappedLine& w : wrapLines(chars, width, [this](uint32_t c) { return advance(c); }, isSpace))
        lines.push_back(Line { w.begin, w.end, 0 });
    for (Line& l : lines) {
        size_t end = l.end;
        while (end > l.begin && isSpace(chars[end - 1]))
            --end;
        float w = 0;
        for (size_t k = l.begin; k < end; ++k)
            w += advance(chars[k]);
        l.width = std::ceil(w);
    }
    return lines;
}

CIwFVec2 SystemText::measure(const std::vector<uint32_t>& chars, float width, bool singleLine)
{
    std::vector<Line> lines = breakLines(chars, singleLine ? 1e30f : width);
    float w = 0;
    for (const Line& l : lines)
        w = std::max(w, l.width);
    float h = static_cast<float>(lines.size()) * lineAdvance();
    if (singleLine)
        h = std::min(h, lineHeightValue);
    return CIwFVec2(w, h);
}

CIwFVec2 SystemText::calculateSizeOf(std::string& text, CIwFVec2 box, int maxLines)
{
    // A box without room, or no face, holds no text.
    const int w = static_cast<int>(box.x);
    const int h = static_cast<int>(box.y);
    if (w < 1 || h < 1 || !face)
        return CIwFVec2(0, 0);
    // Measure the text in the box; without a line limit and an unbounded width it is one line.
    const bool singleLine = maxLines == 0 && box.x >= 1000000.0f;
    std::vector<uint32_t> chars = decode(text);
    CIwFVec2 size = measure(chars, static_cast<float>(w), singleLine);
    // Truncation: drop characters before "..." until the text fits the lines; no white space
    // is left right before the dots.
    const float limit = lineHeightValue * static_cast<float>(maxLines) + 4.0f;
    if (maxLines > 0 && chars.size() > 1 && size.y > limit) {
        std::vector<uint32_t> copy = chars;
        copy.insert(copy.end(), { '.', '.', '.' });
        size_t n = chars.size();
        while (n > 1) {
            copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(n - 1));
            n = copy.size() - 3;
            if (isSpace(copy[n - 1]))
                continue;
            size = measure(copy, static_cast<float>(w), false);
            if (size.y <= limit)
                break;
        }
        text = encode(copy);
    }
    return size;
}

uint32_t SystemText::draw(std::string& text, const CIwFVec2* box, int alignment)
{
    // The bitmap takes the box's size; a box without room, or no face, makes no texture.
    const int w = static_cast<int>(box->x);
    const int h = static_cast<int>(box->y);
    if (w < 1 || h < 1 || !face)
        return 0;
    // White glyphs with their coverage as alpha, laid out as measured.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    std::vector<uint32_t> chars = decode(text);
    const std::vector<Line> lines = breakLines(chars, static_cast<float>(w + 1));
    float baseline = ascender;
    for (const Line& line : lines) {
        float x = 0;
        if (alignment == 1)
            x = std::floor((static_cast<float>(w) - line.width) * 0.5f);
        else if (alignment == 2)
            x = static_cast<float>(w) - line.width;
        for (size_t k = line.begin; k < line.end; ++k) {
            FT_Face f = faceFor(chars[k]);
            if (FT_Load_Char(f, chars[k], FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot g = f->glyph;
            blitCoverage(rgba, w, h, g->bitmap, static_cast<int>(std::lround(x)) + g->bitmap_left,
                static_cast<int>(baseline) - g->bitmap_top);
            x += static_cast<float>(g->advance.x) / 64.0f;
        }
        baseline += lineAdvance();
    }
    // Upload the bitmap as a new texture, whose name is returned.
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, 0);
    return tex;
}

std::string SystemText::getFaceName()
{
    if (!name.empty())
        return name;
    if (!openFaces())
        return {};
    std::string family = face->family_name ? face->family_name : "";
    std::string style = face->style_name ? face->style_name : "";
    return style.empty() || style == "Regular" ? family : family + " " + style;
}

}  // namespace sui
