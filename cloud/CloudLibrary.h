#pragma once

#include <atomic>
#include <mutex>
#include <string>

class Cloud;
class CloudTaskResult;

// One account's library in the cloud: the account as the user typed it, its folder in the cloud
// cache (the lower-case e-mail) and whether it signs in by itself at start-up.
class CloudLibrary {
public:
    CloudLibrary(Cloud& cloud, const std::string& email, bool autoLogin);
    CloudLibrary(const CloudLibrary&) = delete;
    CloudLibrary& operator=(const CloudLibrary&) = delete;

    // Reads the account's saved files; an account with a saved state has signed in before.
    bool Load();
    bool Save(bool force);
    // The main thread's turn: nothing to apply until the account can sign in.
    void ProcessEvents() {}

    Cloud& GetCloud() const { return cloud; }
    bool IsUserLoggedIn() const { return loggedIn; }
    const std::string& GetUserName() const { return email; }
    const std::string& GetEmail() const { return email; }
    const std::string& GetFolderName() const { return folderName; }
    bool GetAutoLogin() const { return autoLogin; }
    // Changes the auto-login flag; the cloud root rewrites its "ident" file at shutdown.
    void SetAutoLogin(bool on);
    // Whether the account is known: it signed in once, here or in an earlier run.
    bool IsSignedInOnce() const { return signedInOnce; }
    void SetSignedInOnce() { signedInOnce = true; }
    // The account's user id as decimal text, as the sign-in reply gave it; empty before.
    std::string GetUserId() const;
    void SetUserId(const std::string& id);
    // The account's password: sent with every library request, never logged.
    const std::string& GetPassword() const { return password; }
    void SetPassword(const std::string& text) { password = text; }

    void onDownloadCompleted(CloudTaskResult* result);

    // ---- Local user files and uploads (CloudLibraryFiles.cpp) ----------------------------------
    // A finished upload of a user file's data or thumbnail (main thread, from the task queue).
    void onUploadCompleted(CloudTaskResult* result);
    // ---- end of local user files and uploads ---------------------------------------------------

private:
    Cloud& cloud;
    std::string email;
    std::string folderName;
    std::string password;
    mutable std::mutex userIdMutex;
    std::string userId;
    std::atomic<bool> autoLogin { false };
    std::atomic<bool> signedInOnce { false };
    std::atomic<bool> loggedIn { false };
};
