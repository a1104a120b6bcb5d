#include "formats3d/obj/OBJimport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <new>
#include <string_view>

#include <SDL.h>

#include "formats3d/obj/OBJaxes.h"
#include "formats3d/obj/OBJblockReader.h"
#include "formats3d/obj/OBJlines.h"
#include "formats3d/reading/LineSplitter.h"
#include "formats3d/reading/MeshBox.h"
#include "formats3d/reading/NumberText.h"
#include "formats3d/reading/ReaderThreads.h"
#include "formats3d/reading/TextBlocks.h"
#include "formats3d/reading/TextLineReader.h"
#include "formats3d/reading/my_ctype.h"
#include "platform/LargeArrays.h"
#include "platform/Processors.h"

namespace {

using namespace objlines;


// What a first pass over the file counts: the face lines between the statements that may start
// a new mesh ("o", "g" and "usemtl"), in file order, and the vertex lines of each kind. A mesh's
// arrays are then sized once for the faces ahead of it, and the vertex arrays for the file,
// instead of growing line by line.
struct LineCounts {
    std::vector<uint32_t> partFaces = std::vector<uint32_t>(1, 0);
    size_t positions = 0;
    size_t normals = 0;
    size_t texCoords = 0;
};

void countLines(std::string_view text, LineCounts& counts)
{
    LineSplitter lines(text);
    std::string_view line;
    while (lines.next(line)) {
        if (line.size() < 2)
            continue;
        const char first = line[0];
        if (isBlankChar(line[1])) {
            if (first == 'f')
                ++counts.partFaces.back();
            else if (first == 'v')
                ++counts.positions;
            else if (first == 'o' || first == 'g')
                counts.partFaces.push_back(0);
        } else if (first == 'v' && line.size() > 2 && isBlankChar(line[2])) {
            if (line[1] == 'n')
                ++counts.normals;
            else if (line[1] == 't')
                ++counts.texCoords;
        } else if (first == 'u' && line.size() > 6 && line.substr(0, 6) == "usemtl" && isBlankChar(line[6])) {
            counts.partFaces.push_back(0);
        }
    }
}

snapPoint snapPointFromMarker(const SR3Dmesh& mesh, int32_t kind, const std::string& groupTag)
{
    snapPoint point;
    point.kind = kind == MARKER_TEXT ? int32_t(snapPoint::KIND_BODY) : kind;
    point.boxMarker = kind == MARKER_TEXT;
    point.colour = mesh.material.ambient;
    point.name = mesh.name;
    point.groupName = groupTag;
    point.createUniqueID();
    // Six triangles are the square pyramid the modelling tools export as a connector.
    if (mesh.verts.size() == 18) {
        std::vector<CIwFVec3> distinct;
        for (const CIwFVec3& v : mesh.verts) {
            bool seen = false;
            for (const CIwFVec3& d : distinct)
                seen = seen || d == v;
            if (!seen)
                distinct.push_back(v);
        }
        point.frame.calcFromPyramid(distinct);
        point.flip = true;
    } else {
        point.frame.origin = mesh.box.centre();
    }
    return point;
}

// The state of one import; nothing survives it but what goes to the pool, the snap points and
// the error list.
class OBJreader {
public:
    OBJreader(SR3DmeshPool* pool, const std::string& folder, uint32_t defaultColour, bool oneMesh, bbox3d& box,
              std::vector<snapPoint>& snapPoints)
        : m_pool(pool), m_folder(folder), m_defaultColour(defaultColour), m_oneMesh(oneMesh), m_box(box),
          m_snapPoints(snapPoints), m_firstMesh(pool->meshList.size())
    {
        m_mesh.material.diffuse = defaultColour;
        m_mesh.material.ambient = defaultColour;
    }

    void read(TextBlocks& blocks, OBJprogressCallback progress, void* userData);

private:
    void line(std::string_view text);
    void vertexLine(std::string_view rest, std::vector<CIwFVec3>& array, uint32_t& count);
    void textureLine(std::string_view rest);
    void faceLine(std::string_view rest);
    void nextPart();
    void reserveForFaces();
    bool readCorner(LineNumbers& numbers, Corner& corner) const;
    void resolveCorner(Corner& corner) const;
    void appendTriangle(const Corner& a, const Corner& b, const Corner& c);
    void addFaceNormals();
    void useMaterial(std::string_view name);
    void beginObject(std::string_view name);
    void finishMesh();
    void resetMesh();
    void computeRadius();
    bool meshEmpty() const { return m_mesh.verts.empty(); }

