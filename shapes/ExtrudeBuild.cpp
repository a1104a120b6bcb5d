// The steps every design product shares (mesh writing, fitting, extrusion of a union, the design
// radius and stroke scale) and the plain extrusion.
#include <algorithm>
#include <cmath>
#include <numeric>

#include <SDL.h>

#include "geometry2d/extrude.h"
#include "model/SR3DsceneModel.h"
#include "shapes/ExtrudeProducts.h"
#include "shapes/IShapeScene.h"

namespace extrude {

namespace {

// A piece enclosing less than this share of its own box encloses nothing: what is left of a line
// after float rounding (its "volume" grows with the coordinates, so no fixed amount tells it from
// a solid). A printable solid fills a far larger share of its box.
constexpr double kLeastSolidShare = 1e-6;

// The volume the triangle list encloses, positive for outward faces. Each triangle is taken
// relative to its own first corner, so a zero-area triangle adds exactly nothing.
double enclosedVolume(const std::vector<CIwFVec3>& positions)
{
    double volume = 0.0;
    for (size_t i = 0; i + 2 < positions.size(); i += 3) {
        const CIwFVec3& a = positions[i];
        const CIwFVec3& b = positions[i + 1];
        const CIwFVec3& c = positions[i + 2];
        const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
        const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
        volume += (double(a.x) * (uy * vz - uz * vy) + double(a.y) * (uz * vx - ux * vz)
                   + double(a.z) * (ux * vy - uy * vx))
                  / 6.0;
    }
    return volume;
}

}  // namespace

namespace {

// createMeshes, which may also take the lists' storage (`consume`) and be given the box of the
// whole list as bboxFromVerts makes it (`whole`), which a list written as one mesh has as its own.
bool writeMeshes(SR3DmeshPool* pool, std::vector<CIwFVec3>& positions, std::vector<CIwFVec3>& normals, bbox3d& box,
                 unsigned int colour, bool consume, const bbox3d* whole)
{
    // Positions without normals are not drawn; an empty list writes nothing.
    const size_t n = std::min(positions.size(), normals.size());
    if (n == 0)
        return true;
    // A split list stays one object once grouped: its meshes are welded together.
    const size_t count = (n + kMaxMeshVertices - 1) / kMaxMeshVertices;
    const bool weld = count > 1;
    for (size_t k = 0; k < count; ++k) {
        // This mesh's share of the list.
        const size_t from = k * kMaxMeshVertices;
        const size_t to = std::min(n, from + kMaxMeshVertices);
        // A mesh in the product's colour that draws its vertices in order.
        SR3Dmesh mesh;
        mesh.material.ambient = colour;
        mesh.welded = weld;
        const bool wholeList = count == 1 && positions.size() == n && normals.size() == n;
        if (consume && wholeList) {
            mesh.verts = std::move(positions);
            mesh.norms = std::move(normals);
        } else {
            mesh.verts.assign(positions.begin() + long(from), positions.begin() + long(to));
            mesh.norms.assign(normals.begin() + long(from), normals.begin() + long(to));
        }
        mesh.indices.resize(to - from);
        std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
        mesh.drawCount = uint32_t(mesh.indices.size());
        // Its box grows the product's box, and the pool takes it.
        if (whole && wholeList)
            mesh.box = *whole;
        else
            mesh.box.bboxFromVerts(mesh.verts);
        box.update(mesh.box);
        // Moved in: the slices can hold tens of thousands of vertices.
        if (!pool->appendMesh(std::move(mesh))) {
            SDL_Log("The mesh pool refused a mesh of %zu vertices", to - from);
            return false;
        }
    }
    return true;
}

}  // namespace

bool createMeshes(SR3DmeshPool* pool, std::vector<CIwFVec3>& positions, std::vector<CIwFVec3>& normals, bbox3d& box,
                  unsigned int colour)
{
    return writeMeshes(pool, positions, normals, box, colour, false, nullptr);
}

void rescaleCentre(SR3DmeshPool* pool, bbox3d& box, int first, CIwFVec3 limit)
{
    if (first < 0 || box.min.x > box.max.x)
        return;
    std::vector<SR3Dmesh>& list = pool->meshList;
    // The shrink factor that brings the design's radius within the limit.
    const float r = box.radius;
    const float f = std::min(limit.x / r, limit.y / r);
    // Not a number (radius 0) compares false: the product keeps its size.
    if (f < 1.0f) {
        const CIwFVec3 s { f, 1.0f, f };
        for (size_t i = size_t(first); i < list.size(); ++i) {
            list[i].scaleVerts(s);
            list[i].box.scale(s);
        }
        box.scale(s);
    }
    // Centred on the axis, standing on the bed.
    const CIwFVec3 t { -(box.min.x + box.max.x) / 2.0f, -box.min.y, -(box.min.z + box.max.z) / 2.0f };
    for (size_t i = size_t(first); i < list.size(); ++i) {
        list[i].translateVerts(t);
        list[i].box.translate(t);
    }
    box.translate(t);
}

namespace {

// The path as it lands on the bed. The same float steps as moving finished vertices (a product,
// then a sum), so a placed product matches a fitted one wherever that one was sound.
LinearPath placed(const LinearPath& path, const Placement& place)
{
    LinearPath out;
    for (const LinearContour& c : path.contours) {
        LinearContour moved;
        moved.points.reserve(c.points.size());
        for (const CIwFVec2& q : c.points)
            moved.addPoint({ q.x * place.scale + place.dx, q.y * place.scale + place.dz });
        out.append(moved);
    }
    return out;
}

// Whether a piece of this volume encloses something for the size of its own box.
bool enclosesSomething(double volume, const bbox3d& own)
{
    const double ownVolume =
        double(own.max.x - own.min.x) * double(own.max.y - own.min.y) * double(own.max.z - own.min.z);
    return volume > kLeastSolidShare * ownVolume;
}

// Whether the piece's points, between its heights, lie inside the box, by a margin far above the
// rounding of the points where the tessellator crosses edges (a few units in the last place of
// the double the crossing is worked out in): then the filled region, whose outlines never reach
// past those points, cannot grow the box. Points not finite are left out by the tessellator; such
// a piece is measured.
bool withinBox(const LinearPath& path, const bbox3d& box, CIwFVec3 base, CIwFVec3 height)
{
    const float low = std::min(base.y, base.y + height.y), high = std::max(base.y, base.y + height.y);
    if (!(low >= box.min.y && high <= box.max.y))
        return false;
    double minX = HUGE_VAL, maxX = -HUGE_VAL, minZ = HUGE_VAL, maxZ = -HUGE_VAL, magnitude = 0.0;
    for (const LinearContour& c : path.contours)
        for (const CIwFVec2& p : c.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return false;
            minX = std::min(minX, double(p.x));
            maxX = std::max(maxX, double(p.x));
            minZ = std::min(minZ, double(p.y));
            maxZ = std::max(maxZ, double(p.y));
            magnitude = std::max({ magnitude, double(std::fabs(p.x)), double(std::fabs(p.y)) });
        }
    if (minX > maxX)
        return false;
    const double margin = 1e-6 * magnitude;
    return minX + base.x - margin >= box.min.x && maxX + base.x + margin <= box.max.x
        && minZ + base.z - margin >= box.min.z && maxZ + base.z + margin <= box.max.z;
}

// Grows the box as writing the unplaced piece would: its corners span the box of the filled
// region's outlines between the two heights, and its volume is the region's area times the height.
// A piece that cannot grow the box is not tessellated; its work is counted all the same, so the
// product takes on what it did and is refused where it was.
ProductResult measurePiece(LinearPath& path, bbox3d& box, CIwFVec3 base, CIwFVec3 height, bool unite)
{
    if (withinBox(path, box, base, height))
        return countFilledWork(path) ? ProductResult::Built : ProductResult::TooComplex;
    boundingBox extent;
    double area = 0.0;
    if (!filledExtent(path, unite, extent, area))
        return ProductResult::TooComplex;
    if (extent.isEmpty())
        return ProductResult::Built;
    bbox3d own;
    own.update(extent.min.x + base.x, std::min(base.y, base.y + height.y), extent.min.y + base.z);
    own.update(extent.max.x + base.x, std::max(base.y, base.y + height.y), extent.max.y + base.z);
    if (enclosesSomething(area * std::fabs(double(height.y)), own))
        box.update(own);
    return ProductResult::Built;
}

// Extrudes the path and writes the piece when it encloses something.
ProductResult extrudePiece(LinearPath& path, SR3DmeshPool* pool, bbox3d& box, unsigned int colour, CIwFVec3 base,
                           CIwFVec3 height, bool unite, const Placement& place)
{
    if (place.boxOnly)
        return measurePiece(path, box, base, height, unite);
    std::vector<CIwFVec3> positions, normals;
    const bool unplaced = place.scale == 1.0f && place.dx == 0.0f && place.dz == 0.0f;
    LinearPath moved = unplaced ? LinearPath() : placed(path, place);
    if (!tessLinearPath(unplaced ? path : moved, &positions, &normals, base, height, unite, true))
        return ProductResult::TooComplex;
    if (positions.empty())
        return ProductResult::Built;
    bbox3d own;
    own.bboxFromVerts(positions);
    if (!enclosesSomething(enclosedVolume(positions), own))
        return ProductResult::Built;
    // The piece's lists are not needed after: its mesh takes them, and the box just made.
    return writeMeshes(pool, positions, normals, box, colour, true, &own) ? ProductResult::Built
                                                                           : ProductResult::NoMemory;
}

}  // namespace

Placement fittingOf(const bbox3d& box, CIwFVec3 limit)
{
    if (box.min.x > box.max.x)
        return {};
    // The shrink factor and centring of rescaleCentre, worked out on the box alone.
    bbox3d fitted = box;
    const float r = box.radius;
    const float f = std::min(limit.x / r, limit.y / r);
    Placement place;
    if (f < 1.0f) {
        fitted.scale({ f, 1.0f, f });
        place.scale = f;
    }
    place.dx = -(fitted.min.x + fitted.max.x) / 2.0f;
    place.dz = -(fitted.min.z + fitted.max.z) / 2.0f;
    return place;
}

ProductResult buildFitted(SR3DmeshPool* pool, bbox3d& box, bool rescale, CIwFVec3 limit, const PlacedBuild& build,
                          SR3DmeshPool* asBuilt)
{
    // A product of many pieces (a cutter's nine bands of every path, each measured and built) takes
    // on no more sweep work than one tessellation may: a drawing crossing itself thousands of
    // times is refused once, not swept for every piece.
    TessWorkShare share;
    if (!rescale)
        return build(pool, box, {});
    // Measured as built, then built where it lands.
    SR3DmeshPool scratch;
    bbox3d measured;
    Placement measuring;
    measuring.boxOnly = asBuilt == nullptr;
    if (const ProductResult r = build(&scratch, measured, measuring); r != ProductResult::Built)
        return r;
    if (asBuilt)
        std::swap(*asBuilt, scratch);
    scratch = SR3DmeshPool();
    const size_t first = pool->meshList.size();
    const ProductResult r = build(pool, box, fittingOf(measured, limit));
    // Standing on the bed: heights are exact, so moving them loses nothing.
    if (r == ProductResult::Built && box.min.x <= box.max.x && box.min.y != 0.0f) {
        const CIwFVec3 t { 0.0f, -box.min.y, 0.0f };
        for (size_t i = first; i < pool->meshList.size(); ++i) {
            pool->meshList[i].translateVerts(t);
            pool->meshList[i].box.translate(t);
        }
        box.translate(t);
    }
    return r;
}

void stackAsBuilt(SR3DsceneModel& group, SR3DmeshPool& asBuilt, size_t builtFirst, unsigned int colour)
{
    // The same parts, in the same order and runs, or the group stacks on its own.
    bool same = builtFirst <= asBuilt.meshList.size();
    size_t count = 0;
    for (const SR3DsceneModel& child : group.children)
        count += child.isGroup() ? child.children.size() : 1;
    same = same && asBuilt.meshList.size() - builtFirst == count;
    SR3DsceneModel probe;
    if (same) {
        same = probe.newGroup(&asBuilt, -1, unsigned(builtFirst), unsigned(asBuilt.meshList.size()), colour, true, false)
            && probe.children.size() == group.children.size();
    }
    if (!same) {
        group.stackGroup();
        return;
    }
    probe.stackGroup();
    for (size_t i = 0; i < group.children.size(); ++i) {
        group.children[i].modelMatrix.t.y = probe.children[i].modelMatrix.t.y;
        group.children[i].calcBounds(nullptr, CIwFMat::g_Identity);
    }
}

ProductResult createGeometry(LinearPath& path, SR3DmeshPool* pool, bbox3d& box, unsigned int colour, CIwFVec3 base,
                             CIwFVec3 height, const Placement& place)
{
    return extrudePiece(path, pool, box, colour, base, height, true, place);
}

ProductResult createOddRuleGeometry(LinearPath& path, SR3DmeshPool* pool, bbox3d& box, unsigned int colour,
                                    float height, const Placement& place)
{
    return extrudePiece(path, pool, box, colour, { 0, 0, 0 }, { 0, height, 0 }, false, place);
}

float designRadius(const std::vector<BezierPath>& paths)
{
    // The box over all the paths; a design without one has no radius.
    boundingBox design;
    for (const BezierPath& p : paths) {
        if (!p.box.isEmpty())
            design.grow(p.box);
    }
    if (design.isEmpty())
        return 0.0f;
    // The farthest anchor from the box's centre.
    const CIwFVec2 centre = (design.min + design.max) / 2.0f;
    float r = 0.0f;
    for (const BezierPath& p : paths)
        for (const BezierContour& c : p.contours)
            for (const CIwFVec2& a : c.anchors)
                r = std::max(r, (a - centre).GetLength());
    return r;
}

float strokeScale(const std::vector<BezierPath>& paths, bool rescale)
{
    // Strokes grow with designs larger than the plain size, and only when the design is rescaled.
    if (!rescale)
        return 1.0f;
    return std::max(1.0f, designRadius(paths) / 55.0f);
}

ProductResult create(IShapeScene* scene, std::vector<BezierPath>& paths, float height, unsigned int colour,
                     bool rescale, CIwFVec3 limit, float tolerance)
{
    SR3DmeshPool* pool = scene->meshPool();
    // The product's meshes start at the pool's present end.
    const size_t first = pool->meshList.size();
    bbox3d box;
    // Each path flattened, then extruded by the odd rule where it lands.
    std::vector<LinearPath> flats(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        tessBezierPath(paths[i], flats[i], tolerance);
    SR3DmeshPool asBuilt;
    const ProductResult built = buildFitted(
        pool, box, rescale, limit,
        [&](SR3DmeshPool* into, bbox3d& grown, const Placement& place) {
            for (LinearPath& flat : flats) {
                const ProductResult r = createOddRuleGeometry(flat, into, grown, colour, height, place);
                if (r != ProductResult::Built)
                    return r;
            }
            return ProductResult::Built;
        },
        &asBuilt);
    if (built != ProductResult::Built)
        return built;
    // A design without triangles adds no model: an empty group would be selected and saved.
    if (pool->meshList.size() == first)
        return ProductResult::Empty;
    // One group over the new meshes.
    SR3DsceneModel group;
    if (!group.newGroup(pool, -1, unsigned(first), unsigned(pool->meshList.size()), colour, true, false))
        return ProductResult::NoMemory;
    // Parts whose footprints touch are stacked, as drawn.
    if (rescale)
        stackAsBuilt(group, asBuilt, 0, colour);
    else
        group.stackGroup();
    // The group's box, footprint and selection follow its moved meshes.
    group.calcBBoxFromMeshes(pool, group.box, group.modelMatrix);
    group.calcBounds(pool, CIwFMat::g_Identity);
    group.createFootPrint(pool);
    group.selected = 1;
    // The group joins the scene's models, and the scene box is recomputed.
    SR3DsceneModelGroup& root = scene->rootModels();
    if (!root.append(std::move(group)))
        return ProductResult::NoMemory;
    root.calcBounds(false, nullptr);
    return ProductResult::Built;
}

}  // namespace extrude
