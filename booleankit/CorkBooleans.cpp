#include "booleankit/CorkBooleans.h"

// The only place CGAL is used: its headers cost about a minute of compiling, so nothing else
// includes them.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_degeneracies.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Exact constructions: the intersection points of corefinement are computed exactly, so the
// result's topology never depends on rounding; only the final coordinates are rounded to float.
using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_3;
using Mesh = CGAL::Surface_mesh<Point>;
namespace PMP = CGAL::Polygon_mesh_processing;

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

// Builds the operand's surface, outward wound. False when it holds no solid (no triangles, or
// only zero-area ones); throws when it is not a closed, self-intersection-free, volume-bounding
// surface, which corefinement requires (its own checks are compiled out in release builds).
bool toSurface(const CorkTriMesh& in, const char* name, Mesh& out)
{
    if (in.n_triangles == 0)
        return false;
    std::vector<Point> points;
    std::vector<std::array<std::size_t, 3>> polygons;
    readSoup(in, name, points, polygons);
    PMP::repair_polygon_soup(points, polygons);
    PMP::orient_polygon_soup(points, polygons);
    if (polygons.empty())
        return false;
    if (!PMP::is_polygon_soup_a_polygon_mesh(polygons))
        fail(std::string(name) + " operand is not a manifold surface");
    PMP::polygon_soup_to_polygon_mesh(points, polygons, out);
    PMP::remove_degenerate_faces(out);
    out.collect_garbage();
    if (out.number_of_faces() == 0)
        return false;
    if (!CGAL::is_closed(out))
        fail(std::string(name) + " operand is not closed");
    if (PMP::does_self_intersect(out))
        fail(std::string(name) + " operand intersects itself");
    PMP::orient_to_bound_a_volume(out);
    if (!PMP::does_bound_a_volume(out))
        fail(std::string(name) + " operand does not bound a volume");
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
    const bool hasA = toSurface(in0, "first", a);
    const bool hasB = toSurface(in1, "second", b);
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
