// The scene's current editing tool, its hint card, the sculpt brush and the primitive shapes the tool
// bar adds.
#include <cmath>

#include "core/SR3DdirectionVector.h"
#include "core/strutil.h"
#include "scene/ISceneScreen.h"
#include "scene/SRscene.h"
#include "shapes/SR3Dshapes.h"

namespace {

// The names of tools 1 to 9; 7, the stretch in progress, is still the stretch tool.
constexpr const char* kToolNames[] = { "align", "mirror", "support", "sculpt", "knife",
                                       "stretch", "stretch", "dice", "boolean" };

}  // namespace

void SRscene::setTool(EDTOOLS newTool, bool finishStretching)
{
    if (newTool == TOOL_SELECT && screen)
        screen->setDefaultTool();
    if (tool == newTool)
        return;
    if (tool == TOOL_STRETCHING && finishStretching)
        stretch(false);
    tool = newTool;
    // The hint card of the chosen tool, when the user wants them; any other choice removes a card.
    if (screen) {
        const char* name = getToolName();
        if (name && screen->showToolInfoNotification(name))
            return;
        screen->hideToolInfoNotification();
    }
}

void SRscene::endTool()
{
    if (screen)
        screen->setDefaultTool();
    if (tool != TOOL_SELECT) {
        tool = TOOL_SELECT;
        if (screen)
            screen->hideToolInfoNotification();
    }
}

const char* SRscene::getToolName() const
{
    if (tool < TOOL_ALIGN || tool > TOOL_BOOLEAN)
        return nullptr;
    return kToolNames[tool - 1];
}

bool SRscene::finishStretch()
{
    if (tool != TOOL_STRETCHING)
        return false;
    stretch(false);
    return true;
}

// ---- sculpting ----

bool SRscene::setBrushRadius(float radius)
{
    // A brush without extent moves nothing, and the strength derived from it would divide by zero.
    if (!(radius > 0.0f) || !std::isfinite(radius))
        return false;
    brushRadius = radius;
    return true;
}

void SRscene::sculptStart(unsigned)
{
    if (touchRecord.modelKind == SR3DsceneModel::TYPE_TEXT)
        return;
    if (!pool || touchRecord.partIndex >= pool->meshList.size())
        return;
    // A creation step left open by duplicate is its own step, not part of the stroke.
    closeOpenRecord();
    sculptMesh = int32_t(touchRecord.partIndex);
    undoHistory.logSculpt(touchRecord.partIndex, unsigned(std::max(0, touchRecord.modelIndex)));
    sculptedVertices.assign(pool->meshList[touchRecord.partIndex].verts.size(), false);
    sculptIndices.clear();
}

void SRscene::sculpt(bool invert)
{
    if (sculptMesh < 0 || int32_t(touchRecord.partIndex) != sculptMesh || !touchRecord.hit() || draggingModels)
        return;
    if (!pool || size_t(sculptMesh) >= pool->meshList.size() || touchRecord.modelIndex < 0
        || size_t(touchRecord.modelIndex) >= models.models.size())
        return;
    // A brush without extent (or a broken strength) would move nothing or everything.
    if (!(brushRadius > 0.0f) || !std::isfinite(brushRadius) || !std::isfinite(brushStrength))
        return;
    SR3Dmesh& mesh = pool->meshList[size_t(sculptMesh)];
    const SR3DsceneModel& top = models.models[size_t(touchRecord.modelIndex)];
    // The face normal in the mesh's own frame, the brush on the touched triangle's centre.
    SR3DdirectionVector brush;
    brush.direction = top.modelMatrix.rotateVecNoScale(touchRecord.normal);
    brush.origin = (touchRecord.corners[0] + touchRecord.corners[1] + touchRecord.corners[2]) * (1.0f / 3.0f);
    const float strength = invert ? -brushStrength : brushStrength;
    mesh.magnet(brush, touchRecord.matrix, brushRadius, strength, false, sculptedVertices, sculptIndices,
                undoHistory.working.positions);
    if (brushMirrored) {
        // The same stroke mirrored across the model's middle in x.
        const float cx = top.box.centre().x;
        brush.origin.x = 2.0f * cx - brush.origin.x;
        brush.direction.x = -brush.direction.x;
        mesh.magnet(brush, touchRecord.matrix, brushRadius, strength, false, sculptedVertices, sculptIndices,
                    undoHistory.working.positions);
    }
}

void SRscene::sculptFinish()
{
    if (sculptMesh < 0 || int32_t(touchRecord.partIndex) != sculptMesh)
        return;
    if (pool && size_t(sculptMesh) < pool->meshList.size()) {
        SR3Dmesh& mesh = pool->meshList[size_t(sculptMesh)];
        if (!mesh.verts.empty())
            mesh.box.bboxFromVerts(mesh.verts);
        if (touchRecord.modelIndex >= 0 && size_t(touchRecord.modelIndex) < models.models.size())
            models.models[size_t(touchRecord.modelIndex)].calcBounds(pool, CIwFMat::g_Identity);
    }
    undoHistory.postLogSculpt(models, sculptIndices);
    sculptedVertices.clear();
    sculptIndices.clear();
    sculptMesh = -1;
}

// ---- primitive shapes ----

bool SRscene::addPrimitive(const std::string& buttonName)
{
    const unsigned c = createColour;
    const float third = 20.0f / 3.0f;
    SR3Dmesh mesh;
    if (buttonName == "cubeButton")
        mesh = SR3Dshapes::cuboid({ 0, 10, 0 }, { 10, 10, 10 }, 30, c, false);
    else if (buttonName == "coneButton")
        mesh = SR3Dshapes::cone({ 0, 0, 0 }, 10, 20, c, 0, 60, 60);
    else if (buttonName == "cylinderButton")
        mesh = SR3Dshapes::cylinder({ 0, 0, 0 }, 10, 20, c, 60);
    else if (buttonName == "domeButton")
        mesh = SR3Dshapes::sphere({ 0, 0, 0 }, 10, c, 0.5f, 30, 60, false);
    else if (buttonName == "pyramidButton")
        mesh = SR3Dshapes::pyramid({ 0, 0, 0 }, { 10, 20, 10 }, 30, c);
    else if (buttonName == "sphereButton")
        mesh = SR3Dshapes::sphere({ 0, 10, 0 }, 10, c, 0.0f, 60, 60, false);
    else if (buttonName == "tconeButton")
        mesh = SR3Dshapes::tcone({ 0, 0, 0 }, 10, third, 20, c, 60);
    else if (buttonName == "torusButton")
        mesh = SR3Dshapes::torus({ 0, third, 0 }, 20, third, c, 32, 60);
    else if (buttonName == "tubeButton")
        mesh = SR3Dshapes::tube({ 0, 0, 0 }, third, 10, 20, c, 60);
    else if (buttonName == "wedgeButton")
        mesh = SR3Dshapes::wedge({ 0, 0, 0 }, { 10, 10, 10 }, 30, c);
    else
        return false;
    addModel(mesh);
    return true;
}
