#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "cloud/CloudDiff.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudSocket.h"
#include "cloud/StateMachine.h"
#include "core/filesystem.h"

class Cloud;
class CloudTaskResult;

// What the reply handler of a library request found, handed from the request worker to the
// main thread. The handler only parses: it fills one of these and names the next state; the
// main thread applies it to the library when it takes that next state, and throws it away when
// a queued state preempts the request. So no library field, file or list is ever written on
// the worker.
struct CloudLibraryReply {
    int result { 0 };
    // Sign-in: the user id (decimal text) and the token, when the reply gave them.
    bool signedIn { false };
    std::string userId;
    bool hasToken { false };
    std::string token;
    // Sync: a sync reply clears the remote changes before its own are set; the first form
    // may also name the local side.
    bool syncReply { false };
    bool hasRemoteChanges { false };
    bool setLocalChanges { false };
    bool hasLocalChanges { false };
    bool firstSyncDone { false };
    bool hasAllowed { false };
    uint64_t totalSpaceAllowedBytes { 0 };
    bool hasUsed { false };
    uint64_t totalSpaceUsedBytes { 0 };
    CloudDiff remoteDiff;
    // A sync that reached the agreed state: the error count returns to 0, the sync time is set.
    bool succeeded { false };
    // One more server error (status 500 to 599).
    bool serverError { false };
    // The device or active-device limit was reached: no automatic sign-in at the next start.
    bool autoLoginOff { false };
    // The account's library data was flushed on the server: the sync state starts over.
    bool flushed { false };
};

// One account's library: the account as typed and its folder (the lower-case e-mail) in the
// cloud cache, what the sign-in returned, the working index and the index as last agreed with
// the server, the bookkeeping of synchronisation, two one-shot timers, the account's push socket
// and the request state machine that signs in and synchronises.
//
// Everything here runs on the main thread. The state machine's request worker only parses
// replies into a CloudLibraryReply; the main thread applies it when the machine changes state.
class CloudLibrary {
public:
    CloudLibrary(Cloud& cloud, const std::string& email, bool autoLogin);
    ~CloudLibrary();
    CloudLibrary(const CloudLibrary&) = delete;
    CloudLibrary& operator=(const CloudLibrary&) = delete;

    // Restores the account from its folder; false on any failure (the library stays usable).
    bool Load();
    // Writes "index", "index_at_sync" (skipped with indexAndStateOnly) and "state", each
    // through a temporary file renamed into place; false on the first failure.
    bool Save(bool indexAndStateOnly);
    // Forgets the sync state; with `all` the working index too. Nothing is saved.
    void Reset(bool all);
    void SetAutoLogin(bool on);
    void SetPassword(const std::string& text) { password = text; }
    // Queues the sign-in, whatever the current state.
    void Login();
    // A sync of the working index with the server; `save` writes index and state first.
    void Sync(bool save);
    // Arms the timed re-sync (30 seconds); it is looked at only while signed out.
    void ScheduleSync();
    // Drops a sign-in that still waits for the running request to end (a sign-out deactivating
    // this computer on a slow server); true when there was one. The running request goes on.
    bool CancelQueuedLogin();
    // Signs out; with `deactivate` the device is also deactivated on the server. The stored
    // password is forgotten and "state" rewritten without it.
    void LogOut(bool deactivate);
    bool IsUserLoggedIn() const;
    // One main-loop turn: push-socket flags, timers, then the state machine.
    void ProcessEvents();
    // Reports a change of state to the application (main thread).
    void onStateChanged(StateMachine<CloudLibrary>::State* previous);

    // Where an entry's thumbnail (`thumbnail` true) or data lives: this library's own folders
    // for a user file not yet uploaded, the cloud root's shared caches otherwise.
    filesystem::path GetCacheEntryPath(CloudEntry* entry, bool thumbnail);

    // Called by the state machine on the main thread: the reply of the current request has been
    // taken (apply it) or discarded by a preemption (drop it).
    void onResponseTaken();
    void onResponseDiscarded();
    // Called by the states' reply handlers on the request worker: stores the parsed reply.
    void StoreReply(CloudLibraryReply reply);
    // Whether the state change in progress applied a reply (a preempted request's is dropped).
    bool IsReplyApplied() const { return replyApplied; }

    // Accessors kept for the cloud root, the push socket and the shell.
    Cloud& GetCloud() const { return cloud; }
    const std::string& GetUserName() const { return typedEmail; }
    // The e-mail as typed: sent in requests and written to "ident".
    const std::string& GetEmail() const { return typedEmail; }
    // The lower-case e-mail: the folder's name and what look-ups compare.
    const std::string& GetFolderName() const { return email; }
    bool GetAutoLogin() const { return autoLogin; }
    bool IsSignedInOnce() const { return accountKnown; }
    void SetSignedInOnce() { accountKnown = true; }
    // The user id is also read by the push socket when it identifies itself.
    std::string GetUserId() const;
    void SetUserId(const std::string& id);
    const std::string& GetPassword() const { return password; }

    // ---- The password between runs (CloudLibraryPassword.cpp) ----------------------------------
    // The password lives in the desktop keyring, never in the library's files. At load: reads it
    // from the keyring; a password line of the old form ("state", first line, non-empty) is moved
    // into the keyring instead, and true says "state" must be written again without it.
    bool RestorePassword(const std::string& savedLine);
    // Puts the password into the keyring (after a sign-in); false when no keyring took it: it
    // then lives for this run only.
    bool KeepPassword();
    // Removes the account's password from the keyring (a sign-out).
    void ForgetKeptPassword();
    // Whether the last look into the keyring found none answering: the sign-in form says why
    // it asks for the password again.
    bool IsKeyringUnavailable() const { return keyringUnavailable; }
    // The password line of "state": always empty now (the keyring keeps the password).
    static std::string SavedPasswordLine() { return {}; }
    StateMachine<CloudLibrary>::State* GetCurrentState() const { return stateMachine.GetCurrentState(); }
    const filesystem::path& GetFolder() const { return folder; }

