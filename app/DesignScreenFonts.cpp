// The main screen as the font provider of 3D text: the installed fonts, and the fonts of the
// signed-in account's cloud library (single font files and the faces of font packs), which live
// in the cloud cache under keys made from their entries.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "app/DesignScreen.h"
#include "app/FontLookup.h"
#include "app/IDynamicToolbar.h"
#include "core/InstalledFonts.h"
#include "core/futils.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"

namespace {

bool lessNoCase(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool equalNoCase(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// One folder or file name of a font file's path inside a pack: a plain name, nothing hidden
// (which also keeps out "." and ".."), no separator and no control character. Font files are
// named freely ("Fira & Co.ttf", names in UTF-8), so nothing else is refused.
bool isFontFileName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name[0] == '.')
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == '/' || c == '\\';
    });
}

// A font file's path inside a pack: plain names joined by '/' (packs keep their fonts in folders).
bool isFontFilePath(const std::string& path)
{
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        if (!isFontFileName(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start)))
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// The first font of the installed list whose name is not less than `name`.
fontList::const_iterator lowerBound(const fontList& fonts, const std::string& name)
{
    return std::lower_bound(fonts.begin(), fonts.end(), name,
                            [](const FontFileRef& font, const std::string& n) { return lessNoCase(font.name, n); });
}

// Where a user font of that name goes: before the first of a name not less than it.
std::list<FontFileRef>::iterator userFontPlace(std::list<FontFileRef>& fonts, const std::string& name)
{
    return std::lower_bound(fonts.begin(), fonts.end(), name,
                            [](const FontFileRef& f, const std::string& n) { return lessNoCase(f.name, n); });
}

// The fonts of the main screen copied on the main thread, with every path found there: a scene
// read on a worker looks its texts' fonts up here.
class FontsSnapshot : public IFontsProvider {
public:
    FontsSnapshot(IFontsProvider& screen, const fontList* installed_, const std::list<FontFileRef>& users_)
        : users(users_.begin(), users_.end())
    {
        if (installed_)
            installed = *installed_;
        for (const FontFileRef& font : installed)
            installedPaths.push_back(screen.getFontPath(font));
        for (const FontFileRef& font : users)
            userPaths.push_back(screen.getFontPath(font));
    }

    std::string getFontPath(const FontFileRef& font) override
    {
        for (size_t i = 0; i < installed.size(); ++i)
            if (installed[i].name == font.name && installed[i].path == font.path)
                return installedPaths[i];
        for (size_t i = 0; i < users.size(); ++i)
            if (users[i].name == font.name && users[i].path == font.path)
                return userPaths[i];
        return std::string();
    }
    std::string getFontPath(const std::string& fontName, const std::string& fontFile) override
    {
        // The screen's own look-up, over the copies.
        const FontFileRef key(fontName, fontFile, true);
        auto hit = findFont(lowerBound(installed, fontName), installed.cend(), key, true);
        if (hit != installed.cend())
            return installedPaths[size_t(hit - installed.cbegin())];
        auto user = findFont(users.cbegin(), users.cend(), key, false);
        return user == users.cend() ? std::string() : userPaths[size_t(user - users.cbegin())];
    }
    const FontFileRef& findFontFile(const std::string& name) override
    {
        auto hit = lowerBound(installed, name);
        if (hit != installed.end() && equalNoCase(hit->name, name))
            return *hit;
        for (const FontFileRef& font : users)
            if (equalNoCase(font.name, name))
                return font;
        unknown = FontFileRef(name, "", true);
        return unknown;
    }

private:
    fontList installed;
    std::vector<FontFileRef> users;
    std::vector<std::string> installedPaths;
    std::vector<std::string> userPaths;
    FontFileRef unknown { "", "", true };
};

}  // namespace

std::unique_ptr<IFontsProvider> DesignScreen::fontsSnapshot()
{
    return std::make_unique<FontsSnapshot>(*this, getSystemFonts(), userFonts);
}

