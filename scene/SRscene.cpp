#include "scene/SRscene.h"

#include <string>

#include <SDL.h>

#include "core/strutil.h"
#include "graphics/AlertSink.h"
#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "graphics/gl.h"
#include "model/BoxUtil.h"
#include "model/ModelFlags.h"
#include "model/SR3Dmesh.h"
#include "scene/ISceneScreen.h"
#include "scene/gizmo.h"
#include "scene/grid3d.h"
#include "sui/Engine.h"
#include "sui/Lang.h"

SRscene::SRscene(short id, ISceneScreen* mainScreen, SRautoshape& handleShapes) : sceneId(id), stretchGeometry(handleShapes), editBox(handleShapes)
{
    init(nullptr, nullptr, nullptr, mainScreen);
    models.name = id == 0 ? std::string("Scene") : "Edit mode " + std::to_string(id);
}

// The scene's meshes stay in the pool: the 3D view removes the ones no other scene uses.
SRscene::~SRscene() = default;

void SRscene::init(SR3DmeshPool* meshes, grid3d* bedGrid, gizmo* axes, ISceneScreen* mainScreen)
{
    pool = meshes;
    grid = bedGrid;
    axisGizmo = axes;
    screen = mainScreen;

    // Camera
    pitch = 0.8f;
    yaw = roll = 0.0f;
    cameraOffset = CIwFVec2(0, 0);
    cameraDistance = kDefaultDistance;
    pan = CIwFVec3();
    for (int32_t& v : viewport)
        v = 0;
    viewMatrix.SetIdentity();
    panMatrix.SetIdentity();
    viewCode = 0;
    zoomPercent = 0;

    // Materials; packed colours are 0xBBGGRR.
    modelMaterial = std::make_shared<CIwMaterial>();
    modelMaterial->SetColAmbient(0x406040u);
    modelMaterial->SetColDiffuse(0x406040u);
    modelMaterial->SetColEmissive(0x101010u);
    modelMaterial->SetColSpecular(0x101010u);
    modelMaterial->SetShininess(0.0f);
    drawMaterial = std::make_shared<CIwMaterial>();
    drawMaterial->SetColAmbient(0u);
    drawMaterial->SetColDiffuse(0u);
    drawMaterial->SetColEmissive(0u);
    drawMaterial->SetColSpecular(0u);
    drawMaterial->SetShininess(0.0f);
    snapMaterial = std::make_shared<CIwMaterial>();
    environmentMaterial = std::make_shared<CIwMaterial>();
    environmentMaterial->SetColAmbient(0xffffffu);
    environmentTexture.reset();

    // Display
    wireframeShown = false;
    solidShown = true;
    orthographic = false;
    snapsHidden = false;
    keyGridSnap = true;
    bedMargin = 3.0f;

    // Gesture
    touchReady = dragReady = true;
    placing = draggingModels = rotatingView = hoverIsRotateHandle = copyMade = false;
    editHandle = 0;
    tweenState = 0;
    dragAccum = dragSnapped = dragBase = CIwFVec3();
    shiftHeld = false;

    createColour = 0xfffca01f;
    lineColour = 0xff8c7c16;
    sculptMesh = -1;
    brushRadius = 10.0f;
    brushStrength = 0.01f;
    brushMirrored = false;
    pasteOffset = CIwFVec3(10, 0, 10);
    useEngineFont = true;
    tool = TOOL_SELECT;
    editMode = 1;
    splitPlane = std::make_unique<SplitPlaneDisplayObject>();

    models.name = "SceneModelGroup";
}

void SRscene::setViewport(int x, int y, int width, int height)
{
    const bool resized = width != viewport[2] || height != viewport[3];
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    // A fitted view keeps showing the same part of the scene when the view changes size.
    const int side = std::min(width, height);
    if (zoomPercent == -1 && resized && side > 0)
        cameraDistance = fitDistance / float(side);
    // A framing asked for before the view had a size takes effect with the first size.
    if (side > 0 && !boxutil::isEmpty(pendingFrame))
        applyFrame(pendingFrame, 0);
}

void SRscene::getViewport(int& x, int& y, int& width, int& height)
{
    GLint v[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, v);
    x = v[0];
    y = v[1];
    width = v[2];
    height = v[3];
}

void SRscene::eraseModelMeshesList(const SR3DsceneModel& model, std::vector<unsigned int>& flags, unsigned int bit)
{
    if (model.meshIndex >= 0 && size_t(model.meshIndex) < flags.size())
        flags[size_t(model.meshIndex)] |= bit;
    for (const SR3DsceneModel& child : model.children)
        eraseModelMeshesList(child, flags, bit);
}

void SRscene::clearModelsList(std::vector<unsigned int>& flags, unsigned int bit)
{
    for (const SR3DsceneModel& model : models.models)
        eraseModelMeshesList(model, flags, bit);
}

int SRscene::showErrorDialog(const std::string& key)
{
    if (sui::Engine::running()) {
        sui::Engine& engine = sui::engine();
        const char* text = engine.lang ? engine.lang->c_key(key.c_str()) : key.c_str();
        return engine.showMessageBox(32, text, nullptr);
    }
    // Off-screen work without a UI engine (conversions, tests) still reports through the alerts.
    return gfx::AlertSink::show(gfx::AlertKind::Information, "", key);
}

int SRscene::showFileError(const std::string& key, const std::string& fileName, const std::string& reasonKey)
{
    std::string text, reason;
    if (sui::Engine::translate(text, key)) {
        if (!sui::Engine::translate(reason, reasonKey))
            reason = reasonKey;
        strutil::replaceAll(text, "%1", fileName);
        strutil::replaceAll(text, "%2", reason);
    } else {
        text = key + " " + fileName + ": " + reasonKey;
    }
    SDL_Log("%s", text.c_str());
    if (sui::Engine::running())
        return sui::engine().showMessageBox(32, text.c_str(), nullptr);
    return gfx::AlertSink::show(gfx::AlertKind::Information, "", text);
}

