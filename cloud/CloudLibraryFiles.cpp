// A library's local user files and their uploads: a design saved into the library is kept in the
// library's own "cache" and "thumbs" folders and in the working index (marked "_loc") until both
// of its parts are uploaded; then its copies move to the shared cache and the library syncs.
#include "cloud/CloudLibrary.h"

#include <SDL_log.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudDownloadTasks.h"
#include "cloud/CloudLibraryStates.h"
#include "cloud/CloudTask.h"
#include "cloud/CloudThumbnailTasks.h"
#include "cloud/CloudUploadTasks.h"
#include "core/CloudUtils.h"
#include "core/PrivateFiles.h"
#include "core/SafeFileWriter.h"
#include "core/futils.h"

namespace {

// A new copy waiting beside its final place (same folder, so the last step is a rename) until
// the index names the entry it belongs to. Dropped without commit, it leaves nothing behind and
// gives a moved source file back.
class PendingCopy {
public:
    explicit PendingCopy(const filesystem::path& folder)
        : temporary((folder / (CloudLibrary::kPendingCopyPrefix + CloudUtils::GenerateUuid(8))).str('/'))
    {
    }
    ~PendingCopy()
    {
        if (committed)
            return;
        if (!movedFrom.empty())
            futils::rename(temporary, movedFrom);
        else
            std::remove(temporary.c_str());
    }
    PendingCopy(const PendingCopy&) = delete;
    PendingCopy& operator=(const PendingCopy&) = delete;

    // Writes the bytes, or takes over the file `source` when one is given.
    bool prepare(const char* bytes, int length, const filesystem::path& source)
    {
        if (!source.empty()) {
            const std::string from = source.str('/');
            if (futils::rename(from, temporary)) {
                movedFrom = from;
                return true;
            }
            // Another file system: copy now, remove the source once the copy is in place.
            if (!futils::copy(from, temporary) || ::chmod(temporary.c_str(), 0600) != 0)
                return false;
            copiedFrom = from;
            return true;
        }
        if (length < 0 || (length > 0 && !bytes))
            return false;
        SafeFileWriter writer(temporary, SafeFileWriter::Access::Private);
        return writer.write(bytes, static_cast<size_t>(length)) && writer.commit();
    }
    // Puts the copy in its place; false (and the copy dropped) when it cannot be renamed. A
    // copied source goes only with `finish`, once nothing can take the copy back.
    bool commit(const filesystem::path& target)
    {
        if (!futils::rename(temporary, target.str('/')))
            return false;
        committed = true;
        placed = target.str('/');
        return true;
    }
    // Takes a placed copy back beside its place, so that dropping it restores what was before.
    void takeBack()
    {
        if (committed && futils::rename(placed, temporary))
            committed = false;
    }
    void finish()
    {
        if (!committed)
            return;
        // A file taken over keeps its owner's modes until now: the library's copies are the
        // user's alone.
        if (!movedFrom.empty())
            ::chmod(placed.c_str(), 0600);
        if (!copiedFrom.empty())
            std::remove(copiedFrom.c_str());
    }

private:
    std::string temporary;
    std::string movedFrom;
    std::string copiedFrom;
    std::string placed;
    bool committed { false };
};

// What a save changes in the index, kept so that a save that cannot be completed puts every
// entry back as it was. Entries are never changed in place by the index (a change puts a new
// object in the old one's place), so the objects kept are the old entries themselves.
class IndexUndo {
public:
    explicit IndexUndo(CloudIndex& index_) : index(index_) {}

    // Before the entry's id is changed: what the index holds under it now.
    void keep(const std::shared_ptr<CloudEntry>& entry)
    {
        if (entry && !known(entry->GetId()))
            before.emplace_back(entry->GetId(), index.FindEntryById(entry));
    }
    // An entry the save added under a new id.
    void added(const std::shared_ptr<CloudEntry>& entry)
    {
        if (entry && !known(entry->GetId()))
            before.emplace_back(entry->GetId(), nullptr);
    }
    void undo()
    {
        for (auto it = before.rbegin(); it != before.rend(); ++it) {
            if (auto now = index.FindEntryById(CloudEntry::CreateEmptyEntry(it->first.c_str())))
                index.Remove(now);
            if (!it->second)
                continue;
            // Hiding the entry handed its thumbnail image to the hidden copy: it is loaded again.
            auto* file = dynamic_cast<CloudFileEntry*>(it->second.get());
            if (file && !file->GetThumbnail())
                file->SetFlag(ThumbnailRequested, false);
            index.Add(it->second);
        }
        before.clear();
    }

private:
    bool known(const std::string& id) const
    {
        for (const auto& kept : before) {
            if (kept.first == id)
                return true;
        }
        return false;
    }

