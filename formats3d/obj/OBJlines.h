#pragma once

#include <cstddef>
#include <cstdint>
#include <locale>
#include <string>
#include <string_view>

#include "core/CIwFVec3.h"
#include "core/bbox3d.h"
#include "formats3d/reading/NumberText.h"
#include "formats3d/reading/my_ctype.h"
#include "model/SR3DmeshPool.h"
#include "model/snapPoint.h"

// What the OBJ readers (the line-by-line one and the one that reads blocks on worker threads)
// make of a line of the file, shared so that both read every line alike.
namespace objlines {

// The marker objects that become connectors carry the connector kind they make, so the scene
// editor's marker flags (snap, weld, body) follow the same kinds as connectors read from scene
// files; "#text" makes a body connector and "#supp" none.
enum MarkerKind : int32_t {
    MARKER_NONE = snapPoint::KIND_NONE,
    MARKER_SNAP = snapPoint::KIND_SNAP,
    MARKER_WELD = snapPoint::KIND_WELD,
    MARKER_BODY = snapPoint::KIND_BODY,
    MARKER_UP = snapPoint::KIND_UP,
    MARKER_SUPPORT = 5,
    MARKER_TEXT = 6
};

// Corner layouts of a face, fixed by the first face of each object; the failure code of a face
// with a bad index is 100 + the form.
enum FaceForm : int32_t { FORM_POS_TEX_NORM = 0, FORM_POS_NORM = 1, FORM_POS = 2, FORM_POS_TEX = 3 };

// The numbers of a line read like a number stream with '/' as white space: once one number
// cannot be read, none of the following can, and an unread number counts as 0.
class LineNumbers {
public:
    explicit LineNumbers(std::string_view text) : m_text(text), m_table(my_ctype::get_table()) {}

    float nextFloat()
    {
        float value = 0.0f;
        skipSeparators();
        if (m_failed || !numtext::parseFloat(m_text, value))
            m_failed = true;
        return m_failed ? 0.0f : value;
    }

    // A vertex number as written: positive counts from the first vertex read, negative back
    // from the last one read so far.
    bool nextIndex(int64_t& value)
    {
        value = 0;
        skipSeparators();
        if (m_failed || !numtext::parseInteger(m_text, value))
            m_failed = true;
        if (m_failed)
            value = 0;
        return !m_failed;
    }

private:
    void skipSeparators()
    {
        size_t i = 0;
        while (i < m_text.size() && (m_table[static_cast<unsigned char>(m_text[i])] & std::ctype_base::space))
            ++i;
        m_text.remove_prefix(i);
    }

    std::string_view m_text;
    const std::ctype_base::mask* m_table;
    bool m_failed = false;
};

// Indices of one face corner as written in the file (1-based, or negative).
struct Corner {
    int64_t position = 0;
    int64_t texture = 0;
    int64_t normal = 0;
};

inline bool hasTexture(int32_t form) { return form == FORM_POS_TEX_NORM || form == FORM_POS_TEX; }
inline bool hasNormal(int32_t form) { return form == FORM_POS_TEX_NORM || form == FORM_POS_NORM; }

// The corner layout of a face line written as `rest` (the text after "f").
int32_t faceFormOf(std::string_view rest);

// The marker kind an object's name makes, MARKER_NONE for an ordinary object.
int32_t markerKindOf(std::string_view name);

// "#snap-gp_'Arm'" gives the tag Arm: the text after "-gp_'" up to the next apostrophe.
std::string groupTagOf(std::string_view name);

// u3d::unitNormal, inline: it runs once for every face of files with millions of them.
inline CIwFVec3 faceNormal(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c)
{
    const CIwFVec3 n = (b - a) ^ (c - a);
    const float length = n.GetLength();
    return length == 0.0f ? CIwFVec3 {} : n / length;
}

inline bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

// Triangles whose normals are worked out together, while their corners are still in the cache.
constexpr size_t kFaceNormalBatch = 64;

// What a line of the file says, told by its keyword.
enum LineKind {
    LINE_OTHER,
    LINE_FACE,
    LINE_POSITION,
    LINE_NORMAL,
    LINE_TEXTURE,
    LINE_LIBRARY,
    LINE_MATERIAL,
    LINE_OBJECT
};

// The kind of line `text` is, and in `rest` what follows its keyword.
[[gnu::always_inline]] inline LineKind lineKindOf(std::string_view text, std::string_view& rest)
{
    if (text.size() < 2)
        return LINE_OTHER;
    // Nearly every line is a face or a position, told by its first two characters.
    if (isBlankChar(text[1])) {
        if (text[0] == 'f') {
            rest = text.substr(2);
            return LINE_FACE;
        }
        if (text[0] == 'v') {
            rest = text.substr(2);
            return LINE_POSITION;
        }
    }
    // A blank (space or tab) ends the keyword; an indented line is all keyword and is ignored.
    size_t blank = 0;
    while (blank < text.size() && !isBlankChar(text[blank]))
        ++blank;
    if (blank == text.size())
        blank = std::string_view::npos;
    const bool split = blank != std::string_view::npos && blank > 0;
    const std::string_view keyword = split ? text.substr(0, blank) : text;
    rest = split ? text.substr(blank + 1) : std::string_view();
    if (keyword == "v")
        return LINE_POSITION;
    if (keyword == "vn")
        return LINE_NORMAL;
    if (keyword == "vt")
        return LINE_TEXTURE;
    if (keyword == "f")
        return LINE_FACE;
    if (keyword == "mtllib")
        return LINE_LIBRARY;
    if (keyword == "usemtl")
        return LINE_MATERIAL;
    if (keyword == "o" || keyword == "g")
        return LINE_OBJECT;
    // "#defaultPosition" and "#nonPrintable" are known statements without effect here; every
    // other line, comments included, is ignored.
    return LINE_OTHER;
}

// The horizontal radius about the centre of `box` of the meshes appended to the pool from
// `firstMesh` on, set in `box`.
void setImportRadius(const SR3DmeshPool* pool, size_t firstMesh, bbox3d& box);

}  // namespace objlines
