/*
 * Sends a user's files to the web API as Base64 text, either whole in one call or in chunks. The
 * one-call task gets its text through FetchDataAtExecutionTime, which the disk form overrides to
 * read the local copy. The chunked task keeps one encoded string per chunk and a batch of chunk
 * indexes. Its request refers to both, so refilling the batch between calls changes what the same
 * request sends next. Each reply marks which chunks are still missing, and those marks choose the
 * next batch until none is left. Chunk arithmetic rests on the stored size, so SetSize has to run
 * before it.
 */
#include "cloud/CloudUploadTasks.h"

#include <SDL_log.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudRequest.h"
#include "core/CloudUtils.h"

namespace {

// A long text parameter written without a copy; the owner outlives the request.
class BorrowedStringParam : public SerializableParam {
public:
    // Keeps only a reference, so the text must be a variable that lives on; a temporary would be
    // gone before Serialize reads it.
    explicit BorrowedStringParam(const std::string& text_) : text(text_) {}
    void Serialize(rapidjson::Writer<StdStringBuffer>& writer) override
    {
        writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    }

private:
    const std::string& text;
};

// Reads "success" of a reply's data: 0 when it is true, -3 when missing, -2 otherwise.
int innerSuccess(const rapidjson::Value& data)
{
    // FindMember needs a JSON object, so callers come here only after ParseStandardReponse
    // returned kDone.
    auto success = data.FindMember("success");
    if (success == data.MemberEnd())
        return CloudTask::kUnusableReply;
    // Only the JSON literal true passes; a number 1 or the text "true" counts as refused.
    return success->value.IsTrue() ? CloudTask::kDone : CloudTask::kRefused;
}

// Lets a unique_ptr free the digest context at each early return of LocalCopyMatchesEntry.
struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

// ---- one call -------------------------------------------------------------------------------

UploadUserFileCloudTask::UploadUserFileCloudTask(CloudLibrary& library_, std::shared_ptr<CloudEntry> entry_,
                                                 bool isThumbnail, const char* bytes, unsigned long length)
    : CloudTask(library_, isThumbnail ? CloudJobUploadThumbnail : CloudJobUploadFile), encoded(Encode(bytes, length))
{
    entry = std::move(entry_);
    if (entry)
        fileHash = entry->GetVariable("file_hash");
}

std::string UploadUserFileCloudTask::Encode(const char* bytes, unsigned long length)
{
    // Null or empty input becomes an empty string, which FetchDataAtExecutionTime reports as
    // nothing to send.
    if (!bytes || length == 0)
        return {};
    return CloudUtils::Base64Encode(bytes, length);
}

int UploadUserFileCloudTask::FetchDataAtExecutionTime()
{
    return encoded.empty() ? kNothingToSend : kDone;
}

int UploadUserFileCloudTask::Execute()
{
    // The virtual call has to come before the text is used, because the disk form fills encoded
    // only here.
    if (const int code = FetchDataAtExecutionTime(); code != kDone)
        return code;
    if (!entry)
        return kNothingToSend;
    // Declared ahead of the request that gets its address, so it is destroyed after it.
    BorrowedStringParam content(encoded);
    CloudRequest request("upload_cloud_user_created_file");
    request.AddParam("file_data", &content);
    // A thumbnail goes under its file's hash plus a suffix: for hash "ab12" the file is sent as
    // "ab12" and its thumbnail as "ab12.thumb".
    request.AddParam("hash", jobType == CloudJobUploadThumbnail ? fileHash + ".thumb" : fileHash);
    if (const int code = ParseStandardReponse(request); code != kDone)
        return code;
    return innerSuccess(*data);
}

int UploadUserFileCloudTaskFromDisk::FetchDataAtExecutionTime()
{
    // Needed here as well as in Execute, whose own check runs only after this method has used the
    // entry for the path.
    if (!entry)
        return kNothingToSend;
    const std::string path = (jobType == CloudJobUploadThumbnail ? library.GetUserFileThumbPath(entry.get())
                                                                  : library.GetUserFilePath(entry.get()))
                                 .str('/');
    std::unique_ptr<std::FILE, UploadUserFileChunksCloudTask::FileCloser> in(std::fopen(path.c_str(), "rb"));
    if (!in) {
        SDL_Log("Cannot open file %s (%s): %d", path.c_str(), "rb", errno);
        return kLocalFileUnreadable;
    }
    if (fseeko(in.get(), 0, SEEK_END) != 0)
        return kLocalFileUnreadable;
    const off_t length = ftello(in.get());
    // Measuring left the position at the end of the file; without going back to the start the read
    // below would get nothing.
    if (length < 0 || fseeko(in.get(), 0, SEEK_SET) != 0)
        return kLocalFileUnreadable;
    std::string bytes;
    // The size comes from the file, so a refused allocation ends the task with a code instead of
    // an exception.
    try {
        bytes.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return kNothingToSend;
    }
    // An empty file or a short read leaves encoded as the constructor set it; partial content is
    // not encoded.
    if (length > 0 && std::fread(bytes.data(), 1, bytes.size(), in.get()) == bytes.size())
        encoded = Encode(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return encoded.empty() ? kNothingToSend : kDone;
}

// ---- chunks ---------------------------------------------------------------------------------

void SerializableDataChunksParam::Serialize(rapidjson::Writer<StdStringBuffer>& writer)
{
    writer.StartObject();
    // A batch of 0 and 2 becomes {"0":"...","2":"..."}. Both lists are read through references at
    // this moment, and each index must lie within chunks.
    for (const int index : batch) {
        const std::string key = std::to_string(index);
        writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        const std::string& text = chunks[static_cast<size_t>(index)];
        writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    }
    writer.EndObject();
}

UploadUserFileChunksCloudTask::UploadUserFileChunksCloudTask(CloudLibrary& library_, std::shared_ptr<CloudEntry> entry_,
                                                             const char* bytes, unsigned long length)
    : CloudTask(library_, CloudJobUploadFile)
{
    entry = std::move(entry_);
    if (entry) {
        fileHash = entry->GetVariable("file_hash");
        fileSize = entry->GetVariable("file_size");
    }
    SetSize(length);
    chunks.resize(static_cast<size_t>(chunkCount));
    for (int index = 0; index < chunkCount; ++index) {
        // Each chunk is encoded on its own, so it can be sent without its neighbours.
        chunks[static_cast<size_t>(index)] =
            UploadUserFileCloudTask::Encode(bytes + static_cast<size_t>(index) * kChunkBytes, static_cast<unsigned long>(ChunkLength(index)));
    }
}

UploadUserFileChunksCloudTask::UploadUserFileChunksCloudTask(CloudLibrary& library_, std::shared_ptr<CloudEntry> entry_)
    : CloudTask(library_, CloudJobUploadFile)
{
    entry = std::move(entry_);
    fileHash = entry->GetVariable("file_hash");
    fileSize = entry->GetVariable("file_size");
    const std::string path = library.GetUserFilePath(entry.get()).str('/');
    file.reset(std::fopen(path.c_str(), "rb"));
    off_t length = -1;
    if (file && fseeko(file.get(), 0, SEEK_END) == 0)
        length = ftello(file.get());
    if (!file || length < 0) {
        SDL_Log("Cannot open file %s (%s): %d", path.c_str(), "rb", errno);
        file.reset();
        // A constructor cannot return a code, so the failure is stored as a result; Execute finds
        // it and stops before any call.
        result = std::make_unique<CloudTaskResult>(library, jobType);
        result->error = kLocalFileUnreadable;
        return;
    }
    SetSize(static_cast<unsigned long>(length));
    // The strings stay empty for now; in disk mode an empty string means a chunk not loaded, and
    // Execute reads it when needed.
    chunks.resize(static_cast<size_t>(chunkCount));
}

void UploadUserFileChunksCloudTask::SetSize(unsigned long size_)
{
    size = size_;
    // Rounds up: 25,000 bytes give 34,999 / 10,000 = 3 chunks, 20,000 bytes give exactly 2, and 0
    // bytes give none.
    chunkCount = static_cast<int>((size + kChunkBytes - 1) / kChunkBytes);
    chunks.reserve(static_cast<size_t>(chunkCount));
}

size_t UploadUserFileChunksCloudTask::ChunkLength(int index) const
{
    // Widened to 64 bits before multiplying, so large files do not overflow int. The index must be
    // below chunkCount, or the subtraction below would wrap. With 25,000 bytes, index 2 starts at
    // 20,000 and has 5,000 bytes.
    const uint64_t start = static_cast<uint64_t>(index) * kChunkBytes;
    return static_cast<size_t>(std::min<uint64_t>(kChunkBytes, size - start));
}

bool UploadUserFileChunksCloudTask::GetChunkFomFile(int first, int count)
{
    if (!file || first < 0 || first >= chunkCount)
        return false;
    // Callers may ask past the end: with 7 chunks, 300 from index 5 on become 2.
    count = std::min(count, chunkCount - first);
    // Hashing and earlier loads leave the position elsewhere, so each load seeks first; one seek
    // is enough because the chunks follow each other in the file.
    if (fseeko(file.get(), static_cast<off_t>(first) * kChunkBytes, SEEK_SET) != 0)
        return false;
    std::vector<char> buffer(kChunkBytes);
    for (int index = first; index < first + count; ++index) {
        const size_t length = ChunkLength(index);
        if (std::fread(buffer.data(), 1, length, file.get()) != length)
            return false;
        chunks[static_cast<size_t>(index)] = UploadUserFileCloudTask::Encode(buffer.data(), static_cast<unsigned long>(length));
    }
    return true;
}

bool UploadUserFileChunksCloudTask::LocalCopyMatchesEntry()
{
    // The size is compared first because it needs no reading. An empty "file_size" or "file_hash"
    // skips its check.
    if (!fileSize.empty() && std::strtoull(fileSize.c_str(), nullptr, 10) != size) {
        SDL_Log("The local copy of %s has %llu bytes, not %s", entry->GetId().c_str(),
                static_cast<unsigned long long>(size), fileSize.c_str());
        return false;
    }
    if (fileHash.empty())
        return true;
    std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1
        || fseeko(file.get(), 0, SEEK_SET) != 0)
        return false;
    std::vector<char> buffer(1 << 20);
    uint64_t read = 0;
    // Hashes the file in pieces of at most 1 MiB up to the size measured at construction; a file
    // that has shrunk since then gives a short read and fails.
    while (read < size) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - read));
        if (std::fread(buffer.data(), 1, length, file.get()) != length
            || EVP_DigestUpdate(context.get(), buffer.data(), length) != 1)
            return false;
        read += length;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &digestLength) != 1)
        return false;
    static const char* hexDigits = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < digestLength; ++i) {
        // High half first, so byte 0x3c becomes "3c". The comparison below is exact, so
        // "file_hash" has to be lower-case hex.
        hex.push_back(hexDigits[digest[i] >> 4]);
        hex.push_back(hexDigits[digest[i] & 15]);
    }
    if (hex != fileHash) {
        SDL_Log("The local copy of %s does not match its hash", entry->GetId().c_str());
        return false;
    }
    return true;
}

