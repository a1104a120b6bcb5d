#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CIwFVec2.h"
#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"

// Scan-line filler of polygons into a 32-bit raster: polygons are clipped to the raster, each
// edge records where it crosses every scan line, and render fills between sorted pairs of
// crossings with one colour. When the filler owns its raster, the raster also lives in a texture
// and render draws it as one textured quad in screen space. Main thread only.
//
// Polygons are arrays of float triples (flag, x, y) in raster pixels, the first vertex repeated
// at the end; counts are in floats. Pixels are written as the caller's 32-bit value unchanged
// (for the texture: bytes red, green, blue, alpha).
class polyFill {
public:
    static constexpr int kSlotsPerLine = 1000;     // the count and at most 999 crossings a line
    static constexpr uint32_t kColourRowLength = 8192;  // widest span that can be filled

    struct ClipRect {
        uint32_t left = 0;
        uint32_t top = 0;
        uint32_t right = 0;
        uint32_t bottom = 0;
    };

    polyFill() = default;
    polyFill(unsigned int width, unsigned int height);
    ~polyFill();
    polyFill(const polyFill&) = delete;
    polyFill& operator=(const polyFill&) = delete;

    // raster null: the filler allocates its own, with a texture and a material to draw it.
    void setup(unsigned int width, unsigned int height, uint32_t* raster);
    void destroy();
    bool isReady() const { return m_ready; }
    CIwFVec2 getSize() const { return CIwFVec2(float(m_width), float(m_height)); }
    // Forgets every recorded crossing (the touched lines are kept until the next set-up).
    void clear();

    // Clips the polygon to the raster and records its crossings. v is not changed.
    void polyPolysub(const float* v, int n);
    // Clears the raster and fills the recorded spans; an owned raster is then drawn at position
    // with size (window pixels).
    void render(CIwFVec2 position, CIwFVec2 size, uint32_t colour);
    // Fills the recorded spans into a caller's raster (not cleared first, nothing drawn).
    void fill(uint32_t* pixels, unsigned int width, unsigned int height, uint32_t colour);
    // Fills the spans from src stretched over the touched rectangle (nearest sampling).
    void fillTexture(uint32_t* pixels, unsigned int width, unsigned int height, const uint32_t* src,
                     unsigned int srcWidth, unsigned int srcHeight);

    // In-place clipping: v needs room behind its n floats for the output (two vertices an edge
    // plus the closing one, three floats each). Results are counts in floats, 0 or less when
    // nothing is left.
    static int polyClip(float* v, int n, const ClipRect& clip);
    static int polyClipEdge(float* v, int n, const ClipRect& clip, int side);
    static int polyClipLeft(float* v, int n, const ClipRect& clip) { return polyClipEdge(v, n, clip, 0); }
    static int polyClipBottom(float* v, int n, const ClipRect& clip) { return polyClipEdge(v, n, clip, 1); }
    static int polyClipRight(float* v, int n, const ClipRect& clip) { return polyClipEdge(v, n, clip, 2); }
    static int polyClipTop(float* v, int n, const ClipRect& clip) { return polyClipEdge(v, n, clip, 3); }
    static float polyClipBorder(float& x, float& y, float x2, float y2, float c, float d);
    // Records the crossings of one edge strictly between its end lines; returns sign(y1 - y0).
    int polyLine(int x0, int y0, int x1, int y1);
    // Appends x to the scan line whose block starts at rowOffset.
    void RLEpoint(int x, int rowOffset);

    // Read access for tests and for callers that place the raster themselves.
    const ClipRect& getClip() const { return m_clip; }
    int getMinY() const { return int(m_touched[1]); }
    int getMaxY() const { return int(m_touched[3]); }
    const uint32_t* getRaster() const { return m_raster; }
    // Crossings recorded on line y, unsorted.
    std::vector<uint32_t> crossings(unsigned int y) const;
    CIwTexture* getTexture() const { return m_texture.get(); }

private:
    void appendCrossing(int x, int line);
    void fillSpans(uint32_t* pixels, unsigned int width, unsigned int lines, uint32_t colour);
    void drawQuad(CIwFVec2 position, CIwFVec2 size);

    bool m_ready = false;
    std::vector<uint32_t> m_crossings;
    int m_slotsPerLine = 0;
    std::array<uint32_t, kColourRowLength> m_colourRow {};
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    ClipRect m_clip;
    std::array<uint32_t, 4> m_touched {};  // minX, minY, maxX, maxY
    std::unique_ptr<CIwMaterial> m_material;
    std::unique_ptr<CIwTexture> m_texture;
    std::vector<uint32_t> m_ownRaster;
    uint32_t* m_raster = nullptr;
    bool m_ownsRaster = false;
    uint32_t m_textureWidth = 0;
    uint32_t m_textureHeight = 0;
    std::array<CIwFVec2, 4> m_quadCorners {};
    std::array<CIwFVec2, 4> m_quadUVs {};
    std::vector<float> m_clipScratch;  // grows once, so recording does not allocate
    bool m_warnedCrossings = false;
    bool m_warnedWidth = false;
};
