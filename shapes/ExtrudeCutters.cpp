// The products that only write meshes: the cookie cutter and the stencil.
#include "geometry2d/extrude.h"
#include "shapes/ExtrudeProducts.h"

namespace extrude {

namespace {

constexpr float kFlangeHalfWidth = 5.0f;
constexpr float kWallHalfWidth = 0.5f;
constexpr float kEdgeTaperStep = 0.05625f;
constexpr int kEdgeBands = 8;
constexpr float kEdgeBandHeight = 0.25f;
constexpr float kStencilFrameMargin = 5.0f;

bool hasArea(const boundingBox& b)
{
    return b.max.x > b.min.x && b.max.y > b.min.y;
}

// The strokes of the path's contours at half width w. The flange only strokes contours of three
// anchors or more whose band has an extent.
LinearPath strokes(const BezierPath& path, float w, bool flange)
{
    LinearPath out;
    for (const BezierContour& c : path.contours) {
        if (flange && c.anchors.size() < 3)
            continue;
        LinearPath band = c.asThickLinearPath(w);
        if (flange && !hasArea(band.box))
            continue;
        out.append(band);
    }
    return out;
}

// One band of every path between two heights, each path its own mesh or meshes.
ProductResult extrudeStrokes(SR3DmeshPool* pool, std::vector<BezierPath>& paths, bbox3d& box, unsigned int colour,
                             float w, bool flange, float bottom, float height)
{
    for (const BezierPath& path : paths) {
        LinearPath band = strokes(path, w, flange);
        const ProductResult r = createGeometry(band, pool, box, colour, { 0, bottom, 0 }, { 0, height, 0 });
        if (r != ProductResult::Built)
            return r;
    }
    return ProductResult::Built;
}

ProductResult finish(SR3DmeshPool* pool, bbox3d& box, size_t first, bool rescale, CIwFVec3 limit)
{
    if (pool->meshList.size() == first)
        return ProductResult::Empty;
    if (rescale)
        rescaleCentre(pool, box, int(first), limit);
    return ProductResult::Built;
}

}  // namespace

ProductResult createCookieCutter(SR3DmeshPool* pool, std::vector<BezierPath>& paths, unsigned int colour,
                                 bool rescale, CIwFVec3 limit)
{
    // The product's meshes start at the pool's present end.
    const size_t first = pool->meshList.size();
    bbox3d box;
    // Stroke widths follow the design's size when it is rescaled.
    const float s = strokeScale(paths, rescale);
    // The flange the cutter is pressed by, flat on the bed.
    ProductResult r = extrudeStrokes(pool, paths, box, colour, kFlangeHalfWidth * s, true, 0.0f, 2.0f);
    // The wall above it.
    if (r == ProductResult::Built)
        r = extrudeStrokes(pool, paths, box, colour, kWallHalfWidth * s, false, 2.0f, 10.0f);
    // The cutting edge: thinner bands, each a little narrower than the one below.
    for (int i = 0; i < kEdgeBands && r == ProductResult::Built; ++i) {
        const float w = (kWallHalfWidth - kEdgeTaperStep * float(i)) * s;
        const float bottom = 12.0f + kEdgeBandHeight * float(i);
        r = extrudeStrokes(pool, paths, box, colour, w, false, bottom, kEdgeBandHeight);
    }
    if (r != ProductResult::Built)
        return r;
    // Shrunk to fit the size limit when asked, and centred on the bed.
    return finish(pool, box, first, rescale, limit);
}

ProductResult createStencil(SR3DmeshPool* pool, std::vector<BezierPath>& paths, unsigned int colour, bool rescale,
                            CIwFVec3 limit, bool frame, float tolerance)
{
    // The product's meshes start at the pool's present end.
    const size_t first = pool->meshList.size();
    bbox3d box;
    // All paths make one design.
    BezierPath joined;
    for (const BezierPath& path : paths)
        joined.append(path);
    // Flattened into outlines.
    LinearPath flat;
    tessBezierPath(joined, flat, tolerance);
    // A design that flattens to nothing has no box to frame: the reset box would make a frame
    // 2e20 wide.
    if (flat.contours.empty())
        return ProductResult::Empty;
    // A frame around the design holds its loose parts together.
    if (frame) {
        LinearContour rectangle;
        rectangle.createRectangle(flat.box, kStencilFrameMargin);
        flat.append(rectangle);
    }
    // The plate, extruded by the odd rule so the design is cut out of it.
    if (const ProductResult r = createOddRuleGeometry(flat, pool, box, colour, 2.0f); r != ProductResult::Built)
        return r;
    // Shrunk to fit the size limit when asked, and centred on the bed.
    return finish(pool, box, first, rescale, limit);
}

}  // namespace extrude
