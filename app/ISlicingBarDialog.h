#pragma once

#include <string>

// What the main screen asks of the slicing progress dialog: show it with a text.
class ISlicingBarDialog {
public:
    virtual ~ISlicingBarDialog() = default;
    // Opens the dialog (nothing when it is shown already) and shows the translation of `key`.
    virtual void openWithText(const std::string& key) = 0;
};
