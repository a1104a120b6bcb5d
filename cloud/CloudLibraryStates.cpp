#include "cloud/CloudLibraryStates.h"

#include <climits>

#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudRequest.h"
#include "core/CloudUtils.h"

namespace CloudLibraryStates {
LoginState loginState;
SyncingState firstSyncing(true);
SyncingState syncing(false);
FlushingDataState flushingUserData(true);
FlushingDataState deactivatingDevice(false);
DisconnectedState disconnected;
SyncedState synced;
SyncFailedState syncFailed;
}  // namespace CloudLibraryStates

namespace {

// Status codes of refused sync replies.
constexpr int kStorageFull = 553;
constexpr int kTooManyDevices = 551;
constexpr int kTooManyActiveDevices = 550;

// Result codes the states set beside those of the reply parser.
constexpr int kResultTooManyDevices = -5;
constexpr int kResultTooManyActiveDevices = -6;
constexpr int kResultStorageFull = -14;
constexpr int kResultServiceUnavailable = CloudLibrary::kResultServiceUnavailable;

const rapidjson::Value* member(const rapidjson::Value* data, const char* name)
{
    if (!data || !data->IsObject())
        return nullptr;
    auto found = data->FindMember(name);
    return found == data->MemberEnd() ? nullptr : &found->value;
}

// A JSON number as an unsigned 64-bit count (negative ones give 0).
uint64_t asCount(const rapidjson::Value& value)
{
    if (value.IsUint64())
        return value.GetUint64();
    if (value.IsInt64())
        return 0;
    const double number = value.GetDouble();
    return number <= 0 ? 0 : number >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(number);
}

}  // namespace

// ---- Login ----

void LoginState::Enter(CloudLibrary& library)
{
    CloudRequest request("authenticate_user");
    request.AddParam("email", library.typedEmail);
    request.AddParam("password", library.password);
    library.stateMachine.PostRequest(request);
}

CloudLibraryState* LoginState::HandleResponse(CloudLibrary& library, const platform::HttpReply& reply)
{
    auto& machine = library.stateMachine;
    CloudLibraryReply out;
    CloudLibraryState* next = &CloudLibraryStates::disconnected;
    out.result = machine.ParseResponse(reply, true, true);
    if (out.result == _StateMachine::kSuccess) {
        const rapidjson::Value* id = member(machine.data(), "user_id");
        if (!id || !id->IsInt()) {
            out.result = _StateMachine::kUnusableReply;
        } else {
            out.userId = std::to_string(static_cast<unsigned long long>(static_cast<long long>(id->GetInt())));
            const rapidjson::Value* token = member(machine.data(), "token");
            if (token && token->IsString()) {
                out.hasToken = true;
                out.token.assign(token->GetString(), token->GetStringLength());
            }
            out.signedIn = true;
            // Written by the main thread only while no request is in flight.
            next = library.firstSyncDone ? static_cast<CloudLibraryState*>(&CloudLibraryStates::syncing)
                                         : &CloudLibraryStates::firstSyncing;
        }
    }
    library.StoreReply(std::move(out));
    return next;
}

// ---- FirstSyncing and Syncing ----

void SyncingState::Enter(CloudLibrary& library)
{
    if (first) {
        library.localDiff.clear();
        library.hasLocalChanges = false;
        PostRequest(library, std::string());
        return;
    }
    // The diff and the index's hash take seconds for a large library: they are made a part per
    // main-loop turn, and PostRequest then sends them.
    library.BeginSyncRequest();
}

void SyncingState::PostRequest(CloudLibrary& library, const std::string& newIndexHash)
{
    CloudRequest request(first ? "library_compare_index" : "library_compare_index_and_merge");
    request.AddLibraryMethodParams(library);
    request.AddParam("device_name", library.cloud.GetDeviceName());
    request.AddParam("index_hash", library.indexAtSyncHash);
    if (!first) {
        request.AddParam("diff", &library.localDiff);
        request.AddParam("new_index_hash", newIndexHash);
    }
    library.stateMachine.PostRequest(request);
}

