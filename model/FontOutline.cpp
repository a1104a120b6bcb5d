/*
 * Turns UTF-8 text into Bezier paths, one per visible glyph, grouped by line. setFont has to open
 * a face first, since without one every character gives an empty path. CreateLetterOutlines then
 * decodes the text one code point at a time and passes each to GetCharOutline, which loads the
 * glyph, converts its contours and moves a shared pen on. The pen carries the position from glyph
 * to glyph and line to line, with y growing downwards. The library and the current face belong to
 * the object and are released with it.
 */
#include "model/FontOutline.h"

#include <cstdlib>

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include "model/DefaultFont.h"

namespace {

// FreeType glyph copies are freed on every path out of the outline conversion.
struct GlyphDeleter {
    void operator()(FT_GlyphRec_* g) const { FT_Done_Glyph(g); }
};
using GlyphPtr = std::unique_ptr<FT_GlyphRec_, GlyphDeleter>;

constexpr uint32_t kReplacement = 0xFFFD;

// 26.6 fixed point to half pixels.
float toUnits(long v) { return float(long(double(v) * 0.5)) / 64.0f; }

}  // namespace

// A failed start leaves the library null, which makes every later openFace return false, so the
// object stays usable but has no face.
FontOutline::FontOutline()
{
    if (FT_Init_FreeType(&m_library) != 0) {
        SDL_Log("FreeType could not be initialised");
        m_library = nullptr;
    }
}

FontOutline::~FontOutline()
{
    // The face must go first: closing the library also destroys its faces, and freeing one
    // afterwards would touch released memory.
    closeFace();
    if (m_library)
        FT_Done_FreeType(m_library);
}

void FontOutline::closeFace()
{
    if (m_face)
        FT_Done_Face(m_face);
    m_face = nullptr;
}

bool FontOutline::openFace(const std::string& path, long faceIndex)
{
    // The old face is closed before anything can fail, so a failed open leaves no face and not the
    // previous font.
    closeFace();
    if (!m_library || path.empty())
        return false;
    if (FT_New_Face(m_library, path.c_str(), faceIndex, &m_face) != 0) {
        m_face = nullptr;
        return false;
    }
    return true;
}

bool FontOutline::setFont(std::string& font)
{
    if (!font.empty()) {
        // "a.ttc?2" opens a.ttc at face 2, and a name without a mark uses face 0. The cut is made
        // at the first question mark. A negative index is turned down here because FreeType treats
        // it as a query about the file, not as a face to use.
        const size_t mark = font.find('?');
        const std::string path = mark == std::string::npos ? font : font.substr(0, mark);
        const long faceIndex = mark == std::string::npos ? 0 : std::atol(font.c_str() + mark + 1);
        if (faceIndex >= 0 && openFace(path, faceIndex))
            return true;
    }
    SDL_Log("Font '%s' can't be found. Using default font", font.c_str());
    // The caller's string is replaced even if the default cannot be opened either. The default
    // path is taken whole, without looking for a face index.
    font = DefaultFont::path();
    return openFace(font, 0);
}

// Expects pos to be inside the text and always advances it by at least one byte, so a loop over
// the text ends even on malformed input. The bytes E2 82 AC start with 2 from the lead, grow to
// 0x82 and finish as 0x20AC.
uint32_t FontOutline::nextCodePoint(const std::string& text, size_t& pos)
{
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(pos++);
    if (lead < 0x80)
        return lead;
    int trailing = 0;
    uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        cp = lead & 0x07;
    } else {
        return kReplacement;  // continuation byte, overlong lead or a lead beyond U+10FFFF
    }
    for (int k = 0; k < trailing; ++k) {
        if (pos >= text.size() || (byte(pos) & 0xC0) != 0x80)
            return kReplacement;  // the offending byte starts the next character
        cp = (cp << 6) | (byte(pos++) & 0x3F);
    }
    // Two-byte forms need no test because the leads C0 and C1 were refused above. E0 80 80 decodes
    // to 0 and is caught as overlong; F4 90 80 80 gives 0x110000 and fails the upper limit.
    const bool overlong = (trailing == 2 && cp < 0x800) || (trailing == 3 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF)
        return kReplacement;
    return cp;
}

int FontOutline::characterSize(float size)
{
    // The factor is 1/128 and the parts are scaled by 64, so the result is half the size with the
    // fraction cut off. Size 300 gives 2.34375, then 128 + 22 = 150.
    const float q = size * 0.0078125f;
    const int16_t whole = int16_t(q);
    return 64 * whole + int((q - whole) * 64.0f);
}

