#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cloud/CloudDiff.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "cloud/CloudSocket.h"
#include "cloud/StateMachine.h"
#include "core/filesystem.h"

class Cloud;
class CloudTaskResult;
struct LibraryWriteLock;

// What the reply handler of a library request found, handed from the request worker to the
// main thread. The handler only parses: it fills one of these and names the next state; the
// main thread applies it to the library when it takes that next state, and throws it away when
// a queued state preempts the request. So no library field, file or list is ever written on
// the worker.
struct CloudLibraryReply {
    int result { 0 };
    // The request ran out of time: the words for a transport failure name that cause.
    bool timedOut { false };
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
    // The service failed for now (a server error, a time-out, a broken transfer): the library
    // keeps its state and tries again later. When the failed request was a merge the server may
    // have applied it without this device learning the result.
    bool transientFailure { false };
    bool mergeUnsure { false };
    // A first-form exchange asked after an unsure merge, to learn whether both sides still agree;
    // settled when they do.
    bool probe { false };
    bool resyncSettled { false };
    // A merge was answered: an earlier unsure one is settled with it.
    bool mergeSettled { false };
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
    // The process that holds the library first sweeps what killed saves left behind.
    bool Load();
    // The same, with a saved index of `backgroundBytes` or more read on a worker: a library of
    // a million entries takes seconds to read, and the window goes on meanwhile. Until the
    // read set is taken (ProcessEvents, or FinishLoad) the library is empty and not signed in
    // once, and its state machine, timers and push socket wait; the cloud manager hears of it
    // through OnLibraryLoaded. A smaller set is read at once, as Load reads it.
    void BeginLoad(uint64_t backgroundBytes);
    bool IsLoading() const { return loading != nullptr; }
    // Waits for a load begun on a worker and takes what it read: whatever reads or changes the
    // library's files or indexes first does (a save, a sign-out, removing the local copy).
    // The result of that load; true when none was running.
    bool FinishLoad();
    // Writes "index", "index_at_sync" and "state" as one set: into a new generation folder that
    // becomes the current one by a single rename, so a kill at any moment leaves either the
    // last set or this one. With indexAndStateOnly an unchanged "index_at_sync" is linked from
    // the last set instead of written again. False, with nothing changed, on any failure, when
    // the saved files were made read-only, or when another process holds the library.
    bool Save(bool indexAndStateOnly);
    // Where the named file ("index", "index_at_sync", "state") of the last whole save lies:
    // in the current generation folder, or in the library folder itself for a library saved
    // by earlier versions and not saved since.
    filesystem::path SavedFilePath(const char* name) const;
    // Whether another process (another window of the application) holds this library: it was
    // read here, but this process neither writes nor synchronises it.
    bool IsOpenElsewhere() const { return openElsewhere; }
    // Forgets the sync state; with `all` the working index too. Nothing is saved.
    void Reset(bool all);
    void SetAutoLogin(bool on);
    void SetPassword(const std::string& text) { password = text; }
    // Queues the sign-in, whatever the current state. False, with nothing queued, when the
    // account cannot sign in here: its e-mail names no folder, or another window holds it.
    bool Login();
    // A sync of the working index with the server; `save` writes index and state first.
    void Sync(bool save);
    // Arms the timed re-sync (30 seconds); it is looked at only while signed out.
    void ScheduleSync();
    // Drops a sign-in that still waits for the running request to end (a sign-out deactivating
    // this computer on a slow server); true when there was one. The running request goes on.
    bool CancelQueuedLogin();
    // After a sign-out, removes this computer's copy of the library: its saved index and state,
    // the local and cached copies of its designs and their thumbnails (those another account
    // here lists too stay), and, when no other account here has a library, the cached kits and
    // font packs. The library is then as one never synchronised here. Nothing goes while
    // designs saved here wait to be uploaded (they exist nowhere else), while the account is
    // signed in, or when another window holds the library: the copy is kept then. A file the disk
    // refuses to remove leaves the removal incomplete, and the identity file may still name the
    // account.
    enum class LocalCopyRemoval { Removed, KeptForUploads, Refused, Incomplete };
    LocalCopyRemoval RemoveLocalCopy();
    // Set with a sign-out the user asked to leave nothing behind: the application removes this
    // computer's copy once the sign-out has begun.
    bool removeLocalCopyAtSignOut { false };
    // Signs out; with `deactivate` the device is also deactivated on the server. The stored
    // password is forgotten and "state" rewritten without it. A library another window holds
    // is left alone: it was never signed in here.
    void LogOut(bool deactivate);
    bool IsUserLoggedIn() const;
    // One main-loop turn: push-socket flags, timers, then the state machine.
    void ProcessEvents();
    // Ends the request worker (its transfer aborted, queued requests dropped) and the push
    // socket's thread for good. Both reach into the cloud root, and the root calls this as it
    // closes: whoever still holds the library then (the application's glue keeps the current
    // one until after the root) holds one without threads.
    void StopThreads();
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

