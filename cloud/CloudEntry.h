#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cloud/CloudIndexPool.h"

class CloudFolderEntry;
class CloudFileEntry;

// What an entry is, decided by the length of its id alone.
enum CloudEntryType : int {
    StoreDesign = 0,    // ids of 1 to 11 digits: a design of the maker's design store
    UserFile = 1,       // 32 digits: a file the user saved to the library
    UserFolder = 2,     // 30 digits: a folder the user made
    SpecialFolder = 3,  // 13 digits: a fixed folder
    Unknown = 4,        // any other length: not a valid entry
};

// The state bits kept in the upper half of an entry's flags word.
enum CloudEntryFlag : uint32_t {
    ThumbnailRequested = 0x10000,
    Visible = 0x20000,
    DownloadRequested = 0x40000,
    DownloadWanted = 0x80000,
    ThumbnailUploading = 0x100000,
    DataUploading = 0x200000,
    Downloaded = 0x400000,
    LocallyRemoved = 0x1000000,
    Selected = 0x2000000,
    Cut = 0x4000000,
};

// The ids of the fixed folders.
inline constexpr const char* CLOUD_ID_ROOT = "1000000000006";
inline constexpr const char* CLOUD_ID_FONTS = "1000000000000";
inline constexpr const char* CLOUD_ID_PATTERNS = "1000000000001";
inline constexpr const char* CLOUD_ID_LIBRARY = "1000000000002";
inline constexpr const char* CLOUD_ID_RECENT_DOWNLOADS = "1000000000003";
inline constexpr const char* CLOUD_ID_RECYCLE_BIN = "1000000000005";
inline constexpr const char* CLOUD_ID_3D = "1000000000009";

// The image of a file entry; the application makes its own kind (through the cloud root).
class Thumbnail {
public:
    virtual bool OpenFromFile(const char* path) = 0;
    virtual bool OpenFromBuffer(void* data, int size) = 0;
    virtual bool SaveToFile(const char* path) = 0;
    virtual bool IsEmpty() = 0;
    virtual ~Thumbnail() = default;
};

// One entry of a cloud library: a folder, a user file or a store design. An entry's id never
// changes; moving, renaming and versioning make new objects, which the index swaps in.
class CloudEntry {
public:
    CloudEntry() = default;
    CloudEntry(const CloudEntry& other);
    CloudEntry& operator=(const CloudEntry&) = delete;
    virtual ~CloudEntry();

    // The depth in the tree: 1 for the root, 2 directly in it, one more for each level below.
    virtual int GetDepth() const = 0;

    static CloudEntryType GetTypeFromId(const char* id);
    // Only ids of ASCII digits name entries: any other text could lead a file name made from
    // an id out of the cache folder.
    static bool IsValidId(const std::string& id);
    // An entry with only its id and kind: a folder for 13- and 30-digit ids or when asked for.
    static CloudEntry* CreateEntry(const char* id, bool isFolder);
    // An entry of the kind its id gives, named and placed below the parent.
    static CloudEntry* CreateEntry(CloudEntry* parent, const char* id, const char* name);
    // The search key of the id lookups.
    static std::shared_ptr<CloudEntry> CreateEmptyEntry(const char* id);

    // Names and values in the index text: nine bytes are escaped ("%2C" and the like, NUL as ",").
    static std::string EncodeString(std::string text);
    static std::string DecodeString(const std::string& text, size_t pos = 0, size_t count = std::string::npos);
    // The entry's index line, built when not cached; a line read is written back unchanged.
    const std::string& GetData();
    // Appends the index line GetData gives, without keeping it: an index of a million entries
    // is hashed and written without a second copy of its text.
    void AppendData(std::string& out) const;
    // Whether GetData would give this very line.
    bool HasData(std::string_view line) const;
    // The entry of an index line; null when the line is rejected (logged, never shown).
    static std::shared_ptr<CloudEntry> Deserialize(std::string line);
    // The same for a line read in place (a reader's block), which is not kept.
    static std::shared_ptr<CloudEntry> DeserializeView(std::string_view line);

    void Init(CloudEntry* parent, const char* name);
    std::shared_ptr<CloudEntry> Move(CloudFolderEntry* newParent, const char* newName);

    std::string GetVariable(const char* key) const;
    bool HasVariable(const char* key) const;
    void SetVariable(const char* key, const char* value);
    // A value of any bytes, NUL included.
    void SetVariable(const char* key, const std::string& value);
    void SetVariable(const char* key, int value);
    void RemoveVariable(const char* key);

