// Designs opened from the library while another computer of the account works on them: a save
// goes to the entry as the library holds it now, a newer version from elsewhere is announced in
// the design's tab and is never overwritten without asking, and every version stays reachable.
#include <SDL.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "app/DesignScreen.h"
#include "app/ILibraryExplorer.h"
#include "app/IObjectTabBar.h"
#include "app/LibraryDesignPlace.h"
#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "core/strutil.h"
#include "graphics/AlertSink.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/TextLabel.h"

namespace {

constexpr const char* kNoticeTemplate = "libraryChangedNotice";

std::shared_ptr<CloudEntry> entryById(CloudLibrary& library, const std::string& id)
{
    return library.index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
}

// Whether the entry lies in the recycle bin: a design deleted elsewhere keeps its id there.
bool inRecycleBin(CloudLibrary& library, const CloudEntry& entry)
{
    return isInLibraryRecycleBin(library.index, entry);
}

// `name`, or when the folder already shows a file of that name, the first of "stem 2.ext",
// "stem 3.ext" … that it does not: a new file never hides another one.
std::string freeNameIn(CloudLibrary& library, const std::shared_ptr<CloudEntry>& folder, const std::string& name)
{
    if (!library.index.GetChildEntryByName(folder, name.c_str()))
        return name;
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int n = 2;; ++n) {
        const std::string candidate = stem + " " + std::to_string(n) + extension;
        if (!library.index.GetChildEntryByName(folder, candidate.c_str()))
            return candidate;
    }
}

// Where a version's file lies once it is on this computer.
filesystem::path versionFile(CloudLibrary& library, const std::shared_ptr<CloudEntry>& version)
{
    return library.GetCacheEntryPath(version.get(), false);
}

bool isDownloaded(const filesystem::path& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file(file.str('/'), error);
}

std::string formatted(const char* key, const std::string& first)
{
    std::string text = sui::Engine::translated(key);
    strutil::replaceAll(text, "%1", first);
    return text;
}

// The question over a save that would take the place of another computer's version of the
// design; the chosen button's id (LibraryConflictAnswer).
int askAboutLibraryConflict(const std::string& name)
{
    return gfx::AlertSink::show(
        gfx::AlertKind::Warning, sui::Engine::translated("libraryChangedTitle"),
        formatted("libraryConflictQuestion", name),
        { { DesignScreen::ConflictReplace, sui::Engine::translated("libraryConflictReplace"), false, false },
          { DesignScreen::ConflictCancel, sui::Engine::translated("Cancel"), false, true },
          { DesignScreen::ConflictKeepBoth, sui::Engine::translated("libraryConflictKeepBoth"), true, false } });
}

// The question over a save held by the library: it says what happened to the version the save
// replaces on the other computer, true whether or not a tab holds the design.
int askAboutHeldLibrarySave(const std::string& name, CloudLibrary::HeldSaveCause cause)
{
    const char* question = cause == CloudLibrary::HeldSaveCause::BinnedElsewhere    ? "libraryHeldBinnedQuestion"
                           : cause == CloudLibrary::HeldSaveCause::DeletedElsewhere ? "libraryHeldDeletedQuestion"
                                                                                    : "libraryHeldSavedQuestion";
    return gfx::AlertSink::show(
        gfx::AlertKind::Warning, sui::Engine::translated("libraryChangedTitle"), formatted(question, name),
        { { DesignScreen::ConflictReplace, sui::Engine::translated("libraryConflictReplace"), false, false },
          { DesignScreen::ConflictCancel, sui::Engine::translated("Cancel"), false, true },
          { DesignScreen::ConflictKeepBoth, sui::Engine::translated("libraryConflictKeepBoth"), true, false } });
}

// The name under which this computer's version is kept beside another one: named so that a
// person can tell which computer made it and when, and hiding no file of the folder.
std::string keptCopyName(Cloud& cloud, CloudLibrary& library, const std::shared_ptr<CloudEntry>& folder,
                         const std::string& name)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    const std::string copy =
        libraryCopyName(name, sui::Engine::translated("libraryCopyName"), cloud.GetDeviceName(), local);
    return freeNameIn(library, folder, copy);
}

