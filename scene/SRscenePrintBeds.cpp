// Print beds of a scene: packing gives every top-level model a bed and a print placement, and the
// bed check tells whether the models of one bed fit the printer's volume. The volume is the bed
// grid's (set from the chosen printer), less the scene's margin and the brim of the active print
// settings on round beds. The checks only return message keys; print mode shows them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <SDL.h>

#include "model/BoxUtil.h"
#include "model/SR3Dmesh.h"
#include "model/SR3DsceneModel.h"
#include "printing/PrintBedButtonThumbnail.h"
#include "scene/ISceneScreen.h"
#include "scene/SRscene.h"
#include "scene/grid3d.h"

namespace {

// A point this far under the bed counts as below it; less is rounding.
constexpr float kBelowBed = -0.01f;
// The side of a bed's picture on its tile, and room for its PNG however it compresses.
constexpr int kBedThumbnailSide = 256;
constexpr size_t kBedThumbnailBytes = 512000;

// The box of a model's vertices placed by `placement` (the model's own transform already composed
// with its parents'), so that a model is checked where it is printed.
bbox3d placedBox(SR3DsceneModel& model, SR3DmeshPool* pool, const CIwFMat& placement)
{
    bbox3d out;
    const auto addMesh = [&](const SR3Dmesh& mesh) {
        if (mesh.verts.empty())
            return;
        boxutil::grow(out, boxutil::placedBounds(mesh.verts, placement));
    };
    if (model.hasMesh() && pool && size_t(model.meshIndex) < pool->meshList.size())
        addMesh(pool->meshList[size_t(model.meshIndex)]);
    else if (model.isText())
        for (const SR3Dmesh& letter : model.text.letters)
            addMesh(letter);
    else if (model.isGroup())
        for (SR3DsceneModel& child : model.children)
            child.calcBBoxFromTVerts(pool, out, placement);
    return out;
}

}  // namespace

float SRscene::printableRadius()
{
    if (!grid)
        return 0.0f;
    return grid->size.x - bedMargin - (screen ? screen->getBrimWidth() : 0.0f);
}

bool SRscene::footprintOnBed(const bbox3d& box, float radius)
{
    if (!grid)
        return true;
    if (grid->isRound())
        return radius <= printableRadius();
    const float halfWidth = grid->size.x * 0.5f;
    const float halfDepth = grid->size.y * 0.5f;
    return box.min.x >= -halfWidth && box.max.x <= halfWidth && box.min.z >= -halfDepth && box.max.z <= halfDepth;
}

unsigned SRscene::packModelsInToBeds()
{
    // Print mode prints the document, not a running stretch's preview halves.
    finishStretch();
    std::vector<SR3DsceneModel>& list = models.models;
    for (SR3DsceneModel& model : list)
        if (model.isShown())
            model.bedIndex = -1;

    int32_t beds = 0;
    for (SR3DsceneModel& model : list) {
        if (!model.isShown() || model.bedIndex >= 0)
            continue;
        model.bedIndex = beds++;
        if (model.isGroup() && !model.snapPoints.empty()) {
            // A model kit prints as it was put together: the models mated to the kit's connectors
            // go on its bed, placed so that their connectors meet the kit's.
            for (snapPoint& point : model.snapPoints) {
                if (point.partnerId.empty())
                    continue;
                SR3DsceneModel* found = nullptr;
                snapPoint* foundPoint = nullptr;
                std::string id = point.partnerId;
                if (models.findSnapObjects(id, found, foundPoint, false) < 0 || !found || !foundPoint
                    || found == &model || foundPoint->kind != snapPoint::KIND_WELD)
                    continue;
                found->bedIndex = model.bedIndex;
                // Relative to the kit's print placement, so that both are printed together.
                found->printMatrix =
                    models.snapChildToParent(&model, &point, found, foundPoint, model.modelMatrix) * model.printMatrix;
            }
            continue;
        }
        model.printMatrix = model.modelMatrix;
        bbox3d exact;
        model.calcBBoxFromTVerts(pool, exact, CIwFMat::g_Identity);
        float radius = 0.0f;
        model.getRadiusFromTVerts(pool, CIwFMat::g_Identity, { 0, 0, 0 }, radius);
        // A model that would not fit where it stands is printed centred on the bed, standing on it.
        if (!boxutil::isEmpty(exact) && !footprintOnBed(exact, radius))
            model.printMatrix.t -= { (exact.min.x + exact.max.x) * 0.5f, exact.min.y, (exact.min.z + exact.max.z) * 0.5f };
    }

    // A model that opened a bed and was then taken onto a kit's bed leaves its bed empty; later
    // beds move down so that every bed has a model to print.
    std::vector<int32_t> renumbered(size_t(beds), -1);
    for (const SR3DsceneModel& model : list)
        if (model.isShown() && model.bedIndex >= 0)
            renumbered[size_t(model.bedIndex)] = 0;
    int32_t used = 0;
    for (int32_t& bed : renumbered)
        if (bed == 0)
            bed = used++;
    for (SR3DsceneModel& model : list)
        if (model.isShown() && model.bedIndex >= 0)
            model.bedIndex = renumbered[size_t(model.bedIndex)];
    return unsigned(used);
}

