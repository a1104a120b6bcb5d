/*
 * Turns a tree of scene models into Wavefront OBJ text in one of two layouts. OBJexport first
 * gathers the vertices and face numbers of the chosen models into two shared lists, then writes
 * them as a single object; exportSMmodel writes an object for each mesh as it reaches it, with
 * normals. Both walk groups recursively, multiplying matrices on the way down, and convert points
 * to the file's axes last. OBJ numbers vertices from 1 across the whole file, so both carry a
 * running `offset` that must grow by exactly the vertices each mesh adds.
 */
#include "formats3d/obj/OBJfile.h"

#include <charconv>
#include <cstring>
#include <sstream>

#include <SDL.h>

#include "core/SafeFileWriter.h"
#include "formats3d/ISRscene.h"
#include "formats3d/obj/OBJaxes.h"
#include "model/SR3DmergeTriangles.h"

namespace {

// The GL primitive mode of quadrilateral lists, which some generated meshes use.
constexpr uint32_t kQuadList = 7;

// "%f": fixed notation, six digits after the point, the sign of minus zero kept.
void appendNumber(std::string& out, float value)
{
    // The longest finite float takes 47 characters here (sign, 39 digits, point, six decimals), so
    // the conversion cannot run out of room and its error code need not be tested. Unlike printf,
    // to_chars ignores the locale, so the decimal point stays a point.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
}

void appendInteger(std::string& out, int64_t value)
{
    // A 64-bit integer needs at most 20 characters, sign included.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendTriple(std::string& out, const char* keyword, const CIwFVec3& p)
{
    out += keyword;
    appendNumber(out, p.x);
    out += ' ';
    appendNumber(out, p.y);
    out += ' ';
    appendNumber(out, p.z);
    out += '\n';
}

bool takesPart(const SR3DsceneModel& model, bool selectedOnly, bool oneBed, unsigned bedIndex, unsigned depth)
{
    // These two flags are tested at every depth, and the callers return before visiting children,
    // so a hidden or deleted group takes its whole subtree out.
    if (!model.visible || model.deleted)
        return false;
    // The selection is made of top-level models: a selected group brings all of its parts.
    if (selectedOnly && depth == 0 && !model.selected)
        return false;
    // Like the selection, the bed is compared only at depth 0; children follow their top-level
    // model whatever their own bedIndex says.
    return !(oneBed && depth == 0 && model.bedIndex != int32_t(bedIndex));
}

// A face corner with its normal: "A//A".
void appendCorner(std::string& out, int64_t number)
{
    // One number serves both lists, which relies on each mesh writing as many normals as vertices.
    appendInteger(out, number);
    out += "//";
    appendInteger(out, number);
}

void appendFace(std::string& out, int64_t a, int64_t b, int64_t c)
{
    out += "f ";
    appendCorner(out, a);
    out += ' ';
    appendCorner(out, b);
    out += ' ';
    appendCorner(out, c);
    out += '\n';
}

}  // namespace

bool OBJfile::OBJexport(std::ostream& stream, ISRscene* scene, bool selectedOnly, bool oneBed, unsigned bedIndex)
{
    return OBJexport(stream, scene->meshPool(), scene->modelList(), selectedOnly, oneBed, bedIndex);
}

bool OBJfile::OBJexport(std::ostream& stream, ISRscene* scene, bool selectedOnly, bool, bool oneBed,
                        unsigned bedIndex)
{
    return OBJexport(stream, scene, selectedOnly, oneBed, bedIndex);
}

bool OBJfile::OBJexport(std::ostream& stream, SR3DmeshPool* pool, SR3DsceneModelGroup& models, bool selectedOnly,
                        bool oneBed, unsigned bedIndex)
{
    // Collect every model's vertices and face numbers first.
    std::vector<CIwFVec3> vertices;
    std::vector<int32_t> numbers;
    int32_t offset = 0;
    // bedStatus is looked at only here, for top-level models. The list's own matrix is the root of
    // the matrix chain.
    for (SR3DsceneModel& model : models.models)
        if (model.bedStatus == 0)
            mergeMeshes(model, offset, pool, models.modelMatrix, vertices, numbers, selectedOnly, oneBed, bedIndex, 0);

    // Write, in large pieces so that a big scene does not cost one stream call per number.
    std::string out = "o Y3Dobj_file\n";
    const auto flush = [&] {
        stream.write(out.data(), std::streamsize(out.size()));
        out.clear();
    };
    for (const CIwFVec3& v : vertices) {
        appendTriple(out, "v ", v);
        if (out.size() > (1u << 16))
            flush();
    }
    // The numbers already count from 1 across all meshes, so they are written as they stand.
    for (size_t i = 0; i + 2 < numbers.size(); i += 3) {
        out += "f ";
        appendInteger(out, numbers[i]);
        out += ' ';
        appendInteger(out, numbers[i + 1]);
        out += ' ';
        appendInteger(out, numbers[i + 2]);
        out += '\n';
        if (out.size() > (1u << 16))
            flush();
    }
    flush();
    stream.flush();
    // A failed write leaves the stream in a failed state, so this one test covers every flush
    // above. A scene with nothing to export still gives the "o" line and true.
    return bool(stream);
}

bool OBJfile::OBJexportToFile(const std::string& path, SR3DsceneModelGroup& models, SR3DmeshPool* pool,
                              bool selectedOnly)
{
    // The whole text is built in memory, so the file writer is not even created when the export
    // fails. With oneBed false, the bed index 0 passed here has no effect.
    std::ostringstream text;
    if (!OBJexport(text, pool, models, selectedOnly, false, 0))
        return false;
    SafeFileWriter file(path);
    const std::string bytes = text.str();
    if (!file.write(bytes.data(), bytes.size()) || !file.commit()) {
        SDL_Log("OBJ export to %s failed: %s", path.c_str(), std::strerror(file.error()));
        return false;
    }
    return true;
}

void OBJfile::mergeMeshes(SR3DsceneModel& model, int32_t& offset, SR3DmeshPool* pool, const CIwFMat& parentMatrix,
                          std::vector<CIwFVec3>& vertices, std::vector<int32_t>& numbers, bool selectedOnly,
                          bool oneBed, unsigned bedIndex, unsigned depth)
{
    if (!takesPart(model, selectedOnly, oneBed, bedIndex, depth))
        return;
    // The print matrix goes between the model's matrix and its parent's, at the top level only;
    // children receive it through `combined`, so it is not applied twice.
    const CIwFMat local = (oneBed && depth == 0) ? model.modelMatrix * model.printMatrix : model.modelMatrix;
    const CIwFMat combined = local * parentMatrix;
    if (model.modelType == SR3DsceneModel::TYPE_MESH) {
        // A mesh index outside the pool is skipped silently and leaves `offset` as it was.
        if (model.meshIndex >= 0 && size_t(model.meshIndex) < pool->meshList.size())
            mergeMesh(pool->meshList[size_t(model.meshIndex)], offset, combined, vertices, numbers);
    } else if (model.modelType == SR3DsceneModel::TYPE_GROUP) {
        for (SR3DsceneModel& child : model.children)
            mergeMeshes(child, offset, pool, combined, vertices, numbers, selectedOnly, oneBed, bedIndex, depth + 1);
    } else if (model.modelType == SR3DsceneModel::TYPE_TEXT) {
        for (const SR3Dmesh& letter : model.text.letters)
            mergeMesh(letter, offset, combined, vertices, numbers);
    }
}

void OBJfile::mergeMesh(const SR3Dmesh& mesh, int32_t& offset, const CIwFMat& matrix,
                        std::vector<CIwFVec3>& vertices, std::vector<int32_t>& numbers)
{
    for (const CIwFVec3& p : mesh.verts)
        vertices.push_back(objToFileAxes(matrix.TransformVec(p)));
    // A mirroring matrix turns the winding round; the corners are taken the other way so that the
    // faces still face outwards.
    const bool swap = SR3DmergeTriangles::mirrors(matrix);
    // With 8 vertices already gathered, the triangle 0, 1, 2 becomes 9, 10, 11, or 9, 11, 10 under
    // a mirroring matrix. Indices left over after the last full triple are dropped.
    for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
        numbers.push_back(int32_t(mesh.indices[k]) + 1 + offset);
        numbers.push_back(int32_t(mesh.indices[k + (swap ? 2 : 1)]) + 1 + offset);
        numbers.push_back(int32_t(mesh.indices[k + (swap ? 1 : 2)]) + 1 + offset);
    }
    // Must come after the loop above, which still needs the count from before this mesh.
    offset = int32_t(vertices.size());
}

