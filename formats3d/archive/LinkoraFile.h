#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct archive;

// The model-kit archive (".y3z"): a zip of scene files (".y3d") with one PNG thumbnail each, an
// "icon.png" for the kit and environment scenes (".y3e") in "_environ". Unpacks a kit, extracts
// its icon, validates a folder the user wants to turn into a kit and packs it.
//
// Kits come from the cloud library, so every archive is treated as hostile: only regular files
// whose names stay below the destination are written, with mode 0644 (0600 in folders of 0700
// with `privateFiles`), and an extraction stops past a bound on the entries and on the bytes it
// writes.
class LinkoraFile {
public:
    // Turns the OBJ file into a scene file at the given path; true on success.
    using ConvertCallback = bool (*)(const std::string& objPath, const std::string& scenePath, void* userData);
    // Renders the scene file's thumbnail into the given PNG file; true on success.
    using ThumbnailCallback = bool (*)(const std::string& scenePath, const std::string& pngPath, void* userData);

    // What one extraction may write: at most `maxBytes`, and at most `ratio` times the archive's
    // own size (never less than `minBytes`) when that size is known; at most `maxEntries` members.
    struct Limits {
        uint64_t maxBytes = uint64_t(2) << 30;
        uint64_t ratio = 100;
        uint64_t minBytes = uint64_t(64) << 20;
        uint64_t maxEntries = 20000;
    };

    void* userData = nullptr;
    ConvertCallback convertCallback = nullptr;
    ThumbnailCallback thumbnailCallback = nullptr;
    std::atomic<bool> cancelled { false };
    int32_t ignoredFolders = 0;
    int32_t ignoredFiles = 0;
    int32_t convertedFiles = 0;
    Limits limits;
    // Set for a kit unpacked among files that are the user's alone: its files are written 0600
    // and the folders the extraction makes 0700, whatever the umask.
    bool privateFiles = false;

    LinkoraFile() = default;
    LinkoraFile(const LinkoraFile&) = delete;
    LinkoraFile& operator=(const LinkoraFile&) = delete;

    // Any thread. The flag carries no other data, so relaxed order is enough.
    void reset() { cancelled.store(false, std::memory_order_relaxed); }
    void cancel() { cancelled.store(true, std::memory_order_relaxed); }

    // A reading handle for zip archives with every decompression filter, not yet opened.
    static archive* createReadingArchive();

    // Extracts a kit: every member below the destination folder, or with `iconOnly` only the
    // member named exactly "icon.png", to the destination file. False when the archive cannot be
    // read, holds a member that may not be written, exceeds the limits or is cancelled.
    bool readY3Z(const std::string& archivePath, std::string destination, bool iconOnly);
    bool readY3Z(std::vector<char>& data, std::string destination, bool iconOnly);
    // Takes an opened reading handle and always closes and frees it.
    bool readY3Z(archive* reader, std::string destination, bool iconOnly);

    // Copies the current member's data blocks; 0 at the member's end or when cancelled, a
    // negative libarchive status on an error or when the byte limit is reached.
    int copy_data(archive* reader, archive* writer);

    // Lists the files of `folder` to pack (appending to `members`) and writes the report lines
    // for the user; converts OBJ files and makes missing thumbnails through the callbacks. The
    // top-level call passes null for `sceneExtension`.
    bool validateFolder(std::string folder, std::vector<std::string>& members, std::string& report,
                        const char* sceneExtension);
    // Packs the listed files of `folder` into a zip at `archivePath`, replacing it only when the
    // whole archive was written.
    bool packFolder(std::string folder, const std::vector<std::string>& members, std::string archivePath,
                    std::string& report);

private:
    bool extract(archive* reader, std::string destination, bool iconOnly, uint64_t archiveSize);

    // Bytes the running extraction may still write; touched by the extracting thread only.
    uint64_t m_byteBudget = 0;
};
