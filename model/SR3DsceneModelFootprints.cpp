// Footprints of scene models (top-view coverage masks), stacking of parts that arrive together,
// grouping a range of fresh pool meshes, and the preparation of models for packing.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>
#include <new>
#include <utility>

#include <SDL.h>

#include "model/BoxUtil.h"
#include "model/SR3DsceneModel.h"

namespace {

constexpr float kPixelsPerUnit = 10.0f;
constexpr int64_t kMinSide = 2;
constexpr int64_t kMaxSide = 10000;

// Mask pixels for a box extent, one unit of margin included. Clamped before the integer
// conversion so an empty box (extent about -2e8) cannot overflow it.
int64_t maskSide(float extent)
{
    const float pixels = (extent + 1.0f) * kPixelsPerUnit;
    if (!(pixels > -1e12f))
        return -1;
    return int64_t(std::min(pixels, 1e12f));
}

bool hasFootprint(const SR3DsceneModel& m)
{
    return !m.footprint.empty() && m.footprint.width() == m.footprintWidth && m.footprint.height() == m.footprintHeight;
}

// Only what lies between these heights above the bed shows in a footprint: the view looking down
// clips the rest at its near and far planes (0.1 and 500 eye units at ten per unit).
constexpr float kLowestShown = 0.01f;
constexpr float kHighestShown = 50.0f;

// Projects triangles seen from above into the mask's cells. A cell is covered when its centre lies
// inside a triangle; a centre on an edge belongs to the triangle on the edge's right-hand
// (larger x, or larger z on a level edge) side only, so two triangles that share an edge never
// both cover a cell and leave no gap between them.
class TopViewRaster {
public:
    TopViewRaster(SR3Dfootprint::Builder& out, const bbox3d& box) : m_out(out), m_min(box.min)
    {
        // The projection spreads the box's extent plus its margin over width - 1 cells of the
        // width, so cells are a hair narrower than a tenth of a unit.
        m_scaleX = double(kPixelsPerUnit) * double(out.width()) / double(out.width() - 1);
        m_scaleZ = double(kPixelsPerUnit) * double(out.height()) / double(out.height() - 1);
    }

    // One triangle in the mask's parent space, cut to the heights that show.
    [[gnu::always_inline]] void triangle(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c)
    {
        const float lowest = std::min({ a.y, b.y, c.y }), highest = std::max({ a.y, b.y, c.y });
        if (highest < kLowestShown || lowest > kHighestShown)
            return;
        const bool whole = !(lowest < kLowestShown || highest > kHighestShown);
        // An upright triangle standing on an edge (half of every wall) has two corners one above
        // the other: seen from above it covers nothing, as flat() would find it.
        if (whole && (sameSpot(a, b) || sameSpot(b, c) || sameSpot(c, a)) && finite(a) && finite(b) && finite(c))
            return;
        CIwFVec3 poly[5] = { a, b, c };
        int n = 3;
        if (!whole) {
            n = clip(poly, n, kLowestShown, true);
            n = clip(poly, n, kHighestShown, false);
        }
        for (int i = 1; i + 1 < n; ++i)
            flat(cell(poly[0]), cell(poly[i]), cell(poly[i + 1]));
    }

    // The triangles of a new mesh follow: the triangles seen are forgotten.
    void nextMesh(size_t triangles) { m_covered.restart(triangles); }

private:
    struct Point {
        double x, z;
    };

    static bool sameSpot(const CIwFVec3& p, const CIwFVec3& q) { return p.x == q.x && p.z == q.z; }
    static bool finite(const CIwFVec3& p) { return std::isfinite(p.x) && std::isfinite(p.z); }

    // The flat triangles covered so far, by the exact bits of their corners' cells. A triangle's
    // cells follow from its three corners alone, in whatever order they come (sorted by height,
    // each edge worked out from its lower end), so one with the same corners as a triangle covered
    // before covers nothing more: a prism's top repeats its bottom, and the faces of a solid above
    // one another often share their corners. Kept per mesh, so it takes no more room than a
    // mesh's triangles. The table stays with the thread from one footprint to the next (a fresh
    // group makes one for each of its parts, thousands for a cookie cutter), up to kKeptSlots
    // slots.
    class CoveredTriangles {
    public:
        ~CoveredTriangles()
        {
            if (m_table.slots.size() > kKeptSlots)
                m_table = Table();
        }

