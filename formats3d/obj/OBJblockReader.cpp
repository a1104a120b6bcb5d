#include "formats3d/obj/OBJblockReader.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats3d/obj/OBJaxes.h"
#include "formats3d/obj/OBJlines.h"
#include "formats3d/reading/LineSplitter.h"
#include "formats3d/reading/MeshBox.h"
#include "formats3d/reading/ReaderThreads.h"
#include "formats3d/reading/TextBlocks.h"
#include "formats3d/reading/TextLineReader.h"
#include "platform/LargeArrays.h"

namespace {

using namespace objlines;

// The triangles the plain reading makes of a face line: one for the first three corners, and one
// for each further corner, a corner being a run of characters between blanks (space, tab,
// carriage return). Sixteen characters at a time: a count of its own for each character cost as
// much as reading the vertex lines.
uint64_t trianglesOfFace(std::string_view rest)
{
    size_t corners = 0;
    bool blankBefore = true;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    size_t at = 0;
    for (; at + 16 <= rest.size(); at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest.data() + at));
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, space), _mm_cmpeq_epi8(chunk, tab)),
                                           _mm_cmpeq_epi8(chunk, carriageReturn));
        const auto blanks = uint32_t(_mm_movemask_epi8(blank));
        // A corner starts at each character that is not blank and follows a blank.
        const uint32_t follows = ((blanks << 1) | uint32_t(blankBefore)) & 0xffffu;
        corners += size_t(std::popcount(~blanks & follows & 0xffffu));
        blankBefore = (blanks >> 15) & 1u;
    }
    rest.remove_prefix(at);
#endif
    for (const char c : rest) {
        const bool blank = c == ' ' || c == '\t' || c == '\r';
        corners += !blank && blankBefore;
        blankBefore = blank;
    }
    return corners > 3 ? corners - 2 : 1;
}

// The reading behind OBJreadInBlocks.
class OBJblockReader {
public:
    OBJblockReader(SR3DmeshPool* pool, const std::string& folder, uint32_t defaultColour, bool oneMesh, bbox3d& box,
                   std::vector<snapPoint>& snapPoints)
        : m_pool(pool), m_folder(folder), m_defaultColour(defaultColour), m_oneMesh(oneMesh), m_box(box),
          m_snapPoints(snapPoints), m_firstMesh(pool->meshList.size())
    {
        m_mesh.material.diffuse = defaultColour;
        m_mesh.material.ambient = defaultColour;
    }

    bool read(const platform::MappedFile& file, size_t blocks, OBJprogressCallback progress, void* userData)
    {
        const std::vector<size_t> starts = TextBlocks::lineStarts(file, blocks);
        return read(starts, [&](const Block& block) { return TextBlocks(file, block.begin, block.end); }, progress,
                    userData);
    }

    bool read(std::string_view text, size_t blocks, OBJprogressCallback progress, void* userData)
    {
        const std::vector<size_t> starts = TextBlocks::lineStarts(text, blocks);
        return read(starts, [&](const Block& block) { return TextBlocks(text, block.begin, block.end); }, progress,
                    userData);
    }

private:
    // The lines of a block between two statements, or from the block's start to its first.
    struct Segment {
        LineKind statement = LINE_OTHER;  // the statement line that begins it; LINE_OTHER for none
        std::string argument;            // its text after the keyword, without a carriage return
        uint32_t faceLines = 0;
        uint64_t triangles = 0;  // as trianglesOfFace counts them
        int32_t firstForm = FORM_POS_TEX_NORM;  // of its first face line
        // Where its faces go, from the plan.
        size_t mesh = 0;
        uint64_t firstTriangle = 0;
        int32_t form = FORM_POS_TEX_NORM;
        // The bounds of its faces' corners, gathered as MeshBounds::addGathered takes them.
        CIwFVec3 low;
        CIwFVec3 high;
    };

    struct Block {
        size_t begin = 0;
        size_t end = 0;
        std::vector<CIwFVec3> positions;
        std::vector<CIwFVec3> normals;
        std::vector<CIwFVec2> texCoords;
        // Of each kind, the vertices of the blocks before.
        uint32_t positionsBefore = 0;
        uint32_t normalsBefore = 0;
        uint32_t texCoordsBefore = 0;
        std::vector<Segment> segments = std::vector<Segment>(1);
        bool unlike = false;  // a face the plain reading must read
    };

