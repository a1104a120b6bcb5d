#pragma once

#include "cloud/StateMachine.h"

class CloudEntry;
class CloudLibrary;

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
    // A library's state machine has changed state: after the old state's exit, before the new
    // state's entry. The library's current state is the new one; `previous` is the state left
    // (Disconnected at a library's first change). The library's lastResult tells why.
    virtual void OnLibraryStateChanged(CloudLibrary&, const StateMachine<CloudLibrary>::State* /*previous*/) {}
};