CloudLibraryState* SyncingState::HandleResponse(CloudLibrary& library, const platform::HttpReply& reply)
{
    auto& machine = library.stateMachine;
    CloudLibraryReply out;
    out.syncReply = true;
    CloudLibraryState* next = &CloudLibraryStates::syncFailed;
    out.result = machine.ParseResponse(reply, false, true);
    // A gateway or server failing answers with a 5xx status whatever its body says.
    const bool httpServerError = !reply.transportError() && reply.status >= 500 && reply.status <= 599;
    if (out.result == _StateMachine::kNoConnection || out.result == _StateMachine::kTlsFailed) {
        // Unreachable, or reachable only over a connection that cannot be trusted: offline.
        next = &CloudLibraryStates::disconnected;
    } else if (out.result != _StateMachine::kSuccess || httpServerError) {
        const int status = machine.statusCode();
        if (status == kStorageFull && !httpServerError) {
            out.result = kResultStorageFull;
        } else if ((status == kTooManyDevices || status == kTooManyActiveDevices) && !httpServerError) {
            out.result = status == kTooManyDevices ? kResultTooManyDevices : kResultTooManyActiveDevices;
            out.autoLoginOff = true;
            next = &CloudLibraryStates::disconnected;
        } else if (httpServerError || (status >= 500 && status <= 599) || out.result == _StateMachine::kTransportFailed) {
            // The service failed for now. Nothing is reset or flushed: the library keeps its
            // state, says the service is unavailable and tries again after a growing wait.
            out.serverError = true;
            out.transientFailure = true;
            out.mergeUnsure = !first;
            out.result = kResultServiceUnavailable;
        }
    } else if (first) {
        const rapidjson::Value* mergeType = member(machine.data(), "merge_type");
        if (!mergeType || !mergeType->IsInt()) {
            out.result = _StateMachine::kUnusableReply;
        } else if (library.resyncNeeded) {
            // A check after an unsure merge (the flag is written by the main thread only while
            // no request is in flight; a library saved by an earlier version may still ask for
            // one). Whatever it says, the merge is sent again: it names the index this device
            // agreed on, so the server answers it as it would have the first time, and nothing
            // of this device's view on the server is ever dropped after a failure.
            out.probe = true;
            out.resyncSettled = mergeType->GetInt() == 0;
            next = &CloudLibraryStates::syncing;
        } else {
            out.firstSyncDone = true;
            const int type = mergeType->GetInt();
            if (type == 0) {
                out.succeeded = true;
                next = &CloudLibraryStates::synced;
            } else {
                out.hasRemoteChanges = type != 2;
                out.setLocalChanges = true;
                out.hasLocalChanges = type != 1;
                next = &CloudLibraryStates::syncing;
            }
        }
    } else {
        const rapidjson::Value* allowed = member(machine.data(), "total_space_allowed_bytes");
        const rapidjson::Value* used = member(machine.data(), "total_space_used_bytes");
        if (allowed && allowed->IsNumber()) {
            out.hasAllowed = true;
            out.totalSpaceAllowedBytes = asCount(*allowed);
        }
        if (used && used->IsNumber()) {
            out.hasUsed = true;
            out.totalSpaceUsedBytes = asCount(*used);
        }
        const rapidjson::Value* diff = member(machine.data(), "diff");
        if (!diff || !diff->IsObject() || !out.remoteDiff.Populate(*diff)) {
            out.remoteDiff.clear();
            out.result = _StateMachine::kUnusableReply;
        } else {
            out.hasRemoteChanges = !out.remoteDiff.empty();
            out.succeeded = true;
            out.mergeSettled = true;
            next = &CloudLibraryStates::synced;
        }
    }
    library.StoreReply(std::move(out));
    return next;
}

void SyncingState::Exit(CloudLibrary& library)
{
    // Only a reply that was taken and succeeded changes the indexes: a preempted request's is
    // dropped, and a failed one brings nothing to apply.
    if (!library.IsReplyApplied() || library.lastResult != 0)
        return;
    // Applied and saved already, a part per main-loop turn, before this state was left.
    if (library.TakeSyncAppliedInParts())
        return;
    library.index.ApplyDiff(library.remoteDiff);
    if (first) {
        // A check after an unsure merge agrees on nothing by itself.
        if (library.lastSyncWasProbe)
            return;
        if (!library.hasRemoteChanges && !library.hasLocalChanges)
            library.indexAtSync.InitWithNonLocalEntries(library.index);
    } else {
        library.indexAtSync.ApplyDiff(library.localDiff);
        library.indexAtSync.ApplyDiff(library.remoteDiff);
    }
    library.indexAtSyncHash = library.indexAtSync.Sha1(false);
    library.SaveSyncedSet();
}

// ---- FlushingUserData and DeactivatingDevice ----

void FlushingDataState::Enter(CloudLibrary& library)
{
    CloudRequest request("flush_user_library_data");
    request.AddParam("email", library.typedEmail);
    request.AddParam("device_hash", library.cloud.GetDeviceHash());
    // Never with "permanent_delete": that would wipe the account's library on the server and
    // refill it from this device alone, losing whatever this device never received. Dropping
    // this device's view is enough for the first sync that follows to merge both sides.
    library.stateMachine.PostRequest(request);
}

CloudLibraryState* FlushingDataState::HandleResponse(CloudLibrary& library, const platform::HttpReply& reply)
{
    CloudLibraryReply out;
    out.result = library.stateMachine.ParseResponse(reply, false, true);
    CloudLibraryState* next = &CloudLibraryStates::disconnected;
    if (flushUserData) {
        if (out.result == _StateMachine::kSuccess) {
            out.flushed = true;
            next = &CloudLibraryStates::firstSyncing;
        } else {
            // Tried again later, checking first as before.
            out.transientFailure = true;
            next = &CloudLibraryStates::syncFailed;
        }
    }
    library.StoreReply(std::move(out));
    return next;
}

// ---- resting states ----

void DisconnectedState::Enter(CloudLibrary& library)
{
    library.SetUserId("");
    library.socket.Close();
    library.lastResult = 1;
}

void SyncedState::Enter(CloudLibrary& library)
{
    library.syncTimerArmed = false;
    library.ReleaseUploadedSaves();
}
