/*
 * Turns the bytes of a PLY file into flat-shaded triangle meshes in a pool and a group model over
 * them. The header becomes a list of elements, whose properties act as prototypes for value
 * holders; the data step then fills one flat list of holders, ordered by element, instance and
 * property. Vertex and face holders are located there by offset and become positions and indices,
 * then meshes. The steps share a read position and a current line, so header, data and hand-over
 * must run in that order. The first failure ends the read and is kept.
 */
#include "formats3d/ply/PLYFileReader.h"

#include <SDL_log.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/futils.h"
#include "core/strutil.h"
#include "core/u3d.h"
#include "model/SR3DmeshPool.h"

namespace {

// Triangles per mesh: 65,535 vertices, as a 16-bit index range allows.
constexpr uint32_t kMeshVertexLimit = 65532;
// Room for one full mesh, so its vertex and normal arrays need not regrow while triangles are
// added.
constexpr size_t kMeshReserve = 65535;

// Only the beginning has to match, so "end_header" is also recognised with the '\r' of a CR LF
// file behind it.
bool startsWith(const std::string& line, const char* keyword)
{
    return line.compare(0, std::strlen(keyword), keyword) == 0;
}

// Words are the runs of characters other than a space; a tab is an ordinary character.
std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ')
            ++end;
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// Reads the leading number and ignores what follows it, so "8\r" from a CR LF file gives 8. No
// digits or an overflow fails and leaves count unchanged. errno is cleared first because strtoll
// sets it on error but does not reset it on success.
bool parseCount(const std::string& word, int64_t& count)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    if (end == word.c_str() || errno != 0)
        return false;
    count = value;
    return true;
}

}  // namespace

PLYFileReader::PLYFileReader(std::string path, unsigned colour) : m_path(std::move(path)), m_colour(colour)
{
    // An unreadable file reads as one without a PLY header.
    if (!futils::loadFile(m_path, m_data))
        m_data.clear();
}

// The caller's path is set after construction, so the constructor does not load that file. The
// bytes are copied, so the view need not outlive the call.
PLYFileReader PLYFileReader::fromBytes(std::string_view bytes, std::string path, unsigned colour)
{
    PLYFileReader reader("", colour);
    reader.m_path = std::move(path);
    reader.m_data.assign(bytes.begin(), bytes.end());
    return reader;
}

// Keeps and logs the first reason only, so a later, vaguer failure cannot hide the cause. It
// returns false so that callers can fail and return in one statement.
bool PLYFileReader::fail(const std::string& why)
{
    if (m_error.empty()) {
        m_error = why;
        SDL_Log("PLY file %s not read: %s", m_path.c_str(), why.c_str());
    }
    m_readable = false;
    return false;
}

// Puts the next line that is not a comment into m_line, without its '\n' but with any '\r', and
// leaves m_pos just behind it. A last line without a newline still counts; after it the call
// returns false with m_line empty. ASCII data lines come through here too.
bool PLYFileReader::skipCommentsGetLine()
{
    do {
        if (m_pos >= m_data.size()) {
            m_line.clear();
            return false;
        }
        const char* start = m_data.data() + m_pos;
        const void* newline = std::memchr(start, '\n', m_data.size() - m_pos);
        const size_t length = newline ? size_t(static_cast<const char*>(newline) - start) : m_data.size() - m_pos;
        m_line.assign(start, length);
        m_pos += length + (newline ? 1 : 0);
    } while (startsWith(m_line, "comment"));
    return true;
}

// Checks the "ply" and format lines, then fetches one line more, because getElementsASCII expects
// its first line already in m_line.
bool PLYFileReader::readHeader()
{
    m_pos = 0;
    if (!skipCommentsGetLine() || !startsWith(m_line, "ply"))
        return fail("no PLY header");
    if (!skipCommentsGetLine())
        return fail("no format line");
    if (startsWith(m_line, "format ascii 1.0"))
        m_formatName = "ASCII";
    else if (startsWith(m_line, "format binary_little_endian 1.0"))
        m_formatName = "BINARY_LITTLE_ENDIAN";
    else if (startsWith(m_line, "format binary_big_endian 1.0"))
        m_formatName = "BINARY_BIG_ENDIAN";
    else
        return fail("unknown format");
    if (!skipCommentsGetLine())
        return fail("header without end_header");
    return getElementsASCII();
}

