#include "formats3d/obj/OBJimport.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <string_view>

#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats3d/obj/OBJaxes.h"
#include "formats3d/reading/LargeArrays.h"
#include "formats3d/reading/LineSplitter.h"
#include "formats3d/reading/MeshBox.h"
#include "formats3d/reading/NumberText.h"
#include "formats3d/reading/ReaderThreads.h"
#include "formats3d/reading/TextBlocks.h"
#include "formats3d/reading/TextLineReader.h"
#include "formats3d/reading/my_ctype.h"
#include "platform/Processors.h"

namespace {

// The marker objects that become connectors carry the connector kind they make, so the scene
// editor's marker flags (snap, weld, body) follow the same kinds as connectors read from scene
// files; "#text" makes a body connector and "#supp" none.
enum MarkerKind : int32_t {
    MARKER_NONE = snapPoint::KIND_NONE,
    MARKER_SNAP = snapPoint::KIND_SNAP,
    MARKER_WELD = snapPoint::KIND_WELD,
    MARKER_BODY = snapPoint::KIND_BODY,
    MARKER_UP = snapPoint::KIND_UP,
    MARKER_SUPPORT = 5,
    MARKER_TEXT = 6
};

// Corner layouts of a face, fixed by the first face of each object; the failure code of a face
// with a bad index is 100 + the form.
enum FaceForm : int32_t { FORM_POS_TEX_NORM = 0, FORM_POS_NORM = 1, FORM_POS = 2, FORM_POS_TEX = 3 };

// The numbers of a line read like a number stream with '/' as white space: once one number
// cannot be read, none of the following can, and an unread number counts as 0.
class LineNumbers {
public:
    explicit LineNumbers(std::string_view text) : m_text(text), m_table(my_ctype::get_table()) {}

    float nextFloat()
    {
        float value = 0.0f;
        skipSeparators();
        if (m_failed || !numtext::parseFloat(m_text, value))
            m_failed = true;
        return m_failed ? 0.0f : value;
    }

    // A vertex number as written: positive counts from the first vertex read, negative back
    // from the last one read so far.
    bool nextIndex(int64_t& value)
    {
        value = 0;
        skipSeparators();
        if (m_failed || !numtext::parseInteger(m_text, value))
            m_failed = true;
        if (m_failed)
            value = 0;
        return !m_failed;
    }

private:
    void skipSeparators()
    {
        size_t i = 0;
        while (i < m_text.size() && (m_table[static_cast<unsigned char>(m_text[i])] & std::ctype_base::space))
            ++i;
        m_text.remove_prefix(i);
    }

