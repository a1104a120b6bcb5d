#pragma once

// What the main screen asks of the G-code preview when the mode changes.
class IGCODEModelsWidget {
public:
    virtual ~IGCODEModelsWidget() = default;
    // Puts the preview's camera back to its starting view.
    virtual void resetRotation() = 0;
    // Drops the tool path shown, and the playback bar with it (leaving print mode).
    virtual void clearModels() = 0;
};
