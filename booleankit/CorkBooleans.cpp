#include "booleankit/CorkBooleans.h"

// The only place CGAL is used: its headers cost about a minute of compiling, so nothing else
// includes them.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_degeneracies.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/box_intersection_d.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <exception>
#include <future>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace {

// Exact constructions: the intersection points of corefinement are computed exactly, so the
// result's topology never depends on rounding; only the final coordinates are rounded to float.
using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_3;
using Mesh = CGAL::Surface_mesh<Point>;
namespace PMP = CGAL::Polygon_mesh_processing;
// The checks of an operand only ask questions of its corners, which are floats widened to double:
// double coordinates hold them exactly and this kernel's predicates are exact, so its answers are
// the exact kernel's at a fraction of the cost.
using CheckKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CheckPoint = CheckKernel::Point_3;
constexpr const char* kCheckPoints = "v:check_point";

enum class Operation { Union, Difference, Intersection };

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("Mesh boolean: " + what); }

void readSoup(const CorkTriMesh& in, const char* name, std::vector<Point>& points,
              std::vector<std::array<std::size_t, 3>>& polygons)
{
    if (!in.triangles || (in.n_vertices > 0 && !in.vertices))
        fail(std::string(name) + " operand has no arrays");
    points.reserve(in.n_vertices);
    for (std::size_t v = 0; v < in.n_vertices; ++v) {
        const float* p = in.vertices + 3 * v;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            fail(std::string(name) + " operand has a vertex that is not a number");
        points.emplace_back(double(p[0]), double(p[1]), double(p[2]));
    }
    polygons.reserve(in.n_triangles);
    for (std::size_t t = 0; t < in.n_triangles; ++t) {
        const uint32_t* i = in.triangles + 3 * t;
        if (i[0] >= in.n_vertices || i[1] >= in.n_vertices || i[2] >= in.n_vertices)
            fail(std::string(name) + " operand has a triangle index outside its vertices");
        polygons.push_back({ i[0], i[1], i[2] });
    }
}

// Whether no two corners of the record are at one place, compared as numbers (-0 equals 0), found
// through an open-addressed table of the corners.
bool cornersAreDistinct(const CorkTriMesh& in)
{
    const float* xyz = in.vertices;
    const auto bits = [](float v) { return v == 0.0f ? 0u : std::bit_cast<uint32_t>(v); };
    std::size_t size = 16;
    while (size < 2 * std::size_t(in.n_vertices))
        size *= 2;
    std::vector<uint32_t> slots(size, 0);  // a corner's index plus one; 0 is empty
    for (uint32_t v = 0; v < in.n_vertices; ++v) {
        const float* p = xyz + 3 * std::size_t(v);
        uint64_t h = uint64_t(bits(p[0])) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29) ^ bits(p[1])) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31) ^ bits(p[2])) * 0x94D049BB133111EBull;
        for (std::size_t at = std::size_t(h ^ (h >> 32)) & (size - 1);; at = (at + 1) & (size - 1)) {
            if (slots[at] == 0) {
                slots[at] = v + 1;
                break;
            }
            const float* q = xyz + 3 * std::size_t(slots[at] - 1);
            if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2])
                return false;
        }
    }
    return true;
}

// The fan of triangles around each corner of a welded record: the corners around corner v are
// around[first[v]] to around[first[v + 1] - 1], in the order its triangles (v, around[i],
// around[i + 1]) follow one another round it, the last one closing on the first.
struct Rings {
    std::vector<uint32_t> first;
    std::vector<uint32_t> around;
};

// Whether the record is already what soup repair and orientation would leave as it is, so they can
// be skipped: every corner used and at a place no other corner has, no triangle with a corner twice,
// and the triangles a closed, consistently wound surface whose every edge joins exactly two of them
// and whose triangles around each corner form one fan; no two triangles lie on the same corners.
// The model layer's welded operands are like this; anything else takes the repairing way. The
// record's indices and values are already checked. When it is, `rings` holds each corner's fan.
bool isWeldedSurface(const CorkTriMesh& in, Rings& rings)
{
    const std::size_t vertexCount = in.n_vertices, triangleCount = in.n_triangles;
    const uint32_t* corners = in.triangles;
    // Triangles at each corner, as offsets into one list of the edges leaving each corner.
    std::vector<uint32_t>& first = rings.first;
    first.assign(vertexCount + 1, 0);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const uint32_t* c = corners + 3 * t;
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
            return false;
        ++first[c[0] + 1];
        ++first[c[1] + 1];
        ++first[c[2] + 1];
    }
    for (std::size_t v = 0; v < vertexCount; ++v) {
        if (first[v + 1] == 0)
            return false;
        first[v + 1] += first[v];
    }
    // Corners with equal values (compared as numbers: -0 equals 0) would be merged by the repair.
    if (!cornersAreDistinct(in))
        return false;
    // Each edge leaving a corner: where it goes and the corner after that in its triangle.
    struct Leaving {
        uint32_t to, then;
    };
    std::vector<Leaving> leaving(first[vertexCount]);
    rings.around.resize(first[vertexCount]);
    std::vector<uint32_t> filled(first.begin(), first.end() - 1);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const uint32_t* c = corners + 3 * t;
        for (int k = 0; k < 3; ++k)
            leaving[filled[c[k]]++] = { c[(k + 1) % 3], c[(k + 2) % 3] };
    }
    const auto find = [&](uint32_t from, uint32_t to) -> const Leaving* {
        for (uint32_t e = first[from]; e < first[from + 1]; ++e)
            if (leaving[e].to == to)
                return &leaving[e];
        return nullptr;
    };
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint32_t begin = first[v], end = first[v + 1];
        for (uint32_t e = begin; e < end; ++e) {
            // Once each way: no edge walked twice the same way, none left open.
            for (uint32_t other = e + 1; other < end; ++other)
                if (leaving[other].to == leaving[e].to)
                    return false;
            const Leaving* back = find(leaving[e].to, v);
            if (!back || back->then == leaving[e].then)
                return false;
        }
        // Around the corner: each triangle's last corner leads to the next triangle, and one
        // round must pass every triangle at the corner. The corners met on the way are its ring.
        uint32_t steps = 0;
        const Leaving* at = &leaving[begin];
        do {
            if (steps < end - begin)
                rings.around[begin + steps] = at->to;
            at = find(v, at->then);
            if (!at || ++steps > end - begin)
                return false;
        } while (at != &leaving[begin]);
        if (steps != end - begin)
            return false;
    }
    return true;
}

// How the triangles of a welded record lie: none degenerate and none meeting another beyond the
// corners and edge they share (Sound), some triangle with its corners on one line (Degenerate), or
// two crossing or overlapping (Crossing).
enum class Triangles { Sound, Degenerate, Crossing };

// A triangle's bounds in the record's own float coordinates, which are exact.
struct TriangleBox {
    using NT = float;
    using ID = std::size_t;
    std::array<float, 3> lo, hi;
    uint32_t index;

    static int dimension() { return 3; }
    float min_coord(int d) const { return lo[std::size_t(d)]; }
    float max_coord(int d) const { return hi[std::size_t(d)]; }
    std::size_t id() const { return index; }
};

