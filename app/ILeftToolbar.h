#pragma once

// What the main screen asks of the left tool bar (a panel of a later folder): the align button
// follows the selection, and the bar returns to its select tool when a tool finishes or the
// current scene changes.
class ILeftToolbar {
public:
    virtual ~ILeftToolbar() = default;
    virtual void enableAlignTools(bool enable) = 0;
    virtual void setDefaultTool() = 0;
};
