#pragma once

#include "cloud/StateMachine.h"

class CloudLibrary;

// The states through which a library signs in, synchronises, recovers from server errors and
// signs out. Enter and Exit run on the main thread; HandleResponse runs on the request worker,
// where it only parses the reply into a CloudLibraryReply and names the next state.
using CloudLibraryState = StateMachine<CloudLibrary>::State;

// "authenticate_user".
class LoginState : public CloudLibraryState {
public:
    void Enter(CloudLibrary& library) override;
    bool IsPreemptible() const override { return false; }
    const char* GetName() const override { return "Login"; }
    CloudLibraryState* HandleResponse(CloudLibrary& library, const platform::HttpReply& reply) override;
};

// "library_compare_index" (the first form) or "library_compare_index_and_merge".
class SyncingState : public CloudLibraryState {
public:
    explicit SyncingState(bool first_) : first(first_) {}
    void Enter(CloudLibrary& library) override;
    void Exit(CloudLibrary& library) override;
    bool IsPreemptible() const override { return false; }
    const char* GetName() const override { return first ? "FirstSyncing" : "Syncing"; }
    CloudLibraryState* HandleResponse(CloudLibrary& library, const platform::HttpReply& reply) override;
    // Posts the request; a merge sends localDiff and the working index's hash (skipping this
    // device's files not uploaded yet) made for it.
    void PostRequest(CloudLibrary& library, const std::string& newIndexHash);

    const bool first;
};

// "flush_user_library_data", which makes the server forget what this device held: after an unsure
// merge whose check found both sides apart, before a first sync from a fresh start
// (FlushingUserData), or to deactivate this device at sign-out (DeactivatingDevice).
class FlushingDataState : public CloudLibraryState {
public:
    explicit FlushingDataState(bool flushUserData_) : flushUserData(flushUserData_) {}
    void Enter(CloudLibrary& library) override;
    bool IsPreemptive() const override { return !flushUserData; }
    bool IsPreemptible() const override { return false; }
    const char* GetName() const override { return flushUserData ? "FlushingUserData" : "DeactivatingDevice"; }
    CloudLibraryState* HandleResponse(CloudLibrary& library, const platform::HttpReply& reply) override;

    const bool flushUserData;
};

class DisconnectedState : public CloudLibraryState {
public:
    void Enter(CloudLibrary& library) override;
    bool IsPreemptive() const override { return true; }
    const char* GetName() const override { return "Disconnected"; }
};

class SyncedState : public CloudLibraryState {
public:
    void Enter(CloudLibrary& library) override;
    const char* GetName() const override { return "Synced"; }
};

class SyncFailedState : public CloudLibraryState {
public:
    const char* GetName() const override { return "SyncFailed"; }
};

// Shared by all libraries; compared by address.
namespace CloudLibraryStates {
extern LoginState loginState;
extern SyncingState firstSyncing;
extern SyncingState syncing;
extern FlushingDataState flushingUserData;
extern FlushingDataState deactivatingDevice;
extern DisconnectedState disconnected;
extern SyncedState synced;
extern SyncFailedState syncFailed;
}  // namespace CloudLibraryStates
