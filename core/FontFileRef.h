#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One installed font face.
class FontFileRef {
public:
    FontFileRef() = default;
    FontFileRef(std::string name, std::string path, bool systemFont)
        : name(std::move(name)), path(std::move(path)), systemFont(systemFont) {}

    std::string name;        // display name, "DejaVu Sans Bold"
    std::string family;      // family key from the name, "dejavusans"
    bool bold = false;
    bool italic = false;
    std::string path;        // absolute file path; "?<index>" selects a face of a collection
    bool systemFont = false;
    int32_t faceIndex = 0;

    // Ordered by name, ASCII letter case ignored.
    bool operator<(const FontFileRef& other) const;
};

// The face that every lookup returns when it finds nothing: all texts empty.
extern const FontFileRef emptyFont;

class fontList : public std::vector<FontFileRef> {
public:
    // The first face named `name`, ASCII case ignored.
    const FontFileRef& findExactFont(std::string name) const;
    // The first face whose name begins with `prefix` (case significant); an empty prefix gives the first face.
    const FontFileRef& findFont(std::string prefix) const;
    // The face of `name`'s family with these flags, searched in the run of names sharing its first word.
    const FontFileRef& findStyle(std::string name, bool bold, bool italic) const;
    // The best face for `name`, else the first Arial, Liberation Sans or DejaVu Sans face (in
    // that order). `font` is overwritten only by a face that was found; its name is cleared first.
    void findBestPrintFont(const std::string& name, FontFileRef& font) const;
};

// A font path split into the file and the face index of its "?<index>" suffix (0 without one).
// Font loaders open `file` and select face `faceIndex`.
struct FontFileLocation {
    std::string file;
    int faceIndex = 0;
};
FontFileLocation splitFontPath(const std::string& path);
