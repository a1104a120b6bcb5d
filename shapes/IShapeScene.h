#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "core/CIwFVec3.h"
#include "core/bbox3d.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"

// What the shape builders and the design import need of an open scene: the shared mesh pool they
// write into, the root model list they append to, the colour new models take, the bed size that
// callers pass as the fitting limit, and the scene's own ways of adding a fresh range of pool
// meshes as a model and of telling the user about a failure. The scene document implements it.
class CIwMaterial;
class CIwTexture;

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

    // The material the scene's models are displayed with; image imports load their texture into it.
    virtual CIwMaterial* displayMaterial() = 0;
    // Keeps an imported image's texture alive as long as the scene (or until the next one), since
    // the display material goes on pointing at it after the import returns.
    virtual void keepTexture(std::shared_ptr<CIwTexture> texture) = 0;

    // The uniform factor that fits the box on the bed: the smallest of the bed's extents over the
    // box's, per axis; above 1 when the box is smaller than the bed. A box with no extent on an
    // axis does not limit it; an empty box gives 1. Scenes with margins or round beds refine it.
    virtual float calcScalingFactor(bbox3d& box) { return fitOnBed(bedSize(), box); }

    // The same rule as calcScalingFactor, as a value that holds copies of what it needs: work on a
    // worker may apply it while the main thread goes on, and after the scene has gone.
    using BoxFitter = std::function<float(bbox3d&)>;
    virtual BoxFitter boxFitter()
    {
        return [bed = bedSize()](bbox3d& box) { return fitOnBed(bed, box); };
    }

    static float fitOnBed(const CIwFVec3& bed, const bbox3d& box)
    {
        if (box.max.x < box.min.x)
            return 1.0f;
        const CIwFVec3 extent = box.max - box.min;
        float factor = -1.0f;
        const float bedExtents[3] = { bed.x, bed.y, bed.z };
        const float boxExtents[3] = { extent.x, extent.y, extent.z };
        for (int axis = 0; axis < 3; ++axis)
            if (boxExtents[axis] > 0.0f) {
                const float f = bedExtents[axis] / boxExtents[axis];
                factor = factor < 0.0f ? f : std::min(factor, f);
            }
        return factor < 0.0f ? 1.0f : factor;
    }
};