    CloudIndex& index;
    std::vector<std::pair<std::string, std::shared_ptr<CloudEntry>>> before;
};

void removeFile(const filesystem::path& path)
{
    std::remove(path.str('/').c_str());
}

std::shared_ptr<CloudEntry> entryWithId(const CloudIndex& index, const std::string& id)
{
    return index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
}

bool inRecycleBin(const CloudFolderEntry* bin, const CloudEntry& entry)
{
    return bin && entry.GetId() != bin->GetId() && entry.IsDescendantOf(bin);
}

// The path items of the folder an entry lies in: all of the entry's own but the last.
std::vector<std::string> folderItems(const CloudEntry& entry)
{
    std::vector<std::string> items = entry.GetPathItems();
    if (!items.empty())
        items.pop_back();
    return items;
}

// The folder an entry lies in, by the id in its parent's path item; the root for a top entry.
std::shared_ptr<CloudEntry> folderOf(const CloudIndex& index, const CloudEntry& entry)
{
    const std::vector<std::string> items = folderItems(entry);
    if (items.empty())
        return index.GetRoot();
    const size_t colon = items.back().rfind(':');
    return colon == std::string::npos ? nullptr : entryWithId(index, items.back().substr(colon + 1));
}

}  // namespace

// ---- downloads ------------------------------------------------------------------------------

void CloudLibrary::DownloadThumbnails(const std::list<std::shared_ptr<CloudEntry>>& entries)
{
    std::unique_ptr<DownloadThumbnailsTask> list;
    for (const auto& entry : entries) {
        auto* file = dynamic_cast<CloudFileEntry*>(entry.get());
        if (!file || file->GetThumbnail() || entry->HasFlag(ThumbnailRequested))
            continue;
        // What this computer holds is always shown (a design saved here and not yet uploaded
        // has its picture in the library's own folder); the service is not asked again for an
        // image it said it does not have, while the entry stays as it was then.
        const bool cached = filesystem::is_regular_file(GetCacheEntryPath(entry.get(), true));
        if (!cached && IsThumbnailKnownMissing(*entry))
            continue;
        entry->SetFlag(ThumbnailRequested, true);
        if (cached) {
            cloud.AddTask(new LoadThumbnailFromDiskCloudTask(*this, entry));
        } else if (entry->GetType() == UserFile) {
            DownloadThumbnail(entry);
        } else if (file->GetThumbnailUrl()) {
            cloud.AddTask(new DownloadDesignThumbnailCloudTask(*this, entry));
        } else {
            if (!list)
                list = std::make_unique<DownloadThumbnailsTask>(*this);
            list->Add(entry);
        }
    }
    if (list)
        cloud.AddTask(list.release());
}

void CloudLibrary::DownloadThumbnail(std::shared_ptr<CloudEntry> entry)
{
    if (!entry)
        return;
    entry->SetFlag(ThumbnailRequested, true);
    cloud.AddTask(new DownloadDesignInfoCloudTask(*this, entry, true));
}

namespace {

// What a thumbnail miss is remembered against: the entry's variables as they stand (its file
// hash and the like), without the markers this computer keeps. A new version changes them.
std::string thumbnailVersion(const CloudEntry& entry)
{
    std::string version;
    for (const auto& [key, value] : entry.GetVariables()) {
        if (key.empty() || key[0] == '_')
            continue;
        version.append(key).append(1, '=').append(value).append(1, '\n');
    }
    return version;
}

}  // namespace

void CloudLibrary::onThumbnailCompleted(CloudTaskResult* result)
{
    if (!result)
        return;
    if (result->error == CloudTask::kDone && result->entry)
        thumbnailMisses.erase(result->entry->GetId());
    const auto now = std::chrono::steady_clock::now();
    for (const auto& lacking : result->thumbnailsLacking) {
        if (!lacking)
            continue;
        thumbnailMisses[lacking->GetId()] = ThumbnailMiss { thumbnailVersion(*lacking), now };
        // Asked for and answered: the flag goes, and the miss keeps it from being asked again.
        lacking->SetFlag(ThumbnailRequested, false);
    }
}

bool CloudLibrary::IsThumbnailKnownMissing(const CloudEntry& entry) const
{
    auto miss = thumbnailMisses.find(entry.GetId());
    if (miss == thumbnailMisses.end())
        return false;
    return miss->second.version == thumbnailVersion(entry)
        && std::chrono::steady_clock::now() - miss->second.when < thumbnailMissBackOff;
}