        void restart(size_t triangles)
        {
            size_t size = 16;
            while (size < 2 * triangles)
                size *= 2;
            if (size > m_slots.size() || m_generation == UINT32_MAX) {
                m_slots.assign(size, Slot {});
                m_generation = 0;
            }
            ++m_generation;
            m_mask = m_slots.size() - 1;
        }

        // Whether a triangle of these corners was covered since the mesh began; remembers it.
        bool coveredBefore(const Point& a, const Point& b, const Point& c)
        {
            // Corners not finite (which no mesh the pool takes has) are covered as they come.
            if (m_slots.empty() || !std::isfinite(a.x + a.z + b.x + b.z + c.x + c.z))
                return false;
            Key k[3] = { key(a), key(b), key(c) };
            if (k[1] < k[0])
                std::swap(k[0], k[1]);
            if (k[2] < k[1])
                std::swap(k[1], k[2]);
            if (k[1] < k[0])
                std::swap(k[0], k[1]);
            uint64_t h = 0;
            for (const Key& q : k) {
                h = (h ^ q.x) * 0x9e3779b97f4a7c15ull;
                h = (h ^ (h >> 29) ^ q.z) * 0xbf58476d1ce4e5b9ull;
            }
            for (size_t i = size_t(h ^ (h >> 32)) & m_mask;; i = (i + 1) & m_mask) {
                Slot& slot = m_slots[i];
                if (slot.generation != m_generation) {
                    slot = { { k[0], k[1], k[2] }, m_generation };
                    return false;
                }
                if (slot.corners[0] == k[0] && slot.corners[1] == k[1] && slot.corners[2] == k[2])
                    return true;
            }
        }

    private:
        struct Key {
            uint64_t x = 0, z = 0;
            bool operator==(const Key&) const = default;
            bool operator<(const Key& o) const { return x != o.x ? x < o.x : z < o.z; }
        };
        struct Slot {
            Key corners[3];
            uint32_t generation = 0;
        };

        static Key key(const Point& p) { return { std::bit_cast<uint64_t>(p.x), std::bit_cast<uint64_t>(p.z) }; }

        // The slots, and the generation that marks the ones filled since the latest restart.
        struct Table {
            std::vector<Slot> slots;
            uint32_t generation = 0;
        };
        static constexpr size_t kKeptSlots = size_t(1) << 14;

        static Table& threadTable()
        {
            thread_local Table table;
            return table;
        }

        Table& m_table = threadTable();
        std::vector<Slot>& m_slots = m_table.slots;
        uint32_t& m_generation = m_table.generation;
        size_t m_mask = 0;
    };

    Point cell(const CIwFVec3& p) const
    {
        return { (double(p.x) - double(m_min.x)) * m_scaleX, (double(p.z) - double(m_min.z)) * m_scaleZ };
    }

    // Keeps the part of the polygon above (or below) the height `level`.
    static int clip(CIwFVec3* poly, int n, float level, bool keepAbove)
    {
        CIwFVec3 out[5];
        int m = 0;
        const auto inside = [&](const CIwFVec3& p) { return keepAbove ? p.y >= level : p.y <= level; };
        for (int i = 0; i < n && m < 5; ++i) {
            const CIwFVec3& p = poly[i];
            const CIwFVec3& q = poly[(i + 1) % n];
            if (inside(p))
                out[m++] = p;
            if (inside(p) != inside(q) && m < 5) {
                const float t = (level - p.y) / (q.y - p.y);
                out[m++] = p + (q - p) * t;
            }
        }
        std::copy(out, out + m, poly);
        return m;
    }

