/*
 * Turns the XML model of a 3MF package into triangle meshes and appends them to a mesh pool. The
 * text comes from a file or from an archive member already in memory, is checked for nesting depth
 * and then parsed in place. readModel first collects mesh objects and component lists by id, then
 * resolves each build item against them, bakes the transforms into the vertices, and finally
 * centres all meshes together. Nothing reaches the pool before that last step. The collected
 * objects and components stay in the reader, so one reader serves one createModels call.
 */
#include "formats3d/3mf/MFFileReader.h"

#include <SDL_log.h>
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/futils.h"
#include "core/u3d.h"
#include "formats3d/archive/ZipArchive.h"
#include "model/SR3DmeshPool.h"

namespace {

using Node = rapidxml::xml_node<char>;

// The file's Z-up axes to the scene's Y-up ones: a file point (x, y, z) becomes (x, z, -y).
constexpr CIwFMat kZupToYup { { 1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 } };

// Null means the attribute is missing. The text returned points into the parsed buffer, so it is
// valid only as long as that buffer and the document live.
const char* attribute(const Node* node, const char* name)
{
    const rapidxml::xml_attribute<char>* a = node->first_attribute(name);
    return a ? a->value() : nullptr;
}

// The whole text must be one finite number.
bool parseFloat(const char* text, float& value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtof(text, &end);
    while (end && (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n'))
        ++end;
    // errno catches overflow such as "1e99", and isfinite catches "inf" and "nan", which strtof
    // accepts. value has been written even when the result is false.
    return end && *end == '\0' && errno == 0 && std::isfinite(value);
}

bool parseIndex(const char* text, uint32_t& value)
{
    // strtoull would skip leading spaces and accept a sign, turning "-1" into a huge number, so
    // the first character must be a digit.
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno != 0 || parsed > 0xffffffffull)
        return false;
    value = uint32_t(parsed);
    return true;
}

// The deepest element nesting of the text, counted before RapidXML (which recurses) sees it;
// stops counting past `limit`. Comments, CDATA, declarations and processing instructions do not
// nest.
int nestingDepth(const std::vector<char>& text, int limit)
{
    // RapidXML descends one call level for each nested element, so very deep input could exhaust
    // the stack. In <a><b/></a> only a counts and the result is 1. Once the limit is passed the
    // loop ends and limit + 1 is returned.
    int depth = 0, deepest = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    const auto skipPast = [&](const char* marker) {
        // When the marker never comes, p ends at the end of the text and the outer loop stops.
        const size_t n = std::strlen(marker);
        while (p + n <= end && std::memcmp(p, marker, n) != 0)
            ++p;
        p = std::min(end, p + n);
    };
    while (p < end && deepest <= limit) {
        if (*p != '<') {
            ++p;
            continue;
        }
        // Comments and CDATA must be tested before the general "<!" case: their content may hold
        // '>', where that case would stop too early and count the rest as tags.
        if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
            skipPast("-->");
        } else if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
            skipPast("]]>");
        } else if (end - p >= 2 && (p[1] == '?' || p[1] == '!')) {
            skipPast(">");
        } else if (end - p >= 2 && p[1] == '/') {
            --depth;
            skipPast(">");
        } else {
            // Attribute values may hold '>' and "/>": step over them whole.
            const char* close = p;
            char quote = 0;
            while (close < end && (quote || *close != '>')) {
                if (quote && *close == quote)
                    quote = 0;
                else if (!quote && (*close == '"' || *close == '\''))
                    quote = *close;
                ++close;
            }
            // close has moved at least one past '<' here, so close[-1] lies inside the text. A tag
            // cut off by the end of the text counts as an opening one.
            const bool selfClosing = close < end && close[-1] == '/';
            p = std::min(end, close + 1);
            if (!selfClosing)
                deepest = std::max(deepest, ++depth);
        }
    }
    return deepest;
}

}  // namespace

std::string MFArchiveReader::getFileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns 0 for success and 1 for failure, unlike the bool results elsewhere. The member is
// matched by its last path part, so "3D/3dmodel.model" is found in whatever folder it lies.
int MFArchiveReader::readArchive(const std::string& packagePath, std::vector<char>& model, std::string& error,
                                 uint64_t maxBytes)
{
    // Only ever into memory: the member's stored path ("../x" included) never names a file.
    const bool ok = ziparchive::readMember(
        packagePath, [](const std::string& name) { return getFileName(name) == "3dmodel.model"; }, model, maxBytes,
        error);
    return ok ? 0 : 1;
}

// m_firstNewMesh marks where this reader's meshes begin. It is used for their names and to cut
// them off again on failure, so nothing else may add to the pool between construction and the end
// of createModels.
MFFileReader::MFFileReader(std::string fileName, SR3DmeshPool* pool, ProgressCallback progress, void* userData,
                           DoneCallback done)
    : m_progress(progress), m_userData(userData), m_done(done), m_fileName(std::move(fileName)), m_pool(pool),
      m_firstNewMesh(pool ? pool->meshList.size() : 0)
{
}

