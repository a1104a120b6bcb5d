// Saving scenes to disk, exporting them as OBJ or STL, and copying prepared G-code.

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "cloud/Cloud.h"
#include "app/DesignScreen.h"
#include "app/IObjectTabBar.h"
#include "app/Y3DSettings.h"
#include "core/file_types.h"
#include "core/filesystem.h"
#include "core/LongWork.h"
#include "core/futils.h"
#include "formats3d/SafeFileStream.h"
#include "platform/Folders.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "scene/SceneSnapshot.h"
#include "app/ILibraryExplorer.h"
#include "sui/Engine.h"
#include "sui/platform/nfd.h"

namespace {

constexpr int kMessageOk = 32;
constexpr size_t kCopyBlock = 1024;

void showCouldNotSave()
{
    const std::string text = sui::Engine::translated("CouldNotSave");
    const std::string title = sui::Engine::translated("vSaveAsDialogTitle");
    sui::engine().showMessageBox(kMessageOk, text.c_str(), title.c_str());
}

bool isFolder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// A folder this user may make files in, by the rights the file system gives the user.
bool isWritableFolder(const std::string& path)
{
    return isFolder(path) && faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The native save dialog in a folder with a name filled in; the chosen path, or empty when it
// was not confirmed.
std::string askForSavePath(const char* filter, const char* formatNames, const std::string& folder, const std::string& name)
{
    nfdchar_t* chosen = nullptr;
    const nfdresult_t result = NFD_SaveDialogNamed(filter, folder.empty() ? nullptr : folder.c_str(),
                                                   name.empty() ? nullptr : name.c_str(), &chosen, formatNames);
    std::string path;
    if (result == NFD_OKAY && chosen)
        path = chosen;
    std::free(chosen);
    // The dialog's window lay over the application's: the next frame draws all of it again.
    if (sui::Engine::running()) {
        sui::engine().update();
        sui::engine().requestRedraw();
    }
    return path;
}

}  // namespace

DesignScreen::SaveStart DesignScreen::saveDialogStart(const SRscene* scene, const char* extension) const
{
    SaveStart start;
    // The scene's own file: its folder, and its name with the extension of the dialog's first format.
    std::string stem;
    std::string ownFolder;
    if (scene && !scene->storagePath.empty()) {
        const std::filesystem::path stored(scene->storagePath.str('/'));
        stem = stored.stem().string();
        if (stored.is_absolute())
            ownFolder = stored.parent_path().string();
    }
    if (stem.empty())
        stem = tabBar ? tabBar->getSelectedTabDisplayName() : std::string();
    if (!stem.empty())
        start.name = stem + "." + extension;
    // Else the folder last used in a file dialog, else the user's documents, else the home
    // folder: the first the user can save in. When none is, the first that exists, and the
    // dialog lets the user choose another.
    const std::string candidates[] = { ownFolder, settings.lastFolder, futils::getDocumentsPath(), platform::homeFolder() };
    for (const std::string& folder : candidates) {
        if (isWritableFolder(folder)) {
            start.folder = folder;
            return start;
        }
    }
    for (const std::string& folder : candidates) {
        if (isFolder(folder)) {
            start.folder = folder;
            break;
        }
    }
    return start;
}

std::string DesignScreen::openDialogFolder() const
{
    if (isFolder(settings.lastFolder))
        return settings.lastFolder;
    return isFolder(futils::getDocumentsPath()) ? futils::getDocumentsPath() : std::string();
}

void DesignScreen::rememberFolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!isFolder(folder) || folder == settings.lastFolder)
        return;
    settings.lastFolder = folder;
}

bool DesignScreen::saveCurrentScene()
{
    SRscene* scene = canvasWidget ? canvasWidget->currentScene() : nullptr;
    if (!scene)
        return false;
    if (scene->storageKind == SRscene::STORAGE_DISK)
        return saveFileToHD(scene->storagePath.str('/').c_str(), false);
    // A scene from the library goes back to its own entry there, as a new version, wherever
    // the entry lies now.
    if (scene->storageKind == SRscene::STORAGE_CLOUD && scene->cloudParent && scene->cloudEntry) {
        const bool saved = saveOpenLibraryDesign(scene);
        if (ILibraryExplorer* library = libraryPanelPart())
            library->refreshLibraryFolder();
        return saved;
    }
    return showSaveDialog(false);
}

bool DesignScreen::saveScene(SRscene* scene)
{
    if (!scene || !canvasWidget)
        return false;
    const std::string selected = tabBar ? tabBar->getSelectedTabName() : std::string();
    canvasWidget->setScene(static_cast<uint16_t>(scene->sceneId));
    if (tabBar)
        tabBar->selectTab(std::to_string(scene->sceneId), true);
    const bool saved = saveCurrentScene();
    if (tabBar && !selected.empty()) {
        // The tab shown before comes back without making its scene current again: the caller
        // (closing or quitting) goes on with the scene it asked about.
        tabBar->selectTab(selected, false);
    }
    return saved;
}

