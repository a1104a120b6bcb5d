// The cloud task queue: priorities and re-sorting, results and progress handed to the main
// thread, task chains, and a shutdown that aborts running transfers and drops queued tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudTask.h"
#include "cloud/CloudTaskQueue.h"
#include "cloud/ICloudMan.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// A gate a task waits at until the test opens it.
class Gate {
public:
    // The flag is set under the same mutex the waiter holds while testing it, so an opening can't
    // slip in between the waiter's test and its sleep. Opening a gate twice does no harm.
    void open()
    {
        std::lock_guard lock(mutex);
        opened = true;
        changed.notify_all();
    }
    // Also ends when the task is aborted, so a failed test still shuts down.
    void wait(const CloudTask& task)
    {
        std::unique_lock lock(mutex);
        // Setting a task's abort flag does not notify this condition variable, so the wait wakes
        // every 5 ms to look at it. With a predicate, wait_for returns the predicate's value:
        // false means only that the 5 ms ran out, and the loop goes round again.
        while (!changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return opened || task.abort; }))
            ;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex and never set back, so a task that arrives after the opening passes
    // straight through.
    bool opened { false };
};

// What the tasks of one test share: the order they ran in and how many are alive.
struct Journal {
    // Guards only the list of names. The two counters are atomics, so tests can poll them without
    // taking the lock.
    std::mutex mutex;
    std::vector<std::string> ran;
    std::atomic<int> started { 0 };
    // Raised by the constructor of a task and lowered by its destructor. Zero after shutdown
    // therefore means that queued tasks were deleted as well, not just forgotten.
    std::atomic<int> alive { 0 };

    void record(const std::string& name)
    {
        std::lock_guard lock(mutex);
        ran.push_back(name);
    }
    // Returns a copy made under the lock, so a test can walk through it while workers go on
    // appending.
    std::vector<std::string> order()
    {
        std::lock_guard lock(mutex);
        return ran;
    }
};

// A task whose behaviour the test gives: its name, its priority once re-sorted and its work.
class ScriptedTask : public CloudTask {
public:
    // The work may be left out, and the task then ends at once with kDone. The job type matters
    // only to tests that look at it in the delivered result.
    ScriptedTask(CloudLibrary& library, Journal& journal_, std::string name_, int wantedPriority_ = 0,
                 std::function<int(ScriptedTask&)> work_ = nullptr, CloudJobType type = CloudJobFonts)
        : CloudTask(library, type), journal(journal_), name(std::move(name_)), wantedPriority(wantedPriority_),
          work(std::move(work_))
    {
        ++journal.alive;
    }
    ~ScriptedTask() override { --journal.alive; }

    int Execute() override
    {
        // Counted before the name is recorded and before the work runs, so a task held at a gate
        // already counts as started. A test that sees the counter rise can't yet rely on the name
        // being in the list.
        ++journal.started;
        journal.record(name);
        return work ? work(*this) : kDone;
    }
    // A task added after a re-sort is expected to count as 0 until the next one, whatever this
    // returns. That difference is what the two reorder tests measure.
    int GetPriority() const override { return wantedPriority; }

    Journal& journal;
    std::string name;
    int wantedPriority;
    std::function<int(ScriptedTask&)> work;
};

// Plain values copied out of a result during the callback, so no test has to keep the result or
// its entry alive.
struct Delivered {
    int error;
    CloudJobType jobType;
    std::string entryId;
};

// The task pointer is kept for identity only. The task may be finished by the time a test compares
// it, so it must not be dereferenced.
struct Reported {
    const CloudTask* task;
    int64_t downloadTotal, downloadNow, uploadTotal, uploadNow;
};

