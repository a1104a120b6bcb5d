#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CIwFVec2.h"
#include "geometry2d/BezierPath.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// Glyph outlines of a string as 2D Bezier paths, through FreeType. Lives for one text build.
class FontOutline {
public:
    FontOutline();
    ~FontOutline();
    FontOutline(const FontOutline&) = delete;
    FontOutline& operator=(const FontOutline&) = delete;

    // Opens `font` ("path" or "path?faceIndex"); when that fails, the default font, and `font`
    // becomes its path. False when no face could be opened.
    bool setFont(std::string& font);
    bool hasFace() const { return m_face != nullptr; }

    // The outline of one character at character size c points and 96 dpi, offset by the pen,
    // which then advances; a line feed moves the pen to the next line and sets newLine.
    BezierPath GetCharOutline(int c, uint32_t code, CIwFVec2& pen, bool& newLine);
    // One vector of glyph paths per line that has an outline.
    void CreateLetterOutlines(const std::string& text, std::vector<std::vector<BezierPath>>& lines, float size);

    // The next code point of UTF-8 text at pos, advancing pos. Malformed, truncated, overlong and
    // surrogate sequences give U+FFFD and never read past the text.
    static uint32_t nextCodePoint(const std::string& text, size_t& pos);
    // Character size in points from the text size (size 50 gives 25).
    static int characterSize(float size);

private:
    bool openFace(const std::string& path, long faceIndex);
    void closeFace();
    BezierPath placeholderOutline(const CIwFVec2& pen) const;

    FT_LibraryRec_* m_library = nullptr;
    FT_FaceRec_* m_face = nullptr;
};
