#include "model/SR3DmergeTriangles.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include <SDL.h>

#include "core/u3d.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModel.h"

namespace {

CIwFVec3 toZUp(const CIwFVec3& p) { return { p.x, -p.z, p.y }; }


bool takesPart(const SR3DsceneModel& model, bool selectedOnly, bool oneBed, uint32_t bed, uint32_t depth)
{
    if (!model.visible || model.deleted)
        return false;
    // The selection is made of top-level models: a selected group or boolean result brings all of
    // its parts, whose own flags the selection never sets.
    if (selectedOnly && depth == 0 && !model.selected)
        return false;
    return !(oneBed && depth == 0 && model.bedIndex != int32_t(bed));
}

const SR3Dmesh* meshOf(const SR3DsceneModel& model, const SR3DmeshPool* pool)
{
    if (!pool || model.meshIndex < 0 || size_t(model.meshIndex) >= pool->meshList.size())
        return nullptr;
    return &pool->meshList[size_t(model.meshIndex)];
}

bool validTriangle(const SR3Dmesh& mesh, size_t k)
{
    const size_t n = mesh.verts.size();
    return mesh.indices[k] < n && mesh.indices[k + 1] < n && mesh.indices[k + 2] < n;
}

void appendVec(float*& out, const CIwFVec3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out += 3;
}

template <typename T>
void writeLE(std::ostream& out, T value)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 2);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(bytes, bytes + sizeof(T));
    out.write(reinterpret_cast<const char*>(bytes), sizeof(T));
}

}  // namespace

bool SR3DmergeTriangles::mirrors(const CIwFMat& m)
{
    const auto& a = m.m;
    const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                      + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    return det < 0.0f;
}

bool SR3DmergeTriangles::meshTriangles(SR3DsceneModel& model, SR3DmeshPool* pool, const CIwFMat& parent,
                                       std::vector<float>& triangles, bool zUp, bool normals, bool selectedOnly,
                                       bool oneBed, uint32_t bed, uint32_t depth, CIwFVec3 offset)
{
    // Models outside the selection or the bed add nothing.
    if (!takesPart(model, selectedOnly, oneBed, bed, depth))
        return true;
    // A model on one bed is placed by its print matrix.
    const CIwFMat m = ((oneBed && depth == 0) ? model.printMatrix : model.modelMatrix) * parent;
    switch (model.modelType) {
    case SR3DsceneModel::TYPE_MESH:  // A mesh model adds its mesh.
        if (const SR3Dmesh* mesh = meshOf(model, pool))
            return triangleMesh(*mesh, m, triangles, zUp, normals, offset);
        return true;
    case SR3DsceneModel::TYPE_GROUP:  // A group adds its children.
        for (SR3DsceneModel& child : model.children)
            if (!meshTriangles(child, pool, m, triangles, zUp, normals, selectedOnly, oneBed, bed, depth + 1, offset))
                return false;
        return true;
    case SR3DsceneModel::TYPE_TEXT:  // A text model adds its letters.
        for (const SR3Dmesh& letter : model.text.letters)
            if (!triangleMesh(letter, m, triangles, zUp, normals, offset))
                return false;
        return true;
    default:  // Any other type adds nothing.
        return true;
    }
}

bool SR3DmergeTriangles::triangleMesh(const SR3Dmesh& mesh, const CIwFMat& m, std::vector<float>& triangles,
                                      bool zUp, bool normals, CIwFVec3 offset)
{
    // The list grows once by the whole mesh. Only its room is taken: sizing it would first fill
    // the room with zeros (48 MB for a million triangles with normals) that the triangles then
    // overwrite.
    const size_t start = triangles.size();
    const size_t perTriangle = normals ? 12 : 9;
    const size_t triangleCount = mesh.indices.size() / 3;
    try {
        // Doubling at the least, as sizing does: many small meshes (a text's letters) appended one
        // by one must not move the whole list again for each.
        const size_t needed = start + triangleCount * perTriangle;
        if (needed > triangles.capacity())
            triangles.reserve(std::max(needed, 2 * triangles.capacity()));
    } catch (const std::exception&) {
        SDL_Log("Not enough memory to create triangle mesh");
        return false;
    }
    // Each valid triangle's normal, when asked, then its three corners, written into a small
    // buffer that is appended whenever it is full; the list has the room, so nothing moves.
    constexpr size_t kBufferTriangles = 256;
    float buffer[kBufferTriangles * 12];
    float* out = buffer;
    const float* const full = buffer + (kBufferTriangles - 1) * perTriangle;
    const size_t order[2][3] = { { 0, 1, 2 }, { 0, 2, 1 } };
    const size_t* corner = order[mirrors(m) ? 1 : 0];
    for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
        if (!validTriangle(mesh, k))
            continue;
        CIwFVec3 corners[3];
        for (size_t c = 0; c < 3; ++c) {
            corners[c] = m.TransformVec(mesh.verts[mesh.indices[k + corner[c]]]) + offset;
            if (zUp)
                corners[c] = toZUp(corners[c]);
        }
        // The facet's true normal, from its placed corners in their winding: a stored corner normal
        // may be smoothed, missing or zero, and a mirroring or uneven scale would bend it. A facet
        // without area gets the zero vector.
        if (normals)
            appendVec(out, u3d::unitNormal(corners[0], corners[1], corners[2]));
        for (const CIwFVec3& p : corners)
            appendVec(out, p);
        if (out > full) {
            triangles.insert(triangles.end(), buffer, out);
            out = buffer;
        }
    }
    // Triangles skipped as invalid leave no gap.
    triangles.insert(triangles.end(), buffer, out);
    return true;
}