// The vectors have no lock. Tests read them between calls of ProcessEvents, which relies on both
// callbacks running inside that call on the test's own thread.
class TaskQueueRecordingCloudMan : public ICloudMan {
public:
    void OnTaskCompleted(CloudTaskResult* result) override
    {
        // A result need not have an entry; it is then stored with an empty id.
        delivered.push_back({ result->error, result->jobType, result->entry ? result->entry->GetId() : "" });
    }
    void OnTransferProgress(CloudTaskProgress& progress) override
    {
        reported.push_back({ progress.task.get(), progress.downloadTotal, progress.downloadNow, progress.uploadTotal,
                             progress.uploadNow });
    }

    std::vector<Delivered> delivered;
    std::vector<Reported> reported;
};

class CloudTaskQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud = std::make_unique<Cloud>(filesystem::path(shared.path()), cloudMan);
        library = cloud->AddLibrary("queue@example.com", 0);
    }

    // Pumps the main thread's turn until the condition holds (or a generous limit passes).
    bool pumpUntil(const std::function<bool()>& done)
    {
        // The condition is tested before the clock and before the first turn, so one that already
        // holds pumps nothing. On a timeout the caller gets false, and the ASSERT around the call
        // ends the test.
        const auto limit = Clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (Clock::now() > limit)
                return false;
            cloud->ProcessEvents();
            std::this_thread::yield();
        }
        return true;
    }

    // Occupies every worker with a task that waits at its own gate; returns the gates.
    std::vector<std::shared_ptr<Gate>> occupyWorkers(int count = 4)
    {
        // The default of 4 has to match the number of workers in the queue. With fewer blockers,
        // the remaining workers stay free for the tasks a test adds next.
        std::vector<std::shared_ptr<Gate>> gates;
        for (int i = 0; i < count; ++i) {
            auto gate = std::make_shared<Gate>();
            gates.push_back(gate);
            // The closure holds its own shared pointer to the gate, so the gate lives as long as
            // the task does, even if the test drops the returned vector.
            cloud->AddTask(new ScriptedTask(*library, journal, "blocker", 0, [gate](ScriptedTask& task) {
                gate->wait(task);
                return CloudTask::kDone;
            }));
        }
        const auto limit = Clock::now() + std::chrono::seconds(60);
        // Compares with the total of started tasks, so this works only as the first thing a test
        // queues. It processes no events and also returns when time runs out; tests that depend on
        // full occupation check the counter themselves.
        while (journal.started < count && Clock::now() < limit)
            std::this_thread::yield();
        return gates;
    }

    std::vector<std::string> ranAfterBlockers()
    {
        // Blockers start in no particular order among themselves, so they are left out and only
        // the tasks under test are compared.
        std::vector<std::string> out;
        for (const auto& name : journal.order()) {
            if (name != "blocker")
                out.push_back(name);
        }
        return out;
    }

    // Members are destroyed in reverse order: the library and the cloud go first, while the
    // journal, the recording object and the folder still exist. Running tasks use the journal
    // until the cloud is gone, so it must stay declared above the cloud.
    t3dtest::TempDir shared;
    TaskQueueRecordingCloudMan cloudMan;
    Journal journal;
    std::unique_ptr<Cloud> cloud;
    std::shared_ptr<CloudLibrary> library;
};

TEST_F(CloudTaskQueueTest, withNothingQueuedTheTurnCallsNothing)
{
    for (int turn = 0; turn < 50; ++turn)
        cloud->ProcessEvents();
    EXPECT_TRUE(cloudMan.delivered.empty());
    EXPECT_TRUE(cloudMan.reported.empty());
}

