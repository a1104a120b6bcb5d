// Saving designs and dropped files into the signed-in account's cloud library: the native scene
// file is written in memory, a thumbnail rendered beside it, and the library stores both and
// uploads them in the background.
#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "app/DesignScreen.h"
#include "app/ICloudSaveDialog.h"
#include "app/ILibraryExplorer.h"
#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "core/LongWork.h"
#include "core/PrivateFiles.h"
#include "core/ResourceLocator.h"
#include "core/file_types.h"
#include "core/futils.h"
#include "designformats/trazio/TrazioFile.h"
#include "formats3d/archive/LinkoraFile.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "scene/SceneSnapshot.h"
#include "sui/Engine.h"

namespace {

constexpr int kMessageOk = 32;
constexpr int kThumbnailSize = 300;
constexpr const char* kDefaultDesignThumbnail = "default_tz_design_thumb.png";

struct ThumbnailSurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using ThumbnailSurface = std::unique_ptr<SDL_Surface, ThumbnailSurfaceFree>;

void showSaveToLibraryMessage(const char* key)
{
    const std::string text = sui::Engine::translated(key);
    const std::string title = sui::Engine::translated("vSaveToLibrary");
    sui::engine().showMessageBox(kMessageOk, text.c_str(), title.c_str());
}

void showCouldNotSaveToLibrary()
{
    showSaveToLibraryMessage("CouldNotSave");
}

bool readWhole(const std::string& path, std::vector<char>& bytes)
{
    bytes.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The image at `source` fitted into a white square of the thumbnail's size, keeping its
// proportions and centred on the shorter side, written as a PNG to `png`.
bool fitImageThumbnail(const std::string& source, const std::string& png)
{
    ThumbnailSurface image(IMG_Load(source.c_str()));
    if (!image || image->w <= 0 || image->h <= 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The image %s cannot be read: %s", source.c_str(), IMG_GetError());
        return false;
    }
    ThumbnailSurface square(SDL_CreateRGBSurfaceWithFormat(0, kThumbnailSize, kThumbnailSize, 32, SDL_PIXELFORMAT_RGBA32));
    if (!square)
        return false;
    SDL_memset(square->pixels, 0xFF, size_t(square->pitch) * size_t(square->h));
    const float ratio = float(image->w) / float(image->h);
    SDL_Rect place { 0, 0, kThumbnailSize, kThumbnailSize };
    if (ratio < 1.0f) {
        place.w = int(float(kThumbnailSize) * ratio);
        place.x = (kThumbnailSize - place.w) / 2;
    } else {
        place.h = int(float(kThumbnailSize) / ratio);
        place.y = (kThumbnailSize - place.h) / 2;
    }
    // A picture with transparency lies on the white; the square itself stays opaque.
    SDL_SetSurfaceBlendMode(image.get(), SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceBlendMode(square.get(), SDL_BLENDMODE_NONE);
    if (SDL_BlitScaled(image.get(), nullptr, square.get(), &place) != 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The image %s cannot be scaled: %s", source.c_str(), SDL_GetError());
        return false;
    }
    return IMG_SavePNG(square.get(), png.c_str()) == 0;
}

// Makes an empty scratch file beside the library's files, readable by the user alone: a write
// over it keeps its modes, where a fresh file would take the umask's.
void makePrivateScratch(const std::string& path)
{
    if (!futils::savePrivateFile(path, "", 0))
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The scratch file %s cannot be made", path.c_str());
}

}  // namespace

ILibraryExplorer* DesignScreen::libraryPanelPart() const
{
    return dynamic_cast<ILibraryExplorer*>(libraryExplorer);
}

void DesignScreen::showSaveToCloudDialog(bool selectionOnly)
{
    // The library takes the design while its account is signed in, and offline while the
    // library page shows the copy on this computer: it is stored there and uploaded once the
    // connection is back, as a save of a library design is. Where it cannot be taken, the
    // person is told why.
    std::shared_ptr<CloudLibrary> library = cloud.GetDefaultLibrary();
    if (library && library->IsOpenElsewhere()) {
        SDL_Log("The save-to-library window stays closed: another window holds the library");
        showSaveToLibraryMessage("msgLibraryOpenElsewhere");
        return;
    }
    ILibraryExplorer* panel = libraryPanelPart();
    if (!library || (!library->IsUserLoggedIn() && !(panel && panel->libraryPageShown()))) {
        SDL_Log("The save-to-library window stays closed: no account is signed in");
        showSaveToLibraryMessage("vLibrarySignedOut");
        return;
    }
    auto window = std::dynamic_pointer_cast<sui::Screen>(cloudSaveDialog);
    auto* dialog = dynamic_cast<ICloudSaveDialog*>(cloudSaveDialog.get());
    if (!window || !dialog) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The save-to-library window is missing");
        return;
    }
    // The scene's library file name, or the last component of where it is stored.
    SRscene* scene = currentScene();
    std::string name = scene ? scene->storagePath.filename() : std::string();
    if (name.empty())
        name = selectedTabDisplayName();
    // The window is described collapsed, so that nothing shows it before it is asked for.
    window->visibility = sui::Visible;
    window->open();
    sui::engine().addScreen(window);
    dialog->onShow(name, selectionOnly);
    SDL_Log("The save-to-library window is open");
}

bool DesignScreen::saveCurrentSceneToCloud(std::shared_ptr<CloudEntry> folder, std::string name, bool overwrite,
                                           bool selectionOnly)
{
    SRscene* scene = currentScene();
    if (!scene || !folder || name.empty())
        return false;
    // The scene file is written to a scratch file of the cloud folder, which the library then
    // moves into its cache as the new file's local copy.
    const filesystem::path scratch = cloud.GetCloudFolder() / filesystem::path("up.y3d");
    const std::string scratchPath = scratch.str('/');
    // Only the copy of the scene is taken here; it is put into bytes and the scratch file written
    // on a worker with the progress shown, since a large scene takes a while. The bytes are kept
    // for the library's upload.
    auto snapshot = std::make_shared<SceneSnapshot>(*scene);
    auto kept = std::make_shared<std::vector<char>>();
    const int16_t sceneId = scene->sceneId;
    makePrivateScratch(scratchPath);
    // The progress names the design by its name in the library, not by the scratch file.
    const LongWork::Written written = LongWork::writeFile(
        sui::Engine::translated("workWritingFile"), scratchPath,
        [snapshot, kept, selectionOnly, author = getUserEmail()](std::string& bytes) {
            if (!snapshot->fileBytes(selectionOnly, author, bytes) || bytes.empty())
                return false;
            kept->assign(bytes.begin(), bytes.end());
            return true;
        },
        name);
    if (written == LongWork::Written::Cancelled)
        return false;  // the user stopped it: nothing goes to the library, and nothing is said
    if (written == LongWork::Written::Failed) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The scene cannot be written for the library: %s", scratchPath.c_str());
        showCouldNotSaveToLibrary();
        return false;
    }
    // The scene is looked up again: its tab may have gone while the file was written.
    scene = canvasWidget ? canvasWidget->findScene(sceneId) : nullptr;
    if (!scene)
        return false;
    std::vector<char> bytes = std::move(*kept);
    const bool saved = saveFileToCloud(scene, file_types::FT_SCENE, bytes, scratch, folder, std::string(), name, overwrite,
                                       selectionOnly);
    if (saved && !overwrite && !selectionOnly)
        renameSelectedTab(filesystem::path(name));
    return saved;
}

