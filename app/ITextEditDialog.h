#pragma once

#include <string>

// The text-entry dialog as the main screen reaches it: the main screen shows it on its back
// stack to edit the text of the selected 3D text model, fills it and reads the edited text in
// the dialog's action event. The dialog belongs to a folder after the shell.
class ITextEditDialog {
public:
    virtual ~ITextEditDialog() = default;
    // Fills the field with the text, focuses it and selects it whole.
    virtual void onShow(const std::string& text) = 0;
    virtual const char* getText() const = 0;
};
