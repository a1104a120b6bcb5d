#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "cloud/CloudFontsDirectory.h"
#include "cloud/CloudTask.h"

class CloudLibrary;

// What a font task found: the face variables of a single font file ("font_name", "font_style",
// "font_flags"), or the faces of an unpacked font pack (face name -> font path).
class LoadFontsPropertiesCloudTaskResult : public CloudTaskResult {
public:
    LoadFontsPropertiesCloudTaskResult(CloudLibrary& library, CloudJobType jobType);

    std::map<std::string, std::string> variables;
    CloudFontsDirectory::Faces fonts;
};

// Reads the face of a downloaded single font file with the worker's own FreeType library.
class LoadFontsPropertiesCloudTask : public CloudTask {
public:
    // Main thread: the cached file's path is taken here, so the worker never reads the entry.
    LoadFontsPropertiesCloudTask(CloudLibrary& library, std::shared_ptr<CloudEntry> entry);
    // 0 with the face variables in the result; -9 when the file cannot be read as a font.
    int Execute() override;
    int GetPriority() const override { return 10; }

    // Makes the calling thread's FreeType library when it has none; it lives as long as the
    // thread. FreeType is never shared between threads.
    static void InitTLS();
    static FT_Library threadLibrary();

protected:
    std::string fontPath;
};

// Unpacks a downloaded font pack into the fonts directory and reads the faces in it.
class LoadFontsPackPropertiesCloudTask : public LoadFontsPropertiesCloudTask {
public:
    LoadFontsPackPropertiesCloudTask(CloudLibrary& library, std::shared_ptr<CloudEntry> entry,
                                     CloudFontsDirectory& directory);
    // 0 with the faces in the result; -15 when aborted or the directory is gone, -9 when the
    // pack cannot be unpacked.
    int Execute() override;

private:
    std::shared_ptr<CloudFontsDirectory::Access> directory;
};

// One walk of a signed-in library's fonts folder, after each sync: missing font files are
// downloaded, single fonts get their face read (and stored in the library index, so that later
// runs need not read it again), font packs are unpacked, and every face is offered in the user's
// font list. The task queue asks for one task at a time. Main thread only (the tasks run on the
// queue's workers).
class DownloadFontsCloudTaskGroup : public CloudTaskGroup {
public:
    // Makes the download of a font file that is not in the cache.
    using DownloadTaskMaker = std::function<CloudTask*(CloudLibrary&, const std::shared_ptr<CloudEntry>&)>;

    DownloadFontsCloudTaskGroup(CloudLibrary& library, IUserFontList& userFonts, CloudFontsDirectory& directory,
                                FontsInstallation& installation);

    // Takes the fonts below the library's fonts folder for the next pass; then hand the group to
    // Cloud::AddTaskGroup.
    void Prepare();
    CloudTask* GetNextTask(CloudTaskResult* previous) override;

    void addPremiumFontToUI(const std::shared_ptr<CloudEntry>& entry, const CloudFontsDirectory::Faces& fonts);
    void addCraftFontToUI(const std::shared_ptr<CloudEntry>& entry);

    const std::list<std::shared_ptr<CloudEntry>>& GetPending() const { return pending; }
    bool IsIndexChanged() const { return indexChanged; }

    // The design download of the library (replaceable, so that tests need no web API).
    DownloadTaskMaker makeDownloadTask;

private:
    std::list<std::shared_ptr<CloudEntry>> pending;
    CloudLibrary& library;
    bool indexChanged { false };
    IUserFontList& userFonts;
    CloudFontsDirectory& directory;
    FontsInstallation& installation;
    // Set until the first pass ends: single additions do not refresh the tool bar's list.
    bool deferListRefresh { true };
    // Ids of the fonts whose download failed: asked for once per group, not again by every pass.
    std::set<std::string> failedDownloads;
};