    struct PlannedMesh {
        uint64_t triangles = 0;
        bool textured = false;
        std::vector<CIwFVec3> verts;
        std::vector<CIwFVec3> norms;
        std::vector<CIwFVec2> uvs;
    };

    template <typename OpenBlock>
    bool read(const std::vector<size_t>& starts, OpenBlock openBlock, OBJprogressCallback progress, void* userData)
    {
        m_blocks.resize(starts.size() - 1);
        for (size_t k = 0; k < m_blocks.size(); ++k) {
            m_blocks[k].begin = starts[k];
            m_blocks[k].end = starts[k + 1];
            // Room for a block of position or normal lines of a usual length, taken on this thread
            // (see sizeMeshes); its pages are touched only as the vertices fill them, and a block
            // of longer lines or of other lines leaves the rest untouched.
            const size_t lines = (starts[k + 1] - starts[k]) / 24;
            reserveLargeAsFilled(m_blocks[k].positions, lines);
            reserveLargeAsFilled(m_blocks[k].normals, lines);
        }
        readerthreads::forEachBlock(m_blocks.size(), [&](size_t k) {
            TextBlocks lines = openBlock(m_blocks[k]);
            scanBlock(m_blocks[k], lines);
        });
        joinVertices();
        if (!replay(false))
            return false;
        if (progress)
            progress(userData, 0.5f);
        sizeMeshes();
        readerthreads::forEachBlock(m_blocks.size(), [&](size_t k) {
            TextBlocks lines = openBlock(m_blocks[k]);
            storeFaces(m_blocks[k], lines);
        });
        for (const Block& block : m_blocks)
            if (block.unlike)
                return false;
        replay(true);
        setImportRadius(m_pool, m_firstMesh, m_box);
        if (progress)
            progress(userData, 1.0f);
        return true;
    }

    // Every planned mesh's arrays sized for its triangles, each array on a thread of its own: the
    // system clears every fresh page as it is first touched and the sizing then writes the
    // zeros, which for the tens of megabytes of a large mesh took a third as long as reading its
    // faces.
    void sizeMeshes()
    {
        std::vector<std::function<void()>> sizings;
        for (PlannedMesh& mesh : m_meshes) {
            const size_t corners = 3 * mesh.triangles;
            // The memory is taken here, on the calling thread, as the line-by-line reading takes
            // it: memory a worker thread allocates below the C library's mapping threshold would
            // stay in that thread's own pool once freed, and every import would leave more behind.
            reserveLargeAsFilled(mesh.verts, corners);
            reserveLargeAsFilled(mesh.norms, corners);
            if (mesh.textured)
                reserveLargeAsFilled(mesh.uvs, corners);
            sizings.emplace_back([&mesh, corners] { sizeLarge(mesh.verts, corners); });
            sizings.emplace_back([&mesh, corners] { sizeLarge(mesh.norms, corners); });
            if (mesh.textured)
                sizings.emplace_back([&mesh, corners] { sizeLarge(mesh.uvs, corners); });
        }
        readerthreads::forEachBlock(sizings.size(), [&](size_t k) { sizings[k](); });
    }

    // The first pass over a block: its vertices, and its faces counted between its statements.
    void scanBlock(Block& block, TextBlocks& lines)
    {
        std::string_view text;
        while (lines.next(text)) {
            LineSplitter splitter(text);
            std::string_view line;
            while (splitter.next(line)) {
                std::string_view rest;
                const LineKind kind = lineKindOf(line, rest);
                switch (kind) {
                case LINE_FACE: {
                    Segment& segment = block.segments.back();
                    if (segment.faceLines++ == 0)
                        segment.firstForm = faceFormOf(rest);
                    segment.triangles += trianglesOfFace(rest);
                    break;
                }
                case LINE_POSITION:
                    block.positions.push_back(readVertex(rest));
                    break;
                case LINE_NORMAL:
                    block.normals.push_back(readVertex(rest));
                    break;
                case LINE_TEXTURE: {
                    LineNumbers numbers(rest);
                    CIwFVec2 t;
                    t.x = numbers.nextFloat();
                    t.y = numbers.nextFloat();
                    block.texCoords.push_back(t);
                    break;
                }
                case LINE_LIBRARY:
                case LINE_MATERIAL:
                case LINE_OBJECT: {
                    Segment& segment = block.segments.emplace_back();
                    segment.statement = kind;
                    segment.argument = withoutCarriageReturn(rest);
                    break;
                }
                case LINE_OTHER:
                    break;
                }
            }
        }
    }

