#include "cloud/CloudLibrary.h"

#include <SDL_log.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "core/strutil.h"

namespace {

constexpr auto kSyncDelay = std::chrono::seconds(30);

// The lines of a text file, each without its line feed; false when it cannot be opened.
bool readLines(const std::string& file, std::vector<std::string>& lines)
{
    std::ifstream in(file);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return true;
}

uint64_t readNumber(const std::vector<std::string>& lines, size_t at)
{
    unsigned long long value = 0;
    if (at < lines.size())
        strutil::convertFromString(value, lines[at].c_str());
    return value;
}

}  // namespace

bool CloudLibrary::IsUsableEmail(const std::string& email)
{
    return filesystem::is_safe_component(email);
}

CloudLibrary::CloudLibrary(Cloud& cloud_, const std::string& email_, bool autoLogin_)
    : email(email_),
      typedEmail(email_),
      socket(*this),
      cloud(cloud_),
      autoLogin(autoLogin_),
      stateMachine(cloud_, *this, &CloudLibraryStates::disconnected)
{
    strutil::tolower(email);
    // An e-mail that could name another folder gets no folder at all: it never signs in.
    if (!IsUsableEmail(email) || !cloud.GetCloudFolder().is_absolute())
        return;
    folder = cloud.GetCloudFolder() / email;
    thumbsFolder = folder / "thumbs";
    cacheFolder = folder / "cache";
    thumbsFolder.mkdirp();
    cacheFolder.mkdirp();
    // The folder holds the saved password: the user's alone.
    ::chmod(folder.str('/').c_str(), 0700);
}

CloudLibrary::~CloudLibrary() = default;

// ---- files ----

bool CloudLibrary::Load()
{
    if (folder.empty())
        return false;
    const auto readIndex = [this](const char* name, CloudIndex& into, bool markReplaced) {
        const std::string file = (folder / name).str('/');
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            SDL_Log("Cannot open file %s", file.c_str());
            return false;
        }
        if (!into.Deserialize(in, markReplaced)) {
            SDL_Log("Cannot load index %s", typedEmail.c_str());
            // Kept beside for a person to look at: the next save replaces the original.
            const std::string backup = file + ".bad";
            if (std::rename(file.c_str(), backup.c_str()) == 0)
                SDL_Log("The unreadable index was kept as %s", backup.c_str());
            return false;
        }
        return true;
    };
    if (!readIndex("index", index, true) || !readIndex("index_at_sync", indexAtSync, false)) {
        Reset(true);
        return false;
    }
    const std::string stateFile = (folder / "state").str('/');
    std::vector<std::string> lines;
    if (!readLines(stateFile, lines)) {
        SDL_Log("Cannot open file %s", stateFile.c_str());
        Reset(true);
        return false;
    }
    if (lines.size() < 4 || lines[1] != CloudUtils::GetHexSha1(index.ToString(false))
        || lines[2] != CloudUtils::GetHexSha1(indexAtSync.ToString())) {
        SDL_Log("Cannot load indexes");
        return false;
    }
    const bool movePassword = RestorePassword(lines[0]);
    firstSyncDone = lines[3] != "0";
    indexAtSyncHash = lines[2];
    totalSpaceAllowedBytes = readNumber(lines, 4);
    totalSpaceUsedBytes = readNumber(lines, 5);
    lastSyncTime = readNumber(lines, 6);
    accountKnown = true;
    pendingUploads = 0;
    for (const auto& e : index.ById()) {
        if (e->type == UserFile && e->HasVariable("_loc"))
            ++pendingUploads;
    }
    if (pendingUploads != 0)
        UploadLocalFiles();
    if (movePassword)
        Save(true);
    return true;
}

