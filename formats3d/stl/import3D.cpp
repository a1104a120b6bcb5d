#include "formats3d/stl/import3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include <SDL.h>

#include "formats3d/reading/MeshBox.h"
#include "formats3d/reading/ReaderThreads.h"
#include "formats3d/reading/TextLineReader.h"
#include "formats3d/stl/STLtext.h"
#include "model/SR3DmeshWinding.h"
#include "platform/LargeArrays.h"

namespace import3D {

namespace {

constexpr size_t kHeadSize = 84;
constexpr size_t kRecordSize = 50;
// Triangles per block below which a block is not worth a thread of its own.
constexpr size_t kSmallestBlock = 64 * 1024;

struct Progress {
    STLprogressCallback callback = nullptr;
    void* userData = nullptr;

    void report(float fraction) const
    {
        if (callback)
            callback(userData, fraction);
    }
};

// u3d::unitNormal, inline: it runs once per facet of files with millions of them.
CIwFVec3 faceNormal(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c)
{
    const CIwFVec3 n = (b - a) ^ (c - a);
    const float length = n.GetLength();
    return length == 0.0f ? CIwFVec3 {} : n / length;
}

std::string meshBaseName(const std::string& path)
{
    std::string name = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0);
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

uint32_t declaredCount(std::string_view bytes)
{
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 80, sizeof count);
    return count;
}

// A file exactly as long as the head and the records its count declares is binary, whatever its
// head says; otherwise a file that begins as text (after a byte order mark some editors write) is
// text, and the rest is binary.
bool isBinary(std::string_view bytes)
{
    if (bytes.size() >= kHeadSize && kHeadSize + kRecordSize * uint64_t(declaredCount(bytes)) == bytes.size())
        return true;
    return !stltext::looksLikeText(withoutByteOrderMark(bytes));
}

// Splits triangles [0, count) into blocks for the worker threads.
template <typename Work>
void forTriangleBlocks(size_t count, Work work)
{
    const size_t blocks = readerthreads::blockCount(count, kSmallestBlock);
    readerthreads::forEachBlock(blocks, [&](size_t k) { work(count * k / blocks, count * (k + 1) / blocks); });
}

// The binary records' corners in scene axes, read straight from the mapped file: the arrays are
// sized once and the records converted in blocks on the worker threads, each block gathering the
// bounds of its corners while they are at hand. False when the file holds fewer complete records
// than it declares; the complete ones are read.
bool readBinary(std::string_view bytes, uint32_t declared, SR3Dmesh& mesh, MeshBounds& bounds)
{
    const size_t present = (bytes.size() - kHeadSize) / kRecordSize;
    const size_t count = std::min<size_t>(declared, present);
    // The mesh's three arrays (the indices for finishMesh) sized each on a thread of its own: the
    // system clears every fresh page as it is first touched, which for a large mesh took as long
    // as reading its records.
    // The memory is taken on this thread, and only sized on the workers: memory a worker
    // allocates below the C library's mapping threshold would stay in that thread's own pool once
    // freed, and every import would leave more behind.
    reserveLargeAsFilled(mesh.verts, count * 3);
    reserveLargeAsFilled(mesh.norms, count * 3);
    if (count >= kSmallestBlock)
        reserveLargeAsFilled(mesh.indices, count * 3);
    const auto size = [&](size_t k) {
        if (k == 0)
            sizeLarge(mesh.verts, count * 3);
        else if (k == 1)
            sizeLarge(mesh.norms, count * 3);
        else
            sizeLarge(mesh.indices, count * 3);
    };
    if (count >= kSmallestBlock) {
        readerthreads::forEachBlock(3, size);
    } else {
        size(0);
        size(1);
    }
    const size_t blocks = readerthreads::blockCount(count, kSmallestBlock);
    // Every block's bounds start at the mesh's first corner, so that joined in block order they
    // are the bounds of the corners taken one by one.
    std::vector<MeshBounds> blockBounds(blocks);
    if (count > 0) {
        float first[3];
        std::memcpy(first, bytes.data() + kHeadSize + 12, sizeof first);
        for (MeshBounds& block : blockBounds)
            block.add({ first[0], first[2], -first[1] });
    }
    readerthreads::forEachBlock(blocks, [&](size_t block) {
        const size_t begin = count * block / blocks;
        const size_t end = count * (block + 1) / blocks;
        // A copy of its own, kept in registers: the arrays written beside it hold floats too.
        MeshBounds box = blockBounds[block];
        const char* record = bytes.data() + kHeadSize + kRecordSize * begin;
        CIwFVec3* vert = mesh.verts.data() + 3 * begin;
        CIwFVec3* norm = mesh.norms.data() + 3 * begin;
        for (size_t k = begin; k < end; ++k, record += kRecordSize) {
            float xyz[9];
            std::memcpy(xyz, record + 12, sizeof xyz);
            vert[0] = { xyz[0], xyz[2], -xyz[1] };
            vert[1] = { xyz[3], xyz[5], -xyz[4] };
            vert[2] = { xyz[6], xyz[8], -xyz[7] };
            box.add(vert[0]);
            box.add(vert[1]);
            box.add(vert[2]);
            const CIwFVec3 n = faceNormal(vert[0], vert[1], vert[2]);
            norm[0] = n;
            norm[1] = n;
            norm[2] = n;
            vert += 3;
            norm += 3;
        }
        blockBounds[block] = box;
    });
    for (const MeshBounds& block : blockBounds)
        bounds.add(block);
    return count == declared;
}

// Every triangle gets the normal of its corners, in blocks on the worker threads.
void computeNormals(SR3Dmesh& mesh)
{
    sizeLarge(mesh.norms, mesh.verts.size());
    forTriangleBlocks(mesh.verts.size() / 3, [&](size_t first, size_t end) {
        for (size_t k = first; k < end; ++k) {
            const CIwFVec3* v = mesh.verts.data() + 3 * k;
            const CIwFVec3 n = faceNormal(v[0], v[1], v[2]);
            std::fill_n(mesh.norms.data() + 3 * k, 3, n);
        }
    });
}

// `bounds`: of the mesh's vertices when the reading gathered them, else empty.
void finishMesh(SR3Dmesh& mesh, const MeshBounds& bounds)
{
    sizeLarge(mesh.indices, mesh.verts.size());
    forTriangleBlocks(mesh.indices.size(), [&](size_t first, size_t end) {
        for (size_t i = first; i < end; ++i)
            mesh.indices[i] = uint32_t(i);
    });
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.box = bounds.empty() ? boxOfVerts(mesh.verts) : boxOfVerts(mesh.verts, bounds);
    mesh.primType = IW_GX_TRI_LIST;
}

// What one pass over the triangles tells of their surface, in doubles: six times the volume they
// enclose, signed by their winding (negative for a closed surface wound inside out), and twice
// their vector area with the sum of its terms' sizes. A closed surface's vector area is zero; an
// open one's seldom is, and its volume then means nothing.
struct SurfaceSums {
    double volume = 0.0;
    double area[3] = { 0.0, 0.0, 0.0 };
    double size = 0.0;

