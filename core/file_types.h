#pragma once

#include <string>

// Which kind of document a file is, from its extension (ASCII case ignored). The open, import,
// save and cloud code switch on these codes and reject FT_UNKNOWN.
namespace file_types {

enum FileType : int {
    FT_UNKNOWN = 0,
    FT_MODEL_KIT = 5,        // .y3z
    FT_KIT_ENVIRONMENT = 7,  // .y3e
    FT_TRAZIO = 8,           // .trazio
    FT_TRAZIO3 = 9,          // .trazio3
    FT_GST = 10,             // .gst
    FT_STL = 12,             // .stl
    FT_SCENE = 14,           // .y3d
    FT_OBJ = 15,             // .obj
    FT_IMAGE = 16,           // .jpg, .jpeg, .png
    FT_SVG = 17,             // .svg
    FT_PLY = 18,             // .ply
    FT_3MF = 19,             // .3mf
};

// `extension` without its dot.
FileType getFileExtensionType(const char* extension);
// The text after the last '.' anywhere in the name; FT_UNKNOWN without a dot.
FileType getFileType(const std::string& name);

}  // namespace file_types
