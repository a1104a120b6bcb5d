#include <SDL_log.h>
#include <sys/stat.h>

#include "cloud/Cloud.h"
#include "cloud/CloudFontsDirectory.h"
#include "core/InstalledFonts.h"
#include "core/futils.h"

namespace {

// An installed system font has exactly this face name (letter case ignored).
bool isSystemFace(const std::string& face)
{
    const fontList* fonts = getSystemFonts();
    return fonts && fonts->findExactFont(face).systemFont;
}

// The file name a font is installed under: the last component of its name in the library or
// in its pack. An entry's name may hold '/' (it is decoded from "%2F"), so only the last part
// counts; what is left must be a plain name.
std::string installName(const std::string& name)
{
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    return filesystem::is_safe_component(last) ? last : std::string();
}

// A font path of a pack below the cache folder: "fonts/<id>/..." with plain components only.
bool isConfinedFontPath(const std::string& path, const std::string& prefix)
{
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    const filesystem::path relative(path);
    if (relative.is_absolute() || relative.components().size() < 3)
        return false;
    for (const std::string& component : relative.components())
        if (!filesystem::is_safe_component(component))
            return false;
    return true;
}

}  // namespace

FontsInstallation::FontsInstallation(Cloud& cloud_, CloudFontsDirectory& directory_)
    : targetFolder(futils::getLocalFontsPath()), cloud(cloud_), directory(directory_)
{
}

bool FontsInstallation::addFile(const std::shared_ptr<CloudEntry>& entry)
{
    if (!entry)
        return false;
    if (installed.count(entry))
        return true;

    bool copied = false;
    if (CloudFontsDirectory::IsPremiumFont(*entry)) {
        CloudFontsDirectory::Faces fonts;
        if (!directory.GetFontsOrPurge(*entry, fonts)) {
            requested.insert(entry);
            return false;
        }
        if (fonts.empty())
            return true;
        for (const auto& [face, path] : fonts) {
            if (isSystemFace(face))
                continue;
            if (!isConfinedFontPath(path, directory.GetFontPrefix())) {
                SDL_Log("Font path '%s' leaves the fonts folder; not installed", path.c_str());
                continue;
            }
            if (copyFont(cloud.GetFontPath(path).str('/'), installName(path)))
                copied = true;
        }
    } else {
        const std::string family = entry->GetVariable("font_name");
        if (family.empty()) {
            requested.insert(entry);
            return false;
        }
        const std::string style = entry->GetVariable("font_style");
        if (isSystemFace(getFontFaceName(family.c_str(), style.c_str())))
            return true;
        const std::string source = cloud.GetFilePath(entry.get()).str('/');
        struct stat info {};
        if (stat(source.c_str(), &info) != 0) {
            requested.insert(entry);
            return false;
        }
        requested.erase(entry);
        copied = copyFont(source, installName(entry->GetName()));
    }
    if (copied)
        installed.insert(entry);
    return true;
}

void FontsInstallation::addFileIfPreviouslyRequested(const std::shared_ptr<CloudEntry>& entry)
{
    if (entry && requested.count(entry))
        addFile(entry);
}

bool FontsInstallation::addFileAutomatically(const std::shared_ptr<CloudEntry>& entry)
{
    if (entry)
        automatic.insert(entry);
    return true;
}

void FontsInstallation::finalizeInstallation()
{
    for (const std::shared_ptr<CloudEntry>& entry : automatic)
        addFile(entry);
}

void FontsInstallation::updateEntry(const std::shared_ptr<CloudEntry>& entry)
{
    if (!entry)
        return;
    for (EntrySet* set : { &requested, &automatic }) {
        if (set->erase(entry))
            set->insert(entry);
    }
}

bool FontsInstallation::copyFont(const std::string& source, const std::string& name)
{
    if (name.empty()) {
        SDL_Log("A cloud font has no usable file name; not installed");
        return false;
    }
    if (targetFolder.empty() || !filesystem::is_regular_file(source))
        return false;
    const std::string target = (targetFolder / filesystem::path(name)).str('/');
    // A file of that name that this run did not put there is the user's: it stays.
    struct stat info {};
    if (lstat(target.c_str(), &info) == 0 && !written.count(target)) {
        SDL_Log("%s exists already; the cloud font is not installed over it", target.c_str());
        return false;
    }
    if (!futils::copy(source, target))
        return false;
    written.insert(target);
    return true;
}
