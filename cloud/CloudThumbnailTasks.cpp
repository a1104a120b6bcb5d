#include "cloud/CloudThumbnailTasks.h"

#include <SDL_log.h>

#include <cstdlib>
#include <strings.h>

#include "cloud/Cloud.h"
#include "cloud/CloudDownloadTasks.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudRequest.h"

bool isFetchableImageUrl(const char* url)
{
    // The address comes from a server reply: only an encrypted, verified fetch is made of it.
    return url && strncasecmp(url, "https://", 8) == 0 && url[8] != '\0';
}

void SerializableIdsParam::Serialize(rapidjson::Writer<StdStringBuffer>& writer)
{
    writer.StartArray();
    for (const auto& entry : entries)
        writer.Uint64(std::strtoull(entry->GetId().c_str(), nullptr, 10));
    writer.EndArray();
}

// ---- the list of image addresses ------------------------------------------------------------

DownloadThumbnailsTask::DownloadThumbnailsTask(CloudLibrary& library_) : CloudTask(library_, CloudJobThumbnailList) {}

int DownloadThumbnailsTask::Execute()
{
    SerializableIdsParam ids(entries);
    CloudRequest request("get_design_image_list");
    request.AddParam("design_ids", &ids);
    request.AddParam("image_size", std::string("lg"));
    if (const int code = ParseStandardReponse(request); code != kDone)
        return code;
    auto urls = data->FindMember("image_urls");
    if (urls == data->MemberEnd() || !urls->value.IsObject())
        return kUnusableReply;
    for (const auto& entry : entries) {
        auto url = urls->value.FindMember(entry->GetId().c_str());
        auto* file = dynamic_cast<CloudFileEntry*>(entry.get());
        // The entries from here on keep their request flag: they are not asked for again.
        if (url == urls->value.MemberEnd() || !url->value.IsString() || !file) {
            // The service has no image for this design: not asked for again until it changes.
            if (file)
                NoteThumbnailLacking(entry);
            return kNotDecodable;
        }
        file->SetThumbnailUrl(url->value.GetString());
        auto* download = new DownloadDesignThumbnailCloudTask(library, entry);
        download->group = group;
        cloud()->AddTask(download);
    }
    return kHandedOn;
}

// ---- one image ------------------------------------------------------------------------------

DownloadDesignThumbnailCloudTask::DownloadDesignThumbnailCloudTask(CloudLibrary& library_,
                                                                   const std::shared_ptr<CloudEntry>& entry_)
    : CloudTask(library_, CloudJobThumbnail)
{
    entry = entry_;
}

int DownloadDesignThumbnailCloudTask::GetPriority() const
{
    return entry && entry->HasFlag(Visible) ? 32 : 33;
}

int DownloadDesignThumbnailCloudTask::Execute()
{
    auto* file = dynamic_cast<CloudFileEntry*>(entry.get());
    const char* address = file ? file->GetThumbnailUrl() : nullptr;
    if (!address)
        return kNoThumbnailUrl;
    const std::string url = address;
    if (!isFetchableImageUrl(url.c_str())) {
        SDL_Log("Refused a thumbnail address that is not https");
        return kNoThumbnailUrl;
    }
    const platform::HttpReply reply = cloud()->GetRequest(url, kMaxImageBytes, &abort);
    if (reply.transportError())
        return reply.error == platform::HttpReply::Error::Aborted ? kAborted : kTransportFailed;
    std::unique_ptr<Thumbnail> thumbnail(cloud()->CreateThumbnail());
    if (!thumbnail || reply.body.empty()
        || !thumbnail->OpenFromBuffer(const_cast<char*>(reply.body.data()), static_cast<int>(reply.body.size()))) {
        // An answer that is no image (a "not found" page) says the image is not there; a
        // server error may pass, and the image is asked for again.
        if (thumbnail && reply.status < 500)
            NoteThumbnailLacking(entry);
        return kNotDecodable;
    }
    // The cache only speeds up the next start: a failed write still delivers the image.
    writeDownloadedFile(cloud()->GetThumbPath(entry.get()).str('/'), reply.body.data(), reply.body.size());
    auto made = std::make_unique<CloudDownloadThumbnailTaskResult>(library, jobType);
    made->thumbnail = std::move(thumbnail);
    result = std::move(made);
    return kDone;
}

// ---- the cached image -----------------------------------------------------------------------

LoadThumbnailFromDiskCloudTask::LoadThumbnailFromDiskCloudTask(CloudLibrary& library_,
                                                               const std::shared_ptr<CloudEntry>& entry_)
    : CloudTask(library_, CloudJobThumbnail)
{
    entry = entry_;
    if (entry)
        path = library.GetCacheEntryPath(entry.get(), true).str('/');
}

int LoadThumbnailFromDiskCloudTask::GetPriority() const
{
    return entry && entry->HasFlag(Visible) ? 31 : 33;
}

int LoadThumbnailFromDiskCloudTask::Execute()
{
    std::unique_ptr<Thumbnail> thumbnail(cloud()->CreateThumbnail());
    if (thumbnail && !path.empty() && thumbnail->OpenFromFile(path.c_str())) {
        auto made = std::make_unique<CloudDownloadThumbnailTaskResult>(library, jobType);
        made->thumbnail = std::move(thumbnail);
        result = std::move(made);
        return kDone;
    }
    // A damaged cache file: fetch the image afresh, which overwrites it.
    auto* file = dynamic_cast<CloudFileEntry*>(entry.get());
    CloudTask* fetch = nullptr;
    if (file && file->GetThumbnailUrl())
        fetch = new DownloadDesignThumbnailCloudTask(library, entry);
    else
        fetch = new DownloadDesignInfoCloudTask(library, entry, true);
    fetch->group = group;
    cloud()->AddTask(fetch);
    return kHandedOn;
}