void SRscene::editBoxSelectModel(SR3DsceneModel& model)
{
    editBox.setToModel(model);
    // The box's model by index too: the size, rotation and scale read for the selection come
    // from it, and would otherwise be the previously selected model's.
    const SR3DsceneModel* first = models.models.data();
    if (&model >= first && &model < first + models.models.size())
        editBox.modelIndex = int(&model - first);
    updateAlignButton();
}

void SRscene::editBoxSelectSelection(bool reset)
{
    editBox.setBox(models, reset);
    updateAlignButton();
}

void SRscene::refreshEditBoxFrame()
{
    editBox.modelIndex = models.getSelectedModel();
    editBox.singleModel = editBox.modelIndex >= 0;
    editBox.scaledBox = editBox.singleModel ? models.models[size_t(editBox.modelIndex)].getScaleBox()
                                            : models.getBBoxSelection();
}

void SRscene::updateAlignButton()
{
    if (screen)
        screen->enableAlignTools(editBox.selectedCount > 1);
    if (editBox.selectedCount < 2 && editBox.tool == editBox3D::ALIGN)
        cancelEditTools();
}

void SRscene::cancelEditTools()
{
    editBox.tool = editBox3D::SELECT;
    endTool();
    editBox.selectedCount = 0;
    if (screen)
        screen->enableAlignTools(false);
}

void SRscene::scaleSelections(CIwFVec3 scale, CIwFVec3 centre, bool absolute)
{
    undoHistory.logUndoMatrices(models);
    models.scaleSelections(scale, centre, pool, absolute);
    undoHistory.postLogUndoMatrices(models);
    editBox.matrix.m[0][0] = scale.x;
    editBox.matrix.m[1][1] = scale.y;
    editBox.matrix.m[2][2] = scale.z;
}


CIwFVec3 SRscene::bedSize() const { return grid ? grid->size : CIwFVec3(); }

void SRscene::importModelsToScene(SR3DmeshPool* from, unsigned first, unsigned last,
                                  std::vector<snapPoint>& snapPoints, unsigned snapFirst, unsigned snapLast,
                                  float scale, bool stack, bool noFootprint, bool keepPosition, bool atPointer,
                                  bool recordUndo)
{
    // Placed at the pointer, or under the view's centre.
    CIwFVec3 shift;
    if (!keepPosition) {
        shift = atPointer ? dropPoint : importShift();
        placing = placing || atPointer;
    }
    addImportGroup(makeImportGroup(from, first, last, createColour, scale, shift, noFootprint), from, snapPoints,
                   snapFirst, snapLast, stack, recordUndo, atPointer);
}

SR3DsceneModel SRscene::makeImportGroup(SR3DmeshPool* from, unsigned first, unsigned last, unsigned colour,
                                        float scale, const CIwFVec3& shift, bool noFootprint)
{
    // One new group over the meshes, uniformly scaled.
    SR3DsceneModel group;
    group.newGroup(from, -1, first, last, colour, !noFootprint, false);
    group.modelMatrix.m[0][0] = scale;
    group.modelMatrix.m[1][1] = scale;
    group.modelMatrix.m[2][2] = scale;
    if (shift.x != 0.0f || shift.y != 0.0f || shift.z != 0.0f)
        group.Translate(shift);
    // Footprint, seen from above as it stands.
    if (!noFootprint)
        group.createFootPrint(from);
    return group;
}

void SRscene::addImportGroup(SR3DsceneModel group, SR3DmeshPool* from, std::vector<snapPoint>& snapPoints,
                             unsigned snapFirst, unsigned snapLast, bool stack, bool recordUndo, bool atPointer)
{
    models.clearSelections();
    // Stacked on what lies below.
    if (stack)
        group.stackGroup();
    group.colour = lineColour;
    // Connectors; the "up" marker orients the whole group instead of being attached.
    const unsigned end = std::min<unsigned>(snapLast, unsigned(snapPoints.size()));
    for (unsigned i = snapFirst; i < end; ++i) {
        snapPoint& point = snapPoints[i];
        if (point.kind == snapPoint::KIND_UP) {
            group.modelMatrix = point.frame.asMatrix().inverse();
            continue;
        }
        group.snapPoints.push_back(point);
        ModelFlags::setMarker(group, point.kind, true);
    }
    if (snapFirst < end)
        ModelFlags::setConnector(group, true);
    group.calcBounds(from, CIwFMat::g_Identity);
    // The new group is selected and joins the model list.
    group.selected = 1;
    if (!models.append(std::move(group))) {
        showErrorDialog("NoMemory");
        return;
    }
    // The edit box frames it.
    editBoxSelectModel(models.models.back());
    // A model placed at the pointer keeps its record open until the pointer is released.
    if (recordUndo) {
        undoHistory.working.start(undoredo::CREATE, models, CIwFVec3());
        if (!atPointer)
            undoHistory.logUndo(models);
    }
    // Panels listing the models refresh.
    if (screen)
        screen->notifyObjectsListChange();
}

bool SRscene::appendModels(SR3DmeshPool* from, unsigned int first, bool stack, bool atPointer, bool recordUndo)
{
    if (!from || first >= from->meshList.size())
        return true;
    const size_t before = models.models.size();
    std::vector<snapPoint> none;
    importModelsToScene(from, first, unsigned(from->meshList.size()), none, 0, 0, 1.0f, stack, false, false,
                        atPointer, recordUndo);
    // What an import made is brought into view; a model placed at the pointer is already there.
    if (!atPointer)
        frameModels(before);
    return models.models.size() > before;
}