bool DesignScreen::showSaveDialog(bool selectionOnly)
{
    SRscene* scene = canvasWidget ? canvasWidget->currentScene() : nullptr;
    if (!scene)
        return false;
    const SaveStart start = saveDialogStart(scene, "y3d");
    std::string path = askForSavePath("y3d;obj;stl", "Tarnivell 3D (*.y3d);OBJ (*.obj);STL (*.stl)", start.folder, start.name);
    if (path.empty())
        return false;
    rememberFolderOf(path);
    const int type = file_types::getFileType(filesystem::path(path).filename());
    if (type == file_types::FT_STL || type == file_types::FT_OBJ) {
        // An export leaves the scene's storage, tab and history alone: it does not save the scene.
        // The file is written on a worker; a cancelled export leaves an earlier file as it was.
        if (scene->exportFile(path, type == file_types::FT_OBJ, selectionOnly) == LongWork::Written::Failed)
            showCouldNotSave();
        return false;
    }
    if (type != file_types::FT_SCENE) {
        if (path.back() != '.')
            path += '.';
        path += "y3d";
    }
    // The result is the write's: a close or quit that asked for this save must stop when the
    // file did not reach the disk.
    const int16_t sceneId = scene->sceneId;
    if (!saveFileToHD(path.c_str(), selectionOnly))
        return false;
    scene = canvasWidget ? canvasWidget->findScene(sceneId) : nullptr;
    if (!selectionOnly && scene) {
        filesystem::path stored(path);
        scene->setStorage(stored, true);
        renameSelectedTab(stored);
        invalidateBranch();
        sui::engine().update();
    }
    return true;
}

bool DesignScreen::saveFileToHD(const char* path, bool selectionOnly)
{
    SRscene* scene = canvasWidget ? canvasWidget->currentScene() : nullptr;
    if (!scene || !path || !*path)
        return false;
    // Only the copy of the scene is taken here; putting it into bytes (scrambling the meshes,
    // encoding the textures) and writing them run on a worker, so a big scene does not freeze the
    // window and its save can be cancelled.
    std::shared_ptr<SceneSnapshot> snapshot;
    try {
        snapshot = std::make_shared<SceneSnapshot>(*scene);
    } catch (const std::bad_alloc&) {
        SDL_Log("Saving \"%s\" failed: not enough memory to copy the scene", path);
        showCouldNotSave();
        return false;
    }
    const int16_t sceneId = scene->sceneId;
    const LongWork::Written written = LongWork::writeFile(
        sui::Engine::translated("workWritingFile"), path,
        [snapshot, selectionOnly, author = getUserEmail()](std::string& bytes) {
            return snapshot->fileBytes(selectionOnly, author, bytes);
        });
    if (written == LongWork::Written::Cancelled)
        return false;  // the user stopped it: an earlier file stays, and nothing is said
    if (written == LongWork::Written::Failed) {
        showCouldNotSave();
        return false;
    }
    addRecentFile(path);
    // The scene is looked up again: its tab may have gone while the file was written.
    scene = canvasWidget ? canvasWidget->findScene(sceneId) : nullptr;
    if (!scene)
        return true;
    // Only a save of the whole scene makes it unchanged: after saving the selection the rest of
    // the scene is still unsaved, and quitting must still ask.
    if (!selectionOnly)
        scene->undoHistory.setChanged(false);
    return true;
}

bool DesignScreen::showSaveDialogGcode(std::string source)
{
    const SaveStart start = saveDialogStart(currentScene(), "gcode");
    const std::string formatName = sui::Engine::translated("vGcodeFileType") + " (*.gcode *.gco *.g)";
    const std::string target = askForSavePath("gcode", formatName.c_str(), start.folder, start.name);
    if (target.empty())
        return false;
    rememberFolderOf(target);
    // The copy runs on a worker (prepared G-code runs to tens of megabytes) and goes to a temporary
    // file beside the target, which replaces it only when complete: a full disk or a cancel leaves
    // neither a partial copy nor a harmed earlier file.
    struct Job {
        std::atomic<bool> complete { false };
    };
    auto job = std::make_shared<Job>();
    const bool finished = LongWork::run(sui::Engine::translated("workWritingFile"), filesystem::path(target).filename(),
                                        [job, source, target](LongWork::State& state) {
        std::ifstream in(source, std::ios::binary);
        if (!in.is_open())
            return;
        SafeFileStream out(target);
        if (!out.isOpen())
            return;
        std::vector<char> block(kCopyBlock);
        while (in && !state.cancelRequested) {
            in.read(block.data(), std::streamsize(block.size()));
            const std::streamsize got = in.gcount();
            if (got > 0)
                out.stream().write(block.data(), got);
            if (!out.stream())
                break;
        }
        if (state.cancelRequested)
            return;
        job->complete = in.eof() && !in.bad() && out.stream().good() && out.commit();
    });
    if (!finished)
        return false;  // cancelled: nothing is said
    if (!job->complete)
        showCouldNotSave();
    return job->complete;
}
