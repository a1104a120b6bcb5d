#pragma once

#include <SDL.h>

#include "sui/FormItem.h"
#include "sui/TextLabel.h"

namespace sui {

// Clickable text: a label with padding, minimum sizes, a line limit and quarter-turn rotation.
// A primary press and release on it, or Return, keypad Enter or Space while it has the focus in
// a form, dispatch the action event at it.
class TextButton : public TextLabel, public FormItem {
public:
    TextButton() = default;
    TextButton(const TextButton&) = default;
    TextButton& operator=(const TextButton&) = default;
    ~TextButton() override;

    void draw() override;
    void addToSignature(PictureSignature& signature) const override;
    void autoSize() override;
    bool calculateSize(int flags) override;
    void update() override { TextLabel::update(); }
    CIwFVec2 textBox() const override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;
    void setText(const char* s) override;
    using TextLabel::setText;
    virtual void initTextButtonEvents();
    void onAddedToForm(Form* form) override;

    const std::string& getDisplayText() const { return displayText.empty() ? text : displayText; }

    static void onTouch(Event& event);
    static void onKeyDown(Event& event);
    static void onFocusIn(Event& event);
    static void onFocusOut(Event& event);
    static void onTouchLeave(Event& event);

    uint32_t maxLines { 0 };
    bool wordWrap { true };
    Spaces padding;
    float minWidth { 0.0f };
    float minHeight { 0.0f };
    CIwFVec2 textSize;
    CIwFVec2 textOffset;
    std::string displayText;
    uint32_t rotation { 0 };
    bool isDefault { false };

protected:
    void drawRotated();
};

// A text button that shows the system hand cursor while the pointer is over it.
class LinkTextButton : public TextButton {
public:
    LinkTextButton();
    LinkTextButton(const LinkTextButton&) = default;
    LinkTextButton& operator=(const LinkTextButton&) = default;
    ~LinkTextButton() override;

    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;
    static void onHyperLinkTouchInOut(Event& event);

    static SDL_Cursor* handCursor;
    static SDL_Cursor* defaultCursor;
};

}  // namespace sui