    [[gnu::flatten]] static CIwFVec3 readVertex(std::string_view rest)
    {
        LineNumbers numbers(rest);
        CIwFVec3 v;
        v.x = numbers.nextFloat();
        v.y = numbers.nextFloat();
        v.z = numbers.nextFloat();
        return objToSceneAxes(v);
    }

    // The vertices of every block in one array of each kind, in file order.
    void joinVertices()
    {
        size_t positions = 0, normals = 0, texCoords = 0;
        for (Block& block : m_blocks) {
            block.positionsBefore = uint32_t(positions);
            block.normalsBefore = uint32_t(normals);
            block.texCoordsBefore = uint32_t(texCoords);
            positions += block.positions.size();
            normals += block.normals.size();
            texCoords += block.texCoords.size();
        }
        reserveLargeAsFilled(m_positions, positions);
        reserveLargeAsFilled(m_normals, normals);
        reserveLargeAsFilled(m_texCoords, texCoords);
        for (Block& block : m_blocks) {
            m_positions.insert(m_positions.end(), block.positions.begin(), block.positions.end());
            m_normals.insert(m_normals.end(), block.normals.begin(), block.normals.end());
            m_texCoords.insert(m_texCoords.end(), block.texCoords.begin(), block.texCoords.end());
            block.positions = {};
            block.normals = {};
            block.texCoords = {};
        }
    }

    // The statements in file order, as the line-by-line reader meets them. Planning (finishing false), each
    // segment's faces are given their mesh and place in it; false when the file has no face.
    // Finishing, the meshes, their faces stored, are finished as the line-by-line reader finishes them and the
    // material libraries are read where the file names them.
    bool replay(bool finishing)
    {
        m_working = 0;
        m_workingTriangles = 0;
        m_markerKind = MARKER_NONE;
        m_faceFormKnown = false;
        m_faceForm = FORM_POS_TEX_NORM;
        m_materialName.clear();
        m_groupTag.clear();
        m_workingBounds.clear();
        for (Block& block : m_blocks)
            for (Segment& segment : block.segments) {
                const std::string& name = segment.argument;
                if (segment.statement == LINE_LIBRARY && finishing)
                    OBJimportGetMatlib(m_folder, name, m_materials, m_pool);
                if (segment.statement == LINE_MATERIAL) {
                    if (m_markerKind == MARKER_NONE) {
                        if (!m_oneMesh && m_workingTriangles > 0)
                            finishMesh(finishing, true);
                        if (finishing)
                            m_mesh.name = name + "_coloured";
                        m_faceFormKnown = false;
                    }
                    m_materialName = name;
                }
                if (segment.statement == LINE_OBJECT) {
                    if (!m_oneMesh && m_workingTriangles > 0)
                        finishMesh(finishing, true);
                    m_markerKind = markerKindOf(name);
                    if (m_markerKind == MARKER_NONE && finishing)
                        m_mesh.name = name;
                    m_groupTag = m_markerKind == MARKER_NONE ? std::string() : groupTagOf(name);
                    m_faceFormKnown = false;
                }
                if (segment.faceLines == 0)
                    continue;
                if (!m_faceFormKnown) {
                    m_faceFormKnown = true;
                    m_faceForm = segment.firstForm;
                }
                if (!finishing) {
                    if (m_working == m_meshes.size())
                        m_meshes.emplace_back();
                    PlannedMesh& mesh = m_meshes[m_working];
                    segment.mesh = m_working;
                    segment.firstTriangle = mesh.triangles;
                    segment.form = m_faceForm;
                    mesh.triangles += segment.triangles;
                    mesh.textured = mesh.textured || hasTexture(m_faceForm);
                } else {
                    if (m_workingBounds.empty())
                        m_workingBounds.add(m_meshes[m_working].verts.front());
                    m_workingBounds.addGathered(segment.low, segment.high);
                }
                m_workingTriangles += segment.triangles;
            }
        if (m_workingTriangles > 0)
            finishMesh(finishing, false);
        return !m_meshes.empty();
    }