TEST_F(CloudTaskQueueTest, aTaskAddedAfterTheReorderRunsBeforeTheReprioritisedOnes)
{
    auto gates = occupyWorkers();
    // A worker still idle here would take "thirty" as soon as it was added, before the re-sort,
    // and the order checked below would mean nothing.
    ASSERT_EQ(journal.started, 4);
    cloud->AddTask(new ScriptedTask(*library, journal, "thirty", 30));
    cloud->AddTask(new ScriptedTask(*library, journal, "ten", 10));
    cloud->AddTask(new ScriptedTask(*library, journal, "twenty", 20));
    // Gives the three waiting tasks their own numbers, 30, 10 and 20. "late" comes in afterwards
    // with 0, so the expected order is 0, 10, 20, 30.
    cloud->GetTaskQueue().reorder_tasks();
    // Still 0 until the next reorder: it leaves ahead of every re-sorted task.
    cloud->AddTask(new ScriptedTask(*library, journal, "late", 40));
    // The four blockers have left the queue for their workers, so only the waiting tasks are
    // counted.
    EXPECT_EQ(cloud->GetTaskQueue().queuedCount(), 4u);

    // One worker free: it takes the queued tasks one at a time, smallest number first.
    gates[0]->open();
    // Five results are the one released blocker and the four queued tasks. The other three
    // blockers still hold their workers, so a single worker ran all four and the order is exact.
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() == 5; }));
    EXPECT_EQ(ranAfterBlockers(), (std::vector<std::string> { "late", "ten", "twenty", "thirty" }));
    for (size_t i = 1; i < gates.size(); ++i)
        gates[i]->open();
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() == 8; }));
}

TEST_F(CloudTaskQueueTest, aSecondReorderGivesTheLateTaskItsOwnPriority)
{
    auto gates = occupyWorkers();
    cloud->AddTask(new ScriptedTask(*library, journal, "ten", 10));
    cloud->GetTaskQueue().reorder_tasks();
    cloud->AddTask(new ScriptedTask(*library, journal, "forty", 40));
    // Without this second call "forty" would still count as 0 and run before "ten". With it the
    // two compare as 10 and 40.
    cloud->GetTaskQueue().reorder_tasks();
    gates[0]->open();
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() == 3; }));
    EXPECT_EQ(ranAfterBlockers(), (std::vector<std::string> { "ten", "forty" }));
    // The first gate is opened a second time here, which changes nothing. The remaining blockers
    // are not waited for; destroying the cloud ends them.
    for (auto& gate : gates)
        gate->open();
}

TEST_F(CloudTaskQueueTest, resultsCarryTheirCodesAndClearTheThumbnailRequest)
{
    std::shared_ptr<CloudEntry> entry(CloudEntry::CreateEntry("12345", false));
    // Set by hand, as no library call asked for this thumbnail. The check at the end shows that
    // delivering the result clears it even when the task failed.
    entry->SetFlag(ThumbnailRequested, true);
    auto* thumbnail = new ScriptedTask(*library, journal, "thumb", 0, [](ScriptedTask&) { return CloudTask::kNotDecodable; },
                                       CloudJobThumbnail);
    thumbnail->entry = entry;
    cloud->AddTask(thumbnail);
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() == 1; }));
    EXPECT_EQ(cloudMan.delivered[0].error, CloudTask::kNotDecodable);
    EXPECT_EQ(cloudMan.delivered[0].jobType, CloudJobThumbnail);
    EXPECT_EQ(cloudMan.delivered[0].entryId, "12345");
    EXPECT_FALSE(entry->HasFlag(ThumbnailRequested));
}

// A chain of two steps whose first step hands its work to a follow-up task.
class TwoStepGroup : public CloudTaskGroup {
public:
    TwoStepGroup(CloudLibrary& library_, Journal& journal_) : library(library_), journal(journal_) {}

    CloudTask* GetNextTask(CloudTaskResult* previous) override
    {
        // Counts the calls, which also serves as the step number: call 1 has no previous result
        // and gives "first", call 2 gives "second", and call 3 returns null, which ends the chain.
        ++asked;
        if (!previous) {
            return new ScriptedTask(library, journal, "first", 0, [this](ScriptedTask& task) {
                auto* followUp = new ScriptedTask(library, journal, "follow-up");
                // The follow-up takes over the group, so its result is the one that makes the
                // queue ask for the next step. Without this line the chain would stop after
                // "follow-up".
                followUp->group = task.group;
                task.cloud()->AddTask(followUp);
                // Tells the queue that another task now carries the work: no result is delivered
                // and the group is not advanced for this task.
                return CloudTask::kHandedOn;
            });
        }
        if (asked == 2)
            return new ScriptedTask(library, journal, "second");
        return nullptr;
    }

