#pragma once

#include <memory>
#include <string>

#include "app/ITextEditDialog.h"
#include "app/MainScreenPart.h"
#include "sui/Container.h"

class DesignScreen;

namespace sui {
class TextField;
class TextLabel;
}

// The modal dialog in which the user types or edits one line of text, with a live count of the
// characters used out of the field's maximum. Its owner shows it through the engine's back
// stack, fills it with onShow and reads getText() in the dialog's action event, which OK raises;
// cancel goes back without a report.
class TextEditDialog : public sui::Container, public MainScreenPart, public ITextEditDialog {
public:
    TextEditDialog() = default;
    TextEditDialog(const TextEditDialog&) = default;
    TextEditDialog& operator=(const TextEditDialog&) = default;
    ~TextEditDialog() override;

    void init(DesignScreen* screen) override;
    // Fills the field, focuses it with the whole text selected, and hides the counter until the
    // first edit.
    void onShow(const std::string& text) override;
    const char* getText() const override;

    static void onOKButtonAction(sui::Event& event);
    static void onTextInputChange(sui::Event& event);
    static void onScrollPanelTouchStart(sui::Event& event);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    DesignScreen* designScreen { nullptr };
    sui::Container* scrollPanel { nullptr };
    std::shared_ptr<sui::Widget> textInputWidget;
    sui::TextField* textInput { nullptr };
    sui::TextLabel* charactersCounter { nullptr };
    std::shared_ptr<sui::Widget> okButton;

private:
    void focusField();
};
