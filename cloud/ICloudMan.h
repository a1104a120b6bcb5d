#pragma once

#include "cloud/StateMachine.h"

class CloudEntry;
class CloudLibrary;
class CloudTaskResult;
struct CloudTaskProgress;
class Thumbnail;

// How the cloud service reaches the application. The software type and the file-type question
// may be asked on any thread, the task workers included, so the application answers them
// without touching its user interface; the state, task and progress reports come on the main
// thread. The neutral answers below serve a run without a library browser.
class ICloudMan {
public:
    virtual ~ICloudMan() = default;

    // The application's software-type code, sent with version checks and syncs.
    virtual const char* GetSoftwareType() { return ""; }
    // Whether the application opens an entry whose name has this extension (without the dot).
    virtual bool IsFileTypeSupported(CloudEntry*, const char* /*extension*/) { return false; }
    // A new empty thumbnail of the application's kind, owned by the caller; null when the
    // application shows no thumbnails. Asked on task workers too.
    virtual Thumbnail* CreateThumbnail() { return nullptr; }
    // Each finished background task, once, on the main thread; the result dies after the call
    // unless its thumbnail was released.
    virtual void OnTaskCompleted(CloudTaskResult*) {}
    // The latest transfer numbers of a running (or just finished) task, on the main thread.
    virtual void OnTransferProgress(CloudTaskProgress&) {}
    // A library's state machine has changed state: after the old state's exit, before the new
    // state's entry. The library's current state is the new one; `previous` is the state left
    // (Disconnected at a library's first change). The library's lastResult tells why.
    virtual void OnLibraryStateChanged(CloudLibrary&, const StateMachine<CloudLibrary>::State* /*previous*/) {}
    // A library whose saved set was read on a worker has taken it (IsSignedInOnce says whether
    // one was read), on the main thread.
    virtual void OnLibraryLoaded(CloudLibrary&) {}
    // A library could not write its set for something the user did outside a sync (an answer
    // to a held save, a sign-out), on the main thread. The library's lastResult is
    // kResultNotSaved while it is signed in and tries again by itself.
    virtual void OnLibrarySetNotSaved(CloudLibrary&) {}
};