// Calls visit(a, b) once for each pair of triangles whose closed boxes overlap, until it returns
// true. The boxes are listed in the cells of a uniform grid about twice a triangle's size that they
// cover, and a pair is met only in the first cell both cover, so on a surface of like-sized
// triangles this does a few box tests per triangle. False, having visited nothing, when the sizes
// differ too much for a grid to pay (too many listings or too full cells); the caller then needs
// another way.
template <typename Visit>
bool visitOverlapsOnGrid(const std::vector<TriangleBox>& boxes, Visit&& visit, bool& stopped)
{
    const std::size_t n = boxes.size();
    std::array<float, 3> lo = boxes[0].lo, hi = boxes[0].hi;
    double extent = 0;
    for (const TriangleBox& b : boxes) {
        for (std::size_t d = 0; d < 3; ++d) {
            lo[d] = std::min(lo[d], b.lo[d]);
            hi[d] = std::max(hi[d], b.hi[d]);
            extent += double(b.hi[d]) - double(b.lo[d]);
        }
    }
    // Cells twice the mean side of a box, fewer than about four per triangle.
    double cell = std::max(2.0 * extent / (3.0 * double(n)), std::numeric_limits<double>::min());
    std::array<std::size_t, 3> dims {};
    for (;;) {
        double cells = 1;
        for (std::size_t d = 0; d < 3; ++d) {
            dims[d] = std::size_t(std::min(1e7, std::floor((double(hi[d]) - double(lo[d])) / cell))) + 1;
            cells *= double(dims[d]);
        }
        if (cells <= 4.0 * double(n) + 64)
            break;
        cell *= 1.25;
    }
    // Monotone in x, so a point in two boxes falls in a cell both are listed in.
    const double perCell = 1.0 / cell;
    const auto cellOf = [&](float x, std::size_t d) {
        return std::min(dims[d] - 1, std::size_t((double(x) - double(lo[d])) * perCell));
    };
    struct Span {
        std::array<uint32_t, 3> first, last;
    };
    std::vector<Span> spans(n);
    std::vector<uint32_t> start(dims[0] * dims[1] * dims[2] + 1, 0);
    const auto cellIndex = [&dims](std::size_t x, std::size_t y, std::size_t z) { return (z * dims[1] + y) * dims[0] + x; };
    const std::size_t mostListings = 16 * n + 1024;
    std::size_t listings = 0;
    for (std::size_t t = 0; t < n; ++t) {
        Span& s = spans[t];
        for (std::size_t d = 0; d < 3; ++d) {
            s.first[d] = uint32_t(cellOf(boxes[t].lo[d], d));
            s.last[d] = uint32_t(cellOf(boxes[t].hi[d], d));
        }
        listings += std::size_t(s.last[0] - s.first[0] + 1) * (s.last[1] - s.first[1] + 1) * (s.last[2] - s.first[2] + 1);
        if (listings > mostListings)
            return false;
        for (std::size_t z = s.first[2]; z <= s.last[2]; ++z)
            for (std::size_t y = s.first[1]; y <= s.last[1]; ++y)
                for (std::size_t x = s.first[0]; x <= s.last[0]; ++x)
                    ++start[cellIndex(x, y, z) + 1];
    }
    // Box tests grow with the square of a cell's listings: a few crowded cells make the grid lose.
    double pairs = 0;
    for (std::size_t c = 1; c < start.size(); ++c)
        pairs += 0.5 * double(start[c]) * double(start[c]);
    if (pairs > 64.0 * double(n) + 4096)
        return false;
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<uint32_t> listed(listings);
    std::vector<uint32_t> filled(start.begin(), start.end() - 1);
    for (std::size_t t = 0; t < n; ++t) {
        const Span& s = spans[t];
        for (std::size_t z = s.first[2]; z <= s.last[2]; ++z)
            for (std::size_t y = s.first[1]; y <= s.last[1]; ++y)
                for (std::size_t x = s.first[0]; x <= s.last[0]; ++x)
                    listed[filled[cellIndex(x, y, z)]++] = uint32_t(t);
    }
    // In each cell the boxes are swept in order of their low x, so a box meets only those that
    // start before it ends.
    std::vector<TriangleBox> inCell;
    for (std::size_t z = 0; z < dims[2]; ++z)
        for (std::size_t y = 0; y < dims[1]; ++y)
            for (std::size_t x = 0; x < dims[0]; ++x) {
                const std::size_t c = cellIndex(x, y, z);
                inCell.clear();
                for (uint32_t i = start[c]; i < start[c + 1]; ++i)
                    inCell.push_back(boxes[listed[i]]);
                std::sort(inCell.begin(), inCell.end(),
                          [](const TriangleBox& a, const TriangleBox& b) { return a.lo[0] < b.lo[0]; });
                for (std::size_t i = 0; i < inCell.size(); ++i) {
                    const TriangleBox& a = inCell[i];
                    for (std::size_t j = i + 1; j < inCell.size() && inCell[j].lo[0] <= a.hi[0]; ++j) {
                        const TriangleBox& b = inCell[j];
                        if (a.lo[1] > b.hi[1] || b.lo[1] > a.hi[1] || a.lo[2] > b.hi[2] || b.lo[2] > a.hi[2])
                            continue;
                        const Span &sa = spans[a.index], &sb = spans[b.index];
                        if (std::max(sa.first[0], sb.first[0]) != x || std::max(sa.first[1], sb.first[1]) != y ||
                            std::max(sa.first[2], sb.first[2]) != z)
                            continue;  // met in an earlier cell
                        if (visit(a, b)) {
                            stopped = true;
                            return true;
                        }
                    }
                }
            }
    return true;
}

// Whether all the given corners lie strictly on one side of the plane of a triangle.
bool strictlyOnOneSide(const std::vector<CheckPoint>& at, const uint32_t* plane, std::initializer_list<uint32_t> corners)
{
    const CheckPoint &p = at[plane[0]], &q = at[plane[1]], &r = at[plane[2]];
    CGAL::Orientation side = CGAL::COPLANAR;
    for (uint32_t c : corners) {
        const CGAL::Orientation o = CGAL::orientation(p, q, r, at[c]);
        if (o == CGAL::COPLANAR || (side != CGAL::COPLANAR && o != side))
            return false;
        side = o;
    }
    return true;
}

// Whether triangles s and t of a welded record meet beyond the corners and edge they share, with
// the questions CGAL's self-intersection test asks: two triangles on one edge cross when their far
// corners lie in one plane on one side of the edge; two on one corner when either's far edge meets
// the other; others when they meet at all. The record's corners are distinct places, so sharing a
// corner index is sharing the point. Most pairs are settled first by one triangle lying on one side
// of the other's plane, apart from a shared corner, which rules out any meeting.
bool trianglesCross(const uint32_t* corners, const float* xyz, const std::vector<CheckPoint>& at, uint32_t s, uint32_t t)
{
    const uint32_t* a = corners + 3 * std::size_t(s);
    const uint32_t* b = corners + 3 * std::size_t(t);
    int shared = 0;
    std::array<int, 2> inA {}, inB {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a[i] == b[j] && shared < 2) {
                inA[std::size_t(shared)] = i;
                inB[std::size_t(shared)] = j;
                ++shared;
            }
    if (shared == 2) {
        const CheckPoint& u = at[a[inA[0]]];
        const CheckPoint& v = at[a[inA[1]]];
        const CheckPoint& p = at[a[3 - inA[0] - inA[1]]];
        const CheckPoint& q = at[b[3 - inB[0] - inB[1]]];
        return CGAL::coplanar(u, v, p, q) && CGAL::coplanar_orientation(u, v, p, q) == CGAL::POSITIVE;
    }
    using Triangle = CheckKernel::Triangle_3;
    using Segment = CheckKernel::Segment_3;
    if (shared == 1) {
        const int i = inA[0], j = inB[0];
        const uint32_t farA0 = a[(i + 1) % 3], farA1 = a[(i + 2) % 3], farB0 = b[(j + 1) % 3], farB1 = b[(j + 2) % 3];
        // A plane across one axis through the shared corner with either triangle's other corners
        // strictly on its own side: the triangles meet in that plane, each only in the corner.
        const float* v = xyz + 3 * std::size_t(a[i]);
        for (std::size_t d = 0; d < 3; ++d) {
            const float a0 = xyz[3 * std::size_t(farA0) + d], a1 = xyz[3 * std::size_t(farA1) + d];
            const float b0 = xyz[3 * std::size_t(farB0) + d], b1 = xyz[3 * std::size_t(farB1) + d];
            if ((a0 < v[d] && a1 < v[d] && b0 > v[d] && b1 > v[d]) || (a0 > v[d] && a1 > v[d] && b0 < v[d] && b1 < v[d]))
                return false;
        }
        if (strictlyOnOneSide(at, a, { farB0, farB1 }) || strictlyOnOneSide(at, b, { farA0, farA1 }))
            return false;
        return CGAL::do_intersect(Triangle(at[a[0]], at[a[1]], at[a[2]]), Segment(at[farB0], at[farB1])) ||
               CGAL::do_intersect(Triangle(at[b[0]], at[b[1]], at[b[2]]), Segment(at[farA0], at[farA1]));
    }
    if (strictlyOnOneSide(at, a, { b[0], b[1], b[2] }) || strictlyOnOneSide(at, b, { a[0], a[1], a[2] }))
        return false;
    return CGAL::do_intersect(Triangle(at[a[0]], at[a[1]], at[a[2]]), Triangle(at[b[0]], at[b[1]], at[b[2]]));
}

