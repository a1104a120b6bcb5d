#pragma once

#include <ctime>
#include <memory>
#include <string>

class CloudEntry;
class CloudIndex;

// Where a design opened from the library stands in that library now. Another computer of the
// account may have moved or renamed it (same id, another object), saved a newer version of it
// (a fresh id carrying the same "original_id"), replaced it (it went to the recycle bin and
// another file took its name and folder), or deleted it (into the recycle bin or for good); a
// save and the notice of an open tab go by what the index holds now, never by what it held
// when the tab opened.
struct LibraryDesignPlace {
    enum class Standing {
        Unchanged,         // the opened version is still the current one, wherever it lies now
        ChangedElsewhere,  // a newer version, or another file of its name, took its place
        Gone,              // deleted: nothing took its place
    };
    Standing standing { Standing::Gone };
    // The entry now: the opened one's current object or the newer version; null when gone.
    std::shared_ptr<CloudEntry> entry;
    // The folder that holds `entry` now; null when gone.
    std::shared_ptr<CloudEntry> folder;
};

// Looks the opened entry up by its id; when the library no longer shows it (gone, hidden or in
// the recycle bin), looks for the version that continues its history, then for a file that took
// its name in the folder it lay in.
LibraryDesignPlace findLibraryDesign(const CloudIndex& index, const std::shared_ptr<CloudEntry>& opened);

// Whether the entry lies in the recycle bin (the bin itself does not).
bool isInLibraryRecycleBin(const CloudIndex& index, const CloudEntry& entry);

// The folder that holds an entry of the index, by the parent's item in the entry's path; null
// when that folder is not in the index.
std::shared_ptr<CloudEntry> libraryParentOf(const CloudIndex& index, const CloudEntry& entry);

// The name of a copy that keeps this computer's version beside another one: the name's stem,
// then the computer's name and the local date and time the copy was made, then the extension,
// so that a person can tell the two apart in any folder view ("Coaster (desk-pc 2026-12-14
// 22.40).y3d"). `pattern` puts stem, computer and date in the language's order ("%1 (%2 %3)").
std::string libraryCopyName(const std::string& name, const std::string& pattern, const std::string& computer,
                            const std::tm& when);
