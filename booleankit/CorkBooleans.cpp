#include "booleankit/CorkBooleans.h"

// The only place CGAL is used: its headers cost about a minute of compiling, so nothing else
// includes them.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_degeneracies.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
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
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>
#include <system_error>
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

// Whether the record is already what soup repair and orientation would leave as it is, so they can
// be skipped: every corner used and at a place no other corner has, no triangle with a corner twice,
// and the triangles a closed, consistently wound surface whose every edge joins exactly two of them
// and whose triangles around each corner form one fan; no two triangles lie on the same corners.
// The model layer's welded operands are like this; anything else takes the repairing way. The
// record's indices and values are already checked.
bool isWeldedSurface(const CorkTriMesh& in)
{
    const std::size_t vertexCount = in.n_vertices, triangleCount = in.n_triangles;
    const uint32_t* corners = in.triangles;
    // Triangles at each corner, as offsets into one list of the edges leaving each corner.
    std::vector<uint32_t> first(vertexCount + 1, 0);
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
        // round must pass every triangle at the corner.
        uint32_t steps = 0;
        const Leaving* at = &leaving[begin];
        do {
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

// Checks the triangles of a welded record (see isWeldedSurface) on its own arrays, before any
// surface is built: the same answers as CGAL's self-intersection test of the surface, with the
// pairs of overlapping boxes found on a grid where that pays.
Triangles checkWeldedTriangles(const CorkTriMesh& in)
{
    const uint32_t* corners = in.triangles;
    std::vector<CheckPoint> at;
    at.reserve(in.n_vertices);
    for (std::size_t v = 0; v < in.n_vertices; ++v) {
        const float* p = in.vertices + 3 * v;
        at.emplace_back(double(p[0]), double(p[1]), double(p[2]));
    }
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
    const auto cross = [corners, &in, &at](const TriangleBox& a, const TriangleBox& b) {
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
bool buildSurface(std::vector<Point>& points, std::vector<std::array<std::size_t, 3>>& polygons, bool welded,
                  const char* name, Mesh& out)
{
    if (!welded) {
        PMP::repair_polygon_soup(points, polygons);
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
    const bool welded = isWeldedSurface(in);
    if (welded) {
        const Triangles triangles = checkWeldedTriangles(in);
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

void fromSurface(const Mesh& mesh, CorkTriMesh* out)
{
    if (mesh.number_of_vertices() > std::numeric_limits<uint32_t>::max() / 3 ||
        mesh.number_of_faces() > std::numeric_limits<uint32_t>::max() / 3)
        fail("result too large");
    const uint32_t vertexCount = uint32_t(mesh.number_of_vertices());
    const uint32_t faceCount = uint32_t(mesh.number_of_faces());
    auto vertices = allocate<float>(std::size_t(vertexCount) * 3);
    auto triangles = allocate<uint32_t>(std::size_t(faceCount) * 3);
    std::vector<uint32_t> number(mesh.num_vertices());
    uint32_t next = 0;
    for (Mesh::Vertex_index v : mesh.vertices()) {
        const Point& p = mesh.point(v);
        vertices[3 * next] = float(CGAL::to_double(p.x()));
        vertices[3 * next + 1] = float(CGAL::to_double(p.y()));
        vertices[3 * next + 2] = float(CGAL::to_double(p.z()));
        number[std::size_t(v)] = next++;
    }
    std::size_t k = 0;
    for (Mesh::Face_index f : mesh.faces()) {
        if (mesh.degree(f) != 3)
            fail("result face is not a triangle");
        for (Mesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh))
            triangles[k++] = number[std::size_t(v)];
    }
    out->n_vertices = vertexCount;
    out->n_triangles = faceCount;
    out->vertices = vertices.release();
    out->triangles = triangles.release();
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

void compute(const CorkTriMesh& in0, const CorkTriMesh& in1, Operation op, CorkTriMesh* out)
{
    if (!out)
        fail("no output record");
    Mesh a, b, result;
    // The first operand is built and checked on a thread of its own while the second is here: the
    // checks are the dearer part of preparing an operand. A failure of the first is reported before
    // one of the second, as when they ran one after the other.
    std::future<bool> firstPrepared;
    try {
        firstPrepared = std::async(std::launch::async, [&in0, &a] { return prepareSurface(in0, "first", a); });
    } catch (const std::system_error&) {
        // No thread to be had: the first operand is prepared below, before the second.
    }
    bool hasA = false;
    if (!firstPrepared.valid())
        hasA = prepareSurface(in0, "first", a);
    bool hasB = false;
    std::exception_ptr secondFailure;
    try {
        hasB = prepareSurface(in1, "second", b);
    } catch (...) {
        secondFailure = std::current_exception();
    }
    if (firstPrepared.valid())
        hasA = firstPrepared.get();
    if (secondFailure)
        std::rethrow_exception(secondFailure);
    if (hasA && hasB) {
        if (!combine(a, b, op, result))
            fail("the operation could not be computed");
    } else if (op == Operation::Union) {
        result = hasA ? a : b;
    } else if (op == Operation::Difference && hasA) {
        result = a;
    }
    fromSurface(result, out);
}

// Callers rely on one exception type; CGAL's own (precondition, assertion) and std::bad_alloc
// are turned into it.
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