    // Whether an e-mail may name an account folder: no '/', '\\' or NUL, not "." or "..", not
    // empty. Checked at sign-in and when "ident" is read.
    static bool IsUsableEmail(const std::string& email);

    std::string email;
    std::string typedEmail;
    std::string password;
    std::string userId;
    std::string token;
    CloudSocket socket;
    bool firstSyncDone { false };
    CloudIndex index;
    CloudDiff remoteDiff;
    CloudDiff localDiff;
    int32_t lastResult { 1 };
    bool hasLocalChanges { false };
    bool hasRemoteChanges { false };
    CloudIndex indexAtSync;
    std::string indexAtSyncHash;
    uint64_t totalSpaceAllowedBytes { 0 };
    uint64_t totalSpaceUsedBytes { 0 };
    uint64_t lastSyncTime { 0 };
    int32_t pendingUploads { 0 };
    bool syncTimerArmed { false };
    bool uploadRetryArmed { false };
    std::chrono::steady_clock::time_point timerDue {};
    bool accountKnown { false };
    int32_t serverErrorCount { 0 };
    Cloud& cloud;
    filesystem::path folder;
    filesystem::path thumbsFolder;
    filesystem::path cacheFolder;
    bool autoLogin { false };

    // ---- Local user files, uploads and downloads (CloudLibraryFiles.cpp) ----------------------
    // The local copies of a user file not yet uploaded: the library's "cache" and "thumbs".
    filesystem::path GetUserFilePath(CloudEntry* entry) const;
    filesystem::path GetUserFileThumbPath(CloudEntry* entry) const;
    // Stores a new user file, or a new version of `entry` (when given) or of the file of that
    // name in `parent` (with `overwrite`), and starts its uploads. The bytes come from `data`
    // (or the file `dataFile`, which is moved into place), the thumbnail likewise. The new
    // copies are written before the index changes and the old version's files go only after:
    // a failure leaves the library as it was. True when stored; `entry` then holds the entry.
    bool SaveUserFile(std::shared_ptr<CloudEntry> parent, const char* name, const char* data, int dataSize,
                      filesystem::path dataFile, const char* thumbData, int thumbSize, filesystem::path thumbFile,
                      std::shared_ptr<CloudEntry>& entry, bool overwrite);
    // Start the upload of a part unless one is running; the bytes are encoded at once.
    void UploadData(std::shared_ptr<CloudEntry> entry, const char* data, int size);
    void UploadThumbData(std::shared_ptr<CloudEntry> entry, const char* data, int size);
    // Arms the upload retry (60 seconds) for the unsent user files; Load calls it when there
    // are some. When it fires (ProcessEvents, signed in) every part still local is sent again,
    // read from its local copy.
    void UploadLocalFiles();
    void UploadLocalFilesInternal();
    // Recounts the user files still holding "_loc".
    void CalcPendingUploadsCount();
    // A finished upload of a user file's data or thumbnail (main thread, from the task queue).
    void onUploadCompleted(CloudTaskResult* result);
    // Uploads of 4,500,000 bytes or less go in one call; larger ones in chunks.
    static constexpr int kSingleCallUploadBytes = 4500000;

    // Starts loading the thumbnails of the listed file entries that have none and were not
    // asked for yet: from the cache, from the web API (user files), from a known image address,
    // or through one address lookup for the rest.
    void DownloadThumbnails(const std::list<std::shared_ptr<CloudEntry>>& entries);
    // Queues the thumbnail download of one user file.
    void DownloadThumbnail(std::shared_ptr<CloudEntry> entry);
    // Queues the download of an entry's data once; `userWanted` raises a queued download ahead.
    void DownloadData(std::shared_ptr<CloudEntry> entry, bool userWanted);
    // The entry's local data path when the file is there; else an empty path, after DownloadData.
    filesystem::path FetchData(std::shared_ptr<CloudEntry> entry, bool userWanted);
    // A finished download (main thread, from the task queue): a downloaded entry is dated today.
    void onDownloadCompleted(CloudTaskResult* result);
    // ---- end of local user files, uploads and downloads ----------------------------------------

private:
    // The queue rule of sign-in and plain sign-out: the same state queued again leaves the
    // queue alone and cancels a drain; another state replaces what was queued.
    void QueueState(StateMachine<CloudLibrary>::State* state);
    // The sync request without saving.
    void RequestSync();
    // Applies a parsed reply on the main thread.
    void ApplyReply(CloudLibraryReply& reply);
    // Writes one file of the folder through a temporary file renamed into place.
    bool WriteFile(const char* name, const std::string& text);

    // What the keyring holds for this account, as far as this run knows; whether it answered.
    std::string keptPassword;
    bool keyringUnavailable { false };
    mutable std::mutex userIdMutex;
    // The reply parsed on the worker, waiting for the main thread.
    std::mutex replyMutex;
    std::unique_ptr<CloudLibraryReply> pendingReply;
    // The reply the current state change applied; the syncing states' exit reads it.
    bool replyApplied { false };

public:
    // Last member: destroyed first, so the request worker stops before the fields go away.
    StateMachine<CloudLibrary> stateMachine;
};

#include "cloud/CloudLibraryStates.h"
