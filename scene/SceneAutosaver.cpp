#include "scene/SceneAutosaver.h"

#include <SDL.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "core/SafeFileWriter.h"
#include "scene/SceneSnapshot.h"

struct SceneAutosaver::Shared {
    mutable std::mutex mutex;
    std::condition_variable ended;
    std::set<std::string> pending;  // paths of writes queued or running
    bool failing = false;
};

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

bool SceneAutosaver::queue(const std::string& path, const std::string& replaced, std::shared_ptr<SceneSnapshot> snapshot,
                           const std::string& author)
{
    if (!snapshot || path.empty())
        return false;
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->pending.insert(path).second)
            return false;
    }
    m_worker.add_task([shared = m_shared, path, replaced, snapshot = std::move(snapshot), author] {
        // Removed here, in turn with the writes: a write still running under the old name would
        // otherwise bring the old file back after it was removed.
        if (!replaced.empty())
            std::remove(replaced.c_str());
        std::string bytes;
        int error = EIO;
        try {
            error = snapshot->fileBytes(false, author, bytes) ? writeCopy(path, bytes) : EIO;
        } catch (...) {
            // Whatever went wrong, the write must end here: finish() waits for every one.
            error = ENOMEM;
        }
        std::lock_guard lock(shared->mutex);
        if (error != 0 && !shared->failing)
            SDL_Log("Autosave of \"%s\" failed (%s); it is tried again at every interval, and said again only once it "
                    "works", path.c_str(), std::strerror(error));
        else if (error == 0 && shared->failing)
            SDL_Log("Autosave works again: \"%s\" was written", path.c_str());
        shared->failing = error != 0;
        shared->pending.erase(path);
        shared->ended.notify_all();
    });
    return true;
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

int SceneAutosaver::pending() const
{
    std::lock_guard lock(m_shared->mutex);
    return static_cast<int>(m_shared->pending.size());
}

bool SceneAutosaver::failing() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->failing;
}