void FontOutline::CreateLetterOutlines(const std::string& text, std::vector<std::vector<BezierPath>>& lines,
                                       float size)
{
    const int c = characterSize(size);
    CIwFVec2 pen;
    std::vector<BezierPath> line;
    size_t pos = 0;
    while (pos < text.size()) {
        const uint32_t code = nextCodePoint(text, pos);
        if (code == 0)
            break;
        bool newLine = false;
        BezierPath path = GetCharOutline(c, code, pen, newLine);
        // A space has no contours, so it adds no path although it has moved the pen.
        if (!path.contours.empty())
            line.push_back(std::move(path));
        // Blank lines add no entry, so an index into lines is not a line number of the text.
        if (newLine && !line.empty()) {
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
}

// Builds a four-cornered diamond starting at the pen, for a missing character whose font supplies
// no shape. The vertical advance is shared out by ascender and descender relative to the face
// height, with 1 standing in for a zero height to avoid dividing by zero.
BezierPath FontOutline::placeholderOutline(const CIwFVec2& pen) const
{
    const FT_Glyph_Metrics& m = m_face->glyph->metrics;
    const long a = m.horiAdvance, v = m.vertAdvance;
    const long height = m_face->height != 0 ? m_face->height : 1;
    const float up = float(int16_t((v * m_face->ascender / height) >> 6));
    const float down = float(int16_t((v * m_face->descender / height) >> 6));
    BezierContour box;
    box.addPoint(pen);
    box.addPoint({ pen.x + float(a >> 7), pen.y - up });
    box.addPoint({ pen.x + float(a >> 6), pen.y });
    box.addPoint({ pen.x + float(a >> 7), pen.y - down });
    box.closed = 1;
    BezierPath path;
    path.append(box);
    return path;
}

namespace {

// One outline contour as a closed Bezier contour: on-curve points become anchors, and the
// control points next to them become their handles.
BezierContour convertContour(const FT_Outline& outline, int first, int last, const CIwFVec2& pen)
{
    BezierContour contour;
    const auto point = [&](int i) {
        return CIwFVec2 { toUnits(outline.points[i].x), toUnits(outline.points[i].y) };
    };
    const auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[i]); };
    for (int k = first; k <= last; ++k) {
        // Neighbours wrap around at both ends, because the contour is closed and its first point
        // may depend on its last.
        const int h = k == first ? last : k - 1;
        const int n = k == last ? first : k + 1;
        const int t = tag(k), tp = tag(h), tn = tag(n);
        const CIwFVec2 pk = point(k);
        // Between two conic control points TrueType implies an on-curve point halfway. Controls at
        // (0,0) and (4,2) give an anchor at (2,1) with an outgoing handle of (2,1).
        if (t == FT_CURVE_TAG_CONIC && tp == FT_CURVE_TAG_CONIC) {
            const CIwFVec2 anchor = (point(h) + pk) * 0.5f;
            contour.addPoint(anchor + pen, CIwFVec2(), pk - anchor);
        } else if (t == FT_CURVE_TAG_ON) {
            // Handles are relative to their anchor, so the pen is added to the anchor alone. A
            // conic control is stored only as the outgoing handle of the anchor before it, whereas
            // a cubic segment uses one handle at each end.
            const CIwFVec2 in = tp == FT_CURVE_TAG_CUBIC ? point(h) - pk : CIwFVec2();
            const CIwFVec2 out = (tn == FT_CURVE_TAG_CONIC || tn == FT_CURVE_TAG_CUBIC) ? point(n) - pk : CIwFVec2();
            contour.addPoint(pk + pen, in, out);
        }
    }
    contour.closed = 1;
    return contour;
}

}  // namespace

BezierPath FontOutline::GetCharOutline(int c, uint32_t code, CIwFVec2& pen, bool& newLine)
{
    BezierPath path;
    if (!m_face)
        return path;
    FT_Set_Char_Size(m_face, FT_F26Dot6(c) * 64, FT_F26Dot6(c) * 64, 96, 96);
    const FT_UInt index = FT_Get_Char_Index(m_face, code);
    // Embedded bitmaps are refused because only outline glyphs can be converted.
    const bool loaded = FT_Load_Glyph(m_face, index, FT_LOAD_NO_BITMAP) == 0;
    if (code == 10) {
        // A line break must break the line even in a font whose glyph for it cannot be loaded.
        const long advance = loaded ? int16_t(m_face->glyph->metrics.vertAdvance & 0xffff)
                                    : long(m_face->size->metrics.height);
        // The shift by 7 turns 26.6 units into half pixels, the scale toUnits uses: 2560 moves the
        // pen down by 20.
        pen.x = 0.0f;
        pen.y += float(advance >> 7);
        newLine = true;
        return path;
    }
    if (!loaded)
        return path;
    FT_Glyph raw = nullptr;
    // This takes a copy, so the flip below leaves the face's own glyph slot as it was, ready for
    // its advance to be read at the end.
    if (FT_Get_Glyph(m_face->glyph, &raw) != 0)
        return path;
    GlyphPtr glyph(raw);
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return path;
    FT_Outline& outline = reinterpret_cast<FT_OutlineGlyph>(glyph.get())->outline;
    // In 16.16 fixed point these are 1 and -1. Fonts have y pointing up, while the pen moves down
    // the page.
    const FT_Matrix flipY { 1 << 16, 0, 0, -(1 << 16) };
    FT_Outline_Transform(&outline, &flipY);

    if (index == 0 && outline.n_contours == 0) {
        path = placeholderOutline(pen);
    } else {
        int first = 0;
        for (int i = 0; i < outline.n_contours; ++i) {
            const int last = outline.contours[i];
            // An empty or out-of-range contour is skipped, yet first still moves past it so that
            // the next one starts correctly.
            if (last >= first && last < outline.n_points)
                path.append(convertContour(outline, first, last, pen));
            first = last + 1;
        }
    }
    // The earlier returns for glyphs that fail to load or have no outline skip this, so those take
    // up no width.
    pen.x += toUnits(m_face->glyph->advance.x);
    pen.y += toUnits(m_face->glyph->advance.y);
    return path;
}