// Works with m_line as a one-line lookahead: readPropertiesASCII leaves the next element or
// end_header line in it, so nothing is fetched after that call. When the loop ends on end_header,
// m_pos stands on the first data byte, which the binary reader relies on.
bool PLYFileReader::getElementsASCII()
{
    while (!startsWith(m_line, "end_header")) {
        if (!startsWith(m_line, "element")) {
            // Other header lines (obj_info and the like) say nothing the reader uses.
            if (!skipCommentsGetLine())
                return fail("header without end_header");
            continue;
        }
        const std::vector<std::string> words = splitWords(m_line);
        int64_t count = 0;
        // In "element vertex 8" the count is the third word. A negative count must be refused
        // before the cast below, which would turn -1 into a huge unsigned number.
        if (words.size() < 3 || !parseCount(words[2], count) || count < 0)
            return fail("bad element line");
        Element element;
        element.name = words[1];
        element.count = uint64_t(count);
        if (!readPropertiesASCII(element))
            return false;
        m_elements.push_back(std::move(element));
    }
    return true;
}

// Enters with the element's own line in m_line, hence the fetch before the loop, and stops at the
// line that ends the element without consuming it.
bool PLYFileReader::readPropertiesASCII(Element& element)
{
    if (!skipCommentsGetLine())
        return fail("header without end_header");
    while (!startsWith(m_line, "element") && !startsWith(m_line, "end_header")) {
        const std::vector<std::string> words = splitWords(m_line);
        if (words.size() >= 2) {
            // In "property list uchar int vertex_index" the third word is the type of the item
            // count and the fourth the type of the items.
            if (words[1] == "list") {
                if (words.size() < 4)
                    return fail("bad list property");
                auto list = std::make_shared<PLYLIST>(words[2], words[3]);
                if (!list->usable())
                    return fail("unknown list type");
                element.properties.push_back(list);
            } else if (auto scalar = PropertyDataType::fromSpelling(words[1])) {
                element.properties.push_back(scalar);
            } else if (startsWith(m_line, "property")) {
                // The data of an unknown type could not be stepped over.
                return fail("unknown property type " + words[1]);
            }
        }
        ++element.propertyLines;
        if (!skipCommentsGetLine())
            return fail("header without end_header");
    }
    return true;
}

bool PLYFileReader::readData()
{
    bool ok = false;
    if (m_formatName == "ASCII")
        ok = readDataASCII();
    else
        ok = readDataBinary(m_formatName == "BINARY_BIG_ENDIAN");
    // The values now live in the holders, so the file bytes can go before the mesh arrays are
    // built. The data can therefore be read only once.
    m_data.clear();
    m_data.shrink_to_fit();
    return ok;
}

// Reads one text line per element instance and appends one holder per property to m_values, the
// same order the binary reader produces.
bool PLYFileReader::readDataASCII()
{
    for (const Element& element : m_elements) {
        if (element.count == 0)
            continue;
        // One line per instance at least: a count beyond the data is a lie, not a reason to allocate.
        if (element.count > m_data.size() - std::min(m_pos, m_data.size()))
            return fail("file shorter than its header declares");
        for (uint64_t n = 0; n < element.count; ++n) {
            if (!skipCommentsGetLine())
                return fail("file shorter than its header declares");
            const std::vector<std::string> words = splitWords(m_line);
            for (size_t i = 0; i < element.properties.size(); ++i) {
                std::shared_ptr<PropertyDataType> holder = element.properties[i]->getNewPDT();
                if (holder->getType() == PropertyDataType::kListType) {
                    // For "3 0 1 2" the first word gives 3 items and words 1 to 3 are the values.
                    // The count must stay below the number of words, here 3 < 4, so the loop
                    // cannot run past them.
                    int64_t items = 0;
                    if (words.empty() || !parseCount(words[0], items) || items < 0 || uint64_t(items) >= words.size())
                        return fail("bad list in data line");
                    for (int64_t k = 1; k <= items; ++k)
                        if (!holder->dataPush_BackASCII(words[size_t(k)].c_str()))
                            return fail("not a number: " + words[size_t(k)]);
                } else if (i >= words.size() || !holder->dataPush_BackASCII(words[i].c_str())) {
                    return fail("short or bad data line");
                }
                m_values.push_back(std::move(holder));
            }
        }
    }
    return true;
}

// Copies one value from m_pos and advances past it. Reversal covers all count bytes, so a call
// must ask for a single value, not a run of them. m_pos does not pass the end of the data, which
// keeps the subtraction from wrapping.
bool PLYFileReader::readBytes(size_t count, bool reverse, char* out)
{
    if (count > m_data.size() - m_pos)
        return fail("file shorter than its header declares");
    std::memcpy(out, m_data.data() + m_pos, count);
    m_pos += count;
    // Holders take little-endian bytes.
    if (reverse)
        std::reverse(out, out + count);
    return true;
}

