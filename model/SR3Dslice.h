#pragma once

#include <cstdint>
#include <vector>

#include "core/CIwFMat.h"
#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"
#include "geometry2d/LinearPath.h"

class SR3DmeshPool;
class SR3DsceneModelGroup;

// Cuts a merged triangle mesh (Y-up) into horizontal layers of equal thickness and traces each
// layer's cross-section (in the x-z plane) into polyline contours, one LinearPath per layer; layer
// i is cut at height (i + 0.5) x thickness. The raster slicer draws each layer's section lines
// into a pixel grid and traces the outlines (contour points in pixels); the geometric slicer links
// the section segments through a grid of cells (points in mesh units). One object serves one call.
// Main thread only: the tracer's point store is shared by every call.
class SR3Dslice {
public:
    // Raster pixel values.
    static constexpr uint32_t kEmpty = 0;
    static constexpr uint32_t kLine = 0xffffffffu;
    static constexpr uint32_t kSeed = 0xff0000ffu;
    static constexpr uint32_t kVisited = 0xff00ffffu;
    // Pixels per mesh unit of the raster slicer.
    static constexpr float kRasterScale = 30.0f;
    // Positions the tracer's point store holds.
    static constexpr size_t kPointStoreSize = 532845;
    // The largest raster a layer is drawn into (a mesh over half a metre across at 30 pixels a
    // unit); larger ones are refused rather than allocated.
    static constexpr int64_t kMaxRasterPixels = int64_t(1) << 28;

    // The eight neighbour steps (dx, dy), clockwise with y down, from "above"; a direction is the
    // index of its dx (0, 2, ..., 14). hr holds the same steps halved.
    static const int r[16];
    static const float hr[16];
    // The tracer's store of the positions reached since the last emitted vertex (x, y pairs).
    static std::vector<int> points;

    std::vector<uint32_t> image;
    uint32_t indexCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t startX = 0;
    int32_t startY = 0;

    // The raster slicer. `paths` gets one entry per layer from y = 0 up to the mesh's top. The
    // first list and the matrix are not read.
    void sliceMeshImage(std::vector<std::vector<uint32_t>>& unused, std::vector<LinearPath>& paths, float thickness,
                        CIwFMat& matrix, std::vector<CIwFVec3>& vertices, std::vector<uint32_t>& indices,
                        uint32_t count);
    // Traces the outline of every seed (pixel index holding kSeed) into a contour of `path`.
    void crawlImage(std::vector<uint32_t>& raster, uint32_t rasterWidth, uint32_t rasterHeight, LinearPath& path,
                    std::vector<uint32_t>& seeds);
    // Whether the plane y = height crosses the triangle a, b, c (sorted by y); the crossing's two
    // points (x, z) go to first and second.
    static bool trislice(float y, CIwFVec3 a, CIwFVec3 b, CIwFVec3 c, CIwFVec2& first, CIwFVec2& second);
    // The geometric slicer; vertices are scaled by `scale` and contour points come back in mesh units.
    void sliceMesh(std::vector<LinearPath>& paths, float thickness, std::vector<CIwFVec3>& vertices,
                   std::vector<uint32_t>& indices, uint32_t count, float scale);
    // Draws the models seen from above, 10 pixels a unit, into an off-screen image of
    // (10 width) x (10 height) pixels kept in `image`, and saves it as "slice.png" in the working
    // folder. Needs a current GL context. False when the target or the file cannot be made.
    bool create2Dslice(SR3DsceneModelGroup& models, SR3DmeshPool* pool, uint32_t sliceWidth, uint32_t sliceHeight,
                       float nearPlane, float depth);

    // An integer line from (x0, y0) to (x1, y1), both ends set, in a raster `width` pixels wide.
    void drawLine(uint32_t* raster, int x0, int y0, int x1, int y1, uint32_t value);
    // The seed test of a recorded pixel: true when no pixel of the row above touches its run.
    // Moves `index` to the run's leftmost pixel.
    bool nopixelsabove(const std::vector<uint32_t>& raster, uint32_t& index) const;
    // None of the pixel's eight neighbours is set (`rowOffset` is the row's first pixel index).
    bool lonepixel(const std::vector<uint32_t>& raster, uint32_t x, uint32_t rowOffset) const;
    // The pixel holds kSeed and none of its eight neighbours holds `value`.
    bool cleanStart(const std::vector<uint32_t>& raster, uint32_t index, uint32_t value) const;
    // The pixel to the right, or one of the three in the next row, holds `value`.
    static bool checkSurroundPixels(const std::vector<uint32_t>& raster, uint32_t index, uint32_t rasterWidth,
                                    uint32_t value);
    // The point's signed distance from the line through start and end (whole-number direction); a
    // line of no length gives the distance to its start.
    static float linePoint(float sx, float sy, float ex, float ey, float px, float py);
    // The unsigned angle between two integer vectors, in radians.
    static float angleBetweenTwoVectors(int ax, int ay, int bx, int by);
    // One step of the edge crawler over kLine pixels (see the source); true when it reached
    // (startX, startY).
    bool crawlLine(const std::vector<uint32_t>& raster, int& x, int& y, int history[6], LinearContour& contour) const;
    // Fills the inside of closed `boundary` outlines with `value`, row by row (even-odd crossings).
    static void fill(std::vector<uint32_t>& raster, uint32_t rasterWidth, uint32_t rasterHeight, uint32_t value,
                     uint32_t boundary);
    // Marks triangles with two identical corners by setting their first index to -1.
    static void cleanMesh(const std::vector<CIwFVec3>& vertices, std::vector<int>& indices, uint32_t count);
    // The node of the cell, appending `value` to its links; a new node is made (and the cell
    // recorded as touched) the first time.
    static int addMapPoint(std::vector<std::vector<int>>& nodes, std::vector<uint32_t>& map,
                           std::vector<uint32_t>& touched, uint32_t cell, int value);

private:
    bool isSet(const std::vector<uint32_t>& raster, int x, int y) const;
    void traceOutline(std::vector<uint32_t>& raster, uint32_t seed, LinearContour& contour);
};