// Whether the fan of triangles around corner v of a welded record, seen along a line through the
// corner, turns one way round the line and goes round it exactly once: then no two of its
// triangles meet beyond the corner and the edge they share, so those pairs need no test. Seen so,
// each triangle covers a sector of its own about the corner, the sectors follow one another without
// overlapping, and the view maps each triangle one to one onto its sector. The line runs along the
// fan's mean normal; any line would be sound, as the answer rests on exact predicates alone.
bool fanTurnsOnceAboutALine(const float* xyz, const std::vector<CheckPoint>& at, uint32_t v, const uint32_t* ring,
                            std::size_t count)
{
    const float* c = xyz + 3 * std::size_t(v);
    const auto offset = [xyz, c](uint32_t w, std::size_t d) { return double(xyz[3 * std::size_t(w) + d]) - double(c[d]); };
    std::array<double, 3> normal {};
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t p = ring[i], q = ring[(i + 1) % count];
        normal[0] += offset(p, 1) * offset(q, 2) - offset(p, 2) * offset(q, 1);
        normal[1] += offset(p, 2) * offset(q, 0) - offset(p, 0) * offset(q, 2);
        normal[2] += offset(p, 0) * offset(q, 1) - offset(p, 1) * offset(q, 0);
    }
    // A second point on the line, about as far from the corner as its first neighbour.
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    const double reach = std::sqrt(offset(ring[0], 0) * offset(ring[0], 0) + offset(ring[0], 1) * offset(ring[0], 1) +
                                   offset(ring[0], 2) * offset(ring[0], 2));
    if (!(length > 0) || !std::isfinite(length))
        return false;
    const double scale = reach / length;
    const CheckPoint& corner = at[v];
    const CheckPoint axis(c[0] + normal[0] * scale, c[1] + normal[1] * scale, c[2] + normal[2] * scale);
    const auto turn = [&](uint32_t p, uint32_t q) { return CGAL::orientation(corner, axis, at[p], at[q]); };
    const CGAL::Orientation way = turn(ring[0], ring[1]);
    if (way == CGAL::COPLANAR)
        return false;
    for (std::size_t i = 1; i < count; ++i)
        if (turn(ring[i], ring[(i + 1) % count]) != way)
            return false;
    // Every triangle turns less than half a round: the fan goes round once when no step but the
    // last passes the first neighbour's side of the line (the second and the last but one cannot).
    for (std::size_t i = 2; i + 2 < count; ++i)
        if (turn(ring[i], ring[0]) == way && turn(ring[0], ring[i + 1]) != CGAL::opposite(way))
            return false;
    return true;
}

// Whether the surface of a welded record is seen whole and once from one point: every triangle
// turns the same way seen from the point, which lies in the plane of none, and a line through the
// point passes through the inside of exactly two triangles and through no edge. Seen from the
// point, each triangle then covers a patch of directions of its own, neighbours across an edge
// lie on either side of it, and every direction is covered the same number of times, twice along
// the line: once. So the surface covers each direction once, no two of its triangles meet beyond
// the corners and edge they share, and it is one shell. Convex and star-shaped solids, spheres,
// boxes and cylinders among them, are seen so from the mean of their corners.
bool seenOnceFromWithin(const CorkTriMesh& in, const std::vector<CheckPoint>& at)
{
    std::array<double, 3> sum {};
    for (std::size_t v = 0; v < in.n_vertices; ++v)
        for (std::size_t d = 0; d < 3; ++d)
            sum[d] += in.vertices[3 * v + d];
    const std::array<double, 3> centre { sum[0] / in.n_vertices, sum[1] / in.n_vertices, sum[2] / in.n_vertices };
    const CheckPoint eye(centre[0], centre[1], centre[2]);
    const uint32_t* corners = in.triangles;
    const CGAL::Orientation way = CGAL::orientation(at[corners[0]], at[corners[1]], at[corners[2]], eye);
    if (way == CGAL::COPLANAR)
        return false;
    for (std::size_t t = 1; t < in.n_triangles; ++t) {
        const uint32_t* c = corners + 3 * t;
        if (CGAL::orientation(at[c[0]], at[c[1]], at[c[2]], eye) != way)
            return false;
    }
    // The line through the point along each axis in turn, until one passes through no edge or
    // corner. Seen along it, a triangle is passed through inside when the line's point lies
    // strictly on one side of each of its sides; only triangles whose bounds hold it can be.
    using Point2 = CheckKernel::Point_2;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::size_t x = (axis + 1) % 3, y = (axis + 2) % 3;
        const Point2 through(centre[x], centre[y]);
        std::size_t inside = 0;
        bool clear = true;
        for (std::size_t t = 0; t < in.n_triangles && clear; ++t) {
            const float* p = in.vertices + 3 * std::size_t(corners[3 * t]);
            const float* q = in.vertices + 3 * std::size_t(corners[3 * t + 1]);
            const float* r = in.vertices + 3 * std::size_t(corners[3 * t + 2]);
            if (std::max({ p[x], q[x], r[x] }) < centre[x] || std::min({ p[x], q[x], r[x] }) > centre[x] ||
                std::max({ p[y], q[y], r[y] }) < centre[y] || std::min({ p[y], q[y], r[y] }) > centre[y])
                continue;
            const Point2 p2(p[x], p[y]), q2(q[x], q[y]), r2(r[x], r[y]);
            const std::array<CGAL::Orientation, 3> sides { CGAL::orientation(through, p2, q2), CGAL::orientation(through, q2, r2),
                                                           CGAL::orientation(through, r2, p2) };
            const bool left = std::find(sides.begin(), sides.end(), CGAL::LEFT_TURN) != sides.end();
            const bool right = std::find(sides.begin(), sides.end(), CGAL::RIGHT_TURN) != sides.end();
            if (left && right)
                continue;  // outside
            if (std::find(sides.begin(), sides.end(), CGAL::COLLINEAR) != sides.end())
                clear = false;  // on an edge or a corner, or the triangle lies along the line
            else
                ++inside;
        }
        if (clear)
            return inside == 2;
    }
    return false;
}

// Checks the triangles of a welded record (see isWeldedSurface) on its own arrays, before any
// surface is built: the same answers as CGAL's self-intersection test of the surface. A surface
// seen once from within is sound as a whole; on any other the pairs of overlapping boxes are found
// on a grid where that pays, and pairs on a corner whose fan is shown sound as a whole are not
// tested one by one.
Triangles checkWeldedTriangles(const CorkTriMesh& in, const Rings& rings)
{
    const uint32_t* corners = in.triangles;
    std::vector<CheckPoint> at;
    at.reserve(in.n_vertices);
    for (std::size_t v = 0; v < in.n_vertices; ++v) {
        const float* p = in.vertices + 3 * v;
        at.emplace_back(double(p[0]), double(p[1]), double(p[2]));
    }
    // No triangle of such a surface has its corners on one line.
    if (seenOnceFromWithin(in, at))
        return Triangles::Sound;
    std::vector<TriangleBox> boxes(in.n_triangles);
    for (uint32_t t = 0; t < in.n_triangles; ++t) {
        const uint32_t* c = corners + 3 * std::size_t(t);
        if (CGAL::collinear(at[c[0]], at[c[1]], at[c[2]]))
            return Triangles::Degenerate;
        TriangleBox& box = boxes[t];
        box.index = t;
        for (std::size_t d = 0; d < 3; ++d) {
            const float x = in.vertices[3 * std::size_t(c[0]) + d], y = in.vertices[3 * std::size_t(c[1]) + d],
                        z = in.vertices[3 * std::size_t(c[2]) + d];
            box.lo[d] = std::min({ x, y, z });
            box.hi[d] = std::max({ x, y, z });
        }
    }
    std::vector<uint8_t> soundFan(in.n_vertices);
    for (uint32_t v = 0; v < in.n_vertices; ++v)
        soundFan[v] = fanTurnsOnceAboutALine(in.vertices, at, v, rings.around.data() + rings.first[v],
                                             rings.first[v + 1] - rings.first[v]);
    const auto cross = [corners, &in, &at, &soundFan](const TriangleBox& a, const TriangleBox& b) {
        const uint32_t* p = corners + 3 * std::size_t(a.index);
        const uint32_t* q = corners + 3 * std::size_t(b.index);
        for (int i = 0; i < 3; ++i)
            if ((p[i] == q[0] || p[i] == q[1] || p[i] == q[2]) && soundFan[p[i]])
                return false;
        return trianglesCross(corners, in.vertices, at, a.index, b.index);
    };
    bool crossing = false;
    if (!visitOverlapsOnGrid(boxes, cross, crossing)) {
        struct Crossed {};
        try {
            CGAL::box_self_intersection_d<CGAL::Sequential_tag>(
                boxes.begin(), boxes.end(),
                [&cross](const TriangleBox& a, const TriangleBox& b) {
                    if (cross(a, b))
                        throw Crossed {};
                },
                std::ptrdiff_t(2000));
        } catch (const Crossed&) {
            crossing = true;
        }
    }
    return crossing ? Triangles::Crossing : Triangles::Sound;
}

