// Opening, importing and merging files, new tabs and the recent-files list of the main screen.

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <strings.h>

#include "app/DesignProductWork.h"
#include "app/DesignScreen.h"
#include "app/IAdvancedPrintSettings.h"
#include "app/IImportWizards.h"
#include "app/IObjectTabBar.h"
#include "app/MeshFileWork.h"
#include "app/PrintPanelsManager.h"
#include "app/Y3DSettings.h"
#include "cloud/Cloud.h"
#include "core/file_types.h"
#include "core/filesystem.h"
#include "core/strutil.h"
#include "designformats/trazio/TrazioFile.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "model/undoRedoManager.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "shapes/TrazioFileImport.h"
#include "core/LongWork.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/PopupMenu.h"
#include "graphics/SDLwindow.h"
#include "sui/platform/nfd.h"

namespace {

constexpr int kMessageOk = 32;
constexpr int kMessageYesNo = 2;
constexpr int kAnswerNo = 3;
constexpr int kAnswerYes = 2;
constexpr int16_t kTemporarySceneId = -2;
// From this many triangles on, a file's model is made on a worker with the progress shown: a
// hundred thousand take about a tenth of a second to make, a million more than a second.
constexpr size_t kPlacedOnWorkerTriangles = 100'000;
// Every type the open dialog offers, then one group per type.
constexpr const char* kOpenFilter = "y3d,trazio,trazio3,obj,stl,ply,3mf,png,jpg,svg;y3d;trazio,trazio3;obj;stl;ply;3mf;png,jpg;svg";

// The chooser's names of the open filter's formats, in its order, in the interface language.
std::string openFormatNames()
{
    using sui::Engine;
    return Engine::translated("nfdAllSupported") + ";Tarnivell 3D (*.y3d);" + Engine::translated("nfdDesignFiles")
        + " (*.trazio *.trazio3);OBJ (*.obj);STL (*.stl);PLY (*.ply);3MF (*.3mf);" + Engine::translated("nfdImages")
        + " (*.png *.jpg);SVG (*.svg)";
}

int messageBox(int kind, const std::string& text)
{
    return sui::engine().showMessageBox(kind, text.c_str(), nullptr);
}

// Asks whether to show what could not be read of a scene file; true for Yes.
bool askPartlyRead(const std::string& name)
{
    std::string text = sui::Engine::translated("y3d_errors_report");
    strutil::replaceAll(text, "%1", name);
    return messageBox(kMessageYesNo, text) == kAnswerYes;
}

// Why a model kit named as a design gives none: a kit's archive is not a design, and bytes that are
// no archive at all are a damaged file. The reason's text key.
std::string kitRefusalReason(const std::string& path)
{
    char magic[4] = {};
    std::ifstream in(path, std::ios::binary);
    const bool zip = in.read(magic, sizeof magic) && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
    return zip ? "FileKitNotDesign" : "FileKitDamaged";
}

// Whether a scene file is shorter than the size its outer block gives.
bool sceneFileCutShort(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff length = in.tellg();
    in.seekg(0);
    unsigned char head[8] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head))
        return length >= 0;
    if (std::string(reinterpret_cast<const char*>(head), 4) != "Y3D1")
        return false;
    const uint32_t size = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
    // The size counts from the size field itself: the block ends 4 + size bytes into the file.
    return std::streamoff(4) + std::streamoff(size) > length;
}

// The label of a tab for a file: its last component without the extension; a name that starts
// with "." or has no "." is used whole.
std::string tabLabelFor(const filesystem::path& path)
{
    const std::string last = path.filename();
    const size_t dot = last.rfind('.');
    return dot == std::string::npos || dot == 0 ? last : last.substr(0, dot);
}

}  // namespace

// ---- temporary scenes ----

SRscene* DesignScreen::createTemporaryScene()
{
    if (!canvasWidget)
        return nullptr;
    auto scene = std::make_unique<SRscene>(kTemporarySceneId, this, canvasWidget->handleShapes);
    scene->pool = &meshes;
    scene->grid = &canvasWidget->grid;
    scene->axisGizmo = canvasWidget->axisGizmo.get();
    scene->markerSphere = canvasWidget->markerSphere.get();
    scene->createColour = canvasWidget->createColour.Get();
    scene->lineColour = canvasWidget->lineColour.Get();
    temporaryScenes.push_back(std::move(scene));
    return temporaryScenes.back().get();
}

bool DesignScreen::isTemporaryScene(const SRscene* scene) const
{
    return std::any_of(temporaryScenes.begin(), temporaryScenes.end(), [scene](const auto& s) { return s.get() == scene; });
}

std::unique_ptr<SRscene> DesignScreen::takeTemporaryScene(SRscene* scene)
{
    auto it = std::find_if(temporaryScenes.begin(), temporaryScenes.end(), [scene](const auto& s) { return s.get() == scene; });
    if (it == temporaryScenes.end())
        return nullptr;
    std::unique_ptr<SRscene> owned = std::move(*it);
    temporaryScenes.erase(it);
    return owned;
}

