/*
 * Holds shared vertex buffers, builders that append thick, thin and dashed lines, and a style
 * tying colours to materials and textures. The builders write at the caller's running count and
 * ask contourbuf::refuse for room first, so a piece that does not fit is dropped and the count
 * stays put. Dashed builders take one segment per call and leave the rest of the current element
 * in the DashPattern, so segments must come in line order. A style's material is given a bare
 * pointer to its texture, which fixes the order in which the setters detach and release.
 */
#include "geometry2d/ContourStyle.h"

#include <SDL.h>

#include <cmath>

#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "graphics/SR3D.h"
#include "graphics/polyFill.h"

// ---------------------------------------------------------------------------------------------
// Shared drawing buffers

namespace contourbuf {

namespace {
// s_xy and s_uv have the same capacity, so one count can index both.
CIwFVec3 s_xy[kCapacity];
CIwFVec2 s_uv[kCapacity];
CIwFVec2 s_lxy[kScratchPoints];
float s_pfc[kFillPoints * 3];

// The slot is built on first call, so asking whether a filler exists does not create one.
std::unique_ptr<polyFill>& fillerSlot()
{
    static std::unique_ptr<polyFill> slot;
    return slot;
}

}  // namespace

polyFill& filler()
{
    std::unique_ptr<polyFill>& slot = fillerSlot();
    if (!slot)
        slot = std::make_unique<polyFill>();
    return *slot;
}

bool fillerExists() { return fillerSlot() != nullptr; }

// References got from filler() dangle after this; the next filler() call builds a new one.
void releaseFiller() { fillerSlot().reset(); }

CIwFVec3* xy() { return s_xy; }
CIwFVec2* uv() { return s_uv; }
CIwFVec2* lxy() { return s_lxy; }
float* pfc() { return s_pfc; }

// True means the caller must write nothing. Filling up to exactly kMaxCount is still accepted.
bool refuse(unsigned int count, unsigned int needed)
{
    if (count + needed <= kMaxCount)
        return false;
    SDL_Log("Exceeded Max poly points!");
    return true;
}

}  // namespace contourbuf

// ---------------------------------------------------------------------------------------------
// Dash patterns

void DashPattern::next()
{
    if (lengths.empty())
        return;
    index = int((size_t(index) + 1) % lengths.size());
    // Added, not assigned, so an overshoot carries on: at -6 with a next length of 3, remaining
    // becomes -3 and the walk continues.
    remaining += lengths[size_t(index)];
}

void DashPattern::reset()
{
    index = 0;
    if (!lengths.empty())
        remaining = lengths[0];
}

// ---------------------------------------------------------------------------------------------
// Thick lines

namespace thickline {

namespace {

// (b - a) scaled to `width`; zero for a segment of no length, whose direction is undefined.
CIwFVec2 along(CIwFVec2 a, CIwFVec2 b, float width)
{
    const CIwFVec2 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // Written as a negated test so that a NaN length also gives the zero vector.
    if (!(len > 0.0f))
        return CIwFVec2(0, 0);
    return d / len * width;
}

// The vertex pair at p across direction t: right of travel first, then left.
void writePair(CIwFVec2 p, CIwFVec2 t, float u, CIwFVec3* verts, CIwFVec2* uvs, unsigned int& count)
{
    // t is turned a quarter each way, so the line is twice t's length across: p (0, 0) with t (1,
    // 0) gives (0, -1), then (0, 1).
    verts[count] = CIwFVec3(p.x + t.y, p.y - t.x, contourbuf::kLineZ);
    verts[count + 1] = CIwFVec3(p.x - t.y, p.y + t.x, contourbuf::kLineZ);
    uvs[count] = CIwFVec2(u, 0.01f);
    uvs[count + 1] = CIwFVec2(u, 0.99f);
    count += 2;
}

}  // namespace

void thickLine(CIwFVec2 a, CIwFVec2 b, float width, CIwFVec3* verts, CIwFVec2* uvs, unsigned int& count, float u,
               float du, unsigned char mode, bool last)
{
    // The check allows for the end pair even when it is not written.
    if (contourbuf::refuse(count, 4))
        return;
    const CIwFVec2 t = along(a, b, width);
    if (mode == 0) {
        writePair(a, t, u, verts, uvs, count);
        // Without `last`, the start pair of the next segment closes this stretch.
        if (last)
            writePair(b, t, u + du, verts, uvs, count);
    } else if (mode == 1) {
        // The four corners go into uvs and verts is left alone. The box reaches past both ends by
        // `width`: from (0, 0) to (10, 0) at width 1 they are (-1, 1), (11, 1), (11, -1), (-1,
        // -1).
        const CIwFVec2 n(-t.y, t.x);
        uvs[count] = a - t + n;
        uvs[count + 1] = b + t + n;
        uvs[count + 2] = b + t - n;
        uvs[count + 3] = a - t - n;
        count += 4;
    }
}

namespace {

// Steps the pattern along a -> b: `piece(from, to)` for every element that ends inside the
// segment while it is a dash; returns where the element that reaches b starts.
template <typename Piece>
CIwFVec2 stepDashes(CIwFVec2 a, CIwFVec2 b, DashPattern& pattern, Piece piece)
{
    const CIwFVec2 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // With a non-empty pattern remaining is never negative on leaving, so a zero-length segment
    // skips the loop and its division by len.
    pattern.remaining -= len;
    CIwFVec2 cur = a;
    while (pattern.remaining < 0.0f && !pattern.lengths.empty()) {
        const CIwFVec2 prev = cur;
        // remaining + len is the element's end measured from a. With lengths 4 and 3, 4 remaining
        // and a segment of 10, remaining drops to -6 and the first ends at 4; then -3 puts the
        // second at 7. The next element starts there with 1 left over for the following segment.
        cur = a + d * ((pattern.remaining + len) / len);
        if (pattern.on())
            piece(prev, cur);
        pattern.next();
    }
    return cur;
}

}  // namespace

void thickLineDashed(CIwFVec2 a, CIwFVec2 b, float width, DashPattern& pattern, CIwFVec3* verts, CIwFVec2* uvs,
                     unsigned int& count, float& u, float textureLength)
{
    // A dash that ends inside the segment gets its start pair only.
    const CIwFVec2 cur = stepDashes(a, b, pattern, [&](CIwFVec2 from, CIwFVec2 to) {
        if (!contourbuf::refuse(count, 4))
            writePair(from, along(from, to, width), u, verts, uvs, count);
    });
    const CIwFVec2 d = b - a;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // The stretch reaching b is written with its end pair, as the next call starts its own pieces.
    if (pattern.on())
        thickLine(cur, b, width, verts, uvs, count, u, len / textureLength, 0, true);
    // Advances over gaps too, so the texture follows the length travelled: a segment of 10 with
    // textureLength 4 adds 2.5.
    u += len / textureLength;
}

void thinLineDashed(CIwFVec2 a, CIwFVec2 b, DashPattern& pattern, unsigned int& count)
{
    // A dash running past b is stored as two lines, one up to b and one from the next call, so it
    // bends with the corner.
    const CIwFVec2 cur = stepDashes(a, b, pattern, [&](CIwFVec2 from, CIwFVec2 to) { add2points(from, to, count); });
    if (pattern.on())
        add2points(cur, b, count);
}

void add2points(CIwFVec2 a, CIwFVec2 b, unsigned int& count)
{
    if (contourbuf::refuse(count, 2))
        return;
    CIwFVec3* xy = contourbuf::xy();
    xy[count] = CIwFVec3(a.x, a.y, contourbuf::kLineZ);
    xy[count + 1] = CIwFVec3(b.x, b.y, contourbuf::kLineZ);
    count += 2;
}

}  // namespace thickline