// The number of separate shells of a welded record: its triangles joined through shared corners,
// which on a welded surface (one fan of triangles at each corner) is joined through edges.
std::size_t shellCount(const CorkTriMesh& in)
{
    std::vector<uint32_t> parent(in.n_vertices);
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&parent](uint32_t v) {
        while (parent[v] != v) {
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    };
    std::size_t shells = in.n_vertices;
    for (std::size_t t = 0; t < in.n_triangles; ++t) {
        const uint32_t* c = in.triangles + 3 * t;
        for (int k = 1; k < 3; ++k) {
            const uint32_t r0 = root(c[0]), rk = root(c[k]);
            if (r0 != rk) {
                parent[rk] = r0;
                --shells;
            }
        }
    }
    return shells;
}

// Double copies of the surface's corners, which its checks read (see checkVolume).
void addCheckPoints(Mesh& mesh)
{
    auto checkPoints = mesh.add_property_map<Mesh::Vertex_index, CheckPoint>(kCheckPoints).first;
    for (Mesh::Vertex_index v : mesh.vertices()) {
        const Point& p = mesh.point(v);
        checkPoints[v] = CheckPoint(CGAL::to_double(p.x()), CGAL::to_double(p.y()), CGAL::to_double(p.z()));
    }
}

// Builds the surface of an operand that is not known sound: repaired and oriented first unless
// welded, degenerate faces dropped. False when no solid is left; throws when it is not a closed
// manifold surface. The surface gets check points.
// Whether a soup's triangles are a closed, consistently wound surface whose pieces touch along
// lines: every edge used as often one way as the other, and some edge by more than two triangles.
// Such is a result of separate shells that touch, welded again; no boolean can take it, as its
// shells would meet each other.
bool piecesTouchAlongLines(const std::vector<std::array<std::size_t, 3>>& polygons)
{
    std::vector<std::array<std::size_t, 3>> sides;  // lower corner, higher corner, 1 when running up
    sides.reserve(3 * polygons.size());
    for (const auto& p : polygons)
        for (std::size_t k = 0; k < 3; ++k)
            sides.push_back({ std::min(p[k], p[(k + 1) % 3]), std::max(p[k], p[(k + 1) % 3]), p[k] < p[(k + 1) % 3] ? 1u : 0u });
    std::sort(sides.begin(), sides.end());
    bool crowded = false;
    for (std::size_t i = 0; i < sides.size();) {
        std::size_t end = i, up = 0;
        for (; end < sides.size() && sides[end][0] == sides[i][0] && sides[end][1] == sides[i][1]; ++end)
            up += sides[end][2];
        if (2 * up != end - i)
            return false;
        crowded = crowded || end - i > 2;
        i = end;
    }
    return crowded;
}

bool buildSurface(std::vector<Point>& points, std::vector<std::array<std::size_t, 3>>& polygons, bool welded,
                  const char* name, Mesh& out)
{
    if (!welded) {
        PMP::repair_polygon_soup(points, polygons);
        if (piecesTouchAlongLines(polygons))
            fail(std::string(name) + " operand is made of pieces that touch along an edge");
        PMP::orient_polygon_soup(points, polygons);
        if (polygons.empty())
            return false;
        if (!PMP::is_polygon_soup_a_polygon_mesh(polygons))
            fail(std::string(name) + " operand is not a manifold surface");
    }
    PMP::polygon_soup_to_polygon_mesh(points, polygons, out);
    const std::size_t built = out.number_of_faces();
    PMP::remove_degenerate_faces(out);
    out.collect_garbage();
    if (out.number_of_faces() == 0)
        return false;
    // A welded record is closed (every edge joins exactly two triangles) as long as no
    // degenerate face went; any other surface is asked.
    const bool provedClosed = welded && out.number_of_faces() == built;
    if (!provedClosed && !CGAL::is_closed(out))
        fail(std::string(name) + " operand is not closed");
    addCheckPoints(out);
    return true;
}

// Throws unless the built surface, with check points, is free of self-intersections, which
// corefinement requires (its own checks are compiled out in release builds).
void checkSelfIntersections(Mesh& mesh, const char* name)
{
    auto checkPoints = mesh.property_map<Mesh::Vertex_index, CheckPoint>(kCheckPoints).first;
    if (PMP::does_self_intersect(mesh, PMP::parameters::vertex_point_map(checkPoints).geom_traits(CheckKernel())))
        fail(std::string(name) + " operand intersects itself");
}

// Winds the surface, with check points and free of self-intersections, so that it bounds a volume
// (shells inside others turned to hollow it), and throws when it cannot; the check points go.
void checkVolume(Mesh& mesh, const char* name)
{
    auto checkPoints = mesh.property_map<Mesh::Vertex_index, CheckPoint>(kCheckPoints).first;
    const auto onCopies = PMP::parameters::vertex_point_map(checkPoints).geom_traits(CheckKernel());
    PMP::orient_to_bound_a_volume(mesh, onCopies);
    if (!PMP::does_bound_a_volume(mesh, onCopies))
        fail(std::string(name) + " operand does not bound a volume");
    mesh.remove_property_map(checkPoints);
}

// Builds one operand's surface, checked and wound outward, ready for corefinement. False when it
// holds no solid (no triangles, or only zero-area ones); throws when it is not a closed manifold
// surface free of self-intersections that bounds a volume. Touches nothing but its own record and
// surface, so two operands can be prepared at once.
bool prepareSurface(const CorkTriMesh& in, const char* name, Mesh& out)
{
    if (in.n_triangles == 0)
        return false;
    std::vector<Point> points;
    std::vector<std::array<std::size_t, 3>> polygons;
    readSoup(in, name, points, polygons);
    Rings rings;
    const bool welded = isWeldedSurface(in, rings);
    if (welded) {
        const Triangles triangles = checkWeldedTriangles(in, rings);
        if (triangles == Triangles::Crossing)
            fail(std::string(name) + " operand intersects itself");
        if (triangles == Triangles::Sound) {
            // The welded record becomes the surface as it is: closed, nothing degenerate to drop, no
            // self-intersection; only its winding is left to settle.
            PMP::polygon_soup_to_polygon_mesh(points, polygons, out);
            if (shellCount(in) == 1) {
                // One closed shell free of self-intersections bounds a volume once wound outward,
                // as orienting it to bound one would wind it.
                if (!PMP::is_outward_oriented(out))
                    PMP::reverse_face_orientations(faces(out), out);
            } else {
                addCheckPoints(out);
                checkVolume(out, name);
            }
            return true;
        }
    }
    if (!buildSurface(points, polygons, welded, name, out))
        return false;
    checkSelfIntersections(out, name);
    checkVolume(out, name);
    return true;
}

template <typename T>
std::unique_ptr<T[]> allocate(std::size_t count)
{
    // A zero-sized array still gets a distinct pointer, so a record never has a null array.
    return std::unique_ptr<T[]>(new T[count > 0 ? count : 1]);
}

using Corners = std::array<uint32_t, 3>;

