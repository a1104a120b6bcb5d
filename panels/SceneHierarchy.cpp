/*
 * Fills a selection list with one row per mesh of a pool and highlights the row that belongs to
 * the selected model. init has to find the list first, since the rebuild and the selection both
 * return without it. The rebuild stores each row's name at its mesh's position, and
 * followSelection looks a model's mesh index up there, so its result is only as current as the
 * last rebuild.
 */
#include "panels/SceneHierarchy.h"

#include <SDL_log.h>

#include <cstdint>

#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"

namespace {

// The first mesh of a model: its own, or the first found depth-first among its children.
int firstMeshOf(const SR3DsceneModel& model)
{
    if (model.hasMesh())
        return model.meshIndex;
    for (const SR3DsceneModel& child : model.children) {
        // Skips the child's whole subtree; the model passed in is not checked, so the caller tests
        // its flag.
        if (child.deleted)
            continue;
        const int found = firstMeshOf(child);
        if (found >= 0)
            return found;
    }
    return -1;
}

}  // namespace

void SceneHierarchy::init(sui::WidgetsMap& widgets, SRscene**)
{
    rowTemplate = widgets.findWidget<sui::Container>("objectContainer");
    list = widgets.findWidget<sui::SelectionList>("sceneHierarchyPanelBase");
    if (!rowTemplate || !list)
        SDL_Log("The mesh list lacks its row template or its list");
}

void SceneHierarchy::UpdateObjects(SR3DmeshPool& pool, void* data)
{
    // Never reset: row numbers keep growing from one rebuild to the next.
    static int32_t counter = 0;
    auto* self = static_cast<SceneHierarchy*>(data);
    if (!self || !self->list)
        return;
    self->list->removeChildren();
    self->list->selectedItem.reset();
    // Old names go with their rows: three meshes named a0 to a2 become a3 to a5 on the next
    // rebuild.
    self->rowNames.clear();
    for (const SR3Dmesh& mesh : pool.meshList) {
        std::shared_ptr<sui::Widget> row = self->rowTemplate ? self->rowTemplate->clone() : nullptr;
        auto* container = dynamic_cast<sui::Container*>(row.get());
        auto* label = container ? dynamic_cast<sui::TextLabel*>(container->findWidgetByName("label").get()) : nullptr;
        const std::string number = std::to_string(counter);
        if (label) {
            label->setText(mesh.name + number);
            label->name = "a" + number;
        }
        if (row) {
            row->name = "a" + number;
            self->list->addChild(row);
        }
        // Stored even when no row was made, so that positions still match mesh indices.
        self->rowNames.push_back("a" + number);
        ++counter;
    }
    sui::engine().update();
}

void SceneHierarchy::followSelection(const SR3DsceneModelGroup& models)
{
    if (!list)
        return;
    int mesh = -1;
    for (const SR3DsceneModel& model : models.models) {
        // A selected model without a mesh leaves the index negative, and the search moves on.
        if (model.selected && !model.deleted && (mesh = firstMeshOf(model)) >= 0)
            break;
    }
    // With three names, index 3 fails here and clears the selection instead of reading past the
    // end.
    if (mesh >= 0 && static_cast<size_t>(mesh) < rowNames.size()) {
        list->selectItem(rowNames[static_cast<size_t>(mesh)].c_str(), false);
        return;
    }
    list->selectItem(nullptr, false);
}
