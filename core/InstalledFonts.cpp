#include "core/InstalledFonts.h"

#include "core/futils.h"
#include "core/strutil.h"
#include "platform/FontCatalog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

namespace {

// The language-specific UI fonts: the Noto CJK faces of Debian's fonts-noto-cjk, one
// collection file whose face index selects the language.
struct LanguageFont {
    const char* languagePrefix;
    const char* fontName;
    const char* fileName;
    const char* pathSuffix;
};
constexpr const char* kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr std::array<LanguageFont, 4> systemFonts { {
    { "jp", "Noto Sans CJK JP", kNotoCjk, "?0" },
    { "ko", "Noto Sans CJK KR", kNotoCjk, "?1" },
    { "chs", "Noto Sans CJK SC", kNotoCjk, "?2" },
    { "cht", "Noto Sans CJK TC", kNotoCjk, "?3" },
} };

bool fileExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

std::string facePath(const platform::FontFace& face)
{
    return face.index == 0 ? face.file : face.file + "?" + std::to_string(face.index);
}

bool isCjkLanguage(const std::string& language)
{
    for (const LanguageFont& row : systemFonts) {
        if (strutil::stringStartsWith(language, row.languagePrefix))
            return true;
    }
    return false;
}

}  // namespace

void findFonts(fontList& fonts)
{
    for (const platform::FontFace& face : platform::listFontFaces()) {
        FontFileRef font(face.fullName, facePath(face), true);
        font.faceIndex = face.index;
        fonts.push_back(std::move(font));
    }
    std::stable_sort(fonts.begin(), fonts.end());
    for (FontFileRef& font : fonts) {
        if (!font.name.empty() && font.name[0] >= 'a' && font.name[0] <= 'z')
            font.name[0] = static_cast<char>(font.name[0] - 'a' + 'A');
        font.family = getFontFamily(font.name, &font.bold, &font.italic);
    }
}

fontList* getSystemFonts()
{
    static std::mutex fillMutex;
    static fontList fonts;
    std::lock_guard lock(fillMutex);
    if (fonts.empty())
        findFonts(fonts);
    return &fonts;
}

std::string findFontfileSafe(const std::string& name)
{
    auto face = platform::findFontFace(name);
    if (!face || !fileExists(face->file))
        return {};
    return facePath(*face);
}

void eraseAll(std::string& text, const char* word, bool* found)
{
    const size_t length = std::strlen(word);
    if (length == 0)
        return;
    for (size_t at = text.find(word, 1); at != std::string::npos; at = text.find(word, at)) {
        text.erase(at, length);
        if (found)
            *found = true;
    }
}

std::string getFontFamily(std::string name, bool* bold, bool* italic)
{
    strutil::tolower(name);
    strutil::eraseAll(name, " ");
    eraseAll(name, "bold", bold);
    eraseAll(name, "demi", bold);
    eraseAll(name, "italic", italic);
    // fontconfig's faces slant as often by "Oblique" as by "Italic" (DejaVu, Liberation Mono).
    eraseAll(name, "oblique", italic);
    eraseAll(name, "regular", nullptr);
    return name;
}

std::string getFontFaceName(const char* family, const char* style)
{
    std::string face = family ? family : "";
    std::string s = style ? style : "";
    std::string lower = s;
    strutil::tolower(lower);
    if (lower != "regular" && lower != "medium")
        face += " " + s;
    return face;
}

void findBestSystemPrintFont(const std::string& name, FontFileRef& font)
{
    getSystemFonts()->findBestPrintFont(name, font);
}

std::string findBestSystemFontPath(const std::string& language, const std::string& fontName, bool& languageFont,
    FontFileRef& printFont)
{
    // The named font, unless the language's own font is preferred.
    std::string namedFile = fontName.empty() ? std::string() : findFontfileSafe(fontName);
    if (!namedFile.empty() && !languageFont) {
        findBestSystemPrintFont(isCjkLanguage(language) ? fontName : std::string(), printFont);
        return namedFile;
    }
    // Otherwise look the language up in the table of system fonts.
    const LanguageFont* chosenRow = nullptr;
    std::string chosen;
    for (const LanguageFont& row : systemFonts) {
        bool nameMatches = fontName == row.fontName;
        bool languageMatches = strutil::stringStartsWith(language, row.languagePrefix);
        languageFont = languageMatches;
        if (!languageMatches && !(namedFile.empty() && nameMatches))
            continue;
        if (nameMatches && !namedFile.empty()) {
            findBestSystemPrintFont(row.fontName, printFont);
            return namedFile;
        }
        if (!nameMatches)
            chosen = findFontfileSafe(row.fontName);
        if (chosen.empty() && row.fileName[0] != '\0') {
            std::string file = futils::getFontsPath() + row.fileName;
            if (fileExists(file))
                chosen = file + row.pathSuffix;
        }
        if (!chosen.empty()) {
            chosenRow = &row;
            break;
        }
    }
    // Without a row for the language, the named file stays and the print font is the best one found.
    if (!chosenRow) {
        languageFont = false;
        findBestSystemPrintFont("", printFont);
        return namedFile;
    }
    if (languageFont)
        findBestSystemPrintFont(chosenRow->fontName, printFont);
    return chosen;
}