bool DesignScreen::saveFileToCloud(SRscene* scene, int fileType, std::vector<char>& bytes,
                                   const filesystem::path& localFile, std::shared_ptr<CloudEntry> folder,
                                   const std::string& sourcePath, const std::string& name, bool overwrite,
                                   bool selectionOnly)
{
    std::shared_ptr<CloudLibrary> library = cloud.GetDefaultLibrary();
    if (!library || !folder)
        return false;
    // The thumbnail: the scene's models framed, on white, from a scratch PNG beside the file.
    std::vector<char> thumbnail;
    filesystem::path thumbnailPath;
    if (scene) {
        thumbnailPath = cloud.GetCloudFolder() / filesystem::path("up.png");
        const std::string png = thumbnailPath.str('/');
        makePrivateScratch(png);
        SDL_RWops* out = SDL_RWFromFile(png.c_str(), "w+b");
        if (!out) {
            showCouldNotSaveToLibrary();
            return false;
        }
        scene->renderThumbnail(out, kThumbnailSize, kThumbnailSize, selectionOnly, true, 0, 1.0f, 1.0f, 1.0f, 1.0f);
        SDL_RWclose(out);
        if (!readWhole(png, thumbnail))
            thumbnail.clear();
    } else if (!libraryThumbnail(fileType, bytes, sourcePath, thumbnail, thumbnailPath)) {
        showCouldNotSaveToLibrary();
        return false;
    }
    std::shared_ptr<CloudEntry> entry = overwrite && scene ? scene->cloudEntry : nullptr;
    const bool stored = library->SaveUserFile(folder, name.c_str(), bytes.data(), int(bytes.size()), localFile,
                                              thumbnail.empty() ? nullptr : thumbnail.data(), int(thumbnail.size()),
                                              thumbnail.empty() ? filesystem::path() : thumbnailPath, entry, true);
    if (!stored) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The library did not store %s", name.c_str());
        showCouldNotSaveToLibrary();
        return false;
    }
    if (ILibraryExplorer* panel = libraryPanelPart()) {
        // The page lists the new file, and the count of its folder, whichever folder it shows.
        panel->refreshLibraryFolder();
        panel->updateUploadAndSyncProgress();
    }
    if (scene && !selectionOnly && entry) {
        scene->setStorage(folder, entry, entry->GetName());
        scene->undoHistory.setChanged(false);
    }
    SDL_Log("The design is stored in the library and its upload queued");
    return true;
}

