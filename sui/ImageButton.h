#pragma once

#include "sui/FormItem.h"
#include "sui/Image.h"

namespace sui {

// A picture that acts as a button: a primary click, or Return, keypad Enter or Space while it has
// the focus in a form, dispatches the action event at it.
class ImageButton : public Image, public FormItem {
public:
    ImageButton();
    ImageButton(const ImageButton&) = default;
    ImageButton& operator=(const ImageButton&) = default;
    ~ImageButton() override = default;

    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;
    void onAddedToForm(Form* form) override;

    bool isDefault { false };

private:
    static void onTouch(Event& event);
    static void onKeyDown(Event& event);
    static void onFocusIn(Event& event);
    static void onFocusOut(Event& event);
    static void onTouchLeave(Event& event);
};

}  // namespace sui