    void SetDisplayName(const char* text);
    const std::string& GetNameXfrm();
    bool IsFolderPlaceholder() const { return type == UserFolder || type == SpecialFolder; }
    bool IsDescendantOf(const CloudFolderEntry* folder) const;
    bool IsChildOf(const CloudFolderEntry* folder) const;
    std::string GetParentRelativePath(const CloudFolderEntry* folder) const;
    bool IsLocal(bool thumbnail) const;
    bool IsFont() const;
    bool IsKit() const;

    const std::string& GetId() const { return id; }
    const std::string& GetName() const { return name; }
    std::string GetPath() const { return std::string(path); }
    CloudEntryType GetType() const { return type; }
    // The items of the path, each "encoded name:id", and "." last for a folder; made from the
    // path when asked (a library holds a million entries: only the path itself is kept).
    std::vector<std::string> GetPathItems() const;
    size_t GetPathItemCount() const { return pathItemCount; }
    const std::map<std::string, std::string>& GetVariables() const;
    uint32_t GetFlags() const { return flags; }
    bool HasFlag(CloudEntryFlag flag) const { return (flags & flag) != 0; }
    void SetFlag(CloudEntryFlag flag, bool on)
    {
        flags = on ? flags | flag : flags & ~static_cast<uint32_t>(flag);
        if ((flag & LocallyRemoved) != 0 && on != hiddenListed)
            ListHidden(on);
    }
    // Calls visit with each entry that has the LocallyRemoved flag, of every index and of none,
    // while no entry can gain or lose it elsewhere. An entry is shared by the indexes that hold it,
    // so the flag changes in all of them at once: an index learns which of its files are hidden
    // from here rather than from counts of its own. Few entries are ever hidden (an old version
    // until its successor is uploaded). An entry whose flags word was written directly may be
    // visited without the flag: visit checks it.
    template <typename Visit>
    static void VisitHidden(Visit&& visit)
    {
        HiddenEntries& hidden = hiddenEntries();
        std::lock_guard<std::mutex> lock(hidden.mutex);
        for (const CloudEntry* e : hidden.entries)
            visit(*e);
    }

    uint32_t flags { 0 };
    // How many items the path has (a folder's "." counted) and the length of the last one.
    uint32_t pathItemCount { 0 };
    uint32_t lastPathItemSize { 0 };

protected:
    // An entry read from an index keeps its variables in the text of the line's variable field
    // until one is asked for or changed: most entries of a big library never are.
    mutable bool variablesInText { false };

private:
    struct HiddenEntries {
        std::mutex mutex;
        std::unordered_set<const CloudEntry*> entries;
    };
    static HiddenEntries& hiddenEntries();
    // Whether the entry is among the hidden entries VisitHidden visits.
    bool hiddenListed { false };
    void ListHidden(bool on);

public:
    std::string id;
    // The items of the path joined by "/", a folder's with a "/" last, from the index's pool: a
    // million of them, each longer than a string keeps in itself.
    std::basic_string<char, std::char_traits<char>, CloudIndexAllocator<char>> path;
    CloudEntryType type { Unknown };
    std::string name;

protected:
    // The variable field of the line read, while variablesInText says so.
    mutable std::string variableText;

    // What few of a library's million entries ever need, made for an entry when it first does:
    // the variables once one is asked for or changed, the line built, the lower-case name, a
    // file's image and its address.
    struct Extra {
        Extra() = default;
        // A copy has no image of its own: only Clone hands the image over.
        Extra(const Extra& other)
            : variables(other.variables), data(other.data), nameXfrm(other.nameXfrm), thumbnailUrl(other.thumbnailUrl)
        {
        }
        Extra& operator=(const Extra&) = delete;
        std::map<std::string, std::string> variables;
        std::string data;
        std::string nameXfrm;
        std::unique_ptr<Thumbnail> thumbnail;
        std::optional<std::string> thumbnailUrl;
    };
    // Copied with the entry.
    struct ExtraHolder {
        ExtraHolder() = default;
        ExtraHolder(const ExtraHolder& other) : made(other.made ? std::make_unique<Extra>(*other.made) : nullptr) {}
        ExtraHolder& operator=(const ExtraHolder&) = delete;
        std::unique_ptr<Extra> made;
    };
    mutable ExtraHolder extra;
    // The entry's extra part, made when missing.
    Extra& more() const;
    // The line kept, or null.
    const std::string* keptData() const { return extra.made && !extra.made->data.empty() ? &extra.made->data : nullptr; }
    // Forgets the line kept, which a change makes stale.
    void forgetData() const
    {
        if (extra.made)
            extra.made->data.clear();
    }
    friend struct CloudEntryPathComparer;

