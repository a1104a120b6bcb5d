// Where a scene is stored, and its recovery copy (the autosave).
#include <cstdio>

#include <SDL.h>

#include "core/TemporaryFileRemover.h"
#include "scene/AutosaveOwner.h"
#include "core/futils.h"
#include "core/strutil.h"
#include "scene/ISceneScreen.h"
#include "scene/SRscene.h"
#include "scene/SceneAutosaver.h"
#include "scene/SceneSnapshot.h"

namespace {

constexpr const char* kNativeExtension = ".y3d";

// A display name made safe as one file-name component: a tab named after a library entry may hold
// separators that would put the file outside the autosave folder.
std::string fileComponent(std::string name)
{
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    return name;
}

}  // namespace

bool SRscene::setStorage(filesystem::path& path, bool saved)
{
    storagePath = path;
    cloudParent.reset();
    cloudEntry.reset();
    storageKind = saved ? STORAGE_DISK : STORAGE_NONE;
    return saved;
}

void SRscene::setStorage(std::shared_ptr<CloudEntry> folder, std::shared_ptr<CloudEntry> entry, const std::string& name)
{
    if (!folder || !entry) {
        filesystem::path none;
        setStorage(none, false);
        return;
    }
    storagePath = filesystem::path(name.c_str());
    cloudParent = std::move(folder);
    cloudEntry = std::move(entry);
    storageKind = STORAGE_CLOUD;
}

bool SRscene::setStorageFixingExtension(filesystem::path& path, bool unsaved)
{
    // The extension of the last component.
    const std::string last = path.filename();
    const long dot = filesystem::path::extension_pos(last);
    const std::string extension = dot >= 0 ? last.substr(size_t(dot)) : std::string();
    // Any other extension is replaced by the native one, and the scene must be saved under it.
    const bool native = extension.size() == 4 && strutil::stringEndsWithCI(extension, kNativeExtension);
    if (!native) {
        const std::string stem = dot >= 0 ? last.substr(0, size_t(dot)) : last;
        const filesystem::path parent = path.parent_path();
        const filesystem::path renamed(stem + kNativeExtension);
        path = parent.empty() ? renamed : parent / renamed;
        unsaved = true;
    }
    // The storage is set; the caller learns whether a save is still due.
    setStorage(path, !unsaved);
    return unsaved;
}

std::string SRscene::autosaveFolder() const
{
    return screen ? screen->getUserDataFolder() + "/autosaves" : std::string();
}

SRscene::AutosaveTarget SRscene::autosaveTarget(std::string displayName)
{
    AutosaveTarget target;
    // No data folder, no autosave.
    const std::string folder = autosaveFolder();
    if (folder.empty())
        return target;
    // The tab name without the native extension.
    strutil::stringTrimEndCI(displayName, kNativeExtension);
    // The stamp of the first autosave names every later one of this scene.
    if (autosaveStamp.empty())
        autosaveStamp = futils::getTimeString("%Y%m%d%H%M%S") + std::to_string(sceneId);
    // Stamp plus a safe form of the tab name.
    const std::string fileName = autosaveStamp + "-" + fileComponent(displayName) + kNativeExtension;
    // The tab was renamed: the copy under the old name goes.
    auto remover = TemporaryFileRemover::getInstance();
    if (!autosavePath.empty() && autosavePath != fileName) {
        target.replaced = folder + "/" + autosavePath;
        remover->forgetTemporaryFile(target.replaced);
    }
    autosavePath = fileName;
    target.path = folder + "/" + fileName;
    // Claimed before the file is written, so another instance starting meanwhile never takes
    // it for the recovery copy of a run that ended. Without an owner (no folder yet) the file
    // is unmarked, as files of earlier versions are.
    if (AutosaveOwner* owner = AutosaveOwner::forProcess(folder))
        owner->claim(fileName);
    // Only this run's own copies are removed at a normal exit: files left by an earlier run
    // that ended abnormally stay until they are recovered.
    remover->addTemporaryFile(target.path);
    return target;
}

bool SRscene::adoptRecoveryCopy(const std::string& fileName)
{
    const std::string folder = autosaveFolder();
    if (folder.empty() || fileName.empty() || fileName.find('/') != std::string::npos)
        return false;
    // The copy's stamp names the scene's later copies, so that one under the same tab name
    // replaces it in one rename.
    const size_t dash = fileName.find('-');
    autosaveStamp = dash == std::string::npos ? fileName : fileName.substr(0, dash);
    autosavePath = fileName;
    // This run's own from now on: another instance does not offer it, a normal exit removes it.
    if (AutosaveOwner* owner = AutosaveOwner::forProcess(folder))
        owner->claim(fileName);
    TemporaryFileRemover::getInstance()->addTemporaryFile(folder + "/" + fileName);
    return true;
}

bool SRscene::autosave(std::string displayName)
{
    const AutosaveTarget target = autosaveTarget(std::move(displayName));
    if (target.path.empty())
        return false;
    // Written as the autosave worker writes its copies, with the signed-in author; the copy under
    // a former tab name goes only once the new one is whole.
    std::string author = screen ? screen->getUserEmail() : std::string();
    std::string bytes;
    const bool written = SceneSnapshot(*this).fileBytes(false, author, bytes) && SceneAutosaver::writeCopy(target.path, bytes) == 0;
    if (written && !target.replaced.empty())
        std::remove(target.replaced.c_str());
    if (!written)
        SDL_Log("Autosave of \"%s\" failed; it is tried again at the next interval", target.path.c_str());
    return written;
}
