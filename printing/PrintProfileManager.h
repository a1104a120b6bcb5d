#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "printing/AdvancedPrintProfile.h"

struct PSAPrinter;

// All print profiles by name: the built-in ones of the resource folder and the user's own,
// which live as files in the user-profile folder. Main thread only.
class PrintProfileManager {
public:
    // The profile every converted old profile copies and slicing falls back to.
    static constexpr const char* kStandardProfile = "Standard (PLA)";

    PrintProfileManager();
    PrintProfileManager(const PrintProfileManager&) = delete;
    PrintProfileManager& operator=(const PrintProfileManager&) = delete;

    bool loadDefaultProfiles();
    bool loadUserProfiles();
    void loadOldProfiles();

    // False, and nothing stored, when the text is not a profile or the name could not be a
    // file of the user-profile folder; otherwise the result of saving the user profiles.
    bool addProfileAdvanced(const std::string& name, const std::string& jsonText, bool isUser);
    // A user profile from settings text of another source: a profile document as it is, or
    // "key = value" lines of an old profile applied to a copy of "Standard (PLA)". False, and
    // nothing stored, when the text is neither.
    bool addProfileFromText(const std::string& name, const std::string& text);
    // A user profile made from the text only once its file is written: when the file cannot be
    // written the store and the folder stay as they were, and false is returned with the reason
    // in writeFailures(). False, and nothing written, for text that is no profile or a name
    // that could not be a file of the user-profile folder.
    bool addWrittenProfile(const std::string& name, const std::string& jsonText);
    // False when a user profile could not be written (it stays in memory); writeFailures()
    // then names each one and why.
    bool saveProfiles();
    // What the last save, addition or removal could not do: the profile's name and the
    // system's error number.
    struct WriteFailure {
        std::string name;
        int error = 0;
    };
    const std::vector<WriteFailure>& writeFailures() const { return m_failures; }
    // Whether a user profile's file holds what the store holds for it.
    bool isWritten(const std::string& name) const;
    // Gives a user profile back what its file holds, dropping the changes that could not be
    // written; false when its file's text is not known to this run.
    bool revertToWritten(const std::string& name);
    // Drops a user profile that has no file of this run's writing (one that could never be
    // written), leaving the folder alone; false for any other.
    bool dropNeverWritten(const std::string& name);
    AdvancedPrintProfile* getAdvancedProfile(const std::string& name);
    std::vector<std::string> getProfileList() const;
    bool hasProfile(const std::string& name) const { return m_profiles.count(name) != 0; }
    // Drops the profile and deletes its file. False when the file is there and cannot be
    // deleted: the profile then stays, as it would come back at the next start.
    bool removedProfileAdvanced(const std::string& name);

    // The settings text of a slicing run with the named profile, or with "Standard (PLA)"
    // when the name has none; false (and text untouched) when neither exists.
    bool settingsTextFor(const std::string& name, PSAPrinter* printer, std::string& text);

    const std::string& userFolder() const { return m_userFolder; }
    const std::string& defaultFolder() const { return m_defaultFolder; }

private:
    void loadFolder(const std::string& folder, bool isUser);
    // fileText: what the profile's file holds now (empty for a profile not yet written).
    bool addProfileAdvanced(const std::string& name, const std::string& jsonText, bool isUser,
                            const std::string& fileText);
    void convertOldProfile(const std::string& name);
    // Replaces the profile's file with its text; false, with the reason noted, when it cannot.
    bool writeProfile(AdvancedPrintProfile& profile);

    std::string m_userFolder;
    std::string m_defaultFolder;
    std::map<std::string, std::unique_ptr<AdvancedPrintProfile>> m_profiles;
    std::vector<WriteFailure> m_failures;
};