bool isCloudEntryId(const std::string& id)
{
    if (id.empty() || id.size() > 128)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

bool isCloudFontKey(const std::string& key)
{
    if (isCloudEntryId(key))
        return true;
    const std::string prefix = "fonts/";
    if (key.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t slash = key.find('/', prefix.size());
    if (slash == std::string::npos)
        return false;
    return isCloudEntryId(key.substr(prefix.size(), slash - prefix.size())) && isFontFilePath(key.substr(slash + 1));
}

std::string DesignScreen::getFontPath(const FontFileRef& font)
{
    if (font.systemFont) {
        std::string path = futils::getFontsPath() + font.path;
        // A face of a collection file is opened by its index after "?"; installed fonts carry it already.
        const std::string suffix = "?" + std::to_string(font.faceIndex);
        if (font.faceIndex >= 1 && !font.path.empty()
            && (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0))
            path += suffix;
        return path;
    }
    // A user font's file is a key into the cloud cache; anything else would lead outside it.
    if (!isCloudFontKey(font.path))
        return std::string();
    return cloud.GetFontPath(font.path).str('/');
}

std::string DesignScreen::getFontPath(const std::string& fontName, const std::string& fontFile)
{
    fontLookupKey.name = fontName;
    fontLookupKey.path = fontFile;
    if (const fontList* installed = getSystemFonts()) {
        auto hit = findFont(lowerBound(*installed, fontName), installed->end(), fontLookupKey, true);
        if (hit != installed->end())
            return getFontPath(*hit);
    }
    auto hit = findFont(userFonts.begin(), userFonts.end(), fontLookupKey, false);
    return hit == userFonts.end() ? std::string() : getFontPath(*hit);
}

const FontFileRef& DesignScreen::findFontFile(const std::string& name)
{
    fontLookupKey.name = name;
    if (const fontList* installed = getSystemFonts()) {
        auto hit = lowerBound(*installed, name);
        if (hit != installed->end() && equalNoCase(hit->name, name))
            return *hit;
    }
    for (const FontFileRef& font : userFonts)
        if (equalNoCase(font.name, name))
            return font;
    // An unknown name has no file: the key must not carry the file of an earlier look-up.
    fontLookupKey.path.clear();
    return fontLookupKey;
}

void DesignScreen::addUserFont(const std::string& name, const std::string& file)
{
    if (!isCloudFontKey(file))
        return;
    FontFileRef font(name, file, false);
    auto at = userFontPlace(userFonts, name);
    userFonts.insert(at, std::move(font));
}

void DesignScreen::updateUserFontsList()
{
    if (dynamicToolbarPart)
        dynamicToolbarPart->updateFontListWithUserFonts(userFonts);
}

void DesignScreen::renameFontPlaceholder(std::string& name, std::string& file)
{
    if (name.empty() || name[0] != '(')
        return;
    SRscene* scene = canvasWidget ? canvasWidget->currentScene() : nullptr;
    const bool sceneUsesPlaceholder = scene && scene->textFont.name == name;
    auto placeholder = userFonts.end();
    for (auto it = userFonts.begin(); it != userFonts.end(); ++it) {
        if (it->path != file)
            continue;
        if (it->name == name) {
            placeholder = it;
            continue;
        }
        name = it->name;
        break;
    }
    if (placeholder == userFonts.end())
        return;
    userFonts.erase(placeholder);
    updateUserFontsList();
    if (sceneUsesPlaceholder) {
        scene->textFont.name = name;
        if (dynamicToolbarPart)
            dynamicToolbarPart->updateSelectedFont();
    }
}

const FontFileRef& DesignScreen::findUserFont(const std::shared_ptr<CloudEntry>& entry)
{
    if (!entry || !isCloudEntryId(entry->GetId()))
        return emptyFont;
    std::string name;
    std::string file;
    if (CloudFontsDirectory::IsPremiumFont(*entry)) {
        const std::string folder = "/" + entry->GetId() + "/";
        for (const FontFileRef& font : userFonts)
            if (font.path.find(folder) != std::string::npos)
                return font;
        const CloudFontsDirectory::Faces faces = cloudFontsDirectory.GetFonts(*entry);
        if (faces.empty() || !isCloudFontKey(faces.begin()->second))
            return emptyFont;
        name = faces.begin()->first;
        file = faces.begin()->second;
    } else {
        for (const FontFileRef& font : userFonts)
            if (font.path == entry->GetId())
                return font;
        name = entry->GetVariable("font_name");
        file = entry->GetId();
    }
    if (name.empty())
        name = "(" + entry->GetName() + ")";
    auto at = userFontPlace(userFonts, name);
    auto added = userFonts.insert(at, FontFileRef(name, file, false));
    updateUserFontsList();
    return *added;
}