    // ---- A sync made ready, applied and saved a part per main-loop turn -----------------------
    // A library of hundreds of thousands of entries takes seconds to compare with its index at
    // sync, to hash and to save, and a sync reply of that size as long to apply: done in one turn
    // it would stand the window still. The merge request is made ready in parts before it is
    // posted; a sync reply taken starts the work of applying and saving it, and the state
    // machine holds the next state until it is done.
    //
    // Starts applying remoteDiff (and, after a merge, localDiff to the index at sync) as a
    // syncing state's exit does, then writing the new set: `first` for the first-form exchange.
    void BeginSyncApply(bool first);
    bool IsApplyingSync() const;
    // Starts making the merge request ready: this device's changes since the last sync
    // (localDiff) and the working index's hash; the request is posted once they are made, in
    // this turn when that takes no longer than one part. An index changed meanwhile starts them
    // again. Left unfinished, the work ends with the syncing state.
    void BeginSyncRequest();
    bool IsPreparingSyncRequest() const;
    // True when the last part of that work stopped to let the writer of the new set catch up
    // (its backlog, or its last flush and rename): the next part has nothing to do before it has.
    bool IsSyncWaitingForWriter() const;
    // Does one part of that work, for about `budget` (always some of it); true while some is left.
    bool ContinueSyncApply(std::chrono::microseconds budget);
    // Does what is left of applying a reply at once: a save or a sign-out does not wait for the
    // turns. A request being made ready is left to its turns: it applies nothing.
    void FinishSyncApply();
    // Called by the state machine while it holds a taken reply's next state: one more part of
    // the work; true while some is left.
    bool isPreparingState();
    // True once, after the work above applied and saved a sync: the syncing state's exit then
    // has nothing left to do.
    bool TakeSyncAppliedInParts() { return std::exchange(syncAppliedInParts, false); }
    // Saves the set of a sync the syncing state's exit applied in one step; a set that cannot be
    // saved keeps the sync from being called synchronised, as one written in parts does.
    void SaveSyncedSet();
    // Called by the state machine as it leaves a state for `next`: the state taken instead. A
    // sync whose new set could not be saved here is not synchronised: it ends in SyncFailed with
    // kResultNotSaved, the library in memory as the sync left it.
    StateMachine<CloudLibrary>::State* stateAfterExit(StateMachine<CloudLibrary>::State* next);
    // How many changes or lines a part takes between looks at the clock; tests make it small.
    size_t syncApplyChunk { 64 };
    // What one main-loop turn gives that work; tests give it none (one part a turn).
    static constexpr std::chrono::microseconds kSyncApplySlice { 8000 };
    std::chrono::microseconds syncTurnBudget { kSyncApplySlice };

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

