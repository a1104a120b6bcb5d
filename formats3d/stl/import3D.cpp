#include "formats3d/stl/import3D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <numeric>

#include <SDL.h>

#include "formats3d/reading/MeshBox.h"
#include "formats3d/reading/NumberText.h"
#include "formats3d/reading/TextLineReader.h"

namespace import3D {

namespace {

constexpr size_t kHeadSize = 84;
constexpr size_t kRecordSize = 50;
// How far into its second line an ASCII file may indent the first "facet".
constexpr size_t kFacetSearch = 50;

struct Progress {
    STLprogressCallback callback = nullptr;
    void* userData = nullptr;

    void report(float fraction) const
    {
        if (callback)
            callback(userData, fraction);
    }
};

CIwFVec3 toSceneAxes(const CIwFVec3& p) { return { p.x, p.z, -p.y }; }

// u3d::unitNormal, inline: it runs once per facet of files with millions of them.
CIwFVec3 faceNormal(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c)
{
    const CIwFVec3 n = (b - a) ^ (c - a);
    const float length = n.GetLength();
    return length == 0.0f ? CIwFVec3 {} : n / length;
}

void appendTriangle(SR3Dmesh& mesh, const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c)
{
    const CIwFVec3 n = faceNormal(a, b, c);
    mesh.verts.push_back(a);
    mesh.verts.push_back(b);
    mesh.verts.push_back(c);
    mesh.norms.insert(mesh.norms.end(), 3, n);
}

std::string meshBaseName(const std::string& path)
{
    std::string name = path.substr(0, path.size() >= 4 ? path.size() - 4 : 0);
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool isAscii(TextLineReader& lines)
{
    std::string_view first, second;
    lines.next(first);
    lines.next(second);
    lines.rewind();
    // Binary files often begin their head with "solid" too; only a "facet" early in the second
    // line tells the text form apart.
    if (first.substr(0, 5) != "solid")
        return false;
    const size_t facet = second.find("facet");
    return facet != std::string_view::npos && facet < kFacetSearch;
}

// "%*s %f %f %f": numbers that cannot be read keep the corner's value from the facet before.
void readVertexLine(std::string_view line, CIwFVec3& corner)
{
    if (!numtext::skipWord(line))
        return;
    for (int axis = 0; axis < 3; ++axis)
        if (!numtext::readFloat(line, corner[axis]))
            return;
}

size_t countLines(TextLineReader& lines)
{
    size_t count = 0;
    std::string_view line;
    while (lines.next(line))
        ++count;
    lines.rewind();
    return count;
}

// The text form is read by position, seven lines per facet after the first line, without
// looking at the keywords.
void readAscii(TextLineReader& lines, SR3Dmesh& mesh, const Progress& progress)
{
    const float totalLines = float(countLines(lines));
    std::string_view line;
    lines.next(line);
    size_t consumed = 1;
    CIwFVec3 corners[3];
    while (lines.next(line)) {
        ++consumed;
        consumed += lines.next(line) ? 1 : 0;
        bool complete = true;
        for (CIwFVec3& corner : corners) {
            if (!lines.next(line)) {
                complete = false;
                break;
            }
            ++consumed;
            readVertexLine(line, corner);
        }
        if (complete)
            appendTriangle(mesh, toSceneAxes(corners[0]), toSceneAxes(corners[1]), toSceneAxes(corners[2]));
        consumed += lines.next(line) ? 1 : 0;
        consumed += lines.next(line) ? 1 : 0;
        progress.report(std::min(0.5f, float(consumed) / (2.0f * totalLines)));
    }
}

// Bounds-checked little-endian reads from the file's bytes.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : m_bytes(bytes) {}

    size_t size() const { return m_bytes.size(); }

    bool readU32(size_t offset, uint32_t& value) const { return copyAt(offset, &value, sizeof value); }
    // Three corners of three floats each.
    bool readCorners(size_t offset, CIwFVec3 (&corners)[3]) const
    {
        float xyz[9];
        if (!copyAt(offset, xyz, sizeof xyz))
            return false;
        for (int k = 0; k < 3; ++k)
            corners[k] = { xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2] };
        return true;
    }

private:
    bool copyAt(size_t offset, void* out, size_t length) const
    {
        if (offset > m_bytes.size() || length > m_bytes.size() - offset)
            return false;
        std::memcpy(out, m_bytes.data() + offset, length);
        return true;
    }

