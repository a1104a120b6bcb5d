#include "cloud/CloudLibrary.h"

#include <SDL_log.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/ICloudMan.h"
#include "core/CloudUtils.h"
#include "core/PrivateFiles.h"
#include "core/futils.h"
#include "core/SafeFileWriter.h"
#include "core/strutil.h"

// Held by the process that writes a library, for the library's life: the kernel drops the lock
// when that process ends, however it ends.
struct LibraryWriteLock {
    explicit LibraryWriteLock(int fd_) : fd(fd_) {}
    ~LibraryWriteLock() { ::close(fd); }
    LibraryWriteLock(const LibraryWriteLock&) = delete;
    LibraryWriteLock& operator=(const LibraryWriteLock&) = delete;
    int fd;
};

namespace {

constexpr auto kSyncDelay = std::chrono::seconds(30);

// The three files of a saved set, the pointer to the current generation and what a generation
// folder's name starts with.
constexpr const char* kSetFiles[] = { "index", "index_at_sync", "state" };
constexpr const char* kCurrentFile = "current";
constexpr const char* kGenerationPrefix = "gen-";

// The locks this process holds, by library folder: two libraries of one process naming the same
// folder (two cloud roots over one home, as tests make) share one.
std::mutex heldLocksMutex;
std::map<std::string, std::weak_ptr<LibraryWriteLock>> heldLocks;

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

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The wait before the next try after `failures` failures in a row: `first`, doubled for each
// further failure, never longer than `longest`.
std::chrono::milliseconds grownWait(std::chrono::milliseconds first, int32_t failures, std::chrono::milliseconds longest)
{
    auto wait = first;
    for (int32_t failure = 1; failure < failures && wait < longest; ++failure)
        wait *= 2;
    return std::min(wait, longest);
}

bool isGenerationName(const std::string& name)
{
    return startsWith(name, kGenerationPrefix) && name.size() > std::strlen(kGenerationPrefix)
        && filesystem::is_safe_component(name);
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A regular file its owner made read-only, or one this process may not write.
bool isReadOnlyFile(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)
        && ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0);
}

bool syncFolder(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

bool writeAll(int descriptor, const std::string& text)
{
    const char* at = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, at, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Writes a new file of a generation folder that nobody reads yet: private to the user, synced
// before the generation can become current.
bool writeNewFile(const std::string& file, const std::string& text)
{
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        SDL_Log("Cannot open file %s (%s): %d", file.c_str(), "wb", errno);
        return false;
    }
    const bool written = writeAll(descriptor, text) && ::fsync(descriptor) == 0;
    const int error = errno;
    if (::close(descriptor) != 0 || !written) {
        SDL_Log("Cannot write file %s: %d", file.c_str(), written ? errno : error);
        return false;
    }
    return true;
}

// Writes an index's lines into a new file of a generation folder, as ToString joins them but a
// block at a time: a library's text is never held whole. Its SHA-1 goes to `sha1` when given.
bool writeIndexFile(const std::string& file, const CloudIndex& index, std::string* sha1)
{
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        SDL_Log("Cannot open file %s (%s): %d", file.c_str(), "wb", errno);
        return false;
    }
    constexpr size_t kLinesPerBlock = 8192;
    CloudUtils::HexSha1Builder digest;
    std::string block;
    std::string nextId;
    bool first = true;
    bool done = false;
    bool written = true;
    while (written && !done) {
        block.clear();
        done = index.AppendLines(block, nextId, first, kLinesPerBlock, false);
        if (sha1)
            digest.add(block);
        written = writeAll(descriptor, block);
    }
    written = written && ::fsync(descriptor) == 0;
    const int error = errno;
    if (::close(descriptor) != 0 || !written) {
        SDL_Log("Cannot write file %s: %d", file.c_str(), written ? errno : error);
        return false;
    }
    if (sha1)
        *sha1 = digest.finish();
    return true;
}