void DesignScreen::discardTemporaryScene(SRscene* scene)
{
    std::unique_ptr<SRscene> owned = takeTemporaryScene(scene);
    if (!owned || !canvasWidget)
        return;
    // Meshes only this scene used lose their geometry; the pool keeps its indices.
    std::vector<unsigned int> marks(meshes.meshList.size(), 0);
    owned->clearModelsList(marks, 1);
    for (const auto& other : canvasWidget->sceneList())
        other->clearModelsList(marks, 2);
    for (const auto& other : temporaryScenes)
        other->clearModelsList(marks, 2);
    owned.reset();
    for (size_t i = 0; i < marks.size() && i < meshes.meshList.size(); ++i)
        if (marks[i] == 1)
            meshes.meshList[i].reset();
}

DesignScreen::ImportTarget DesignScreen::importTargetFor(SRscene* scene) const
{
    ImportTarget target;
    if (!scene)
        return target;
    if (isTemporaryScene(scene))
        target.temporary = scene;
    else
        target.sceneId = scene->sceneId;
    return target;
}

SRscene* DesignScreen::findImportTarget(const ImportTarget& target) const
{
    // Asked by address, so that a scene given back meanwhile is not read.
    if (target.temporary)
        return isTemporaryScene(target.temporary) ? target.temporary : nullptr;
    return target.sceneId && canvasWidget ? canvasWidget->findScene(*target.sceneId) : nullptr;
}

SRscene* DesignScreen::resolveImportTarget(ImportTarget& target, const std::string& path)
{
    if (SRscene* scene = findImportTarget(target))
        return scene;
    if (!canvasWidget)
        return nullptr;
    if (!target.temporary && !target.sceneId) {
        if (SRscene* current = canvasWidget->currentScene())
            return current;
    }
    // The tab was closed while the window waited: the file still arrives, in a tab of its own as
    // when it is opened on its own.
    SRscene* scene = createTemporaryScene();
    if (!scene)
        return nullptr;
    filesystem::path storage(path);
    scene->setStorageFixingExtension(storage, false);
    target = importTargetFor(scene);
    return scene;
}

// ---- tabs ----

void DesignScreen::newFile()
{
    if (!canvasWidget)
        return;
    canvasWidget->newTab(nullptr);
    if (SRscene* scene = canvasWidget->currentScene()) {
        filesystem::path name(tabBar ? tabBar->getSelectedTabDisplayName() : std::string());
        scene->setStorage(name, false);
    }
}

void DesignScreen::newTab(SRscene* scene)
{
    if (!canvasWidget)
        return;
    std::unique_ptr<SRscene> owned = scene ? takeTemporaryScene(scene) : nullptr;
    if (scene && !owned)
        return;  // not a scene of ours to show
    const filesystem::path storage = owned ? owned->storagePath : filesystem::path();
    canvasWidget->newTab(std::move(owned));
    if (scene) {
        SRscene* current = canvasWidget->currentScene();
        if (storage.empty() && current) {
            filesystem::path name(tabBar ? tabBar->getSelectedTabDisplayName() : std::string());
            current->setStorage(name, false);
        } else if (!storage.empty()) {
            renameSelectedTab(storage);
        }
    }
    sui::engine().setKeyboardFocus(nullptr);
}

void DesignScreen::renameSelectedTab(const filesystem::path& path)
{
    if (tabBar)
        tabBar->renameSelectedTab(tabLabelFor(path), nullptr);
}

std::string DesignScreen::selectedTabDisplayName() const
{
    return tabBar ? tabBar->getSelectedTabDisplayName() : std::string();
}

std::vector<std::string> DesignScreen::tabDisplayNames()
{
    return tabBar ? tabBar->getAllTabsDisplayNames() : std::vector<std::string>();
}

void DesignScreen::selectSceneTab(int16_t sceneId)
{
    if (sceneId < 0)
        return;
    if (tabBar && tabBar->selectTab(std::to_string(sceneId), true))
        return;
    if (canvasWidget)
        canvasWidget->setScene(static_cast<uint16_t>(sceneId));
}

// ---- opening ----

void DesignScreen::showOpenDialog(bool merge)
{
    nfdpathset_t chosen {};
    const std::string title = merge ? sui::Engine::translated("vMergeDialogTitle") : std::string();
    const std::string folder = openDialogFolder();
    const std::string names = openFormatNames();
    const nfdresult_t result = NFD_OpenDialogMultiple(kOpenFilter, folder.empty() ? nullptr : folder.c_str(),
                                                      &chosen, merge ? title.c_str() : nullptr, names.c_str());
    std::vector<std::string> paths;
    if (result == NFD_OKAY) {
        for (size_t i = 0; i < NFD_PathSet_GetCount(&chosen); ++i)
            if (const char* path = NFD_PathSet_GetPath(&chosen, i))
                paths.emplace_back(path);
        NFD_PathSet_Free(&chosen);
    }
    restoreFocusAfterDialog();
    if (result != NFD_OKAY)
        return;
    if (!paths.empty())
        rememberFolderOf(paths.front());
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        if (file_types::getFileType(filesystem::path(path).filename()) == file_types::FT_UNKNOWN) {
            messageBox(kMessageOk, sui::Engine::translated("msgFileNotSupported"));
            continue;
        }
        kept.push_back(path);
    }
    if (kept.empty())
        return;
    if (merge) {
        if (canvasWidget && canvasWidget->currentScene())
            importFiles(canvasWidget->currentScene(), kept, 0, 2);
    } else if (kept.size() == 1) {
        openSceneFromHD(kept.front().c_str(), true, nullptr);
    } else {
        openSceneFromHD(kept);
    }
}