// Numbers joined into classes; each class is named by its least member.
class Classes {
public:
    explicit Classes(std::size_t count) : parent(count) { std::iota(parent.begin(), parent.end(), 0u); }
    uint32_t root(uint32_t v)
    {
        while (parent[v] != v) {
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    }
    void join(uint32_t a, uint32_t b)
    {
        a = root(a);
        b = root(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<uint32_t> parent;
};

// One side of a triangle along the edge between the corners lo < hi: the side runs from the
// triangle's corner `corner` to the next one, from lo to hi when `forward`.
struct Side {
    uint32_t lo, hi, triangle, corner;
    bool forward;
};

// Orders the sides on the edge from u to v by the angle their triangles make about it, measured
// right-handed about u -> v from the first side's triangle, on the kernel's exact predicates. A
// triangle running u -> v faces the way the angle grows and has its solid behind it; one running
// v -> u the other way round. Where two triangles lie at the same angle the one running u -> v goes
// first, so that coinciding triangles facing apart are never taken for a sheet of solid.
template <class K, class PointOf>
void sortAroundEdge(std::vector<Side>& sides, const std::vector<Corners>& triangles, const PointOf& pointOf)
{
    using P = typename K::Point_3;
    const P u = pointOf(sides[0].lo), v = pointOf(sides[0].hi);
    const auto third = [&](const Side& s) { return pointOf(triangles[s.triangle][(s.corner + 2) % 3]); };
    const P w0 = third(sides[0]);
    // 0: at the first triangle; 1: less than half a turn on; 2: just half a turn; 3: beyond that.
    const auto quarter = [&](const P& w) {
        switch (CGAL::orientation(u, v, w0, w)) {
        case CGAL::POSITIVE: return 1;
        case CGAL::NEGATIVE: return 3;
        default: return CGAL::coplanar_orientation(u, v, w0, w) == CGAL::POSITIVE ? 0 : 2;
        }
    };
    struct Placed {
        Side side;
        P w;
        int quarter;
    };
    std::vector<Placed> placed;
    placed.reserve(sides.size());
    for (const Side& s : sides) {
        const P w = third(s);
        placed.push_back({ s, w, quarter(w) });
    }
    std::sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
        if (a.quarter != b.quarter)
            return a.quarter < b.quarter;
        if (a.quarter % 2 == 1) {
            const CGAL::Orientation o = CGAL::orientation(u, v, a.w, b.w);
            if (o != CGAL::COPLANAR)
                return o == CGAL::POSITIVE;
        }
        return a.side.forward && !b.side.forward;
    });
    for (std::size_t i = 0; i < sides.size(); ++i)
        sides[i] = placed[i].side;
}

// Gives a closed surface whose edges may each join more than two triangles (shells that touch
// along a line) corners of its own per sheet: at every edge each triangle is joined to its
// neighbour across the solid it bounds, found by turning about the edge, and the corners of one
// point joined through such pairs become one vertex, so shells that touch along a line or at a
// point get their own vertices there. The triangles are renumbered; `origin` gets the point of each
// new vertex. False, with nothing changed, when some edge is not used equally often each way.
template <class K, class PointOf>
bool separateSheets(std::vector<Corners>& triangles, const PointOf& pointOf, std::vector<uint32_t>& origin)
{
    std::vector<Side> sides;
    sides.reserve(3 * triangles.size());
    for (uint32_t t = 0; t < triangles.size(); ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t from = triangles[t][k], to = triangles[t][(k + 1) % 3];
            sides.push_back({ std::min(from, to), std::max(from, to), t, k, from < to });
        }
    }
    std::sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) {
        return std::tie(a.lo, a.hi, a.forward, a.triangle, a.corner) < std::tie(b.lo, b.hi, b.forward, b.triangle, b.corner);
    });
    Classes corners(3 * triangles.size());
    // A side running hi -> lo and one running lo -> hi bound one sheet: their corners at lo are one,
    // and so are those at hi.
    const auto pair = [&corners](const Side& back, const Side& ahead) {
        corners.join(3 * back.triangle + back.corner, 3 * ahead.triangle + (ahead.corner + 1) % 3);
        corners.join(3 * back.triangle + (back.corner + 1) % 3, 3 * ahead.triangle + ahead.corner);
    };
    std::vector<Side> around;
    for (std::size_t i = 0; i < sides.size();) {
        std::size_t end = i, forward = 0;
        for (; end < sides.size() && sides[end].lo == sides[i].lo && sides[end].hi == sides[i].hi; ++end)
            forward += sides[end].forward ? 1 : 0;
        const std::size_t count = end - i;
        if (2 * forward != count)
            return false;
        if (count == 2) {
            pair(sides[i], sides[i + 1]);  // sorted: the one running hi -> lo first
        } else {
            // Going round the edge, each triangle that runs hi -> lo has its solid on the side the
            // angle grows to: the next triangle round closes that solid.
            around.assign(sides.begin() + std::ptrdiff_t(i), sides.begin() + std::ptrdiff_t(end));
            sortAroundEdge<K>(around, triangles, pointOf);
            for (std::size_t k = 0; k < count; ++k) {
                if (around[k].forward)
                    continue;
                const Side& next = around[(k + 1) % count];
                if (!next.forward)
                    return false;
                pair(around[k], next);
            }
        }
        i = end;
    }
    std::vector<uint32_t> number(3 * triangles.size(), std::numeric_limits<uint32_t>::max());
    origin.clear();
    for (uint32_t t = 0; t < triangles.size(); ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t root = corners.root(3 * t + k);
            if (number[root] == std::numeric_limits<uint32_t>::max()) {
                number[root] = uint32_t(origin.size());
                origin.push_back(triangles[t][k]);
            }
            triangles[t][k] = number[root];
        }
    }
    return true;
}

// A result with its corners rounded to float: three coordinates a corner, three corners a triangle.
struct Rounded {
    std::vector<float> xyz;
    std::vector<Corners> triangles;
};

CheckPoint checkPointOf(const std::vector<float>& xyz, uint32_t v)
{
    return CheckPoint(double(xyz[3 * std::size_t(v)]), double(xyz[3 * std::size_t(v) + 1]), double(xyz[3 * std::size_t(v) + 2]));
}

// Whether rounding left two corners at one place or a triangle with its corners on one line.
bool roundingCollapsed(const Rounded& r)
{
    if (r.xyz.size() / 3 > std::numeric_limits<uint32_t>::max())
        return true;
    const CorkTriMesh corners { 0, uint32_t(r.xyz.size() / 3), nullptr, const_cast<float*>(r.xyz.data()) };
    if (!cornersAreDistinct(corners))
        return true;
    for (const Corners& c : r.triangles)
        if (CGAL::collinear(checkPointOf(r.xyz, c[0]), checkPointOf(r.xyz, c[1]), checkPointOf(r.xyz, c[2])))
            return true;
    return false;
}

// A triangle whose rounded corners lie on one line, its middle corner between the other two, is
// traded with its neighbour across its long side for two triangles on the middle corner: the
// surface keeps its shape and loses the triangle without area. Gives up on a triangle whose long
// side is not shared with exactly one neighbour, or when the trade would repeat an edge.
void tradeFlatTriangles(const std::vector<float>& xyz, std::vector<Corners>& triangles)
{
    const auto key = [](uint32_t from, uint32_t to) { return (uint64_t(from) << 32) | to; };
    std::map<uint64_t, std::vector<uint32_t>> sideOf;  // a side from -> to: the triangles on it
    const auto note = [&](uint32_t t, bool add) {
        for (uint32_t k = 0; k < 3; ++k) {
            std::vector<uint32_t>& on = sideOf[key(triangles[t][k], triangles[t][(k + 1) % 3])];
            if (add)
                on.push_back(t);
            else
                on.erase(std::remove(on.begin(), on.end(), t), on.end());
        }
    };
    const auto hasEdge = [&](uint32_t a, uint32_t b) {
        const auto ab = sideOf.find(key(a, b)), ba = sideOf.find(key(b, a));
        return (ab != sideOf.end() && !ab->second.empty()) || (ba != sideOf.end() && !ba->second.empty());
    };
    for (uint32_t t = 0; t < triangles.size(); ++t)
        note(t, true);
    // Each trade removes one flat triangle; one that makes another flat leaves it for a later round.
    for (std::size_t round = 0; round < 8; ++round) {
        bool traded = false;
        for (uint32_t t = 0; t < triangles.size(); ++t) {
            const Corners c = triangles[t];
            const CheckPoint p[3] = { checkPointOf(xyz, c[0]), checkPointOf(xyz, c[1]), checkPointOf(xyz, c[2]) };
            if (!CGAL::collinear(p[0], p[1], p[2]))
                continue;
            int middle = -1;
            for (int k = 0; k < 3; ++k)
                if (CGAL::collinear_are_strictly_ordered_along_line(p[(k + 1) % 3], p[k], p[(k + 2) % 3]))
                    middle = k;
            if (middle < 0)
                continue;
            const uint32_t m = c[std::size_t(middle)], a = c[std::size_t(middle + 1) % 3], b = c[std::size_t(middle + 2) % 3];
            // The triangle runs a -> b along its long side; its neighbour runs b -> a.
            const auto across = sideOf.find(key(b, a));
            if (across == sideOf.end() || across->second.size() != 1)
                continue;
            const uint32_t s = across->second[0];
            const Corners& o = triangles[s];
            uint32_t x = o[0];
            for (uint32_t k = 0; k < 3; ++k)
                if (o[k] != a && o[k] != b)
                    x = o[k];
            if (x == m || hasEdge(x, m))
                continue;
            note(t, false);
            note(s, false);
            triangles[t] = { a, x, m };
            triangles[s] = { x, b, m };
            note(t, true);
            note(s, true);
            traded = true;
        }
        if (!traded)
            break;
    }
}

