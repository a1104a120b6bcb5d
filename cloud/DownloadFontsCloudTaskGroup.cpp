/*
 * Takes the fonts of the library's font folder through download, reading, listing and
 * installation, one task at a time. Prepare collects the entries, then GetNextTask is called with
 * no result to open the pass and with each finished task's result after that, until it returns
 * null. A downloaded font gets a reading task before the next pending one is looked at, and that
 * task's result comes back through the same method. Premium fonts are unpacked into several faces
 * through the fonts directory, while other fonts have one face, whose properties are stored in the
 * index. Reading uses a FreeType library that belongs to the running thread.
 */
#include "cloud/DownloadFontsCloudTaskGroup.h"

#include <SDL_log.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>

#include <memory>

#include "cloud/Cloud.h"
#include "cloud/CloudDownloadTasks.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"

namespace {

// The FreeType library of one thread, released when the thread ends.
struct ThreadFreeType {
    FT_Library library { nullptr };
    ~ThreadFreeType()
    {
        // Stays null on a thread where FreeType was never started or failed to start.
        if (library)
            FT_Done_FreeType(library);
    }
};

// FreeType does not allow faces to be opened and closed on one library from several threads at
// once without a lock; a library per thread needs none.
thread_local ThreadFreeType ftLibrary;

}  // namespace

LoadFontsPropertiesCloudTaskResult::LoadFontsPropertiesCloudTaskResult(CloudLibrary& library_, CloudJobType jobType_)
    : CloudTaskResult(library_, jobType_)
{
}

LoadFontsPropertiesCloudTask::LoadFontsPropertiesCloudTask(CloudLibrary& library_, std::shared_ptr<CloudEntry> entry_)
    : CloudTask(library_, CloudJobFonts)
{
    entry = std::move(entry_);
    // Without an entry the path stays empty, and Execute then reports an unreadable file.
    if (entry)
        fontPath = library.GetCacheEntryPath(entry.get(), false).str('/');
}

void LoadFontsPropertiesCloudTask::InitTLS()
{
    // Costs nothing once the thread has its library; after a failed start the next task on this
    // thread tries again.
    if (!ftLibrary.library && FT_Init_FreeType(&ftLibrary.library) != 0) {
        SDL_Log("FreeType cannot be started on this worker");
        ftLibrary.library = nullptr;
    }
}

FT_Library LoadFontsPropertiesCloudTask::threadLibrary()
{
    // Null until InitTLS has succeeded on the calling thread.
    return ftLibrary.library;
}

int LoadFontsPropertiesCloudTask::Execute()
{
    InitTLS();
    FT_Face opened = nullptr;
    // Face index 0 is the first face in the file; further faces of a collection are not read.
    if (!ftLibrary.library || fontPath.empty() || FT_New_Face(ftLibrary.library, fontPath.c_str(), 0, &opened) != 0)
        return kLocalFileUnreadable;
    const std::unique_ptr<FT_FaceRec, decltype(&FT_Done_Face)> face(opened, FT_Done_Face);
    auto found = std::make_unique<LoadFontsPropertiesCloudTaskResult>(library, jobType);
    // FreeType may leave either name null, and a std::string must not be built from null. The
    // names belong to the face, so they are copied before it is closed.
    found->variables["font_name"] = face->family_name ? face->family_name : "";
    found->variables["font_style"] = face->style_name ? face->style_name : "";
    // Written as a decimal number of FreeType's style bits: italic is 1 and bold is 2, so a bold
    // italic face gives "3".
    found->variables["font_flags"] = std::to_string(face->style_flags);
    result = std::move(found);
    return kDone;
}

LoadFontsPackPropertiesCloudTask::LoadFontsPackPropertiesCloudTask(CloudLibrary& library_,
                                                                   std::shared_ptr<CloudEntry> entry_,
                                                                   CloudFontsDirectory& directory_)
    : LoadFontsPropertiesCloudTask(library_, std::move(entry_)), directory(directory_.GetAccess())
{
}

int LoadFontsPackPropertiesCloudTask::Execute()
{
    InitTLS();
    CloudFontsDirectory::Faces fonts;
    bool gone = false;
    // A failure with abort or gone set is reported as kAborted, any other as an unreadable file;
    // GetNextTask lists no faces in either case.
    if (!entry || !CloudFontsDirectory::Unpack(directory, *entry, ftLibrary.library, fonts, abort, gone))
        return abort || gone ? kAborted : kLocalFileUnreadable;
    auto found = std::make_unique<LoadFontsPropertiesCloudTaskResult>(library, jobType);
    found->fonts = std::move(fonts);
    result = std::move(found);
    return kDone;
}

DownloadFontsCloudTaskGroup::DownloadFontsCloudTaskGroup(CloudLibrary& library_, IUserFontList& userFonts_,
                                                         CloudFontsDirectory& directory_,
                                                         FontsInstallation& installation_)
    : library(library_), userFonts(userFonts_), directory(directory_), installation(installation_)
{
    // Held as a callable so it can be replaced; if it is empty or returns null, GetNextTask passes
    // over the font.
    makeDownloadTask = [](CloudLibrary& owner, const std::shared_ptr<CloudEntry>& entry) -> CloudTask* {
        return new DownloadDesignInfoCloudTask(owner, entry);
    };
}