void DesignScreen::restoreFocusAfterDialog()
{
    // A native dialog may leave the keyboard focus elsewhere: the main window comes to the front
    // again and is the engine's current screen.
    if (!IsOpen())
        return;
    if (SDL_Window* native = getWindow()->getSDLWindow())
        SDL_RaiseWindow(native);
    // The chooser's window lay over this one: the next frame draws all of it again.
    invalidate();
    if (!sui::Engine::running())
        return;
    sui::engine().requestRedraw();
    if (auto self = std::dynamic_pointer_cast<sui::Screen>(weak_from_this().lock()))
        sui::engine().setCurrentScreen(self);
}

bool DesignScreen::importFile(SRscene* scene, std::string path, std::string name, int flags)
{
    if (!scene)
        return false;
    const auto type = file_types::getFileType(filesystem::path(name).filename());
    const int result = importFiles(scene, { path }, type, flags, filesystem::path(name).filename());
    lastImportAsked = result < 0;
    if (isTemporaryScene(scene)) {
        if (result == 0)
            discardTemporaryScene(scene);
        else if (result == 1)
            newTab(scene);
    }
    return result != 0;
}

bool DesignScreen::importFile(std::string path, std::string name, int flags)
{
    return importFile(canvasWidget ? canvasWidget->currentScene() : nullptr, std::move(path), std::move(name), flags);
}

bool DesignScreen::openSceneFromHD(const char* path, bool addRecent, const char* importType)
{
    if (!path || !*path)
        return false;
    SRscene* scene = createTemporaryScene();
    if (!scene)
        return false;
    // A file opened under another name: the tab and the storage carry that name.
    if (importType && file_types::getFileType(filesystem::path(importType).filename()) != file_types::FT_UNKNOWN) {
        filesystem::path storage(importType);
        scene->setStorageFixingExtension(storage, true);
        return importFile(scene, path, importType, 8);
    }
    if (addRecent) {
        filesystem::path storage(path);
        const std::string given = storage.filename();
        scene->setStorageFixingExtension(storage, false);
        const bool extensionChanged = storage.filename() != given;
        if (importType && *importType && extensionChanged) {
            // A 2D design opened as the product a kind word names.
            const designwork::Request request { TrazioFileImport::stringToSFType(importType), file_types::FT_TRAZIO,
                                                path, true, false, false };
            const auto outcome = designwork::make(*scene, request, [this, scene]() -> IShapeScene* {
                return isTemporaryScene(scene) ? scene : nullptr;
            });
            if (outcome == designwork::Outcome::Added && !scene->models.models.empty()) {
                newTab(scene);
                return true;
            }
            discardTemporaryScene(scene);
            if (outcome == designwork::Outcome::Failed)
                messageBox(kMessageOk, sui::Engine::translated("CantOpenTrazioFile"));
            return false;
        }
    }
    const bool opened = importFile(scene, path, path, 0);
    // Only a file really opened belongs to the recent list: one whose import window still asks
    // what to make of it joins once the window made it, and never when the window is cancelled.
    if (addRecent && opened && lastImportAsked)
        recentOnceMade = path;
    else if (addRecent && opened)
        addRecentFile(path);
    return opened;
}

bool DesignScreen::openSceneFromHD(std::vector<std::string> paths)
{
    SRscene* scene = createTemporaryScene();
    if (!scene)
        return false;
    const int result = importFiles(scene, std::move(paths), 0, 0);
    if (result == 0)
        discardTemporaryScene(scene);
    else if (result == 1)
        newTab(scene);
    return result != 0;
}

// ---- the type dispatcher ----

void DesignScreen::afterDirectImport(SRscene* scene)
{
    notifyObjectsListChange();
    scene->editBoxSelectSelection(true);
    scene->getTouchPoint(CIwFVec3(), scene->verticalDragKey);
}