MFFileReader::MFFileReader(std::vector<char> modelText, std::string name, SR3DmeshPool* pool,
                           ProgressCallback progress, void* userData, DoneCallback done)
    : MFFileReader(std::move(name), pool, progress, userData, done)
{
    // With m_haveText set, load reads no file, and the name serves only the log message.
    m_text = std::move(modelText);
    m_haveText = true;
}

// Nine numbers fill the three rows and the last three the translation: "1 0 0 0 1 0 0 0 1 10 20 0"
// moves by (10, 20, 0). Fewer or more than twelve words fail, and matrix is written only after all
// of them have been read.
bool MFFileReader::readTransMatFromString(const std::string& text, CIwFMat* matrix)
{
    std::istringstream in(text);
    float values[12];
    std::string word;
    for (float& v : values)
        if (!(in >> word) || !parseFloat(word.c_str(), v))
            return false;
    if (in >> word)
        return false;
    for (int row = 0; row < 3; ++row)
        matrix->SetRow(row, { values[3 * row], values[3 * row + 1], values[3 * row + 2] });
    matrix->SetTrans({ values[9], values[10], values[11] });
    return true;
}

void MFFileReader::addComponent(Component component)
{
    // std::move is only a cast, so the id is still intact when the list is looked up; push_back
    // takes the contents afterwards. Components of one object keep their file order.
    m_components[component.getID()].push_back(std::move(component));
}

void MFFileReader::report(float progress) const
{
    if (m_progress)
        m_progress(m_userData, progress);
}

bool MFFileReader::load()
{
    if (!m_haveText && !futils::loadFile(m_fileName, m_text)) {
        m_error = "cannot read the model file";
        return false;
    }
    // RapidXML needs writable text that ends in a zero.
    m_text.push_back('\0');
    if (nestingDepth(m_text, kMaxDepth) > kMaxDepth) {
        m_error = "model nested too deeply";
        return false;
    }
    return true;
}

bool MFFileReader::createModels(uint32_t colour)
{
    // The order matters: a null pool stops here before load runs. load and readModel set m_error
    // whenever they fail, so an empty m_error below can only mean a missing pool.
    const bool ok = m_pool && load() && readModel(colour);
    if (!ok) {
        if (m_error.empty())
            m_error = "no mesh pool";
        SDL_Log("3MF model %s not read: %s", m_fileName.c_str(), m_error.c_str());
    }
    // Called after failure as well as success, so a waiting caller is told either way.
    if (m_done)
        m_done(m_userData);
    return ok;
}

