#pragma once

#include <string>
#include <vector>

#include "sui/Widget.h"

class SR3DmeshPool;
class SR3DsceneModelGroup;
class SRscene;

namespace sui {
class Container;
class SelectionList;
}  // namespace sui

// A list of the meshes of the mesh pool, one row per mesh labelled with its name, which can
// follow the selection of a scene's model list.
class SceneHierarchy {
public:
    // Finds the row template "objectContainer" (its child "label" takes the text) and the list
    // "sceneHierarchyPanelBase". The scene is not needed.
    void init(sui::WidgetsMap& widgets, SRscene** scene);

    // Rebuilds the list from the pool: one row per mesh in pool order, labelled with the mesh's
    // name followed by a running number that all calls share, and named "a" and that number.
    // Shaped as a callback: `data` is the SceneHierarchy.
    static void UpdateObjects(SR3DmeshPool& pool, void* data);

    // Selects the row of the mesh of the first selected model (the first mesh inside a selected
    // group); with nothing selected the list keeps no selection.
    void followSelection(const SR3DsceneModelGroup& models);

    sui::Container* rowTemplate { nullptr };
    sui::SelectionList* list { nullptr };

private:
    // The row names of the last rebuild, by mesh index.
    std::vector<std::string> rowNames;
};