void DownloadFontsCloudTaskGroup::Prepare()
{
    // failedDownloads is not cleared here, which is what keeps later passes from asking for those
    // fonts again.
    pending.clear();
    indexChanged = false;
    std::shared_ptr<CloudEntry> folder = library.index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_FONTS));
    // With no font folder the pending list stays empty, and GetNextTask goes straight to its
    // closing steps.
    if (!folder)
        return;
    for (const std::shared_ptr<CloudEntry>& entry : library.index.GetDescendentOf(folder, nullptr))
        if (entry->IsFont() && !entry->IsFolderPlaceholder())
            pending.push_back(entry);
}

// Deals with the previous result first, then walks the pending list. Fonts that need no work are
// listed on the way; the first one that needs a task ends the call.
CloudTask* DownloadFontsCloudTaskGroup::GetNextTask(CloudTaskResult* previous)
{
    if (!previous) {
        // A new pass: the list shows the fonts of this pass only.
        userFonts.clearUserFonts();
    } else if (previous->jobType != CloudJobFonts) {
        // A font file has been downloaded: read it now, and install it when the main window
        // closes. A failed download is not asked for again by later passes.
        const std::shared_ptr<CloudEntry>& entry = previous->entry;
        if (entry && previous->error != CloudTask::kDone) {
            failedDownloads.insert(entry->GetId());
        } else if (entry) {
            // Registered before the file is read, so a font whose reading fails later has still
            // been handed to the installation.
            installation.addFileAutomatically(entry);
            if (CloudFontsDirectory::IsPremiumFont(*entry))
                return new LoadFontsPackPropertiesCloudTask(library, entry, directory);
            return new LoadFontsPropertiesCloudTask(library, entry);
        }
    } else if (previous->error == 0 && previous->entry) {
        // The cast relies on successful CloudJobFonts tasks making this result type. The error is
        // tested first because a failed reading task makes no such result.
        auto* found = static_cast<LoadFontsPropertiesCloudTaskResult*>(previous);
        const std::shared_ptr<CloudEntry>& entry = previous->entry;
        if (CloudFontsDirectory::IsPremiumFont(*entry)) {
            addPremiumFontToUI(entry, found->fonts);
        } else if (auto* file = dynamic_cast<CloudFileEntry*>(entry.get())) {
            // The face is stored in the index, so later passes and runs need not read it again.
            std::shared_ptr<CloudEntry> modified = file->Modify(nullptr, found->variables);
            if (library.index.Move(modified)) {
                // The installation gets the changed entry before addCraftFontToUI passes that same
                // entry to it.
                installation.updateEntry(modified);
                addCraftFontToUI(modified);
                indexChanged = true;
            }
        }
    }

    while (!pending.empty()) {
        std::shared_ptr<CloudEntry> entry = pending.front();
        pending.pop_front();
        // Either the flag or a file already in the cache is enough; the disk is looked at only
        // when the flag is missing.
        if (!entry->HasFlag(Downloaded) && !filesystem::is_regular_file(library.GetCacheEntryPath(entry.get(), false).str('/'))) {
            // Asked for once: a download that is still running or failed is skipped.
            if (entry->HasFlag(DownloadRequested) || failedDownloads.count(entry->GetId()) || !makeDownloadTask)
                continue;
            // Set before the task is made, so even when none is made the font is skipped for as
            // long as the flag stands.
            entry->SetFlag(DownloadRequested, true);
            if (CloudTask* download = makeDownloadTask(library, entry))
                return download;
            continue;
        }
        if (CloudFontsDirectory::IsPremiumFont(*entry)) {
            CloudFontsDirectory::Faces fonts;
            // Faces the directory already knows are listed at once; otherwise a task unpacks them
            // and its result lists them.
            if (!directory.GetFontsOrPurge(*entry, fonts))
                return new LoadFontsPackPropertiesCloudTask(library, entry, directory);
            addPremiumFontToUI(entry, fonts);
            continue;
        }
        // A missing "font_name" means the face has not been read into the index yet.
        if (!entry->HasVariable("font_name"))
            return new LoadFontsPropertiesCloudTask(library, entry);
        addCraftFontToUI(entry);
    }

    // Done once at the end of the pass, however many fonts were changed.
    if (indexChanged)
        library.Sync(true);
    directory.Save();
    // While the flag is set, the two add methods leave the list unrefreshed, so a long pass
    // refreshes it once here. Clearing the flag makes later additions refresh at once.
    if (deferListRefresh) {
        userFonts.updateUserFontsList();
        deferListRefresh = false;
    }
    return nullptr;
}

void DownloadFontsCloudTaskGroup::addPremiumFontToUI(const std::shared_ptr<CloudEntry>& entry,
                                                     const CloudFontsDirectory::Faces& fonts)
{
    // A pack adds all its faces before the single refresh below.
    for (const auto& [face, path] : fonts)
        userFonts.addUserFont(face, path);
    if (!deferListRefresh)
        userFonts.updateUserFontsList();
    installation.addFileIfPreviouslyRequested(entry);
}

void DownloadFontsCloudTaskGroup::addCraftFontToUI(const std::shared_ptr<CloudEntry>& entry)
{
    // The entry id stands for the cached font file (Cloud::GetFontPath resolves it).
    userFonts.addUserFont(entry->GetVariable("font_name"), entry->GetId());
    installation.addFileIfPreviouslyRequested(entry);
    if (!deferListRefresh)
        userFonts.updateUserFontsList();
}