bool MFFileReader::readModel(uint32_t colour)
{
    rapidxml::xml_document<char> document;
    try {
        // Parsing writes terminators and decoded entities into m_text, and the nodes point into
        // it. m_text must not change while document is in use.
        document.parse<0>(m_text.data());
    } catch (const rapidxml::parse_error& e) {
        m_error = std::string("XML: ") + e.what();
        return false;
    }
    const auto fail = [&](const std::string& why) {
        m_error = why;
        return false;
    };
    const Node* model = document.first_node("model");
    const Node* resources = model ? model->first_node("resources") : nullptr;
    const Node* build = model ? model->first_node("build") : nullptr;
    if (!model || !resources || !build)
        return fail("no model, resources or build element");

    // Objects: mesh objects by id (the first of an id wins) and components objects.
    for (const Node* object = resources->first_node("object"); object; object = object->next_sibling("object")) {
        const char* id = attribute(object, "id");
        if (!id)
            return fail("object without id");
        // An object holding both a mesh and components counts as a mesh. One with neither is
        // passed over here, but an item that names it fails later.
        if (const Node* mesh = object->first_node("mesh")) {
            const Node* vertices = mesh->first_node("vertices");
            const Node* triangles = mesh->first_node("triangles");
            if (!vertices || !triangles)
                return fail("mesh without vertices or triangles");
            MFMesh read;
            read.id = id;
            for (const Node* v = vertices->first_node("vertex"); v; v = v->next_sibling("vertex")) {
                CIwFVec3 p;
                if (!parseFloat(attribute(v, "x"), p.x) || !parseFloat(attribute(v, "y"), p.y)
                    || !parseFloat(attribute(v, "z"), p.z))
                    return fail("bad vertex in object " + read.id);
                read.vertices.push_back(p);
            }
            for (const Node* t = triangles->first_node("triangle"); t; t = t->next_sibling("triangle")) {
                uint32_t v[3];
                if (!parseIndex(attribute(t, "v1"), v[0]) || !parseIndex(attribute(t, "v2"), v[1])
                    || !parseIndex(attribute(t, "v3"), v[2]))
                    return fail("bad triangle in object " + read.id);
                // The vertices are complete at this point, so this check is what lets the item
                // loop below index them without a test of its own.
                for (uint32_t index : v)
                    if (index >= read.vertices.size())
                        return fail("triangle index beyond the vertices in object " + read.id);
                read.indices.insert(read.indices.end(), v, v + 3);
                ++read.triangleCount;
            }
            m_objects.emplace(read.id, std::move(read));
        } else if (const Node* components = object->first_node("components")) {
            for (const Node* c = components->first_node("component"); c; c = c->next_sibling("component")) {
                const char* objectId = attribute(c, "objectid");
                if (!objectId)
                    return fail("component without objectid");
                Component component(id, objectId);
                const char* transform = attribute(c, "transform");
                if (transform && !readTransMatFromString(transform, &component.getTransMatx()))
                    return fail("bad component transform");
                addComponent(std::move(component));
            }
        }
    }
    report(1.0f / 3.0f);

    // Items: each component's mesh through the component's matrix, the item's, then Z-up to Y-up.
    std::vector<SR3Dmesh> meshes;
    bbox3d overall;
    for (const Node* item = build->first_node("item"); item; item = item->next_sibling("item")) {
        const char* objectId = attribute(item, "objectid");
        if (!objectId)
            return fail("item without objectid");
        CIwFMat itemMatrix;
        // An item without a transform stands where its object is, as the format defines.
        const char* transform = attribute(item, "transform");
        if (transform && !readTransMatFromString(transform, &itemMatrix))
            return fail("bad item transform");
        std::vector<Component> placed;
        // Component lists are searched first, so an id present in both maps resolves to its
        // components.
        if (auto found = m_components.find(objectId); found != m_components.end())
            placed = found->second;
        else if (m_objects.count(objectId))
            placed.emplace_back(objectId, objectId);  // a mesh object placed directly
        else
            return fail(std::string("item names no object ") + objectId);
        for (const Component& component : placed) {
            // A component must name a mesh object directly; one that names another components
            // object fails the read.
            auto source = m_objects.find(component.getObjectID());
            if (source == m_objects.end())
                return fail("component names no mesh object " + component.getObjectID());
            const MFMesh& from = source->second;
            // With row vectors the leftmost matrix acts first. If both transforms are identity,
            // the file point (1, 2, 3) becomes (1, 3, -2).
            const CIwFMat whole = component.getTransMatx() * itemMatrix * kZupToYup;
            // Names carry on from the pool's mesh count: with 4 meshes there, the new ones are
            // "4", "5" and so on. Skipped empty meshes use up no number.
            SR3Dmesh mesh(std::to_string(m_firstNewMesh + meshes.size()), SR3Dmesh::ID_3MF, colour);
            mesh.verts.reserve(from.indices.size());
            mesh.norms.reserve(from.indices.size());
            // Each triangle gets its own three vertices, so faces stay flat shaded: a cube of 8
            // vertices and 12 triangles becomes 36. The normal comes from the transformed corners,
            // so uneven scaling needs no separate correction.
            for (size_t i = 0; i + 2 < from.indices.size(); i += 3) {
                const CIwFVec3 a = whole.TransformVec(from.vertices[from.indices[i]]);
                const CIwFVec3 b = whole.TransformVec(from.vertices[from.indices[i + 1]]);
                const CIwFVec3 c = whole.TransformVec(from.vertices[from.indices[i + 2]]);
                const CIwFVec3 n = u3d::unitNormal(a, b, c);
                for (const CIwFVec3* p : { &a, &b, &c })
                    mesh.addVertNorm(*p, n);
            }
            // An object without triangles adds no mesh and must not touch the overall box.
            if (mesh.verts.empty())
                continue;
            mesh.indices.resize(mesh.verts.size());
            for (size_t i = 0; i < mesh.indices.size(); ++i)
                mesh.indices[i] = uint32_t(i);
            mesh.primType = IW_GX_TRI_LIST;
            mesh.drawCount = uint32_t(mesh.indices.size());
            mesh.box.bboxFromVerts(mesh.verts);
            overall.update(mesh.box);
            meshes.push_back(std::move(mesh));
        }
    }
    report(2.0f / 3.0f);

    // Centred on the bed: x and z about 0, standing on y = 0.
    const CIwFVec3 offset { -(overall.min.x + overall.max.x) / 2, -overall.min.y, -(overall.min.z + overall.max.z) / 2 };
    for (size_t m = 0; m < meshes.size(); ++m) {
        meshes[m].translateVerts(offset);
        meshes[m].box.translate(offset);
        if (!m_pool->appendMesh(meshes[m])) {
            // Drops the meshes this read has already appended, so the pool gets the whole model or
            // nothing.
            m_pool->meshList.resize(m_firstNewMesh);
            return fail("mesh refused by the pool");
        }
        // Covers the last third: the first of 4 meshes reports (0.25 + 2) / 3 = 0.75.
        report((float(m + 1) / float(meshes.size()) + 2.0f) / 3.0f);
    }
    return true;
}

// Runs both stages in one call, without callbacks. error comes from the archive stage or from the
// reader, whichever failed.
bool read3MFPackage(const std::string& packagePath, SR3DmeshPool* pool, uint32_t colour, std::string& error)
{
    std::vector<char> model;
    if (MFArchiveReader().readArchive(packagePath, model, error) != 0)
        return false;
    MFFileReader reader(std::move(model), packagePath, pool, nullptr, nullptr, nullptr);
    if (!reader.createModels(colour)) {
        error = reader.error();
        return false;
    }
    return true;
}