sui::Widget* noticePart(sui::Widget* notice, const char* name)
{
    auto* holder = dynamic_cast<sui::Container*>(notice);
    if (!holder)
        return nullptr;
    for (const auto& child : holder->children) {
        if (!child)
            continue;
        if (child->name == name)
            return child.get();
        if (sui::Widget* found = noticePart(child.get(), name))
            return found;
    }
    return nullptr;
}

}  // namespace

void DesignScreen::letGoOfRemovedLibrary()
{
    if (!canvasWidget)
        return;
    for (const auto& scene : canvasWidget->sceneList()) {
        if (!scene || scene->storageKind != SRscene::STORAGE_CLOUD)
            continue;
        filesystem::path name = scene->storagePath;
        scene->setStorage(name, false);
        scene->undoHistory.setChanged(true);
        libraryChangedElsewhere.erase(scene->sceneId);
        libraryVersionsKeptOver.erase(scene->sceneId);
        libraryReloadsWaiting.erase(scene->sceneId);
        libraryReloadsFailed.erase(scene->sceneId);
        libraryDeletedHere.erase(scene->sceneId);
        SDL_Log("The library design %s stays open as a design of its own: this computer's copy of the library is gone",
                name.str('/').c_str());
    }
    showLibraryChangedNotice();
}

bool DesignScreen::saveOpenLibraryDesign(SRscene* scene)
{
    std::shared_ptr<CloudLibrary> library = cloud.GetDefaultLibrary();
    if (!scene || !scene->cloudEntry || !scene->cloudParent)
        return false;
    if (!library)
        return saveCurrentSceneToCloud(scene->cloudParent, scene->storagePath.filename(), true, false);
    // A sync's changes still being applied are applied first: the save goes by the library as
    // it is now.
    if (library->IsApplyingSync())
        library->FinishSyncApply();
    LibraryDesignPlace place = findLibraryDesign(library->index, scene->cloudEntry);
    if (place.entry && inRecycleBin(*library, *place.entry))
        place = LibraryDesignPlace {};
    const int16_t sceneId = scene->sceneId;
    bool saved = false;
    switch (place.standing) {
    case LibraryDesignPlace::Standing::Unchanged:
        // A new version of the entry where it lies now, under the name it has now: a move or a
        // rename made on another computer stays.
        scene->setStorage(place.folder, place.entry, place.entry->GetName());
        saved = saveCurrentSceneToCloud(place.folder, place.entry->GetName(), true, false);
        break;
    case LibraryDesignPlace::Standing::ChangedElsewhere: {
        const std::string name = scene->cloudEntry->GetName();
        const int answer = askAboutLibraryConflict(name);
        if (answer == ConflictReplace) {
            // The other version goes to the recycle bin, where it can be restored; this one takes
            // its name and place.
            auto* bin = dynamic_cast<CloudFolderEntry*>(entryById(*library, CLOUD_ID_RECYCLE_BIN).get());
            auto* folder = dynamic_cast<CloudFolderEntry*>(place.folder.get());
            const std::string otherName = place.entry->GetName();
            if (!bin || !folder || !library->index.Move(place.entry, bin, otherName.c_str())) {
                SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The other version of %s cannot go to the recycle bin",
                             otherName.c_str());
                return false;
            }
            saved = saveCurrentSceneToCloud(place.folder, otherName, false, false);
            if (!saved) {
                // Nothing replaced it: the other version comes back to where it was.
                if (std::shared_ptr<CloudEntry> binned = entryById(*library, place.entry->GetId()))
                    library->index.Move(binned, folder, otherName.c_str());
            }
            // The move reaches the other computers with the next sync; offline it is kept
            // until then.
            if (library->IsUserLoggedIn())
                library->Sync(true);
            else
                library->Save(true);
        } else if (answer == ConflictKeepBoth) {
            // This version becomes a copy beside the other one.
            saved = saveCurrentSceneToCloud(place.folder, keptCopyName(cloud, *library, place.folder, name), false,
                                            false);
        } else {
            return false;
        }
        break;
    }
    case LibraryDesignPlace::Standing::Gone: {
        // Deleted elsewhere: saved anew, in the folder it was opened from while that folder is
        // still there, else in the user's own designs.
        std::shared_ptr<CloudEntry> folder = entryById(*library, scene->cloudParent->GetId());
        if (!folder || !folder->IsFolderPlaceholder() || inRecycleBin(*library, *folder))
            folder = entryById(*library, CLOUD_ID_LIBRARY);
        if (!folder)
            folder = library->index.GetRoot();
        saved = saveCurrentSceneToCloud(folder, freeNameIn(*library, folder, scene->cloudEntry->GetName()), false,
                                        false);
        break;
    }
    }
    if (saved) {
        // The tab now holds the version the library shows: nothing is left to announce.
        libraryChangedElsewhere.erase(sceneId);
        libraryVersionsKeptOver.erase(sceneId);
        libraryReloadsWaiting.erase(sceneId);
        libraryReloadsFailed.erase(sceneId);
        libraryDeletedHere.erase(sceneId);
        showLibraryChangedNotice();
    }
    // A design held for the person's answer stays held when saved again: the save asks now.
    if (saved && scene->cloudEntry && library->IsHeldSave(*scene->cloudEntry))
        askAgainAboutHeldLibrarySaves(scene->cloudEntry->GetId());
    return saved;
}

