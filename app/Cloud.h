#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "core/filesystem.h"
#include "platform/HttpClient.h"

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
    // The web API: its address (an https URL of the host, every method is posted to it) and the
    // secret requests are signed with. Neither is set yet: until then every request fails as
    // unreachable.
    void SetWebApi(const std::string& url, const std::string& signingSecret);
    const std::string& GetSigningSecret() const { return signingSecret; }
    // Posts an envelope to the web API on the caller's thread. Raising `abort` from another
    // thread ends the transfer at its next progress report. The reply is handed back unchecked.
    platform::HttpReply PostRequest(const std::string& text, const std::atomic<bool>* abort) const;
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
    std::string webApiUrl;
    std::string signingSecret;
    std::shared_ptr<CloudLibrary> defaultLibrary;
};
