#pragma once

#include <strings.h>

#include "core/FontFileRef.h"

// Scores the fonts of a range against a key: 1 for the same name (letter case ignored), 2 more for
// the same file. The first font with the highest score above 0 wins; `last` when none scores.
// In a range sorted by name only the run of the key's name is looked at, so the walk stops at the
// first other name; an unsorted range is scored whole, where the same file under another name
// outranks the name alone.
template <class Iterator>
Iterator findFont(Iterator first, Iterator last, const FontFileRef& key, bool sorted)
{
    Iterator best = last;
    int bestScore = 0;
    for (Iterator it = first; it != last; ++it) {
        const bool sameName = strcasecmp(it->name.c_str(), key.name.c_str()) == 0;
        if (sorted && !sameName)
            break;
        const int score = (sameName ? 1 : 0) + (it->path == key.path ? 2 : 0);
        if (score > bestScore) {
            best = it;
            bestScore = score;
        }
    }
    return best;
}

// A cloud font's key in the cache folder: an entry id, or "fonts/<entry id>/<font file>". Ids are
// letters, digits, "-" and "_"; a font file's path inside its pack is made of plain names (none
// hidden, none "." or "..") joined by "/". Anything else could reach outside the cache and is no key.
bool isCloudFontKey(const std::string& key);
bool isCloudEntryId(const std::string& id);
