/*
 * Finds installed faces by exact name, by prefix, by style or as the best match for printing, and
 * splits face indices off font paths. The find functions return a reference into the list, or
 * emptyFont on a miss, so callers test for an empty name and must not keep the reference across
 * changes to the list. findBestPrintFont chains these lookups through take, which copies the first
 * hit.
 */
#include "core/FontFileRef.h"

#include "core/InstalledFonts.h"
#include "core/strutil.h"

#include <sys/stat.h>

// The extern declaration in the header gives this const object external linkage, so there is one
// instance for the whole program.
const FontFileRef emptyFont;

namespace {

// Only A to Z are folded; other bytes compare by value. If one name begins the other, the shorter
// sorts first.
int compareNoCase(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = a[i] >= 'A' && a[i] <= 'Z' ? a[i] - 'A' + 'a' : static_cast<unsigned char>(a[i]);
        int cb = b[i] >= 'A' && b[i] <= 'Z' ? b[i] - 'A' + 'a' : static_cast<unsigned char>(b[i]);
        if (ca != cb)
            return ca - cb;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// "Take" a face: a lookup that found nothing leaves the record as it was.
bool take(const FontFileRef& found, FontFileRef& font)
{
    if (found.name.empty())
        return false;
    font = found;
    return true;
}

}  // namespace

bool FontFileRef::operator<(const FontFileRef& other) const
{
    return compareNoCase(name, other.name) < 0;
}

const FontFileRef& fontList::findExactFont(std::string name) const
{
    for (const FontFileRef& font : *this) {
        if (compareNoCase(font.name, name) == 0)
            return font;
    }
    return emptyFont;
}

const FontFileRef& fontList::findFont(std::string prefix) const
{
    for (const FontFileRef& font : *this) {
        if (font.name.compare(0, prefix.size(), prefix) == 0)
            return font;
    }
    return emptyFont;
}

const FontFileRef& fontList::findStyle(std::string name, bool bold, bool italic) const
{
    // Without a space, find returns npos and the whole name becomes the prefix.
    std::string prefix = name.substr(0, name.find(' '));
    std::string key = getFontFamily(name, nullptr, nullptr);
    auto it = begin();
    while (it != end() && it->family != key)
        ++it;
    for (; it != end(); ++it) {
        // The search relies on names with the same first word lying together, as in a list sorted
        // by name. Other families within that run are passed over; the first different word ends
        // it.
        if (it->name.compare(0, prefix.size(), prefix) != 0)
            break;
        if (it->family == key && it->bold == bold && it->italic == italic)
            return *it;
    }
    return emptyFont;
}

void fontList::findBestPrintFont(const std::string& name, FontFileRef& font) const
{
    // The argument name must not refer to font.name, which is emptied before it is read.
    font.name.clear();
    if (!name.empty()) {
        std::string base = name;
        strutil::replace(base, " UI", "");
        bool hasRegular = name.find("Regular") != std::string::npos;
        // The first hit wins. "Foo UI" tries "Foo Regular", "Foo" and "Foo UI" exactly, then any
        // face starting with "Foo".
        bool found = !hasRegular && take(findExactFont(base + " Regular"), font);
        found = found || take(findExactFont(base), font);
        found = found || take(findExactFont(name), font);
        found = found || take(findFont(base), font);
        if (found)
            return;
    }
    // Arial is seldom installed here; its metric twin and the always-present DejaVu follow.
    for (const char* fallback : { "Arial", "Liberation Sans", "DejaVu Sans" }) {
        if (take(findFont(fallback), font))
            return;
    }
}

FontFileLocation splitFontPath(const std::string& path)
{
    size_t mark = path.rfind('?');
    // At most nine digits may follow the mark, which keeps stoi within int. "a.ttc?2" splits into
    // "a.ttc" and 2.
    bool digits = mark != std::string::npos && mark + 1 < path.size() && path.size() - mark <= 10
        && path.find_first_not_of("0123456789", mark + 1) == std::string::npos;
    struct stat info {};
    // A file whose own name ends like a suffix is taken as it is.
    if (!digits || stat(path.c_str(), &info) == 0)
        return { path, 0 };
    return { path.substr(0, mark), std::stoi(path.substr(mark + 1)) };
}