void DesignScreen::watchOpenLibraryDesigns()
{
    std::shared_ptr<CloudLibrary> library = cloud.GetDefaultLibrary();
    if (!library || !canvasWidget || library->IsApplyingSync())
        return;
    finishWaitingLibraryReloads(*library);
    // An answer the library could not keep is asked for again once the library's own timed
    // retry came through without finding its set unwritable again.
    if (heldAnswerNotKept && !(library->retryArmed && library->retryForSave)
        && library->lastResult != CloudLibrary::kResultNotSaved) {
        heldAnswerNotKept = false;
        askAboutHeldLibrarySaves(*library);
    }
    // Only a sync brings changes made elsewhere; the hash of the index as last agreed changes
    // with each one that changed something. A change of the index between syncs is this
    // computer's own: an open design it deleted is no news when the sync carries the delete.
    if (watchedLibrary == library.get() && watchedSyncHash == library->indexAtSyncHash) {
        if (watchedRevision != library->index.Revision()) {
            watchedRevision = library->index.Revision();
            noteLibraryDesignsDeletedHere(*library);
        }
        return;
    }
    watchedLibrary = library.get();
    watchedSyncHash = library->indexAtSyncHash;
    watchedRevision = library->index.Revision();
    for (const auto& scene : canvasWidget->sceneList()) {
        if (!scene || scene->storageKind != SRscene::STORAGE_CLOUD || !scene->cloudEntry)
            continue;
        const LibraryDesignPlace place = findLibraryDesign(library->index, scene->cloudEntry);
        if (place.standing == LibraryDesignPlace::Standing::Unchanged) {
            // Moved or renamed elsewhere: the tab follows, so that its next save goes there.
            if (place.entry != scene->cloudEntry || place.folder != scene->cloudParent) {
                const bool renamed = place.entry->GetName() != scene->cloudEntry->GetName();
                scene->setStorage(place.folder, place.entry, place.entry->GetName());
                if (renamed && scene.get() == canvasWidget->currentScene())
                    renameSelectedTab(filesystem::path(place.entry->GetName()));
            }
            libraryChangedElsewhere.erase(scene->sceneId);
            libraryDeletedHere.erase(scene->sceneId);
            continue;
        }
        // A newer version, another file in its place (an id), or deleted with nothing in its
        // place (no id); the tab keeps its folder and name, where its save goes.
        std::string id;
        if (place.standing == LibraryDesignPlace::Standing::ChangedElsewhere) {
            id = place.entry->GetId();
            libraryDeletedHere.erase(scene->sceneId);
        } else if (libraryDeletedHere.count(scene->sceneId) != 0) {
            continue;
        }
        auto kept = libraryVersionsKeptOver.find(scene->sceneId);
        if (kept != libraryVersionsKeptOver.end() && kept->second == id)
            continue;
        auto announced = libraryChangedElsewhere.find(scene->sceneId);
        if (announced != libraryChangedElsewhere.end() && announced->second == id)
            continue;
        libraryChangedElsewhere[scene->sceneId] = id;
        if (id.empty()) {
            SDL_Log("The library design %s was deleted on another computer", scene->cloudEntry->GetName().c_str());
            continue;
        }
        // Fetched ahead, so that a reload finds it here.
        library->DownloadData(place.entry, true);
        SDL_Log("The library design %s was changed on another computer", scene->cloudEntry->GetName().c_str());
    }
    showLibraryChangedNotice();
    askAboutHeldLibrarySaves(*library);
}

