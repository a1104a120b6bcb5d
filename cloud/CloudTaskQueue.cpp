#include "cloud/CloudTaskQueue.h"

#include <chrono>
#include <utility>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"

// ---- the heap -------------------------------------------------------------------------------

void CloudPriorityQueue::push(std::unique_ptr<CloudTask> task)
{
    heap.push_back(std::move(task));
    siftUp(heap.size() - 1);
}

std::unique_ptr<CloudTask> CloudPriorityQueue::pop_top()
{
    if (heap.empty())
        return nullptr;
    std::swap(heap.front(), heap.back());
    siftDown(0, heap.size() - 1);
    std::unique_ptr<CloudTask> top = std::move(heap.back());
    heap.pop_back();
    return top;
}

void CloudPriorityQueue::rebuild()
{
    for (size_t at = heap.size() / 2; at-- > 0;)
        siftDown(at, heap.size());
}

void CloudPriorityQueue::siftUp(size_t at)
{
    while (at > 0) {
        const size_t parent = (at - 1) / 2;
        if (heap[parent]->priority <= heap[at]->priority)
            return;
        std::swap(heap[parent], heap[at]);
        at = parent;
    }
}

void CloudPriorityQueue::siftDown(size_t at, size_t count)
{
    for (;;) {
        const size_t left = 2 * at + 1;
        if (left >= count)
            return;
        size_t child = left;
        if (left + 1 < count && heap[left + 1]->priority < heap[left]->priority)
            child = left + 1;
        if (heap[child]->priority > heap[at]->priority)
            return;
        std::swap(heap[child], heap[at]);
        at = child;
    }
}

// ---- the queue ------------------------------------------------------------------------------

CloudTaskQueue::CloudTaskQueue(int workerCount_) : workerCount(workerCount_)
{
    progressSlots.resize(static_cast<size_t>(workerCount));
}

void CloudTaskQueue::startWorkers()
{
    // The workers start with the first task: a cloud root that never transfers anything (a
    // quick run, a reader of its files) starts no thread.
    std::lock_guard guard(workersMutex);
    if (started || stop)
        return;
    try {
        for (int index = workerCount - 1; index >= 0; --index)
            add_worker(index);
    } catch (...) {
        // A joinable thread destroyed unjoined ends the process: stop the ones started so far.
        {
            std::lock_guard lock(taskMutex);
            stop = true;
        }
        wakeUp.notify_all();
        for (auto& worker : workers)
            worker.join();
        workers.clear();
        throw;
    }
    started = true;
}

CloudTaskQueue::~CloudTaskQueue()
{
    Shutdown();
    // What is left goes without any callback: the results of the tasks that never ran, the
    // slots and their tasks.
}

void CloudTaskQueue::Shutdown()
{
    // The stop comes first: a worker whose task ends at the abort below must find it raised, or
    // it would start the next queued task.
    {
        std::lock_guard lock(taskMutex);
        stop = true;
    }
    wakeUp.notify_all();
    {
        std::lock_guard lock(progressMutex);
        for (const auto& slot : progressSlots) {
            if (slot && slot->task)
                slot->task->abort = true;
        }
    }
    std::vector<std::thread> running;
    {
        std::lock_guard guard(workersMutex);
        running.swap(workers);
    }
    for (auto& worker : running) {
        if (worker.joinable())
            worker.join();
    }
}

void CloudTaskQueue::add_worker(int index)
{
    workers.emplace_back([this, index] { workerLoop(index); });
}

void CloudTaskQueue::add_task(CloudTask* task)
{
    std::unique_ptr<CloudTask> owned(task);
    if (!started)
        startWorkers();
    {
        std::lock_guard lock(taskMutex);
        heap.push(std::move(owned));
    }
    wakeUp.notify_one();
}

void CloudTaskQueue::add_task_group(const std::shared_ptr<CloudTaskGroup>& group, CloudTaskResult* previous)
{
    if (!group || (!previous && group->running))
        return;
    CloudTask* next = group->GetNextTask(previous);
    if (!next) {
        group->running = false;
        return;
    }
    group->running = true;
    next->group = group;
    add_task(next);
}

void CloudTaskQueue::reorder_tasks()
{
    std::lock_guard lock(taskMutex);
    bool changed = false;
    for (auto& task : heap.tasks())
        changed = task->UpdatePriority() || changed;
    if (changed)
        heap.rebuild();
}

size_t CloudTaskQueue::queuedCount()
{
    std::lock_guard lock(taskMutex);
    return heap.size();
}

int CloudTaskQueue::taskProgressFunction(void* context, long long downloadTotal, long long downloadNow,
                                         long long uploadTotal, long long uploadNow)
{
    auto* task = static_cast<CloudTask*>(context);
    const int index = task->workerIndex;
    CloudTaskQueue& queue = task->cloud()->GetTaskQueue();
    if (index >= 0 && static_cast<size_t>(index) < queue.progressSlots.size()) {
        // Only this worker replaces its own slot, so it stays in place while the task runs.
        CloudTaskProgress* slot = queue.progressSlots[static_cast<size_t>(index)].get();
        if (slot && slot->task.get() == task) {
            slot->downloadTotal = downloadTotal;
            slot->downloadNow = downloadNow;
            slot->uploadTotal = uploadTotal;
            slot->uploadNow = uploadNow;
            ++slot->updates;
        }
    }
    return task->abort ? 1 : 0;
}