void CloudLibrary::DownloadData(std::shared_ptr<CloudEntry> entry, bool userWanted)
{
    if (!entry)
        return;
    if (entry->HasFlag(DownloadRequested)) {
        // Already queued: the user now waits for it, so it moves ahead of the others.
        if (userWanted && !entry->HasFlag(DownloadWanted)) {
            entry->SetFlag(DownloadWanted, true);
            cloud.GetTaskQueue().reorder_tasks();
        }
        return;
    }
    entry->SetFlag(DownloadRequested, true);
    if (userWanted)
        entry->SetFlag(DownloadWanted, true);
    cloud.AddTask(new DownloadDesignInfoCloudTask(*this, entry));
}

filesystem::path CloudLibrary::FetchData(std::shared_ptr<CloudEntry> entry, bool userWanted)
{
    if (!entry)
        return {};
    // A part is in the library's own folder until it is uploaded, then in the shared cache.
    const filesystem::path path = GetCacheEntryPath(entry.get(), false);
    if (filesystem::is_regular_file(path))
        return path;
    DownloadData(entry, userWanted);
    return {};
}

void CloudLibrary::onDownloadCompleted(CloudTaskResult* result)
{
    if (!result || result->error != 0)
        return;
    if (auto* file = dynamic_cast<CloudFileEntry*>(result->entry.get()))
        file->SetModificationDate(0);
}

filesystem::path CloudLibrary::GetUserFilePath(CloudEntry* entry) const
{
    return cacheFolder / entry->GetId();
}

filesystem::path CloudLibrary::GetUserFileThumbPath(CloudEntry* entry) const
{
    return thumbsFolder / entry->GetId();
}

