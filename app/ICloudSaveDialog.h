#pragma once

#include <string>

// The save-to-library window (a class of the cloud browser) as the main screen opens it: after
// the window is opened, it proposes `name` and remembers whether only the selection is saved.
class ICloudSaveDialog {
public:
    virtual ~ICloudSaveDialog() = default;
    virtual void onShow(const std::string& name, bool selectionOnly) = 0;
};
