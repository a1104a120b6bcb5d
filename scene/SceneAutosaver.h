#pragma once

#include <chrono>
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

    // Queues the write of `snapshot` to `path`, first removing `replaced` (the copy under a
    // former tab name) when it is not empty. False, with nothing queued, while an earlier write to
    // the same path has not ended: that round skips the scene rather than pile up copies.
    bool queue(const std::string& path, const std::string& replaced, std::shared_ptr<SceneSnapshot> snapshot,
               const std::string& author);
    // Waits until every queued write has ended (a quit that keeps the autosaves).
    void finish();
    // The same, but no later than `until`; false when writes were still under way then.
    bool finishBy(std::chrono::steady_clock::time_point until);
    // A write to path is queued or running.
    bool isPending(const std::string& path) const;
    // Queued or running writes.
    int pending() const;
    // The latest write failed.
    bool failing() const;

    // Writes one recovery copy: through a temporary file renamed into place, so a full disk never
    // leaves a cut copy where a whole one was, and readable by the user alone, as every design
    // kept in the user's data folder is. The error number on failure, else 0.
    static int writeCopy(const std::string& path, const std::string& bytes);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    // Declared last: destroyed first, so its worker is joined while the shared state still lives.
    WorkersPool<void> m_worker { 1 };
};
