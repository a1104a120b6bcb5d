#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

class Cloud;
class CloudEntry;
class CloudLibrary;
class CloudRequest;
class CloudTask;
class Thumbnail;

// What a background task or its result is about; the main thread dispatches results by it.
enum CloudJobType : int32_t {
    CloudJobThumbnail = 0,
    CloudJobDownload = 1,
    CloudJobDownloadKeepData = 2,  // a download whose result also keeps the bytes
    CloudJobUploadFile = 3,
    CloudJobUploadThumbnail = 4,
    CloudJobThumbnailList = 5,
    CloudJobFonts = 6,
};

// The outcome of one finished task, handed to the main thread by the task queue.
class CloudTaskResult;

// A chain of tasks run one after another, each chosen when the previous one has been delivered.
// Its owner holds it by a shared pointer of its concrete type; tasks and results only refer to it
// weakly, so a group its owner released is not asked again.
class CloudTaskGroup {
public:
    // A new task (the caller owns it) or null when the group is done; `previous` is null when the
    // group is started, else the delivered result of its previous task.
    virtual CloudTask* GetNextTask(CloudTaskResult* previous) = 0;

    // One of the group's tasks is queued or running. Main thread only.
    bool running { false };

protected:
    ~CloudTaskGroup() = default;
};

class CloudTaskResult {
public:
    CloudTaskResult(CloudLibrary& library, CloudJobType jobType);
    virtual ~CloudTaskResult() = default;
    CloudTaskResult(const CloudTaskResult&) = delete;
    CloudTaskResult& operator=(const CloudTaskResult&) = delete;

    std::shared_ptr<CloudEntry> entry;
    // The task's code: 0 done, negative the failure (the codes are CloudTask's constants).
    int error { 0 };
    std::weak_ptr<CloudTaskGroup> group;
    CloudJobType jobType;
    CloudLibrary& library;
    // Thumbnail jobs: the entries whose image the service answered that it does not have (a
    // failed transfer names none). The library asks for those again only when they change.
    std::vector<std::shared_ptr<CloudEntry>> thumbnailsLacking;
};

// A decoded thumbnail; the application takes it with ReleaseThumbnail, else it dies here.
class CloudDownloadThumbnailTaskResult : public CloudTaskResult {
public:
    CloudDownloadThumbnailTaskResult(CloudLibrary& library, CloudJobType jobType);
    ~CloudDownloadThumbnailTaskResult() override;
    Thumbnail* ReleaseThumbnail();

    std::unique_ptr<Thumbnail> thumbnail;
};

// A finished download: `size` counts the bytes of a store download (0 otherwise), `data` keeps
// the bytes for CloudJobDownloadKeepData only.
class CloudDownloadDesignTaskResult : public CloudTaskResult {
public:
    CloudDownloadDesignTaskResult(CloudLibrary& library, CloudJobType jobType);

    std::string data;
    uint32_t size { 0 };
};

// The base of every background transfer. A task is made on the main thread (or by a running task
// on a worker), queued once, run once by one worker and destroyed when both its worker and its
// progress slot have let it go. A retry is always a new task.
class CloudTask {
public:
    // The codes Execute returns.
    static constexpr int kHandedOn = 1;            // follow-up tasks carry on; no result is made
    static constexpr int kDone = 0;
    static constexpr int kRefused = -2;            // "success" other than true
    static constexpr int kUnusableReply = -3;      // no usable web-API reply
    static constexpr int kTransportFailed = -4;    // a plain download or form post failed
    static constexpr int kNotDecodable = -7;       // an image that cannot be decoded, a design missing from a list
    static constexpr int kUnsupportedType = -8;    // the application cannot open the design's type
    static constexpr int kLocalFileUnreadable = -9;
    static constexpr int kNothingToSend = -13;     // also an exception while calling the web API
    static constexpr int kNoThumbnailUrl = -14;
    static constexpr int kAborted = -15;

    CloudTask(CloudLibrary& library, CloudJobType jobType);
    virtual ~CloudTask();
    CloudTask(const CloudTask&) = delete;
    CloudTask& operator=(const CloudTask&) = delete;

    // Runs on a worker; returns one of the codes above.
    virtual int Execute() = 0;
    // The heap key the task should have now (smaller runs first). Main thread only.
    virtual int GetPriority() const { return 0; }
    // Takes GetPriority() as the key; true when it changed. Main thread only (the queue's reorder).
    virtual bool UpdatePriority();

    // Posts the request to the web API with this task's progress hook and reads the standard
    // reply: 0 with `data` set, -15 aborted, -3 unusable, -2 refused, -13 on an exception.
    int ParseStandardReponse(const CloudRequest& request);
    Cloud* cloud() const;
    // Queues a follow-up task in this task's group.
    void AddTask(CloudTask* task);
    // Notes in this task's result that the service has no image for `lacking` (worker).
    void NoteThumbnailLacking(const std::shared_ptr<CloudEntry>& lacking);

    std::shared_ptr<CloudEntry> entry;
    std::unique_ptr<CloudTaskResult> result;
    std::weak_ptr<CloudTaskGroup> group;
    // Raised by the main thread; the transfer in progress stops at its next progress callback.
    std::atomic<bool> abort { false };
    CloudLibrary& library;
    CloudJobType jobType;
    // Set by the worker that takes the task.
    std::atomic<int> workerIndex { -1 };
    int priority { 0 };
    rapidjson::Document response;
    const rapidjson::Value* data { nullptr };
};
