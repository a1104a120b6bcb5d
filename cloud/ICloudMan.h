#pragma once

class CloudEntry;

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
};