    // The result code of a sync that met a transient failure of the service.
    static constexpr int kResultServiceUnavailable = -16;
    // The result code of a sync the service agreed to but whose new set this computer could not
    // save (a full disk, a folder or a set that may not be written): the library in memory holds
    // what was agreed, the last saved set stays as it was, and the next sync or save writes it.
    static constexpr int kResultNotSaved = -18;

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
    // The request behind lastResult ran out of time (a peer that answers too slowly or drips).
    bool lastResultTimedOut { false };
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
    // Transient failures of sync requests (server errors, time-outs, broken transfers) since
    // the last successful sync; the waits between retries grow with it.
    int32_t serverErrorCount { 0 };
    // The timed retry after a transient failure or a set this computer could not save; looked
    // at only while signed in.
    bool retryArmed { false };
    std::chrono::steady_clock::time_point retryDue {};
    // The armed retry is for a set that could not be saved: a sync the user or the service asks
    // for meanwhile is not held back for it.
    bool retryForSave { false };
    // The first wait before a retry; each further failure doubles it, up to kLongestRetryWait.
    std::chrono::milliseconds firstRetryWait { std::chrono::seconds(5) };
    static constexpr std::chrono::milliseconds kLongestRetryWait { std::chrono::minutes(5) };
    // Syncs in a row whose set could not be saved here. A full disk is written up to its last
    // byte by every try, so the waits start longer and grow further than the service's.
    int32_t notSavedCount { 0 };
    std::chrono::milliseconds firstSaveRetryWait { std::chrono::seconds(30) };
    static constexpr std::chrono::milliseconds kLongestSaveRetryWait { std::chrono::minutes(15) };
    // A merge failed in a way that leaves open whether the server applied it. The next sync
    // sends it again (with any later changes): it names the index this device agreed on, so a
    // merge the server already applied is answered as before and changes nothing twice.
    bool resyncNeeded { false };
    // The last first-form exchange was such a check.
    bool lastSyncWasProbe { false };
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
    // A version saved here names the version it replaces ("_rep") until it is uploaded. When a
    // sync brings another computer's version in that one's place meanwhile, the save made here is
    // held: it is neither uploaded nor sent to the service, where it would stand as a second
    // design of that name, until the user chose what becomes of the two. In that one's place
    // means: the replaced version went, and a version continuing its history stands now (saved
    // there); or it went to the recycle bin (binned there) or went for good (deleted there), and
    // another design took its name in its folder. A replaced version binned with nothing in its
    // place leaves the save a design of its own, and the binned version stays in the bin.
    enum class HeldSaveCause { None, SavedElsewhere, BinnedElsewhere, DeletedElsewhere };
    // The other version when `entry` is such a held save, else null; `cause` says what happened
    // to the replaced version.
    std::shared_ptr<CloudEntry> OtherVersionOfHeldSave(const CloudEntry& entry, HeldSaveCause* cause = nullptr) const;
    // After a sync: the uploaded versions that waited for it ("_loc" 0) and are not held take
    // the place of the versions they replace, and go to the service with the next sync.
    void ReleaseUploadedSaves();
    // The held saves of the working index, in id order.
    std::vector<std::shared_ptr<CloudEntry>> HeldSaves() const;
    bool IsHeldSave(const CloudEntry& entry) const { return OtherVersionOfHeldSave(entry) != nullptr; }
    // What becomes of a held save. Replace: the other version goes to the recycle bin, where it
    // can be restored, and the held one takes its place. KeepBoth: the held one is renamed to
    // `copyName` beside the other and starts a history of its own, as a copy kept online does.
    // Withdraw: the held save leaves the library with its local copies (the caller still has the
    // design). Replace and KeepBoth let its uploads go on. False, with nothing changed, when the
    // entry is not held or the set cannot be saved (it is then still held).
    enum class HeldSaveAnswer { Replace, KeepBoth, Withdraw };
    bool ResolveHeldSave(const std::shared_ptr<CloudEntry>& entry, HeldSaveAnswer answer,
                         const std::string& copyName = std::string());
    // An answer to a held save that the set could not take: said as a sync whose set could not
    // be saved is (kResultNotSaved, to the cloud root's ICloudMan), and the library syncs again
    // by itself on the same growing waits, when the answer can be given again.
    void NoteAnswerNotSaved();
    // The saves made here that still hold "_loc" (uploading, waiting for a sync, or held), by id:
    // noted where they are made and gathered again with the index when it is read, so that what
    // a sync does about held and waiting saves looks at these few entries, and at nothing when
    // there are none. May still name entries that went since; they are dropped when met.
    const std::set<std::string>& LocalSaveIds() const { return localSaves; }
    // How many entries the look-ups for held and waiting saves went through; a probe for tests.
    mutable uint64_t heldSaveLooks { 0 };
    // What the name of a user file's new copy starts with while it waits beside its place.
    static constexpr const char* kPendingCopyPrefix = ".saving-";
    // Uploads of 4,500,000 bytes or less go in one call; larger ones in chunks.
    static constexpr int kSingleCallUploadBytes = 4500000;

