#pragma once

#include <string>

class FontFileRef;

// How 3D text finds font files: the main screen implements it over the installed fonts and the
// account's cloud fonts; the scene-file reader and the text operations hold a pointer to it.
class IFontsProvider {
public:
    virtual ~IFontsProvider() = default;
    // The file path to open for an installed font.
    virtual std::string getFontPath(const FontFileRef& font) = 0;
    // The path of the font whose name and file match; empty when none does.
    virtual std::string getFontPath(const std::string& fontName, const std::string& fontFile) = 0;
    virtual const FontFileRef& findFontFile(const std::string& name) = 0;
};