// Replaces the small pointer file through a unique temporary renamed into place, private to
// the user whatever the umask.
bool replacePointer(const std::string& file, const std::string& text)
{
    std::string temporary;
    const int descriptor = safefile::createTemporaryBeside(file, O_WRONLY, temporary);
    if (descriptor < 0) {
        SDL_Log("Cannot open file %s (%s): %d", file.c_str(), "wb", errno);
        return false;
    }
    const bool written = ::fchmod(descriptor, 0600) == 0 && writeAll(descriptor, text) && ::fsync(descriptor) == 0;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), file.c_str()) != 0) {
        SDL_Log("Cannot write file %s: %d", file.c_str(), errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The entries of a folder, "." and ".." left out.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

// A shared lock on a generation folder, held while its files are read: the writer does not
// remove a set that another window is reading. A set removed before the lock was taken is
// found missing when its files are opened.
class GenerationReadLock {
public:
    explicit GenerationReadLock(const std::string& path)
        : fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW))
    {
        while (fd >= 0 && ::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    ~GenerationReadLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    GenerationReadLock(const GenerationReadLock&) = delete;
    GenerationReadLock& operator=(const GenerationReadLock&) = delete;

private:
    int fd;
};

// Removes a generation folder and its files (it holds no folders), unless another window is
// reading it: then it stays for a later save or the next start to remove. False when it stays.
bool removeGeneration(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    for (const std::string& name : folderEntries(path))
        ::unlink((path + "/" + name).c_str());
    ::rmdir(path.c_str());
    ::close(fd);
    return true;
}

// Removes every generation but the current one: sets left by killed saves, and sets that
// another window was reading when they were replaced.
void removeOtherGenerations(const std::string& folder, const std::string& current)
{
    for (const std::string& name : folderEntries(folder)) {
        const std::string path = folder + "/" + name;
        if (name != current && isGenerationName(name) && isFolder(path) && removeGeneration(path))
            SDL_Log("Removed %s, a set that is no longer current", path.c_str());
    }
}

// Removes the sets a new current one replaces: every other generation, or the files of the older
// layout when the library had no generation before it.
void removeReplacedSets(const std::string& folder, const std::string& current, bool hadGeneration)
{
    if (hadGeneration) {
        removeOtherGenerations(folder, current);
        return;
    }
    for (const char* file : kSetFiles)
        ::unlink((folder + "/" + file).c_str());
}

// What the pointer file names: the generation, or empty with `valid` false when the file
// exists but names nothing usable (then no generation folder may be taken for a leftover).
// Beside another window's writer the set named may be replaced and removed between reading the
// pointer and looking at the set: the pointer is read again as long as it names a new set.
std::string currentGeneration(const filesystem::path& folder, bool& valid, bool besideWriter = false)
{
    const std::string file = (folder / kCurrentFile).str('/');
    std::string named;
    for (int attempt = 0;; ++attempt) {
        valid = true;
        std::vector<std::string> lines;
        if (!readLines(file, lines)) {
            valid = errno == ENOENT;
            return {};
        }
        const std::string name = lines.empty() ? std::string() : lines[0];
        if (isGenerationName(name) && isFolder((folder / name).str('/')))
            return name;
        if (besideWriter && attempt < 100 && isGenerationName(name) && name != named) {
            named = name;
            continue;
        }
        SDL_Log("%s does not name a saved library", file.c_str());
        valid = false;
        return {};
    }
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
    // The folder holds the account's files: the user's alone, as are the folders in it.
    futils::makePrivateFolder(thumbsFolder.str('/'));
    futils::makePrivateFolder(cacheFolder.str('/'));
    ::chmod(folder.str('/').c_str(), 0700);
    TakeWriteLock();
}

// ---- a sync applied a part per turn ----

// Writes the two index files of a new set on its own thread, in the order the main thread hands
// it their lines, hashing what it writes, then syncs them, writes "state" and switches the
// pointer: every wait on the disk (a write held back while the disk catches up, the syncs) and
// the hashing of the text happen there. An index at sync linked from the last set has no file
// here. Without files (-1) it only hashes: a merge request's index hash is made so.
class CloudLibrary::SetFilesWriter {
public:
    // What "state" holds once the hashes of the two files written are known.
    using StateMaker = std::function<std::string(const std::string& indexHash, const std::string& atSyncHash)>;

    SetFilesWriter(int indexFile, int atSyncFile) : files { indexFile, atSyncFile }
    {
        for (auto& digest : digests)
            digest = std::make_unique<CloudUtils::HexSha1Builder>();
        thread = std::thread([this] { run(); });
    }
    ~SetFilesWriter()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
        for (int descriptor : files) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
    }
    SetFilesWriter(const SetFilesWriter&) = delete;
    SetFilesWriter& operator=(const SetFilesWriter&) = delete;

    // Lines for the file (0: index, 1: index at sync); an empty text with `restart` empties the
    // file and its hash first.
    void add(int file, std::string lines, bool restart = false)
    {
        {
            std::lock_guard lock(mutex);
            queuedBytes += lines.size();
            queue.push_back({ file, std::move(lines), restart });
        }
        wake.notify_all();
    }
    size_t queued() const
    {
        std::lock_guard lock(mutex);
        return queuedBytes;
    }
    // A text to fill with the next lines: one the writer has written out, its room kept, or a
    // new one. Lines joined into a text that grows as they come cost more than making them.
    std::string spareText()
    {
        std::string text;
        {
            std::lock_guard lock(mutex);
            if (!spare.empty()) {
                text = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (text.capacity() < kHandedBytes)
            text.reserve(kHandedBytes + kHandedBytes / 8);
        return text;
    }
    // How many bytes of lines the main thread gathers before it hands them over.
    static constexpr size_t kHandedBytes = 256u << 10;
    // After the last lines: the files synced and closed, "state" written into the set's folder,
    // the folder synced, the pointer switched to the set, then the sets it replaces removed
    // (freeing a large library's files takes the disk a while). True when the set became current.
    std::future<bool> commit(std::string folderPath, StateMaker state, std::string pointer, std::string name,
                             std::string base, bool replacesGeneration)
    {
        std::future<bool> result;
        {
            std::lock_guard lock(mutex);
            result = done.get_future();
            committing = true;
            hadGeneration = replacesGeneration;
            commitArgs = { std::move(folderPath), std::move(state), std::move(pointer), std::move(name), std::move(base) };
        }
        wake.notify_all();
        return result;
    }
    // The hash of the text handed for the file, once the commit's result is ready.
    const std::string& hash(int file) const { return hashes[file]; }
    // Whether every text handed has been hashed (and written).
    bool idle() const
    {
        std::lock_guard lock(mutex);
        return queue.empty() && !busy;
    }
    // The hash of the text handed for the file so far, once idle; without a commit.
    std::string finishHash(int file)
    {
        std::lock_guard lock(mutex);
        return digests[file]->finish();
    }

private:
    struct Lines {
        int file;
        std::string text;
        bool restart;
    };
    void run()
    {
        bool ok = true;
        for (;;) {
            Lines next;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || committing || !queue.empty(); });
                if (queue.empty() && (stopping || committing))
                    break;
                next = std::move(queue.front());
                queue.pop_front();
                queuedBytes -= next.text.size();
                busy = true;
            }
            const int descriptor = files[next.file];
            if (next.restart) {
                digests[next.file] = std::make_unique<CloudUtils::HexSha1Builder>();
                ok = ok && (descriptor < 0 || (::ftruncate(descriptor, 0) == 0 && ::lseek(descriptor, 0, SEEK_SET) == 0));
            }
            // The text is hashed even when it cannot be written: the library's hashes follow its
            // indexes whether or not the set is saved.
            digests[next.file]->add(next.text);
            if (ok && descriptor >= 0 && !writeAll(descriptor, next.text)) {
                SDL_Log("Cannot write the library's new set: %d", errno);
                ok = false;
            }
            next.text.clear();
            std::lock_guard lock(mutex);
            busy = false;
            if (spare.size() < kSpareTexts && next.text.capacity() >= kHandedBytes)
                spare.push_back(std::move(next.text));
        }
        std::unique_lock lock(mutex);
        if (!committing)
            return;
        const auto [path, state, pointer, name, base] = commitArgs;
        lock.unlock();
        for (int i = 0; i < 2; ++i)
            hashes[i] = digests[i]->finish();
        for (int& descriptor : files) {
            if (descriptor < 0)
                continue;
            ok = ::fsync(descriptor) == 0 && ok;
            ok = ::close(descriptor) == 0 && ok;
            descriptor = -1;
        }
        ok = ok && writeNewFile(path + "/state", state(hashes[0], hashes[1])) && syncFolder(path)
            && replacePointer(pointer, name + "\n");
        if (ok) {
            syncFolder(base);
            removeReplacedSets(base, name, hadGeneration);
        }
        done.set_value(ok);
    }

    int files[2];
    std::unique_ptr<CloudUtils::HexSha1Builder> digests[2];
    std::string hashes[2];
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Lines> queue;
    size_t queuedBytes { 0 };
    // A text taken from the queue is being hashed and written.
    bool busy { false };
    static constexpr size_t kSpareTexts = 4;
    std::vector<std::string> spare;
    bool stopping { false };
    bool committing { false };
    bool hadGeneration { false };
    std::tuple<std::string, StateMaker, std::string, std::string, std::string> commitArgs;
    std::promise<bool> done;
    std::thread thread;
};

// The lines a set's writer may hold before the main thread waits for it a turn.
constexpr size_t kWriterBacklog = 32u << 20;

struct CloudLibrary::SyncApply {
    enum Phase {
        // A merge request made ready: this device's changes and the working index's hash.
        LocalDiff, RequestHash,
        // A reply applied and the new set written.
        IndexChanges, AtSyncLocal, AtSyncRemote, AtSyncCopy, OpenSet, WriteIndex, WriteAtSync, Commit
    };