bool CloudLibrary::SaveUserFile(std::shared_ptr<CloudEntry> parent, const char* name, const char* data, int dataSize,
                                filesystem::path dataFile, const char* thumbData, int thumbSize,
                                filesystem::path thumbFile, std::shared_ptr<CloudEntry>& entry, bool overwrite)
{
    FinishLoad();
    auto* folder = dynamic_cast<CloudFolderEntry*>(parent.get());
    if (!folder || !name || !*name)
        return false;
    if (openElsewhere) {
        SDL_Log("The library of %s is open in another window: %s is not stored here", typedEmail.c_str(), name);
        return false;
    }
    // The entry to replace: the one given, else the file of that name in the folder.
    const bool given = entry != nullptr;
    std::shared_ptr<CloudEntry> replaced = given ? entry : index.GetChildEntryByName(parent, name);
    if (replaced && !given && !overwrite)
        return false;
    if (replaced && replaced->IsFolderPlaceholder())
        return false;

    // The bytes of a data file given by path are read for the hash and the upload.
    std::vector<char> fileBytes;
    if (!data && !dataFile.empty()) {
        if (!futils::loadFile(dataFile.str('/'), fileBytes))
            return false;
        data = fileBytes.data();
        dataSize = static_cast<int>(fileBytes.size());
    }
    if (dataSize < 0 || (dataSize > 0 && !data))
        return false;
    const std::string hash = CloudUtils::GetHexSha1(data ? data : "", dataSize);

    // A sync still being applied is finished first, so that what this save changes can be put
    // back without undoing any of the sync's changes; a set that may not be replaced refuses the
    // save before anything changes.
    if (syncApply)
        FinishSyncApply();
    if (!MayWriteSet()) {
        SDL_Log("The library of %s cannot be saved: %s is not stored", typedEmail.c_str(), name);
        return false;
    }

    // The new copies first: until the index names them nothing of the library has changed.
    if (!futils::makePrivateFolder(cacheFolder.str('/')) || !futils::makePrivateFolder(thumbsFolder.str('/')))
        return false;
    PendingCopy thumbCopy(thumbsFolder);
    PendingCopy dataCopy(cacheFolder);
    if (!thumbCopy.prepare(thumbData, thumbSize, thumbFile) || !dataCopy.prepare(data, dataSize, dataFile)) {
        SDL_Log("Cannot store the local copy of %s", name);
        return false;
    }

    // The old version's files, removed once the new version is saved.
    std::vector<filesystem::path> oldFiles;
    if (replaced) {
        oldFiles.push_back(replaced->IsLocal(false) ? GetUserFilePath(replaced.get()) : cloud.GetFilePath(replaced.get()));
        oldFiles.push_back(replaced->IsLocal(true) ? GetUserFileThumbPath(replaced.get())
                                                   : cloud.GetThumbPath(replaced.get()));
    }

    // Until the saved set names the new version, every change of the index can be put back.
    IndexUndo undo(index);
    std::shared_ptr<CloudEntry> stored;
    std::string replacedId;
    // The version a save held for the user's answer was replacing, which another computer's
    // version took the place of: a new version of that save is held the same way.
    std::string carriedReplacedId;
    bool keepOld = false;
    if (replaced) {
        undo.keep(replaced);
        if (replaced->GetType() == UserFile && replaced->HasVariable("_loc")) {
            // Never uploaded: this version takes the place of the one that one was replacing.
            if (!given)
                index.Remove(replaced);
            const std::string older = replaced->GetVariable("_rep");
            std::shared_ptr<CloudEntry> olderEntry =
                older.empty() ? nullptr : index.FindEntryById(CloudEntry::CreateEmptyEntry(older.c_str()));
            if (olderEntry) {
                undo.keep(olderEntry);
                if (given)
                    index.Remove(replaced);
                replaced = olderEntry;
                keepOld = true;
            } else {
                carriedReplacedId = older;
            }
        } else {
            // Uploaded: the old entry stays, hidden, until its successor is uploaded.
            keepOld = true;
            if (!given)
                index.MarkAsLocallyRemoved(replaced);
        }
        if (given) {
            stored = index.Modify(replaced, folder, name, dataSize, hash.c_str(), keepOld);
            undo.added(stored);
            if (stored && !carriedReplacedId.empty())
                stored->SetVariable("_rep", carriedReplacedId);
        } else {
            replacedId = carriedReplacedId.empty() ? replaced->GetId() : carriedReplacedId;
        }
    }
    const bool isNew = stored == nullptr;
    if (isNew) {
        stored = folder->CreateUserFileChildEntry(name, dataSize, cloud.GetDeviceName().c_str(), hash.c_str(),
                                                  replacedId.empty() ? nullptr : replacedId.c_str());
    }
    auto* file = dynamic_cast<CloudFileEntry*>(stored.get());
    if (!file) {
        undo.undo();
        return false;
    }
    std::unique_ptr<Thumbnail> thumbnail(cloud.CreateThumbnail());
    if (thumbnail && thumbData && thumbSize > 0
        && thumbnail->OpenFromBuffer(const_cast<char*>(thumbData), thumbSize))
        file->SetThumbnail(thumbnail.release());
    file->SetModificationDate(0);
    if (isNew) {
        undo.added(stored);
        if (!index.Add(stored)) {
            undo.undo();
            return false;
        }
    }
    const bool placed =
        thumbCopy.commit(GetUserFileThumbPath(stored.get())) && dataCopy.commit(GetUserFilePath(stored.get()));
    if (!placed || !Save(true)) {
        // Nothing of this save stays: the index, the saved set and the old version's files are
        // as they were, and a moved source file is back where it came from.
        SDL_Log(placed ? "The library of %s cannot be saved: %s is not stored"
                       : "The library of %s cannot keep the local copy of %s: it is not stored",
                typedEmail.c_str(), name);
        thumbCopy.takeBack();
        dataCopy.takeBack();
        undo.undo();
        return false;
    }
    thumbCopy.finish();
    dataCopy.finish();
    localSaves.insert(stored->GetId());
    UploadData(stored, data, dataSize);
    UploadThumbData(stored, thumbData, thumbSize);
    CalcPendingUploadsCount();
    for (const auto& old : oldFiles)
        removeFile(old);
    entry = stored;
    return true;
}

void CloudLibrary::UploadData(std::shared_ptr<CloudEntry> entry, const char* data, int size)
{
    if (!entry || entry->HasFlag(DataUploading))
        return;
    entry->SetFlag(DataUploading, true);
    if (!data && size > 0)
        cloud.AddTask(new UploadUserFileChunksCloudTask(*this, entry));
    else if (size <= kSingleCallUploadBytes)
        cloud.AddTask(new UploadUserFileCloudTask(*this, entry, false, data, static_cast<unsigned long>(size)));
    else
        cloud.AddTask(new UploadUserFileChunksCloudTask(*this, entry, data, static_cast<unsigned long>(size)));
}

void CloudLibrary::UploadThumbData(std::shared_ptr<CloudEntry> entry, const char* data, int size)
{
    if (!entry || entry->HasFlag(ThumbnailUploading))
        return;
    entry->SetFlag(ThumbnailUploading, true);
    if (!data || size <= 0)
        cloud.AddTask(new UploadUserFileCloudTaskFromDisk(*this, entry, true, nullptr, 0));
    else
        cloud.AddTask(new UploadUserFileCloudTask(*this, entry, true, data, static_cast<unsigned long>(size)));
}

