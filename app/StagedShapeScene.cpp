/*
 * Buffers a builder's meshes, models, append requests and messages, then replays them into a real
 * scene. Building fills the private pool and lists; applyTo then moves meshes first, because
 * models and appends refer to them by index, and shows the messages last. For a failed build,
 * tellMessagesIn replays the messages alone.
 */
#include "app/StagedShapeScene.h"

#include <SDL.h>

#include <utility>

namespace {

// Pool indices of a staged model tree become indices of the real pool, whose meshes the staged
// ones follow from `offset` on.
void moveMeshIndices(SR3DsceneModel& model, int32_t offset)
{
    if (model.modelType == SR3DsceneModel::TYPE_MESH && model.meshIndex >= 0)
        model.meshIndex += offset;
    for (SR3DsceneModel& child : model.children)
        moveMeshIndices(child, offset);
}

}  // namespace

StagedShapeScene::StagedShapeScene(IShapeScene& target) : colour(target.currentColour()), bed(target.bedSize()) {}

bool StagedShapeScene::appendModels(SR3DmeshPool* from, unsigned int first, bool stack, bool place, bool undo)
{
    // An append from another pool, or one whose first index has no mesh behind it, is dropped, yet
    // the builder still gets true.
    if (from == &pool && first < pool.meshList.size())
        appends.push_back({ first, stack, place, undo });
    return true;
}

bool StagedShapeScene::applyTo(IShapeScene& target)
{
    SR3DmeshPool* real = target.meshPool();
    if (!real)
        return false;
    // Taken before any mesh joins, this is both the index shift and the length to roll back to:
    // with 5 real meshes, staged index 2 becomes 7.
    const size_t offset = real->meshList.size();
    for (SR3Dmesh& mesh : pool.meshList) {
        if (!real->appendMesh(std::move(mesh))) {
            SDL_Log("The mesh pool refused a mesh of the finished solid");
            real->meshList.resize(offset);
            target.showMessage("NoMemory");
            return false;
        }
    }
    pool.meshList.clear();

    bool ok = true;
    SR3DsceneModelGroup& list = target.rootModels();
    if (!models.models.empty()) {
        for (SR3DsceneModel& model : models.models) {
            moveMeshIndices(model, static_cast<int32_t>(offset));
            // A model the builder left without a footprint gets one as it joins the scene.
            if (model.footprint.empty())
                model.createFootPrint(real);
            if (!list.append(model)) {
                target.showMessage("NoMemory");
                ok = false;
                break;
            }
        }
        list.calcBounds(false, nullptr);
    }
    // The call stands left of "&& ok" so that each recorded append still runs after an earlier
    // failure.
    for (const Append& a : appends)
        ok = target.appendModels(real, static_cast<unsigned int>(offset) + a.first, a.stack, a.place, a.undo) && ok;
    for (const std::string& key : messages)
        target.showMessage(key);
    return ok;
}

void StagedShapeScene::tellMessagesIn(IShapeScene& target)
{
    for (const std::string& key : messages)
        target.showMessage(key);
    // Cleared so that a second call shows nothing twice.
    messages.clear();
}