    CloudLibrary& library;
    Journal& journal;
    int asked { 0 };
};

TEST_F(CloudTaskQueueTest, aHandedOnTaskMakesNoResultAndItsFollowUpAdvancesTheGroup)
{
    auto group = std::make_shared<TwoStepGroup>(*library, journal);
    cloud->AddTaskGroup(group);
    // Started while running: not asked again.
    cloud->AddTaskGroup(group);
    // No event has been processed yet, so the one call was made by AddTaskGroup itself. A second
    // start that was not ignored would make this 2.
    EXPECT_EQ(group->asked, 1);
    EXPECT_TRUE(group->running);
    // The chain counts as running until the third call returns null, so by then both results have
    // been delivered and the totals below are final.
    ASSERT_TRUE(pumpUntil([&] { return !group->running; }));
    EXPECT_EQ(journal.order(), (std::vector<std::string> { "first", "follow-up", "second" }));
    // The follow-up and the second step report; the first step does not.
    EXPECT_EQ(cloudMan.delivered.size(), 2u);
    EXPECT_EQ(group->asked, 3);
}

TEST_F(CloudTaskQueueTest, aGroupItsOwnerReleasedIsNotAskedAgain)
{
    auto group = std::make_shared<TwoStepGroup>(*library, journal);
    cloud->AddTaskGroup(group);
    std::weak_ptr<TwoStepGroup> watch = group;
    // Drops the test's only strong reference. The weak one can expire only if neither the queue
    // nor a task keeps the group alive.
    group.reset();
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() == 1; }));
    // Extra turns give a wrongly queued "second" the chance to show up before the journal is
    // compared.
    for (int turn = 0; turn < 20; ++turn)
        cloud->ProcessEvents();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(journal.order(), (std::vector<std::string> { "first", "follow-up" }));
}

TEST_F(CloudTaskQueueTest, progressIsPassedOnOnlyWhenSomethingWasReceived)
{
    auto gates = occupyWorkers(3);
    Gate downloading, uploading;
    // Says that a task has handed in its numbers. The upload causes no callback the test could
    // wait for, so without this counter its silence would prove nothing.
    std::atomic<int> reporting { 0 };
    auto* download = new ScriptedTask(*library, journal, "download", 0, [&](ScriptedTask& task) {
        // The numbers are download total, download so far, upload total and upload so far. The
        // task then waits at its gate, so this report is seen while the task is still running.
        CloudTaskQueue::taskProgressFunction(&task, 1000, 250, 0, 0);
        ++reporting;
        downloading.wait(task);
        return CloudTask::kDone;
    });
    cloud->AddTask(download);
    ASSERT_TRUE(pumpUntil([&] { return !cloudMan.reported.empty(); }));
    ASSERT_EQ(cloudMan.reported.size(), 1u);
    EXPECT_EQ(cloudMan.reported[0].task, download);
    EXPECT_EQ(cloudMan.reported[0].downloadTotal, 1000);
    EXPECT_EQ(cloudMan.reported[0].downloadNow, 250);
    // Nothing new: not passed on again.
    for (int turn = 0; turn < 20; ++turn)
        cloud->ProcessEvents();
    EXPECT_EQ(cloudMan.reported.size(), 1u);
    downloading.open();
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() == 1; }));

    // Upload numbers alone are marked as seen and not passed on.
    auto* upload = new ScriptedTask(*library, journal, "upload", 0, [&](ScriptedTask& task) {
        CloudTaskQueue::taskProgressFunction(&task, 0, 0, 5000, 100);
        ++reporting;
        uploading.wait(task);
        return CloudTask::kDone;
    });
    cloud->AddTask(upload);
    ASSERT_TRUE(pumpUntil([&] { return reporting == 2; }));
    for (int turn = 0; turn < 20; ++turn)
        cloud->ProcessEvents();
    EXPECT_EQ(cloudMan.reported.size(), 1u);
    uploading.open();
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() == 2; }));
    for (auto& gate : gates)
        gate->open();
}