// The triangles on corners welded where they rounded to one place (compared as numbers: -0 as 0),
// without those left with a corner twice.
std::vector<Corners> weldRoundedCorners(const Rounded& r)
{
    const std::size_t count = r.xyz.size() / 3;
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    const auto coordinates = [&r](uint32_t v) {
        const float* p = r.xyz.data() + 3 * std::size_t(v);
        return std::array<float, 3> { p[0] + 0.0f, p[1] + 0.0f, p[2] + 0.0f };
    };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return coordinates(a) < coordinates(b); });
    std::vector<uint32_t> same(count);
    for (std::size_t i = 0; i < count; ++i)
        same[order[i]] = i > 0 && coordinates(order[i]) == coordinates(order[i - 1]) ? same[order[i - 1]] : order[i];
    std::vector<Corners> kept;
    kept.reserve(r.triangles.size());
    for (Corners c : r.triangles) {
        for (uint32_t& v : c)
            v = same[v];
        if (c[0] != c[1] && c[1] != c[2] && c[2] != c[0])
            kept.push_back(c);
    }
    return kept;
}

// Drops triangles in pairs on the same three corners facing apart: a wall rounded to no thickness
// encloses nothing.
void dropFacingPairs(std::vector<Corners>& triangles)
{
    std::map<Corners, std::vector<std::size_t>> byCorners;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        Corners sorted = triangles[t];
        std::sort(sorted.begin(), sorted.end());
        byCorners[sorted].push_back(t);
    }
    // Started at the least corner with the winding kept: two on one set of corners differ only
    // when they face apart.
    const auto turn = [](Corners c) {
        while (c[0] > c[1] || c[0] > c[2])
            c = { c[1], c[2], c[0] };
        return c;
    };
    std::vector<bool> dropped(triangles.size(), false);
    for (const auto& [corners, on] : byCorners) {
        for (std::size_t i = 0; i < on.size(); ++i) {
            for (std::size_t j = i + 1; j < on.size() && !dropped[on[i]]; ++j) {
                if (!dropped[on[j]] && turn(triangles[on[i]]) != turn(triangles[on[j]])) {
                    dropped[on[i]] = true;
                    dropped[on[j]] = true;
                }
            }
        }
    }
    std::size_t kept = 0;
    for (std::size_t t = 0; t < triangles.size(); ++t)
        if (!dropped[t])
            triangles[kept++] = triangles[t];
    triangles.resize(kept);
}

// Settles a result whose rounding collapsed something: corners rounded to one place become one
// vertex, triangles left without area go, flat ones are traded away, and shells that now touch get
// corners of their own. Every used corner is numbered once, in the order the triangles meet them.
void settleRounding(Rounded& r)
{
    std::vector<Corners> triangles = weldRoundedCorners(r);
    dropFacingPairs(triangles);
    tradeFlatTriangles(r.xyz, triangles);
    std::vector<uint32_t> origin;
    const std::vector<float>& xyz = r.xyz;
    if (!separateSheets<CheckKernel>(triangles, [&xyz](uint32_t v) { return checkPointOf(xyz, v); }, origin)) {
        // Not closed: the triangles are kept as they are, each used corner once.
        std::vector<uint32_t> number(xyz.size() / 3, std::numeric_limits<uint32_t>::max());
        origin.clear();
        for (Corners& c : triangles) {
            for (uint32_t& v : c) {
                if (number[v] == std::numeric_limits<uint32_t>::max()) {
                    number[v] = uint32_t(origin.size());
                    origin.push_back(v);
                }
                v = number[v];
            }
        }
    }
    std::vector<float> placed;
    placed.reserve(3 * origin.size());
    for (uint32_t v : origin)
        placed.insert(placed.end(), { xyz[3 * std::size_t(v)], xyz[3 * std::size_t(v) + 1], xyz[3 * std::size_t(v) + 2] });
    r.xyz = std::move(placed);
    r.triangles = std::move(triangles);
}

float roundedCoordinate(const Kernel::FT& x) { return float(CGAL::to_double(x)); }

// The corners of a surface rounded to float one by one, and its triangles.
Rounded roundSurface(const Mesh& mesh)
{
    Rounded r;
    r.xyz.reserve(3 * mesh.number_of_vertices());
    r.triangles.reserve(mesh.number_of_faces());
    std::vector<uint32_t> number(mesh.num_vertices());
    uint32_t next = 0;
    for (Mesh::Vertex_index v : mesh.vertices()) {
        const Point& p = mesh.point(v);
        r.xyz.insert(r.xyz.end(), { roundedCoordinate(p.x()), roundedCoordinate(p.y()), roundedCoordinate(p.z()) });
        number[std::size_t(v)] = next++;
    }
    for (Mesh::Face_index f : mesh.faces()) {
        if (mesh.degree(f) != 3)
            fail("result face is not a triangle");
        Corners c {};
        std::size_t k = 0;
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh))
            c[k++] = number[std::size_t(v)];
        r.triangles.push_back(c);
    }
    return r;
}

// Corners of a result nearer one another than this on every axis are one place. Exact corners that
// close come from faces meeting within one plane, where an edge of one solid crosses the common rim
// a hair beside a corner of the other: kept apart, the pair rounds onto one point as soon as the
// solid is moved or placed on a bed (floats are 0.00006 apart at 500 mm), pinching the rim into
// edges of four triangles. A tenth of a micrometre is the step the operands are welded on before
// they come here, far below what a printer can make.
constexpr double kOneCornerApart = 0.0001;

