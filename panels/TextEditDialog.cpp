#include "panels/TextEditDialog.h"

#include <SDL.h>

#include "panels/ChildLookup.h"
#include "sui/BackStack.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/Screen.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"

TextEditDialog::~TextEditDialog() = default;

void TextEditDialog::init(DesignScreen* screen)
{
    // Remember the main screen the dialog belongs to.
    designScreen = screen;

    // The parts, each a direct child of the one before.
    sui::Container* body = panels::child<sui::Container>(this, "body");
    scrollPanel = panels::child<sui::Container>(body, "scrollPanel");
    sui::Container* scrollContainer = panels::child<sui::Container>(scrollPanel, "scrollContainer");
    textInputWidget = panels::sharedChild(scrollContainer, "textInput");
    textInput = dynamic_cast<sui::TextField*>(textInputWidget.get());
    sui::Container* buttons = panels::child<sui::Container>(body, "buttons");
    charactersCounter = panels::child<sui::TextLabel>(buttons, "charactersCounter");
    okButton = panels::sharedChild(buttons, "okButton");
    if (!textInput || !charactersCounter || !okButton)
        SDL_Log("TextEditDialog: the dialog '%s' lacks its text field, counter or OK button", name.c_str());

    // OK reports, every edit updates the counter, a press on the panel focuses the field.
    if (okButton)
        okButton->addListener(sui::EventCode::Action, &TextEditDialog::onOKButtonAction, this);
    if (textInput)
        textInput->addListener(sui::EventCode::TextChanged, &TextEditDialog::onTextInputChange, this);
    if (scrollPanel)
        scrollPanel->addListener(sui::EventCode::Press, &TextEditDialog::onScrollPanelTouchStart, this);

    // Cancel just goes back: no report.
    if (auto cancel = panels::sharedChild(buttons, "cancelButton"))
        sui::Screen::getBackStack().registerBackButton(cancel);
}

void TextEditDialog::onShow(const std::string& text)
{
    if (!textInput)
        return;
    textInput->setText(text.c_str());
    focusField();
    // Typing replaces the whole text.
    textInput->selectAll();
    // Keeps its room, so the dialog does not jump when the first edit shows it.
    if (charactersCounter)
        charactersCounter->visibility = sui::Hidden;
}

const char* TextEditDialog::getText() const
{
    return textInput ? textInput->getText().c_str() : "";
}

void TextEditDialog::focusField()
{
    if (textInputWidget && sui::Engine::running())
        sui::engine().setKeyboardFocus(textInputWidget);
}

void TextEditDialog::onOKButtonAction(sui::Event& event)
{
    auto* self = static_cast<TextEditDialog*>(event.data);
    if (!self)
        return;
    // The back stack may drop the last reference to the dialog.
    std::shared_ptr<sui::Widget> keep = self->weak_from_this().lock();
    // The owner reads getText() in this report.
    sui::Event action(sui::EventCode::Action);
    self->dispatch(action, sui::Event::AtTarget);
    // Closes the dialog and restores what was shown before.
    sui::Screen::getBackStack().goBack();
    // Nothing else acts on this OK.
    event.level = 102;
}

void TextEditDialog::onTextInputChange(sui::Event& event)
{
    auto* self = static_cast<TextEditDialog*>(event.data);
    if (!self || !self->textInput || !self->charactersCounter)
        return;
    // "n of N" from the field's length and its limit.
    const std::string count = std::to_string(self->textInput->getTextLength());
    const std::string limit = std::to_string(self->textInput->maxLength);
    const Lang* lang = sui::Engine::language();
    std::string text = lang ? lang->format("nOfNCharacters", count, limit) : count + " / " + limit;
    self->charactersCounter->setText(text.c_str());
    self->charactersCounter->visibility = sui::Visible;
    // The field and the counter take their new sizes; the counter sits in the button row
    // beside the panel, so that row is laid out as well.
    if (self->scrollPanel)
        self->scrollPanel->layoutBranch(3);
    if (auto* row = dynamic_cast<sui::Container*>(self->charactersCounter->parent))
        row->layoutBranch(3);
}

void TextEditDialog::onScrollPanelTouchStart(sui::Event& event)
{
    if (auto* self = static_cast<TextEditDialog*>(event.data))
        self->focusField();
}

void TextEditDialog::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<TextEditDialog*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
    t->designScreen = designScreen;
    t->scrollPanel = scrollPanel;
    t->textInputWidget = textInputWidget;
    t->textInput = textInput;
    t->charactersCounter = charactersCounter;
    t->okButton = okButton;
}

std::shared_ptr<sui::Widget> TextEditDialog::_clone() const
{
    return std::make_shared<TextEditDialog>(*this);
}