    void finishMesh(bool finishing, bool another)
    {
        if (finishing) {
            PlannedMesh& planned = m_meshes[m_working];
            m_mesh.verts = std::move(planned.verts);
            m_mesh.norms = std::move(planned.norms);
            m_mesh.uvs = std::move(planned.uvs);
            m_mesh.welded = false;
            OBJimportAddMesh(m_pool, m_mesh, m_workingBounds, m_box, m_materials, m_materialName, m_markerKind,
                             m_groupTag, m_snapPoints);
            if (another) {
                m_mesh.reset();
                m_mesh.material.diffuse = m_defaultColour;
                m_mesh.material.ambient = m_defaultColour;
            }
        } else if (m_markerKind != MARKER_NONE && m_markerKind != MARKER_SUPPORT) {
            // A marker mesh becomes a snap point, and its object's later statements read as an
            // ordinary object's.
            m_markerKind = MARKER_NONE;
        }
        m_workingBounds.clear();
        m_workingTriangles = 0;
        ++m_working;
    }

    // The second pass over a block: its faces resolved and stored in their meshes.
    [[gnu::flatten]] void storeFaces(Block& block, TextBlocks& lines)
    {
        uint32_t positions = block.positionsBefore;
        uint32_t normals = block.normalsBefore;
        uint32_t texCoords = block.texCoordsBefore;
        size_t segmentIndex = 0;
        Segment* segment = &block.segments[0];
        uint64_t stored = 0;
        uint64_t withNormals = 0;
        const auto beginSegment = [&] {
            stored = 0;
            withNormals = 0;
            constexpr float kInfinity = std::numeric_limits<float>::infinity();
            segment->low = { kInfinity, kInfinity, kInfinity };
            segment->high = { -kInfinity, -kInfinity, -kInfinity };
        };
        beginSegment();
        std::string_view text;
        while (lines.next(text)) {
            LineSplitter splitter(text);
            std::string_view line;
            while (splitter.next(line)) {
                std::string_view rest;
                switch (lineKindOf(line, rest)) {
                case LINE_FACE: {
                    PlannedMesh& mesh = m_meshes[segment->mesh];
                    if (!storeFace(rest, *segment, mesh, stored, positions, normals, texCoords)) {
                        block.unlike = true;
                        return;
                    }
                    if (stored - withNormals >= kFaceNormalBatch)
                        addFaceNormals(*segment, stored, withNormals);
                    break;
                }
                case LINE_POSITION:
                    ++positions;
                    break;
                case LINE_NORMAL:
                    ++normals;
                    break;
                case LINE_TEXTURE:
                    ++texCoords;
                    break;
                case LINE_LIBRARY:
                case LINE_MATERIAL:
                case LINE_OBJECT:
                    if (stored != segment->triangles || segmentIndex + 1 >= block.segments.size()) {
                        block.unlike = true;
                        return;
                    }
                    addFaceNormals(*segment, stored, withNormals);
                    segment = &block.segments[++segmentIndex];
                    beginSegment();
                    break;
                case LINE_OTHER:
                    break;
                }
            }
        }
        if (stored != segment->triangles || segmentIndex + 1 != block.segments.size())
            block.unlike = true;
        else
            addFaceNormals(*segment, stored, withNormals);
    }

    // The normals of the segment's triangles [done, stored) when its layout has none, worked out
    // in the file's axes as the line-by-line reader does; `done` becomes `stored`.
    void addFaceNormals(const Segment& segment, uint64_t stored, uint64_t& done)
    {
        if (!hasNormal(segment.form)) {
            PlannedMesh& mesh = m_meshes[segment.mesh];
            const size_t end = 3 * (segment.firstTriangle + stored);
            for (size_t i = 3 * (segment.firstTriangle + done); i < end; i += 3) {
                const CIwFVec3* v = mesh.verts.data() + i;
                const CIwFVec3 n =
                    objToSceneAxes(faceNormal(objToFileAxes(v[0]), objToFileAxes(v[1]), objToFileAxes(v[2])));
                CIwFVec3* norm = mesh.norms.data() + i;
                norm[0] = n;
                norm[1] = n;
                norm[2] = n;
            }
        }
        done = stored;
    }