void CloudTaskQueue::workerLoop(int index)
{
    for (;;) {
        std::shared_ptr<CloudTask> task;
        {
            std::unique_lock lock(taskMutex);
            if (heap.empty()) {
                if (stop)
                    return;
                // Sleeps until a task is queued or the queue stops; both are changed under the lock
                // and then signalled, so no wake is missed and an idle worker costs nothing.
                wakeUp.wait(lock, [this] { return stop || !heap.empty(); });
                continue;
            }
            task = heap.pop_top();
        }
        task->workerIndex = index;
        auto slot = std::make_unique<CloudTaskProgress>();
        slot->task = task;
        {
            std::lock_guard lock(progressMutex);
            std::unique_ptr<CloudTaskProgress> previous = std::move(progressSlots[static_cast<size_t>(index)]);
            // Progress the main thread has not passed on yet is still delivered once.
            if (previous && previous->task && previous->reported < previous->updates)
                retiredSlots.push_back(std::move(previous));
            progressSlots[static_cast<size_t>(index)] = std::move(slot);
        }
        const int code = stop ? CloudTask::kAborted : task->Execute();
        {
            std::lock_guard lock(progressMutex);
            if (progressSlots[static_cast<size_t>(index)])
                progressSlots[static_cast<size_t>(index)]->finished = true;
        }
        if (code == CloudTask::kHandedOn)
            continue;
        std::unique_ptr<CloudTaskResult> result = std::move(task->result);
        if (!result)
            result = std::make_unique<CloudTaskResult>(task->library, task->jobType);
        result->error = code;
        result->entry = task->entry;
        result->group = task->group;
        std::lock_guard lock(resultsMutex);
        results.push_back(std::move(result));
    }
}

bool CloudTaskQueue::IsUploadAwaitingReply(const CloudLibrary& library)
{
    if (!progressMutex.try_lock())
        return uploadAwaitingReply;
    std::lock_guard lock(progressMutex, std::adopt_lock);
    uploadAwaitingReply = false;
    for (const auto& slot : progressSlots) {
        if (!slot || !slot->task || slot->finished || &slot->task->library != &library)
            continue;
        const CloudJobType type = slot->task->jobType;
        if ((type == CloudJobUploadFile || type == CloudJobUploadThumbnail) && slot->uploadTotal > 0
            && slot->uploadNow >= slot->uploadTotal)
            uploadAwaitingReply = true;
    }
    return uploadAwaitingReply;
}

void CloudTaskQueue::ProcessEvents(Cloud* cloud)
{
    ICloudMan& cloudMan = cloud->GetCloudMan();
    if (progressMutex.try_lock()) {
        std::lock_guard lock(progressMutex, std::adopt_lock);
        for (const auto& slot : progressSlots) {
            if (!slot || slot->reported >= slot->updates)
                continue;
            slot->reported = slot->updates;
            // A transfer that has received nothing yet has nothing to show.
            if (slot->downloadNow != 0 || slot->downloadTotal != 0)
                cloudMan.OnTransferProgress(*slot);
        }
        for (const auto& slot : retiredSlots)
            cloudMan.OnTransferProgress(*slot);
        retiredSlots.clear();
    }

    if (!resultsMutex.try_lock())
        return;
    std::lock_guard lock(resultsMutex, std::adopt_lock);
    for (const auto& result : results) {
        switch (result->jobType) {
        case CloudJobDownload:
        case CloudJobDownloadKeepData:
            if (result->entry) {
                result->entry->SetFlag(DownloadRequested, false);
                result->entry->SetFlag(DownloadWanted, false);
                // Only a file that arrived counts as downloaded: a failed download leaves the
                // entry to be fetched again, never taken as on this computer.
                if (result->error == CloudTask::kDone)
                    result->entry->SetFlag(Downloaded, true);
            }
            result->library.onDownloadCompleted(result.get());
            break;
        case CloudJobUploadFile:
        case CloudJobUploadThumbnail:
            result->library.onUploadCompleted(result.get());
            break;
        case CloudJobThumbnail:
            if (result->entry)
                result->entry->SetFlag(ThumbnailRequested, false);
            result->library.onThumbnailCompleted(result.get());
            break;
        case CloudJobThumbnailList:
            result->library.onThumbnailCompleted(result.get());
            break;
        default:
            break;
        }
        cloudMan.OnTaskCompleted(result.get());
        if (std::shared_ptr<CloudTaskGroup> group = result->group.lock())
            add_task_group(group, result.get());
    }
    results.clear();
}