int DesignScreen::importFiles(SRscene* scene, std::vector<std::string> paths, int fileType, int flags,
                              const std::string& shownName)
{
    if (!scene || !scene->pool)
        return 0;
    SR3DmeshPool* pool = scene->pool;
    // A cancel part-way through several files takes back what the earlier ones brought: the scene
    // is kept as it was, and the pool's length marks where this call's meshes begin.
    const size_t meshesAtStart = pool->meshList.size();
    std::optional<SR3DsceneModelGroup> modelsAtStart;
    std::optional<undoRedoManager> historyAtStart;
    if (paths.size() > 1) {
        modelsAtStart = scene->models;
        historyAtStart = scene->undoHistory;
    }
    scene->models.clearSelections();
    const size_t modelsBefore = scene->models.models.size();
    // A scene file read whole counts as opened though it holds no models (a design saved empty).
    bool wholeSceneFile = false;
    struct Range {
        unsigned first, last, snapFirst, snapLast;
    };
    std::vector<Range> ranges;
    std::vector<snapPoint> snapPoints;
    bbox3d overall;
    bool environmentSet = false;
    const bool atOnce = (flags & (1 | 8)) != 0;
    auto* designWindow = dynamic_cast<ITrazioFileImportWizard*>(trazioFileImportWizard.get());
    auto* imageWindow = dynamic_cast<ILithophaneImportWizard*>(lithophaneImportWizard.get());
    // The first design or image that asks what to make of it waits until every other file of the
    // call has arrived; its window then adds it to the same scene. One window asks at a time, so a
    // later design or image of the same call is made at once, as without a window.
    struct WindowFile {
        std::string path;
        int type = 0;
    } windowFile;
    bool cancelled = false;

    for (const std::string& fullPath : paths) {
        const filesystem::path split(fullPath);
        const std::string name = split.filename();
        const std::string shown = paths.size() == 1 && !shownName.empty() ? shownName : name;
        const std::string folder = split.components().size() > 1 ? split.parent_path().str('/') : std::string();
        int type = fileType != 0 ? fileType : file_types::getFileType(name);
        if (type == 0) {
            TrazioFile probe;
            if (probe.identify(fullPath.c_str()))
                type = file_types::FT_TRAZIO;
        }
        unsigned meshesBefore = unsigned(pool->meshList.size());
        unsigned snapsBefore = unsigned(snapPoints.size());
        bbox3d fileBox;
        if (meshfile::isMeshFile(type)) {
            // Read on a worker while the window goes on drawing; the meshes join the pool here.
            const ImportTarget into = importTargetFor(scene);
            std::shared_ptr<meshwork::StagedMeshes> staged =
                meshwork::read(type, folder, name, scene->createColour, (flags & 1) != 0, shown);
            if ((into.temporary || into.sceneId) && findImportTarget(into) != scene) {
                // The scene went while the file was read: nothing to add it to, and what this call
                // put in the pool goes too.
                dropUnusedMeshes(*pool, meshesAtStart);
                return 0;
            }
            if (!staged) {
                // Cancelled: nothing of this call joins the scene.
                cancelled = true;
                break;
            }
            scene->tellMeshFileFailure(staged->failure, shown);
            meshesBefore = unsigned(pool->meshList.size());
            snapsBefore = unsigned(snapPoints.size());
            if (!meshwork::moveInto(staged->pool, *pool)) {
                scene->showErrorDialog("NoMemory");
                continue;
            }
            snapPoints.insert(snapPoints.end(), staged->points.begin(), staged->points.end());
            fileBox = staged->box;
        }
        switch (type) {
        case 6:
            if (!environmentSet) {
                scene->setEnvironmentTexture(fullPath);
                environmentSet = true;
            }
            break;
        case file_types::FT_TRAZIO:
        case file_types::FT_TRAZIO3:
        case file_types::FT_GST:
        case file_types::FT_SVG: {
            if (!atOnce && designWindow && windowFile.path.empty()) {
                windowFile = { fullPath, type };
                continue;
            }
            // Without the import-as window a design is imported as a plain extrusion at once.
            const designwork::Request request { TrazioFileImport::SF_EXTRUDE, file_types::FileType(type), fullPath,
                                                true, true, true };
            const ImportTarget into = importTargetFor(scene);
            std::string failureKey;
            const auto outcome = designwork::make(*scene, request, [this, into, scene]() -> IShapeScene* {
                SRscene* now = findImportTarget(into);
                return now ? now : (into.temporary || into.sceneId ? nullptr : scene);
            }, &failureKey);
            if ((into.temporary || into.sceneId) && findImportTarget(into) != scene) {
                // The scene went while the product was made; what this call put in the pool goes too.
                dropUnusedMeshes(*pool, meshesAtStart);
                return 0;
            }
            if (outcome == designwork::Outcome::Cancelled) {
                cancelled = true;
                break;
            }
            if (outcome == designwork::Outcome::Failed)
                messageBox(kMessageOk, sui::Engine::translated(failureKey.c_str()));
            afterDirectImport(scene);
            continue;
        }
        case file_types::FT_SCENE: {
            const ImportTarget into = importTargetFor(scene);
            const SceneFileRead read = importSceneFile(scene, folder, name, flags, shown);
            if (read != SceneFileRead::Cancelled) {
                wholeSceneFile = wholeSceneFile || read == SceneFileRead::Whole;
                continue;
            }
            if ((into.temporary || into.sceneId) && findImportTarget(into) != scene) {
                // The scene went while the file was read; what this call put in the pool goes too.
                dropUnusedMeshes(*pool, meshesAtStart);
                return 0;
            }
            cancelled = true;
            break;
        }
        case file_types::FT_IMAGE: {
            if (!atOnce && imageWindow && windowFile.path.empty()) {
                windowFile = { fullPath, type };
                continue;
            }
            // Without the lithophane wizard an image becomes a flat image model at once; the
            // picture is decoded and the relief made on a worker.
            const ImportTarget into = importTargetFor(scene);
            const SRscene::ImageMeshResult made = SRscene::makeImageMesh(fullPath, scene->createColour);
            if ((into.temporary || into.sceneId) && findImportTarget(into) != scene) {
                // The scene went while the relief was made; what this call put in the pool goes too.
                dropUnusedMeshes(*pool, meshesAtStart);
                return 0;
            }
            if (made.cancelled) {
                cancelled = true;
                break;
            }
            if (made.mesh)
                scene->addModel(*made.mesh);
            afterDirectImport(scene);
            continue;
        }
        case file_types::FT_MODEL_KIT:
            // A kit opens in the library; named here it gives nothing, and the user hears why.
            scene->showFileError("FileReadError", shown, kitRefusalReason(fullPath));
            continue;
        case file_types::FT_UNKNOWN:
            SDL_Log("%s is of no type this application opens", shown.c_str());
            messageBox(kMessageOk, sui::Engine::translated("msgFileNotSupported"));
            continue;
        default:
            break;
        }
        if (cancelled)
            break;  // nothing of this call joins the scene
        // The meshes a mesh file brought are centred on the bed and become models below, whatever
        // else the call holds.
        const unsigned meshesAfter = unsigned(pool->meshList.size());
        if (meshesAfter > meshesBefore) {
            scene->recentreMeshes(fileBox, pool, meshesBefore, meshesAfter, snapPoints, snapsBefore,
                                  unsigned(snapPoints.size()), false);
            overall.update(fileBox);
            ranges.push_back({ meshesBefore, meshesAfter, snapsBefore, unsigned(snapPoints.size()) });
        }
    }

    if (cancelled) {
        undoCancelledImport(scene, meshesAtStart, modelsAtStart ? &*modelsAtStart : nullptr,
                            historyAtStart ? &*historyAtStart : nullptr);
        return 0;
    }
    if (!ranges.empty()) {
        float scale = 1.0f;
        if (settings.largeModelAction != 2) {
            const float factor = scene->calcScalingFactor(overall);
            if (factor < 1.0f) {
                if (settings.largeModelAction == 1)
                    scale = factor;
                else if (messageBox(kMessageYesNo, sui::Engine::translated("y3d_resizeMeshes")) != kAnswerNo)
                    scale = factor;
                // The run is ending (the desktop asked, or a quit came again) and ended the question
                // unanswered: the file never became the user's, and making its models (seconds for
                // a million triangles) would only hold the end up.
                if (sui::engine().systemEndTaken() || sui::engine().quitInsisted()) {
                    SDL_Log("The file's models are not added: the run ends before the question was answered");
                    undoCancelledImport(scene, meshesAtStart, modelsAtStart ? &*modelsAtStart : nullptr,
                                        historyAtStart ? &*historyAtStart : nullptr);
                    return 0;
                }
            }
        }
        for (const Range& r : ranges) {
            if (!placeImportedMeshes(scene, r.first, r.last, snapPoints, r.snapFirst, r.snapLast, scale, shownName)) {
                // Cancelled while the model was made: nothing of this call joins the scene.
                undoCancelledImport(scene, meshesAtStart, modelsAtStart ? &*modelsAtStart : nullptr,
                                    historyAtStart ? &*historyAtStart : nullptr);
                return 0;
            }
        }
    }

    if (!windowFile.path.empty()) {
        // A scene made for this call that already holds the other files becomes their tab now, so
        // that cancelling the window keeps them; the window then adds its file to that tab.
        if (isTemporaryScene(scene) && scene->models.models.size() > modelsBefore)
            newTab(scene);
        if (windowFile.type == file_types::FT_IMAGE) {
            imageWindow->show(windowFile.path, scene);
            sui::engine().addScreen(lithophaneImportWizard);
        } else {
            designWindow->show(windowFile.path, scene, file_types::FileType(windowFile.type));
            sui::engine().addScreen(trazioFileImportWizard);
        }
        return -1;
    }
    if (scene->models.models.size() <= modelsBefore) {
        // Opened, a sound design that holds no models (one saved empty) counts as opened: it
        // becomes an empty tab like any design. Merged into a scene or dragged in, it adds nothing,
        // and nothing is wrong.
        return wholeSceneFile && !(flags & (1 | 2)) ? 1 : 0;
    }
    // What arrived is brought into view.
    scene->frameModels(modelsBefore);
    return 1;
}