void CloudLibrary::UploadLocalFiles()
{
    uploadRetryArmed = true;
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    if (!(syncTimerArmed && timerDue < due))
        timerDue = due;
}

void CloudLibrary::UploadLocalFilesInternal()
{
    for (const auto& entry : LocalSaves()) {
        if (entry->HasVariable("_rep") && OtherVersionOfHeldSave(*entry))
            continue;
        if (entry->IsLocal(false) && !entry->HasFlag(DataUploading)) {
            entry->SetFlag(DataUploading, true);
            SDL_Log("Retrying upload for: %s", entry->GetData().c_str());
            cloud.AddTask(new UploadUserFileChunksCloudTask(*this, entry));
        }
        if (entry->IsLocal(true) && !entry->HasFlag(ThumbnailUploading)) {
            entry->SetFlag(ThumbnailUploading, true);
            SDL_Log("Retrying icon upload for: %s", entry->GetData().c_str());
            cloud.AddTask(new UploadUserFileCloudTaskFromDisk(*this, entry, true, nullptr, 0));
        }
    }
}

CloudLibrary::LocalCopyRemoval CloudLibrary::RemoveLocalCopy()
{
    FinishLoad();
    // Only once signed out (or signing out): nothing may be synchronised into the copy meanwhile.
    if (openElsewhere || folder.empty() || IsUserLoggedIn())
        return LocalCopyRemoval::Refused;
    CalcPendingUploadsCount();
    if (pendingUploads != 0) {
        SDL_Log("This computer's copy of the library is kept: %d designs are not uploaded yet", pendingUploads);
        return LocalCopyRemoval::KeptForUploads;
    }
    FinishSyncApply();
    // The shared caches hold each entry's copy under its id: an id another account here lists
    // keeps its files.
    std::vector<std::shared_ptr<CloudLibrary>> others;
    for (const std::shared_ptr<CloudLibrary>& library : cloud.GetLibraries())
        if (library.get() != this) {
            // An account still being read lists nothing yet: its entries are read first.
            library->FinishLoad();
            others.push_back(library);
        }
    const auto listedElsewhere = [&](const std::string& id) {
        const std::shared_ptr<CloudEntry> key = CloudEntry::CreateEmptyEntry(id.c_str());
        for (const auto& other : others)
            if (other->index.FindEntryById(key))
                return true;
        return false;
    };
    // Every copy and thumbnail of the shared caches goes, also those of versions this library
    // no longer lists (replaced or deleted since they were fetched), unless another account
    // here lists its id.
    const std::shared_ptr<CloudEntry> anyId = CloudEntry::CreateEmptyEntry("0");
    const filesystem::path sharedCaches[] = { cloud.GetThumbPath(anyId.get()).parent_path(),
                                              cloud.GetFilePath(anyId.get()).parent_path() };
    for (const filesystem::path& cache : sharedCaches) {
        std::vector<std::string> files;
        futils::getDirectoryList(cache.str('/'), files, "", true);
        for (const std::string& name : files) {
            if (!listedElsewhere(name))
                ::unlink((cache / name).str('/').c_str());
        }
    }
    if (others.empty()) {
        futils::removeDirectory(cloud.GetKitsFolder().str('/'), true);
        futils::removeDirectory(cloud.GetFontsFolder().str('/'), true);
        // The record of the unpacked font packs names fonts that are gone now.
        ::unlink((cloud.GetCloudFolder() / "fontslist").str('/').c_str());
    }
    // The library's own folder goes whole: a later sign-in makes it again. Its lock is let go
    // last, so that no other window takes the library while its files are being removed.
    bool removed = true;
    std::vector<std::string> names;
    futils::getDirectoryList(folder.str('/'), names, "", false);
    for (const std::string& name : names) {
        if (name == "lock")
            continue;
        const bool isFolder = !name.empty() && name.back() == '/';
        const std::string path = (folder / (isFolder ? name.substr(0, name.size() - 1) : name)).str('/');
        const bool gone = isFolder ? futils::removeDirectory(path, false) : ::unlink(path.c_str()) == 0;
        if (!gone) {
            SDL_Log("Cannot remove %s: %d", path.c_str(), errno);
            removed = false;
        }
    }
    if (removed) {
        // The lock file is unlinked while still held, so that no other window can take it in
        // between and go on writing into a folder that is going away.
        ::unlink((folder / "lock").str('/').c_str());
        ReleaseWriteLock();
        if (::rmdir(folder.str('/').c_str()) != 0) {
            SDL_Log("Cannot remove %s: %d", folder.str('/').c_str(), errno);
            removed = false;
        }
    }
    Reset(true);
    accountKnown = false;
    resyncNeeded = false;
    serverErrorCount = 0;
    // The identity file no longer names the account: only this device's own id stays in it.
    if (!cloud.Save(false)) {
        SDL_Log("Cannot rewrite the identity file without the account %s", typedEmail.c_str());
        removed = false;
    }
    if (!removed)
        return LocalCopyRemoval::Incomplete;
    SDL_Log("This computer's copy of the library of %s was removed", typedEmail.c_str());
    return LocalCopyRemoval::Removed;
}