TEST_F(CloudTaskQueueTest, progressOfAFinishedTaskIsPassedOnOnceAfterItsWorkerMovedOn)
{
    // Three workers held: the fourth runs both tasks, one after the other, while the main
    // thread looks away.
    auto gates = occupyWorkers(3);
    Gate second;
    auto* first = new ScriptedTask(*library, journal, "first", 0, [](ScriptedTask& task) {
        // All four numbers are zero, and the report is still expected to come through once, unlike
        // the upload-only one in the previous test.
        CloudTaskQueue::taskProgressFunction(&task, 0, 0, 0, 0);
        return CloudTask::kDone;
    });
    cloud->AddTask(first);
    cloud->AddTask(new ScriptedTask(*library, journal, "second", 0, [&](ScriptedTask& task) {
        second.wait(task);
        return CloudTask::kDone;
    }));
    const auto limit = Clock::now() + std::chrono::seconds(60);
    // Five starts are three blockers, "first" and "second". One worker runs the last two in turn,
    // so the start of "second" proves "first" has ended. No event is processed meanwhile, so its
    // progress is still waiting.
    while (journal.started < 5 && Clock::now() < limit)
        std::this_thread::yield();
    ASSERT_EQ(journal.started, 5);
    // A single turn has to be enough, because the report was left behind before it began.
    cloud->ProcessEvents();
    ASSERT_EQ(cloudMan.reported.size(), 1u);
    EXPECT_EQ(cloudMan.reported[0].task, first);
    EXPECT_EQ(cloudMan.reported[0].downloadNow, 0);
    for (int turn = 0; turn < 20; ++turn)
        cloud->ProcessEvents();
    EXPECT_EQ(cloudMan.reported.size(), 1u);
    second.open();
    for (auto& gate : gates)
        gate->open();
    ASSERT_TRUE(pumpUntil([&] { return cloudMan.delivered.size() == 5; }));
}

TEST_F(CloudTaskQueueTest, shutdownAbortsRunningTasksAndDropsQueuedOnesSilently)
{
    // Each running task stands for a transfer that stops at its next progress callback; once
    // stopped it queues a follow-up, which must not run either.
    std::atomic<int> aborted { 0 };
    for (int i = 0; i < 4; ++i) {
        cloud->AddTask(new ScriptedTask(*library, journal, "transfer", 0, [&](ScriptedTask& task) {
            // A return of 0 means carry on; anything else tells the transfer to stop. The loop has
            // no other way out, so the task ends only once shutdown sets its abort flag.
            while (CloudTaskQueue::taskProgressFunction(&task, 100, 1, 0, 0) == 0)
                std::this_thread::yield();
            ++aborted;
            // Added while the queue is shutting down. It must not start, but it still has to be
            // deleted, which the count of living tasks checks.
            task.cloud()->AddTask(new ScriptedTask(task.library, journal, "follow-up"));
            return CloudTask::kAborted;
        }));
    }
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (journal.started < 4 && Clock::now() < limit)
        std::this_thread::yield();
    ASSERT_EQ(journal.started, 4);
    // All four workers are busy with transfers, so these three stay in the queue until shutdown.
    for (int i = 0; i < 3; ++i)
        cloud->AddTask(new ScriptedTask(*library, journal, "queued"));

    library.reset();
    // The counters are read straight afterwards, so the destructor must not return before every
    // worker has finished its task.
    cloud.reset();
    EXPECT_EQ(aborted, 4);
    EXPECT_EQ(journal.started, 4);  // the queued tasks never ran
    EXPECT_TRUE(cloudMan.delivered.empty());
    // Eleven tasks were made: four transfers, three queued ones and four follow-ups. Each has to
    // be destroyed, whether it ran or not.
    EXPECT_EQ(journal.alive, 0);
}

}  // namespace