    std::string_view m_text;
    const std::ctype_base::mask* m_table;
    bool m_failed = false;
};

// Indices of one face corner as written in the file (1-based, or negative).
struct Corner {
    int64_t position = 0;
    int64_t texture = 0;
    int64_t normal = 0;
};

bool hasTexture(int32_t form) { return form == FORM_POS_TEX_NORM || form == FORM_POS_TEX; }
bool hasNormal(int32_t form) { return form == FORM_POS_TEX_NORM || form == FORM_POS_NORM; }

int32_t faceFormOf(std::string_view rest)
{
    const size_t p1 = rest.find('/');
    if (p1 == std::string_view::npos)
        return FORM_POS;
    const size_t p2 = rest.find('/', p1 + 1);
    if (p2 == p1 + 1)
        return FORM_POS_NORM;
    const size_t blank = rest.find_first_of(" \t", p1);
    // The second slash belongs to the first corner only when no blank comes before it.
    if (p2 != std::string_view::npos && (blank == std::string_view::npos || blank > p2))
        return FORM_POS_TEX_NORM;
    return FORM_POS_TEX;
}

int32_t markerKindOf(std::string_view name)
{
    const auto startsWith = [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; };
    if (startsWith("#snap"))
        return MARKER_SNAP;
    if (startsWith("#weld"))
        return MARKER_WELD;
    if (startsWith("#body"))
        return MARKER_BODY;
    if (startsWith("#supp"))
        return MARKER_SUPPORT;
    if (startsWith("#up"))
        return MARKER_UP;
    if (startsWith("#text"))
        return MARKER_TEXT;
    return MARKER_NONE;
}

// "#snap-gp_'Arm'" gives the tag Arm: the text after "-gp_'" up to the next apostrophe.
std::string groupTagOf(std::string_view name)
{
    const size_t p = name.find("-gp_'");
    if (p == std::string_view::npos || p == 0)
        return {};
    std::string_view tag = name.substr(p + 5);
    const size_t q = tag.find('\'');
    if (q != std::string_view::npos && q > 0)
        tag = tag.substr(0, q);
    return std::string(tag);
}

// u3d::unitNormal, inline: it runs once for every face of files with millions of them.
CIwFVec3 faceNormal(const CIwFVec3& a, const CIwFVec3& b, const CIwFVec3& c)
{
    const CIwFVec3 n = (b - a) ^ (c - a);
    const float length = n.GetLength();
    return length == 0.0f ? CIwFVec3 {} : n / length;
}

bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

// Triangles whose normals are worked out together (see OBJreader::addFaceNormals).
constexpr size_t kFaceNormalBatch = 64;

// What a line of the file says, told by its keyword.
enum LineKind {
    LINE_OTHER,
    LINE_FACE,
    LINE_POSITION,
    LINE_NORMAL,
    LINE_TEXTURE,
    LINE_LIBRARY,
    LINE_MATERIAL,
    LINE_OBJECT
};

// The kind of line `text` is, and in `rest` what follows its keyword.
[[gnu::always_inline]] inline LineKind lineKindOf(std::string_view text, std::string_view& rest)
{
    if (text.size() < 2)
        return LINE_OTHER;
    // Nearly every line is a face or a position, told by its first two characters.
    if (isBlankChar(text[1])) {
        if (text[0] == 'f') {
            rest = text.substr(2);
            return LINE_FACE;
        }
        if (text[0] == 'v') {
            rest = text.substr(2);
            return LINE_POSITION;
        }
    }
    // A blank (space or tab) ends the keyword; an indented line is all keyword and is ignored.
    size_t blank = 0;
    while (blank < text.size() && !isBlankChar(text[blank]))
        ++blank;
    if (blank == text.size())
        blank = std::string_view::npos;
    const bool split = blank != std::string_view::npos && blank > 0;
    const std::string_view keyword = split ? text.substr(0, blank) : text;
    rest = split ? text.substr(blank + 1) : std::string_view();
    if (keyword == "v")
        return LINE_POSITION;
    if (keyword == "vn")
        return LINE_NORMAL;
    if (keyword == "vt")
        return LINE_TEXTURE;
    if (keyword == "f")
        return LINE_FACE;
    if (keyword == "mtllib")
        return LINE_LIBRARY;
    if (keyword == "usemtl")
        return LINE_MATERIAL;
    if (keyword == "o" || keyword == "g")
        return LINE_OBJECT;
    // "#defaultPosition" and "#nonPrintable" are known statements without effect here; every
    // other line, comments included, is ignored.
    return LINE_OTHER;
}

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

// The horizontal radius of the meshes appended from `firstMesh` on about the centre of `box`.
void setRadius(const SR3DmeshPool* pool, size_t firstMesh, bbox3d& box)
{
    box.radius = 0.0f;
    // A box that is the one mesh's own box has that mesh's radius: one pass over millions of
    // vertices saved.
    if (pool->meshList.size() == firstMesh + 1) {
        const bbox3d& only = pool->meshList.back().box;
        if (!pool->meshList.back().verts.empty() && box.min == only.min && box.max == only.max) {
            box.radius = only.radius;
            return;
        }
    }
    const CIwFVec3 centre = box.centre();
    float largest = 0.0f;
    for (size_t i = firstMesh; i < pool->meshList.size(); ++i)
        for (const CIwFVec3& v : pool->meshList[i].verts) {
            const float dx = v.x - centre.x;
            const float dz = v.z - centre.z;
            largest = std::max(largest, dx * dx + dz * dz);
        }
    box.radius = std::sqrt(largest);
}

void OBJreader::computeRadius() { setRadius(m_pool, m_firstMesh, m_box); }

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

// Reads a file the way OBJreader does, in blocks of whole lines on worker threads, to the same
// meshes bit for bit. Two passes over each block: the first reads its vertex lines and counts its
// faces between the statements that may start a new mesh ("o", "g", "usemtl") or load materials
// ("mtllib"); the statements are then replayed in file order to plan the meshes, each block's
// faces are given their place in them, and the second pass resolves and stores the faces in
// place. Face indices are global (negative ones count back from the vertices read so far), so
// the vertices of every block are read before any face. A face that does not come out as counted
// (an index that names no vertex, a corner that cannot be read) is left to the plain reading:
// read() then gives false with nothing changed, and the file is read again the plain way, which
// reports the fault as it always does.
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
        setRadius(m_pool, m_firstMesh, m_box);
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

    // The statements in file order, as OBJreader meets them. Planning (finishing false), each
    // segment's faces are given their mesh and place in it; false when the file has no face.
    // Finishing, the meshes, their faces stored, are finished as OBJreader finishes them and the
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
    // in the file's axes as OBJreader::addFaceNormals does; `done` becomes `stored`.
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

    // The replay's state: OBJreader's, with the working mesh told by its place in m_meshes.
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
            OBJblockReader reader(pool, folder, defaultColour, oneMesh, box, snapPoints);
            if (file ? reader.read(*file, blocks, progress, userData) : reader.read(text, blocks, progress, userData))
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
    const auto numberCorners = [&mesh, corners] {
        mesh.indices.clear();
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