void CloudLibrary::CalcPendingUploadsCount()
{
    pendingUploads = 0;
    localSaves.clear();
    for (const auto& entry : index.ById()) {
        if (entry->GetType() == UserFile && entry->HasVariable("_loc")) {
            ++pendingUploads;
            localSaves.insert(entry->GetId());
        }
    }
}

void CloudLibrary::onUploadCompleted(CloudTaskResult* result)
{
    if (!result || !result->entry)
        return;
    const bool thumbnail = result->jobType == CloudJobUploadThumbnail;
    std::shared_ptr<CloudEntry> stored = index.FindEntryById(result->entry);
    if (!stored || stored->IsFolderPlaceholder()) {
        // Deleted while it uploaded: only the leftover copy of the part remains to go.
        CloudEntry* sent = result->entry.get();
        if (thumbnail)
            removeFile(sent->IsLocal(true) ? GetUserFileThumbPath(sent) : cloud.GetThumbPath(sent));
        else
            removeFile(sent->IsLocal(false) ? GetUserFilePath(sent) : cloud.GetFilePath(sent));
        CalcPendingUploadsCount();
        return;
    }
    stored->SetFlag(thumbnail ? ThumbnailUploading : DataUploading, false);

    // Held for the user's answer: whatever the service got of it, it stays this computer's
    // alone, and its uploads start again once the answer lets it go.
    if (OtherVersionOfHeldSave(*stored)) {
        SDL_Log("The upload of %s waits: another computer's version took the place of the one it replaces",
                stored->GetName().c_str());
        return;
    }

    if (result->error != 0) {
        if (result->error != CloudTask::kLocalFileUnreadable) {
            UploadLocalFiles();
            return;
        }
        // The local copy is gone or is not the file: the entry goes, the version it replaced
        // shows again. The copies stay on disk; nothing is deleted on a failed read.
        SDL_Log("The local copy of %s cannot be read; the entry is dropped", stored->GetId().c_str());
        const std::string older = stored->GetVariable("_rep");
        index.Remove(stored);
        CalcPendingUploadsCount();
        if (!older.empty()) {
            if (auto olderEntry = index.FindEntryById(CloudEntry::CreateEmptyEntry(older.c_str())))
                olderEntry->SetFlag(LocallyRemoved, false);
        }
        Save(true);
        return;
    }

    const std::string older = stored->GetVariable("_rep");
    auto* file = dynamic_cast<CloudFileEntry*>(stored.get());
    const std::string lastPart = thumbnail ? "2" : "1";
    if (file && !older.empty() && accountKnown && stored->GetVariable("_loc") == lastPart
        && GetCurrentState() != &CloudLibraryStates::synced) {
        // Uploaded while the last sync did not come through (this computer could not reach the
        // service, or a sync is under way): another computer may have replaced the version this
        // one replaces meanwhile. It is sent as that version's successor only after a sync has
        // shown it still standing, and held for the user's answer when it does not. "_loc" 0
        // keeps it out of the changes sent meanwhile. After a good sync it goes at once, as
        // before.
        stored->SetVariable("_loc", "0");
        index.Move(stored);
        Sync(true);
    } else if (file && file->SetUploadCompleted(thumbnail)) {
        // The entry changed in place: the index must write it afresh.
        index.Move(stored);
        Save(true);
    } else {
        index.Move(stored);
        if (!older.empty())
            LetGoOfReplacedVersion(older);
        // Without a known account Sync does nothing at all; the finished upload is kept anyway.
        if (accountKnown)
            Sync(true);
        else
            Save(true);
        --pendingUploads;
    }
    if (thumbnail)
        futils::rename(GetUserFileThumbPath(stored.get()).str('/'), cloud.GetThumbPath(stored.get()).str('/'));
    else
        futils::rename(GetUserFilePath(stored.get()).str('/'), cloud.GetFilePath(stored.get()).str('/'));
}

