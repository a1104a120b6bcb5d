#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cloud/CloudTask.h"

// A binary min-heap of owned tasks keyed by CloudTask::priority (the smallest number on top).
// Equal priorities leave in whatever order the heap yields.
class CloudPriorityQueue {
public:
    void push(std::unique_ptr<CloudTask> task);
    std::unique_ptr<CloudTask> pop_top();
    // Restores the heap order after the keys changed.
    void rebuild();
    bool empty() const { return heap.empty(); }
    size_t size() const { return heap.size(); }
    std::vector<std::unique_ptr<CloudTask>>& tasks() { return heap; }

private:
    void siftUp(size_t at);
    void siftDown(size_t at, size_t count);

    std::vector<std::unique_ptr<CloudTask>> heap;
};

// One worker's current (or last) task with its latest transfer numbers. The worker writes the
// numbers from inside the transfer's progress callback; the main thread reads them under the
// queue's progress lock and passes them on when `updates` moved past `reported`.
struct CloudTaskProgress {
    std::shared_ptr<CloudTask> task;
    std::atomic<int64_t> updates { 0 };
    int64_t reported { 0 };  // main thread only
    std::atomic<int64_t> downloadTotal { 0 };
    std::atomic<int64_t> downloadNow { 0 };
    std::atomic<int64_t> uploadTotal { 0 };
    std::atomic<int64_t> uploadNow { 0 };
    // Raised by the worker once the task's Execute has returned.
    std::atomic<bool> finished { false };
    // Not used by the queue: the receiver of the progress may keep its own estimate here.
    int64_t expectedSize { 0 };
};

// Runs the cloud service's background transfers on a fixed set of workers, the smallest priority
// number first, and hands results and transfer progress back to the main thread, which only ever
// try-locks what the workers share with it. Lock order: results, then tasks; progress alone.
class CloudTaskQueue {
public:
    explicit CloudTaskQueue(int workerCount);
    // Shuts down (below) and frees what is left without any callback. Main thread.
    ~CloudTaskQueue();
    CloudTaskQueue(const CloudTaskQueue&) = delete;
    CloudTaskQueue& operator=(const CloudTaskQueue&) = delete;

    // Takes ownership; queued with the task's current priority. Any thread.
    void add_task(CloudTask* task);
    // Asks the group for its next task: on start (`previous` null; nothing when it is already
    // running) and after each delivered result of the group.
    void add_task_group(const std::shared_ptr<CloudTaskGroup>& group, CloudTaskResult* previous);
    // Lets every queued task recompute its priority and re-sorts the heap when one changed.
    void reorder_tasks();
    // The transfer-progress hook of a task's web-API request (context: the task); non-zero aborts.
    static int taskProgressFunction(void* context, long long downloadTotal, long long downloadNow,
                                    long long uploadTotal, long long uploadNow);
    // The main thread's turn: progress first, then results, each only when its lock is free.
    void ProcessEvents(Cloud* cloud);

    // Aborts the running transfers, turns every queued task into an undelivered -15 result
    // without running it and joins the workers. The queue stays reachable meanwhile: a running
    // task may still report progress or queue a follow-up. Main thread; a second call does nothing.
    void Shutdown();

    // How many tasks wait in the heap (for tests and diagnostics).
    size_t queuedCount();
    // Whether a running upload of the library has sent every byte of its request and now waits
    // for the server's answer. Main thread; while the progress lock is busy, the last answer.
    bool IsUploadAwaitingReply(const CloudLibrary& library);

private:
    void add_worker(int index);
    void workerLoop(int index);
    void startWorkers();

    const int workerCount;
    // The workers, started with the first task; the mutex guards the list, not the tasks.
    std::mutex workersMutex;
    std::atomic<bool> started { false };
    std::vector<std::thread> workers;
    std::atomic<bool> stop { false };
    std::mutex taskMutex;
    std::condition_variable wakeUp;
    CloudPriorityQueue heap;
    std::mutex resultsMutex;
    std::list<std::unique_ptr<CloudTaskResult>> results;
    std::vector<std::unique_ptr<CloudTaskProgress>> progressSlots;
    std::list<std::unique_ptr<CloudTaskProgress>> retiredSlots;
    std::mutex progressMutex;
    bool uploadAwaitingReply { false };  // main thread only
};
