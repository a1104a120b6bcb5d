/*
 * Fetches an entry's design or thumbnail in background tasks and stores it in the cache. The first
 * task asks the web API about the entry. For a user file the reply itself holds the bytes, which
 * are decoded and written at once; for other entries it only names the image address or the file
 * type, and a second task in the same group does the transfer. The design's second task posts a
 * signed form to the design store. Each run ends with a code, and a result is set just before
 * kDone is returned.
 */
#include "cloud/CloudDownloadTasks.h"

#include <SDL_log.h>

#include <cerrno>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudRequest.h"
#include "cloud/CloudThumbnailTasks.h"
#include "core/CloudUtils.h"
#include "core/SafeFileWriter.h"

bool writeDownloadedFile(const std::string& path, const char* bytes, size_t length)
{
    // The account's designs and pictures are the user's alone.
    SafeFileWriter writer(path, SafeFileWriter::Access::Private);
    if (!writer.isOpen()) {
        SDL_Log("Cannot open file %s", path.c_str());
        return false;
    }
    // Both steps must succeed: a write that went through still counts as failed when the commit
    // does not.
    if (!writer.write(bytes, length) || !writer.commit()) {
        SDL_Log("Cannot write file %s: %d", path.c_str(), writer.error());
        return false;
    }
    return true;
}

namespace {

// The thumbnail values 32 and 33 lie between these two, so a wanted design and an unwanted one
// stand on opposite sides of the thumbnails.
int downloadPriority(const CloudEntry* entry)
{
    return entry && entry->HasFlag(DownloadWanted) ? 20 : 40;
}

}  // namespace

// ---- the web API's answer about an entry ----------------------------------------------------

DownloadDesignInfoCloudTask::DownloadDesignInfoCloudTask(CloudLibrary& library_, std::shared_ptr<CloudEntry> entry_)
    : CloudTask(library_, CloudJobDownload)
{
    entry = std::move(entry_);
    if (entry) {
        // Hash and path are taken once, here, so that a run works with the same pair even if the
        // entry's variables change meanwhile. Without an entry both stay empty and Execute stops
        // at once.
        fileHash = entry->GetVariable("file_hash");
        cachePath = library.GetCacheEntryPath(entry.get(), jobType == CloudJobThumbnail).str('/');
    }
}

// With thumbnailMode false this makes a download that also hands the bytes back in its result; the
// constructor above makes the one that only fills the cache.
DownloadDesignInfoCloudTask::DownloadDesignInfoCloudTask(CloudLibrary& library_, std::shared_ptr<CloudEntry> entry_,
                                                         bool thumbnailMode)
    : CloudTask(library_, thumbnailMode ? CloudJobThumbnail : CloudJobDownloadKeepData)
{
    entry = std::move(entry_);
    if (entry) {
        fileHash = entry->GetVariable("file_hash");
        cachePath = library.GetCacheEntryPath(entry.get(), jobType == CloudJobThumbnail).str('/');
    }
}

int DownloadDesignInfoCloudTask::GetPriority() const
{
    if (jobType == CloudJobThumbnail)
        return entry && entry->HasFlag(Visible) ? 32 : 33;
    return downloadPriority(entry.get());
}

int DownloadDesignInfoCloudTask::Execute()
{
    if (!entry)
        return kUnusableReply;
    return entry->GetType() == UserFile ? ExecuteUserFile() : ExecuteStoreDesign();
}

int DownloadDesignInfoCloudTask::ExecuteUserFile()
{
    const bool thumbnailMode = jobType == CloudJobThumbnail;
    const std::string& expectedHash = fileHash;
    CloudRequest request("download_cloud_user_created_file");
    // The thumbnail is kept under the design's hash with a suffix: hash "ab12" is asked for as
    // "ab12.thumb".
    request.AddParam("hash", thumbnailMode ? expectedHash + ".thumb" : expectedHash);
    if (const int code = ParseStandardReponse(request); code != kDone)
        return code;
    // A reply without "success" is malformed, while one where it is anything but true is a
    // refusal.
    auto success = data->FindMember("success");
    if (success == data->MemberEnd())
        return kUnusableReply;
    if (!success->value.IsTrue()) {
        // The service keeps no such file: for a thumbnail, one it never received.
        if (thumbnailMode)
            NoteThumbnailLacking(entry);
        return kRefused;
    }
    auto fileData = data->FindMember("file_data");
    if (fileData == data->MemberEnd() || !fileData->value.IsString())
        return kUnusableReply;
    const unsigned long textLength = fileData->value.GetStringLength();
    // Four characters decode to three bytes, and the extra three cover a last incomplete group: 10
    // characters give 10 / 4 * 3 + 3 = 9 bytes of room for at most 7.
    std::vector<char> bytes(textLength / 4 * 3 + 3);
    const int length = CloudUtils::Base64Decode(bytes.data(), fileData->value.GetString(), textLength);
    if (length < 0)
        return kUnusableReply;
    const std::string& path = cachePath;

    if (thumbnailMode) {
        std::unique_ptr<Thumbnail> thumbnail(cloud()->CreateThumbnail());
        if (!thumbnail || length == 0 || !thumbnail->OpenFromBuffer(bytes.data(), length)) {
            // The entry is noted only when the image was empty or could not be decoded. When the
            // application makes no thumbnails at all, that says nothing about the entry.
            if (thumbnail)
                NoteThumbnailLacking(entry);
            return kNotDecodable;
        }
        // The cache only speeds up the next look: a failed write still delivers the image.
        writeDownloadedFile(path, bytes.data(), static_cast<size_t>(length));
        auto made = std::make_unique<CloudDownloadThumbnailTaskResult>(library, jobType);
        made->thumbnail = std::move(thumbnail);
        result = std::move(made);
        return kDone;
    }
    // The file is named by its content: bytes that do not match are not the user's file.
    if (!expectedHash.empty() && CloudUtils::GetHexSha1(bytes.data(), length) != expectedHash) {
        SDL_Log("A downloaded user file does not match its hash; it is not kept");
        return kUnusableReply;
    }
    // Unlike for a thumbnail, a failed write fails the task, because a plain download's result
    // carries no bytes and the cached file is all it delivers.
    if (!writeDownloadedFile(path, bytes.data(), static_cast<size_t>(length)))
        return kLocalFileUnreadable;
    auto made = std::make_unique<CloudDownloadDesignTaskResult>(library, jobType);
    if (jobType == CloudJobDownloadKeepData)
        made->data.assign(bytes.data(), static_cast<size_t>(length));
    result = std::move(made);
    return kDone;
}