    // Covers the cells whose centres lie in the flat triangle.
    void flat(Point a, Point b, Point c)
    {
        // Upright faces (every wall of an extrusion) are seen edge-on and cover nothing.
        if ((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x) == 0.0)
            return;
        if (m_covered.coveredBefore(a, b, c))
            return;
        // Corners by height: the long edge runs from the lowest to the highest, the two short
        // ones through the middle corner. Every edge is worked out the same way from its lower
        // end, so both triangles on an edge find the same x in every row.
        // Sorted in place as an insertion sort does, corners of equal height keeping their order.
        Point p[3] = { a, b, c };
        if (p[1].z < p[0].z)
            std::swap(p[0], p[1]);
        if (p[2].z < p[0].z) {
            const Point lowest = p[2];
            p[2] = p[1];
            p[1] = p[0];
            p[0] = lowest;
        } else if (p[2].z < p[1].z) {
            std::swap(p[1], p[2]);
        }
        const int64_t firstRow = std::max<int64_t>(0, int64_t(std::ceil(p[0].z - 0.5)));
        const int64_t endRow = std::min<int64_t>(m_out.height(), int64_t(std::ceil(p[2].z - 0.5)));
        if (firstRow >= endRow)
            return;
        const double longSlope = (p[2].x - p[0].x) / (p[2].z - p[0].z);
        // The short edges' slopes, each worked out once for all its rows.
        const double lowSlope = (p[1].x - p[0].x) / (p[1].z - p[0].z);
        const double highSlope = (p[2].x - p[1].x) / (p[2].z - p[1].z);
        // The rows whose centres lie below the middle corner take the lower short edge, the rest
        // the upper one.
        int64_t row = firstRow;
        for (; row < endRow && double(row) + 0.5 < p[1].z; ++row)
            span(row, p[0], longSlope, p[0], lowSlope);
        for (; row < endRow; ++row)
            span(row, p[0], longSlope, p[1], highSlope);
    }

    // Covers the row between the long edge (from p at `longSlope`) and a short one (from q at
    // `shortSlope`), each worked out from its lower end.
    [[gnu::always_inline]] void span(int64_t row, const Point& p, double longSlope, const Point& q, double shortSlope)
    {
        const double z = double(row) + 0.5;
        const double x1 = p.x + (z - p.z) * longSlope;
        const double x2 = q.x + (z - q.z) * shortSlope;
        const double left = std::min(x1, x2), right = std::max(x1, x2);
        m_out.cover(row, ceilToInt(left - 0.5), ceilToInt(right - 0.5));
    }

    // int64_t(std::ceil(v)) without the library call, exactly: the truncation, one up where it fell
    // below v.
    static int64_t ceilToInt(double v)
    {
        int64_t i = int64_t(v);
        if (double(i) < v)
            ++i;
        return i;
    }

    SR3Dfootprint::Builder& m_out;
    CoveredTriangles m_covered;
    CIwFVec3 m_min;
    double m_scaleX = 1;
    double m_scaleZ = 1;
};

// Where a coordinate falls among `size` mask cells spread over min .. min + extent. A box with
// no extent along the axis maps everything to its first cell.
int cellOf(float value, float min, float extent, uint32_t size)
{
    if (!(extent > 0.0f))
        return 0;
    return int(std::clamp((value - min) / extent, 0.0f, 1.0f) * float(size));
}

// The cells of A's mask the overlap [s, e] covers along one axis, and the first cell of B's.
struct AxisOverlap {
    int start = 0;
    int end = 0;
    int otherStart = 0;
};

AxisOverlap overlapAlong(float aMin, float aMax, float bMin, float bMax, uint32_t aSize, uint32_t bSize)
{
    AxisOverlap o;
    const float s = std::max(aMin, bMin);
    const float e = std::min(aMax, bMax);
    const float aExtent = aMax - aMin;
    o.start = cellOf(s, aMin, aExtent, aSize);
    if (e == aMax)
        o.end = int(aSize);
    else if (bMin > aMin && bMax < aMax && aExtent > 0.0f)
        o.end = int(std::clamp(1.0f - (aMax - bMax) / aExtent, 0.0f, 1.0f) * float(aSize));
    else
        o.end = cellOf(e, aMin, aExtent, aSize);
    o.otherStart = bMin >= aMin ? 0 : cellOf(aMin, bMin, bMax - bMin, bSize);
    return o;
}

}  // namespace