void DesignScreen::askAgainAboutHeldLibrarySaves(const std::string& id)
{
    std::shared_ptr<CloudLibrary> library = cloud.GetDefaultLibrary();
    if (!library)
        return;
    if (id.empty())
        heldLibrarySavesAsked.clear();
    else
        heldLibrarySavesAsked.erase(id);
    askAboutHeldLibrarySaves(*library);
}

void DesignScreen::askAboutHeldLibrarySaves(CloudLibrary& library)
{
    // The question waits for its answer in turns that look at the library again.
    if (askingAboutHeldLibrarySaves || !canvasWidget)
        return;
    askingAboutHeldLibrarySaves = true;
    bool changed = false;
    for (const std::shared_ptr<CloudEntry>& held : library.HeldSaves()) {
        if (!heldLibrarySavesAsked.insert(held->GetId()).second)
            continue;
        const std::string name = held->GetName();
        CloudLibrary::HeldSaveCause cause = CloudLibrary::HeldSaveCause::None;
        if (!library.OtherVersionOfHeldSave(*held, &cause))
            continue;
        SDL_Log("The library design %s saved here was changed on another computer before its upload", name.c_str());
        const int answer = askAboutHeldLibrarySave(name, cause);
        // The tab that holds the design, looked up after the answer: it may have closed meanwhile.
        SRscene* holder = nullptr;
        for (const auto& scene : canvasWidget->sceneList())
            if (scene && scene->storageKind == SRscene::STORAGE_CLOUD && scene->cloudEntry
                && scene->cloudEntry->GetId() == held->GetId())
                holder = scene.get();
        std::shared_ptr<CloudEntry> folder = libraryParentOf(library.index, *held);
        bool resolved = false;
        if (answer == ConflictReplace) {
            resolved = library.ResolveHeldSave(held, CloudLibrary::HeldSaveAnswer::Replace);
        } else if (answer == ConflictKeepBoth && folder) {
            resolved = library.ResolveHeldSave(held, CloudLibrary::HeldSaveAnswer::KeepBoth,
                                               keptCopyName(cloud, library, folder, name));
        } else if (holder) {
            // Taken back from the library; the tab keeps the design, not saved, and says that
            // another computer changed it: its next save asks again.
            std::shared_ptr<CloudEntry> other = library.OtherVersionOfHeldSave(*held);
            if (other && library.ResolveHeldSave(held, CloudLibrary::HeldSaveAnswer::Withdraw)) {
                holder->undoHistory.setChanged(true);
                libraryChangedElsewhere[holder->sceneId] = other->GetId();
                libraryVersionsKeptOver.erase(holder->sceneId);
                library.DownloadData(other, false);
                changed = true;
            } else if (other) {
                heldAnswerNotKeptBy(library, held->GetId());
            }
            continue;
        } else {
            // Asked again when the person clicks the library's status line, opens the design or
            // saves it again; else at the next start.
            SDL_Log("The library design %s saved here stays held: no tab holds it", name.c_str());
            continue;
        }
        if (!resolved) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The library design %s saved here could not be let go", name.c_str());
            if (library.IsHeldSave(*held))
                heldAnswerNotKeptBy(library, held->GetId());
            continue;
        }
        changed = true;
        // The tab follows its design to the name it has now.
        std::shared_ptr<CloudEntry> now = library.index.FindEntryById(held);
        if (holder && now && folder) {
            const bool renamed = now->GetName() != name;
            holder->setStorage(folder, now, now->GetName());
            if (renamed && holder == currentScene())
                renameSelectedTab(filesystem::path(now->GetName()));
        }
    }
    askingAboutHeldLibrarySaves = false;
    if (ILibraryExplorer* explorer = libraryPanelPart()) {
        if (changed)
            explorer->refreshLibraryFolder();
        // The status line says how many designs still wait for an answer.
        explorer->updateUploadAndSyncProgress();
    }
    if (changed)
        showLibraryChangedNotice();
}