    // A closed surface, as far as these sums can tell, wound inside out.
    bool mayBeInsideOut() const
    {
        const double open = std::sqrt(area[0] * area[0] + area[1] * area[1] + area[2] * area[2]);
        return volume < 0.0 && std::isfinite(volume) && open <= 1e-6 * size;
    }
};

// Summed in blocks on the worker threads, about the first corner so that a model far from the
// origin keeps its digits.
SurfaceSums surfaceSums(const std::vector<CIwFVec3>& verts)
{
    const size_t count = verts.size() / 3;
    if (count == 0)
        return {};
    const CIwFVec3 origin = verts[0];
    const size_t blocks = readerthreads::blockCount(count, kSmallestBlock);
    std::vector<SurfaceSums> sums(blocks);
    readerthreads::forEachBlock(blocks, [&](size_t block) {
        SurfaceSums sum;
        for (size_t k = count * block / blocks; k < count * (block + 1) / blocks; ++k) {
            const CIwFVec3 a = verts[3 * k] - origin, b = verts[3 * k + 1] - origin, c = verts[3 * k + 2] - origin;
            sum.volume += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) +
                          double(a.y) * (double(b.z) * c.x - double(b.x) * c.z) +
                          double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
            const double u[3] = { double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z };
            const double v[3] = { double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z };
            const double n[3] = { u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0] };
            for (int i = 0; i < 3; ++i) {
                sum.area[i] += n[i];
                sum.size += std::fabs(n[i]);
            }
        }
        sums[block] = sum;
    });
    SurfaceSums total;
    for (const SurfaceSums& sum : sums) {
        total.volume += sum.volume;
        for (int i = 0; i < 3; ++i)
            total.area[i] += sum.area[i];
        total.size += sum.size;
    }
    return total;
}

// The corners of a file are the one sure word on its outside: facet normals are often zero, and
// wrong as often as the corners. A closed surface whose every shell winds inward (the exporter
// took its corners clockwise) is drawn from behind its normals, dark, and counts as inside out
// for slicing and export: each triangle takes its corners the other way, and its normal turns
// with it. A surface that is open, or whose shells face both ways (a hollow), keeps its winding.
// False when the winding was kept.
bool windOutward(const std::string& path, SR3Dmesh& mesh)
{
    // Two sums first: most files are wound outward and enclose a positive volume, or are open
    // with a vector area; only the rest have their edges matched, a far dearer pass.
    if (mesh.verts.size() < 12 || !surfaceSums(mesh.verts).mayBeInsideOut())
        return false;
    SR3DmeshWinding winding;
    if (winding.facing(mesh.verts, mesh.indices, uint32_t(mesh.indices.size())) != SR3DmeshWinding::INWARD)
        return false;
    forTriangleBlocks(mesh.verts.size() / 3, [&](size_t first, size_t end) {
        for (size_t k = first; k < end; ++k) {
            std::swap(mesh.verts[3 * k + 1], mesh.verts[3 * k + 2]);
            for (size_t c = 3 * k; c < 3 * k + 3; ++c)
                mesh.norms[c] = -mesh.norms[c];
        }
    });
    SDL_Log("STL file %s is wound inside out: its %zu triangles are turned to face outward", path.c_str(),
            mesh.verts.size() / 3);
    return true;
}