bool PLYFileReader::readDataBinary(bool bigEndian)
{
    // Eight bytes hold a double, the widest PLY scalar.
    char value[8];
    for (const Element& element : m_elements) {
        // Without properties an instance takes no bytes, so there is nothing to step over however
        // large the count is.
        if (element.properties.empty())
            continue;
        // The fewest bytes one instance can take, a list counting as its prefix alone. Three
        // floats make 12, so with 120 bytes left a count above 10 is refused before the loop
        // starts. Dividing the remaining bytes avoids the overflow that multiplying by the count
        // could cause.
        size_t smallest = 0;
        for (const auto& p : element.properties)
            smallest += size_t(p->getType() == PropertyDataType::kListType ? p->getPrefixSizeInBytes()
                                                                          : p->getTypeSizeInBytes());
        if (element.count > (m_data.size() - m_pos) / std::max<size_t>(smallest, 1))
            return fail("file shorter than its header declares");
        for (uint64_t n = 0; n < element.count; ++n) {
            for (const auto& prototype : element.properties) {
                std::shared_ptr<PropertyDataType> holder = prototype->getNewPDT();
                if (holder->getType() == PropertyDataType::kListType) {
                    if (!readBytes(size_t(holder->getPrefixSizeInBytes()), bigEndian, value))
                        return false;
                    holder->passDataToPrefix(value);
                    const std::vector<float> prefix = holder->getConvertedPrefixData();
                    const float items = prefix.empty() ? -1.0f : prefix[0];
                    const size_t itemSize = size_t(holder->getTypeSizeInBytes());
                    // The negated test also refuses NaN, and a missing prefix arrives here as -1.
                    // The size comparison is in float and so approximate for large numbers;
                    // readBytes still checks every item exactly.
                    if (!(items >= 0.0f) || items * float(itemSize) > float(m_data.size() - m_pos))
                        return fail("bad list count");
                    for (size_t k = 0; k < size_t(items); ++k) {
                        if (!readBytes(itemSize, bigEndian, value))
                            return false;
                        holder->dataPush_BackBinary(value);
                    }
                } else {
                    if (!readBytes(size_t(holder->getTypeSizeInBytes()), bigEndian, value))
                        return false;
                    holder->dataPush_BackBinary(value);
                }
                m_values.push_back(std::move(holder));
            }
        }
    }
    return true;
}

// Takes positions by place, not by property name: either the first three items of a leading list,
// or the first three properties. Further properties are skipped by the stride: with x, y, z and
// three normal components it is 6, so vertex 2 begins at start + 12.
bool PLYFileReader::storeVertsInTemp(size_t start, const Element& element)
{
    const size_t stride = element.properties.size();
    if (element.count > 0 && stride == 0)
        return fail("vertex element without properties");
    for (uint64_t n = 0; n < element.count; ++n) {
        const size_t at = start + size_t(n) * stride;
        float xyz[3];
        if (m_values[at]->getType() == PropertyDataType::kListType) {
            const std::vector<float> items = m_values[at]->convertData();
            if (items.size() < 3)
                return fail("vertex list with fewer than three items");
            std::copy(items.begin(), items.begin() + 3, xyz);
        } else {
            if (stride < 3)
                return fail("vertex with fewer than three properties");
            for (size_t k = 0; k < 3; ++k) {
                const std::vector<float> v = m_values[at + k]->convertData();
                if (v.empty())
                    return fail("vertex without a value");
                xyz[k] = v[0];
            }
        }
        m_tempVerts.emplace_back(xyz[0], xyz[1], xyz[2]);
    }
    return true;
}

// Expects the index list as the first property of a face; other properties are stepped over by the
// stride. Whether an index has a vertex is checked later, since the faces may come before the
// vertices in the file.
bool PLYFileReader::storeIndicesInTemp(size_t start, const Element& element)
{
    const size_t stride = element.properties.size();
    if (element.count == 0)
        return true;
    if (stride == 0 || element.properties[0]->getType() != PropertyDataType::kListType)
        return fail("face element without an index list");
    for (uint64_t n = 0; n < element.count; ++n) {
        const std::vector<float> items = m_values[start + size_t(n) * stride]->convertData();
        if (items.size() != 3 && items.size() != 4)
            continue;  // points, lines and larger polygons are not read
        uint32_t index[4] = {};
        for (size_t k = 0; k < items.size(); ++k) {
            const float truncated = std::trunc(items[k]);
            // 4294967296 is 2^32, the first value a uint32_t cannot hold. The range must be tested
            // before the cast, which is undefined for values outside it; the negated form catches
            // NaN as well.
            if (!(truncated >= 0.0f) || truncated >= 4294967296.0f)
                return fail("bad vertex index");
            index[k] = uint32_t(truncated);
        }
        m_tempIndices.insert(m_tempIndices.end(), { index[0], index[1], index[2] });
        ++m_triangleCount;
        // A quad is cut along the diagonal from its first to its third corner, keeping the
        // winding: 4 5 6 7 gives 4 5 6 and 4 6 7.
        if (items.size() == 4) {
            m_tempIndices.insert(m_tempIndices.end(), { index[0], index[2], index[3] });
            ++m_triangleCount;
        }
    }
    return true;
}

