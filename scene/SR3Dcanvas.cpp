// The 3D view: the open scenes and their tabs, the frame with its picking pass and overlay, the
// save questions and the five-minute autosave.
#include "scene/SR3Dcanvas.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <new>
#include <set>

#include "core/PrivateFiles.h"
#include "core/TemporaryFileRemover.h"
#include "scene/AutosaveOwner.h"
#include "scene/SceneAutosaver.h"
#include "scene/SceneSnapshot.h"
#include "core/futils.h"
#include "graphics/CIwMaterial.h"
#include "graphics/SR3D.h"
#include "graphics/TextureUploader.h"
#include "graphics/gl.h"
#include "graphics/rshapes.h"
#include "model/SR3Dmesh.h"
#include "scene/ICanvasScreen.h"
#include "scene/OrientationCube.h"
#include "scene/gizmo.h"
#include "shapes/SR3Dshapes.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/SuiReader.h"

namespace {

// Message box kind with the buttons "Yes", "No" and "Cancel", and its answers.
constexpr int kYesNoCancel = 3;
constexpr int kAnswerCancel = 1;
constexpr int kAnswerYes = 2;
constexpr int kAnswerNo = 3;

// The bed of a new view, before a printer is chosen: a round bed of radius 65 and height 130.
constexpr CIwFVec3 kInitialBedSize { 65, 65, 130 };
constexpr CIwFVec2 kGridDivisions { 100, 100 };
constexpr CIwFVec2 kGridSpacing { 5, 5 };

std::string translated(const char* key, const std::string& arg)
{
    const Lang* lang = sui::Engine::language();
    return lang ? lang->format(key, arg) : std::string(key);
}

// A scene whose every model was deleted holds no design: there is nothing in it to recover.
bool holdsModels(const SRscene& scene)
{
    return std::any_of(scene.models.models.begin(), scene.models.models.end(),
                       [](const SR3DsceneModel& m) { return !m.deleted; });
}

// The recovery copy an earlier round wrote of a scene that now holds no models goes: the next
// start would offer the models the user deleted. A copy still being written waits for the next
// look. The stamp stays, so a later copy of the scene is named as before.
void dropRecoveryCopy(SRscene& scene, const SceneAutosaver* autosaver)
{
    const std::string folder = scene.autosaveFolder();
    if (scene.autosavePath.empty() || folder.empty())
        return;
    const std::string path = folder + "/" + scene.autosavePath;
    if (autosaver && autosaver->isPending(path))
        return;
    std::error_code error;
    std::filesystem::remove(path, error);
    TemporaryFileRemover::getInstance()->forgetTemporaryFile(path);
    scene.autosavePath.clear();
}

}  // namespace

SR3Dcanvas::SR3Dcanvas()
{
    createCursors();
    addListener(sui::EventCode::DoubleClick, releaseListener, this);
    addListener(sui::EventCode::Release, releaseListener, this);
    addListener(sui::EventCode::Press, touchListener, this);
    addListener(sui::EventCode::Move, touchListener, this);
    addListener(sui::EventCode::Enter, enterListener, this);
    addListener(sui::EventCode::Leave, leaveListener, this);
    addListener(sui::EventCode::Wheel, wheelListener, this);
    handleShapes.openEditHandles();
}

