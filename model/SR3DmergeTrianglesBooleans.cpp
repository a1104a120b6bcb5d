// The adapter between scene models and the mesh-boolean kit: models are flattened to world-space
// soups, welded into indexed meshes, combined by the kit and turned back into one pool mesh.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>

#include <SDL.h>

#include "booleankit/CorkBooleans.h"
#include "model/BoxUtil.h"
#include "model/SR3DmergeTriangles.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DrepairMesh.h"
#include "model/SR3DsceneModel.h"

namespace {

constexpr float kWeldTolerance = 0.0001f;
constexpr float kNudgeTolerance = 0.001f;
constexpr float kNudgeStretch = 0.1f;

// One operand: the union of its parts in order. Parts without triangles are skipped. The kit joins
// them at once, rounding only the whole union: a union rounded part by part could cross itself
// where the faces of two parts meet within one plane, and be refused as the next part's operand.
// A union that fails makes the whole operand fail (empty) rather than dropping what was
// accumulated, so a boolean never runs on part of an operand.
CorkTriMeshHolder accumulate(std::vector<CorkTriMeshHolder>& parts, std::string* failure)
{
    std::vector<CorkTriMesh> solids;
    CorkTriMeshHolder* only = nullptr;
    for (CorkTriMeshHolder& part : parts) {
        if (part.triangleCount() == 0)
            continue;
        solids.push_back(part.get());
        only = &part;
    }
    if (solids.size() <= 1)
        return only ? std::move(*only) : CorkTriMeshHolder {};
    CorkTriMeshHolder operand;
    try {
        computeUnionOfAll(solids.data(), solids.size(), operand.reset());
    } catch (const std::exception& e) {
        SDL_Log("Boolean operation failed");
        SDL_Log("%s", e.what());
        if (failure)
            *failure = e.what();
        return {};
    }
    return operand;
}

// The y offset and scale that carry the cutter B past the kept solid A's bottom and top where B's
// coincide with them, so the kit never meets coplanar faces there: a coinciding bottom goes 0.001
// down, a coinciding top 0.1 up. A face of B that does not coincide stays where it is, for
// it is the floor or the ceiling of the recess the cut leaves: moving it would make a recess from
// the bottom 0.099 too deep, 10 % of a 1 mm magnet pocket. The pair returned maps y to
// y x scale + offset.
std::pair<float, float> differenceNudge(const bbox3d& a, const bbox3d& b)
{
    const bool bottom = SR3DmergeTriangles::roughlyEquals(b.min.y, a.min.y, kNudgeTolerance);
    const bool top = SR3DmergeTriangles::roughlyEquals(b.max.y, a.max.y, kNudgeTolerance);
    const double lower = bottom ? double(kNudgeTolerance) : 0.0, raise = top ? double(kNudgeStretch) : 0.0;
    const double h = double(b.max.y) - double(b.min.y);
    // A flat B has no height to stretch; it is only moved.
    if (!(h > 0.0))
        return { float(-lower), 1.0f };
    const float scale = float((h + lower + raise) / h);
    // The offset is worked out from the scale as it is applied, about the face that keeps its place
    // (the bottom when only the top moves), so rounding moves that face by a float step at most.
    const double offset = top ? double(b.min.y) - lower - double(b.min.y) * double(scale)
                              : double(b.max.y) - double(b.max.y) * double(scale);
    return { float(offset), scale };
}

bbox3d exactBox(std::vector<SR3DsceneModel>& models, size_t first, size_t end, SR3DmeshPool* pool)
{
    bbox3d out;
    for (size_t i = first; i < end; ++i)
        models[i].calcBBoxFromTVerts(pool, out, CIwFMat::g_Identity);
    return out;
}

}  // namespace