    // Takes the item count and last item's length of the path's items.
    void SetPathShape(const std::vector<std::string>& items);
    // Fills the map from the variable field read.
    void fillVariables() const;
};

// A user file, a store design or an entry of unknown kind.
class CloudFileEntry : public CloudEntry {
public:
    CloudFileEntry() = default;
    CloudFileEntry(const CloudFileEntry& other) = default;

    int GetDepth() const override { return static_cast<int>(pathItemCount) + 1; }

    static CloudFileEntry* CreateEntry(CloudEntry* parent, const char* id, const char* name, int size,
                                       const char* deviceName, const char* fileHash, const char* originalId,
                                       const char* replacedId, std::map<std::string, std::string>* vars);
    // The new version of a user file (a fresh id); null for any other kind.
    std::shared_ptr<CloudFileEntry> Modify(CloudFolderEntry* parent, const char* name, int size, const char* fileHash,
                                           const char* replacedId, std::map<std::string, std::string>* vars);
    // An edited copy with the same id, which takes over the thumbnail.
    std::shared_ptr<CloudFileEntry> Modify(const char* name, std::map<std::string, std::string>& vars);
    CloudFileEntry* Clone(bool takeThumbnail);
    std::shared_ptr<CloudFileEntry> FixSize(int size);

    Thumbnail* GetThumbnail() const { return extra.made ? extra.made->thumbnail.get() : nullptr; }
    void SetThumbnail(Thumbnail* t);
    const char* GetThumbnailUrl() const
    {
        return extra.made && extra.made->thumbnailUrl ? extra.made->thumbnailUrl->c_str() : nullptr;
    }
    void SetThumbnailUrl(const char* url);

    std::tm GetModificationDate() const;
    void SetModificationDate(std::time_t t);
    void SetModificationDate(std::tm& t);
    std::string GetReplacedEntryId() const { return GetVariable("_rep"); }
    bool SetUploadCompleted(bool thumbnail);
};

class CloudFolderEntry : public CloudEntry {
public:
    int GetDepth() const override { return static_cast<int>(pathItemCount); }

    std::shared_ptr<CloudEntry> CreateChildEntry(const char* id, const char* name);
    std::shared_ptr<CloudFileEntry> CreateUserFileChildEntry(const char* name, int size, const char* deviceName,
                                                             const char* fileHash, const char* replacedId);
    std::shared_ptr<CloudEntry> CreateFolderChildEntry(const char* name);
    void SetNumberOfChildren(int n);
};

// The root of a library: id 1000000000006, the single path item ".", an empty path.
class CloudRootEntry : public CloudFolderEntry {
public:
    CloudRootEntry();
};

// The path probe of the index's moves.
class CloudDummyEntry : public CloudEntry {
public:
    int GetDepth() const override { return 2; }
};

// The order of the index's path set: each folder, the files in it by lower-case name, then its
// subfolders, each followed by its own content.
struct CloudEntryPathComparer {
    bool operator()(const std::shared_ptr<CloudEntry>& a, const std::shared_ptr<CloudEntry>& b) const;
    // The order in two steps, for a sort that groups entries first: the key (a folder's path, a
    // file's folder's path, a view into the entry's path) orders the entries of different keys,
    // and the entries of one key are the folder first, then the files by lower-case name.
    static std::string_view ParentKey(const CloudEntry& e);
    static int CompareKeys(std::string_view keyA, std::string_view keyB);
    static bool LessWithinKey(const CloudEntry& a, const CloudEntry& b);
};
// The order of the index's id set.
struct CloudEntryIdComparer {
    bool operator()(const std::shared_ptr<CloudEntry>& a, const std::shared_ptr<CloudEntry>& b) const
    {
        return a->id < b->id;
    }
};

extern const std::shared_ptr<CloudEntry> NullCloudEntryPtr;

// 1 January 2017, local time: day 0 of the entries' modification dates.
std::time_t getCacheEpoch();