SR3Dcanvas::~SR3Dcanvas()
{
    // The main screen and its menu may have gone first (a pending timer keeps the canvas alive).
    if (auto source = keySource.lock())
        source->getEventDispatcher()->removeIf([this](const sui::EventDispatcher::Record& r) { return r.data == this; });
    if (auto menu = contextMenuOwner.lock())
        menu->getEventDispatcher()->removeIf(
            [this](const sui::MenuEventDispatcher::Record& r) { return r.data == this; });
    for (SDL_Cursor*& cursor : cursors) {
        if (cursor)
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    current = nullptr;
    scenes.clear();
}

void SR3Dcanvas::registerWidgetClasses()
{
    if (!sui::Engine::isClassRegistered("SR3Dcanvas"))
        sui::Engine::registerClass<SR3Dcanvas>("SR3Dcanvas");
    if (!sui::Engine::isClassRegistered("OrientationCube"))
        sui::Engine::registerClass<OrientationCube>("OrientationCube");
}

void SR3Dcanvas::init(ICanvasScreen* screen)
{
    // The bed of the first printer, shared by every scene.
    grid.create(0, {}, kInitialBedSize, kGridDivisions, kGridSpacing, gridColour.Get(), gridDivColour.Get(),
                gridRimColour.Get(), gridBrimColour.Get());
    axisGizmo = std::make_shared<gizmo>();
    markerSphere = std::make_shared<SR3Dmesh>(SR3Dshapes::sphere({ 0, 0, 0 }, 0.5f, 0xff00ffff, 0.0f, 20, 20, true));
    // The first scene, with its tab.
    mainScreen = screen;
    addScene(std::make_unique<SRscene>(nextSceneId, screen, handleShapes));
    callTabCallback();
    current->environmentShown = false;
    current->setDesignScreen(screen);
    // The context menu, the keys of the main screen and the menu choices.
    contextMenu = screen ? screen->findMenu("canvasContextMenu") : nullptr;
    if (!contextMenu)
        SDL_Log("The main UI description has no menu \"canvasContextMenu\"");
    if (sui::Widget* source = screen ? screen->keyEventSource() : nullptr) {
        keySource = source->weak_from_this();
        source->addListener(sui::EventCode::KeyDown, keyDownListener, this);
        source->addListener(sui::EventCode::KeyUp, keyUpListener, this);
    }
    if (contextMenu) {
        contextMenuOwner = contextMenu->weak_from_this();
        contextMenu->addListener(sui::EventCode::MenuChosen, menuListener, this);
    }
    // The autosave timer re-arms itself for the life of the canvas.
    addListener(sui::EventCode::Timer, timerListener, this);
    armAutosave(autosavePeriodMs());
}

void SR3Dcanvas::newGrid(unsigned int shape, CIwFVec3 origin, CIwFVec3 size)
{
    grid.create(shape, origin, size, kGridDivisions, kGridSpacing, gridColour.Get(), gridDivColour.Get(),
                gridRimColour.Get(), gridBrimColour.Get());
}

// ---- scenes and tabs ----

SRscene* SR3Dcanvas::findScene(int16_t id) const
{
    for (const auto& scene : scenes)
        if (scene->sceneId == id)
            return scene.get();
    return nullptr;
}

int16_t SR3Dcanvas::nextFreeSceneId() const
{
    int16_t id = std::max<int16_t>(nextSceneId, 0);
    while (findScene(id) && id < INT16_MAX)
        ++id;
    return id;
}

void SR3Dcanvas::wireScene(SRscene& scene)
{
    scene.pool = &meshes;
    scene.grid = &grid;
    scene.axisGizmo = axisGizmo.get();
    scene.markerSphere = markerSphere.get();
    scene.createColour = createColour.Get();
    scene.lineColour = lineColour.Get();
    if (size.x > 0 && size.y > 0)
        update();
}

void SR3Dcanvas::notifySceneChanged()
{
    if (mainScreen)
        mainScreen->onCurrentSceneChanged();
}

void SR3Dcanvas::addScene(std::unique_ptr<SRscene> scene)
{
    if (!scene)
        return;
    // A scene without an id takes the next one; ids stay unique among the open scenes.
    if (scene->sceneId < 0)
        scene->sceneId = nextFreeSceneId();
    const int16_t id = scene->sceneId;
    try {
        scenes.push_back(std::move(scene));
    } catch (const std::bad_alloc&) {
        return;  // the scene goes with the unique pointer; the canvas is unchanged
    }
    current = findScene(id);
    notifySceneChanged();
    wireScene(*current);
    ++nextSceneId;
}

void SR3Dcanvas::callTabCallback()
{
    if (current)
        tabbedScenes.insert(current->sceneId);
    if (tabCallback && current)
        tabCallback(tabCallbackData, uint16_t(current->sceneId));
}

void SR3Dcanvas::newTab(std::unique_ptr<SRscene> scene)
{
    if (!scene)
        scene = std::make_unique<SRscene>(nextFreeSceneId(), mainScreen, handleShapes);
    addScene(std::move(scene));
    callTabCallback();
    current->environmentShown = false;
}

SRscene* SR3Dcanvas::createScene(uint16_t id)
{
    addScene(std::make_unique<SRscene>(int16_t(id), mainScreen, handleShapes));
    return current;
}

void SR3Dcanvas::addSceneTab() { callTabCallback(); }

void SR3Dcanvas::setScene(uint16_t id)
{
    SRscene* scene = findScene(int16_t(id));
    if (!scene)
        return;
    current = scene;
    if (size.x > 0 && size.y > 0)
        update();
    notifySceneChanged();
}

bool SR3Dcanvas::changeCurrentScene(int previous)
{
    if (scenes.size() < 2)
        return false;
    auto it = std::find_if(scenes.begin(), scenes.end(), [this](const auto& s) { return s.get() == current; });
    size_t index = it == scenes.end() ? 0 : size_t(it - scenes.begin());
    index = previous ? (index + scenes.size() - 1) % scenes.size() : (index + 1) % scenes.size();
    current = scenes[index].get();
    if (size.x > 0 && size.y > 0)
        update();
    notifySceneChanged();
    return true;
}

bool SR3Dcanvas::removeScene(uint16_t id)
{
    std::vector<unsigned int> marks(meshes.meshList.size(), 0);
    auto it = std::find_if(scenes.begin(), scenes.end(), [id](const auto& s) { return s->sceneId == int16_t(id); });
    if (it == scenes.end())
        return false;
    SRscene* closing = it->get();
    if (closing->undoHistory.isChanged() && !interactiveSave(closing))
        return false;
    // Meshes only the closing scene uses lose their geometry; the pool keeps its indices.
    closing->clearModelsList(marks, 1);
    for (const auto& other : scenes)
        if (other.get() != closing)
            other->clearModelsList(marks, 2);
    if (current == closing)
        current = nullptr;
    tabbedScenes.erase(closing->sceneId);
    scenes.erase(it);
    for (size_t i = 0; i < marks.size() && i < meshes.meshList.size(); ++i)
        if (marks[i] == 1)
            meshes.meshList[i].reset();
    current = scenes.empty() ? nullptr : scenes.back().get();
    if (current && size.x > 0 && size.y > 0)
        update();
    notifySceneChanged();
    return true;
}

bool SR3Dcanvas::interactiveSave(SRscene* scene)
{
    if (!scene)
        return true;
    const std::string text = translated("uiSaveChangesWin", scene->storagePath.filename());
    const std::string title = mainScreen ? mainScreen->windowTitle() : std::string();
    const int answer = sui::engine().showMessageBox(kYesNoCancel, text.c_str(), title.c_str());
    if (answer == kAnswerYes)
        return mainScreen && mainScreen->saveScene(scene);
    if (answer == kAnswerNo)
        return true;
    // Cancel, and a question that could not be shown: nothing may be lost unasked.
    return false;
}

namespace {

// Whether closing the scene would lose anything: it changed since it was opened or saved, and it
// is not a scene that was never saved and holds no model (a cube added and deleted again).
bool worthAskingToSave(const SRscene& scene)
{
    if (!scene.undoHistory.isChanged())
        return false;
    if (scene.storageKind != SRscene::STORAGE_NONE)
        return true;
    return std::any_of(scene.models.models.begin(), scene.models.models.end(), [](const auto& m) { return !m.deleted; });
}

}  // namespace

bool SR3Dcanvas::interactiveSaveAll()
{
    size_t changed = 0;
    for (const auto& scene : scenes)
        if (worthAskingToSave(*scene))
            ++changed;
    if (changed > 1) {
        const std::string text = translated("reviewWin", std::to_string(changed));
        const std::string title = mainScreen ? mainScreen->windowTitle() : std::string();
        const int answer = sui::engine().showMessageBox(kYesNoCancel, text.c_str(), title.c_str());
        if (answer == kAnswerNo)
            return true;
        if (answer != kAnswerYes)
            return false;
    }
    for (size_t i = 0; i < scenes.size(); ++i) {
        SRscene* scene = scenes[i].get();
        if (!worthAskingToSave(*scene))
            continue;
        if (!interactiveSave(scene))
            return false;
        sui::engine().render(false);
    }
    return true;
}

void SR3Dcanvas::swapEditor(unsigned int)
{
    if (!current)
        return;
    std::vector<SR3DsceneModel> copies;
    for (const SR3DsceneModel& model : current->models.models)
        if (model.selected && !model.deleted)
            copies.push_back(model);
    // The new scene takes an id no open scene has.
    const int16_t id = nextFreeSceneId();
    addScene(std::make_unique<SRscene>(id, mainScreen, handleShapes));
    current->createColour = createColour.Get();
    current->lineColour = lineColour.Get();
    callTabCallback();
    for (SR3DsceneModel& copy : copies) {
        copy.tabRef = id;
        copy.selected = 0;
    }
    current->models.models = std::move(copies);
    if (mainScreen)
        mainScreen->setObjectMode();
    if (sui::Engine::running())
        sui::engine().update();
}

// ---- frame ----

float SR3Dcanvas::flipY(int y) const { return float(SR3D::GetScreenHeight() - y); }

void SR3Dcanvas::update()
{
    if (!current)
        return;
    const int windowHeight = SR3D::GetScreenHeight();
    current->setViewport(int(screenPos.x), int(float(windowHeight) - screenPos.y - size.y), int(size.x), int(size.y));
}

void SR3Dcanvas::addToSignature(sui::PictureSignature& signature) const
{
    // The view's picture follows the current scene's camera, display options and models; edits of
    // the models themselves come from input or from notifyObjectsChanged, which ask for a frame.
    Widget::addToSignature(signature);
    signature.add(current);
    signature.add(scenes.size());
    if (!current)
        return;
    const SRscene& s = *current;
    signature.add(s.viewport);
    signature.add(s.pitch);
    signature.add(s.yaw);
    signature.add(s.roll);
    signature.add(s.cameraOffset);
    signature.add(s.cameraDistance);
    signature.add(s.pan);
    signature.add(s.orthographic);
    signature.add(s.tweenState);
    signature.add(s.wireframeShown);
    signature.add(s.solidShown);
    signature.add(s.snapsHidden);
    signature.add(s.printMode);
    signature.add(s.printBed);
    signature.add(s.environmentShown);
    signature.add(s.models.models.size());
}

void SR3Dcanvas::draw()
{
    if (auto uploader = TextureUploader::getInstance())
        uploader->process();
    render();
}

namespace {

// Both clears stay inside the view's rectangle, and inside the window's clip: the window's bars
// and backgrounds are already drawn around it in the same frame.
void clearView(const SRscene& scene, const CIwColour& colour)
{
    SR3D::SetColClear(colour.r, colour.g, colour.b, colour.a);
    SR3D::ClearRect(scene.viewport, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

void SR3Dcanvas::pickAt(int x, int y)
{
    if (!current)
        return;
    SRscene& scene = *current;
    if (scene.draggingModels || scene.editHandle != 0)
        return;
    // Between frames another window's drawable may be current (every window shares one context):
    // the pass draws and reads in this view's own window.
    for (Widget* w = this; w; w = w->parent)
        if (auto* screen = dynamic_cast<sui::Screen*>(w)) {
            if (SDLwindow* window = screen->getWindow())
                SR3D::SetCurrentWindow(window);
            break;
        }
    SR3D::setViewRect(scene.viewport[0], scene.viewport[1], scene.viewport[2], scene.viewport[3]);
    clearView(scene, CIwColour { 0, 0, 0, 255 });
    OrientationCube* cube = mainScreen ? mainScreen->orientationCube() : nullptr;
    if (cube)
        scene.touch(x, y, [cube] { cube->drawTouchable(); });
    else
        scene.touch(x, y);
    scene.choosePlane(scene.viewAngles());
    picked = { x, y, viewSignature(), &scene };
    scene.pickStale = false;
}

uint64_t SR3Dcanvas::viewSignature() const
{
    sui::PictureSignature signature;
    addToSignature(signature);
    return signature.value();
}

void SR3Dcanvas::pickForFrame(int x, int y)
{
    SRscene& scene = *current;
    const uint64_t view = viewSignature();
    // A drag of the view, of models or of a handle reads nothing from the pass: the drag already
    // holds what it pressed.
    const bool stale = scene.pickStale || x != picked.x || y != picked.y || view != picked.view
                       || picked.scene != &scene;
    if (stale && !scene.rotatingView)
        pickAt(x, y);
}

void SR3Dcanvas::addContentToSignature(sui::PictureSignature& signature) const
{
    if (current)
        signature.add(drawnSignature());
}

bool SR3Dcanvas::workShown(CIwFVec2& topLeft, CIwFVec2& bottomRight) const
{
    CIwFVec2 low, high;
    if (!current || !current->shownModelsBox(low, high))
        return false;
    // The view's picture fills the widget: its centre is the widget's, and its y runs down here.
    const CIwFVec2 centre = pos + size * 0.5f;
    topLeft = CIwFVec2(centre.x + low.x, centre.y - high.y);
    bottomRight = CIwFVec2(centre.x + high.x, centre.y - low.y);
    return true;
}

uint64_t SR3Dcanvas::drawnSignature() const
{
    sui::PictureSignature signature;
    current->addDrawnState(signature);
    signature.add(backgroundColor);
    signature.add(gridColour);
    signature.add(gridDivColour);
    signature.add(gridRimColour);
    signature.add(gridBrimColour);
    signature.add(handleColour);
    signature.add(handleEdgeColour);
    signature.add(bandActive);
    signature.add(splitLineState);
    return signature.value();
}

bool SR3Dcanvas::keptFrameCurrent() const
{
    // Read from the scene itself, not from a count its editors keep: whatever road changed a model,
    // the bed or the view (a file read at start-up, a worker's result, an undo), the picture
    // kept from before it is out of date.
    const SRscene& scene = *current;
    return kept.picture.valid() && scene.tweenState == 0 && kept.scene == &scene && kept.view == viewSignature()
           && kept.drawn == drawnSignature() && std::equal(kept.picture.rect(), kept.picture.rect() + 4, scene.viewport);
}

void SR3Dcanvas::keepFrame()
{
    const SRscene& scene = *current;
    kept.picture.keep(scene.viewport);
    kept.view = viewSignature();
    kept.scene = &scene;
    kept.drawn = drawnSignature();
}

void SR3Dcanvas::render(const CIwFVec2&)
{
    if (!current)
        return;
    sui::engine().finishDrawing();
    update();
    // Behind a dialog the view is shown as it was, as long as nothing of it changed.
    const bool behindDialog = sui::coveredByDialog(*this);
    if (!behindDialog) {
        kept.picture.drop();
    } else if (keptFrameCurrent()) {
        kept.picture.draw();
        sui::engine().resetGl();
        return;
    }
    SRscene& scene = *current;
    // The pointer as the engine last saw it over the window, turned to a bottom-left origin.
    const sui::SRPointInt mouse = sui::engine().lastPointer;
    pointerPos = CIwFVec2(float(mouse.x), flipY(mouse.y));
    const int px = int(pointerPos.x), py = int(pointerPos.y);
    // Picking, when the pointer moved or what lies under it changed.
    pickForFrame(px, py);
    // The visible frame on the widget's background.
    SR3D::setViewRect(scene.viewport[0], scene.viewport[1], scene.viewport[2], scene.viewport[3]);
    clearView(scene, backgroundColor);
    scene.editBox.handleColour = handleColour;
    scene.editBox.handleEdgeColour = handleEdgeColour;
    scene.render(px, py);
    sui::engine().forceHighFps(scene.tweenState != 0);
    if (scene.editHandle != 0)
        updateToolbar(false);
    // The rubber band or split line over the scene.
    if (bandActive || scene.tool == SRscene::TOOL_STRETCHING) {
        const float w = float(scene.viewport[2]), h = float(scene.viewport[3]);
        SR3D::SetOrtho(-w / 2, w / 2, -h / 2, h / 2, 1.0f, 200.0f);
        const CIwFMat identity;
        SR3D::SetModelMatrix(&identity);
        SR3D::LightingOff();
        glDisable(GL_DEPTH_TEST);
        if (scene.drawMaterial) {
            scene.drawMaterial->SetColAmbient(0xff404040u);
            SR3D::SetMaterial(scene.drawMaterial.get());
        }
        const CIwFVec2 centre(float(scene.viewport[0]) + w / 2, float(scene.viewport[1]) + h / 2);
        const CIwFVec2 a = lineStart - centre, b = pointerPos - centre;
        if (scene.tool == SRscene::TOOL_STRETCHING) {
            scene.stretchGeometry.render(&scene, b);
        } else if (splitLineState != SplitNone) {
            rshapes::drawLine({ a.x, a.y, -100 }, { b.x, b.y, -100 });
            glColor4ub(83, 146, 68, 255);
            rshapes::fillCirc({ a.x, a.y, -100 }, 6.4f, 0.0f, 6.28f);
            glColor4ub(64, 64, 64, 255);
            rshapes::drawCirc({ a.x, a.y, -100 }, 6.4f, 0.0f, 6.28f);
        } else if (bandActive) {
            rshapes::drawWireBox({ a.x, a.y, -20 }, { b.x, b.y, -20 });
        }
        glEnable(GL_DEPTH_TEST);
    }
    // Kept only when drawn whole: a window drawn in part clips the view to the part it draws.
    if (behindDialog && sui::Engine::clipCovers(screenPos, size))
        keepFrame();
    sui::engine().resetGl();
}

bool SR3Dcanvas::readProperties(sui::SuiReader& reader)
{
    sui::Widget::readProperties(reader);
    reader.readColor(gridColour, "gridColor", "gridColorAlpha");
    reader.readColor(gridDivColour, "gridDivColor", nullptr);
    reader.readColor(gridRimColour, "gridRimColor", nullptr);
    reader.readColor(gridBrimColour, "gridBrimColor", nullptr);
    reader.readColor(createColour, "createColor", nullptr);
    reader.readColor(lineColour, "lineColor", nullptr);
    reader.readColor(handleColour, "handleColor", nullptr);
    reader.readColor(handleEdgeColour, "handleEdgeColor", nullptr);
    return true;
}

void SR3Dcanvas::copyStyleFrom(sui::Widget* source)
{
    sui::Widget::copyStyleFrom(source);
    auto* other = dynamic_cast<SR3Dcanvas*>(source);
    if (!other || other == this)
        return;
    gridColour = other->gridColour;
    gridDivColour = other->gridDivColour;
    gridRimColour = other->gridRimColour;
    gridBrimColour = other->gridBrimColour;
    createColour = other->createColour;
    lineColour = other->lineColour;
    handleColour = other->handleColour;
    handleEdgeColour = other->handleEdgeColour;
    grid.setStyle(gridColour.Get(), gridDivColour.Get(), gridRimColour.Get(), gridBrimColour.Get());
}

void SR3Dcanvas::updateToolbar(bool full)
{
    if (toolbarCallback)
        toolbarCallback(toolbarCallbackData, full);
}

void SR3Dcanvas::setobjectTabToolbarCB(TabCallback fn, void* data)
{
    tabCallback = fn;
    tabCallbackData = data;
}

void SR3Dcanvas::setdynamicToolbarCB(ToolbarCallback fn, void* data)
{
    toolbarCallback = fn;
    toolbarCallbackData = data;
}

void SR3Dcanvas::updateEditMenu(sui::PopupMenu* menu, bool editItems, bool groupItems, bool selectionItems)
{
    if (!menu || !current)
        return;
    SRscene& scene = *current;
    bool groupSelected = false;
    unsigned selected = scene.models.getSelectedCount(groupSelected);
    const bool printing = scene.printMode;
    if (printing) {
        selected = 0;
        groupSelected = false;
    }
    if (editItems) {
        menu->setChildEnabled("Undo", !printing && scene.undoHistory.canUndo());
        menu->setChildEnabled("Redo", !printing && scene.undoHistory.canRedo());
        for (const char* item : { "Cut", "Copy", "Duplicate", "Delete" })
            menu->setChildEnabled(item, selected > 0);
        menu->setChildEnabled("Paste", !printing && !clipboard.empty());
    }
    if (groupItems) {
        menu->setChildEnabled("Group", selected > 1);
        menu->setChildEnabled("Ungroup", groupSelected);
        if (!editItems && !selectionItems) {
            for (const char* item : { "RotateZ90", "RotateY90", "Duplicate", "Flip", "Mirror", "LevelToBed", "CentreToBed" })
                menu->setChildEnabled(item, selected > 0);
            menu->setChildEnabled("Align", selected > 1);
        }
    }
    if (selectionItems) {
        const bool anyModel = std::any_of(scene.models.models.begin(), scene.models.models.end(),
                                          [](const SR3DsceneModel& m) { return !m.deleted; });
        menu->setChildEnabled("SelectAll", !printing && anyModel);
        menu->setChildEnabled("DeselectAll", selected > 0);
    }
}

// ---- autosave ----

uint64_t SR3Dcanvas::autosavePeriodMs()
{
    const char* text = std::getenv("T3D_AUTOSAVE_PERIOD_MS");
    if (!text || !*text)
        return kAutosavePeriodMs;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || value == 0 || text[0] == '-')
        return kAutosavePeriodMs;
    return value;
}

void SR3Dcanvas::armAutosave(uint64_t ms)
{
    if (sui::Engine::running())
        sui::engine().addTimer(ms, this, new sui::TimerEvent());
}

bool SR3Dcanvas::onFiveMinutesHavePassed(sui::Event&)
{
    // While the user drags or a view animation runs, wait a second at a time (a bounded number
    // of times), so the save does not stall the gesture.
    if (sui::engine().highFps && autosaveRetries < kAutosaveMaxRetries) {
        ++autosaveRetries;
        armAutosave(kAutosaveRetryMs);
        return true;
    }
    autosaveRetries = 0;
    autosaveChangedScenes();
    armAutosave(autosavePeriodMs());
    return true;
}

void SR3Dcanvas::autosaveChangedScenes()
{
    const std::vector<std::string> names = mainScreen ? mainScreen->tabDisplayNames() : std::vector<std::string>();
    // The folder is made on the first autosave of a run, the user's alone: one an earlier version
    // left open to others is closed.
    if (!scenes.empty()) {
        const std::string folder = scenes.front()->autosaveFolder();
        if (!folder.empty() && !futils::makePrivateFolder(folder))
            SDL_Log("Cannot keep the autosave folder %s private", folder.c_str());
    }
    // Only a copy of each changed scene is taken here; its bytes are made and written on the
    // autosave worker, so a big scene does not freeze the window every few minutes.
    if (!autosaver)
        autosaver = std::make_unique<SceneAutosaver>();
    const std::string author = mainScreen ? mainScreen->getUserEmail() : std::string();
    // The tabs show the scenes that have one in their order: the n-th such scene is the n-th tab.
    size_t tab = 0;
    for (size_t i = 0; i < scenes.size(); ++i) {
        SRscene& scene = *scenes[i];
        // A scene a file is being read into is no design of the user's until it has its tab.
        if (!hasTab(scene.sceneId))
            continue;
        const size_t tabIndex = tab++;
        if (!scene.undoHistory.isChanged())
            continue;
        if (!holdsModels(scene)) {
            dropRecoveryCopy(scene, autosaver.get());
            continue;
        }
        if (scene.tool == SRscene::TOOL_STRETCHING)
            continue;
        if (scenesToKeep && scenesToKeep->count(scene.sceneId) == 0)
            continue;
        // A scene whose last copy is still being written waits for the next round.
        const SRscene::AutosaveTarget target = scene.autosaveTarget(tabIndex < names.size() ? names[tabIndex] : scene.models.name);
        if (target.path.empty() || autosaver->isPending(target.path))
            continue;
        // A scene too big to copy now is tried again at the next round; the run goes on.
        std::shared_ptr<SceneSnapshot> snapshot;
        try {
            snapshot = std::make_shared<SceneSnapshot>(scene);
        } catch (const std::bad_alloc&) {
            SDL_Log("Autosave of \"%s\" skipped: not enough memory to copy the scene", target.path.c_str());
            continue;
        }
        autosaver->queue(target.path, target.replaced, std::move(snapshot), author);
    }
    watchAutosaveRound();
}

void SR3Dcanvas::watchAutosaveRound()
{
    if (!autosaver || autosaver->pending() == 0) {
        tellAutosaveOutcome();
        return;
    }
    // The writes run on the autosave worker; their outcome is told on the main thread, within a
    // second of their end however long a big design takes to write.
    sui::startOwnTurnStep(
        *this, &SR3Dcanvas::autosaveWatch,
        [](SR3Dcanvas& canvas) {
            if (canvas.autosaver && canvas.autosaver->pending() > 0)
                return;
            sui::engine().removeTurnStep(canvas.autosaveWatch.id);
            canvas.autosaveWatch.id = -1;
            canvas.tellAutosaveOutcome();
        },
        [](SR3Dcanvas&) -> uint64_t { return 500; });
}

void SR3Dcanvas::tellAutosaveOutcome()
{
    const bool failing = autosaver && autosaver->failing();
    // Every round of a full disk fails again: the user hears of it once, and again only after the
    // copies were written in between.
    if (failing == autosaveFailureTold)
        return;
    autosaveFailureTold = failing;
    if (mainScreen)
        mainScreen->recoveryCopiesFailing(failing);
}

void SR3Dcanvas::noteScenesToKeep()
{
    if (scenesToKeep)
        return;
    scenesToKeep.emplace();
    for (const auto& scene : scenes)
        if (hasTab(scene->sceneId) && scene->undoHistory.isChanged())
            scenesToKeep->insert(scene->sceneId);
}

void SR3Dcanvas::keepChangedScenesForRecovery(const std::string& why, uint64_t waitMs)
{
    const auto until = waitMs == UINT64_MAX ? std::chrono::steady_clock::time_point::max()
                                            : std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    if (!autosaver)
        autosaver = std::make_unique<SceneAutosaver>();
    const std::vector<std::string> names = mainScreen ? mainScreen->tabDisplayNames() : std::vector<std::string>();
    const std::string author = mainScreen ? mainScreen->getUserEmail() : std::string();
    struct Kept {
        SRscene* scene = nullptr;
        SRscene::AutosaveTarget target;
        std::shared_ptr<SceneSnapshot> snapshot;
        size_t size = 0;
    };
    std::vector<Kept> kept;
    // Changed scenes whose every model was deleted: nothing of them is kept.
    std::vector<SRscene*> emptied;
    std::string folder;
    // The tabs show the scenes that have one in their order: the n-th such scene is the n-th tab.
    size_t tab = 0;
    for (const auto& owned : scenes) {
        SRscene& scene = *owned;
        if (!hasTab(scene.sceneId))
            continue;
        const size_t tabIndex = tab++;
        if (!scene.undoHistory.isChanged() || (scenesToKeep && scenesToKeep->count(scene.sceneId) == 0))
            continue;
        if (!holdsModels(scene)) {
            emptied.push_back(&scene);
            continue;
        }
        Kept copy;
        copy.scene = &scene;
        copy.target = scene.autosaveTarget(tabIndex < names.size() ? names[tabIndex] : scene.models.name);
        if (copy.target.path.empty())
            continue;
        folder = scene.autosaveFolder();
        if (folder.empty() || !futils::makePrivateFolder(folder))
            SDL_Log("Cannot keep the autosave folder %s private", folder.c_str());
        // A scene in the middle of a stretch shows a preview, not the document: its last copy
        // stands for it.
        if (scene.tool != SRscene::TOOL_STRETCHING) {
            try {
                copy.snapshot = std::make_shared<SceneSnapshot>(scene);
                for (const auto& mesh : copy.snapshot->meshPool()->meshList)
                    copy.size += mesh.verts.size() + mesh.indices.size();
            } catch (const std::bad_alloc&) {
                SDL_Log("Autosave of \"%s\" skipped: not enough memory to copy the scene", copy.target.path.c_str());
                copy.snapshot.reset();
            }
        }
        kept.push_back(std::move(copy));
    }
    // The smallest first, each on the last copies' own worker: a big copy (or one the rounds are
    // still writing) cannot use up the time the small ones need.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.size < b.size; });
    for (Kept& copy : kept)
        if (copy.snapshot)
            autosaver->queueLast(copy.target.path, copy.target.replaced, copy.snapshot, author);
    if (until == std::chrono::steady_clock::time_point::max())
        autosaver->finish();
    else if (!autosaver->finishBy(until))
        SDL_Log("Quit without asking: not every recovery copy was written in time");
    // Each design is said to be kept only when a whole copy of it is on disk; one whose last copy
    // did not end in time keeps the copy written before, if any, and the log says which.
    auto remover = TemporaryFileRemover::getInstance();
    for (const Kept& copy : kept) {
        const std::string& path = copy.target.path;
        std::error_code error;
        if (copy.snapshot && autosaver->writtenWhole(path)) {
            remover->forgetTemporaryFile(path);
            SDL_Log("Quit without asking: \"%s\" is kept for recovery at the next start", path.c_str());
        } else if (std::filesystem::exists(path, error)) {
            remover->forgetTemporaryFile(path);
            SDL_Log("Quit without asking: the last changes of \"%s\" were not written in time; the copy written "
                    "before them is kept for recovery", path.c_str());
        } else if (!copy.target.replaced.empty() && std::filesystem::exists(copy.target.replaced, error)) {
            remover->forgetTemporaryFile(copy.target.replaced);
            SDL_Log("Quit without asking: the last changes of \"%s\" were not written in time; its copy under its "
                    "former name \"%s\" is kept for recovery", path.c_str(), copy.target.replaced.c_str());
        } else {
            SDL_Log("Quit without asking: \"%s\" could not be kept: no copy of it was written in time", path.c_str());
        }
    }
    for (SRscene* scene : emptied) {
        dropRecoveryCopy(*scene, autosaver.get());
        SDL_Log("Quit without asking: a design without models is not kept for recovery");
    }
    // The next start tells how this run ended by what its owner file says of the copies it kept.
    if (!folder.empty())
        if (AutosaveOwner* owner = AutosaveOwner::forProcess(folder))
            owner->keepAtExit(why);
    // A copy still being written when the time ran out is not waited for at the end of the run:
    // it goes through a temporary file, so the copy before it stays whole, and the next start
    // sweeps the temporary away.
    if (autosaver->pending() > 0)
        (void)autosaver.release();
}

// ---- listeners ----

void SR3Dcanvas::timerListener(sui::Event& event)
{
    static_cast<SR3Dcanvas*>(event.data)->onFiveMinutesHavePassed(event);
}

void SR3Dcanvas::menuListener(sui::EventTemplate<sui::PopupMenuItem>& event)
{
    auto* canvas = static_cast<SR3Dcanvas*>(event.data);
    if (event.target)
        canvas->onContextMenuAction(event.target->getName());
}
