// The products that only write meshes: the cookie cutter and the stencil.
#include <algorithm>
#include <cmath>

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
// The least width of a fitted cutter's design. A drawing made in small units (a rectangle 3 units
// by 1) has outlines below the stroking's speck threshold and strokes wider than its shapes: no
// cutter at all, or a block with no opening. Enlarged to this width, an outline leaves an
// opening of 9 units inside its 1-unit wall.
constexpr float kLeastCutterWidth = 10.0f;

bool hasArea(const boundingBox& b)
{
    return b.max.x > b.min.x && b.max.y > b.min.y;
}

// The lines of one path's contours, flattened and normalised for stroking once: a cutter
// strokes each of them at nine widths. A line the stroke makes nothing of is left out.
struct StrokeLine {
    LinearContour line;
    bool flanged;  // contours of three anchors or more carry the flange
};
using PathLines = std::vector<StrokeLine>;

PathLines strokeLines(const BezierPath& path)
{
    PathLines lines;
    for (const BezierContour& c : path.contours) {
        LinearContour flat;
        c.LinearContourFast(flat);
        if (flat.prepareStroke())
            lines.push_back({ std::move(flat), c.anchors.size() >= 3 });
    }
    return lines;
}

// The strokes of the path's lines at half width w. The flange only strokes contours of three
// anchors or more whose band has an extent.
LinearPath strokes(const PathLines& lines, float w, bool flange)
{
    LinearPath out;
    for (const StrokeLine& l : lines) {
        if (flange && !l.flanged)
            continue;
        LinearPath band;
        for (const LinearContour& c : l.line.strokeOutlines(w))
            band.append(c);
        if (flange && !hasArea(band.box))
            continue;
        out.append(band);
    }
    return out;
}

// One band of the cutter: a stroked outline between two heights.
struct Band {
    LinearPath outline;
    float bottom;
    float height;
};

// The band of every path at half width w, each path its own piece.
void addStrokes(std::vector<Band>& bands, const std::vector<PathLines>& paths, float w, bool flange, float bottom,
                float height)
{
    for (const PathLines& lines : paths)
        bands.push_back({ strokes(lines, w, flange), bottom, height });
}

// Writes the bands where they land and, when there is something, reports it built.
ProductResult buildBands(SR3DmeshPool* pool, bbox3d& box, unsigned int colour, std::vector<Band>& bands,
                         bool rescale, CIwFVec3 limit)
{
    const size_t first = pool->meshList.size();
    const ProductResult r =
        buildFitted(pool, box, rescale, limit, [&](SR3DmeshPool* into, bbox3d& grown, const Placement& place) {
            for (Band& b : bands) {
                const ProductResult piece =
                    createGeometry(b.outline, into, grown, colour, { 0, b.bottom, 0 }, { 0, b.height, 0 }, place);
                if (piece != ProductResult::Built)
                    return piece;
            }
            return ProductResult::Built;
        });
    if (r != ProductResult::Built)
        return r;
    return pool->meshList.size() == first ? ProductResult::Empty : ProductResult::Built;
}

// The factor that enlarges a design narrower than kLeastCutterWidth to that width, never past the
// size limit; 1 for any other design. Measured on the anchors: a path's own box is not always set
// by the readers.
float enlargement(const std::vector<BezierPath>& paths, CIwFVec3 limit)
{
    boundingBox design;
    for (const BezierPath& p : paths)
        for (const BezierContour& c : p.contours)
            for (const CIwFVec2& a : c.anchors)
                design.grow(a);
    if (design.isEmpty())
        return 1.0f;
    // A drawing of no width in one direction (a straight line) encloses nothing at any size.
    const float narrower = std::min(design.width(), design.height());
    if (!(narrower > 0.0f) || !(narrower < kLeastCutterWidth))
        return 1.0f;
    const CIwFVec2 centre = (design.min + design.max) / 2.0f;
    float radius = 0.0f;
    for (const BezierPath& p : paths)
        for (const BezierContour& c : p.contours)
            for (const CIwFVec2& a : c.anchors)
                radius = std::max(radius, (a - centre).GetLength());
    const float f = std::min(kLeastCutterWidth / narrower, std::min(limit.x, limit.y) / radius);
    return std::isfinite(f) && f > 1.0f ? f : 1.0f;
}

}  // namespace

ProductResult createCookieCutter(SR3DmeshPool* pool, std::vector<BezierPath>& paths, unsigned int colour,
                                 bool rescale, CIwFVec3 limit)
{
    bbox3d box;
    // A fitted cutter of a drawing made in small units is made of its outline enlarged to a
    // usable size; the caller's paths stay as they are.
    std::vector<BezierPath> enlarged;
    if (const float f = rescale ? enlargement(paths, limit) : 1.0f; f > 1.0f) {
        enlarged = paths;
        for (BezierPath& p : enlarged)
            p.scale(f);
    }
    std::vector<BezierPath>& design = enlarged.empty() ? paths : enlarged;
    // Stroke widths follow the design's size when it is rescaled.
    const float s = strokeScale(design, rescale);
    std::vector<PathLines> lines;
    lines.reserve(design.size());
    for (const BezierPath& path : design)
        lines.push_back(strokeLines(path));
    std::vector<Band> bands;
    // The flange the cutter is pressed by, flat on the bed.
    addStrokes(bands, lines, kFlangeHalfWidth * s, true, 0.0f, 2.0f);
    // The wall above it, up to the top of the cutting edge's first band: that band is as wide as
    // the wall, so the two are one solid. Stacked as two, the wall's top and the band's bottom
    // would be the same faces twice, and every edge round them would join four facets.
    addStrokes(bands, lines, kWallHalfWidth * s, false, 2.0f, 10.0f + kEdgeBandHeight);
    // The rest of the cutting edge: thinner bands, each a little narrower than the one below.
    for (int i = 1; i < kEdgeBands; ++i) {
        const float w = (kWallHalfWidth - kEdgeTaperStep * float(i)) * s;
        addStrokes(bands, lines, w, false, 12.0f + kEdgeBandHeight * float(i), kEdgeBandHeight);
    }
    // Shrunk to fit the size limit when asked, and centred on the bed.
    return buildBands(pool, box, colour, bands, rescale, limit);
}

ProductResult createStencil(SR3DmeshPool* pool, std::vector<BezierPath>& paths, unsigned int colour, bool rescale,
                            CIwFVec3 limit, bool frame, float tolerance)
{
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
    // The plate, extruded by the odd rule so the design is cut out of it, shrunk to fit the size
    // limit when asked and centred on the bed.
    const size_t first = pool->meshList.size();
    bbox3d box;
    const ProductResult r =
        buildFitted(pool, box, rescale, limit, [&](SR3DmeshPool* into, bbox3d& grown, const Placement& place) {
            return createOddRuleGeometry(flat, into, grown, colour, 2.0f, place);
        });
    if (r != ProductResult::Built)
        return r;
    return pool->meshList.size() == first ? ProductResult::Empty : ProductResult::Built;
}

}  // namespace extrude
