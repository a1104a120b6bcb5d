#pragma once

// What the main screen asks of the left tool bar (a panel of a later folder): the align button
// follows the selection, the bar returns to its select tool when a tool finishes or the current
// scene changes, and a font opened from the library starts a new text.
class ILeftToolbar {
public:
    virtual ~ILeftToolbar() = default;
    virtual void enableAlignTools(bool enable) = 0;
    virtual void setDefaultTool() = 0;
    // Opens the text tool's dialog for a new text; a font opened from the library and waiting in
    // the current scene stays chosen for it.
    virtual void showTextToolDialog() = 0;
};
