#pragma once

#include <string>

#include "core/CIwFVec3.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"

// What the shape builders and the design import need of an open scene: the shared mesh pool they
// write into, the root model list they append to, the colour new models take, the bed size that
// callers pass as the fitting limit, and the scene's own ways of adding a fresh range of pool
// meshes as a model and of telling the user about a failure. The scene document implements it.
class IShapeScene {
public:
    virtual ~IShapeScene() = default;

    virtual SR3DmeshPool* meshPool() = 0;
    virtual SR3DsceneModelGroup& rootModels() = 0;
    // Packed ARGB; every new primitive, import and lithophane takes it.
    virtual unsigned int currentColour() const = 0;
    virtual CIwFVec3 bedSize() const = 0;

    // Makes one selected group model of the pool meshes from `first` to the end of the pool (other
    // selections cleared; children stacked when `stack`; dropped at the scene's drop point when
    // `place`, else under the view's centre; an undo record "ur_create" when `undo`). Nothing
    // happens when `first` is not below the pool's mesh count. On failure the scene shows
    // "NoMemory" itself and the answer is false.
    virtual bool appendModels(SR3DmeshPool* pool, unsigned int first, bool stack, bool place, bool undo) = 0;

    // Shows the translated message of `key` in a one-button message box.
    virtual void showMessage(const std::string& key) = 0;
};
