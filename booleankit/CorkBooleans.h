#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

// The mesh-boolean kit: union, difference and intersection of closed indexed triangle meshes.
// Inputs are read only. A result is a new indexed triangle mesh in the same float coordinates,
// every triangle wound counter-clockwise seen from outside, its arrays owned by the caller
// (release with freeCorkTriMesh, or hold it in a CorkTriMeshHolder). Every failure, bad input
// and lack of memory included, is thrown as std::runtime_error and leaves the output untouched.
//
// An operand without triangles is the empty solid: empty ∪ B = B, A − empty = A, empty − B and
// A ∩ empty are empty (a result with no triangles). Other operands must be closed, free of
// self-intersections and bound a volume; zero-area triangles are dropped first.
struct CorkTriMesh {
    uint32_t n_triangles = 0;
    uint32_t n_vertices = 0;
    uint32_t* triangles = nullptr;  // 3 x n_triangles vertex indices
    float* vertices = nullptr;      // 3 x n_vertices coordinates x, y, z
};

void computeUnion(CorkTriMesh in0, CorkTriMesh in1, CorkTriMesh* out);
// The union of `count` solids: the same as joining each to the union of those before it, but
// rounded to float only once, at the end, so that faces of two solids crossing within one plane
// cannot round into slivers that cross each other. Solids without triangles are skipped; a failure
// of any names the "first" operand.
void computeUnionOfAll(const CorkTriMesh* parts, std::size_t count, CorkTriMesh* out);
// The operation between the union of the first parts (A) and the union of the others (B), all
// worked out before the result is rounded once: 0 A ∪ B, 1 A − B, 2 B − A, 3 A ∩ B. A failure
// names "first" the operand made of the first parts when they are at fault (for operation 2 the
// others), "second" the other.
void computeOfParts(const CorkTriMesh* first, std::size_t firstCount, const CorkTriMesh* others, std::size_t otherCount,
                    int operation, CorkTriMesh* out);
// in0 minus in1.
void computeDifference(CorkTriMesh in0, CorkTriMesh in1, CorkTriMesh* out);
void computeIntersection(CorkTriMesh in0, CorkTriMesh in1, CorkTriMesh* out);

// Arrays for a record the caller fills; counts set, contents unset. Throws std::runtime_error
// when memory runs out.
CorkTriMesh allocCorkTriMesh(uint32_t triangleCount, uint32_t vertexCount);
// Releases the arrays of a result or of allocCorkTriMesh and empties the record.
void freeCorkTriMesh(CorkTriMesh* mesh);

// Sole owner of one record's arrays.
class CorkTriMeshHolder {
public:
    CorkTriMeshHolder() = default;
    explicit CorkTriMeshHolder(CorkTriMesh mesh) : held(mesh) {}
    CorkTriMeshHolder(CorkTriMeshHolder&& other) noexcept : held(std::exchange(other.held, {})) {}
    CorkTriMeshHolder& operator=(CorkTriMeshHolder&& other) noexcept
    {
        if (this != &other) {
            freeCorkTriMesh(&held);
            held = std::exchange(other.held, {});
        }
        return *this;
    }
    CorkTriMeshHolder(const CorkTriMeshHolder&) = delete;
    CorkTriMeshHolder& operator=(const CorkTriMeshHolder&) = delete;
    ~CorkTriMeshHolder() { freeCorkTriMesh(&held); }

    const CorkTriMesh& get() const { return held; }
    uint32_t triangleCount() const { return held.n_triangles; }
    // The record to hand to the kit as its output; what it held before is released.
    CorkTriMesh* reset()
    {
        freeCorkTriMesh(&held);
        return &held;
    }

private:
    CorkTriMesh held;
};