bool PLYFileReader::passDataToModel()
{
    size_t start = 0;
    for (const Element& element : m_elements) {
        // Each element's holders are found by its own start, so elements before the vertex or
        // face element do not shift them.
        if (element.name == "vertex" && !storeVertsInTemp(start, element))
            return false;
        if (element.name == "face" && !storeIndicesInTemp(start, element))
            return false;
        // Must count exactly the holders the data step pushed: 8 vertices with 3 properties move
        // the start on by 24.
        start += size_t(element.count) * element.properties.size();
    }
    m_values.clear();
    return addVertsAndNormsToModel();
}

// Gives every triangle three vertices of its own carrying its face normal, splits the result into
// meshes of limited size and appends them to the pool, all or none.
bool PLYFileReader::addVertsAndNormsToModel()
{
    if (m_triangleCount == 0)
        return fail("no triangles");
    // Checked once for all indices here, so the triangle loop can look up vertices without further
    // tests.
    for (uint32_t index : m_tempIndices)
        if (index >= m_tempVerts.size())
            return fail("face index beyond the vertices");
    const auto newMesh = [&](size_t number) {
        SR3Dmesh mesh(m_baseName + std::to_string(number), SR3Dmesh::ID_PLY, m_colour);
        mesh.verts.reserve(kMeshReserve);
        mesh.norms.reserve(kMeshReserve);
        return mesh;
    };
    std::vector<SR3Dmesh> meshes;
    meshes.push_back(newMesh(0));
    uint32_t count = 0;
    for (size_t t = 0; t < m_triangleCount; ++t) {
        const CIwFVec3& a = m_tempVerts[m_tempIndices[3 * t]];
        const CIwFVec3& b = m_tempVerts[m_tempIndices[3 * t + 1]];
        const CIwFVec3& c = m_tempVerts[m_tempIndices[3 * t + 2]];
        const CIwFVec3 n = u3d::unitNormal(a, b, c);
        // Taken anew for each triangle, because adding a mesh to the vector may move the earlier
        // ones.
        SR3Dmesh& mesh = meshes.back();
        for (const CIwFVec3* v : { &a, &b, &c }) {
            // Negating x and swapping y and z are two mirrorings that cancel, so this is a
            // rotation and the winding is kept. The normal gets the same turn: file up (0, 0, 1)
            // becomes (0, 1, 0).
            mesh.addVert(-v->x, v->z, v->y);
            mesh.addNorm(-n.x, n.z, n.y);
        }
        count += 3;
        // Counts go up in threes, so the limit is first passed at 65,535, after 21,845 triangles.
        // The second condition prevents an empty last mesh: 21,845 triangles give one mesh, 21,846
        // give two.
        if (count > kMeshVertexLimit && t + 1 < m_triangleCount) {
            meshes.push_back(newMesh(meshes.size()));
            count = 0;
        }
    }
    // The pool size before this file; cutting back to it on a refusal removes this file's meshes
    // and no others.
    const size_t first = m_pool->meshList.size();
    std::vector<SR3DsceneModel> models;
    for (SR3Dmesh& mesh : meshes) {
        // No vertices are shared, so the indices simply count up.
        mesh.indices.resize(mesh.verts.size());
        for (size_t i = 0; i < mesh.indices.size(); ++i)
            mesh.indices[i] = uint32_t(i);
        mesh.drawCount = uint32_t(mesh.indices.size());
        mesh.box.bboxFromVerts(mesh.verts);
        mesh.primType = IW_GX_TRI_LIST;
        if (!m_pool->appendMesh(mesh)) {
            m_pool->meshList.resize(first);
            return fail("mesh refused by the pool");
        }
        models.emplace_back(unsigned(m_pool->meshList.size() - 1), m_pool);
    }
    return m_result.newGroup(models, -1);
}

SR3DsceneModel PLYFileReader::createModel(SR3DmeshPool* pool)
{
    m_pool = pool;
    // Drops the last four characters, whatever they are, then the folders: "parts/gear.ply" gives
    // "gear", and the meshes are named "gear0", "gear1" and so on.
    m_baseName = m_path.size() >= 4 ? m_path.substr(0, m_path.size() - 4) : m_path;
    const size_t slash = m_baseName.rfind('/');
    if (slash != std::string::npos)
        m_baseName.erase(0, slash + 1);
    m_result = SR3DsceneModel();
    if (!pool) {
        fail("no mesh pool");
        return m_result;
    }
    // Each step runs only if the one before it succeeded.
    if (readHeader() && readData() && passDataToModel())
        return m_result;
    return SR3DsceneModel();
}