// Where each corner of a result goes when corners nearer one another than kOneCornerApart on every
// axis are made one: each group of such corners, joined through their near pairs, to its first
// corner. Empty when no two corners at different places are that near (nothing would move). The
// corners are sorted by the cell of a grid of that step they lie in, so that a near pair lies in
// neighbouring cells; each pair is met once, from the corner whose cell comes first.
std::vector<uint32_t> nearCornerPlaces(const Rounded& r)
{
    const std::size_t count = r.xyz.size() / 3;
    using Cell = std::array<int64_t, 3>;
    std::vector<std::pair<Cell, uint32_t>> listed(count);
    for (std::size_t v = 0; v < count; ++v) {
        Cell c {};
        for (std::size_t d = 0; d < 3; ++d)
            c[d] = int64_t(std::floor(double(r.xyz[3 * v + d]) / kOneCornerApart));
        listed[v] = { c, uint32_t(v) };
    }
    std::sort(listed.begin(), listed.end());
    // The columns of neighbouring cells (x and y offsets) after a cell's own in that order; each
    // holds the cells from one below to one above in z, which follow one another in the list. Its
    // own column holds only the rest of its own cell and the cell above.
    constexpr std::array<std::array<int64_t, 2>, 5> kLaterColumns { { { 0, 0 }, { 0, 1 }, { 1, -1 }, { 1, 0 }, { 1, 1 } } };
    Classes places(count);
    bool moves = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Cell& own = listed[i].first;
        const uint32_t v = listed[i].second;
        const float* p = r.xyz.data() + 3 * std::size_t(v);
        for (const auto& [dx, dy] : kLaterColumns) {
            const bool ownColumn = dx == 0 && dy == 0;
            const Cell low { own[0] + dx, own[1] + dy, own[2] - 1 }, high { own[0] + dx, own[1] + dy, own[2] + 1 };
            auto at = ownColumn ? listed.begin() + std::ptrdiff_t(i + 1)
                                : std::lower_bound(listed.begin(), listed.end(), std::make_pair(low, uint32_t(0)));
            for (; at != listed.end() && at->first <= high; ++at) {
                const float* q = r.xyz.data() + 3 * std::size_t(at->second);
                bool nearBy = true, same = true;
                for (std::size_t d = 0; d < 3; ++d) {
                    nearBy = nearBy && std::fabs(double(p[d]) - double(q[d])) < kOneCornerApart;
                    same = same && p[d] == q[d];
                }
                if (!nearBy)
                    continue;
                places.join(v, at->second);
                moves = moves || !same;
            }
        }
    }
    std::vector<uint32_t> place;
    if (!moves)
        return place;
    place.resize(count);
    for (std::size_t v = 0; v < count; ++v)
        place[v] = places.root(uint32_t(v));
    return place;
}

// Whether a rounded result is one welded surface whose triangles neither meet beyond their shared
// corners and edges nor lie flat: what the operands' own checks pass.
bool isSoundSurface(const Rounded& r)
{
    if (r.triangles.empty() || r.xyz.size() / 3 > std::numeric_limits<uint32_t>::max() ||
        r.triangles.size() > std::numeric_limits<uint32_t>::max() / 3)
        return false;
    std::vector<uint32_t> corners;
    corners.reserve(3 * r.triangles.size());
    for (const Corners& c : r.triangles)
        corners.insert(corners.end(), c.begin(), c.end());
    const CorkTriMesh record { uint32_t(r.triangles.size()), uint32_t(r.xyz.size() / 3), corners.data(),
                               const_cast<float*>(r.xyz.data()) };
    Rings rings;
    return isWeldedSurface(record, rings) && checkWeldedTriangles(record, rings) == Triangles::Sound;
}

// The record of a rounded result. Exact corners a few hundred nanometres apart may round to one
// point, and a thin triangle's corners onto one line: such a result is settled first, so that every
// result is a closed surface without triangles of no area. A result settled already is taken as it is.
// Corners nearer than kOneCornerApart are made one first, unless the surface that gives is not one
// sound welded surface (a thin triangle folded over, or pieces brought to touch), when they stay
// where the rounding left them.
void toRecord(Rounded& r, CorkTriMesh* out, bool settled = false)
{
    const std::vector<uint32_t> place = nearCornerPlaces(r);
    if (!place.empty()) {
        Rounded joined = r;
        for (std::size_t v = 0; v < place.size(); ++v)
            std::copy_n(r.xyz.begin() + std::ptrdiff_t(3 * std::size_t(place[v])), 3,
                        joined.xyz.begin() + std::ptrdiff_t(3 * v));
        settleRounding(joined);
        if (isSoundSurface(joined)) {
            r = std::move(joined);
            settled = true;
        }
    }
    if (!settled && roundingCollapsed(r))
        settleRounding(r);
    if (r.xyz.size() / 3 > std::numeric_limits<uint32_t>::max() / 3 ||
        r.triangles.size() > std::numeric_limits<uint32_t>::max() / 3)
        fail("result too large");
    const uint32_t vertexCount = uint32_t(r.xyz.size() / 3);
    const uint32_t faceCount = uint32_t(r.triangles.size());
    auto vertices = allocate<float>(std::size_t(vertexCount) * 3);
    auto triangles = allocate<uint32_t>(std::size_t(faceCount) * 3);
    std::copy(r.xyz.begin(), r.xyz.end(), vertices.get());
    for (std::size_t t = 0; t < r.triangles.size(); ++t)
        std::copy(r.triangles[t].begin(), r.triangles[t].end(), triangles.get() + 3 * t);
    out->n_vertices = vertexCount;
    out->n_triangles = faceCount;
    out->vertices = vertices.release();
    out->triangles = triangles.release();
}

// Where a patch of one corefined surface lies against the other solid: within it, outside it, or
// on its surface with the solids on the same side or on opposite sides.
enum class Place { Inside, Outside, SameSide, OppositeSides };

// The place of every face of `mesh`, corefined with `other` and its edges on their intersection
// marked: asked once for each patch of faces joined without crossing the intersection, at a point
// inside one of its faces, which lies strictly within or outside the other solid unless the whole
// face lies on its surface.
std::vector<Place> placeFaces(const Mesh& mesh, const Mesh::Property_map<Mesh::Edge_index, bool>& onIntersection,
                              const Mesh& other)
{
    std::vector<std::size_t> patchOf(mesh.num_faces());
    const std::size_t patches = PMP::connected_components(mesh, CGAL::make_property_map(patchOf),
                                                          PMP::parameters::edge_is_constrained_map(onIntersection));
    std::vector<int> placeOfPatch(patches, -1);
    const CGAL::Side_of_triangle_mesh<Mesh, Kernel> side(other);
    std::vector<Place> places(mesh.num_faces(), Place::Outside);
    const auto cornersOf = [](const Mesh& m, Mesh::Face_index f) {
        std::array<Point, 3> p;
        std::size_t k = 0;
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(m.halfedge(f), m))
            p[k++] = m.point(v);
        return p;
    };
    for (Mesh::Face_index f : mesh.faces()) {
        const std::size_t patch = patchOf[std::size_t(f)];
        if (placeOfPatch[patch] < 0) {
            const std::array<Point, 3> p = cornersOf(mesh, f);
            const Point inner = CGAL::centroid(p[0], p[1], p[2]);
            Place place = Place::Outside;
            switch (side(inner)) {
            case CGAL::ON_BOUNDED_SIDE: place = Place::Inside; break;
            case CGAL::ON_UNBOUNDED_SIDE: place = Place::Outside; break;
            default: {
                // On the other surface: the face lies in one of its faces; the two face the same way
                // when the solids lie on the same side.
                const Kernel::Vector_3 normal = CGAL::normal(p[0], p[1], p[2]);
                const CGAL::Bbox_3 box = inner.bbox();
                for (Mesh::Face_index g : other.faces()) {
                    const std::array<Point, 3> q = cornersOf(other, g);
                    if (!CGAL::do_overlap(box, q[0].bbox() + q[1].bbox() + q[2].bbox()))
                        continue;
                    if (!Kernel::Triangle_3(q[0], q[1], q[2]).has_on(inner))
                        continue;
                    place = CGAL::sign(normal * CGAL::normal(q[0], q[1], q[2])) == CGAL::POSITIVE ? Place::SameSide
                                                                                                 : Place::OppositeSides;
                    break;
                }
            }
            }
            placeOfPatch[patch] = int(place);
        }
        places[std::size_t(f)] = Place(placeOfPatch[patch]);
    }
    return places;
}