bool SR3DmergeTriangles::booleanModels(std::vector<SR3DsceneModel>& models, SR3DmeshPool* pool, int operation,
                                       uint32_t colour, std::string* failure)
{
    if (models.empty() || !pool)
        return false;
    // The cutter of a difference is nudged so that the kit never meets coplanar faces: the others
    // for "first minus others", the first for "others minus first", so that the solid that is kept
    // keeps its own height. A union or intersection lifts the others by a tiny random amount.
    float aOffset = 0.0f, aScale = 1.0f, bOffset = 0.0f, bScale = 1.0f;
    // Only a difference needs the boxes, each a pass over every placed corner.
    if (models.size() >= 2) {
        if (operation == 1 || operation == 2) {
            const bbox3d firstBox = exactBox(models, 0, 1, pool), othersBox = exactBox(models, 1, models.size(), pool);
            if (operation == 1)
                std::tie(bOffset, bScale) = differenceNudge(firstBox, othersBox);
            else
                std::tie(aOffset, aScale) = differenceNudge(othersBox, firstBox);
        } else {
            bOffset = float(std::rand() & 4095) / 1000000.0f;
        }
    }
    // The first operand: the union of the first model's parts, in world space; the second: the
    // union of the other models' parts.
    std::vector<CorkTriMeshHolder> firstParts;
    createCorkMeshes(models[0], pool, CIwFMat::g_Identity, firstParts, aOffset, aScale);
    if (firstParts.empty())
        return false;
    // A single model is only merged.
    if (models.size() < 2) {
        const CorkTriMeshHolder a = accumulate(firstParts, failure);
        if (a.triangleCount() == 0) {
            SDL_Log("Boolean: the first model has no solid to work with");
            return false;
        }
        return convertCorktoSR3Dmesh(a.get(), pool, colour);
    }
    std::vector<CorkTriMeshHolder> parts;
    for (size_t i = 1; i < models.size(); ++i)
        createCorkMeshes(models[i], pool, CIwFMat::g_Identity, parts, bOffset, bScale);
    const auto solidsOf = [](const std::vector<CorkTriMeshHolder>& list) {
        std::vector<CorkTriMesh> solids;
        for (const CorkTriMeshHolder& part : list)
            if (part.triangleCount() > 0)
                solids.push_back(part.get());
        return solids;
    };
    const std::vector<CorkTriMesh> first = solidsOf(firstParts), others = solidsOf(parts);
    if (first.empty()) {
        SDL_Log("Boolean: the first model has no solid to work with");
        return false;
    }
    if (others.empty())
        return false;
    // The kit joins each side's parts and combines the two sides before it rounds anything: a
    // side rounded on its own could cross itself where the faces of two of its parts meet within
    // one plane, as the pieces of one cut do, and be refused.
    CorkTriMeshHolder result;
    try {
        computeOfParts(first.data(), first.size(), others.data(), others.size(), operation, result.reset());
    } catch (const std::exception& e) {
        SDL_Log("Boolean operation failed");
        SDL_Log("%s", e.what());
        if (failure)
            *failure = e.what();
        return false;
    }
    return result.triangleCount() > 0 && convertCorktoSR3Dmesh(result.get(), pool, colour);
}

void SR3DmergeTriangles::createCorkMeshes(SR3DsceneModel& model, SR3DmeshPool* pool, const CIwFMat& parent,
                                          std::vector<CorkTriMeshHolder>& list, float yOffset, float yScale)
{
    // Hidden models take no part.
    if (!model.isShown())
        return;
    const CIwFMat m = model.modelMatrix * parent;
    const auto poolMesh = [pool](const SR3DsceneModel& mesh) -> const SR3Dmesh* {
        if (!pool || mesh.modelType != SR3DsceneModel::TYPE_MESH || mesh.meshIndex < 0 ||
            size_t(mesh.meshIndex) >= pool->meshList.size())
            return nullptr;
        return &pool->meshList[size_t(mesh.meshIndex)];
    };
    // Each part's soup gets the room for all its triangles at once rather than growing as they
    // come, copied again at every doubling.
    std::vector<float> soup;
    const auto floatsOf = [](const SR3Dmesh& mesh) { return mesh.indices.size() / 3 * 9; };
    switch (model.modelType) {
    case SR3DsceneModel::TYPE_MESH:  // A mesh model is one part.
        if (const SR3Dmesh* mesh = poolMesh(model)) {
            soup.reserve(floatsOf(*mesh));
            triangleMesh2(*mesh, m, soup);
            list.push_back(convertToCorkMesh(std::move(soup), yOffset, yScale));
        }
        return;
    case SR3DsceneModel::TYPE_GROUP:
        if (model.weldedGroup) {  // A welded group is one part of all its meshes.
            size_t floats = 0;
            for (const SR3DsceneModel& child : model.children)
                if (const SR3Dmesh* mesh = poolMesh(child))
                    floats += floatsOf(*mesh);
            soup.reserve(floats);
            for (const SR3DsceneModel& child : model.children)
                if (const SR3Dmesh* mesh = poolMesh(child))
                    triangleMesh2(*mesh, child.modelMatrix * m, soup);
            list.push_back(convertToCorkMesh(std::move(soup), yOffset, yScale));
        } else {  // A loose group's children are parts of their own.
            for (SR3DsceneModel& child : model.children)
                createCorkMeshes(child, pool, m, list, yOffset, yScale);
        }
        return;
    case SR3DsceneModel::TYPE_TEXT: {  // A text model's letters are one part.
        size_t floats = 0;
        for (const SR3Dmesh& letter : model.text.letters)
            floats += floatsOf(letter);
        soup.reserve(floats);
        for (const SR3Dmesh& letter : model.text.letters)
            triangleMesh2(letter, m, soup);
        list.push_back(convertToCorkMesh(std::move(soup), yOffset, yScale));
        return;
    }
    default:
        return;
    }
}

