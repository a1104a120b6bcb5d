#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/WorkersPool.h"

class SceneSnapshot;

// Writes the recovery copies of scenes (the autosaves) on a worker of its own, one after another
// in the order they were asked for, so that putting a big scene into bytes and writing it never
// holds up the window. It is silent work: no progress, no dialog. A failure (a full disk, a
// folder that cannot be written) is logged once when it starts and once when writing works
// again, not at every round.
class SceneAutosaver {
public:
    SceneAutosaver();
    // Lets a running write end and drops those not begun (at a normal exit the autosaves are
    // removed anyway).
    ~SceneAutosaver();
    SceneAutosaver(const SceneAutosaver&) = delete;
    SceneAutosaver& operator=(const SceneAutosaver&) = delete;

    // Queues the write of `snapshot` to `path`; `replaced` (the copy under a former tab name),
    // when not empty, goes once the new copy is whole, never before. False, with nothing queued,
    // while an earlier write to the same path has not ended: that round skips the scene rather
    // than pile up copies.
    bool queue(const std::string& path, const std::string& replaced, std::shared_ptr<SceneSnapshot> snapshot,
               const std::string& author);
    // The same for the last copies of a run that ends: they are written on a worker of their own,
    // in the order queued, so a big copy the rounds are still writing cannot hold them up. A copy
    // of the same path waiting in the rounds' queue is dropped for this newer one; one being
    // written is let end first, so the newest copy is the one that stays.
    void queueLast(const std::string& path, const std::string& replaced, std::shared_ptr<SceneSnapshot> snapshot,
                   const std::string& author);
    // Waits until every queued write has ended (a quit that keeps the autosaves).
    void finish();
    // The same, but no later than `until`; false when writes were still under way then.
    bool finishBy(std::chrono::steady_clock::time_point until);
    // A write to path is queued or running.
    bool isPending(const std::string& path) const;
    // The last write asked for to path has ended with the copy whole on disk.
    bool writtenWhole(const std::string& path) const;
    // Queued or running writes.
    int pending() const;
    // The latest write failed.
    bool failing() const;

    // Writes one recovery copy: through a temporary file renamed into place, so a full disk never
    // leaves a cut copy where a whole one was, and readable by the user alone, as every design
    // kept in the user's data folder is. The error number on failure, else 0.
    static int writeCopy(const std::string& path, const std::string& bytes);
    // Called on the worker with the path of each copy before it is written: tests hold a write
    // there to stand for a copy that takes long.
    static void setBeforeWriteForTests(std::function<void(const std::string&)> hook);

private:
    struct Shared;
    struct Job;
    static void write(const std::shared_ptr<Shared>& shared, const Job& job, bool last);
    std::shared_ptr<Shared> m_shared;
    // Declared last: destroyed first, so their workers are joined while the shared state still
    // lives. The rounds' writes, then the last copies of a run that ends.
    WorkersPool<void> m_worker { 1 };
    WorkersPool<void> m_lastWorker { 1 };
};