void OBJfile::exportSMmodel(std::ostream& stream, SR3DsceneModel& model, int32_t& offset, SR3DmeshPool* pool,
                            const CIwFMat& parentMatrix, bool selectedOnly)
{
    // Passing depth 1 means only the visible and deleted flags are tested; no choice by selection
    // or bed is made in this walk.
    if (!takesPart(model, selectedOnly, false, 0, 1))
        return;
    const CIwFMat combined = model.modelMatrix * parentMatrix;
    if (model.modelType == SR3DsceneModel::TYPE_MESH) {
        if (model.meshIndex >= 0 && size_t(model.meshIndex) < pool->meshList.size())
            exportMesh(stream, pool->meshList[size_t(model.meshIndex)], offset, combined, model.meshIndex);
    } else if (model.modelType == SR3DsceneModel::TYPE_GROUP) {
        for (SR3DsceneModel& child : model.children)
            exportSMmodel(stream, child, offset, pool, combined, selectedOnly);
    } else if (model.modelType == SR3DsceneModel::TYPE_TEXT) {
        // The letters are held by the model itself, not the pool, and all share its meshIndex as
        // the number in their object names.
        for (const SR3Dmesh& letter : model.text.letters)
            exportMesh(stream, letter, offset, combined, model.meshIndex);
    }
}

