/*
 * Fills polygons on the CPU by scan lines. polyPolysub clips a polygon and records, line by line,
 * the x positions where its edges cross; several polygons may be added before a fill. render, fill
 * and fillTexture then sort each line's crossings and paint between them in pairs, with a plain
 * colour or a stretched image. The crossings stay until clear, setup or destroy, so a shape can be
 * painted more than once.
 */
#include "graphics/polyFill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>

#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"

namespace {

// One corner of a polygon, stored in the float arrays as flag, x, y, so corner k starts at 3 * k.
// The last corner repeats the first.
struct Vertex {
    float flag = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
};

Vertex vertexAt(const float* v, int k) { return { v[3 * k], v[3 * k + 1], v[3 * k + 2] }; }

int sign(int d) { return (d > 0) - (d < 0); }

// Moves a along the edge a -> b onto the clip line of the side.
void moveOnto(Vertex& a, const Vertex& b, float c, int side)
{
    // y is worked out first, as it needs the old a.x: from (-2, 0) toward (2, 4) with c = 0 the
    // point becomes (0, 2). The divisor is not zero, since just one of the two ends is outside.
    if (side == 0 || side == 2) {
        a.y = a.y - (a.x - c) / (a.x - b.x) * (a.y - b.y);
        a.x = c;
    } else {
        a.x = a.x - (a.y - c) / (a.y - b.y) * (a.x - b.x);
        a.y = c;
    }
}

// Worst-case floats of one clip pass over n floats, input included.
size_t clipRoom(int n) { return size_t(n) + (2 * size_t(n / 3) + 1) * 3; }

}  // namespace

polyFill::polyFill(unsigned int width, unsigned int height) { setup(width, height, nullptr); }

polyFill::~polyFill() { destroy(); }

void polyFill::setup(unsigned int width, unsigned int height, uint32_t* raster)
{
    m_width = width;
    m_height = height;
    m_slotsPerLine = kSlotsPerLine;
    // Each line owns a block of slots: slot 0 holds the number of crossings, the x values follow.
    m_crossings.assign(size_t(height) * kSlotsPerLine, 0);
    // Spans come from the colour row, so columns past it cannot be filled: clip them away.
    if (width > kColourRowLength && !m_warnedWidth) {
        SDL_Log("Polygon fill raster %u pixels wide: only the first %u columns are filled", width, kColourRowLength);
        m_warnedWidth = true;
    }
    m_clip = { 0, 0, std::min(width, kColourRowLength), height };
    m_touched = { width, height, 0, 0 };
    m_textureWidth = width;
    m_textureHeight = height;
    // A raster passed in stays the caller's: it is written but not freed, must outlive its use
    // here, and is not drawn by render.
    if (raster) {
        m_raster = raster;
        m_ownsRaster = false;
    } else {
        m_ownRaster.assign(size_t(width) * height, 0);
        m_raster = m_ownRaster.data();
        m_ownsRaster = true;
        m_texture = std::make_unique<CIwTexture>();
        m_texture->SetMipMapping(false);
        m_texture->SetModifiable(true);
        m_texture->CopyFromBuffer(uint16_t(width), uint16_t(height), CIwImage::ABGR_8888, 4,
                                  reinterpret_cast<const unsigned char*>(m_raster), nullptr);
        m_texture->Upload();
        m_material = std::make_unique<CIwMaterial>();
        m_material->SetColAmbient(0xFFFFFFFFu);
        m_material->SetTexture(m_texture.get());
    }
    m_quadUVs = { CIwFVec2(0, 0), CIwFVec2(0, 1), CIwFVec2(1, 1), CIwFVec2(1, 0) };
    m_ready = true;
}

void polyFill::destroy()
{
    m_crossings = {};
    // The material was given a plain pointer to the texture, so it goes first.
    m_material.reset();
    m_texture.reset();
    if (m_ownsRaster) {
        m_ownRaster = {};
        m_raster = nullptr;
    }
    m_ready = false;
    m_width = 0;
    m_height = 0;
    m_slotsPerLine = 0;
}

