#include "core/InstalledFonts.h"

#include "core/futils.h"
#include "core/strutil.h"
#include "platform/FontCatalog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <strings.h>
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

int fontFormatRank(const std::string& path)
{
    // The text tool draws outlines from TrueType and OpenType best; Type 1 copies of the same
    // face (.pfb, .pfa, .t1) come last, any other format between.
    static constexpr std::array<const char*, 5> outline { ".ttf", ".otf", ".ttc", ".otc", ".woff2" };
    static constexpr std::array<const char*, 4> type1 { ".pfb", ".pfa", ".t1", ".pfm" };
    std::string file = splitFontPath(path).file;
    strutil::tolower(file);
    auto endsWith = [&file](const char* suffix) {
        size_t n = std::strlen(suffix);
        return file.size() >= n && file.compare(file.size() - n, n, suffix) == 0;
    };
    for (const char* suffix : outline) {
        if (endsWith(suffix))
            return 0;
    }
    for (const char* suffix : type1) {
        if (endsWith(suffix))
            return 2;
    }
    return 1;
}

void appendFontFaces(fontList& fonts, const std::vector<platform::FontFace>& faces)
{
    // The same face is often installed in several formats (OpenType, Type 1 and its X11 copy),
    // under full names that differ ("C059-Bold" and "C059 Bold"): a face is its family and
    // style. The best format's file serves it, in fontconfig's order among equals.
    struct Group {
        std::string key;
        std::vector<const platform::FontFace*> faces;
    };
    std::vector<Group> groups;
    for (const platform::FontFace& face : faces) {
        std::string key = face.family.empty() ? face.fullName : face.family + "\n" + face.style;
        strutil::tolower(key);
        auto found = std::find_if(groups.begin(), groups.end(), [&key](const Group& g) { return g.key == key; });
        if (found == groups.end())
            groups.push_back({ std::move(key), { &face } });
        else
            found->faces.push_back(&face);
    }
    for (Group& group : groups) {
        std::stable_sort(group.faces.begin(), group.faces.end(), [](const auto* a, const auto* b) {
            return fontFormatRank(a->file) < fontFormatRank(b->file);
        });
        const platform::FontFace& best = *group.faces.front();
        // The readable name: "Family Style" when a copy is so named, else one that spells the
        // family out, else the best file's own.
        std::string name = best.fullName;
        if (!best.family.empty()) {
            std::string plain = getFontFaceName(best.family.c_str(), best.style.c_str());
            auto spelled = [&](const platform::FontFace* f) { return strcasecmp(f->fullName.c_str(), plain.c_str()) == 0; };
            auto withFamily = [&](const platform::FontFace* f) {
                return strutil::stringStartsWith(f->fullName, (best.family + " ").c_str());
            };
            auto it = std::find_if(group.faces.begin(), group.faces.end(), spelled);
            if (it == group.faces.end() && !withFamily(&best))
                it = std::find_if(group.faces.begin(), group.faces.end(), withFamily);
            if (it != group.faces.end())
                name = (*it)->fullName;
        }
        FontFileRef font(name, facePath(best), true);
        font.faceIndex = best.index;
        if (!font.name.empty() && font.name[0] >= 'a' && font.name[0] <= 'z')
            font.name[0] = static_cast<char>(font.name[0] - 'a' + 'A');
        fonts.push_back(std::move(font));
    }
    std::stable_sort(fonts.begin(), fonts.end());
    for (FontFileRef& font : fonts)
        font.family = getFontFamily(font.name, &font.bold, &font.italic);
}

void findFonts(fontList& fonts)
{
    appendFontFaces(fonts, platform::listFontFaces());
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