    SR3DmeshPool* m_pool;
    const std::string& m_folder;
    uint32_t m_defaultColour;
    bool m_oneMesh;
    bbox3d& m_box;
    std::vector<snapPoint>& m_snapPoints;
    size_t m_firstMesh;

    std::vector<CIwFVec3> m_positions;
    std::vector<CIwFVec3> m_normals;
    std::vector<CIwFVec2> m_texCoords;
    uint32_t m_positionCount = 0;
    uint32_t m_normalCount = 0;
    uint32_t m_texCoordCount = 0;
    std::vector<OBJMaterial> m_materials;
    SR3Dmesh m_mesh;
    MeshBounds m_bounds;  // of m_mesh.verts
    std::string m_materialName;
    int32_t m_markerKind = MARKER_NONE;
    std::string m_groupTag;
    int32_t m_faceForm = FORM_POS_TEX_NORM;
    bool m_faceFormKnown = false;
    size_t m_triangles = 0;
    // Face lines per part of the file (see countLines), the part being read and the face
    // lines read in it.
    std::vector<uint32_t> m_partFaces;
    size_t m_part = 0;
    uint32_t m_partFacesRead = 0;
    size_t m_faceLinesRead = 0;
    size_t m_faceLines = 0;
};

void OBJreader::read(TextBlocks& blocks, OBJprogressCallback progress, void* userData)
{
    LineCounts counts;
    std::string_view block;
    while (blocks.next(block))
        countLines(block, counts);
    blocks.rewind();
    m_partFaces = std::move(counts.partFaces);
    // Room for the vertex lines counted, so that each is appended in place, without clearing
    // the arrays first.
    reserveLargeAsFilled(m_positions, counts.positions);
    reserveLargeAsFilled(m_normals, counts.normals);
    reserveLargeAsFilled(m_texCoords, counts.texCoords);
    for (uint32_t faces : m_partFaces)
        m_faceLines += faces;
    const float fileSize = float(uint32_t(blocks.size()));
    uint32_t bytesRead = 0;
    while (blocks.next(block)) {
        LineSplitter splitter(block);
        std::string_view text;
        while (splitter.next(text)) {
            line(text);
            bytesRead += uint32_t(text.size());
            if (progress)
                progress(userData, float(bytesRead) / fileSize);
        }
    }
    if (!meshEmpty())
        finishMesh();
    computeRadius();
    if (m_triangles == 0)
        throw OBJnothingRead();
}

void OBJreader::line(std::string_view text)
{
    std::string_view rest;
    switch (lineKindOf(text, rest)) {
    case LINE_FACE:
        faceLine(rest);
        break;
    case LINE_POSITION:
        vertexLine(rest, m_positions, m_positionCount);
        break;
    case LINE_NORMAL:
        vertexLine(rest, m_normals, m_normalCount);
        break;
    case LINE_TEXTURE:
        textureLine(rest);
        break;
    case LINE_LIBRARY:
        OBJimportGetMatlib(m_folder, std::string(withoutCarriageReturn(rest)), m_materials, m_pool);
        break;
    case LINE_MATERIAL:
        useMaterial(withoutCarriageReturn(rest));
        break;
    case LINE_OBJECT:
        beginObject(withoutCarriageReturn(rest));
        break;
    case LINE_OTHER:
        break;
    }
}

// Positions and normals are kept in the scene's axes as they are read: each is turned once, not
// once for every corner that uses it, and the mesh's arrays need no second pass. Flattened, as
// faceLine is: a call for each number cost as much as reading it.
[[gnu::flatten]] void OBJreader::vertexLine(std::string_view rest, std::vector<CIwFVec3>& array, uint32_t& count)
{
    LineNumbers numbers(rest);
    CIwFVec3 v;
    v.x = numbers.nextFloat();
    v.y = numbers.nextFloat();
    v.z = numbers.nextFloat();
    array.push_back(objToSceneAxes(v));
    ++count;
}

void OBJreader::textureLine(std::string_view rest)
{
    LineNumbers numbers(rest);
    CIwFVec2 t;
    t.x = numbers.nextFloat();
    t.y = numbers.nextFloat();
    m_texCoords.push_back(t);
    ++m_texCoordCount;
}

bool OBJreader::readCorner(LineNumbers& numbers, Corner& corner) const
{
    corner = Corner();
    if (!numbers.nextIndex(corner.position))
        return false;
    if (hasTexture(m_faceForm))
        numbers.nextIndex(corner.texture);
    if (hasNormal(m_faceForm))
        numbers.nextIndex(corner.normal);
    return true;
}

void OBJreader::resolveCorner(Corner& corner) const
{
    // Indices are 1-based; a negative one counts back from the last entry read so far (-1 is the
    // last). An index that names no entry read so far (0, a forward reference, beyond the start)
    // fails the face: a made-up corner would be a wrong model reported as read.
    const auto resolve = [](int64_t& index, uint32_t count) {
        if (index < 0)
            index += int64_t(count) + 1;
        return index >= 1 && index <= int64_t(count);
    };
    bool ok = resolve(corner.position, m_positionCount);
    if (hasTexture(m_faceForm))
        ok = ok && resolve(corner.texture, m_texCoordCount);
    if (hasNormal(m_faceForm))
        ok = ok && resolve(corner.normal, m_normalCount);
    if (!ok)
        throw int(100 + m_faceForm);
}

void OBJreader::nextPart()
{
    if (m_part + 1 < m_partFaces.size())
        ++m_part;
    m_partFacesRead = 0;
}

// A fresh mesh gets room for one triangle per face line ahead of it: up to the next statement
// that may start another mesh, or to the end of the file when every face goes to one mesh.
// Polygons of more corners grow the arrays as they come.
void OBJreader::reserveForFaces()
{
    const size_t partLeft = m_part < m_partFaces.size() && m_partFaces[m_part] > m_partFacesRead
                                ? m_partFaces[m_part] - m_partFacesRead
                                : 1;
    const size_t fileLeft = m_faceLines > m_faceLinesRead ? m_faceLines - m_faceLinesRead : 1;
    const size_t corners = 3 * (m_oneMesh ? fileLeft : partLeft);
    reserveLargeAsFilled(m_mesh.verts, corners);
    reserveLargeAsFilled(m_mesh.norms, corners);
}

// Flattened: the corners' numbers are read, checked and appended with no call for each corner.
[[gnu::flatten]] void OBJreader::faceLine(std::string_view rest)
{
    if (m_mesh.verts.capacity() == 0)
        reserveForFaces();
    ++m_partFacesRead;
    ++m_faceLinesRead;
    if (!m_faceFormKnown) {
        m_faceFormKnown = true;
        m_faceForm = faceFormOf(rest);
    }
    LineNumbers numbers(rest);
    Corner first, previous, corner;
    // A corner that cannot be read keeps index 0 and so fails like a 0 written in the file.
    readCorner(numbers, first);
    readCorner(numbers, previous);
    readCorner(numbers, corner);
    resolveCorner(first);
    resolveCorner(previous);
    resolveCorner(corner);
    appendTriangle(first, previous, corner);
    // Further corners make a fan around the first: a quadrilateral gives (1, 2, 3) and (1, 3, 4),
    // and larger polygons keep all their area instead of losing everything after the fourth
    // corner.
    previous = corner;
    while (readCorner(numbers, corner)) {
        resolveCorner(corner);
        appendTriangle(first, previous, corner);
        previous = corner;
    }
}

// Flattened: the array appends inline, with no call for each corner.
[[gnu::flatten]] void OBJreader::appendTriangle(const Corner& a, const Corner& b, const Corner& c)
{
    ++m_triangles;
    const CIwFVec3& pa = m_positions[a.position - 1];
    const CIwFVec3& pb = m_positions[b.position - 1];
    const CIwFVec3& pc = m_positions[c.position - 1];
    // The mesh's bounds grow with its corners while they are at hand, instead of in passes of
    // their own over millions of stored vertices.
    if (m_mesh.verts.empty())
        m_bounds.clear();
    m_bounds.add(pa);
    m_bounds.add(pb);
    m_bounds.add(pc);
    if (hasTexture(m_faceForm)) {
        // Texture coordinates stay aligned with the vertices even when an earlier object of a
        // single-mesh import had none.
        if (m_mesh.uvs.size() < m_mesh.verts.size())
            m_mesh.uvs.resize(m_mesh.verts.size());
        m_mesh.uvs.push_back(m_texCoords[a.texture - 1]);
        m_mesh.uvs.push_back(m_texCoords[b.texture - 1]);
        m_mesh.uvs.push_back(m_texCoords[c.texture - 1]);
    }
    if (hasNormal(m_faceForm)) {
        // The normals of the faces before, if any are still to be worked out, come first.
        addFaceNormals();
        m_mesh.verts.push_back(pa);
        m_mesh.verts.push_back(pb);
        m_mesh.verts.push_back(pc);
        m_mesh.norms.push_back(m_normals[a.normal - 1]);
        m_mesh.norms.push_back(m_normals[b.normal - 1]);
        m_mesh.norms.push_back(m_normals[c.normal - 1]);
        return;
    }
    m_mesh.verts.push_back(pa);
    m_mesh.verts.push_back(pb);
    m_mesh.verts.push_back(pc);
    if (m_mesh.verts.size() - m_mesh.norms.size() >= 3 * kFaceNormalBatch)
        addFaceNormals();
}

// The normals of the triangles appended without one, a batch at a time: each costs a square root
// and a division, and worked out face by face the parsing of the next line waited for them. In a
// loop of their own the normals of many faces are worked out beside each other, while the
// batch's corners are still in the cache.
void OBJreader::addFaceNormals()
{
    const size_t corners = m_mesh.verts.size();
    for (size_t i = m_mesh.norms.size(); i < corners; i += 3) {
        // Worked out in the file's axes, as the corners were written, so that rounding gives the
        // same normal bit for bit as turning the file's own normal would.
        const CIwFVec3* v = m_mesh.verts.data() + i;
        const CIwFVec3 n = objToSceneAxes(faceNormal(objToFileAxes(v[0]), objToFileAxes(v[1]), objToFileAxes(v[2])));
        m_mesh.norms.push_back(n);
        m_mesh.norms.push_back(n);
        m_mesh.norms.push_back(n);
    }
}

void OBJreader::useMaterial(std::string_view name)
{
    nextPart();
    if (m_markerKind == MARKER_NONE) {
        if (!m_oneMesh && !meshEmpty()) {
            finishMesh();
            resetMesh();
        }
        m_mesh.name = std::string(name) + "_coloured";
        m_faceFormKnown = false;
    }
    m_materialName = name;
}

void OBJreader::beginObject(std::string_view name)
{
    nextPart();
    if (!m_oneMesh && !meshEmpty()) {
        finishMesh();
        resetMesh();
    }
    m_markerKind = markerKindOf(name);
    if (m_markerKind == MARKER_NONE)
        m_mesh.name = name;
    m_groupTag = m_markerKind == MARKER_NONE ? std::string() : groupTagOf(name);
    m_faceFormKnown = false;
}

void OBJreader::finishMesh()
{
    addFaceNormals();
    m_mesh.welded = false;
    OBJimportAddMesh(m_pool, m_mesh, m_bounds, m_box, m_materials, m_materialName, m_markerKind, m_groupTag,
                     m_snapPoints);
}

void OBJreader::resetMesh()
{
    m_mesh.reset();
    m_mesh.material.diffuse = m_defaultColour;
    m_mesh.material.ambient = m_defaultColour;
}

void OBJreader::computeRadius() { setImportRadius(m_pool, m_firstMesh, m_box); }

// The fewest bytes of text a block of its own is given when a file is read on worker threads;
// 0 for the reader's own choice.
std::atomic<size_t> g_smallestBlock { 0 };
constexpr size_t kSmallestBlock = size_t(1) << 20;

bool importLines(SR3DmeshPool* pool, const std::string& folder, TextBlocks& lines,
                 const platform::MappedFile* file, std::string_view text, uint32_t defaultColour, bool oneMesh,
                 bbox3d& box, std::vector<snapPoint>& snapPoints, std::vector<std::string>& errors,
                 OBJprogressCallback progress, void* userData)
{
    try {
        // Large files are read in blocks on worker threads while processors are spare; a file
        // the blocks cannot reproduce exactly is read again the plain way, from the start.
        const size_t forced = g_smallestBlock.load();
        const size_t blocks = forced > 0 ? std::clamp<size_t>(lines.size() / forced, 1, 4096)
                                         : readerthreads::blockCount(lines.size(), kSmallestBlock);
        if (blocks > 1 && (forced > 0 || platform::spareProcessors() > 0)) {
            if (OBJreadInBlocks(pool, folder, file, text, blocks, defaultColour, oneMesh, box, snapPoints, progress,
                                userData))
                return true;
        }
        OBJreader reader(pool, folder, defaultColour, oneMesh, box, snapPoints);
        reader.read(lines, progress, userData);
        return true;
    } catch (const OBJnothingRead&) {
        throw;
    } catch (const std::exception&) {
        errorReport("NoMemory", "CRITICAL", errors);
        return false;
    }
}

}  // namespace

