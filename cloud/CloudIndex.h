#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cloud/CloudDiff.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndexPool.h"

namespace CloudUtils {
class HexSha1Builder;
}

// All entries of one library, kept twice: by id for lookups and by path, so that a folder's
// content is one contiguous run. Entry objects are shared with copies of the index; a change of
// an entry's place or name puts a new object in its place. The two sets themselves are shared by
// a copy until one of the two changes: a library's working index and index at sync mostly hold
// the same million entries, and a copy of their sets would cost a hundred megabytes.
class CloudIndex {
public:
    using EntryList = std::list<std::shared_ptr<CloudEntry>>;

    CloudIndex();
    CloudIndex(const CloudIndex& other);
    CloudIndex& operator=(const CloudIndex& other);

    bool Add(std::shared_ptr<CloudEntry> e);
    bool Remove(std::shared_ptr<CloudEntry> e);
    // Replaces the stored entry of e's id by e.
    bool Move(std::shared_ptr<CloudEntry> e);
    // Moves and/or renames e (a folder with everything below it); newName keeps or changes it.
    bool Move(std::shared_ptr<CloudEntry> e, CloudFolderEntry* destination, const char* newName);
    // A new version of a user file; keepOld hides the old one until the new one is uploaded.
    std::shared_ptr<CloudEntry> Modify(std::shared_ptr<CloudEntry> e, CloudFolderEntry* parent, const char* name,
                                       int size, const char* fileHash, bool keepOld);
    bool MarkAsLocallyRemoved(std::shared_ptr<CloudEntry> e);
    // The index as the server knows it: without local files, hidden entries shown again.
    void InitWithNonLocalEntries(const CloudIndex& source);
    void AddSpecialFolders();

    // The child folders in path order, then the child files (hidden ones left out); with
    // countChildren each child folder learns how many files it shows.
    EntryList GetChildrenOf(std::shared_ptr<CloudEntry> folder, bool countChildren);
    // Everything below the folder, or with a query the files whose base name or keywords
    // match every word and phrase of it (an old version hidden by its successor left out).
    EntryList GetDescendentOf(std::shared_ptr<CloudEntry> folder, const char* query);
    std::shared_ptr<CloudEntry> FindEntryById(std::shared_ptr<CloudEntry> key) const;
    std::shared_ptr<CloudEntry> GetChildEntryByName(std::shared_ptr<CloudEntry> folder, const char* name);
    bool HasEntry(std::shared_ptr<CloudEntry> e) const;
    bool HasEntry(std::shared_ptr<CloudEntry> e, std::shared_ptr<CloudEntry> folder) const;

    // The index lines in id order, a line feed between them.
    std::string ToString(bool skipLocal);
    const std::string& ToString();
    // The SHA-1 of ToString(skipLocal), without joining the lines first.
    std::string Sha1(bool skipLocal) const;
    // Reads index lines; false at the first line rejected or id repeated (the lines before
    // stay). Empty lines are skipped. markReplaced hides the entries a new version replaces.
    // Lines that shareWith holds unchanged take its entries instead of new ones. A raised
    // `stop` ends the read at the next block, false. `bytesDigest` is given every byte read.
    bool Deserialize(std::istream& in, bool markReplaced, const CloudIndex* shareWith = nullptr,
                     const std::atomic<bool>* stop = nullptr, CloudUtils::HexSha1Builder* bytesDigest = nullptr);

    static CloudDiff ComputeDiff(CloudIndex& atSync, CloudIndex& current);
    // ComputeDiff a part at a time: up to `count` more ids of either index are compared and their
    // changes appended to `diff`, from the id `nextId` on (empty: from the first). `nextId`
    // becomes the id where the next part goes on; true once both ends are reached. Either index
    // changed between the parts makes the diff wrong: it is then begun again.
    static bool ComputeDiffPart(const CloudIndex& atSync, const CloudIndex& current, CloudDiff& diff, std::string& nextId,
                                size_t count);
    void ApplyDiff(CloudDiff& diff);

    // Where a diff applied a part at a time has got to. The diff's lists must not change
    // between the parts.
    struct DiffProgress {
        int list { 0 };
        bool started { false };
        std::list<std::shared_ptr<CloudEntry>>::iterator at;
    };
    // Applies up to `count` more changes of the diff, in the order ApplyDiff applies them all;
    // true once none is left.
    bool ApplyDiffPart(CloudDiff& diff, DiffProgress& progress, size_t count);
    // The same for this index and `follower`, which holds this index's very sets: the changes are
    // made once, in those sets, and both hold them afterwards. No copy of the sets is made for
    // the follower's sake (a million-entry pair takes a long moment and a hundred megabytes).
    bool ApplyDiffPartWith(CloudIndex& follower, CloudDiff& diff, DiffProgress& progress, size_t count);
    // InitWithNonLocalEntries a part at a time: `nextId` is where the copy goes on (empty
    // before the first part), `started` false before it. The source may change between the
    // parts: each part goes on after the last id copied. True once the source's end is reached.
    bool InitWithNonLocalEntriesPart(const CloudIndex& source, std::string& nextId, bool& started, size_t count);
    // Whether InitWithNonLocalEntries from this index would take every entry as it is (no file
    // of this device not uploaded yet, none hidden by a new version), looked at a part at a
    // time: up to `count` more entries from the id `nextId` on (empty: from the first). True
    // once the look is over, `whole` then telling. The index must not change between the parts.
    bool HoldsOnlyServerEntriesPart(std::string& nextId, bool& whole, size_t count) const;
    // Appends the index lines of up to `count` entries from the id `nextId` on (empty: from the
    // first), as ToString(skipLocal) joins them when `first` says no line came before. `nextId`
    // becomes the id after the last line appended; true once the end is reached.
    bool AppendLines(std::string& out, std::string& nextId, bool& first, size_t count, bool skipLocal) const;
    // Changes with every entry added, removed or replaced, and with every load or assignment.
    uint64_t Revision() const { return revision; }