void polyFill::clear()
{
    // Resetting the counts is enough; x values beyond a count are not read.
    for (size_t y = 0; y < m_height; ++y)
        m_crossings[y * size_t(m_slotsPerLine)] = 0;
}

std::vector<uint32_t> polyFill::crossings(unsigned int y) const
{
    if (y >= m_height || m_crossings.empty())
        return {};
    const uint32_t* line = m_crossings.data() + size_t(y) * size_t(m_slotsPerLine);
    return { line + 1, line + 1 + line[0] };
}

float polyFill::polyClipBorder(float& x, float& y, float x2, float y2, float c, float d)
{
    y = y - (x - c) / (x - x2) * (y - y2);
    x = c;
    return d;
}

// Clips a closed polygon of n floats against one side (0 left, 1 top, 2 right, 3 bottom) and
// returns the new float count, 0 when nothing is left. The result is built behind the input and
// then moved to the front, so v needs clipRoom(n) floats.
int polyFill::polyClipEdge(float* v, int n, const ClipRect& clip, int side)
{
    const int count = n / 3;
    if (count <= 1)
        return 0;
    const float c = side == 0 ? float(clip.left)
                  : side == 1 ? float(clip.top)
                  : side == 2 ? float(clip.right - 1)
                              : float(clip.bottom - 1);
    auto outside = [&](const Vertex& p) {
        switch (side) {
        case 0: return p.x < c;
        case 1: return p.y < c;
        case 2: return p.x > c;
        default: return p.y > c;
        }
    };
    float* out = v + n;
    int written = 0;
    // Starting from the first corner makes the first edge skip it; it returns as the end of the
    // last edge, so A B C A comes out as B C A B.
    float prevX = v[1];
    float prevY = v[2];
    auto write = [&](const Vertex& p, float flag, bool unlessPrev) {
        if (unlessPrev && p.x == prevX && p.y == prevY)
            return;
        out[3 * written] = flag;
        out[3 * written + 1] = p.x;
        out[3 * written + 2] = p.y;
        ++written;
        prevX = p.x;
        prevY = p.y;
    };
    for (int k = 0; k + 1 < count; ++k) {
        Vertex a = vertexAt(v, k);
        Vertex b = vertexAt(v, k + 1);
        const bool aOut = outside(a);
        const bool bOut = outside(b);
        // Nothing is written for an edge outside; the exit point and the next entry point then
        // follow each other and join along the clip line.
        if (aOut && bOut)
            continue;
        if (!aOut && !bOut) {
            write(a, 1.0f, true);
            write(b, 1.0f, false);
        } else if (aOut) {
            moveOnto(a, b, c, side);
            write(a, 0.0f, true);
            write(b, 1.0f, false);
        } else {
            moveOnto(b, a, c, side);
            write(a, 1.0f, true);
            write(b, 1.0f, false);
        }
    }
    if (written < 2)
        return 0;
    std::memcpy(out + 3 * written, out, 3 * sizeof(float));
    const int result = 3 * (written + 1);
    // The result can be longer than the input (a closed triangle of 12 floats that loses a corner
    // needs 15), so the two ranges may overlap.
    std::memmove(v, out, size_t(result) * sizeof(float));
    return result;
}

int polyFill::polyClip(float* v, int n, const ClipRect& clip)
{
    // Each pass can add corners and nothing grows v here, so the caller must provide room for all
    // four.
    for (int side : { 2, 1, 0, 3 }) {
        n = polyClipEdge(v, n, clip, side);
        if (n <= 0)
            return n;
    }
    return n;
}