std::vector<std::shared_ptr<CloudEntry>> CloudLibrary::LocalSaves() const
{
    std::vector<std::shared_ptr<CloudEntry>> found;
    for (auto id = localSaves.begin(); id != localSaves.end();) {
        ++heldSaveLooks;
        std::shared_ptr<CloudEntry> entry = entryWithId(index, *id);
        if (!entry || entry->GetType() != UserFile || !entry->HasVariable("_loc")) {
            // Uploaded, dropped or taken back since: nothing is left to look at.
            id = localSaves.erase(id);
            continue;
        }
        found.push_back(std::move(entry));
        ++id;
    }
    return found;
}

void CloudLibrary::LetGoOfReplacedVersion(const std::string& replacedId)
{
    std::shared_ptr<CloudEntry> older = entryWithId(index, replacedId);
    if (!older)
        return;
    auto* bin = dynamic_cast<CloudFolderEntry*>(entryWithId(index, CLOUD_ID_RECYCLE_BIN).get());
    if (inRecycleBin(bin, *older))
        older->SetFlag(LocallyRemoved, false);
    else
        index.Remove(older);
}

void CloudLibrary::ReleaseUploadedSaves()
{
    if (localSaves.empty())
        return;
    std::vector<std::shared_ptr<CloudEntry>> waiting;
    for (const auto& entry : LocalSaves()) {
        if (entry->GetVariable("_loc") == "0" && !OtherVersionOfHeldSave(*entry))
            waiting.push_back(entry);
    }
    for (const auto& entry : waiting) {
        const std::string older = entry->GetVariable("_rep");
        if (!older.empty())
            LetGoOfReplacedVersion(older);
        entry->RemoveVariable("_loc");
        entry->RemoveVariable("_rep");
        index.Move(entry);
    }
    if (waiting.empty())
        return;
    CalcPendingUploadsCount();
    Sync(true);
}

std::shared_ptr<CloudEntry> CloudLibrary::OtherVersionOfHeldSave(const CloudEntry& entry, HeldSaveCause* cause) const
{
    if (cause)
        *cause = HeldSaveCause::None;
    if (entry.GetType() != UserFile || !entry.HasVariable("_loc"))
        return nullptr;
    const std::string replaced = entry.GetVariable("_rep");
    if (replaced.empty())
        return nullptr;
    auto bin = std::dynamic_pointer_cast<CloudFolderEntry>(entryWithId(index, CLOUD_ID_RECYCLE_BIN));
    std::shared_ptr<CloudEntry> base = entryWithId(index, replaced);
    // The version it replaces still stands: the save goes on as any other.
    if (base && !inRecycleBin(bin.get(), *base))
        return nullptr;
    const auto standsBeside = [&](const CloudEntry& other) {
        return other.GetType() == UserFile && other.GetId() != entry.GetId() && !other.HasVariable("_loc")
            && !other.HasFlag(LocallyRemoved) && !inRecycleBin(bin.get(), other);
    };
    // A file that took its name in its folder is what this save would stand beside.
    const auto inItsPlace = [&]() -> std::shared_ptr<CloudEntry> {
        std::shared_ptr<CloudEntry> folder = folderOf(index, entry);
        if (!folder)
            return nullptr;
        const std::vector<std::string> place = folderItems(entry);
        for (const auto& other : const_cast<CloudIndex&>(index).GetChildrenOf(folder, false)) {
            ++heldSaveLooks;
            if (standsBeside(*other) && other->GetName() == entry.GetName() && folderItems(*other) == place)
                return other;
        }
        return nullptr;
    };
    std::shared_ptr<CloudEntry> other;
    HeldSaveCause why = HeldSaveCause::None;
    if (base) {
        // Binned: a new version never puts the one it replaces in the bin, so what shares its
        // history there is a design beside it (a kept copy made before copies started their own),
        // not its successor. Only a design that took its name takes its place.
        other = inItsPlace();
        why = HeldSaveCause::BinnedElsewhere;
    } else {
        // Gone: a version of the service's that continues the same history took its place, or
        // a file took its name. With neither it was only deleted, and this save becomes a
        // design of its own.
        const std::string original = entry.GetVariable("original_id");
        if (!original.empty()) {
            for (const auto& candidate : index.ById()) {
                ++heldSaveLooks;
                if (standsBeside(*candidate) && candidate->GetVariable("original_id") == original) {
                    other = candidate;
                    why = HeldSaveCause::SavedElsewhere;
                    break;
                }
            }
        }
        if (!other) {
            other = inItsPlace();
            why = HeldSaveCause::DeletedElsewhere;
        }
    }
    if (other && cause)
        *cause = why;
    return other;
}

