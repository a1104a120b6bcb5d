#pragma once

#include <list>
#include <memory>

#include "cloud/CloudTask.h"
#include "core/SerializableParam.h"

// A list of entries written as a JSON array of their ids as unsigned numbers (store-design ids
// are all digits); the parameter holds its own copy of the list.
class SerializableIdsParam : public SerializableParam {
public:
    explicit SerializableIdsParam(std::list<std::shared_ptr<CloudEntry>> entries_) : entries(std::move(entries_)) {}
    void Serialize(rapidjson::Writer<StdStringBuffer>& writer) override;

    std::list<std::shared_ptr<CloudEntry>> entries;
};

// Asks the web API for the image addresses of many store designs at once and queues one image
// download per design; it makes no result of its own.
class DownloadThumbnailsTask : public CloudTask {
public:
    explicit DownloadThumbnailsTask(CloudLibrary& library);
    // Before the task is queued.
    void Add(const std::shared_ptr<CloudEntry>& entry) { entries.push_back(entry); }
    int Execute() override;
    int GetPriority() const override { return 30; }

    std::list<std::shared_ptr<CloudEntry>> entries;
};

// Fetches a store design's image from the address the web API named, decodes it and keeps the
// bytes in the shared thumbnail cache.
class DownloadDesignThumbnailCloudTask : public CloudTask {
public:
    // An image larger than this is refused: a thumbnail never comes near it.
    static constexpr size_t kMaxImageBytes = 8u << 20;

    DownloadDesignThumbnailCloudTask(CloudLibrary& library, const std::shared_ptr<CloudEntry>& entry);
    int Execute() override;
    int GetPriority() const override;
};

// Decodes a cached thumbnail; a damaged cache file leads to a fresh download instead.
class LoadThumbnailFromDiskCloudTask : public CloudTask {
public:
    LoadThumbnailFromDiskCloudTask(CloudLibrary& library, const std::shared_ptr<CloudEntry>& entry);
    int Execute() override;
    int GetPriority() const override;

    // The cached image, named when the task is made (it depends on the entry's "_loc").
    std::string path;
};

// Whether an image address named by the web API may be fetched: https only.
bool isFetchableImageUrl(const char* url);