namespace {

// The mesh indices of a model tree moved by `offset`: a group made over a pool of its own whose
// meshes now stand at `offset` in the scene's pool.
void offsetMeshIndices(SR3DsceneModel& model, unsigned offset)
{
    if (model.meshIndex >= 0)
        model.meshIndex += int32_t(offset);
    for (SR3DsceneModel& child : model.children)
        offsetMeshIndices(child, offset);
}

}  // namespace

bool DesignScreen::placeImportedMeshes(SRscene* scene, unsigned first, unsigned last, std::vector<snapPoint>& snapPoints,
                                       unsigned snapFirst, unsigned snapLast, float scale, const std::string& shown)
{
    SR3DmeshPool* pool = scene->pool;
    // A small model is made at once, in less than a frame.
    size_t triangles = 0;
    for (unsigned i = first; i < last && i < pool->meshList.size(); ++i)
        triangles += pool->meshList[i].indices.size() / 3;
    if (triangles < kPlacedOnWorkerTriangles) {
        scene->importModelsToScene(pool, first, last, snapPoints, snapFirst, snapLast, scale, false, false, false,
                                   false, true);
        return true;
    }
    // The group and its footprints take seconds for a big model: they are made on a worker, with
    // the progress shown (the question answered before it is gone at once), from the meshes moved
    // into a pool of the work's own, as work on a worker may touch nothing the window uses.
    auto own = std::make_shared<SR3DmeshPool>();
    auto made = std::make_shared<SR3DsceneModel>();
    try {
        own->meshList.reserve(last - first);
        for (unsigned i = first; i < last; ++i)
            own->meshList.push_back(std::move(pool->meshList[i]));
    } catch (const std::bad_alloc&) {
        for (size_t k = 0; k < own->meshList.size(); ++k)
            pool->meshList[first + k] = std::move(own->meshList[k]);
        scene->importModelsToScene(pool, first, last, snapPoints, snapFirst, snapLast, scale, false, false, false,
                                   false, true);
        return true;
    }
    const unsigned count = last - first;
    const unsigned colour = scene->createColour;
    const CIwFVec3 shift = scene->importShift();
    const bool finished = LongWork::run(sui::Engine::translated("workPlacingModel"), shown,
                                        [own, made, count, colour, scale, shift](LongWork::State&) {
                                            *made = SRscene::makeImportGroup(own.get(), 0, count, colour, scale, shift, false);
                                        });
    // Cancelled: the work may still hold its pool; what it made is dropped with it.
    if (!finished || !made || made->modelType != SR3DsceneModel::TYPE_GROUP)
        return false;
    for (unsigned k = 0; k < count; ++k)
        pool->meshList[first + k] = std::move(own->meshList[k]);
    offsetMeshIndices(*made, first);
    scene->addImportGroup(std::move(*made), pool, snapPoints, snapFirst, snapLast, false, true, false);
    return true;
}

