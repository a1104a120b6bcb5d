#pragma once

#include <functional>
#include <vector>

#include "core/CIwFVec3.h"
#include "core/bbox3d.h"
#include "geometry2d/BezierPath.h"
#include "geometry2d/LinearPath.h"
#include "model/SR3DmeshPool.h"

class IShapeScene;
class SR3DsceneModel;

// Printable products made from 2D designs. A design is a list of Bezier paths in millimetres;
// design x becomes scene x, design y scene z, and heights run up scene y from the bed at y = 0.
// Every builder records the pool's mesh count before it starts and owns the meshes from there to
// the end of the pool.
namespace extrude {

// What became of one product.
enum class ProductResult {
    Built,     // meshes written (and, for the builders given a scene, its models added)
    Empty,     // the design gave no triangles: nothing added
    NoMemory,  // the pool or the model list refused an addition: the product is left unfinished
    TooComplex,  // the tessellator refused the work (a design beyond its bound): the product is left unfinished
};

// Meshes hold at most this many vertices: below 65536, and whole triangles only.
inline constexpr size_t kMaxMeshVertices = 65529;

// Writes the triangle list as meshes of at most kMaxMeshVertices vertices (all weld-flagged when
// there is more than one) in `colour`, growing `box`. False, logged, when the pool refuses a mesh;
// the meshes written before stay in the pool.
bool createMeshes(SR3DmeshPool* pool, std::vector<CIwFVec3>& positions, std::vector<CIwFVec3>& normals, bbox3d& box,
                  unsigned int colour);
// Shrinks x and z of the meshes from `first` on, and `box`, to fit the radius into limit.x and
// limit.y (never enlarging, never touching heights), then centres them on x = z = 0 standing on y = 0.
void rescaleCentre(SR3DmeshPool* pool, bbox3d& box, int first, CIwFVec3 limit);
// Where a product's outlines land on the bed: scaled by `scale` in x and z about the origin, then
// moved by (dx, dz). A product is fitted and centred by placing its outlines before they are
// tessellated: moving a finished solid's vertices instead rounds corners that lay a hair apart
// into one and opens the solid there.
struct Placement {
    float scale = 1.0f;
    float dx = 0.0f;
    float dz = 0.0f;
    // Measuring only: each piece grows the box exactly as its written meshes would, from its
    // outlines alone, and nothing is written.
    bool boxOnly = false;
};

// The placement that fits a product whose box (as built unplaced) is `box` into the limit and
// centres it on x = z = 0, as rescaleCentre would move the finished product.
Placement fittingOf(const bbox3d& box, CIwFVec3 limit);

// Writes a product's meshes with `build` (into the given pool and box, its outlines placed). With
// `rescale` the product is built twice: once unplaced to measure it, then for real with the
// fitting placement, standing on y = 0. Without, it is built once as it is. When `asBuilt` is
// given it receives the unplaced build (empty without `rescale`); else the unplaced build only
// measures (boxOnly), which spares it the triangles, walls and meshes. Both builds share one
// task's tessellation work (TessWorkShare): past it the product is TooComplex.
using PlacedBuild = std::function<ProductResult(SR3DmeshPool* pool, bbox3d& box, const Placement& place)>;
ProductResult buildFitted(SR3DmeshPool* pool, bbox3d& box, bool rescale, CIwFVec3 limit, const PlacedBuild& build,
                          SR3DmeshPool* asBuilt = nullptr);

// Stacks a fresh group of the pool meshes [first, end) as the parts lay before fitting: parts
// whose footprints touch in the unplaced build (meshes [builtFirst, ...) of `asBuilt`) are lifted
// the same way. Footprint overlaps are judged in whole cells, so a product judged after shrinking
// could stack differently from the same product judged at its drawn size. Without a matching
// unplaced build the group is stacked as it is.
void stackAsBuilt(SR3DsceneModel& group, SR3DmeshPool& asBuilt, size_t builtFirst, unsigned int colour);

// Extrudes the union of the path's contours from base.y to base.y + height.y. Like every piece
// below, a piece that encloses nothing for its size (a line, whatever its position and scale) is
// not written. Built unless the pool refused a mesh or the tessellator the work.
ProductResult createGeometry(LinearPath& path, SR3DmeshPool* pool, bbox3d& box, unsigned int colour, CIwFVec3 base,
                             CIwFVec3 height, const Placement& place = {});

// Extrudes the path from y 0 to `height` with both caps, nested contours as holes (odd rule), and
// writes it.
ProductResult createOddRuleGeometry(LinearPath& path, SR3DmeshPool* pool, bbox3d& box, unsigned int colour,
                                    float height, const Placement& place = {});

// The largest distance of an anchor from the centre of the design's box (handles not counted).
float designRadius(const std::vector<BezierPath>& paths);
// The factor of every stroke width: R / 55 but at least 1 when rescaling, else 1.
float strokeScale(const std::vector<BezierPath>& paths, bool rescale);

// Plain extrusion: every path `height` tall, nested contours as holes, overlapping paths stacked,
// added to the scene as one selected group model (no undo record).
ProductResult create(IShapeScene* scene, std::vector<BezierPath>& paths, float height, unsigned int colour,
                     bool rescale, CIwFVec3 limit, float tolerance);

// Cookie cutter along every contour: flange, wall and an eight-step tapering edge. Writes meshes
// only; the caller makes the model. The caller mirrors the design first.
ProductResult createCookieCutter(SR3DmeshPool* pool, std::vector<BezierPath>& paths, unsigned int colour,
                                 bool rescale, CIwFVec3 limit);
// A 2-unit plate with the design cut out (odd rule), framed 5 units outside the design when
// `frame`. Writes meshes only.
ProductResult createStencil(SR3DmeshPool* pool, std::vector<BezierPath>& paths, unsigned int colour, bool rescale,
                            CIwFVec3 limit, bool frame, float tolerance);

// The outlines of a body around the design: base (grown by a), wall (band of half width b round
// the design grown by a - 1), lip and insert (round the wall's inner edge), rim (band of half width
// c round the base). Widths are multiplied by the stroke scale when `scale`. False when the
// tessellator refused a union (the outlines are then incomplete).
bool createWallsBase(std::vector<BezierPath>& paths, LinearPath& base, LinearPath& wall, LinearPath& lip,
                     LinearPath& rim, LinearPath& insert, float a, float b, float c, bool scale);
// A box and a lid carrying the design: two selected root models.
ProductResult createJewelleryBox(IShapeScene* scene, std::vector<BezierPath>& paths, float designHeight,
                                 unsigned int colour, bool rescale, CIwFVec3 limit, bool stack, float tolerance);
// A box and a lid whose top is a stencil of the design: two selected root models.
ProductResult createStencilBox(IShapeScene* scene, std::vector<BezierPath>& paths, unsigned int colour, bool rescale,
                               CIwFVec3 limit, float tolerance);
// A plate with a raised rim and the design standing on it: one selected root model.
ProductResult createPendant(IShapeScene* scene, std::vector<BezierPath>& paths, unsigned int colour, bool rescale,
                            CIwFVec3 limit, float tolerance);

}  // namespace extrude