bool DesignScreen::saveFileToCloud(std::shared_ptr<CloudEntry> folder, const std::string& droppedPath)
{
    // A folder's path may come with a closing separator; its name is the last component.
    std::string path = droppedPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::string name = filesystem::path(path).filename();
    int type = file_types::getFileType(name);
    if (type == file_types::FT_UNKNOWN) {
        // Files the application cannot read are not taken into the library; a folder is, as a
        // model kit packed from it, for developers who asked for it.
        std::error_code error;
        if (!developerMode || !std::filesystem::is_directory(path, error)) {
            SDL_Log("A dropped file of no known type stays out of the library: %s", path.c_str());
            return false;
        }
        std::string kit;
        if (!packFolderIntoKit(path, kit))
            return false;
        path = kit;
        name = filesystem::path(kit).filename();
        type = file_types::FT_MODEL_KIT;
    }
    ILibraryExplorer* panel = libraryPanelPart();
    if (!panel || !panel->checkBeforeWriting(name, nullptr))
        return false;
    std::vector<char> bytes;
    if (!futils::loadFile(path, bytes)) {
        showCouldNotSaveToLibrary();
        return false;
    }
    bool stored = false;
    if (type == file_types::FT_MODEL_KIT || type == file_types::FT_TRAZIO || type == file_types::FT_TRAZIO3
        || type == file_types::FT_IMAGE) {
        stored = saveFileToCloud(nullptr, type, bytes, filesystem::path(), folder, path, name, false, false);
    } else if (SRscene* scene = createTemporaryScene()) {
        // The scene only gives the thumbnail: the library gets the dropped file's own bytes.
        if (importFiles(scene, { path }, type, 8) == 1)
            stored = saveFileToCloud(scene, type, bytes, filesystem::path(), folder, path, name, false, false);
        discardTemporaryScene(scene);
    }
    panel->refreshLibraryFolder();
    return stored;
}

bool DesignScreen::libraryThumbnail(int fileType, std::vector<char>& bytes, const std::string& sourcePath,
                                    std::vector<char>& thumbnail, filesystem::path& thumbnailPath)
{
    thumbnail.clear();
    thumbnailPath = filesystem::path();
    const filesystem::path scratch = cloud.GetCloudFolder() / filesystem::path("up.png");
    const std::string png = scratch.str('/');
    switch (fileType) {
    case file_types::FT_TRAZIO:
    case file_types::FT_TRAZIO3:
        // A newer design's own picture when it carries one, else the picture every design
        // shares (the older format carries none).
        if (fileType == file_types::FT_TRAZIO3 && TrazioFile::ExtractThumbnail(bytes, thumbnail) && !thumbnail.empty())
            return true;
        if (!readWhole(resources::getFullPath(kDefaultDesignThumbnail), thumbnail))
            thumbnail.clear();
        return true;
    case file_types::FT_IMAGE:
        makePrivateScratch(png);
        if (!fitImageThumbnail(sourcePath, png))
            return false;
        break;
    case file_types::FT_MODEL_KIT: {
        // The scratch picture of an earlier save must not pass for this kit's icon.
        std::error_code ignored;
        std::filesystem::remove(png, ignored);
        LinkoraFile reader;
        reader.privateFiles = true;
        if (!reader.readY3Z(bytes, png, true))
            return false;
        break;
    }
    default:
        return true;  // no picture for other kinds
    }
    if (!readWhole(png, thumbnail) || thumbnail.empty()) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "No thumbnail could be made for %s", sourcePath.c_str());
        thumbnail.clear();
        return false;
    }
    thumbnailPath = scratch;
    return true;
}