std::vector<std::shared_ptr<CloudEntry>> CloudLibrary::HeldSaves() const
{
    if (localSaves.empty())
        return {};
    if (heldCacheValid && heldRevision == index.Revision())
        return heldCache;
    std::vector<std::shared_ptr<CloudEntry>> held;
    for (const auto& entry : LocalSaves()) {
        if (entry->HasVariable("_rep") && OtherVersionOfHeldSave(*entry))
            held.push_back(entry);
    }
    heldCache = held;
    heldRevision = index.Revision();
    heldCacheValid = true;
    return held;
}

void CloudLibrary::NoteAnswerNotSaved()
{
    lastResult = kResultNotSaved;
    ++notSavedCount;
    ArmSaveRetry();
    SDL_Log("The library of %s is not saved on this computer: the answer is asked for again once it can be kept",
            typedEmail.c_str());
    cloud.GetCloudMan().OnLibrarySetNotSaved(*this);
}

bool CloudLibrary::ResolveHeldSave(const std::shared_ptr<CloudEntry>& entry, HeldSaveAnswer answer,
                                   const std::string& copyName)
{
    FinishLoad();
    if (syncApply)
        FinishSyncApply();
    std::shared_ptr<CloudEntry> held = entry ? index.FindEntryById(entry) : nullptr;
    std::shared_ptr<CloudEntry> other = held ? OtherVersionOfHeldSave(*held) : nullptr;
    if (!other || !MayWriteSet())
        return false;
    const std::string name = held->GetName();
    IndexUndo undo(index);
    undo.keep(held);
    if (answer == HeldSaveAnswer::Withdraw) {
        index.Remove(held);
        if (!Save(true)) {
            undo.undo();
            return false;
        }
        removeFile(GetCacheEntryPath(held.get(), false));
        removeFile(GetCacheEntryPath(held.get(), true));
        CalcPendingUploadsCount();
        SDL_Log("The save of %s made here is withdrawn: the library keeps the other computer's version", name.c_str());
        return true;
    }
    std::shared_ptr<CloudEntry> released;
    if (answer == HeldSaveAnswer::Replace) {
        auto* bin = dynamic_cast<CloudFolderEntry*>(entryWithId(index, CLOUD_ID_RECYCLE_BIN).get());
        auto* file = dynamic_cast<CloudFileEntry*>(held.get());
        undo.keep(other);
        if (!bin || !file || !index.Move(other, bin, other->GetName().c_str())) {
            undo.undo();
            return false;
        }
        released.reset(file->Clone(true));
    } else {
        auto* folder = dynamic_cast<CloudFolderEntry*>(folderOf(index, *held).get());
        if (!folder || copyName.empty() || copyName == name || index.GetChildEntryByName(folderOf(index, *held), copyName.c_str())
            || !index.Move(held, folder, copyName.c_str())) {
            undo.undo();
            return false;
        }
        released = index.FindEntryById(held);
        // A copy kept beside the other version starts its own history, as one kept online
        // does: nothing done to the other version's history is ever taken for this one's.
        if (released)
            released->SetVariable("original_id", CloudUtils::GenerateUuid(10));
    }
    if (!released) {
        undo.undo();
        return false;
    }
    // No longer a version of the one it replaced: it goes to the service as a design of its own.
    // The replaced version, when it lies in the bin, shows there again.
    const std::string replacedId = released->GetVariable("_rep");
    released->RemoveVariable("_rep");
    index.Move(released);
    if (!Save(true)) {
        undo.undo();
        return false;
    }
    if (std::shared_ptr<CloudEntry> replacedEntry = entryWithId(index, replacedId);
        replacedEntry && inRecycleBin(dynamic_cast<CloudFolderEntry*>(entryWithId(index, CLOUD_ID_RECYCLE_BIN).get()), *replacedEntry))
        replacedEntry->SetFlag(LocallyRemoved, false);
    SDL_Log(answer == HeldSaveAnswer::Replace
                ? "The save of %s made here replaces the other computer's version, which goes to the recycle bin"
                : "The save of %s made here is kept beside the other computer's version",
            name.c_str());
    UploadLocalFilesInternal();
    ReleaseUploadedSaves();
    return true;
}