void SR3DmergeTriangles::triangleMesh2(const SR3Dmesh& mesh, const CIwFMat& m, std::vector<float>& triangles)
{
    try {
        for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
            if (!validTriangle(mesh, k))
                continue;
            for (size_t c = 0; c < 3; ++c) {
                const CIwFVec3 p = m.TransformVec(mesh.verts[mesh.indices[k + c]]);
                triangles.insert(triangles.end(), { p.x, p.y, p.z });
            }
        }
    } catch (const std::exception&) {
        SDL_Log("Not enough memory to create triangle mesh 2");
    }
}

bool SR3DmergeTriangles::meshTrianglesIndexed(SR3DsceneModel& model, SR3DmeshPool* pool, const CIwFMat& parent,
                                              std::vector<float>& vertices, std::vector<uint32_t>& indices,
                                              int& offset, bool selectedOnly, uint32_t depth)
{
    if (!takesPart(model, selectedOnly, false, 0, depth))
        return true;
    const CIwFMat m = model.modelMatrix * parent;
    switch (model.modelType) {
    case SR3DsceneModel::TYPE_MESH:
        if (const SR3Dmesh* mesh = meshOf(model, pool))
            return triangleMeshIndexed(*mesh, m, vertices, indices, offset);
        return true;
    case SR3DsceneModel::TYPE_GROUP:
        for (SR3DsceneModel& child : model.children)
            if (!meshTrianglesIndexed(child, pool, m, vertices, indices, offset, selectedOnly, depth + 1))
                return false;
        return true;
    case SR3DsceneModel::TYPE_TEXT:
        for (const SR3Dmesh& letter : model.text.letters)
            if (!triangleMeshIndexed(letter, m, vertices, indices, offset))
                return false;
        return true;
    default:
        return true;
    }
}

bool SR3DmergeTriangles::triangleMeshIndexed(const SR3Dmesh& mesh, const CIwFMat& m, std::vector<float>& vertices,
                                             std::vector<uint32_t>& indices, int& offset)
{
    const size_t vertexStart = vertices.size(), indexStart = indices.size();
    try {
        vertices.reserve(vertexStart + mesh.verts.size() * 3);
        indices.reserve(indexStart + mesh.indices.size());
        for (const CIwFVec3& v : mesh.verts) {
            const CIwFVec3 p = m.TransformVec(v);
            vertices.insert(vertices.end(), { p.x, p.y, p.z });
        }
        for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3)
            if (validTriangle(mesh, k))
                for (size_t c = 0; c < 3; ++c)
                    indices.push_back(uint32_t(offset) + mesh.indices[k + c]);
    } catch (const std::exception&) {
        vertices.resize(vertexStart);
        indices.resize(indexStart);
        SDL_Log("Not enough memory to create triangle mesh");
        return false;
    }
    offset += int(mesh.verts.size());
    return true;
}

void SR3DmergeTriangles::mergeMeshes(SR3DsceneModel& model, int& offset, SR3DmeshPool* pool, const CIwFMat& parent,
                                     std::vector<CIwFVec3>& vertices, std::vector<CIwFVec3>& normals,
                                     std::vector<uint32_t>& indices, bool zUp, bool withNormals, bool selectedOnly,
                                     bool oneBed, uint32_t bed, uint32_t depth)
{
    if (!takesPart(model, selectedOnly, oneBed, bed, depth))
        return;
    const CIwFMat m = ((oneBed && depth == 0) ? model.printMatrix : model.modelMatrix) * parent;
    if (model.modelType == SR3DsceneModel::TYPE_MESH) {
        if (const SR3Dmesh* mesh = meshOf(model, pool))
            mergeMesh(*mesh, offset, m, vertices, normals, indices, zUp, withNormals);
    } else if (model.modelType == SR3DsceneModel::TYPE_GROUP) {
        for (SR3DsceneModel& child : model.children)
            mergeMeshes(child, offset, pool, m, vertices, normals, indices, zUp, withNormals, selectedOnly, oneBed,
                        bed, depth + 1);
    } else if (model.modelType == SR3DsceneModel::TYPE_TEXT) {
        for (const SR3Dmesh& letter : model.text.letters)
            mergeMesh(letter, offset, m, vertices, normals, indices, zUp, withNormals);
    }
}