    // Starts loading the thumbnails of the listed file entries that have none and were not
    // asked for yet: from the cache, from the web API (user files), from a known image address,
    // or through one address lookup for the rest.
    void DownloadThumbnails(const std::list<std::shared_ptr<CloudEntry>>& entries);
    // Queues the thumbnail download of one user file.
    void DownloadThumbnail(std::shared_ptr<CloudEntry> entry);
    // A finished thumbnail job (main thread, from the task queue): the entries whose image the
    // service said it does not have are remembered as they are now; an image that came forgets
    // its entry's miss.
    void onThumbnailCompleted(CloudTaskResult* result);
    // Whether the service was found without an image for the entry as it is now, within the
    // back-off: such an entry is not asked for again until it changes or the back-off passes.
    bool IsThumbnailKnownMissing(const CloudEntry& entry) const;
    // How long a miss holds for an entry that does not change: an image added to the service
    // later is still found. Tests make it small.
    std::chrono::steady_clock::duration thumbnailMissBackOff { std::chrono::hours(12) };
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
    // The lock that lets one process at a time write this library, taken at construction;
    // false when another process holds it (openElsewhere is then set).
    bool TakeWriteLock();
    // Lets the lock go (its file stays); the next write takes it again.
    void ReleaseWriteLock();
    // Removes what killed saves left in the folder: generation folders that never became
    // current, an older layout's superseded files, temporaries. Only the lock holder does.
    void SweepLeftovers();
    // What a read of the saved set found: made on whichever thread reads, taken on the main one.
    struct SavedSet;
    // Where and how a read looks, copied from the library before a worker starts.
    struct LoadPlace {
        filesystem::path folder;
        std::string typedEmail;
        bool openElsewhere { false };
        // Only the process that writes the library moves an unreadable index aside.
        bool keepsBadFiles { false };
        const std::atomic<bool>* stop { nullptr };
    };
    LoadPlace loadPlace() const;
    // Reads the current set, or the newest whole one when the pointer is damaged, touching no
    // field of the library.
    static bool ReadSavedSet(const LoadPlace& place, SavedSet& set);
    // Reads the set of the named generation ("" for the files of the folder itself).
    static bool ReadSetFrom(const LoadPlace& place, const std::string& generationName, SavedSet& set);
    // Makes a set read the library's own; false (and the library reset) when none was read.
    bool TakeSavedSet(SavedSet& set, bool read);
    struct PendingLoad;
    std::unique_ptr<PendingLoad> loading;
    // Drops a load still running (the library closes): its worker stops at its next block.
    void AbandonLoad();
    // Writes the three files of a new set into the new generation folder `name`, synced.
    bool WriteGeneration(const std::string& name, bool indexAndStateOnly);
    // Arms the retry after a transient failure, with a wait that grows with each failure.
    void ArmRetry();
    // Arms the retry of a sync whose set could not be saved, with a wait that grows likewise.
    void ArmSaveRetry();
    // What a save checks before it writes a new set: false (logged) when none may be written.
    bool MayWriteSet();
    // The "state" file of a set whose index has the given hash: its head (the password line),
    // the two hashes and its numbers.
    std::string StateText(const std::string& indexHash) const;
    static std::string StateHead() { return SavedPasswordLine() + "\n"; }
    std::string StateNumbers() const;
    // The generation `name` has become current: older sets go.
    void AdoptGeneration(const std::string& name);
    // One part of the sync's work; true once it is all done. With `wait` a part that would wait
    // for the disk waits instead of returning.
    bool StepSyncApply(bool wait);
    // Makes the new set's folder and files and their writer; none when no set may be written.
    void OpenSyncSet();
    // Drops the sync's work where it is: a set not made current is removed.
    void AbandonSyncApply();

    // The entries the service had no image for, by id: the entry's version then (its
    // variables) and when it was found out.
    struct ThumbnailMiss {
        std::string version;
        std::chrono::steady_clock::time_point when;
    };
    std::unordered_map<std::string, ThumbnailMiss> thumbnailMisses;

    // See LocalSaveIds; mutable so that a look-up drops the ids of entries gone since.
    mutable std::set<std::string> localSaves;
    // The held saves as the index stood at its revision `heldRevision`: the library page asks a
    // few times a second while some wait, and the index changes far less often.
    mutable std::vector<std::shared_ptr<CloudEntry>> heldCache;
    mutable uint64_t heldRevision { 0 };
    mutable bool heldCacheValid { false };
    // The entries LocalSaveIds names that are still local user files of the working index.
    std::vector<std::shared_ptr<CloudEntry>> LocalSaves() const;
    // The version a save replaced no longer goes with it: one that lies in the recycle bin stays
    // there, shown; any other goes, as the save takes its place.
    void LetGoOfReplacedVersion(const std::string& replacedId);

    class SetFilesWriter;
    struct SyncApply;
    std::unique_ptr<SyncApply> syncApply;
    bool syncAppliedInParts { false };
    // The last sync's set could not be saved: the library in memory is ahead of its saved set
    // until a whole set is saved again.
    bool syncSetNotSaved { false };

    // Held for the library's life by the process that writes it; shared by the libraries of one
    // process that name the same folder.
    std::shared_ptr<LibraryWriteLock> writeLock;
    bool openElsewhere { false };
    // The generation folder of the last whole save or load; empty for the files of the folder
    // itself (an older layout) or none.
    std::string generation;
    // The hash of the "index_at_sync" file of that set.
    std::string savedAtSyncHash;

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