bool CloudLibrary::WriteFile(const char* name, const std::string& text)
{
    // Written beside and renamed into place, so that a crash or a full disk never leaves a torn
    // file where the last good one was. Private to the user: "state" holds the password.
    const std::string file = (folder / name).str('/');
    const std::string temporary = file + ".tmp";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        SDL_Log("Cannot open file %s (%s): %d", file.c_str(), "wb", errno);
        return false;
    }
    std::FILE* out = ::fdopen(descriptor, "wb");
    if (!out) {
        ::close(descriptor);
        std::remove(temporary.c_str());
        SDL_Log("Cannot open file %s (%s): %d", file.c_str(), "wb", errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0
        && ::fsync(::fileno(out)) == 0;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), file.c_str()) != 0) {
        SDL_Log("Cannot write file %s: %d", file.c_str(), errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool CloudLibrary::Save(bool indexAndStateOnly)
{
    if (folder.empty())
        return false;
    if (!folder.mkdirp()) {
        SDL_Log("Cannot create folder %s", folder.str('/').c_str());
        return false;
    }
    const std::string indexText = index.ToString(false);
    if (!WriteFile("index", indexText))
        return false;
    if (!indexAndStateOnly && !WriteFile("index_at_sync", indexAtSync.ToString()))
        return false;
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%d\n%llu\n%llu\n%llu\n", firstSyncDone ? 1 : 0,
                  static_cast<unsigned long long>(totalSpaceAllowedBytes),
                  static_cast<unsigned long long>(totalSpaceUsedBytes), static_cast<unsigned long long>(lastSyncTime));
    const std::string state = SavedPasswordLine() + "\n" + CloudUtils::GetHexSha1(indexText) + "\n"
        + indexAtSyncHash + "\n" + numbers;
    return WriteFile("state", state);
}

void CloudLibrary::Reset(bool all)
{
    if (all) {
        index = CloudIndex();
        index.AddSpecialFolders();
        pendingUploads = 0;
    }
    indexAtSync = CloudIndex();
    indexAtSyncHash = CloudUtils::GetHexSha1(indexAtSync.ToString());
    firstSyncDone = false;
    lastSyncTime = 0;
    totalSpaceUsedBytes = 0;
    totalSpaceAllowedBytes = 0;
}

filesystem::path CloudLibrary::GetCacheEntryPath(CloudEntry* entry, bool thumbnail)
{
    if (thumbnail)
        return entry->IsLocal(true) ? thumbsFolder / entry->GetId() : cloud.GetThumbPath(entry);
    return entry->IsLocal(false) ? cacheFolder / entry->GetId() : cloud.GetFilePath(entry);
}

// ---- account ----

void CloudLibrary::SetAutoLogin(bool on)
{
    if (autoLogin != on) {
        autoLogin = on;
        cloud.SetIdentChanged();
    }
}

std::string CloudLibrary::GetUserId() const
{
    std::lock_guard lock(userIdMutex);
    return userId;
}

void CloudLibrary::SetUserId(const std::string& id)
{
    std::lock_guard lock(userIdMutex);
    userId = id;
}

bool CloudLibrary::IsUserLoggedIn() const
{
    const auto* current = stateMachine.GetCurrentState();
    return current && current != &CloudLibraryStates::disconnected && current != &CloudLibraryStates::deactivatingDevice;
}

void CloudLibrary::QueueState(StateMachine<CloudLibrary>::State* state)
{
    if (stateMachine.queuedState.load() == state) {
        stateMachine.drainStatus = StateMachine<CloudLibrary>::Idle;
        stateMachine.abort = false;
        return;
    }
    stateMachine.queuedState = state;
}

void CloudLibrary::Login()
{
    if (folder.empty()) {
        SDL_Log("An account whose e-mail cannot name a folder does not sign in");
        return;
    }
    QueueState(&CloudLibraryStates::loginState);
}

void CloudLibrary::Sync(bool save)
{
    if (!accountKnown)
        return;
    if (save)
        Save(true);
    RequestSync();
}

void CloudLibrary::RequestSync()
{
    if (!accountKnown)
        return;
    if (stateMachine.GetCurrentState() == &CloudLibraryStates::disconnected) {
        QueueState(&CloudLibraryStates::loginState);
        return;
    }
    StateMachine<CloudLibrary>::State* queued = stateMachine.queuedState.load();
    if (queued && queued->IsPreemptive())
        return;
    stateMachine.queuedState = &CloudLibraryStates::syncing;
}

void CloudLibrary::ScheduleSync()
{
    syncTimerArmed = true;
    timerDue = std::chrono::steady_clock::now() + kSyncDelay;
}

bool CloudLibrary::CancelQueuedLogin()
{
    StateMachine<CloudLibrary>::State* login = &CloudLibraryStates::loginState;
    return stateMachine.queuedState.compare_exchange_strong(login, nullptr);
}

void CloudLibrary::LogOut(bool deactivate)
{
    stateMachine.DropQueuedRequests();
    if (deactivate) {
        StateMachine<CloudLibrary>::State* queued = stateMachine.queuedState.load();
        if (!queued || !queued->IsPreemptive())
            stateMachine.queuedState = &CloudLibraryStates::deactivatingDevice;
    } else {
        QueueState(&CloudLibraryStates::disconnected);
    }
    SetAutoLogin(false);
    syncTimerArmed = false;
    uploadRetryArmed = false;
    // A signed-out account keeps no password, in the keyring or on disk: the next sign-in asks
    // for it again. A state file that did not load may still hold an old password: it is
    // rewritten as well.
    password.clear();
    ForgetKeptPassword();
    struct stat status {};
    if (accountKnown || (!folder.empty() && ::stat((folder / "state").str('/').c_str(), &status) == 0))
        Save(true);
}

// ---- main-loop turn ----

void CloudLibrary::ProcessEvents()
{
    const auto now = std::chrono::steady_clock::now();
    if (IsUserLoggedIn()) {
        // Both flags are always taken, so that neither is left for a later turn.
        const bool syncMessage = socket.PopSyncMessage();
        const bool connectionFailure = socket.PopConnectionFailure();
        if (syncMessage || connectionFailure)
            RequestSync();
        if (uploadRetryArmed && timerDue < now) {
            uploadRetryArmed = false;
            UploadLocalFilesInternal();
        }
    } else if (syncTimerArmed && timerDue < now) {
        syncTimerArmed = false;
        RequestSync();
    }
    stateMachine.ProcessEvents();
}

void CloudLibrary::onStateChanged(StateMachine<CloudLibrary>::State* previous)
{
    replyApplied = false;
    cloud.GetCloudMan().OnLibraryStateChanged(*this, previous);
}

// ---- replies ----

void CloudLibrary::StoreReply(CloudLibraryReply reply)
{
    std::lock_guard lock(replyMutex);
    pendingReply = std::make_unique<CloudLibraryReply>(std::move(reply));
}

void CloudLibrary::onResponseTaken()
{
    std::unique_ptr<CloudLibraryReply> reply;
    {
        std::lock_guard lock(replyMutex);
        reply = std::move(pendingReply);
    }
    if (!reply)
        return;
    ApplyReply(*reply);
    replyApplied = true;
}

void CloudLibrary::onResponseDiscarded()
{
    std::lock_guard lock(replyMutex);
    pendingReply.reset();
    replyApplied = false;
}

void CloudLibrary::ApplyReply(CloudLibraryReply& reply)
{
    lastResult = reply.result;
    if (reply.signedIn) {
        SetUserId(reply.userId);
        if (reply.hasToken)
            token = reply.token;
        accountKnown = true;
        KeepPassword();
        SetAutoLogin(true);
        cloud.SetDefaultLibrary(email);
        socket.Open();
    }
    if (reply.syncReply) {
        hasRemoteChanges = reply.hasRemoteChanges;
        remoteDiff = std::move(reply.remoteDiff);
    }
    if (reply.setLocalChanges)
        hasLocalChanges = reply.hasLocalChanges;
    if (reply.hasAllowed)
        totalSpaceAllowedBytes = reply.totalSpaceAllowedBytes;
    if (reply.hasUsed)
        totalSpaceUsedBytes = reply.totalSpaceUsedBytes;
    if (reply.serverError)
        ++serverErrorCount;
    if (reply.succeeded) {
        serverErrorCount = 0;
        lastSyncTime = static_cast<uint64_t>(std::time(nullptr));
    }
    if (reply.autoLoginOff)
        SetAutoLogin(false);
    if (reply.firstSyncDone) {
        firstSyncDone = true;
        Save(false);
    }
    if (reply.flushed) {
        Reset(false);
        Save(false);
    }
}