// ---------------------------------------------------------------------------------------------
// Contour style

ContourStyle::ContourStyle() { setup(0, kDefaultLineColour, 0.0f); }

ContourStyle::ContourStyle(unsigned int fill, unsigned int line, float w) { setup(fill, line, w); }

void ContourStyle::setup(unsigned int fill, unsigned int line, float w)
{
    fillColour = fill;
    lineColour = line;
    width = w;
    lineTextureLength = 0.0f;
    // New materials replace the old before the textures are released, so the style's own materials
    // never point at a freed texture.
    lineMaterial = std::make_shared<CIwMaterial>();
    lineMaterial->SetColAmbient(line);
    fillMaterial = std::make_shared<CIwMaterial>();
    fillMaterial->SetColAmbient(fill);
    lineTexture.reset();
    fillTexture.reset();
    lineTextured = false;
    fillTextured = false;
}

namespace {

// Loads a texture for a style: a zero colour becomes white so the texture shows unmodulated.
std::shared_ptr<CIwTexture> loadStyleTexture(const char* file, unsigned int& colour, CIwMaterial& material)
{
    auto texture = std::make_shared<CIwTexture>();
    texture->LoadFromFile(file);  // a failed load still textures the style, with whatever it holds
    if (colour == 0) {
        // `colour` is the style's own field, so the white stays after the texture is removed.
        colour = 0xFFFFFFFF;
        material.SetColAmbient(colour);
    }
    // The material gets a bare pointer, so the caller must keep the returned texture alive as long
    // as the material uses it.
    material.SetTexture(texture.get());
    texture->Upload();
    return texture;
}

CIwFVec2 textureSize(const std::shared_ptr<CIwTexture>& t)
{
    // An untextured style reports 1 by 1, so dividing by the size leaves coordinates unchanged.
    if (!t)
        return CIwFVec2(1, 1);
    return CIwFVec2(float(t->GetWidth()), float(t->GetHeight()));
}

}  // namespace

void ContourStyle::setFillTexture(const char* file)
{
    // Detached before the release below, which may destroy the texture. A null or empty name stops
    // there and leaves the style untextured.
    fillMaterial->SetTexture(nullptr);
    fillTexture.reset();
    if (!file || !*file) {
        fillTextured = false;
        return;
    }
    fillTexture = loadStyleTexture(file, fillColour, *fillMaterial);
    fillTextured = true;
}

void ContourStyle::setLineTexture(const char* file, float length)
{
    lineMaterial->SetTexture(nullptr);
    lineTexture.reset();
    if (!file || !*file) {
        lineTextured = false;
        return;
    }
    // Set only when a file is given; removing the texture keeps the former length.
    lineTextureLength = length;
    lineTexture = loadStyleTexture(file, lineColour, *lineMaterial);
    lineTextured = true;
}

void ContourStyle::useLineMaterial() { SR3D::SetMaterial(lineMaterial.get()); }

void ContourStyle::useFillMaterial() { SR3D::SetMaterial(fillMaterial.get()); }

CIwFVec2 ContourStyle::getLineTextureSize() const { return textureSize(lineTexture); }

CIwFVec2 ContourStyle::getFillTextureSize() const { return textureSize(fillTexture); }