void DesignScreen::undoCancelledImport(SRscene* scene, size_t meshesBefore, const SR3DsceneModelGroup* models,
                                       const undoRedoManager* history)
{
    if (models) {
        scene->models = *models;
        if (history)
            scene->undoHistory = *history;
        // The edit box and the objects list follow the models as they were.
        scene->editBoxSelectSelection(true);
        notifyObjectsListChange();
    }
    if (scene->pool)
        dropUnusedMeshes(*scene->pool, meshesBefore);
}

void DesignScreen::dropUnusedMeshes(SR3DmeshPool& pool, size_t from)
{
    if (pool.meshList.size() <= from)
        return;
    // The meshes from `from` on that no scene's models use: those of files whose meshes had not
    // become models yet, and those of models taken back or of a scene that went.
    std::vector<unsigned int> used(pool.meshList.size(), 0);
    if (canvasWidget)
        for (const auto& other : canvasWidget->sceneList())
            other->clearModelsList(used, 1);
    for (const auto& other : temporaryScenes)
        other->clearModelsList(used, 1);
    const bool anyUsed =
        std::any_of(used.begin() + std::ptrdiff_t(from), used.end(), [](unsigned u) { return u != 0; });
    if (!anyUsed) {
        // Nothing refers to them: the pool ends where it ended before.
        pool.meshList.resize(from);
        return;
    }
    for (size_t i = from; i < used.size(); ++i)
        if (used[i] == 0)
            pool.meshList[i].reset();
}

