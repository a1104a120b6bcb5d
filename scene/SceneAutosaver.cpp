#include "scene/SceneAutosaver.h"

#include <SDL.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "core/SafeFileWriter.h"
#include "scene/SceneSnapshot.h"

struct SceneAutosaver::Shared {
    mutable std::mutex mutex;
    std::condition_variable ended;
    // Per path: writes queued or running, the number of the newest one asked for (an older one
    // not begun yet is dropped for it), and whether the newest ended with its copy whole.
    std::map<std::string, int> pending;
    std::set<std::string> running;
    std::map<std::string, unsigned> newest;
    std::map<std::string, bool> whole;
    unsigned nextNumber = 0;
    bool failing = false;
};

struct SceneAutosaver::Job {
    std::string path;
    std::string replaced;
    std::shared_ptr<SceneSnapshot> snapshot;
    std::string author;
    unsigned number = 0;
};

namespace {

std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& beforeWriteHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

}  // namespace

void SceneAutosaver::setBeforeWriteForTests(std::function<void(const std::string&)> hook)
{
    std::lock_guard lock(hookMutex());
    beforeWriteHook() = std::move(hook);
}

int SceneAutosaver::writeCopy(const std::string& path, const std::string& bytes)
{
    SafeFileWriter file(path, SafeFileWriter::Access::Private);
    if (!file.isOpen())
        return file.error() != 0 ? file.error() : EIO;
    if (!file.write(bytes.data(), bytes.size()) || !file.commit())
        return file.error() != 0 ? file.error() : EIO;
    return 0;
}

SceneAutosaver::SceneAutosaver()
    : m_shared(std::make_shared<Shared>())
{
}

SceneAutosaver::~SceneAutosaver() = default;

void SceneAutosaver::write(const std::shared_ptr<Shared>& shared, const Job& job, bool last)
{
    {
        std::unique_lock lock(shared->mutex);
        // A last copy waits for a write of its path (or of the name it replaces) under way on the
        // rounds' worker: that older copy must not land after it.
        if (last)
            shared->ended.wait(lock, [&] {
                return shared->running.count(job.path) == 0
                    && (job.replaced.empty() || shared->running.count(job.replaced) == 0);
            });
        if (shared->newest[job.path] != job.number) {
            // A newer copy of the scene was asked for meanwhile: this one is not written.
            if (--shared->pending[job.path] <= 0)
                shared->pending.erase(job.path);
            shared->ended.notify_all();
            return;
        }
        shared->running.insert(job.path);
    }
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(hookMutex());
        hook = beforeWriteHook();
    }
    if (hook)
        hook(job.path);
    std::string bytes;
    int error = EIO;
    try {
        error = job.snapshot->fileBytes(false, job.author, bytes) ? writeCopy(job.path, bytes) : EIO;
    } catch (...) {
        // Whatever went wrong, the write must end here: finish() waits for every one.
        error = ENOMEM;
    }
    // The copy under the tab's former name goes only once the new one is whole: until then it is
    // the scene's recovery copy. Removed here, in turn with the writes: a write still running under
    // the old name would otherwise bring the old file back after it was removed.
    if (error == 0 && !job.replaced.empty())
        std::remove(job.replaced.c_str());
    std::lock_guard lock(shared->mutex);
    if (error != 0 && !shared->failing)
        SDL_Log("Autosave of \"%s\" failed (%s); it is tried again at every interval, and said again only once it "
                "works", job.path.c_str(), std::strerror(error));
    else if (error == 0 && shared->failing)
        SDL_Log("Autosave works again: \"%s\" was written", job.path.c_str());
    shared->failing = error != 0;
    shared->running.erase(job.path);
    if (shared->newest[job.path] == job.number)
        shared->whole[job.path] = error == 0;
    if (--shared->pending[job.path] <= 0)
        shared->pending.erase(job.path);
    shared->ended.notify_all();
}

bool SceneAutosaver::queue(const std::string& path, const std::string& replaced, std::shared_ptr<SceneSnapshot> snapshot,
                           const std::string& author)
{
    if (!snapshot || path.empty())
        return false;
    Job job { path, replaced, std::move(snapshot), author, 0 };
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->pending.count(path) != 0)
            return false;
        m_shared->pending[path] = 1;
        job.number = m_shared->newest[path] = ++m_shared->nextNumber;
        m_shared->whole[path] = false;
    }
    m_worker.add_task([shared = m_shared, job = std::move(job)] { write(shared, job, false); });
    return true;
}

void SceneAutosaver::queueLast(const std::string& path, const std::string& replaced,
                               std::shared_ptr<SceneSnapshot> snapshot, const std::string& author)
{
    if (!snapshot || path.empty())
        return;
    Job job { path, replaced, std::move(snapshot), author, 0 };
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->pending[path];
        job.number = m_shared->newest[path] = ++m_shared->nextNumber;
        m_shared->whole[path] = false;
        // A copy under the former name not begun yet is not written either: it would come back.
        if (!replaced.empty() && m_shared->newest.count(replaced) != 0)
            m_shared->newest[replaced] = ++m_shared->nextNumber;
    }
    m_lastWorker.add_task([shared = m_shared, job = std::move(job)] { write(shared, job, true); });
}

void SceneAutosaver::finish()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->ended.wait(lock, [this] { return m_shared->pending.empty(); });
}

bool SceneAutosaver::finishBy(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(m_shared->mutex);
    return m_shared->ended.wait_until(lock, until, [this] { return m_shared->pending.empty(); });
}

bool SceneAutosaver::isPending(const std::string& path) const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->pending.count(path) != 0;
}

bool SceneAutosaver::writtenWhole(const std::string& path) const
{
    std::lock_guard lock(m_shared->mutex);
    const auto found = m_shared->whole.find(path);
    return m_shared->pending.count(path) == 0 && found != m_shared->whole.end() && found->second;
}

int SceneAutosaver::pending() const
{
    std::lock_guard lock(m_shared->mutex);
    int count = 0;
    for (const auto& [path, writes] : m_shared->pending)
        count += writes;
    return count;
}

bool SceneAutosaver::failing() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->failing;
}
