// Looking up a design opened from the library in the library's index as it is now.
#include "app/LibraryDesignPlace.h"

#include <cstdio>

#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"

namespace {

std::shared_ptr<CloudEntry> byId(const CloudIndex& index, const std::string& id)
{
    return index.FindEntryById(CloudEntry::CreateEmptyEntry(id.c_str()));
}

// Whether the library shows the entry as a design of its own: not hidden while a version of it
// waits for its upload, and not lying in the recycle bin, where another computer's delete or
// "Replace" put it, unless the design was opened from the bin.
bool current(const CloudIndex& index, const std::shared_ptr<CloudEntry>& entry, bool openedFromBin)
{
    return entry && !entry->HasFlag(LocallyRemoved) && (openedFromBin || !isInLibraryRecycleBin(index, *entry));
}

// The shown user file that continues the opened design's history under another id; of several,
// the one with the latest modification day. Versions keep the "original_id" of the first one.
std::shared_ptr<CloudEntry> newerVersionOf(const CloudIndex& index, const CloudEntry& opened, bool openedFromBin)
{
    const std::string original = opened.GetVariable("original_id");
    if (original.empty())
        return nullptr;
    std::shared_ptr<CloudEntry> newest;
    uint32_t newestDay = 0;
    for (const auto& entry : index.ById()) {
        if (entry->GetType() != UserFile || entry->GetId() == opened.GetId()
            || entry->GetVariable("original_id") != original || !current(index, entry, openedFromBin))
            continue;
        const uint32_t day = entry->GetFlags() & 0xffffu;
        if (!newest || day >= newestDay) {
            newest = entry;
            newestDay = day;
        }
    }
    return newest;
}

// The file that took the opened design's name in the folder it lay in, once the opened one went
// to the recycle bin or for good: what another computer's "Replace" leaves, or a design saved
// there under that name since. A save of the opened design would otherwise hide it or be
// stored under another name.
std::shared_ptr<CloudEntry> fileInItsPlace(const CloudIndex& index, const CloudEntry& opened)
{
    std::shared_ptr<CloudEntry> folder = libraryParentOf(index, opened);
    auto* holder = dynamic_cast<CloudFolderEntry*>(folder.get());
    if (!holder || !current(index, folder, false))
        return nullptr;
    for (const auto& entry : index.ById()) {
        if (entry->GetType() == UserFile && entry->GetId() != opened.GetId() && entry->GetName() == opened.GetName()
            && entry->IsChildOf(holder) && current(index, entry, false))
            return entry;
    }
    return nullptr;
}

}  // namespace

bool isInLibraryRecycleBin(const CloudIndex& index, const CloudEntry& entry)
{
    auto bin = std::dynamic_pointer_cast<CloudFolderEntry>(byId(index, CLOUD_ID_RECYCLE_BIN));
    return bin && entry.GetId() != bin->GetId() && entry.IsDescendantOf(bin.get());
}

LibraryDesignPlace findLibraryDesign(const CloudIndex& index, const std::shared_ptr<CloudEntry>& opened)
{
    LibraryDesignPlace place;
    if (!opened)
        return place;
    // A design opened from the recycle bin lies there as a matter of course; any other is no
    // longer the library's current one once it lies there.
    const bool openedFromBin = isInLibraryRecycleBin(index, *opened);
    // The cheap look first: a move or a rename keeps the id.
    std::shared_ptr<CloudEntry> now = byId(index, opened->GetId());
    if (current(index, now, openedFromBin)) {
        place.standing = LibraryDesignPlace::Standing::Unchanged;
        place.entry = now;
    } else if ((now = newerVersionOf(index, *opened, openedFromBin))
               || (!openedFromBin && (now = fileInItsPlace(index, *opened)))) {
        place.standing = LibraryDesignPlace::Standing::ChangedElsewhere;
        place.entry = now;
    } else {
        return place;
    }
    place.folder = libraryParentOf(index, *place.entry);
    if (!place.folder)
        place = LibraryDesignPlace {};
    return place;
}

std::shared_ptr<CloudEntry> libraryParentOf(const CloudIndex& index, const CloudEntry& entry)
{
    // The parent's own path item stands just before the entry's (and before a folder's ".").
    const std::vector<std::string> items = entry.GetPathItems();
    const size_t own = entry.IsFolderPlaceholder() ? 2 : 1;
    if (items.size() <= own)
        return index.GetRoot();
    const std::string& item = items[items.size() - own - 1];
    const size_t colon = item.rfind(':');
    if (colon == std::string::npos)
        return nullptr;
    return byId(index, item.substr(colon + 1));
}

std::string libraryCopyName(const std::string& name, const std::string& pattern, const std::string& computer,
                            const std::tm& when)
{
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    // Year first in every language: the date reads the same way wherever the copy is seen, and
    // the time's dots keep the name usable as a file name on any system.
    char date[64];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d.%02d", when.tm_year + 1900, when.tm_mon + 1, when.tm_mday,
                  when.tm_hour, when.tm_min);
    std::string copy;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '3') {
            const char which = pattern[++i];
            copy += which == '1' ? stem : which == '2' ? computer : std::string(date);
        } else {
            copy += pattern[i];
        }
    }
    return copy + extension;
}
