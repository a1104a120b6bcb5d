#pragma once

#include "graphics/CIwColour.h"

namespace sui {

// Colours of the in-window menu bar and of the menus it opens. The defaults are the light theme;
// a menu bar read from a UI description file takes them from the file's theme, so dark windows
// get dark menus.
struct MenuPalette {
    CIwColour face { 255, 255, 255, 255 };
    CIwColour border { 0xDA, 0xDD, 0xE3, 255 };
    CIwColour text { 0x1F, 0x23, 0x28, 255 };
    CIwColour muted { 0x5F, 0x6B, 0x7A, 255 };  // disabled titles, shortcuts
    CIwColour accent { 0x14, 0x79, 0xD6, 255 };  // check marks and radio dots
    CIwColour hover { 0xF4, 0xF5, 0xF7, 255 };  // bar entry under the pointer
    CIwColour highlight { 0xE6, 0xF0, 0xFA, 255 };  // open bar entry, menu row under the pointer
};

}  // namespace sui
