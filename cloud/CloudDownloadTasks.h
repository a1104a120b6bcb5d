#pragma once

#include <memory>
#include <string>

#include "cloud/CloudTask.h"

// Asks the web API about an entry. A user file's reply carries the file (or, in thumbnail mode,
// its thumbnail) itself; a store design's names its file type, and the download is handed on to
// the design store's form (or, in thumbnail mode, its image address to the image download).
class DownloadDesignInfoCloudTask : public CloudTask {
public:
    DownloadDesignInfoCloudTask(CloudLibrary& library, std::shared_ptr<CloudEntry> entry);
    // Thumbnail mode gives job type 0; without it the bytes are kept (job type 2).
    DownloadDesignInfoCloudTask(CloudLibrary& library, std::shared_ptr<CloudEntry> entry, bool thumbnailMode);
    int Execute() override;
    int GetPriority() const override;

private:
    int ExecuteUserFile();
    int ExecuteStoreDesign();

    // The entry's "file_hash", read when the task is made: the main thread may change the
    // entry's variables while the task runs.
    std::string fileHash;
    // Where a user file's bytes go, decided when the task is made (it depends on "_loc").
    std::string cachePath;
};

// Fetches a store design through the design store's download form into the shared cache.
class DownloadDesignCloudTask : public CloudTask {
public:
    DownloadDesignCloudTask(CloudLibrary& library, std::shared_ptr<CloudEntry> entry, const char* fileType,
                            bool keepData);
    int Execute() override;
    int GetPriority() const override;

    std::string fileType;
};

// Writes a downloaded file through a temporary file renamed into place: the cached copy is
// either the whole download or the old file. False (logged) when it cannot be written.
bool writeDownloadedFile(const std::string& path, const char* bytes, size_t length);