void OBJimport(SR3DmeshPool* pool, std::string folder, std::string fileName, uint32_t defaultColour, bool oneMesh,
               bbox3d& box, bool* readToEnd, std::vector<snapPoint>& snapPoints, std::vector<std::string>& errors,
               OBJprogressCallback progress, void* userData)
{
    if (readToEnd)
        *readToEnd = false;
    // A bare file name is one in the current folder, where its libraries and textures are looked
    // for too: joined to an empty folder it would name a file at the root.
    if (folder.empty())
        folder = ".";
    // Read in blocks through readAt, never through the mapping (see TextBlocks).
    platform::MappedFile file;
    try {
        if (!file.open(folder + "/" + fileName, false))
            return;
    } catch (const std::exception&) {
        errorReport("NoMemory", "CRITICAL", errors);
        return;
    }
    TextBlocks lines(file);
    const bool complete = importLines(pool, folder, lines, &file, {}, defaultColour, oneMesh, box, snapPoints, errors,
                                      progress, userData);
    if (readToEnd)
        *readToEnd = complete;
}

void OBJimport(SR3DmeshPool* pool, std::string folder, std::string fileName, uint32_t defaultColour, bool oneMesh,
               bbox3d& box, std::vector<snapPoint>& snapPoints, std::vector<std::string>& errors,
               OBJprogressCallback progress, void* userData)
{
    OBJimport(pool, std::move(folder), std::move(fileName), defaultColour, oneMesh, box, nullptr, snapPoints, errors,
              progress, userData);
}