int UploadUserFileChunksCloudTask::Execute()
{
    if (result)
        return kLocalFileUnreadable;
    if (!entry)
        return kNothingToSend;
    const bool diskMode = file != nullptr;
    if (diskMode && !LocalCopyMatchesEntry())
        return kLocalFileUnreadable;

    std::vector<int> batch;
    // Bound to the batch while it is still empty; it is filled below and refilled after each
    // usable reply.
    SerializableDataChunksParam chunkParam(chunks, batch);
    CloudRequest request("upload_cloud_user_created_file_chunks");
    request.AddParam("hash", fileHash);
    request.AddParam("filesize", std::to_string(size));
    request.AddParam("chunks", &chunkParam);

    // Disk mode sends the last chunk alone first: the answer tells what an earlier attempt
    // already delivered, so a retried upload sends only what is missing.
    if (diskMode && chunkCount > 0) {
        if (!GetChunkFomFile(chunkCount - 1, 1))
            return kLocalFileUnreadable;
        batch.push_back(chunkCount - 1);
    } else {
        for (int index = 0; index < std::min(chunkCount, kChunksPerCall); ++index)
            batch.push_back(index);
    }

    // A service that never tells which chunks it holds, or never takes more of them, would
    // otherwise be sent the same bytes for ever.
    int fruitlessCalls = 0;
    // One more than can be missing, so the first usable reply always counts as progress.
    long missingBefore = static_cast<long>(chunkCount) + 1;
    while (!batch.empty()) {
        if (abort)
            return kAborted;
        if (const int code = ParseStandardReponse(request); code != kDone)
            return code;
        if (const int code = innerSuccess(*data); code != kDone)
            return code;
        auto status = data->FindMember("chunk_status");
        // One mark per chunk is needed, since the marks are indexed up to chunkCount - 1 below.
        if (status == data->MemberEnd() || !status->value.IsString()
            || status->value.GetStringLength() < static_cast<rapidjson::SizeType>(chunkCount)) {
            if (++fruitlessCalls >= kMaxFruitlessCalls) {
                SDL_Log("The upload of %s was given up: no usable chunk status", entry->GetId().c_str());
                return kUnusableReply;
            }
            // The batch is untouched, so the same chunks are sent again.
            continue;
        }
        const char* marks = status->value.GetString();
        // Disk mode lets accepted chunks go (they can be read again); memory mode keeps every
        // chunk until the task ends, so a chunk the service asks for again can still be sent.
        if (diskMode) {
            for (const int index : batch) {
                // Swapping with a temporary releases the memory, which clear() need not do.
                if (marks[index] == '1')
                    std::string().swap(chunks[static_cast<size_t>(index)]);
            }
        }
        batch.clear();
        long missing = 0;
        for (int index = 0; index < chunkCount; ++index) {
            if (marks[index] != '0')
                continue;
            // Counted beyond a full batch too, so it is the total still missing. For 700 chunks in
            // disk mode the replies may leave 699, 399, 99 and then 0 missing, which takes four
            // calls.
            ++missing;
            if (static_cast<int>(batch.size()) >= kChunksPerCall)
                continue;
            // Loading reads up to 300 chunks from here on, so the following indexes usually find
            // theirs already in memory.
            if (chunks[static_cast<size_t>(index)].empty() && !(diskMode && GetChunkFomFile(index, kChunksPerCall)))
                return kLocalFileUnreadable;
            batch.push_back(index);
        }
        if (missing >= missingBefore) {
            if (++fruitlessCalls >= kMaxFruitlessCalls && !batch.empty()) {
                SDL_Log("The upload of %s was given up: the service takes no more chunks", entry->GetId().c_str());
                return kUnusableReply;
            }
        } else {
            fruitlessCalls = 0;
        }
        missingBefore = missing;
    }
    return kDone;
}