// The operation worked out patch by patch, for the results CGAL declines to build because their
// surface is not a manifold: pieces that touch along a line or at a point (a cube less a cylinder
// of its width leaves four corners that touch along four lines). The corners of both surfaces are
// numbered by their exact places, so the pieces still share the corners where they touch; the
// rounding settles them into separate shells. Throws when the operands of a union only touch.
Rounded combineByPatches(Mesh& a, Mesh& b, Operation op)
{
    auto onA = a.add_property_map<Mesh::Edge_index, bool>("e:on_intersection", false).first;
    auto onB = b.add_property_map<Mesh::Edge_index, bool>("e:on_intersection", false).first;
    PMP::corefine(a, b, PMP::parameters::edge_is_constrained_map(onA), PMP::parameters::edge_is_constrained_map(onB));
    const std::vector<Place> placeA = placeFaces(a, onA, b);
    const std::vector<Place> placeB = placeFaces(b, onB, a);
    // Solids that share no volume and meet only along lines or at points.
    const auto overlapping = [](const std::vector<Place>& places) {
        return std::any_of(places.begin(), places.end(), [](Place p) { return p == Place::Inside || p == Place::SameSide; });
    };
    if (op == Operation::Union && !overlapping(placeA) && !overlapping(placeB))
        fail("the operands only touch along an edge or at a point");
    const auto keepA = [op](Place p) {
        switch (op) {
        case Operation::Union: return p == Place::Outside || p == Place::SameSide;
        case Operation::Intersection: return p == Place::Inside || p == Place::SameSide;
        case Operation::Difference: return p == Place::Outside || p == Place::OppositeSides;
        }
        return false;
    };
    const auto keepB = [op](Place p) { return p == (op == Operation::Union ? Place::Outside : Place::Inside); };
    struct ExactLess {
        bool operator()(const Point& p, const Point& q) const { return CGAL::compare_xyz(p, q) == CGAL::SMALLER; }
    };
    std::map<Point, uint32_t, ExactLess> numbers;
    Rounded r;
    const auto number = [&](const Point& p) {
        const auto [at, added] = numbers.emplace(p, uint32_t(numbers.size()));
        if (added)
            r.xyz.insert(r.xyz.end(), { roundedCoordinate(p.x()), roundedCoordinate(p.y()), roundedCoordinate(p.z()) });
        return at->second;
    };
    const auto take = [&](const Mesh& mesh, const std::vector<Place>& places, const auto& keep, bool reversed) {
        for (Mesh::Face_index f : mesh.faces()) {
            if (!keep(places[std::size_t(f)]))
                continue;
            Corners c {};
            std::size_t k = 0;
            for (Mesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh))
                c[k++] = number(mesh.point(v));
            if (reversed)
                std::swap(c[1], c[2]);
            r.triangles.push_back(c);
        }
    };
    take(a, placeA, keepA, false);
    // What is kept of the second surface bounds the hollow it leaves in a difference.
    take(b, placeB, keepB, op == Operation::Difference);
    // Pieces that touch share corners: settled as rounding settles a collapse.
    if (!r.triangles.empty())
        settleRounding(r);
    return r;
}

bool combine(Mesh& a, Mesh& b, Operation op, Mesh& result)
{
    switch (op) {
    case Operation::Union: return PMP::corefine_and_compute_union(a, b, result);
    case Operation::Difference: return PMP::corefine_and_compute_difference(a, b, result);
    case Operation::Intersection: return PMP::corefine_and_compute_intersection(a, b, result);
    }
    return false;
}

// The union of several solids, each joined to the union of those before it, into `joined`; false
// when none holds a solid. What is joined so far stays exact from one to the next: rounded after
// every join, the corners where the faces of two parts cross within one plane (the caps of pieces
// cut by one plane) could round into slivers that overlap, and the next join would refuse its
// first operand as crossing itself. A join that CGAL declines (pieces that touch along a line) is
// worked out patch by patch and rounded as the two-operand union does, then checked again. A
// failure names the operand `name`.
bool joinAll(const CorkTriMesh* parts, std::size_t count, const char* name, Mesh& joined)
{
    bool hasJoined = false;
    for (std::size_t i = 0; i < count; ++i) {
        Mesh part;
        if (!prepareSurface(parts[i], name, part))
            continue;
        if (!hasJoined) {
            joined = std::move(part);
            hasJoined = true;
            continue;
        }
        Mesh result;
        if (PMP::corefine_and_compute_union(joined, part, result)) {
            joined = std::move(result);
            continue;
        }
        Rounded pieces = combineByPatches(joined, part, Operation::Union);
        CorkTriMesh record;
        toRecord(pieces, &record, true);
        Mesh again;
        try {
            hasJoined = prepareSurface(record, name, again);
        } catch (...) {
            freeCorkTriMesh(&record);
            throw;
        }
        freeCorkTriMesh(&record);
        joined = std::move(again);
    }
    return hasJoined;
}

// The operation between the union of the first parts and the union of the others, rounded once.
void computeParts(const CorkTriMesh* first, std::size_t firstCount, const CorkTriMesh* others, std::size_t otherCount,
                  Operation op, CorkTriMesh* out)
{
    if (!out)
        fail("no output record");
    Mesh a, b, result;
    // The first operand is joined and checked on a thread of its own while the second is here:
    // the checks are the dearer part of preparing an operand. A failure of the first is reported
    // before one of the second, as when they ran one after the other.
    std::future<bool> firstJoined;
    try {
        firstJoined = std::async(std::launch::async, [first, firstCount, &a] { return joinAll(first, firstCount, "first", a); });
    } catch (const std::system_error&) {
        // No thread to be had: the first operand is joined below, before the second.
    }
    bool hasA = false;
    if (!firstJoined.valid())
        hasA = joinAll(first, firstCount, "first", a);
    bool hasB = false;
    std::exception_ptr secondFailure;
    try {
        hasB = joinAll(others, otherCount, "second", b);
    } catch (...) {
        secondFailure = std::current_exception();
    }
    if (firstJoined.valid())
        hasA = firstJoined.get();
    if (secondFailure)
        std::rethrow_exception(secondFailure);
    if (hasA && hasB) {
        if (!combine(a, b, op, result)) {
            // CGAL declines a result whose surface is not a manifold; it is worked out here.
            Rounded pieces = combineByPatches(a, b, op);
            toRecord(pieces, out, true);
            return;
        }
    } else if (op == Operation::Union) {
        result = hasA ? a : b;
    } else if (op == Operation::Difference && hasA) {
        result = a;
    }
    Rounded rounded = roundSurface(result);
    toRecord(rounded, out);
}

// The operation between two solids: each side one part.
void compute(const CorkTriMesh& in0, const CorkTriMesh& in1, Operation op, CorkTriMesh* out)
{
    computeParts(&in0, 1, &in1, 1, op, out);
}

// Callers rely on one exception type; CGAL's own (precondition, assertion) and std::bad_alloc
// are turned into it.
template <typename Work>
void guardedWork(Work work)
{
    try {
        work();
    } catch (const std::runtime_error&) {
        throw;
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("unknown failure");
    }
}

void guarded(const CorkTriMesh& in0, const CorkTriMesh& in1, Operation op, CorkTriMesh* out)
{
    try {
        compute(in0, in1, op, out);
    } catch (const std::runtime_error&) {
        throw;
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("unknown failure");
    }
}

}  // namespace

void computeUnion(CorkTriMesh in0, CorkTriMesh in1, CorkTriMesh* out) { guarded(in0, in1, Operation::Union, out); }

void computeUnionOfAll(const CorkTriMesh* parts, std::size_t count, CorkTriMesh* out)
{
    guardedWork([&] { computeParts(parts, count, nullptr, 0, Operation::Union, out); });
}

void computeOfParts(const CorkTriMesh* first, std::size_t firstCount, const CorkTriMesh* others, std::size_t otherCount,
                    int operation, CorkTriMesh* out)
{
    guardedWork([&] {
        switch (operation) {
        case 0: computeParts(first, firstCount, others, otherCount, Operation::Union, out); break;
        case 1: computeParts(first, firstCount, others, otherCount, Operation::Difference, out); break;
        case 2: computeParts(others, otherCount, first, firstCount, Operation::Difference, out); break;
        case 3: computeParts(first, firstCount, others, otherCount, Operation::Intersection, out); break;
        default: fail("unknown operation");
        }
    });
}

void computeDifference(CorkTriMesh in0, CorkTriMesh in1, CorkTriMesh* out)
{
    guarded(in0, in1, Operation::Difference, out);
}

void computeIntersection(CorkTriMesh in0, CorkTriMesh in1, CorkTriMesh* out)
{
    guarded(in0, in1, Operation::Intersection, out);
}

CorkTriMesh allocCorkTriMesh(uint32_t triangleCount, uint32_t vertexCount)
{
    try {
        auto triangles = allocate<uint32_t>(std::size_t(triangleCount) * 3);
        auto vertices = allocate<float>(std::size_t(vertexCount) * 3);
        return { triangleCount, vertexCount, triangles.release(), vertices.release() };
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    }
}

void freeCorkTriMesh(CorkTriMesh* mesh)
{
    if (!mesh)
        return;
    delete[] mesh->triangles;
    delete[] mesh->vertices;
    *mesh = {};
}