void DesignScreen::heldAnswerNotKeptBy(CloudLibrary& library, const std::string& id)
{
    // The answer is not lost silently: the person is told, the library page says when the
    // library tries again, and the question comes back once the library can be saved.
    heldLibrarySavesAsked.erase(id);
    heldAnswerNotKept = true;
    library.NoteAnswerNotSaved();
    gfx::AlertSink::show(gfx::AlertKind::Warning, sui::Engine::translated("libraryChangedTitle"),
                         sui::Engine::translated("msgHeldAnswerNotKept"));
}

void DesignScreen::noteLibraryDesignsDeletedHere(CloudLibrary& library)
{
    for (const auto& scene : canvasWidget->sceneList()) {
        if (scene && scene->storageKind == SRscene::STORAGE_CLOUD && scene->cloudEntry
            && findLibraryDesign(library.index, scene->cloudEntry).standing == LibraryDesignPlace::Standing::Gone)
            libraryDeletedHere.insert(scene->sceneId);
    }
}

void DesignScreen::showLibraryChangedNotice()
{
    SRscene* scene = currentScene();
    const bool wanted = scene && libraryChangedElsewhere.count(scene->sceneId) != 0;
    sui::Container* holder = leftMainScreenContainer ? leftMainScreenContainer.get() : mainScreenContainer.get();
    if (!wanted) {
        if (libraryChangedNotice)
            libraryChangedNotice->visibility = sui::Collapsed;
        return;
    }
    // The notice says what a Reload is doing: the newer version still coming, or not come; or
    // that nothing took the place of a design deleted elsewhere, which leaves nothing to reload.
    const bool deleted = libraryChangedElsewhere.at(scene->sceneId).empty();
    const char* message = "libraryChangedTitle";
    if (deleted)
        message = "libraryDeletedElsewhere";
    else if (libraryReloadsWaiting.count(scene->sceneId) != 0)
        message = "libraryFetchingNewer";
    else if (auto failed = libraryReloadsFailed.find(scene->sceneId);
             failed != libraryReloadsFailed.end() && failed->second == libraryChangedElsewhere[scene->sceneId])
        message = "libraryReloadFailed";
    if (!libraryChangedNotice) {
        auto it = widgets.find(kNoticeTemplate);
        if (it == widgets.end() || !it->second || !holder) {
            SDL_Log("The UI file has no template '%s'", kNoticeTemplate);
            return;
        }
        libraryChangedNotice = it->second->clone();
        if (sui::Widget* reload = noticePart(libraryChangedNotice.get(), "reloadButton"))
            reload->addListener(sui::EventCode::Release, [](sui::Event& event) {
                if (auto* screen = static_cast<DesignScreen*>(event.data))
                    screen->answerLibraryChangedNotice(true);
            }, this);
        if (sui::Widget* keep = noticePart(libraryChangedNotice.get(), "keepMineButton"))
            keep->addListener(sui::EventCode::Release, [](sui::Event& event) {
                if (auto* screen = static_cast<DesignScreen*>(event.data))
                    screen->answerLibraryChangedNotice(false);
            }, this);
        holder->addChild(libraryChangedNotice);
    }
    if (auto* label = dynamic_cast<sui::TextLabel*>(noticePart(libraryChangedNotice.get(), "message"));
        label && label->getTextKey() != message)
        label->setTextKey(message);
    if (sui::Widget* reload = noticePart(libraryChangedNotice.get(), "reloadButton"))
        reload->visibility = deleted ? sui::Collapsed : sui::Visible;
    libraryChangedNotice->visibility = sui::Overlapping;
    invalidate();
    sui::Engine::requestUpdate();
}