CorkTriMeshHolder SR3DmergeTriangles::convertToCorkMesh(std::vector<float> soup, float yOffset, float yScale)
{
    // The soup is welded into an indexed mesh without degenerate triangles; a closed surface has
    // about half as many vertices as triangles.
    std::vector<float> vertices;
    vertices.reserve(soup.size() / 6 + 3);
    std::vector<uint32_t> welded, kept;
    SR3DrepairMesh::createIndicesFromTriangles(soup, vertices, welded, kWeldTolerance);
    soup = {};
    SR3DrepairMesh::removeDegenerateTriangles(welded, kept);
    // Open or shared edges are not counted here: the kit checks the surface itself and says which
    // operand is not closed or not manifold when it fails.
    // The kit's mesh, with the nudge applied to y.
    CorkTriMeshHolder record(allocCorkTriMesh(uint32_t(kept.size() / 3), uint32_t(vertices.size() / 3)));
    std::copy(kept.begin(), kept.end(), record.get().triangles);
    float* out = record.get().vertices;
    for (size_t v = 0; v + 2 < vertices.size(); v += 3) {
        out[v] = vertices[v];
        out[v + 1] = float(double(vertices[v + 1]) * double(yScale) + double(yOffset));
        out[v + 2] = vertices[v + 2];
    }
    return record;
}

CorkTriMeshHolder SR3DmergeTriangles::booleanPair(const CorkTriMesh& first, const CorkTriMesh& second, int operation,
                                                  std::string* failure)
{
    CorkTriMeshHolder result;
    try {
        switch (operation) {
        case 0: computeUnion(first, second, result.reset()); break;
        case 1: computeDifference(first, second, result.reset()); break;
        case 2: computeDifference(second, first, result.reset()); break;
        case 3: computeIntersection(first, second, result.reset()); break;
        default: break;
        }
    } catch (const std::exception& e) {
        SDL_Log("Boolean operation failed");
        SDL_Log("%s", e.what());
        if (failure)
            *failure = e.what();
        return {};
    }
    return result;
}

bool SR3DmergeTriangles::convertCorktoSR3Dmesh(const CorkTriMesh& record, SR3DmeshPool* pool, uint32_t colour)
{
    if (record.n_triangles == 0 || !pool)
        return false;
    SR3Dmesh mesh("BOOLEAN", SR3Dmesh::ID_BOOLEAN, colour);
    mesh.verts.reserve(size_t(record.n_triangles) * 3);
    mesh.indices.reserve(size_t(record.n_triangles) * 3);
    for (size_t k = 0; k < size_t(record.n_triangles) * 3; ++k) {
        const uint32_t v = record.triangles[k];
        if (v >= record.n_vertices) {
            SDL_Log("Boolean result names a vertex it does not have");
            return false;
        }
        mesh.addVert(record.vertices[3 * v], record.vertices[3 * v + 1], record.vertices[3 * v + 2]);
        mesh.indices.push_back(uint32_t(k));
    }
    mesh.drawCount = uint32_t(mesh.indices.size());
    mesh.calcNormals();
    mesh.box.bboxFromVerts(mesh.verts);
    mesh.primType = IW_GX_TRI_LIST;
    mesh.welded = false;
    // Every index names its own corner, so the last is the largest: the pool need not look at each.
    const uint32_t largest = uint32_t(mesh.indices.size() - 1);
    return pool->appendMesh(std::move(mesh), nullptr, largest);
}

void SR3DmergeTriangles::model2corktrimesh(const std::vector<CIwFVec3>& vertices,
                                           const std::vector<uint32_t>& indices, CorkTriMeshHolder& record)
{
    CorkTriMeshHolder filled(allocCorkTriMesh(uint32_t(indices.size() / 3), uint32_t(vertices.size())));
    std::copy(indices.begin(), indices.begin() + std::ptrdiff_t(indices.size() / 3 * 3), filled.get().triangles);
    for (size_t v = 0; v < vertices.size(); ++v) {
        filled.get().vertices[3 * v] = vertices[v].x;
        filled.get().vertices[3 * v + 1] = vertices[v].y;
        filled.get().vertices[3 * v + 2] = vertices[v].z;
    }
    record = std::move(filled);
}
