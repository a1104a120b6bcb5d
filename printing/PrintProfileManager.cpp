#include "printing/PrintProfileManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <SDL_log.h>

#include "core/ResourceLocator.h"
#include "core/SafeFileWriter.h"
#include "core/filesystem.h"
#include "core/futils.h"

namespace {

// A profile of that name and text, or none when the name would reach outside the user-profile
// folder ("/" or "..") or the text is not JSON (storing it would make the next save overwrite the
// user's file with "null").
std::unique_ptr<AdvancedPrintProfile> acceptableProfile(const std::string& name, const std::string& jsonText)
{
    if (!filesystem::is_safe_component(name)) {
        SDL_Log("Print profile name \"%s\" is refused", name.c_str());
        return nullptr;
    }
    auto profile = std::make_unique<AdvancedPrintProfile>(name, jsonText);
    if (!profile->parsed()) {
        SDL_Log("Print profile %s is not valid JSON and is passed over", name.c_str());
        return nullptr;
    }
    return profile;
}

}  // namespace

PrintProfileManager::PrintProfileManager()
{
    // The folder ends in "/": file paths are the folder, the name and the extension.
    m_userFolder = futils::userDataFolder() + "/customProfiles/";
    m_defaultFolder = resources::getFullPath("cura json files/default/");
    // The shipped profiles, then the user's, then old profiles not yet converted.
    loadDefaultProfiles();
    loadUserProfiles();
    loadOldProfiles();
}

bool PrintProfileManager::loadDefaultProfiles()
{
    loadFolder(m_defaultFolder, false);
    return true;
}

bool PrintProfileManager::loadUserProfiles()
{
    futils::makeDirectory(m_userFolder);
    loadFolder(m_userFolder, true);
    return true;
}

void PrintProfileManager::loadFolder(const std::string& folder, bool isUser)
{
    std::vector<std::string> names;
    futils::getDirectoryList(folder, names, ".json", false);
    for (const std::string& name : names) {
        std::string text = futils::loadFileString((folder + name + ".json").c_str());
        // What was just read needs no writing back.
        addProfileAdvanced(name, text, isUser, text);
    }
}

bool PrintProfileManager::addProfileAdvanced(const std::string& name, const std::string& jsonText, bool isUser)
{
    return addProfileAdvanced(name, jsonText, isUser, std::string());
}

bool PrintProfileManager::addProfileAdvanced(const std::string& name, const std::string& jsonText, bool isUser,
                                             const std::string& fileText)
{
    m_failures.clear();
    auto profile = acceptableProfile(name, jsonText);
    if (!profile)
        return false;
    profile->isUser = isUser;
    // A user profile replaced under its own name: its file still holds the old one's text.
    auto replaced = m_profiles.find(name);
    const bool hadFile = fileText.empty() && replaced != m_profiles.end() && replaced->second->isUser;
    profile->savedText = hadFile ? replaced->second->savedText : fileText;
    m_profiles[name] = std::move(profile);
    return saveProfiles();
}

bool PrintProfileManager::addWrittenProfile(const std::string& name, const std::string& jsonText)
{
    m_failures.clear();
    auto profile = acceptableProfile(name, jsonText);
    if (!profile)
        return false;
    profile->isUser = true;
    // Listed only once written: a profile held in memory alone would be gone at the next start.
    if (!writeProfile(*profile))
        return false;
    m_profiles[name] = std::move(profile);
    return true;
}

bool PrintProfileManager::saveProfiles()
{
    m_failures.clear();
    bool allWritten = true;
    for (const auto& [name, profile] : m_profiles)
        if (profile->isUser && !writeProfile(*profile))
            allWritten = false;
    return allWritten;
}

bool PrintProfileManager::writeProfile(AdvancedPrintProfile& profile)
{
    std::string text = profile.toString();
    if (text == profile.savedText)
        return true;
    const std::string path = m_userFolder + profile.name + ".json";
    // Replaced through a temporary file, so that a failed write leaves the old file whole.
    SafeFileWriter writer(path);
    if (writer.write(text.data(), text.size()) && writer.commit()) {
        profile.savedText = std::move(text);
        return true;
    }
    const int error = writer.error() != 0 ? writer.error() : EIO;
    SDL_Log("Writing %s failed: %s", path.c_str(), std::strerror(error));
    m_failures.push_back({ profile.name, error });
    return false;
}

bool PrintProfileManager::isWritten(const std::string& name) const
{
    auto it = m_profiles.find(name);
    return it == m_profiles.end() || !it->second->isUser || it->second->toString() == it->second->savedText;
}

bool PrintProfileManager::revertToWritten(const std::string& name)
{
    AdvancedPrintProfile* profile = getAdvancedProfile(name);
    if (!profile || profile->savedText.empty())
        return false;
    AdvancedPrintProfile written(name, profile->savedText);
    if (!written.parsed())
        return false;
    // The document is changed in place: whoever holds the profile keeps holding it.
    profile->document.Swap(written.document);
    return true;
}

AdvancedPrintProfile* PrintProfileManager::getAdvancedProfile(const std::string& name)
{
    auto it = m_profiles.find(name);
    return it == m_profiles.end() ? nullptr : it->second.get();
}

std::vector<std::string> PrintProfileManager::getProfileList() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_profiles)
        names.push_back(entry.first);
    return names;
}

bool PrintProfileManager::dropNeverWritten(const std::string& name)
{
    auto it = m_profiles.find(name);
    if (it == m_profiles.end() || !it->second->isUser || !it->second->savedText.empty())
        return false;
    m_profiles.erase(it);
    return true;
}

bool PrintProfileManager::removedProfileAdvanced(const std::string& name)
{
    m_failures.clear();
    if (!filesystem::is_safe_component(name)) {
        SDL_Log("Print profile name \"%s\" is refused", name.c_str());
        m_profiles.erase(name);
        return true;
    }
    filesystem::path file;
    file.set(m_userFolder + name + ".json");
    const std::string path = file.str('/');
    // A file left behind would bring the profile back at the next start: it stays listed.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        SDL_Log("Deleting %s failed: %s", path.c_str(), std::strerror(error));
        m_failures.push_back({ name, error });
        return false;
    }
    m_profiles.erase(name);
    return true;
}

bool PrintProfileManager::settingsTextFor(const std::string& name, PSAPrinter* printer, std::string& text)
{
    AdvancedPrintProfile* profile = getAdvancedProfile(name);
    if (!profile) {
        SDL_Log("No print profile %s; slicing with %s", name.c_str(), kStandardProfile);
        profile = getAdvancedProfile(kStandardProfile);
    }
    if (!profile) {
        SDL_Log("No print profile %s either; nothing to slice with", kStandardProfile);
        return false;
    }
    text = profile->toString(printer);
    return true;
}