bool OBJimportText(SR3DmeshPool* pool, const std::string& folder, const std::string& text, uint32_t defaultColour,
                   bool oneMesh, bbox3d& box, std::vector<snapPoint>& snapPoints, std::vector<std::string>& errors)
{
    TextBlocks lines(text);
    return importLines(pool, folder, lines, nullptr, text, defaultColour, oneMesh, box, snapPoints, errors, nullptr,
                       nullptr);
}

void OBJsetSmallestBlock(size_t bytes) { g_smallestBlock.store(bytes); }

void OBJimportAddMesh(SR3DmeshPool* pool, SR3Dmesh& mesh, const MeshBounds& bounds, bbox3d& box,
                      const std::vector<OBJMaterial>& materials, const std::string& materialName,
                      int32_t& markerKind, const std::string& groupTag, std::vector<snapPoint>& snapPoints)
{
    if (mesh.verts.empty())
        return;
    OBJapplyMaterial(mesh, materials, materialName, pool);

    // Each corner its own vertex, the indices written once in order rather than zeroed first. For
    // a large mesh the indices, the texture coordinates and the box (a pass over every vertex for
    // its radius) are each worked out on a thread of their own.
    const auto corners = uint32_t(mesh.verts.size());
    // The memory is taken on this thread (see OBJblockReader's sizeMeshes).
    mesh.indices.clear();
    reserveLargeAsFilled(mesh.indices, corners);
    const auto numberCorners = [&mesh, corners] {
        sizeLarge(mesh.indices, corners);
        uint32_t* index = mesh.indices.data();
        for (uint32_t i = 0; i < corners; ++i)
            index[i] = i;
    };
    const auto turnTextures = [&mesh] {
        if (!mesh.uvs.empty())
            mesh.uvs.resize(mesh.verts.size());
        for (CIwFVec2& uv : mesh.uvs)
            uv.y = 1.0f - uv.y;
    };
    const auto setBox = [&mesh, &bounds] { mesh.box = boxOfVerts(mesh.verts, bounds); };
    constexpr uint32_t kLargeMesh = 1u << 16;
    if (corners >= kLargeMesh) {
        const std::function<void()> parts[] = { setBox, numberCorners, turnTextures };
        readerthreads::forEachBlock(std::size(parts), [&](size_t k) { parts[k](); });
    } else {
        numberCorners();
        turnTextures();
        setBox();
    }
    mesh.drawCount = uint32_t(mesh.indices.size());

    if (markerKind != MARKER_NONE && markerKind != MARKER_SUPPORT) {
        if (!pool->meshList.empty())
            snapPoints.push_back(snapPointFromMarker(mesh, markerKind, groupTag));
        markerKind = MARKER_NONE;
        return;
    }
    mesh.primType = IW_GX_TRI_LIST;
    mesh.support = markerKind == MARKER_SUPPORT;
    // The arrays move to the pool; the material stays with the working mesh, whose fields other
    // than the two colours carry over to a following mesh without a material of its own.
    const SR3Dmaterial material = mesh.material;
    const bbox3d meshBox = mesh.box;
    // The indices run 0 ... corners - 1: the pool need not look through them for one out of range.
    if (!pool->appendMesh(std::move(mesh), nullptr, corners - 1))
        throw std::bad_alloc();
    mesh.material = material;
    box.update(meshBox);
}

void errorReport(const std::string& key, const std::string& severity, std::vector<std::string>& errors)
{
    const std::string text = severity + ": " + key;
    SDL_Log("%s", text.c_str());
    errors.push_back(text);
}
