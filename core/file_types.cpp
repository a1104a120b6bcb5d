/*
 * Maps a file name to a type code: the text after the last dot is lowercased and looked up in a
 * table whose keys are lowercase, and the first equal entry gives the code.
 */
#include "core/file_types.h"

#include "core/strutil.h"

#include <array>
#include <utility>

namespace file_types {

namespace {

constexpr std::array<std::pair<const char*, FileType>, 14> kExtensions { {
    { "y3d", FT_SCENE },
    { "y3z", FT_MODEL_KIT },
    { "obj", FT_OBJ },
    { "stl", FT_STL },
    { "jpg", FT_IMAGE },
    { "jpeg", FT_IMAGE },
    { "png", FT_IMAGE },
    { "y3e", FT_KIT_ENVIRONMENT },
    { "trazio3", FT_TRAZIO3 },
    { "trazio", FT_TRAZIO },
    { "svg", FT_SVG },
    { "gst", FT_GST },
    { "ply", FT_PLY },
    { "3mf", FT_3MF },
} };

}  // namespace

FileType getFileExtensionType(const char* extension)
{
    std::string lower = extension ? extension : "";
    strutil::tolower(lower);
    for (const auto& [text, type] : kExtensions) {
        if (lower == text)
            return type;
    }
    return FT_UNKNOWN;
}

FileType getFileType(const std::string& name)
{
    // "part.v2.STL" yields "STL" and so FT_STL; a name ending in a dot passes an empty text, which
    // matches no entry.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return FT_UNKNOWN;
    return getFileExtensionType(name.c_str() + dot + 1);
}

}  // namespace file_types