    size_t size() const { return sets->byId.size(); }
    bool isDirty() const { return dirty; }
    const std::shared_ptr<CloudRootEntry>& GetRoot() const { return root; }
    using IdSet = std::set<std::shared_ptr<CloudEntry>, CloudEntryIdComparer, CloudIndexAllocator<std::shared_ptr<CloudEntry>>>;
    using PathSet = std::set<std::shared_ptr<CloudEntry>, CloudEntryPathComparer, CloudIndexAllocator<std::shared_ptr<CloudEntry>>>;
    const IdSet& ById() const { return sets->byId; }
    const PathSet& ByPath() const { return sets->byPath; }
    // Whether the other index holds these very sets (a copy of this index, or one read as one):
    // then both hold the same entries and give the same lines.
    bool SharesEntriesWith(const CloudIndex& other) const { return sets == other.sets; }

    // How many entries the listings of folders have looked at, for the tests: a listing looks at
    // what it lists (and a step past each folder listed), not at everything below the folder.
    uint64_t ListingLooks() const { return listingLooks; }

private:
    // What the sets hold directly in one folder, kept by the folder's path: its files (whether
    // hidden or not; which ones are hidden the entries themselves tell) and the folders of that
    // very path (one, but for a damaged index).
    struct FolderTally {
        uint32_t files { 0 };
        uint32_t folders { 0 };
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    };
    using TallyMap = std::unordered_map<std::string, FolderTally, KeyHash, std::equal_to<>>;
    struct Sets {
        IdSet byId;
        PathSet byPath;
        // Kept with every entry put into or taken out of the path set, so that a folder's count
        // of files costs a look-up instead of a walk over them.
        TallyMap tallies;
        // Entries whose path does not have the shape of the items it was made of (a damaged
        // index), and paths held by more than one folder. While any is held the path order does
        // not keep each folder's content in one run that a seek can step over: listings walk.
        size_t irregular { 0 };

        PathSet::iterator insertPath(std::shared_ptr<CloudEntry> e);
        PathSet::iterator erasePath(PathSet::iterator at);
        // Erases the element at e's place, when there is one.
        void erasePath(const std::shared_ptr<CloudEntry>& e);
        void tally(const CloudEntry& e, bool added);
        // Counts e in or out of its folder's tally; a second folder of one path is irregular.
        void count(FolderTally& counts, const CloudEntry& e, bool added);
        // The same for entries added in path order, those of one folder one after the other:
        // the run remembers the last folder's tally. An entry of the run must stay in the set.
        struct TallyRun {
            std::string_view key;
            FolderTally* at { nullptr };
        };
        void tallyAdded(const CloudEntry& e, TallyRun& run);
    };
    // The sets, copied first when a copy of the index still shares them. Called before any
    // iterator into them is taken by a change: an iterator into the shared sets is no place of
    // the copy.
    Sets& own();

    // The element at e's place in the path set, or the end.
    PathSet::iterator findInPathSet(const std::shared_ptr<CloudEntry>& e) const;
    // GetChildrenOf by a walk over everything below the folder, for a damaged index.
    EntryList walkChildrenOf(const std::shared_ptr<CloudEntry>& folder, bool countChildren);
    // Gives each folder its count of files that are not hidden (SetNumberOfChildren).
    void countFilesOf(const std::vector<CloudFolderEntry*>& folders) const;
    // Where a walk below the folder starts: the first element for the root, the element after
    // the folder otherwise, the end when the folder is not in the index.
    PathSet::iterator walkStart(const std::shared_ptr<CloudEntry>& folder) const;
    void eraseById(const std::string& id);
    // Moves the files of this device that are not uploaded yet out of a folder about to be
    // deleted by the server's changes.
    void RehomeLocalFiles(const std::shared_ptr<CloudEntry>& folderKey);

    // Never null.
    std::shared_ptr<Sets> sets;
    std::string text;
    bool dirty { false };
    uint64_t revision { 0 };
    uint64_t listingLooks { 0 };
    CloudRootEntry rootEntry;
    std::shared_ptr<CloudRootEntry> root;
};

// The text search of the library: a substring anywhere, and a phrase at the start of the text
// or right after a separator. The needle and phrase are already in lower case.
bool matchFilter(const char* first, const char* last, const std::string& needle);
bool matchPhrase(const char* first, const char* last, std::string& phrase, char separator);