DesignScreen::SceneFileRead DesignScreen::importSceneFile(SRscene* scene, const std::string& folder,
                                                          const std::string& fileName, int flags,
                                                          const std::string& shownName)
{
    const std::string path = folder.empty() ? fileName : folder + "/" + fileName;
    // The progress and the messages name the file as the user knows it.
    const std::string& name = shownName.empty() ? fileName : shownName;
    // Read on a worker while the window goes on drawing; what it read joins the scene here.
    const ImportTarget into = importTargetFor(scene);
    std::shared_ptr<meshwork::StagedScene> staged = meshwork::readScene(path, name, fontsSnapshot());
    if (!staged || ((into.temporary || into.sceneId) && findImportTarget(into) != scene))
        return SceneFileRead::Cancelled;
    const int before = int(scene->models.models.size());
    const unsigned meshesBefore = unsigned(scene->pool->meshList.size());
    if (!meshwork::moveSceneInto(*staged, *scene->pool, scene->models)) {
        scene->showErrorDialog("NoMemory");
        return SceneFileRead::Troubled;
    }
    const Y3Dfile& reader = staged->reader;
    const std::string& profileText = staged->profileText;
    const unsigned meshesAfter = unsigned(scene->pool->meshList.size());
    const bool modelsArrived = int(scene->models.models.size()) > before;
    SceneFileRead read = reader.errors.empty() ? SceneFileRead::Whole : SceneFileRead::Troubled;
    if (!modelsArrived && meshesAfter > meshesBefore) {
        // The meshes were read but not the list that places them (a file cut short): they are
        // shown as one group on the bed rather than lost.
        bbox3d box;
        for (unsigned i = meshesBefore; i < meshesAfter; ++i) {
            bbox3d own;
            own.bboxFromVerts(scene->pool->meshList[i].verts);
            box.update(own);
        }
        std::vector<snapPoint> none;
        scene->recentreMeshes(box, scene->pool, meshesBefore, meshesAfter, none, 0, 0, false);
        scene->importModelsToScene(scene->pool, meshesBefore, meshesAfter, none, 0, 0, 1.0f, false, false, false,
                                   false, false);
        scene->showFileError("y3d_partly_read", name, std::to_string(meshesAfter - meshesBefore));
    } else if (!modelsArrived && (!reader.errors.empty() || !std::ifstream(path, std::ios::binary).good())) {
        read = SceneFileRead::Troubled;
        // Nothing arrived: the first fatal entry says why; a file that could not be opened leaves
        // no entry at all. A sound scene without models says nothing.
        std::string reason = reader.errors.empty() ? "FileCannotOpen" : "y3d_nothing_read";
        for (const std::string& error : reader.errors)
            if (error.rfind("CRITICAL: ", 0) == 0) {
                reason = error.substr(10);
                break;
            }
        // A file shorter than its outer block says was cut short, whatever block went missing.
        if (reason != "FileCannotOpen" && sceneFileCutShort(path))
            reason = "y3d_cut_short";
        if (reason == "y3d_nothing_read")
            scene->showFileError(reason, name, "");
        else
            scene->showFileError("FileReadError", name, reason);
    } else if (!reader.errors.empty() && askPartlyRead(name)) {
        std::string all;
        for (const std::string& error : reader.errors)
            all += error + "\n";
        messageBox(kMessageOk, sui::Engine::translated(all.c_str()));
    }
    // The slicer settings a scene carries become a print profile named after the file.
    if (!(flags & 1) && !profileText.empty() && PrintPanelsManager::getInstance()->getActivePrintPanel())
        if (auto* settingsWindow = dynamic_cast<IAdvancedPrintSettings*>(advancedPrintSettings.get())) {
            const size_t dot = name.find('.');
            const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
            settingsWindow->importPrintProfile(stem + " print profile", profileText);
        }
    scene->models.selectFrom(before);
    scene->models.regenerateSnapIDs(true);
    const bool added = int(scene->models.models.size()) - before > 1;
    if ((flags & (1 | 4)) && added)
        scene->models.groupSelections(unsigned(scene->sceneId));
    if (flags & 2) {
        scene->undoHistory.working.start(undoredo::CREATE, scene->models, CIwFVec3());
        if (!(flags & 1))
            scene->undoHistory.logUndo(scene->models);
        notifyObjectsListChange();
    }
    scene->editBoxSelectSelection(true);
    scene->getTouchPoint(CIwFVec3(), false);
    return read;
}

// ---- recent files ----

std::string DesignScreen::getRecentFile(const char* path)
{
    if (!path)
        return std::string();
    try {
        return filesystem::path(path).absolute().str('/');
    } catch (const std::exception&) {
        return filesystem::path(path).str('/');
    }
}

