#include "printing/PrintBedInputs.h"

#include <SDL.h>

#include "core/LongWork.h"
#include "model/SR3DmergeTriangles.h"
#include "model/SR3DsceneModelGroup.h"

namespace {

// A copy must not keep the scene's display objects alive: a cancelled run ends on the worker,
// where nothing may be released that was made for drawing.
void dropDisplayObjects(SR3DsceneModel& model)
{
    model.displayObject.reset();
    for (SR3DsceneModel& child : model.children)
        dropDisplayObjects(child);
}

}  // namespace

PrintBedInputs::PrintBedInputs(const SR3DsceneModelGroup& models, const SR3DmeshPool& pool, unsigned beds)
    : m_parent(models.modelMatrix), m_models(beds), m_beds(beds)
{
    std::map<int32_t, int32_t> copied;
    for (const SR3DsceneModel& model : models.models) {
        if (!model.isShown() || model.bedIndex < 0 || static_cast<unsigned>(model.bedIndex) >= beds)
            continue;
        std::vector<SR3DsceneModel>& bed = m_models[static_cast<size_t>(model.bedIndex)];
        bed.push_back(model);
        dropDisplayObjects(bed.back());
        copyMeshes(bed.back(), pool, copied);
    }
}

void PrintBedInputs::copyMeshes(SR3DsceneModel& model, const SR3DmeshPool& pool, std::map<int32_t, int32_t>& copied)
{
    if (model.modelType == SR3DsceneModel::TYPE_MESH) {
        if (model.meshIndex < 0 || static_cast<size_t>(model.meshIndex) >= pool.meshList.size()) {
            model.meshIndex = -1;  // adds nothing, as in the scene
        } else {
            auto [at, added] = copied.try_emplace(model.meshIndex, static_cast<int32_t>(m_pool.meshList.size()));
            if (added)
                m_pool.meshList.push_back(pool.meshList[static_cast<size_t>(model.meshIndex)]);
            model.meshIndex = at->second;
        }
    }
    for (SR3DsceneModel& child : model.children)
        copyMeshes(child, pool, copied);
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
    auto inputs = std::make_shared<PrintBedInputs>(models, pool, beds);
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
