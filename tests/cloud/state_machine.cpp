// The request-driven state machine against the stand-in: a reply moves it on the next turn, a
// queued state waits for a busy one, and a preemptive state aborts the running request and
// waits for its drain before it is entered.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cloud/Cloud.h"
#include "cloud/CloudRequest.h"
#include "cloud/ICloudMan.h"
#include "cloud/StateMachine.h"
#include "tests/cloud/CloudStandin.h"

namespace {

using cloudtest::Standin;

struct Context;
using Machine = StateMachine<Context>;

// The changes the machine reported, as "from>to".
struct Context {
    std::vector<std::string> changes;
    Machine* machine { nullptr };
    void onStateChanged(Machine::State* previous);
};

// A state that posts one request when entered and names a next state for any reply.
class Posting : public Machine::State {
public:
    Posting(const char* name_, const char* method_, bool preemptible_, bool preemptive_)
        : name(name_), method(method_), preemptible(preemptible_), preemptive(preemptive_)
    {
    }
    void Enter(Context& context) override
    {
        if (method)
            context.machine->PostRequest(CloudRequest(method));
    }
    bool IsPreemptive() const override { return preemptive; }
    bool IsPreemptible() const override { return preemptible; }
    const char* GetName() const override { return name; }
    Machine::State* HandleResponse(Context&, const platform::HttpReply&) override { return next; }

    const char* name;
    const char* method;
    bool preemptible;
    bool preemptive;
    Machine::State* next { nullptr };
};

void Context::onStateChanged(Machine::State* previous)
{
    changes.push_back(std::string(previous ? previous->GetName() : "Nothing") + ">"
                      + machine->GetCurrentState()->GetName());
}

class CloudStateMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
        ASSERT_TRUE(standin.ready());
        standin.serve(cloud);
        cloud.SetTimeouts(600, 600);
        machine = std::make_unique<Machine>(cloud, context, &disconnected);
        context.machine = machine.get();
        synced.next = nullptr;
        syncing.next = &synced;
        busy.next = &synced;
    }
    // Main-loop turns until the machine's current state is `state`.
    bool turnsUntil(const Machine::State* state)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (machine->GetCurrentState() != state) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            machine->ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    Standin standin { { "--fault", "hang@get_design_data" } };
    t3dtest::TempDir shared;
    ICloudMan man;
    Cloud cloud { filesystem::path(shared.path()), man };
    Context context;
    // The states outlive the machine, whose worker may still hand a reply to one.
    Posting disconnected { "Disconnected", nullptr, true, false };
    Posting synced { "Synced", nullptr, true, false };
    Posting syncing { "Syncing", "flush_user_library_data", false, false };
    // Its request never gets an answer: only an abort ends it.
    Posting busy { "Busy", "get_design_data", false, false };
    Posting signingOut { "SigningOut", nullptr, true, true };
    std::unique_ptr<Machine> machine;
};

TEST_F(CloudStateMachine, aReplyMovesTheMachineOnTheNextTurn)
{
    machine->queuedState = &syncing;
    ASSERT_TRUE(turnsUntil(&synced));
    EXPECT_EQ(context.changes, (std::vector<std::string> { "Disconnected>Syncing", "Syncing>Synced" }));
}

TEST_F(CloudStateMachine, aQueuedStateWaitsForTheBusyOne)
{
    machine->queuedState = &syncing;
    machine->ProcessEvents();
    ASSERT_EQ(machine->GetCurrentState(), &syncing);
    // Queued while Syncing waits for its reply: entered only once Synced, a preemptible state, is.
    machine->queuedState = &busy;
    ASSERT_TRUE(turnsUntil(&busy));
    EXPECT_EQ(context.changes, (std::vector<std::string> { "Disconnected>Syncing", "Syncing>Synced", "Synced>Busy" }));
}

TEST_F(CloudStateMachine, aPreemptiveStateAbortsTheRequestAndWaitsForItsDrain)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        machine->queuedState = &busy;
        ASSERT_TRUE(turnsUntil(&busy));
        ASSERT_TRUE(standin.waitForRequests(static_cast<size_t>(round + 1)));
        // The reply handler names Synced, but the drained reply is thrown away.
        machine->queuedState = &signingOut;
        ASSERT_TRUE(turnsUntil(&signingOut));
        EXPECT_EQ(machine->drainStatus, Machine::Idle);
        EXPECT_FALSE(machine->abort);
    }
    EXPECT_EQ(context.changes, (std::vector<std::string> { "Disconnected>Busy", "Busy>SigningOut", "SigningOut>Busy",
                                                           "Busy>SigningOut" }));
}

}  // namespace
