#pragma once

#include <string>

// The check for a newer version of the application, as the software-update window drives it.
// A check runs on a thread of its own; when it ends (and was not cancelled) the callback runs
// on that thread with its data. The results are read after the callback has handed the
// completion over to the reader's thread.
class ISoftwareUpdate {
public:
    using Callback = void (*)(void*);

    virtual ~ISoftwareUpdate() = default;

    // Starts a check unless one is at work.
    virtual void Check() = 0;
    // Ends a running check at its next progress report; its callback is then skipped.
    virtual void Cancel() = 0;

    // The last check brought no usable answer.
    virtual bool IsFailed() const = 0;
    // The last check failed in the transport: no reply at all (IsFailed is then true too).
    virtual bool IsConnectionError() const = 0;
    // The last usable answer says that a newer version exists.
    virtual bool NeedsUpdate() const = 0;
    // The download page of the last usable answer; empty when it gave none.
    virtual std::string ManualUpdateUrl() const = 0;
    // The newest version the last usable answer named; empty when it named none.
    virtual std::string LatestVersion() const = 0;

    // Set by the owner after construction, before the first check.
    Callback callback { nullptr };
    void* callbackData { nullptr };
};
