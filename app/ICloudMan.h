#pragma once

// How the cloud service reports to the application, always on the main thread. The cloud
// library browser implements it; until the library exists nothing is reported.
class ICloudMan {
public:
    virtual ~ICloudMan() = default;
};