void OBJfile::exportMesh(std::ostream& stream, const SR3Dmesh& mesh, int32_t& offset, const CIwFMat& matrix,
                         int32_t meshIndex)
{
    // The index follows the name directly: mesh "cube" with index 3 gives "o cube3".
    std::string out = "o " + mesh.name;
    appendInteger(out, meshIndex);
    out += '\n';
    for (const CIwFVec3& p : mesh.verts)
        appendTriple(out, "v ", objToFileAxes(matrix.TransformVec(p)));
    // Normals are directions, so they are only rotated; the matrix's translation must not reach
    // them.
    for (const CIwFVec3& n : mesh.norms)
        appendTriple(out, "vn ", objToFileAxes(matrix.RotateVec(n)));
    // Being 64 bits wide, this also widens the sums with the unsigned 32-bit indices below, so
    // they cannot wrap.
    const int64_t base = int64_t(offset) + 1;
    const std::vector<uint32_t>& ix = mesh.indices;
    if (mesh.primType == IW_GX_TRI_LIST) {
        // Corners a, c, b: the winding the per-mesh export has always written.
        for (size_t i = 0; i + 2 < ix.size(); i += 3)
            appendFace(out, ix[i] + base, ix[i + 2] + base, ix[i + 1] + base);
    } else if (mesh.primType == kQuadList) {
        // Each quad is split along the diagonal between its second and fourth corners, with the
        // same reversed winding as the triangles: corners 0, 1, 2, 3 at base 1 give the faces 1,
        // 4, 2 and 4, 3, 2. A mesh of another primitive type gets vertices and normals but no
        // faces.
        for (size_t i = 0; i + 3 < ix.size(); i += 4) {
            appendFace(out, ix[i] + base, ix[i + 3] + base, ix[i + 1] + base);
            appendFace(out, ix[i + 3] + base, ix[i + 2] + base, ix[i + 1] + base);
        }
    }
    stream.write(out.data(), std::streamsize(out.size()));
    // Advances even when no face was written, because the "v" lines above already took up those
    // numbers.
    offset += int32_t(mesh.verts.size());
}
