#include "printing/PrintBedInputs.h"

#include <SDL.h>

#include <exception>
#include <new>

#include "core/LongWork.h"
#include "model/SR3DmergeTriangles.h"
#include "model/SR3DsceneModelGroup.h"
#include "model/SceneModelsCopy.h"
#include "platform/MappedFile.h"

PrintBedInputs::PrintBedInputs(const SR3DsceneModelGroup& models, const SR3DmeshPool& pool, unsigned beds)
    : m_parent(models.modelMatrix), m_models(beds), m_beds(beds)
{
    std::vector<SR3DsceneModel*> copies;
    for (unsigned bed = 0; bed < beds; ++bed)
        for (const SR3DsceneModel& model : models.models)
            if (model.isShown() && model.bedIndex == static_cast<int32_t>(bed))
                m_models[bed].push_back(model);
    for (auto& bed : m_models)
        for (SR3DsceneModel& model : bed)
            copies.push_back(&model);
    // Flattening reads positions and triangles alone, and nothing hidden: on a model of millions
    // of triangles the normals, colours and wireframe would double what is copied on the way
    // from the click to the slicing engine.
    const SceneModelsCopy::Outcome copied = SceneModelsCopy::copyMeshes(copies, pool, m_pool, SceneModelsCopy::Models::Shown,
                                                                       SceneModelsCopy::Parts::Geometry);
    if (copied == SceneModelsCopy::Outcome::OutOfMemory)
        throw std::bad_alloc();
    if (copied == SceneModelsCopy::Outcome::MeshRefused)
        SDL_Log("A malformed mesh is left out of the print beds");
}

size_t PrintBedInputs::trianglesOf(const SR3DsceneModel& model) const
{
    size_t count = 0;
    if (model.modelType == SR3DsceneModel::TYPE_MESH && model.meshIndex >= 0)
        count += m_pool.meshList[static_cast<size_t>(model.meshIndex)].indices.size() / 3;
    else if (model.modelType == SR3DsceneModel::TYPE_TEXT)
        for (const SR3Dmesh& letter : model.text.letters)
            count += letter.indices.size() / 3;
    for (const SR3DsceneModel& child : model.children)
        count += trianglesOf(child);
    return count;
}

bool PrintBedInputs::gather(const BuildVolume& volume, float xOffset, float yOffset, const std::atomic<bool>* cancel,
                            std::atomic<float>* fraction)
{
    auto cancelled = [cancel] { return cancel && cancel->load(); };
    size_t total = 0;
    for (const auto& bed : m_models)
        for (const SR3DsceneModel& model : bed)
            total += trianglesOf(model);
    size_t done = 0;
    for (unsigned index = 0; index < m_models.size(); ++index) {
        Bed& out = m_beds[index];
        out.complete = true;
        // The bed's list is sized once for all its models: growing it model by model would copy
        // what the earlier ones gave again with each reallocation.
        size_t bedTriangles = 0;
        for (const SR3DsceneModel& model : m_models[index])
            bedTriangles += trianglesOf(model);
        try {
            out.triangles.reserve(bedTriangles * 12);
            // A million triangles are 48 MB touched for the first time: in small pages that is
            // twelve thousand faults, costing more than writing the triangles.
            platform::preferLargePages(out.triangles.data(), out.triangles.capacity() * sizeof(float));
        } catch (const std::exception&) {
            out.complete = false;
            continue;
        }
        // Model by model, so that Cancel is heard between them and the progress moves.
        for (SR3DsceneModel& model : m_models[index]) {
            if (cancelled())
                return false;
            if (!SR3DmergeTriangles::meshTriangles(model, &m_pool, m_parent, out.triangles, true, true, false, true,
                                                   index, 0, {})) {
                out.complete = false;
                break;
            }
            done += trianglesOf(model);
            if (fraction && total > 0)
                fraction->store(static_cast<float>(static_cast<double>(done) / static_cast<double>(total)));
        }
        if (!out.complete) {
            out.triangles = {};
            continue;
        }
        if (cancelled())
            return false;
        out.refusal = volume.refusal(out.triangles, xOffset, yOffset);
    }
    return !cancelled();
}

std::shared_ptr<PrintBedInputs> PrintBedInputs::gatherWithProgress(const SR3DsceneModelGroup& models,
                                                                   const SR3DmeshPool& pool, unsigned beds,
                                                                   const BuildVolume& volume, float xOffset,
                                                                   float yOffset, bool& cancelled)
{
    cancelled = false;
    std::shared_ptr<PrintBedInputs> inputs;
    try {
        inputs = std::make_shared<PrintBedInputs>(models, pool, beds);
    } catch (const std::bad_alloc&) {
        SDL_Log("Preparing the print beds failed: not enough memory to copy the models");
        return nullptr;
    }
    auto whole = std::make_shared<std::atomic<bool>>(false);
    const bool finished = LongWork::run("workPreparingBeds", "", [inputs, whole, volume, xOffset, yOffset](LongWork::State& state) {
        *whole = inputs->gather(volume, xOffset, yOffset, &state.cancelRequested, &state.fraction);
    });
    if (!finished) {
        SDL_Log("Preparing the print beds was cancelled");
        cancelled = true;
        return nullptr;
    }
    if (!*whole) {
        SDL_Log("Preparing the print beds failed");
        return nullptr;
    }
    return inputs;
}