void SR3DmergeTriangles::mergeMesh(const SR3Dmesh& mesh, int& offset, const CIwFMat& m,
                                   std::vector<CIwFVec3>& vertices, std::vector<CIwFVec3>& normals,
                                   std::vector<uint32_t>& indices, bool zUp, bool withNormals)
{
    // The vertices, placed.
    for (const CIwFVec3& v : mesh.verts) {
        const CIwFVec3 p = m.TransformVec(v);
        vertices.push_back(zUp ? toZUp(p) : p);
    }
    // The normals, turned, when asked.
    if (withNormals)
        for (const CIwFVec3& n : mesh.norms) {
            const CIwFVec3 d = m.RotateVec(n);
            normals.push_back(zUp ? toZUp(d) : d);
        }
    // The valid triangles, numbered after the vertices already merged.
    for (size_t k = 0; k + 2 < mesh.indices.size(); k += 3)
        if (validTriangle(mesh, k))
            for (size_t c = 0; c < 3; ++c)
                indices.push_back(uint32_t(offset) + mesh.indices[k + c]);
    // The next mesh's vertices follow these.
    offset = int(vertices.size());
}

namespace {

void flushWorkingMesh(SR3DmeshPool* pool, SR3Dmesh& mesh)
{
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.calcNormals();
    mesh.box.bboxFromVerts(mesh.verts);
    mesh.primType = IW_GX_TRI_LIST;
    pool->appendMesh(mesh);
}

}  // namespace

void SR3DmergeTriangles::createMeshesFromVerts(SR3DmeshPool* pool, const std::vector<CIwFVec3>& vertices,
                                               const std::vector<uint32_t>& indices, uint32_t colour)
{
    // The working mesh starts blank.
    const SR3Dmesh blank("BOOLEAN", SR3Dmesh::ID_BOOLEAN, colour);
    SR3Dmesh working = blank;
    // Each valid triangle goes into the working mesh; a full one goes into the pool and a new one starts.
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        if (indices[k] >= vertices.size() || indices[k + 1] >= vertices.size() || indices[k + 2] >= vertices.size())
            continue;
        if (working.verts.size() > kMaxMeshVertices - 3) {
            flushWorkingMesh(pool, working);
            working = blank;
        }
        const uint32_t n = uint32_t(working.verts.size());
        for (size_t c = 0; c < 3; ++c)
            working.verts.push_back(vertices[indices[k + c]]);
        working.indices.insert(working.indices.end(), { n, n + 1, n + 2 });
    }
    // The last working mesh goes into the pool.
    if (!working.verts.empty())
        flushWorkingMesh(pool, working);
}

void dumpMatrix(std::ostream& out, const CIwFMat& m)
{
    writeLE<int32_t>(out, 64);
    // Column-major 4x4 as GL loads it: the rows of the 3x3 part become the first three columns.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            writeLE<float>(out, m.m[row][col]);
        writeLE<float>(out, 0.0f);
    }
    writeLE<float>(out, m.t.x);
    writeLE<float>(out, m.t.y);
    writeLE<float>(out, m.t.z);
    writeLE<float>(out, 1.0f);
}

void SR3DmergeTriangles::dumpTriangles(std::ostream& out, SR3DsceneModel& model, SR3DmeshPool* pool,
                                       const CIwFMat& parent, uint32_t depth)
{
    if (!model.isShown())
        return;
    const CIwFMat m = (depth == 0 ? model.printMatrix : model.modelMatrix) * parent;
    dumpMatrix(out, m);
    if (model.modelType == SR3DsceneModel::TYPE_MESH) {
        if (const SR3Dmesh* mesh = meshOf(model, pool))
            dumpTris(out, *mesh);
    } else if (model.modelType == SR3DsceneModel::TYPE_GROUP) {
        for (SR3DsceneModel& child : model.children)
            dumpTriangles(out, child, pool, m, depth + 1);
    } else if (model.modelType == SR3DsceneModel::TYPE_TEXT) {
        for (const SR3Dmesh& letter : model.text.letters)
            dumpTris(out, letter);
    }
}

void SR3DmergeTriangles::dumpTris(std::ostream& out, const SR3Dmesh& mesh)
{
    writeLE<int32_t>(out, int32_t(mesh.indices.size()));
    for (uint32_t index : mesh.indices)
        writeLE<uint16_t>(out, uint16_t(index & 0xffff));
    writeLE<int32_t>(out, int32_t(mesh.verts.size()));
    for (const CIwFVec3& v : mesh.verts) {
        writeLE<float>(out, v.x);
        writeLE<float>(out, v.y);
        writeLE<float>(out, v.z);
    }
}