bool SR3DsceneModel::createFootPrint(SR3DmeshPool* pool)
{
    // The mask's size follows the model's box on the bed.
    const int64_t width = maskSide(box.max.x - box.min.x);
    const int64_t height = maskSide(box.max.z - box.min.z);
    footprintWidth = uint32_t(width);
    footprintHeight = uint32_t(height);
    // A model too small or too large for a mask gets none.
    if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide)
        return false;
    try {
        // Every triangle drawn as the model is drawn (its own matrix, children and letters, no
        // support meshes outside a bed), seen from above.
        SR3Dfootprint::Builder mask { uint32_t(width), uint32_t(height) };
        TopViewRaster raster(mask, box);
        const auto walk = [&](const auto& self, const SR3DsceneModel& m, const CIwFMat& parent) -> void {
            if (!m.isShown())
                return;
            const CIwFMat world = m.modelMatrix * parent;
            if (m.isGroup()) {
                for (const SR3DsceneModel& child : m.children)
                    self(self, child, world);
                return;
            }
            // A model in place (most of a fresh group's parts) is seen as its vertices are: the
            // identity moves a finite corner nowhere (a -0 becomes 0, which covers the same cells).
            const bool inPlace = world == CIwFMat::g_Identity;
            const auto placed = [&](const CIwFVec3& v) {
                return inPlace && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) ? v
                                                                                                : world.TransformVec(v);
            };
            m.forEachOwnMesh(pool, [&](const SR3Dmesh& mesh) {
                if (mesh.support && m.modelType == TYPE_MESH)
                    return;
                const uint32_t count = mesh.safeDrawCount();
                raster.nextMesh(count / 3);
                for (uint32_t i = 0; i + 2 < count; i += 3) {
                    const uint32_t ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
                    if (ia >= mesh.verts.size() || ib >= mesh.verts.size() || ic >= mesh.verts.size())
                        continue;
                    raster.triangle(placed(mesh.verts[ia]), placed(mesh.verts[ib]), placed(mesh.verts[ic]));
                }
            });
        };
        walk(walk, *this, CIwFMat::g_Identity);
        footprint = mask.finish();
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory for a footprint of %lld x %lld cells", (long long)width, (long long)height);
        return false;
    }
    return true;
}

bool SR3DsceneModel::footPrintTouch(unsigned a, unsigned b)
{
    const SR3DsceneModel& A = children[a];
    const SR3DsceneModel& B = children[b];
    // Models without a mask never touch.
    if (!hasFootprint(A) || !hasFootprint(B))
        return false;
    // Boxes apart on the bed cannot touch.
    if (B.box.min.x > A.box.max.x || B.box.min.z > A.box.max.z || A.box.min.x > B.box.max.x
        || A.box.min.z > B.box.max.z)
        return false;
    // The cells each mask has under the overlap of the boxes.
    const AxisOverlap x = overlapAlong(A.box.min.x, A.box.max.x, B.box.min.x, B.box.max.x, A.footprintWidth,
                                       B.footprintWidth);
    const AxisOverlap z = overlapAlong(A.box.min.z, A.box.max.z, B.box.min.z, B.box.max.z, A.footprintHeight,
                                       B.footprintHeight);
    // The overlap less its edge cells: models that only share an edge do not touch.
    const int columns = x.end - x.start - 2;
    const int rows = z.end - z.start - 1;
    if (columns <= 0 || rows <= 0)
        return false;
    // Any cell covered in both masks is a touch: the runs of each row pair are intersected, A's
    // shifted onto B's columns.
    const int64_t shift = int64_t(x.otherStart) - int64_t(x.start);
    const int64_t bEnd = std::min<int64_t>(int64_t(x.otherStart) + columns, B.footprintWidth);
    for (int j = 0; j < rows; ++j) {
        const int64_t bRow = int64_t(z.otherStart) + j;
        if (bRow >= int64_t(B.footprintHeight) || z.start + j < 0)
            break;
        const auto aRuns = A.footprint.row(uint32_t(z.start + j));
        const auto bRuns = B.footprint.row(uint32_t(bRow));
        size_t ia = 0, ib = 0;
        while (ia < aRuns.size() && ib < bRuns.size()) {
            // A's run in B's columns, cut to the overlap.
            const int64_t a0 = std::max<int64_t>(aRuns[ia].begin, x.start) + shift;
            const int64_t a1 = std::min<int64_t>(aRuns[ia].end, int64_t(x.start) + columns) + shift;
            const int64_t b0 = std::max<int64_t>(bRuns[ib].begin, std::max(0, x.otherStart));
            const int64_t b1 = std::min<int64_t>(bRuns[ib].end, bEnd);
            if (std::max(a0, b0) < std::min(a1, b1))
                return true;
            if (int64_t(aRuns[ia].end) + shift < int64_t(bRuns[ib].end))
                ++ia;
            else
                ++ib;
        }
    }
    // No shared cell: the models do not touch.
    return false;
}

