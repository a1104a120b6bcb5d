#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cloud/CloudTask.h"
#include "core/SerializableParam.h"

// Sends a user file's data (up to 4,500,000 bytes) or its thumbnail in one web-API call, the
// whole content Base64-encoded when the task is made, so the caller may free its bytes.
class UploadUserFileCloudTask : public CloudTask {
public:
    UploadUserFileCloudTask(CloudLibrary& library, std::shared_ptr<CloudEntry> entry, bool isThumbnail,
                            const char* bytes, unsigned long length);
    static std::string Encode(const char* bytes, unsigned long length);
    int Execute() override;
    int GetPriority() const override { return 10; }
    // Fills `encoded` when the task runs (the disk form reads the local copy); 0 when there is
    // something to send.
    virtual int FetchDataAtExecutionTime();

    std::string encoded;
    // The entry's "file_hash", read when the task is made: the main thread may change the
    // entry's variables while the task runs.
    std::string fileHash;
};

// The thumbnail of a file still local after a restart or a failed upload, read when it runs.
class UploadUserFileCloudTaskFromDisk : public UploadUserFileCloudTask {
public:
    using UploadUserFileCloudTask::UploadUserFileCloudTask;
    int FetchDataAtExecutionTime() override;
};

// The current batch of a chunked upload: a JSON object of chunk texts keyed by their decimal index.
class SerializableDataChunksParam : public SerializableParam {
public:
    SerializableDataChunksParam(const std::vector<std::string>& chunks_, const std::vector<int>& batch_)
        : chunks(chunks_), batch(batch_)
    {
    }
    void Serialize(rapidjson::Writer<StdStringBuffer>& writer) override;

    const std::vector<std::string>& chunks;
    const std::vector<int>& batch;
};

// Sends a user file in chunks of 10,000 bytes, at most 300 per call; the service answers with
// the chunks it still lacks, so an interrupted upload resumes. In memory mode the chunks are
// encoded when the task is made; in disk mode the local copy is opened then and read in batches
// as the service asks for them, after it was checked against the entry's size and hash.
class UploadUserFileChunksCloudTask : public CloudTask {
public:
    static constexpr int kChunkBytes = 10000;
    static constexpr int kChunksPerCall = 300;
    // Calls in a row that bring the upload no further before it is given up.
    static constexpr int kMaxFruitlessCalls = 3;

    // Memory mode.
    UploadUserFileChunksCloudTask(CloudLibrary& library, std::shared_ptr<CloudEntry> entry, const char* bytes,
                                  unsigned long length);
    // Disk mode: the local copy of the entry's data.
    UploadUserFileChunksCloudTask(CloudLibrary& library, std::shared_ptr<CloudEntry> entry);
    int Execute() override;
    int GetPriority() const override { return 10; }

    void SetSize(unsigned long size);
    // Loads `count` chunks from `first` on (fewer at the end of the file); false at a failed read.
    bool GetChunkFomFile(int first, int count);

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> file;
    uint64_t size { 0 };
    std::vector<std::string> chunks;
    int chunkCount { 0 };
    // The entry's "file_hash" and "file_size", read when the task is made (main thread).
    std::string fileHash;
    std::string fileSize;

private:
    // Disk mode: whether the local copy is the file the entry describes (its "file_size" and
    // "file_hash"); a truncated or replaced copy must never be reported as uploaded.
    bool LocalCopyMatchesEntry();
    size_t ChunkLength(int index) const;
};