    Phase phase { IndexChanges };
    bool first { false };
    // The work makes a merge request ready instead of applying a reply.
    bool request { false };
    CloudIndex::DiffProgress progress;
    // The index at sync takes the remote changes apart from the working index, from where
    // `atSyncProgress` says (both took those before it together).
    bool atSyncApart { false };
    CloudIndex::DiffProgress atSyncProgress;
    std::string copyFrom;
    bool copyStarted { false };
    // Whether the working index was looked at for what the copy would leave out.
    bool copyLooked { false };
    // The index at sync was changed by this work: its file is written, not linked.
    bool atSyncChanged { false };
    // The new set: its generation folder and the writer of its files; without them (no set may
    // be written) the lines are only hashed, here.
    std::string name;
    std::string path;
    std::unique_ptr<SetFilesWriter> writer;
    // The hasher of the merge request's index lines, and whether they were all handed to it.
    std::unique_ptr<SetFilesWriter> hasher;
    bool requestLinesHanded { false };
    bool atSyncLinked { false };
    // The index at sync holds the working index's very sets: its file is a second name of the
    // new index file, written once.
    bool atSyncIsIndex { false };
    std::string nextId;
    bool firstLine { true };
    // The revisions of both indexes when the lines or the diff were begun.
    uint64_t indexRevision { 0 };
    uint64_t atSyncRevision { 0 };
    std::unique_ptr<CloudUtils::HexSha1Builder> digest;
    std::string lines;
    std::string indexHash;
    std::future<bool> committed;
    // The last step only waited (for the writer or the disk): the turn ends there.
    bool waited { false };
};

CloudLibrary::~CloudLibrary()
{
    AbandonLoad();
    AbandonSyncApply();
}

bool CloudLibrary::IsApplyingSync() const
{
    return syncApply && !syncApply->request;
}

bool CloudLibrary::IsPreparingSyncRequest() const
{
    return syncApply && syncApply->request;
}

bool CloudLibrary::IsSyncWaitingForWriter() const
{
    return syncApply && syncApply->waited;
}

bool CloudLibrary::isPreparingState()
{
    return IsApplyingSync() && ContinueSyncApply(syncTurnBudget);
}

void CloudLibrary::BeginSyncApply(bool first)
{
    AbandonSyncApply();
    syncAppliedInParts = false;
    syncApply = std::make_unique<SyncApply>();
    syncApply->first = first;
}

void CloudLibrary::BeginSyncRequest()
{
    AbandonSyncApply();
    syncAppliedInParts = false;
    localDiff.clear();
    syncApply = std::make_unique<SyncApply>();
    syncApply->request = true;
    syncApply->phase = SyncApply::LocalDiff;
    syncApply->indexRevision = index.Revision();
    syncApply->atSyncRevision = indexAtSync.Revision();
    // A small library's request goes out in this very turn.
    ContinueSyncApply(syncTurnBudget);
}

bool CloudLibrary::ContinueSyncApply(std::chrono::microseconds budget)
{
    if (!syncApply)
        return false;
    const auto due = std::chrono::steady_clock::now() + budget;
    do {
        if (StepSyncApply(false)) {
            const bool applied = !syncApply->request;
            syncApply.reset();
            syncAppliedInParts = applied;
            return false;
        }
    } while (!syncApply->waited && std::chrono::steady_clock::now() < due);
    return true;
}

void CloudLibrary::FinishSyncApply()
{
    // A request being made ready applies nothing: a save or a sign-out need not wait for it.
    if (!IsApplyingSync())
        return;
    while (!StepSyncApply(true)) {
    }
    syncApply.reset();
    syncAppliedInParts = true;
}

void CloudLibrary::AbandonSyncApply()
{
    if (!syncApply)
        return;
    SyncApply& work = *syncApply;
    // A set whose switch already started is waited for: once current, it is this library's.
    if (work.committed.valid()) {
        const bool ok = work.committed.get();
        if (!work.atSyncLinked)
            indexAtSyncHash = work.writer->hash(work.atSyncIsIndex ? 0 : 1);
        if (ok) {
            AdoptGeneration(work.name);
        } else {
            removeGeneration(work.path);
            syncSetNotSaved = true;
        }
    } else if (work.writer) {
        work.writer.reset();
        removeGeneration(work.path);
    }
    syncApply.reset();
}