    // One face line's triangles stored from the segment's next place on; false where the face
    // does not come out as the first pass counted it, or one of its indices names no vertex read
    // so far.
    bool storeFace(std::string_view rest, Segment& segment, PlannedMesh& mesh, uint64_t& stored, uint32_t positions,
                   uint32_t normals, uint32_t texCoords)
    {
        // Vertices the first pass did not read (a file that grew between the passes) are not read.
        if (positions > m_positions.size() || normals > m_normals.size() || texCoords > m_texCoords.size())
            return false;
        const int32_t form = segment.form;
        const auto resolve = [](int64_t& index, uint32_t count) {
            if (index < 0)
                index += int64_t(count) + 1;
            return index >= 1 && index <= int64_t(count);
        };
        const auto readCorner = [&](LineNumbers& numbers, Corner& corner) {
            corner = Corner();
            if (!numbers.nextIndex(corner.position))
                return false;
            if (hasTexture(form))
                numbers.nextIndex(corner.texture);
            if (hasNormal(form))
                numbers.nextIndex(corner.normal);
            return true;
        };
        const auto resolveCorner = [&](Corner& corner) {
            bool ok = resolve(corner.position, positions);
            if (hasTexture(form))
                ok = ok && resolve(corner.texture, texCoords);
            if (hasNormal(form))
                ok = ok && resolve(corner.normal, normals);
            return ok;
        };
        const auto store = [&](const Corner& a, const Corner& b, const Corner& c) {
            if (stored >= segment.triangles)
                return false;
            const size_t at = 3 * (segment.firstTriangle + stored);
            ++stored;
            CIwFVec3* vert = mesh.verts.data() + at;
            vert[0] = m_positions[size_t(a.position - 1)];
            vert[1] = m_positions[size_t(b.position - 1)];
            vert[2] = m_positions[size_t(c.position - 1)];
            for (int k = 0; k < 3; ++k) {
                segment.low = { std::min(segment.low.x, vert[k].x), std::min(segment.low.y, vert[k].y),
                                std::min(segment.low.z, vert[k].z) };
                segment.high = { std::max(segment.high.x, vert[k].x), std::max(segment.high.y, vert[k].y),
                                 std::max(segment.high.z, vert[k].z) };
            }
            if (hasTexture(form)) {
                CIwFVec2* uv = mesh.uvs.data() + at;
                uv[0] = m_texCoords[size_t(a.texture - 1)];
                uv[1] = m_texCoords[size_t(b.texture - 1)];
                uv[2] = m_texCoords[size_t(c.texture - 1)];
            }
            if (hasNormal(form)) {
                CIwFVec3* norm = mesh.norms.data() + at;
                norm[0] = m_normals[size_t(a.normal - 1)];
                norm[1] = m_normals[size_t(b.normal - 1)];
                norm[2] = m_normals[size_t(c.normal - 1)];
            }
            // Without normals in the file, they are worked out a batch at a time (see
            // addFaceNormals).
            return true;
        };
        LineNumbers numbers(rest);
        Corner first, previous, corner;
        readCorner(numbers, first);
        readCorner(numbers, previous);
        readCorner(numbers, corner);
        if (!resolveCorner(first) || !resolveCorner(previous) || !resolveCorner(corner) ||
            !store(first, previous, corner))
            return false;
        previous = corner;
        while (readCorner(numbers, corner)) {
            if (!resolveCorner(corner) || !store(first, previous, corner))
                return false;
            previous = corner;
        }
        return true;
    }

    SR3DmeshPool* m_pool;
    const std::string& m_folder;
    uint32_t m_defaultColour;
    bool m_oneMesh;
    bbox3d& m_box;
    std::vector<snapPoint>& m_snapPoints;
    size_t m_firstMesh;

    std::vector<Block> m_blocks;
    std::vector<CIwFVec3> m_positions;
    std::vector<CIwFVec3> m_normals;
    std::vector<CIwFVec2> m_texCoords;
    std::vector<PlannedMesh> m_meshes;
    std::vector<OBJMaterial> m_materials;

    // The replay's state: the line-by-line reader's, with the working mesh told by its place in m_meshes.
    SR3Dmesh m_mesh;
    size_t m_working = 0;
    uint64_t m_workingTriangles = 0;
    MeshBounds m_workingBounds;
    std::string m_materialName;
    int32_t m_markerKind = MARKER_NONE;
    std::string m_groupTag;
    int32_t m_faceForm = FORM_POS_TEX_NORM;
    bool m_faceFormKnown = false;
};

}  // namespace

bool OBJreadInBlocks(SR3DmeshPool* pool, const std::string& folder, const platform::MappedFile* file,
                     std::string_view text, size_t blocks, uint32_t defaultColour, bool oneMesh, bbox3d& box,
                     std::vector<snapPoint>& snapPoints, OBJprogressCallback progress, void* userData)
{
    OBJblockReader reader(pool, folder, defaultColour, oneMesh, box, snapPoints);
    return file ? reader.read(*file, blocks, progress, userData) : reader.read(text, blocks, progress, userData);
}