bool SRscene::areModelsInsideBed(std::string& message, unsigned bed)
{
    int insideCount = 0;
    int checked = 0;
    for (SR3DsceneModel& model : models.models) {
        if (!model.isShown() || model.bedIndex != int32_t(bed))
            continue;
        CIwFMat identity;
        checkModelInsideBed(model, identity, insideCount, 0, message);
        ++checked;
        // A model that cannot be printed at all ends the walk: resizing would not help.
        if (insideCount < 0)
            return false;
    }
    if (insideCount >= checked)
        return true;
    message = "pleaseResize";
    return false;
}

void SRscene::checkModelInsideBed(SR3DsceneModel& model, CIwFMat& parent, int& insideCount, int depth,
                                  std::string& message)
{
    CIwFMat placement = (depth == 0 ? model.printMatrix : model.modelMatrix) * parent;
    unsigned status = 0;
    message = isBoundingBoxInsideBed(placedBox(model, pool, placement), status);
    // On a round bed a box reaching past the rim may still hold a model that fits: its corners lie
    // outside the circle before its vertices do. The vertices decide.
    if (status == 1 && grid && grid->isRound()) {
        message.clear();
        status = 0;
        if (model.hasMesh() && pool && size_t(model.meshIndex) < pool->meshList.size()) {
            status = checkMeshVertsOnBed(pool->meshList[size_t(model.meshIndex)], placement, message);
        } else if (model.isText()) {
            for (SR3Dmesh& letter : model.text.letters) {
                status = checkMeshVertsOnBed(letter, placement, message);
                if (status != 0)
                    break;
            }
        } else if (model.isGroup()) {
            std::string childMessage;
            for (SR3DsceneModel& child : model.children) {
                if (!childMessage.empty())
                    break;
                if (child.isShown())
                    checkModelInsideBed(child, placement, insideCount, depth + 1, childMessage);
            }
            if (!childMessage.empty()) {
                status = 1;
                if (message.empty())
                    message = childMessage;
            }
        }
    }
    model.bedStatus = int32_t(status);
    if (status == 2)
        insideCount = -1;
    else if (depth == 0 && status == 0 && insideCount >= 0)
        ++insideCount;
}

std::string SRscene::isBoundingBoxInsideBed(bbox3d box, unsigned& status)
{
    status = 0;
    if (!grid || boxutil::isEmpty(box))
        return {};
    const CIwFVec3& size = grid->size;
    if (box.min.y < kBelowBed || box.max.y > size.z) {
        status = 1;
        return "outside_print_bed_area";
    }
    if (!grid->isRound()) {
        if (!footprintOnBed(box, 0.0f)) {
            status = 1;
            return "outside_print_bed_area";
        }
        return {};
    }
    const float radius = printableRadius();
    for (int corner : { 0, 1, 4, 5 }) {
        CIwFVec3 c = box.corner(corner);
        if (std::hypot(c.x, c.z) > radius) {
            status = 1;
            return "outside_print_bed_area";
        }
    }
    return {};
}

unsigned SRscene::checkMeshVertsOnBed(SR3Dmesh& mesh, CIwFMat& transform, std::string& message)
{
    if (!grid)
        return 0;
    const float radius = printableRadius();
    const float height = grid->size.z;
    bool tooHigh = false;
    for (const CIwFVec3& v : mesh.verts) {
        const CIwFVec3 w = transform.TransformVec(v);
        if (w.y < kBelowBed) {
            message = "below_print_bed";
            return 2;
        }
        if (w.y > height) {
            message = "above_print_area";
            tooHigh = true;
            continue;
        }
        if (std::hypot(w.x, w.z) > radius) {
            message = "outside_print_bed_area";
            return 1;
        }
    }
    return tooHigh ? 2 : 0;
}

bool SRscene::renderBedThumbnail(PrintBedButtonThumbnail& thumbnail, unsigned bed)
{
    std::vector<unsigned char> buffer(kBedThumbnailBytes, 0);
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    if (!out) {
        thumbnail.OpenFromBuffer(nullptr, 0);
        return false;
    }
    // Only the bed's models, placed as they are printed, framed on a clear ground: the tile that
    // shows the picture lays it on the theme's ground, whichever theme is chosen meanwhile.
    const bool wasPrintMode = printMode;
    printMode = true;
    renderThumbnail(out, kBedThumbnailSide, kBedThumbnailSide, false, true, bed, 0, 0, 0, 0);
    printMode = wasPrintMode;
    SDL_RWclose(out);
    return thumbnail.OpenFromBuffer(buffer.data(), int(buffer.size())) && thumbnail.Upload() != 0;
}