void CloudLibrary::OpenSyncSet()
{
    SyncApply& work = *syncApply;
    if (!MayWriteSet())
        return;
    work.name = kGenerationPrefix + CloudUtils::GenerateUuid(8);
    work.path = (folder / work.name).str('/');
    if (::mkdir(work.path.c_str(), 0700) != 0) {
        SDL_Log("Cannot create folder %s: %d", work.path.c_str(), errno);
        return;
    }
    const std::string atSyncPath = work.path + "/index_at_sync";
    const std::string paths[2] = { work.path + "/index", atSyncPath };
    int files[2] = { -1, -1 };
    files[0] = ::open(paths[0].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (files[0] < 0)
        SDL_Log("Cannot open file %s (%s): %d", paths[0].c_str(), "wb", errno);
    // An index at sync holding the working index's sets gives its very lines: its file is a
    // second name of the index file, which any reader reads as two files of the same bytes.
    // Otherwise one this work left as the last set saved it is linked from that set, as a save
    // of the index and state links it: the same bytes, neither made nor written again.
    work.atSyncIsIndex = files[0] >= 0 && indexAtSync.SharesEntriesWith(index)
        && ::link(paths[0].c_str(), atSyncPath.c_str()) == 0;
    work.atSyncLinked = !work.atSyncIsIndex && files[0] >= 0 && !work.atSyncChanged && !savedAtSyncHash.empty()
        && savedAtSyncHash == indexAtSyncHash && ::link(SavedFilePath("index_at_sync").str('/').c_str(), atSyncPath.c_str()) == 0;
    if (files[0] >= 0 && !work.atSyncIsIndex && !work.atSyncLinked) {
        files[1] = ::open(paths[1].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (files[1] < 0)
            SDL_Log("Cannot open file %s (%s): %d", paths[1].c_str(), "wb", errno);
    }
    if (files[0] >= 0 && (files[1] >= 0 || work.atSyncLinked || work.atSyncIsIndex)) {
        work.writer = std::make_unique<SetFilesWriter>(files[0], files[1]);
        return;
    }
    for (int descriptor : files) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    work.atSyncLinked = false;
    work.atSyncIsIndex = false;
    removeGeneration(work.path);
}

bool CloudLibrary::StepSyncApply(bool wait)
{
    SyncApply& work = *syncApply;
    work.waited = false;
    const size_t chunk = std::max<size_t>(syncApplyChunk, 1);
    // A writer (or hasher) far behind is waited for a turn rather than given more lines.
    const auto behind = [&](const std::unique_ptr<SetFilesWriter>& thread) {
        if (wait || !thread || thread->queued() < kWriterBacklog)
            return false;
        work.waited = true;
        return true;
    };
    const auto writerBehind = [&] { return behind(work.writer); };
    // Lines go to the writer, which hashes them, a few hundred kilobytes at a time (the last
    // ones of a file at once); without one they are hashed here.
    const auto hand = [&](int file, bool last) {
        if (!last && work.lines.size() < SetFilesWriter::kHandedBytes)
            return;
        if (work.writer) {
            work.writer->add(file, std::move(work.lines));
            work.lines = work.writer->spareText();
        } else {
            work.digest->add(work.lines);
            work.lines.clear();
        }
    };
    // Either index changed since the request's work began (the user went on working, a load
    // was taken): the diff and the hash start again, so that they tell of one moment.
    const auto requestRestarted = [&] {
        if (index.Revision() == work.indexRevision && indexAtSync.Revision() == work.atSyncRevision)
            return false;
        localDiff.clear();
        work.nextId.clear();
        work.hasher.reset();
        work.lines.clear();
        work.phase = SyncApply::LocalDiff;
        work.indexRevision = index.Revision();
        work.atSyncRevision = indexAtSync.Revision();
        return true;
    };
    switch (work.phase) {
    case SyncApply::LocalDiff:
        if (requestRestarted())
            return false;
        if (!CloudIndex::ComputeDiffPart(indexAtSync, index, localDiff, work.nextId, chunk))
            return false;
        // The lines are hashed on a thread of their own, as a set's writer hashes them.
        work.hasher = std::make_unique<SetFilesWriter>(-1, -1);
        work.lines = work.hasher->spareText();
        work.requestLinesHanded = false;
        work.firstLine = true;
        work.phase = SyncApply::RequestHash;
        return false;
    case SyncApply::RequestHash: {
        if (requestRestarted() || behind(work.hasher))
            return false;
        if (!work.requestLinesHanded) {
            const bool done = index.AppendLines(work.lines, work.nextId, work.firstLine, chunk, true);
            if (done || work.lines.size() >= SetFilesWriter::kHandedBytes) {
                work.hasher->add(0, std::move(work.lines));
                work.lines = work.hasher->spareText();
            }
            work.requestLinesHanded = done;
            if (!done)
                return false;
        }
        if (!work.hasher->idle()) {
            work.waited = true;
            return false;
        }
        const std::string hash = work.hasher->finishHash(0);
        work.hasher.reset();
        hasLocalChanges = !localDiff.empty();
        CloudLibraryStates::syncing.PostRequest(*this, hash);
        return true;
    }
    case SyncApply::IndexChanges: {
        // After a merge that sent nothing, an index at sync holding the working index's very
        // sets takes the same changes: both take them at once, in those sets, rather than the
        // index copying them first (a million-entry pair in one turn) and the index at sync
        // taking each change again. Once the user's work has parted the two (an edit between two
        // parts), each goes on by itself from where both were.
        const bool together = !work.first && !work.atSyncApart && localDiff.empty() && indexAtSync.SharesEntriesWith(index);
        if (!work.first && !together && !work.atSyncApart) {
            work.atSyncApart = true;
            work.atSyncProgress = work.progress;
        }
        const bool done = together ? index.ApplyDiffPartWith(indexAtSync, remoteDiff, work.progress, chunk)
                                   : index.ApplyDiffPart(remoteDiff, work.progress, chunk);
        if (!done)
            return false;
        work.progress = {};
        if (!work.first && !work.atSyncApart) {
            work.atSyncChanged = work.atSyncChanged || !remoteDiff.empty();
            work.phase = SyncApply::OpenSet;
        } else if (!work.first) {
            work.phase = SyncApply::AtSyncLocal;
        } else if (lastSyncWasProbe) {
            // A check after an unsure merge agrees on nothing by itself.
            return true;
        } else {
            work.phase = !hasRemoteChanges && !hasLocalChanges ? SyncApply::AtSyncCopy : SyncApply::OpenSet;
        }
        return false;
    }
    case SyncApply::AtSyncLocal:
    case SyncApply::AtSyncRemote: {
        CloudDiff& changes = work.phase == SyncApply::AtSyncLocal ? localDiff : remoteDiff;
        work.atSyncChanged = work.atSyncChanged || !changes.empty();
        if (!indexAtSync.ApplyDiffPart(changes, work.progress, chunk))
            return false;
        // The remote changes go on from where the index at sync parted from the index.
        work.progress = work.phase == SyncApply::AtSyncLocal ? work.atSyncProgress : CloudIndex::DiffProgress {};
        work.phase = work.phase == SyncApply::AtSyncLocal ? SyncApply::AtSyncRemote : SyncApply::OpenSet;
        return false;
    }
    case SyncApply::AtSyncCopy:
        work.atSyncChanged = true;
        // A working index with nothing of this device's alone (no file waiting for its upload,
        // none hidden by its new version) is what the copy would make: the index at sync takes
        // its sets instead of a second pair, and its file is the index's own. Looked at a part
        // at a time, from the start again when the index changes meanwhile.
        if (!work.copyLooked) {
            if (!work.copyStarted || index.Revision() != work.indexRevision) {
                work.copyFrom.clear();
                work.copyStarted = true;
                work.indexRevision = index.Revision();
            }
            bool whole = false;
            if (!index.HoldsOnlyServerEntriesPart(work.copyFrom, whole, chunk))
                return false;
            work.copyLooked = true;
            work.copyFrom.clear();
            work.copyStarted = false;
            if (whole) {
                indexAtSync = index;
                work.phase = SyncApply::OpenSet;
            }
            return false;
        }
        if (indexAtSync.InitWithNonLocalEntriesPart(index, work.copyFrom, work.copyStarted, chunk))
            work.phase = SyncApply::OpenSet;
        return false;
    case SyncApply::OpenSet:
        OpenSyncSet();
        work.digest = std::make_unique<CloudUtils::HexSha1Builder>();
        work.nextId.clear();
        work.firstLine = true;
        work.indexRevision = index.Revision();
        if (work.writer)
            work.lines = work.writer->spareText();
        // Without a set to write, only the index at sync's hash is wanted; a linked index at
        // sync keeps its hash.
        work.phase = work.writer ? SyncApply::WriteIndex : SyncApply::WriteAtSync;
        return false;
    case SyncApply::WriteIndex: {
        if (writerBehind())
            return false;
        // The working index may change between the parts (the user goes on working): its
        // file is started again, so that the set never holds a mixture of two moments. An
        // index at sync that was the same file no longer is: the set is made again.
        if (index.Revision() != work.indexRevision) {
            work.lines.clear();
            if (work.atSyncIsIndex) {
                work.writer.reset();
                removeGeneration(work.path);
                work.atSyncIsIndex = false;
                work.phase = SyncApply::OpenSet;
                return false;
            }
            work.nextId.clear();
            work.firstLine = true;
            work.indexRevision = index.Revision();
            work.writer->add(0, std::string(), true);
        }
        const bool done = index.AppendLines(work.lines, work.nextId, work.firstLine, chunk, false);
        hand(0, done);
        if (!done)
            return false;
        work.nextId.clear();
        work.firstLine = true;
        work.phase = SyncApply::WriteAtSync;
        return false;
    }
    case SyncApply::WriteAtSync: {
        if (writerBehind())
            return false;
        const bool written = work.atSyncLinked || work.atSyncIsIndex;
        const bool done = written || indexAtSync.AppendLines(work.lines, work.nextId, work.firstLine, chunk, false);
        if (!written)
            hand(1, done);
        if (!done)
            return false;
        if (!work.writer) {
            // No set could be opened (the reason is logged): the library in memory holds the sync,
            // the last saved set stays as it was.
            indexAtSyncHash = work.digest->finish();
            SDL_Log("The library of %s cannot save its new set", typedEmail.c_str());
            syncSetNotSaved = true;
            return true;
        }
        // "state" is made on the writer once it has hashed both files.
        const std::string head = StateHead();
        const std::string numbers = StateNumbers();
        const std::string linkedHash = work.atSyncLinked ? indexAtSyncHash : std::string();
        const bool atSyncIsIndex = work.atSyncIsIndex;
        work.committed = work.writer->commit(
            work.path,
            [head, numbers, linkedHash, atSyncIsIndex](const std::string& indexHash, const std::string& atSyncHash) {
                const std::string& second = atSyncIsIndex ? indexHash : linkedHash.empty() ? atSyncHash : linkedHash;
                return head + indexHash + "\n" + second + "\n" + numbers;
            },
            (folder / kCurrentFile).str('/'), work.name, folder.str('/'), !generation.empty());
        work.phase = SyncApply::Commit;
        return false;
    }
    case SyncApply::Commit:
        if (!wait && work.committed.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            work.waited = true;
            return false;
        }
        const bool ok = work.committed.get();
        if (!work.atSyncLinked)
            indexAtSyncHash = work.writer->hash(work.atSyncIsIndex ? 0 : 1);
        work.writer.reset();
        if (ok) {
            AdoptGeneration(work.name);
        } else {
            SDL_Log("Cannot write the library's new set in %s", work.path.c_str());
            removeGeneration(work.path);
            syncSetNotSaved = true;
        }
        return true;
    }
    return true;
}

bool CloudLibrary::TakeWriteLock()
{
    if (writeLock)
        return true;
    const std::string key = folder.str('/');
    std::lock_guard guard(heldLocksMutex);
    std::weak_ptr<LibraryWriteLock>& slot = heldLocks[key];
    writeLock = slot.lock();
    if (writeLock) {
        openElsewhere = false;
        return true;
    }
    const std::string lockPath = (folder / "lock").str('/');
    int descriptor = -1;
    // A window removing its copy unlinks the lock file while it still holds it: a lock taken on
    // the file it had opened just before is a lock on nothing, so the file is opened again until
    // the locked file is the one the folder names.
    for (int attempt = 0; descriptor < 0; ++attempt) {
        // A removed copy took its folder along: the folder is the user's alone when made again.
        futils::makePrivateFolder(folder.str('/'));
        descriptor = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0) {
            SDL_Log("Cannot open the lock of the library %s: %d", typedEmail.c_str(), errno);
            return false;
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor);
            openElsewhere = error == EWOULDBLOCK;
            SDL_Log(openElsewhere ? "The library of %s is open in another window: it is only read here"
                                  : "Cannot lock the library %s", typedEmail.c_str());
            return false;
        }
        struct stat held {};
        struct stat named {};
        const bool same = ::fstat(descriptor, &held) == 0 && ::stat(lockPath.c_str(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        if (!same) {
            ::close(descriptor);
            descriptor = -1;
            if (attempt >= 8) {
                SDL_Log("Cannot lock the library %s: its lock file keeps being replaced", typedEmail.c_str());
                return false;
            }
        }
    }
    writeLock = std::make_shared<LibraryWriteLock>(descriptor);
    slot = writeLock;
    openElsewhere = false;
    return true;
}

void CloudLibrary::ReleaseWriteLock()
{
    std::lock_guard guard(heldLocksMutex);
    writeLock.reset();
}

void CloudLibrary::SweepLeftovers()
{
    if (!writeLock)
        return;
    const std::string base = folder.str('/');
    bool valid = true;
    const std::string current = currentGeneration(folder, valid);
    if (valid)
        removeOtherGenerations(base, current);
    for (const char* name : kSetFiles) {
        // The fixed temporaries of earlier versions, and a set of the older layout that a
        // generation has replaced (a kill came between the switch and their removal).
        ::unlink((base + "/" + name + ".tmp").c_str());
        if (!current.empty())
            ::unlink((base + "/" + name).c_str());
    }
    safefile::removeStaleTemporaries((folder / kCurrentFile).str('/'));
    // New copies of user files whose save was killed before the index named them.
    for (const filesystem::path& copies : { cacheFolder, thumbsFolder }) {
        for (const std::string& name : folderEntries(copies.str('/'))) {
            if (startsWith(name, kPendingCopyPrefix))
                ::unlink((copies / name).str('/').c_str());
        }
    }
}

// ---- files ----

struct CloudLibrary::SavedSet {
    std::string generation;
    CloudIndex index;
    CloudIndex indexAtSync;
    std::vector<std::string> stateLines;
    int32_t pendingUploads { 0 };
    // The user files saved here and not yet uploaded, by id (see LocalSaveIds).
    std::set<std::string> localSaves;
    // Whether any set was tried: a failed read may have left part of one behind.
    bool tried { false };
};

struct CloudLibrary::PendingLoad {
    std::atomic<bool> stop { false };
    SavedSet set;
    bool read { false };
    std::future<void> done;
};

CloudLibrary::LoadPlace CloudLibrary::loadPlace() const
{
    return LoadPlace { folder, typedEmail, openElsewhere, writeLock != nullptr, nullptr };
}

bool CloudLibrary::Load()
{
    if (folder.empty())
        return false;
    FinishLoad();
    SweepLeftovers();
    SavedSet set;
    const bool read = ReadSavedSet(loadPlace(), set);
    return TakeSavedSet(set, read);
}

void CloudLibrary::BeginLoad(uint64_t backgroundBytes)
{
    if (folder.empty() || loading)
        return;
    SweepLeftovers();
    // A small set is read at once: a worker costs more than the read.
    bool valid = true;
    const std::string current = currentGeneration(folder, valid, openElsewhere);
    struct stat status {};
    const std::string indexFile = (current.empty() ? folder / "index" : folder / current / "index").str('/');
    if (valid && (::stat(indexFile.c_str(), &status) != 0 || static_cast<uint64_t>(status.st_size) < backgroundBytes)) {
        SavedSet set;
        const bool read = ReadSavedSet(loadPlace(), set);
        TakeSavedSet(set, read);
        return;
    }
    loading = std::make_unique<PendingLoad>();
    LoadPlace place = loadPlace();
    place.stop = &loading->stop;
    PendingLoad* pending = loading.get();
    SDL_Log("The library of %s is read on a worker", typedEmail.c_str());
    try {
        pending->done = std::async(std::launch::async, [place, pending] {
            pending->read = ReadSavedSet(place, pending->set);
            // What a failed read left goes here, not in a turn of the main thread.
            if (!pending->read) {
                pending->set.index = CloudIndex();
                pending->set.indexAtSync = CloudIndex();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the set is read now, as a small one is.
        loading.reset();
        SavedSet set;
        const bool read = ReadSavedSet(loadPlace(), set);
        TakeSavedSet(set, read);
    }
}

bool CloudLibrary::FinishLoad()
{
    if (!loading)
        return true;
    std::unique_ptr<PendingLoad> pending = std::move(loading);
    pending->done.get();
    const bool read = TakeSavedSet(pending->set, pending->read);
    cloud.GetCloudMan().OnLibraryLoaded(*this);
    return read;
}

void CloudLibrary::AbandonLoad()
{
    if (!loading)
        return;
    loading->stop = true;
    loading->done.wait();
    loading.reset();
}

bool CloudLibrary::ReadSavedSet(const LoadPlace& place, SavedSet& set)
{
    const filesystem::path& folder = place.folder;
    bool valid = true;
    std::string used = currentGeneration(folder, valid, place.openElsewhere);
    // A failed read may leave part of a set behind: each further read starts from nothing.
    const auto loadFrom = [&](const std::string& name) {
        if (set.tried) {
            set.index = CloudIndex();
            set.indexAtSync = CloudIndex();
            set.stateLines.clear();
        }
        set.tried = true;
        return ReadSetFrom(place, name, set);
    };
    const auto stopped = [&] { return place.stop && place.stop->load(); };
    if (!valid) {
        // The pointer was damaged from outside: the newest set whose hashes agree is taken.
        std::vector<std::pair<long long, std::string>> candidates;
        for (const std::string& name : folderEntries(folder.str('/'))) {
            struct stat status {};
            if (isGenerationName(name) && ::stat((folder / name).str('/').c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                candidates.emplace_back(static_cast<long long>(status.st_mtime), name);
        }
        std::sort(candidates.rbegin(), candidates.rend());
        for (const auto& candidate : candidates) {
            if (stopped())
                return false;
            if (loadFrom(candidate.second)) {
                SDL_Log("The library of %s was read from its newest whole set", place.typedEmail.c_str());
                return true;
            }
        }
    }
    // Beside another window's writer, the set named may be removed between reading its name and
    // locking it for the read: the new current set is read instead. Each retry follows a whole
    // save of the writer, which a read lock taken in time always outlasts.
    for (int attempt = 0;; ++attempt) {
        if (stopped())
            return false;
        if (loadFrom(used))
            return true;
        if (!place.openElsewhere || attempt == 100)
            return false;
        const std::string now = currentGeneration(folder, valid, true);
        if (now == used)
            return false;
        used = now;
    }
}

bool CloudLibrary::ReadSetFrom(const LoadPlace& place, const std::string& generationName, SavedSet& set)
{
    const filesystem::path& folder = place.folder;
    const filesystem::path from = generationName.empty() ? folder : folder / generationName;
    // The set's files stay while they are read, whatever another window's writer does.
    std::optional<GenerationReadLock> readLock(std::in_place, from.str('/'));
    const auto readIndex = [&](const char* name, CloudIndex& into, bool markReplaced, const CloudIndex* shareWith,
                               CloudUtils::HexSha1Builder* bytesDigest) {
        const std::string file = (from / name).str('/');
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            SDL_Log("Cannot open file %s", file.c_str());
            return false;
        }
        if (!into.Deserialize(in, markReplaced, shareWith, place.stop, bytesDigest)) {
            // A read given up as the library closes says nothing about the file.
            if (place.stop && place.stop->load())
                return false;
            SDL_Log("Cannot load index %s", place.typedEmail.c_str());
            // Kept beside for a person to look at: the next save replaces the original. Only
            // the process that writes the library moves it.
            const std::string backup = (folder / name).str('/') + ".bad";
            if (place.keepsBadFiles && std::rename(file.c_str(), backup.c_str()) == 0)
                SDL_Log("The unreadable index was kept as %s", backup.c_str());
            return false;
        }
        return true;
    };
    // The index at sync mostly holds what the working index holds: those entries are shared.
    // The index's bytes are hashed as they are read: a file as the save wrote it has the hash of
    // its state, and its lines need not be joined again to show it.
    CloudUtils::HexSha1Builder indexBytes;
    if (!readIndex("index", set.index, true, nullptr, &indexBytes)
        || !readIndex("index_at_sync", set.indexAtSync, false, &set.index, nullptr))
        return false;
    const std::string stateFile = (from / "state").str('/');
    std::vector<std::string>& lines = set.stateLines;
    if (!readLines(stateFile, lines)) {
        SDL_Log("Cannot open file %s", stateFile.c_str());
        return false;
    }
    // Everything is read: the set may go once it is replaced.
    readLock.reset();
    // Indexes that share their sets give the same lines: their text is hashed once. A file
    // written otherwise (by hand, with blank lines) is hashed as the index gives its lines.
    const std::string bytesSha1 = indexBytes.finish();
    const std::string indexSha1 = lines.size() > 1 && bytesSha1 == lines[1] ? bytesSha1 : set.index.Sha1(false);
    if (lines.size() < 4 || lines[1] != indexSha1
        || lines[2] != (set.indexAtSync.SharesEntriesWith(set.index) ? indexSha1 : set.indexAtSync.Sha1(false))) {
        SDL_Log("Cannot load indexes");
        return false;
    }
    set.generation = generationName;
    set.pendingUploads = 0;
    set.localSaves.clear();
    for (const auto& e : set.index.ById()) {
        if (e->type == UserFile && e->HasVariable("_loc")) {
            ++set.pendingUploads;
            set.localSaves.insert(e->GetId());
        }
    }
    return true;
}

bool CloudLibrary::TakeSavedSet(SavedSet& set, bool read)
{
    if (!read) {
        // Indexes that do not match their state are not this library's: none of it stays.
        if (set.tried)
            Reset(true);
        return false;
    }
    index = set.index;
    indexAtSync = set.indexAtSync;
    const std::vector<std::string>& lines = set.stateLines;
    const bool movePassword = RestorePassword(lines[0]);
    firstSyncDone = lines[3] != "0";
    indexAtSyncHash = lines[2];
    totalSpaceAllowedBytes = readNumber(lines, 4);
    totalSpaceUsedBytes = readNumber(lines, 5);
    lastSyncTime = readNumber(lines, 6);
    resyncNeeded = lines.size() > 7 && lines[7] == "1";
    accountKnown = true;
    generation = set.generation;
    savedAtSyncHash = lines[2];
    pendingUploads = set.pendingUploads;
    localSaves = std::move(set.localSaves);
    heldCacheValid = false;
    // Another window sends this library's unsent files: this one would move their copies.
    if (pendingUploads != 0 && !openElsewhere)
        UploadLocalFiles();
    if (movePassword)
        Save(true);
    return true;
}

filesystem::path CloudLibrary::SavedFilePath(const char* name) const
{
    return generation.empty() ? folder / name : folder / generation / name;
}

bool CloudLibrary::MayWriteSet()
{
    if (folder.empty())
        return false;
    if (openElsewhere) {
        SDL_Log("The library of %s is open in another window: it is not saved here", typedEmail.c_str());
        return false;
    }
    if (!folder.mkdirp()) {
        SDL_Log("Cannot create folder %s", folder.str('/').c_str());
        return false;
    }
    if (!TakeWriteLock())
        return false;
    // A set its owner made read-only is not replaced, as no other writer replaces such a file.
    for (const char* name : kSetFiles) {
        const std::string file = SavedFilePath(name).str('/');
        if (isReadOnlyFile(file)) {
            SDL_Log("%s is read-only: it is not replaced", file.c_str());
            return false;
        }
    }
    return true;
}

bool CloudLibrary::Save(bool indexAndStateOnly)
{
    // A set still being read is taken first: a save now would replace it with an empty one.
    FinishLoad();
    // A sync still being applied a part per turn is finished first: the set written here then
    // holds it, and no two sets are made at once.
    if (syncApply)
        FinishSyncApply();
    if (!MayWriteSet())
        return false;
    const std::string name = kGenerationPrefix + CloudUtils::GenerateUuid(8);
    const std::string nextPath = (folder / name).str('/');
    // The one step that makes the new set the library's: until the pointer names it, it is not there.
    if (!WriteGeneration(name, indexAndStateOnly))
        return false;
    if (!replacePointer((folder / kCurrentFile).str('/'), name + "\n")) {
        removeGeneration(nextPath);
        return false;
    }
    syncFolder(folder.str('/'));
    AdoptGeneration(name);
    return true;
}

void CloudLibrary::AdoptGeneration(const std::string& name)
{
    // After a set's writer this finds nothing left to remove.
    removeReplacedSets(folder.str('/'), name, !generation.empty());
    generation = name;
    savedAtSyncHash = indexAtSyncHash;
    // A whole set holds everything the library holds, also what a sync not saved before agreed.
    syncSetNotSaved = false;
    notSavedCount = 0;
}

void CloudLibrary::SaveSyncedSet()
{
    if (!Save(false))
        syncSetNotSaved = true;
}

StateMachine<CloudLibrary>::State* CloudLibrary::stateAfterExit(StateMachine<CloudLibrary>::State* next)
{
    if (next != &CloudLibraryStates::synced || !syncSetNotSaved)
        return next;
    lastResult = kResultNotSaved;
    // Nothing else may come to write the set for a long time (no edit, no change elsewhere): the
    // library tries by itself once the disk may have room again.
    ++notSavedCount;
    ArmSaveRetry();
    SDL_Log("The library of %s is not saved on this computer: its sync is not called synchronised; "
            "it is tried again in %lld s",
            typedEmail.c_str(),
            static_cast<long long>(std::chrono::ceil<std::chrono::seconds>(retryDue - std::chrono::steady_clock::now()).count()));
    return &CloudLibraryStates::syncFailed;
}

std::string CloudLibrary::StateNumbers() const
{
    // An eighth line, which earlier versions do not read, keeps a pending check after an unsure
    // merge across a restart.
    char numbers[112];
    std::snprintf(numbers, sizeof numbers, "%d\n%llu\n%llu\n%llu\n%s", firstSyncDone ? 1 : 0,
                  static_cast<unsigned long long>(totalSpaceAllowedBytes),
                  static_cast<unsigned long long>(totalSpaceUsedBytes), static_cast<unsigned long long>(lastSyncTime),
                  resyncNeeded ? "1\n" : "");
    return numbers;
}

std::string CloudLibrary::StateText(const std::string& indexHash) const
{
    return StateHead() + indexHash + "\n" + indexAtSyncHash + "\n" + StateNumbers();
}

bool CloudLibrary::WriteGeneration(const std::string& name, bool indexAndStateOnly)
{
    const filesystem::path next = folder / name;
    const std::string nextPath = next.str('/');
    if (name.size() == std::strlen(kGenerationPrefix) || ::mkdir(nextPath.c_str(), 0700) != 0) {
        SDL_Log("Cannot create folder %s: %d", nextPath.c_str(), errno);
        return false;
    }
    std::string indexHash;
    if (!writeIndexFile((next / "index").str('/'), index, &indexHash)) {
        removeGeneration(nextPath);
        return false;
    }
    // An index at sync holding the working index's sets has its lines: its file is a second name
    // of the index file. One unchanged since the last set is linked from it. Neither is written
    // again.
    const std::string atSyncFile = (next / "index_at_sync").str('/');
    const bool unchanged = indexAndStateOnly && !savedAtSyncHash.empty() && savedAtSyncHash == indexAtSyncHash;
    const bool linked = (indexAtSync.SharesEntriesWith(index) && ::link((next / "index").str('/').c_str(), atSyncFile.c_str()) == 0)
        || (unchanged && ::link(SavedFilePath("index_at_sync").str('/').c_str(), atSyncFile.c_str()) == 0);
    if (!linked && !writeIndexFile((next / "index_at_sync").str('/'), indexAtSync, nullptr)) {
        removeGeneration(nextPath);
        return false;
    }
    const std::string state = StateText(indexHash);
    if (!writeNewFile((next / "state").str('/'), state) || !syncFolder(nextPath)) {
        removeGeneration(nextPath);
        return false;
    }
    return true;
}

void CloudLibrary::Reset(bool all)
{
    // A request being made ready begins again by itself on the indexes as they are now.
    if (IsApplyingSync())
        AbandonSyncApply();
    if (all) {
        index = CloudIndex();
        index.AddSpecialFolders();
        pendingUploads = 0;
        localSaves.clear();
        heldCacheValid = false;
    }
    indexAtSync = CloudIndex();
    indexAtSyncHash = indexAtSync.Sha1(false);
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

bool CloudLibrary::Login()
{
    if (folder.empty()) {
        SDL_Log("An account whose e-mail cannot name a folder does not sign in");
        return false;
    }
    if (openElsewhere) {
        // The other window may have closed since: then this one takes the library over, as
        // that window left it.
        if (!TakeWriteLock()) {
            SDL_Log("The library of %s is open in another window: it does not sign in here", typedEmail.c_str());
            return false;
        }
        Load();
    }
    QueueState(&CloudLibraryStates::loginState);
    return true;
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
    if (!accountKnown || openElsewhere)
        return;
    if (stateMachine.GetCurrentState() == &CloudLibraryStates::disconnected) {
        QueueState(&CloudLibraryStates::loginState);
        return;
    }
    StateMachine<CloudLibrary>::State* queued = stateMachine.queuedState.load();
    if (queued && queued->IsPreemptive())
        return;
    // After a transient failure the service is left alone until the armed retry: a push
    // message, an edit or a finished upload meanwhile waits for it, as the retry syncs them all.
    // A retry of a set that could not be saved holds nothing back: the service is well.
    if (retryArmed && !retryForSave)
        return;
    // An account whose first sync failed tries that again; an unsure merge is sent again.
    stateMachine.queuedState = !firstSyncDone ? &CloudLibraryStates::firstSyncing : &CloudLibraryStates::syncing;
}

void CloudLibrary::ArmRetry()
{
    // 5 s, 10 s, 20 s... up to five minutes: a service that is down is not pressed.
    retryArmed = true;
    retryForSave = false;
    retryDue = std::chrono::steady_clock::now() + grownWait(firstRetryWait, serverErrorCount, kLongestRetryWait);
}

void CloudLibrary::ArmSaveRetry()
{
    // 30 s, 1 min, 2 min... up to a quarter of an hour: each try writes the whole set until the
    // disk refuses it, and a full disk mostly stays full until its user frees some of it.
    retryArmed = true;
    retryForSave = true;
    retryDue = std::chrono::steady_clock::now() + grownWait(firstSaveRetryWait, notSavedCount, kLongestSaveRetryWait);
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
    FinishLoad();
    if (openElsewhere) {
        // Never signed in here: a deactivation would sign the other window's device out.
        SDL_Log("The library of %s is open in another window: it is signed out there", typedEmail.c_str());
        return;
    }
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
    retryArmed = false;
    notSavedCount = 0;
    // A signed-out account keeps no password, in the keyring or on disk: the next sign-in asks
    // for it again. A state file that did not load may still hold an old password: it is
    // rewritten as well.
    password.clear();
    ForgetKeptPassword();
    struct stat status {};
    if ((accountKnown || (!folder.empty() && ::stat(SavedFilePath("state").str('/').c_str(), &status) == 0))
        && !Save(true)) {
        // Signed out all the same; what this computer changed since its last saved set is told
        // lost here, as a save that fails is.
        SDL_Log("The library of %s could not be saved at its sign-out", typedEmail.c_str());
        cloud.GetCloudMan().OnLibrarySetNotSaved(*this);
    }
}

// ---- main-loop turn ----

void CloudLibrary::ProcessEvents()
{
    // Nothing of the library runs before its saved set is taken: a sign-in or sync now would
    // start from an empty index.
    if (loading) {
        if (loading->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        FinishLoad();
    }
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
        if (retryArmed && retryDue < now) {
            retryArmed = false;
            if (retryForSave)
                SDL_Log("The library of %s syncs again to save its set", typedEmail.c_str());
            RequestSync();
        }
        // A state queued to take over from the syncing one (a sign-out) comes first: no request
        // is posted behind the drain that makes way for it.
        const StateMachine<CloudLibrary>::State* queued = stateMachine.queuedState.load();
        if (IsPreparingSyncRequest() && (!queued || !queued->IsPreemptive()))
            ContinueSyncApply(syncTurnBudget);
    } else if (syncTimerArmed && timerDue < now) {
        syncTimerArmed = false;
        RequestSync();
    }
    stateMachine.ProcessEvents();
}

void CloudLibrary::StopThreads()
{
    AbandonLoad();
    stateMachine.Shutdown();
    socket.Stop();
}

void CloudLibrary::onStateChanged(StateMachine<CloudLibrary>::State* previous)
{
    replyApplied = false;
    // A merge request still being made ready is not sent once its syncing state is left.
    if (IsPreparingSyncRequest())
        AbandonSyncApply();
    cloud.GetCloudMan().OnLibraryStateChanged(*this, previous);
}

// ---- replies ----

void CloudLibrary::StoreReply(CloudLibraryReply reply)
{
    // The states parse their reply on this worker just before: its cause goes along.
    reply.timedOut = stateMachine.replyTimedOut();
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
    // A succeeded sync's changes are applied and saved a part per turn before its next state,
    // as is the set of a first-form exchange that leads to a merge (it keeps the first sync done).
    const auto* current = stateMachine.GetCurrentState();
    const bool first = current == &CloudLibraryStates::firstSyncing;
    if (reply->syncReply && (reply->succeeded || (first && reply->firstSyncDone))
        && (current == &CloudLibraryStates::syncing || first))
        BeginSyncApply(first);
    else if (reply->firstSyncDone)
        Save(false);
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
    lastResultTimedOut = reply.timedOut;
    if (reply.signedIn) {
        SetUserId(reply.userId);
        if (reply.hasToken)
            token = reply.token;
        accountKnown = true;
        KeepPassword();
        SetAutoLogin(true);
        cloud.SetDefaultLibrary(email);
        // Named in "ident" now, not only when this window closes: a second window started
        // meanwhile opens this account's library (read-only while this one holds it) at once.
        if (!cloud.Save(false))
            SDL_Log("Cannot name the account %s in the identity file", typedEmail.c_str());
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
    if (reply.transientFailure) {
        // The library stays as it is and tries again later; a merge that may have reached the
        // server is checked before the next one, also after a restart.
        ++serverErrorCount;
        if (reply.mergeUnsure && !resyncNeeded) {
            resyncNeeded = true;
            Save(true);
        }
        ArmRetry();
    }
    if (reply.syncReply)
        lastSyncWasProbe = reply.probe;
    if (reply.resyncSettled) {
        resyncNeeded = false;
        Save(true);
    }
    if (reply.mergeSettled)
        resyncNeeded = false;
    if (reply.succeeded) {
        serverErrorCount = 0;
        retryArmed = false;
        lastSyncTime = static_cast<uint64_t>(std::time(nullptr));
    }
    if (reply.autoLoginOff)
        SetAutoLogin(false);
    // The first-form exchange's set is written a part per turn when the reply is taken (see
    // onResponseTaken): the first sync's save goes with that of its exit.
    if (reply.firstSyncDone)
        firstSyncDone = true;
    if (reply.flushed) {
        // The server forgot what this device held; the next first sync sends the whole working
        // index as additions and receives everything the server has.
        resyncNeeded = false;
        Reset(false);
        Save(false);
    }
}
