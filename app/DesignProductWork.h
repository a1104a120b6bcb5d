#pragma once

#include <functional>
#include <string>

#include "core/file_types.h"
#include "shapes/TrazioFileImport.h"

class IShapeScene;

// Making the product of a 2D design (extrusion, cookie cutter, stencil, boxes, pendant) takes
// from a moment to most of a minute: the drawing is read and the solid built on a worker, with
// the progress shown, and the finished solid joins the scene on the main thread.
namespace designwork {

enum class Outcome {
    Added,      // the product is in the scene
    Failed,     // the file gave no product; the scene is unchanged
    Cancelled,  // the user stopped the wait; the scene is unchanged
};

struct Request {
    TrazioFileImport::SFTYPE kind { TrazioFileImport::SF_EXTRUDE };
    file_types::FileType type { file_types::FT_SVG };
    std::string path;
    bool rescale { true };
    bool stack { true };
    bool place { false };
};

// `scene` is read for the colour and bed size when the work starts; `target` gives the scene to
// add the product to once the work is done (null when it has gone meanwhile: nothing is added).
// On Failed, `failureKey` (when given) receives the message key that tells the user why.
Outcome make(IShapeScene& scene, const Request& request, const std::function<IShapeScene*()>& target,
             std::string* failureKey = nullptr);

}  // namespace designwork
