#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/CIwFVec2.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace sui {

// The platform's text system on this platform: FreeType faces found through fontconfig (or the
// bundled Noto Sans), measured and rasterised by our own line breaker into a white coverage
// bitmap. One object per system font; it keeps one face, the faces that draw what it lacks and
// the metrics of each size asked for.
class SystemText {
public:
    // The point size a size of 12 maps to, as the system's standard font size.
    static constexpr int systemFontSize = 13;

    SystemText();
    ~SystemText();
    SystemText(const SystemText&) = delete;
    SystemText& operator=(const SystemText&) = delete;

    void setSize(int size);
    void changeFont(const char* name);
    // The text's size in the box; may shorten text to fit maxLines lines with "...".
    CIwFVec2 calculateSizeOf(std::string& text, CIwFVec2 box, int maxLines);
    // An OpenGL texture of the box's size (truncated) with the text in white coverage; 0 for a
    // box smaller than 1 x 1 or no font.
    uint32_t draw(std::string& text, const CIwFVec2* box, int alignment);
    std::string getFaceName();
    // Whether the face or one of its fallbacks draws the character (not the missing-glyph box).
    bool hasGlyph(uint32_t codepoint);
    // The family name of the face that draws the character ("Noto Sans CJK JP" for kana).
    std::string familyOf(uint32_t codepoint);

    float lineHeight() const { return lineHeightValue; }
    int pointSize() const { return currentPoints; }
    // The font file in use; empty when none could be opened.
    const std::string& fontFile() const { return file; }

    // Where the bundled fonts are, for the fallback of the system font.
    static void setBundledFontDir(const std::string& dir);

private:
    struct Line {
        size_t begin { 0 };  // index into the decoded characters
        size_t end { 0 };    // one past the last character drawn
        float width { 0 };
    };

    bool openFaces();
    void closeFaces();
    FT_FaceRec_* faceFor(uint32_t codepoint);
    float advance(uint32_t codepoint);
    std::vector<Line> breakLines(const std::vector<uint32_t>& chars, float width);
    CIwFVec2 measure(const std::vector<uint32_t>& chars, float width, bool singleLine);
    float lineAdvance() const { return naturalLineHeight; }

    FT_LibraryRec_* library { nullptr };
    FT_FaceRec_* face { nullptr };
    // Faces for the characters the main face lacks (kana and kanji, Hangul, Cyrillic), in order.
    std::vector<FT_FaceRec_*> fallbacks;
    // The fallback that draws Hangul before the others (Nanum Gothic); null without it.
    FT_FaceRec_* koreanFace { nullptr };
    bool facesTried { false };
    std::string name;
    std::string file;
    std::map<int, int> sizes;  // requested size -> point size
    int currentPoints { 0 };
    float lineHeightValue { 0 };
    float naturalLineHeight { 0 };
    float ascender { 0 };
    std::map<uint32_t, float> advances;  // of the current point size
};

}  // namespace sui