int DownloadDesignInfoCloudTask::ExecuteStoreDesign()
{
    CloudRequest request("get_design_data");
    request.AddParam("design_id", entry->GetId());
    request.AddParam("image_size", std::string("lg"));
    if (const int code = ParseStandardReponse(request); code != kDone)
        return code;
    if (jobType == CloudJobThumbnail) {
        auto url = data->FindMember("image_url");
        auto* file = dynamic_cast<CloudFileEntry*>(entry.get());
        // Only a CloudFileEntry can hold the address. An "image_url" that is present but no string
        // ends the task without noting the entry.
        if (url == data->MemberEnd() || !url->value.IsString() || !file) {
            // The store answered about the design without naming an image.
            if (file && url == data->MemberEnd())
                NoteThumbnailLacking(entry);
            return kUnusableReply;
        }
        // The address has to be in the entry before the task is queued, as the new task is given
        // only the library and the entry.
        file->SetThumbnailUrl(url->value.GetString());
        auto* download = new DownloadDesignThumbnailCloudTask(library, entry);
        // The group is set before AddTask, which takes ownership of the task and may let a worker
        // start it.
        download->group = group;
        cloud()->AddTask(download);
        return kHandedOn;
    }
    auto type = data->FindMember("file_type");
    if (type == data->MemberEnd() || !type->value.IsString())
        return kUnusableReply;
    // Asking before the second task is queued spares the transfer of a design the application
    // cannot open.
    if (!cloud()->IsFileTypeSupported(entry.get(), type->value.GetString()))
        return kUnsupportedType;
    auto* download = new DownloadDesignCloudTask(library, entry, type->value.GetString(), jobType == CloudJobDownloadKeepData);
    download->group = group;
    cloud()->AddTask(download);
    return kHandedOn;
}

// ---- the design store's download form -------------------------------------------------------

DownloadDesignCloudTask::DownloadDesignCloudTask(CloudLibrary& library_, std::shared_ptr<CloudEntry> entry_,
                                                 const char* fileType_, bool keepData)
    : CloudTask(library_, keepData ? CloudJobDownloadKeepData : CloudJobDownload), fileType(fileType_ ? fileType_ : "")
{
    entry = std::move(entry_);
}

int DownloadDesignCloudTask::GetPriority() const
{
    return downloadPriority(entry.get());
}

int DownloadDesignCloudTask::Execute()
{
    if (!entry)
        return kTransportFailed;
    // The token is made anew for each run. It goes into the hash below and also into the form, so
    // that the store can compute the same hash.
    const std::string token = CloudUtils::GenerateDecimalUuid(30);
    // Proves to the store that the request comes from this program for this account.
    const std::string override =
        CloudUtils::GetHexSha1(entry->GetId() + library.GetEmail() + cloud()->GetSigningSecret() + token);
    // Email and password are encoded because a "&" or "=" in them would split the form; the hash
    // above takes the email unencoded.
    const std::string body = "designId=" + entry->GetId() + "&override=" + override + "&fileRequested=" + fileType
        + "&email=" + CloudUtils::EncodeURL(library.GetEmail().c_str())
        + "&password=" + CloudUtils::EncodeURL(library.GetPassword().c_str()) + "&token=" + token;
    const platform::HttpReply reply =
        cloud()->Post(cloud()->GetConfig().designStoreUrl, body,
                      { { "Content-Type", "application/x-www-form-urlencoded" } }, &abort);
    // Tested first, so that a cancelled transfer is reported as such and not logged as a failure
    // of the store.
    if (reply.error == platform::HttpReply::Error::Aborted)
        return kAborted;
    // Only a complete answer is the design: an error page or an empty body never becomes the
    // cached file.
    if (reply.transportError() || reply.status != 200 || reply.body.empty()) {
        SDL_Log("The design store did not deliver design %s (HTTP %ld)", entry->GetId().c_str(), reply.status);
        return kTransportFailed;
    }
    if (!writeDownloadedFile(cloud()->GetFilePath(entry.get()).str('/'), reply.body.data(), reply.body.size()))
        return kLocalFileUnreadable;
    auto made = std::make_unique<CloudDownloadDesignTaskResult>(library, jobType);
    made->size = static_cast<uint32_t>(reply.body.size());
    // The bytes are copied into the result only when the caller asked to keep them; otherwise it
    // carries just the size.
    if (jobType == CloudJobDownloadKeepData)
        made->data = reply.body;
    result = std::move(made);
    return kDone;
}