    std::string_view m_bytes;
};

// Reads the complete records; false when the file holds fewer than it declares.
bool readBinary(const ByteReader& bytes, uint32_t declared, SR3Dmesh& mesh, const Progress& progress)
{
    const size_t present = (bytes.size() - kHeadSize) / kRecordSize;
    const size_t count = std::min<size_t>(declared, present);
    // Sized once and filled in place: the per-facet appends were the larger part of the time.
    mesh.verts.resize(count * 3);
    mesh.norms.resize(count * 3);
    CIwFVec3* vert = mesh.verts.data();
    CIwFVec3* norm = mesh.norms.data();
    const float twiceSize = 2.0f * float(bytes.size());
    for (size_t k = 0; k < count; ++k) {
        const size_t record = kHeadSize + kRecordSize * k;
        CIwFVec3 corners[3];
        if (!bytes.readCorners(record + 12, corners)) {
            mesh.verts.resize(3 * k);
            mesh.norms.resize(3 * k);
            return false;
        }
        for (const CIwFVec3& corner : corners)
            *vert++ = toSceneAxes(corner);
        const CIwFVec3 n = faceNormal(vert[-3], vert[-2], vert[-1]);
        *norm++ = n;
        *norm++ = n;
        *norm++ = n;
        if (progress.callback)
            progress.report(float(record + kRecordSize) / twiceSize);
    }
    return count == declared;
}

void finishMesh(SR3Dmesh& mesh)
{
    mesh.indices.resize(mesh.verts.size());
    std::iota(mesh.indices.begin(), mesh.indices.end(), 0u);
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.box = boxOfVerts(mesh.verts);
    mesh.primType = IW_GX_TRI_LIST;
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

int32_t importLines(TextLineReader& lines, const std::string& path, SR3DmeshPool* pool, uint32_t colour,
                    bbox3d& box, const Progress& progress)
{
    const size_t start = pool->meshList.size();
    try {
        SR3Dmesh mesh(meshBaseName(path) + "0", SR3Dmesh::ID_STL, colour);
        int32_t result = STL_OK;
        if (isAscii(lines)) {
            readAscii(lines, mesh, progress);
        } else {
            const ByteReader bytes(std::string_view(lines.text()));
            uint32_t declared = 0;
            if (bytes.size() < kHeadSize || !bytes.readU32(80, declared) || declared == 0)
                return STL_NO_TRIANGLES;
            if (!readBinary(bytes, declared, mesh, progress)) {
                SDL_Log("Error! - too many triangles read");
                SDL_Log("STL file %s declares %u triangles but holds %zu; the complete ones are kept", path.c_str(),
                        declared, mesh.verts.size() / 3);
                result = STL_TRUNCATED;
            }
        }
        finishMesh(mesh);
        if (!pool->appendMesh(std::move(mesh)))
            throw std::bad_alloc();
        const SR3Dmesh& stored = pool->meshList.back();
        if (!stored.verts.empty())
            box.update(stored.box);
        // The mesh is the last of the pool, where the fraction reaches 1.
        progress.report(1.0f);
        box.radius = 0.0f;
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
    TextLineReader lines;
    try {
        if (!path || !lines.open(path))
            return STL_CANNOT_OPEN;
    } catch (const std::exception&) {
        return STL_NO_MEMORY;
    }
    const int32_t result = importLines(lines, path, pool, colour, box, Progress { progress, userData });
    if (result == STL_OK && done)
        done(userData);
    return result;
}

int32_t importSTLBytes(std::string_view bytes, const std::string& path, SR3DmeshPool* pool, uint32_t colour,
                       bbox3d& box)
{
    TextLineReader lines;
    try {
        lines.assign(bytes);
    } catch (const std::exception&) {
        return STL_NO_MEMORY;
    }
    return importLines(lines, path, pool, colour, box, Progress {});
}

}  // namespace import3D
