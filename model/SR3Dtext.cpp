/*
 * Turns a string into extruded 3D letters. Outlines are fetched per line of text, measured so the
 * lines can be aligned with each other, then flattened and extruded into one mesh per glyph. The
 * letters and their common box are rebuilt together on each build and, if asked, moved as one to
 * centre on the origin; drawing just walks the finished letters.
 */
#include "model/SR3Dtext.h"

#include <algorithm>
#include <numeric>

#include "geometry2d/LinearPath.h"
#include "geometry2d/extrude.h"
#include "model/FontOutline.h"

// Builds centred text with line alignment 0, so every line starts with no x offset; newAlignment
// does not affect this layout.
SR3Dtext::SR3Dtext(const std::string& newText, const std::string& fontName, const std::string& newFontFile,
                   const std::string& fontPath, int newAlignment, unsigned colour)
{
    set(newText, fontName, newFontFile, fontPath, newAlignment, colour, true, 0);
}

// The font name, font file and alignment are only stored here; the layout is built from fontPath
// and lineAlignment.
void SR3Dtext::set(const std::string& newText, const std::string& fontName, const std::string& newFontFile,
                   const std::string& fontPath, int newAlignment, unsigned colour, bool centre,
                   unsigned lineAlignment)
{
    text = newText;
    font = fontName;
    fontFile = newFontFile;
    alignment = newAlignment;
    create(fontPath, colour, centre, lineAlignment, kSize, kDepth);
}

namespace {

// Starts inverted, so the first glyph measured sets both ends and an extent with no glyphs changes
// nothing when merged into another.
struct LineExtent {
    float left = 1e20f;
    float right = -1e20f;
    float width() const { return right - left; }
};

LineExtent lineExtent(const std::vector<BezierPath>& line)
{
    LineExtent e;
    for (const BezierPath& glyph : line) {
        if (glyph.box.isEmpty())
            continue;
        e.left = std::min(e.left, glyph.box.min.x);
        e.right = std::max(e.right, glyph.box.max.x);
    }
    return e;
}

// The x offset is applied during extrusion, so the vertices and the box taken from them already
// include the line's alignment.
SR3Dmesh extrudeGlyph(BezierPath& glyph, float xOffset, float depth)
{
    SR3Dmesh mesh;
    LinearPath flat;
    extrude::tessBezierPath(glyph, flat, 0.2f);
    extrude::tessLinearPath(flat, &mesh.verts, &mesh.norms, { xOffset, 0.0f, 0.0f }, { 0.0f, depth, 0.0f }, false,
                            true);
    mesh.drawCount = uint32_t(mesh.verts.size());
    // Vertices are not shared, so the indices simply count up: six vertices give 0 to 5.
    mesh.indices.resize(mesh.verts.size());
    std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
    mesh.box.bboxFromVerts(mesh.verts);
    return mesh;
}

}  // namespace

void SR3Dtext::create(std::string fontPath, unsigned, bool centre, unsigned lineAlignment, float size, float depth)
{
    // The glyph outlines, one list per line.
    FontOutline outline;
    outline.setFont(fontPath);
    std::vector<std::vector<BezierPath>> lines;
    outline.CreateLetterOutlines(text, lines, size);

    // The widest line sets the width the others are aligned in.
    std::vector<LineExtent> extents;
    LineExtent all;
    for (const auto& line : lines) {
        extents.push_back(lineExtent(line));
        all.left = std::min(all.left, extents.back().left);
        all.right = std::max(all.right, extents.back().right);
    }
    const float width = all.width();

    // One extruded mesh per glyph with an outline.
    letters.clear();
    box.init();
    for (size_t l = 0; l < lines.size(); ++l) {
        const float lineWidth = extents[l].width();
        float xOffset = 0.0f;
        // With a widest extent of 100 and a line of 60, value 2 shifts the line by 40, value 1 by
        // 20 and others by 0.
        if ((lineAlignment & 3) == 2)
            xOffset = width - lineWidth;
        else if ((lineAlignment & 3) == 1)
            xOffset = (width - lineWidth) / 2.0f;
        for (BezierPath& glyph : lines[l]) {
            if (glyph.contours.empty())
                continue;
            SR3Dmesh mesh = extrudeGlyph(glyph, xOffset, depth);
            if (mesh.verts.empty())
                continue;
            // The box must be read before the mesh is moved into the list.
            box.update(mesh.box);
            letters.push_back(std::move(mesh));
        }
    }

    // Centre on the origin in x and z.
    if (centre && !letters.empty()) {
        // A box from x = 2 to 10 gives a shift of -6 and ends at -4 to 4; y is left alone.
        const CIwFVec3 shift { -(box.min.x + box.max.x) / 2.0f, 0.0f, -(box.min.z + box.max.z) / 2.0f };
        for (SR3Dmesh& letter : letters) {
            letter.translateVerts(shift);
            letter.box.translate(shift);
        }
        box.translate(shift);
    }
    // The face and the library go with `outline`.
}

void SR3Dtext::render(CIwMaterial*, IwGxPrimType kind, bool vertexColours)
{
    for (SR3Dmesh& letter : letters)
        letter.render(kind, vertexColours);
}