void polyFill::appendCrossing(int x, int line)
{
    if (line < 0 || uint32_t(line) >= m_height || m_crossings.empty())
        return;
    uint32_t* block = m_crossings.data() + size_t(line) * size_t(m_slotsPerLine);
    // Slot 0 is the count, so a line holds one crossing fewer than its slots; later ones are
    // dropped and only the first drop is logged.
    if (block[0] >= uint32_t(m_slotsPerLine - 1)) {
        if (!m_warnedCrossings)
            SDL_Log("Exceeded Max poly points! (more than %d crossings on scan line %d)", m_slotsPerLine - 1, line);
        m_warnedCrossings = true;
        return;
    }
    block[block[0] + 1] = uint32_t(x);
    ++block[0];
}

void polyFill::RLEpoint(int x, int rowOffset)
{
    if (m_slotsPerLine > 0 && rowOffset >= 0 && rowOffset % m_slotsPerLine == 0)
        appendCrossing(x, rowOffset / m_slotsPerLine);
}

int polyFill::polyLine(int x0, int y0, int x1, int y1)
{
    const int dy = y1 - y0;
    const int dir = sign(dy);
    if (dir == 0 || std::abs(dy) <= 1)
        return dir;
    const float slope = float(x1 - x0) / float(dy);
    for (int s = dir; s != dy; s += dir)
        appendCrossing(x0 + int(std::floor(float(s) * slope + 0.5f)), y0 + s);
    return dir;
}

void polyFill::polyPolysub(const float* v, int n)
{
    if (!m_ready || !v || n < 3)
        return;
    // Clip a private copy, side 2, 1, 0, 3, growing the room before each pass.
    m_clipScratch.resize(std::max(m_clipScratch.size(), clipRoom(n)));
    std::copy(v, v + n, m_clipScratch.begin());
    for (int side : { 2, 1, 0, 3 }) {
        // The previous pass may have raised n: 12 floats need room for 12 + (2 * 4 + 1) * 3 = 39.
        m_clipScratch.resize(std::max(m_clipScratch.size(), clipRoom(n)));
        n = polyClipEdge(m_clipScratch.data(), n, m_clip, side);
        if (n <= 0)
            return;
    }
    const int m = n / 3;
    if (m <= 2)
        return;
    // Integer vertices, truncated toward zero.
    const float* p = m_clipScratch.data();
    auto xAt = [&](int k) { return int(p[3 * k + 1]); };
    auto yAt = [&](int k) { return int(p[3 * k + 2]); };
    // The polygon is closed, so its last edge is the one that arrives at corner 0.
    int prevDir = sign(yAt(m - 1) - yAt(m - 2));
    // Edges, with the vertex rule at each edge's start.
    for (int k = 0; k + 1 < m; ++k) {
        const int x0 = xAt(k), y0 = yAt(k), x1 = xAt(k + 1), y1 = yAt(k + 1);
        m_touched[0] = std::min(m_touched[0], uint32_t(x0));
        m_touched[1] = std::min(m_touched[1], uint32_t(y0));
        m_touched[2] = std::max(m_touched[2], uint32_t(x0));
        m_touched[3] = std::max(m_touched[3], uint32_t(y0));
        const int dir = polyLine(x0, y0, x1, y1);
        if ((prevDir > 0 && dir == 0) || (prevDir == 0 && dir < 0) || (dir == prevDir && dir != 0))
            appendCrossing(x0, y0);
        prevDir = dir;
    }
}

void polyFill::fillSpans(uint32_t* pixels, unsigned int width, unsigned int lines, uint32_t colour)
{
    const uint32_t rowFill = std::min(width, kColourRowLength);
    std::fill_n(m_colourRow.begin(), rowFill, colour);
    if (width > kColourRowLength && !m_warnedWidth) {
        SDL_Log("Polygon fill raster %u pixels wide: only the first %u columns are filled", width, kColourRowLength);
        m_warnedWidth = true;
    }
    m_touched[3] = std::min(m_touched[3], lines);
    const uint32_t lastLine = std::min(m_touched[3], m_height);
    for (uint32_t y = m_touched[1]; y < lastLine; ++y) {
        uint32_t* line = m_crossings.data() + size_t(y) * size_t(m_slotsPerLine);
        const uint32_t count = line[0];
        if (count == 0)
            continue;
        std::sort(line + 1, line + 1 + count);
        uint32_t* row = pixels + size_t(y) * width;
        // Sorted crossings 2, 5, 7, 9 fill columns 2 to 4 and 7 to 8; a leftover odd crossing
        // fills nothing.
        for (uint32_t i = 1; i + 1 <= count; i += 2) {
            const uint32_t x0 = line[i];
            const uint32_t x1 = std::min(line[i + 1], rowFill);
            // A pair on the same x still gets one pixel, so thin parts do not vanish.
            if (x0 == line[i + 1]) {
                if (x0 < rowFill)
                    row[x0] = colour;
            } else if (x0 < x1) {
                std::memcpy(row + x0, m_colourRow.data(), (x1 - x0) * sizeof(uint32_t));
            }
        }
    }
}

