/*
 * Holds what the concrete tasks share: the web-API call, the queueing of follow-up tasks and the
 * result that travels back to the main thread. A worker runs Execute, which can call
 * ParseStandardReponse and read the answer through `data`. The queue then completes `result` with
 * the code, entry and group.
 */
#include "cloud/CloudTask.h"

#include <SDL_log.h>

#include <exception>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudRequest.h"
#include "cloud/CloudTaskQueue.h"
#include "core/OutsideJson.h"

CloudTaskResult::CloudTaskResult(CloudLibrary& library_, CloudJobType jobType_) : jobType(jobType_), library(library_)
{
}

CloudDownloadThumbnailTaskResult::CloudDownloadThumbnailTaskResult(CloudLibrary& library_, CloudJobType jobType_)
    : CloudTaskResult(library_, jobType_)
{
}

CloudDownloadThumbnailTaskResult::~CloudDownloadThumbnailTaskResult() = default;

Thumbnail* CloudDownloadThumbnailTaskResult::ReleaseThumbnail()
{
    // Ownership passes to the caller; a second call returns null.
    return thumbnail.release();
}

CloudDownloadDesignTaskResult::CloudDownloadDesignTaskResult(CloudLibrary& library_, CloudJobType jobType_)
    : CloudTaskResult(library_, jobType_)
{
}

CloudTask::CloudTask(CloudLibrary& library_, CloudJobType jobType_) : library(library_), jobType(jobType_) {}

CloudTask::~CloudTask() = default;

bool CloudTask::UpdatePriority()
{
    const int wanted = GetPriority();
    if (wanted == priority)
        return false;
    // The new key may break the heap order, so the queue rebuilds after a true.
    priority = wanted;
    return true;
}

Cloud* CloudTask::cloud() const
{
    return &library.GetCloud();
}

void CloudTask::AddTask(CloudTask* task)
{
    // Set before queueing, since a worker may take the task at once.
    task->group = group;
    cloud()->AddTask(task);
}

void CloudTask::NoteThumbnailLacking(const std::shared_ptr<CloudEntry>& lacking)
{
    // Made only when needed; workerLoop supplies a plain result otherwise.
    if (!result)
        result = std::make_unique<CloudTaskResult>(library, jobType);
    result->thumbnailsLacking.push_back(lacking);
}

int CloudTask::ParseStandardReponse(const CloudRequest& request)
{
    data = nullptr;
    try {
        // Built afresh on every call: parameters that refer to live objects (the chunks of an
        // upload) are written as they stand now.
        const std::string text = request.ToString(cloud()->GetSigningSecret());
        const platform::HttpReply reply = cloud()->PostRequest(text, &CloudTaskQueue::taskProgressFunction, this);
        // The body decides first: a JSON object counts even when the transfer reported an error.
        if (!outsidejson::parse(response, reply.body) || !response.IsObject()) {
            if (reply.error == platform::HttpReply::Error::Aborted)
                return kAborted;
            return kUnusableReply;
        }
        auto success = response.FindMember("success");
        if (success == response.MemberEnd())
            return kUnusableReply;
        // Only a JSON true passes; 1 or "true" gives -2.
        if (!success->value.IsTrue())
            return kRefused;
        auto member = response.FindMember("data");
        if (member == response.MemberEnd() || !member->value.IsObject())
            return kUnusableReply;
        // Points into `response`, so it holds only until the next call parses over it.
        data = &member->value;
        return kDone;
    } catch (const std::exception& error) {
        // workerLoop catches nothing, so an exception leaving Execute would end the process.
        SDL_Log("Cloud task request failed: %s", error.what());
        return kNothingToSend;
    }
}
