#pragma once

#include <memory>
#include <string>

#include "core/filesystem.h"

class ICloudMan;

// One account's library in the cloud. Without a signed-in account there is none.
class CloudLibrary {
public:
    bool IsUserLoggedIn() const { return loggedIn; }
    const std::string& GetUserName() const { return userName; }

    std::string userName;  // the account's e-mail address
    bool loggedIn { false };
};

// The cloud root: the local cloud cache in the shared data folder and the accounts' libraries.
// Owned by main for the whole run; destroyed after the main screen.
class Cloud {
public:
    Cloud(filesystem::path sharedFolder, ICloudMan& cloudMan);
    ~Cloud();
    Cloud(const Cloud&) = delete;
    Cloud& operator=(const Cloud&) = delete;

    // The CA bundle of encrypted requests; empty uses the system's certificate store.
    void SetCAPath(const std::string& path) { caPath = path; }
    const std::string& GetCAPath() const { return caPath; }
    // Reads the remembered accounts; none are kept yet.
    void Load();
    // The main thread's turn after each engine step: applies what the workers produced.
    void ProcessEvents();
    std::shared_ptr<CloudLibrary> GetDefaultLibrary() const { return defaultLibrary; }
    const std::string& GetCloudFolder() const { return cloudFolder; }
    // Where a downloaded cloud font lies: the cache folder joined with the font's key.
    std::string GetFontPath(const std::string& key) const { return cloudFolder + "/cache/" + key; }

private:
    ICloudMan& cloudMan;
    std::string cloudFolder;
    std::string caPath;
    std::shared_ptr<CloudLibrary> defaultLibrary;
};