void polyFill::render(CIwFVec2 position, CIwFVec2 size, uint32_t colour)
{
    if (!m_ready || !m_raster)
        return;
    std::fill_n(m_raster, size_t(m_textureWidth) * m_textureHeight, 0u);
    fillSpans(m_raster, m_textureWidth, m_textureHeight, colour);
    if (m_ownsRaster)
        drawQuad(position, size);
}

void polyFill::fill(uint32_t* pixels, unsigned int width, unsigned int height, uint32_t colour)
{
    if (!m_ready || !pixels)
        return;
    fillSpans(pixels, width, height, colour);
}

void polyFill::drawQuad(CIwFVec2 position, CIwFVec2 size)
{
    SR3D::Flush();
    // A filler set up before any context existed uploads on its first draw.
    if (!m_texture->IsUploaded())
        m_texture->Upload();
    m_texture->ChangeTexels(reinterpret_cast<const unsigned char*>(m_raster), GL_RGBA);
    SR3D::SetMaterial(m_material.get());
    m_quadCorners = { position, CIwFVec2(position.x, position.y + size.y), position + size,
                      CIwFVec2(position.x + size.x, position.y) };
    SR3D::SetUVStream(m_quadUVs.data());
    SR3D::SetColStream(nullptr, 0);
    SR3D::SetNormStream(nullptr, 0);
    SR3D::SetVertStreamScreenSpace(m_quadCorners.data(), 4);
    SR3D::DrawPrims(GL_QUADS, nullptr, 4);
    SR3D::Flush();
}

void polyFill::fillTexture(uint32_t* pixels, unsigned int width, unsigned int height, const uint32_t* src,
                           unsigned int srcWidth, unsigned int srcHeight)
{
    if (!m_ready || !pixels || !src || srcWidth == 0 || srcHeight == 0)
        return;
    const float spanX = float(m_touched[2]) - float(m_touched[0]);
    const float spanY = float(m_touched[3]) - float(m_touched[1]);
    if (spanX <= 0.0f || spanY <= 0.0f)
        return;
    const uint32_t lines = std::min(height, m_height);
    for (uint32_t y = 0; y < lines; ++y) {
        uint32_t* line = m_crossings.data() + size_t(y) * size_t(m_slotsPerLine);
        const uint32_t count = line[0];
        if (count == 0)
            continue;
        std::sort(line + 1, line + 1 + count);
        const float rowPos = float(srcHeight) / spanY * (float(y) - float(m_touched[1]));
        const uint32_t srcRow = std::min(uint32_t(std::max(rowPos, 0.0f)), srcHeight - 1);
        const float step = float(srcWidth) / spanX;
        for (uint32_t i = 1; i + 1 <= count; i += 2) {
            const uint32_t x0 = line[i];
            const uint32_t x1 = std::min(line[i + 1], width);
            float column = (float(x0) - float(m_touched[0])) * float(srcWidth) / spanX;
            for (uint32_t x = x0; x < x1; ++x, column += step) {
                const uint32_t srcCol = std::min(uint32_t(std::max(column, 0.0f)), srcWidth - 1);
                pixels[size_t(y) * width + x] = src[size_t(srcRow) * srcWidth + srcCol];
            }
        }
    }
}
