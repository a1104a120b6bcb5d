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
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <new>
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
    std::vector<uint32_t> byPlace(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v)
        byPlace[v] = uint32_t(v);
    const float* xyz = in.vertices;
    const auto less = [xyz](uint32_t a, uint32_t b) {
        const float* p = xyz + 3 * std::size_t(a);
        const float* q = xyz + 3 * std::size_t(b);
        return p[0] < q[0] || (p[0] == q[0] && (p[1] < q[1] || (p[1] == q[1] && p[2] < q[2])));
    };
    std::sort(byPlace.begin(), byPlace.end(), less);
    for (std::size_t k = 1; k < vertexCount; ++k)
        if (!less(byPlace[k - 1], byPlace[k]))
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

// Builds the operand's surface. False when it holds no solid (no triangles, or only zero-area
// ones); throws when it is not a closed manifold surface. A welded record becomes the surface as it
// is; any other is repaired and oriented first. The surface gets double copies of its corners,
// which its remaining checks read (see checkSurface).
bool buildSurface(const CorkTriMesh& in, const char* name, Mesh& out)
{
    if (in.n_triangles == 0)
        return false;
    std::vector<Point> points;
    std::vector<std::array<std::size_t, 3>> polygons;
    readSoup(in, name, points, polygons);
    const bool welded = isWeldedSurface(in);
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
    auto checkPoints = out.add_property_map<Mesh::Vertex_index, CheckPoint>(kCheckPoints).first;
    for (Mesh::Vertex_index v : out.vertices()) {
        const Point& p = out.point(v);
        checkPoints[v] = CheckPoint(CGAL::to_double(p.x()), CGAL::to_double(p.y()), CGAL::to_double(p.z()));
    }
    return true;
}

// Throws unless the built surface is free of self-intersections and bounds a volume, which
// corefinement requires (its own checks are compiled out in release builds); winds it outward.
// Touches nothing but this surface and its double corners, so two surfaces can be checked at once.
void checkSurface(Mesh& mesh, const char* name)
{
    auto checkPoints = mesh.property_map<Mesh::Vertex_index, CheckPoint>(kCheckPoints).first;
    const auto onCopies = PMP::parameters::vertex_point_map(checkPoints).geom_traits(CheckKernel());
    if (PMP::does_self_intersect(mesh, onCopies))
        fail(std::string(name) + " operand intersects itself");
    PMP::orient_to_bound_a_volume(mesh, onCopies);
    if (!PMP::does_bound_a_volume(mesh, onCopies))
        fail(std::string(name) + " operand does not bound a volume");
    mesh.remove_property_map(checkPoints);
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
    // The checks of the first operand run on a thread of their own while the second is built and
    // checked here: they are the dearer part of preparing an operand. A failure of the first is
    // reported before one of the second, as when they ran one after the other.
    const bool hasA = buildSurface(in0, "first", a);
    std::future<void> firstChecked;
    if (hasA) {
        try {
            firstChecked = std::async(std::launch::async, [&a] { checkSurface(a, "first"); });
        } catch (const std::system_error&) {
            checkSurface(a, "first");  // no thread to be had: one after the other
        }
    }
    bool hasB = false;
    std::exception_ptr secondFailure;
    try {
        hasB = buildSurface(in1, "second", b);
        if (hasB)
            checkSurface(b, "second");
    } catch (...) {
        secondFailure = std::current_exception();
    }
    if (firstChecked.valid())
        firstChecked.get();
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