void computeRadius(bbox3d& box, const SR3Dmesh& mesh)
{
    const CIwFVec3 centre = box.centre();
    float largest = 0.0f;
    for (const CIwFVec3& v : mesh.verts) {
        const float dx = v.x - centre.x;
        const float dz = v.z - centre.z;
        largest = std::max(largest, dx * dx + dz * dz);
    }
    box.radius = std::sqrt(largest);
}

// What readMesh gives for text that is not STL: the import fails as for a damaged file, but
// unlike a truncated binary file nothing of it is kept.
constexpr int32_t kDamagedText = -1;

// Reads the file's bytes into `mesh`, and the bounds of its vertices into `bounds` where the
// reading gathers them; STL_OK, kDamagedText or the code that ends the import.
int32_t readMesh(std::string_view bytes, const std::string& path, SR3Dmesh& mesh, MeshBounds& bounds)
{
    if (isBinary(bytes)) {
        if (bytes.size() < kHeadSize || declaredCount(bytes) == 0)
            return STL_NO_TRIANGLES;
        const uint32_t declared = declaredCount(bytes);
        if (readBinary(bytes, declared, mesh, bounds))
            return STL_OK;
        SDL_Log("Error! - too many triangles read");
        SDL_Log("STL file %s declares %u triangles but holds %zu; the complete ones are kept", path.c_str(), declared,
                mesh.verts.size() / 3);
        return STL_TRUNCATED;
    }
    bytes = withoutByteOrderMark(bytes);
    stltext::Fault fault;
    if (!stltext::readCorners(bytes, mesh.verts, fault)) {
        SDL_Log("STL file %s is damaged at line %zu: %s", path.c_str(), stltext::lineOf(bytes, fault.offset),
                fault.what);
        return kDamagedText;
    }
    if (mesh.verts.empty())
        return STL_NO_TRIANGLES;
    computeNormals(mesh);
    return STL_OK;
}

int32_t importBytes(std::string_view bytes, const std::string& path, SR3DmeshPool* pool, uint32_t colour,
                    bbox3d& box, const Progress& progress)
{
    const size_t start = pool->meshList.size();
    try {
        SR3Dmesh mesh(meshBaseName(path) + "0", SR3Dmesh::ID_STL, colour);
        MeshBounds bounds;
        const int32_t result = readMesh(bytes, path, mesh, bounds);
        if (result == kDamagedText)
            return STL_DAMAGED;
        if (result != STL_OK && result != STL_TRUNCATED)
            return result;
        progress.report(0.5f);
        finishMesh(mesh, bounds);
        windOutward(path, mesh);
        // The indices run 0 ... corners - 1: the pool need not look through them for one out of
        // range.
        const auto largestIndex = uint32_t(mesh.indices.empty() ? 0 : mesh.indices.size() - 1);
        if (!pool->appendMesh(std::move(mesh), nullptr, largestIndex))
            throw std::bad_alloc();
        const SR3Dmesh& stored = pool->meshList.back();
        if (!stored.verts.empty())
            box.update(stored.box);
        // The mesh is the last of the pool, where the fraction reaches 1.
        progress.report(1.0f);
        // A box that is now the mesh's own box has the mesh's radius: one pass over millions of
        // vertices saved.
        if (!stored.verts.empty() && box.min == stored.box.min && box.max == stored.box.max)
            box.radius = stored.box.radius;
        else
            computeRadius(box, stored);
        return result;
    } catch (const std::exception&) {
        pool->meshList.erase(pool->meshList.begin() + std::ptrdiff_t(std::min(start, pool->meshList.size())),
                             pool->meshList.end());
        return STL_NO_MEMORY;
    }
}

}  // namespace

int32_t importSTL(const char* path, SR3DmeshPool* pool, uint32_t colour, bbox3d& box, STLprogressCallback progress,
                  void* userData, STLdoneCallback done)
{
    TextLineReader file;
    try {
        if (!path || !file.open(path))
            return STL_CANNOT_OPEN;
    } catch (const std::exception&) {
        return STL_NO_MEMORY;
    }
    const int32_t result = importBytes(file.text(), path, pool, colour, box, Progress { progress, userData });
    if (result == STL_OK && done)
        done(userData);
    return result;
}

int32_t importSTLBytes(std::string_view bytes, const std::string& path, SR3DmeshPool* pool, uint32_t colour,
                       bbox3d& box)
{
    return importBytes(bytes, path, pool, colour, box, Progress {});
}

}  // namespace import3D