void DesignScreen::answerLibraryChangedNotice(bool reload)
{
    SRscene* scene = currentScene();
    std::shared_ptr<CloudLibrary> library = cloud.GetDefaultLibrary();
    auto changed = scene ? libraryChangedElsewhere.find(scene->sceneId) : libraryChangedElsewhere.end();
    if (!scene || !library || changed == libraryChangedElsewhere.end()) {
        showLibraryChangedNotice();
        return;
    }
    const int16_t sceneId = scene->sceneId;
    const std::string versionId = changed->second;
    if (!reload) {
        // The tab keeps its own version; a save of it asks what becomes of the other one.
        libraryVersionsKeptOver[sceneId] = versionId;
        libraryChangedElsewhere.erase(changed);
        showLibraryChangedNotice();
        return;
    }
    // A new try: what the last one said goes.
    libraryReloadsFailed.erase(sceneId);
    std::shared_ptr<CloudEntry> newer = entryById(*library, versionId);
    if (!newer || !libraryParentOf(library->index, *newer))
        return;
    if (!isDownloaded(versionFile(*library, newer))) {
        // Not downloaded yet: asked for ahead of the others, and opened when it is here. The
        // notice says meanwhile that it is being fetched.
        library->DownloadData(newer, true);
        libraryReloadsWaiting[sceneId] = LibraryReloadWait { versionId, newer };
        SDL_Log("The newer version of %s is not downloaded yet", newer->GetName().c_str());
        showLibraryChangedNotice();
        return;
    }
    openNewerLibraryVersion(*library, sceneId, newer);
}

void DesignScreen::finishWaitingLibraryReloads(CloudLibrary& library)
{
    if (libraryReloadsWaiting.empty())
        return;
    SRscene* shown = currentScene();
    bool noticeChanged = false;
    for (auto wait = libraryReloadsWaiting.begin(); wait != libraryReloadsWaiting.end();) {
        const int16_t sceneId = wait->first;
        auto changed = libraryChangedElsewhere.find(sceneId);
        // The tab closed, was saved, kept its own version, or a newer one came: the reload asked
        // for no longer stands.
        if (!canvasWidget->findScene(sceneId) || changed == libraryChangedElsewhere.end()
            || changed->second != wait->second.versionId) {
            wait = libraryReloadsWaiting.erase(wait);
            noticeChanged = true;
            continue;
        }
        std::shared_ptr<CloudEntry> newer = entryById(library, wait->second.versionId);
        if (newer && isDownloaded(versionFile(library, newer))) {
            // Here: it opens when its tab is the one shown, never behind the person's back.
            if (!shown || shown->sceneId != sceneId) {
                ++wait;
                continue;
            }
            libraryReloadsWaiting.erase(wait);
            openNewerLibraryVersion(library, sceneId, newer);
            return;
        }
        if (!newer || !wait->second.entry->HasFlag(DownloadRequested)) {
            // The download ended without the file: the open design stays, and the notice says so.
            SDL_Log("The newer version of %s could not be downloaded", wait->second.entry->GetName().c_str());
            libraryReloadsFailed[sceneId] = wait->second.versionId;
            wait = libraryReloadsWaiting.erase(wait);
            noticeChanged = true;
            continue;
        }
        ++wait;
    }
    if (noticeChanged)
        showLibraryChangedNotice();
}

void DesignScreen::openNewerLibraryVersion(CloudLibrary& library, int16_t sceneId,
                                           const std::shared_ptr<CloudEntry>& newer)
{
    std::shared_ptr<CloudEntry> folder = libraryParentOf(library.index, *newer);
    if (!folder)
        return;
    const std::string versionId = newer->GetId();
    const filesystem::path file = versionFile(library, newer);
    // The newer version opens in a tab of its own. The tab that showed the older one closes,
    // unless it holds changes not saved: those stay open, no longer announced.
    SRscene* opened = createTemporaryScene();
    if (!opened)
        return;
    opened->setStorage(folder, newer, newer->GetName());
    libraryChangedElsewhere.erase(sceneId);
    libraryVersionsKeptOver[sceneId] = versionId;
    if (!importFile(opened, file.str('/'), newer->GetName(), 0)) {
        showLibraryChangedNotice();
        return;
    }
    SRscene* newScene = currentScene();
    SRscene* older = canvasWidget ? canvasWidget->findScene(sceneId) : nullptr;
    if (older && !older->undoHistory.isChanged() && tabBar && newScene && newScene != older) {
        const std::string shownId = std::to_string(newScene->sceneId);
        tabBar->selectTab(std::to_string(sceneId), true);
        tabBar->closeCurrentTab();
        tabBar->selectTab(shownId, true);
        libraryVersionsKeptOver.erase(sceneId);
    }
    SDL_Log("The newer library version of %s opened", newer->GetName().c_str());
    showLibraryChangedNotice();
}
