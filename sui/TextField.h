#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sui/PopupMenu.h"
#include "sui/TextButton.h"

namespace IwTween {
class CTween;
}

namespace sui {

// Editable text: one caret and one selection counted in characters, a hint while empty, input
// types, a character limit, read-only and multi-line modes, the clipboard, input-method
// composition and an edit menu on the secondary button.
class TextField : public TextButton {
public:
    enum InputType : int { Normal = 0, Password = 1, Email = 2, Url = 4, Number = 8 };
    using InputFilter = bool (*)(std::string& text);

    TextField();
    TextField(const TextField& other);
    TextField& operator=(const TextField&) = delete;
    ~TextField() override;

    void draw() override;
    void addToSignature(PictureSignature& signature) const override;
    bool calculateSize(int flags) override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;
    void setText(const char* s) override;
    using TextButton::setText;
    void reloadText() override;
    void initTextButtonEvents() override {}
    void onAddedToForm(Form*) override {}
    virtual int insertText(std::string text);

    void selectAll();
    void setCaretPos(int p);
    bool moveCaret(int delta, bool extend);
    void setInputType(InputType t) { inputType = t; }
    void setInputFilter(InputFilter f) { inputFilter = f; }
    bool paste();
    bool editSelection(bool copy, bool remove);
    // Takes back the last edit made in the field (a run of typing counts as one), or makes again
    // the last one taken back; false when there is none.
    bool undo();
    bool redo();
    void onChange();
    void passwordMasking();
    void startCaretBlinking();

    int getCaretPos() const { return caretPos; }
    int getSelectionAnchor() const { return selectionAnchor; }
    int getTextLength() const { return textLength; }
    bool isFocused() const { return focused; }
    bool isComposing() const { return composing; }

    static void onTouchStart(Event& event);
    static void onTouchHover(Event& event);
    static void onTouchEnd(Event& event);
    static void onFocusIn(Event& event);
    static void onFocusOut(Event& event);
    static void onTextInput(Event& event);
    static void onTextEditing(Event& event);
    static void onKeyDown(Event& event);
    void onEditTextMenuAction(EventTemplate<PopupMenuItem>& event);
    static void (*s_onEditTextMenuAction)(EventTemplate<PopupMenuItem>& event);

    static const std::string g_CR;

    std::string hint;
    std::string hintText;
    CIwColour hintColor { 0, 0, 0, 255 };
    bool multiline { false };
    uint32_t maxLength { 0 };
    bool readOnly { false };
    InputFilter inputFilter { nullptr };
    InputType inputType { Normal };
    bool focused { false };
    int caretPos { 0 };
    int selectionAnchor { 0 };
    bool selectAllOnRelease { false };
    CIwColour caretColor { 74, 74, 73, 255 };
    CIwColour selectionColor { 180, 213, 255, 255 };
    int textLength { 0 };
    std::shared_ptr<IwTween::CTween> blinkTween;
    MenuEventDispatcher editMenuDispatcher { nullptr };
    bool caretMoved { false };
    CIwFVec2 caretPoint;
    bool composing { false };
    bool composingCancel { false };

private:
    // Where the text is laid out: its origin, box and alignment, and whether it is clipped to the
    // field's room (a one-line field's text wider than the room, scrolled by scrollX).
    struct TextPlace {
        CIwFVec2 at;
        CIwFVec2 box;
        TextAlignment align;
        bool clipped;
    };
    TextPlace placeText(std::string& shown);
    void drawText(std::string& shown, const TextPlace& place, CIwColour colour, int caret, CIwColour caretColour,
        int selectionEnd, CIwFVec2* caretOut);
    float scrollX { 0.0f };

    // The text, caret and selection before an edit, for undo and redo.
    struct EditState {
        std::string text;
        int caret { 0 };
        int anchor { 0 };
    };
    void rememberEdit(bool typing);
    void restoreEdit(std::vector<EditState>& from, std::vector<EditState>& to);
    EditState currentEdit() const { return { text, caretPos, selectionAnchor }; }
    std::vector<EditState> undoStates;
    std::vector<EditState> redoStates;
    bool typingRun { false };
    bool typing { false };

    void handleKey(KeyboardEvent& key);
    bool handleCtrlKey(int key);
    void moveVertically(bool down);
    void deleteBackwards();
    void deleteForwards();
    int hitTest(int x, int y);
    void stopBlinking();
    void showEditMenu(int x, int y);
    void afterCaretMove(bool extend, bool endComposition);
};

}  // namespace sui