void SR3DsceneModel::stackGroup()
{
    // Only loose groups of two or more models stack.
    if (!isGroup() || weldedGroup || children.size() < 2)
        return;
    // Heights are relative to the group's floor.
    const float base = box.min.y;
    // Each child whose footprint touches an earlier one and would go into it is lifted onto it.
    for (size_t a = 0; a + 1 < children.size(); ++a) {
        for (size_t i = a + 1; i < children.size(); ++i) {
            if (!footPrintTouch(unsigned(a), unsigned(i)) || !(children[a].box.max.y > children[i].box.min.y))
                continue;
            children[i].modelMatrix.t.y = children[a].box.max.y - base;
            children[i].calcBounds(nullptr, CIwFMat::g_Identity);
        }
    }
}

void SR3DsceneModel::arrange(std::vector<SR3DsceneModel*>& out, SR3DmeshPool* pool, CIwFMat& parent)
{
    // Hidden models are not arranged.
    if (!isShown())
        return;
    // A group arranges its children.
    if (isGroup()) {
        for (SR3DsceneModel& child : children)
            child.arrange(out, pool, modelMatrix);
        return;
    }
    // Only models with a mesh take a place.
    if (!hasMesh())
        return;
    // Standing on the bed.
    floor();
    // The radius of its turned mesh on the bed, with a margin between neighbours.
    CIwFMat m = modelMatrix * parent;
    m.t = {};
    float radius = 0.0f;
    if (const SR3Dmesh* mesh = poolMesh(pool))
        radius = box.radiusFromTVerts(mesh->verts, {}, &m);
    packRadius = radius + 2.0f;
    // It takes part in the arrangement.
    out.push_back(this);
}

bool SR3DsceneModel::newGroup(SR3DmeshPool* pool, int newTabRef, unsigned first, unsigned end, unsigned passOn,
                              bool footprints, bool insideRun)
{
    // A fresh group model.
    initBase();
    tabRef = newTabRef;
    modelType = TYPE_GROUP;
    children.clear();
    bool ok = true;
    try {
        // At most one child per mesh, made in place.
        children.reserve(end > first ? end - first : 0);
        // One child per mesh; a run of welded meshes becomes one welded group, each child with its footprint.
        const auto welded = [&](unsigned i) { return pool && i < pool->meshList.size() && pool->meshList[i].welded; };
        for (unsigned a = first; a < end;) {
            SR3DsceneModel part;
            unsigned next = a + 1;
            if (!insideRun && welded(a)) {
                while (next < end && welded(next))
                    ++next;
                part.weldedGroup = 1;
                ok = part.newGroup(pool, newTabRef, a, next, passOn, footprints, true) && ok;
            } else {
                part = SR3DsceneModel(a, pool);
            }
            if (footprints)
                part.createFootPrint(pool);
            children.push_back(std::move(part));
            a = next;
        }
    } catch (const std::bad_alloc&) {
        SDL_Log("Not enough memory to group the new meshes");
        ok = false;
    }
    // The group's box covers its children.
    calcBounds(nullptr, CIwFMat::g_Identity);
    modelBox = box;
    return ok;
}