namespace {

// Characters, not bytes, of a UTF-8 text: the width the menu gives a folder is counted in them.
size_t characters(const std::string& text)
{
    return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string DesignScreen::recentFileLabel(const std::string& path, const std::string& home)
{
    static const std::string kEllipsis = "\xE2\x80\xA6";
    static const std::string kDash = " \xE2\x80\x94 ";
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return path;
    const std::string name = path.substr(slash + 1);
    std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    // The home folder as the file dialogs and shells write it.
    if (home.size() > 1 && (folder == home || (folder.compare(0, home.size(), home) == 0 && folder[home.size()] == '/')))
        folder = "~" + folder.substr(home.size());
    // The start ("~" or the first folder below the root), an ellipsis for what is left out, and
    // as many of the last folders as fit: the last one always.
    const size_t headEnd = folder[0] == '~' ? 1 : folder.find('/', 1);
    const size_t last = folder.rfind('/');
    if (characters(folder) > kRecentFolderChars && headEnd != std::string::npos && last > headEnd) {
        const std::string head = folder.substr(0, headEnd) + "/" + kEllipsis;
        size_t start = last;
        while (start > headEnd) {
            const size_t before = folder.rfind('/', start - 1);
            if (before <= headEnd || characters(head) + characters(folder.substr(before)) > kRecentFolderChars)
                break;
            start = before;
        }
        folder = head + folder.substr(start);
    }
    return name + kDash + folder;
}

void DesignScreen::importWindowMade(const std::string& path)
{
    if (recentOnceMade.empty() || recentOnceMade != path)
        return;
    recentOnceMade.clear();
    addRecentFile(path.c_str());
}

void DesignScreen::addRecentFile(const char* path)
{
    const std::string stored = getRecentFile(path);
    if (stored.empty())
        return;
    // A path already listed moves to the newest place; a new one past the limit drops the oldest.
    std::vector<std::string>& list = settings.recentFiles;
    auto listed = std::find(list.begin(), list.end(), stored);
    const bool known = listed != list.end();
    if (known)
        list.erase(listed);
    list.push_back(stored);
    if (!known && list.size() > kMaxRecentFiles)
        list.erase(list.begin());
    fillRecentFiles();
    settings.save();
}

void DesignScreen::removeRecentFile(const char* path)
{
    const std::string stored = getRecentFile(path);
    std::vector<std::string>& list = settings.recentFiles;
    auto it = std::find(list.begin(), list.end(), stored);
    if (it == list.end())
        return;
    list.erase(it);
    fillRecentFiles();
    settings.save();
}

// ---- the start-up file ----

void DesignScreen::openStartupFile(std::string& file, const char* importType)
{
    SRscene* scene = canvasWidget ? canvasWidget->currentScene() : nullptr;
    if (!scene)
        return;
    bool opened = false;
    bool unsaved = false;
    // The scene as it was, for an end that comes before a frame has shown what the file brought.
    UnshownStartupFile before;
    before.sceneId = scene->sceneId;
    before.meshesBefore = scene->pool ? scene->pool->meshList.size() : 0;
    before.modelsBefore = std::make_shared<const SR3DsceneModelGroup>(scene->models);
    before.historyBefore = std::make_shared<const undoRedoManager>(scene->undoHistory);
    if (!file.empty()) {
        const auto fileType = file_types::getFileType(filesystem::path(file).filename());
        if (importType && file_types::getFileType(filesystem::path(importType).filename()) != file_types::FT_UNKNOWN) {
            // Read as the type of the given name, designs and images without a wizard.
            opened = importFile(scene, file, importType, 8);
            file = importType;
            unsaved = true;
        } else if (importType || fileType == file_types::FT_TRAZIO || fileType == file_types::FT_TRAZIO3) {
            // The product is made on a worker with its progress shown, as when opened later.
            const designwork::Request request { TrazioFileImport::stringToSFType(importType), fileType, file, true,
                                                false, false };
            const int16_t sceneId = scene->sceneId;
            const auto outcome = designwork::make(*scene, request, [this, sceneId]() -> IShapeScene* {
                return canvasWidget ? canvasWidget->findScene(sceneId) : nullptr;
            });
            scene = canvasWidget ? canvasWidget->findScene(sceneId) : nullptr;
            if (!scene)
                return;
            if (outcome == designwork::Outcome::Failed) {
                const Lang* lang = sui::Engine::language();
                messageBox(kMessageOk, lang ? lang->format("CantOpenTrazioFile", "") : std::string("CantOpenTrazioFile"));
            }
            opened = !scene->models.models.empty();
        } else {
            opened = importFile(scene, file, file, 0);
        }
    }
    if (opened) {
        // What the file brought is the user's once a frame has shown it; the frames drawn so far
        // (its progress, its questions) showed the scene without it.
        before.framesDrawn = sui::Engine::running() ? sui::engine().framesDrawn : 0;
        if (scene->sceneId == before.sceneId && scene->models.models.size() > before.modelsBefore->models.size())
            unshownStartupFile = std::move(before);
        filesystem::path storage(file);
        scene->setStorageFixingExtension(storage, unsaved);
        renameSelectedTab(storage);
        // The first tab now holds the file's design, read without a tab of its own: the menus, the
        // objects list and the bar of the selection's tools follow it, as a new tab's do.
        onCurrentSceneChanged();
        notifyObjectsListChange();
        return;
    }
    file.clear();
    nameUntitledScene();
}

void DesignScreen::withdrawUnshownStartupFile()
{
    if (!unshownStartupFile)
        return;
    const UnshownStartupFile unshown = std::move(*unshownStartupFile);
    unshownStartupFile.reset();
    // Drawn once since, the file's models stood in the tab before the user's eyes.
    if (!sui::Engine::running() || sui::engine().framesDrawn != unshown.framesDrawn)
        return;
    SRscene* scene = canvasWidget ? canvasWidget->findScene(unshown.sceneId) : nullptr;
    if (!scene)
        return;
    undoCancelledImport(scene, unshown.meshesBefore, unshown.modelsBefore.get(), unshown.historyBefore.get());
    SDL_Log("The file named at start-up is not kept: the run ends before its models were shown");
}

void DesignScreen::nameUntitledScene()
{
    SRscene* scene = canvasWidget ? canvasWidget->currentScene() : nullptr;
    if (!scene)
        return;
    filesystem::path name(selectedTabDisplayName());
    scene->setStorage(name, false);
}
