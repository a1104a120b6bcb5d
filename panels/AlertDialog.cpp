#include "panels/AlertDialog.h"

#include <SDL.h>

#include <algorithm>

#include "app/DesignScreen.h"
#include "panels/ChildLookup.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/TextLabel.h"

namespace {

AlertDialog* s_innermost = nullptr;
std::string s_defaultTitle;

// The id of the button a key press answers with, by its flag; the lone button answers both keys.
int flaggedId(const std::vector<gfx::AlertButton>& buttons, bool escape)
{
    for (const gfx::AlertButton& b : buttons)
        if (escape ? b.escapeDefault : b.returnDefault)
            return b.id;
    if (escape) {
        // Without an Escape button the last button that is not the default one stands for
        // "leave it": the safe answer of a question.
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
            if (!it->returnDefault)
                return it->id;
    }
    return buttons.empty() ? 0 : buttons.front().id;
}

}  // namespace

AlertDialog::AlertDialog(const gfx::AlertRequest& request_) : request(request_)
{
    if (request.buttons.empty())
        request.buttons.push_back({ 0, "OK", true, true });
    returnId = flaggedId(request.buttons, false);
    escapeId = flaggedId(request.buttons, true);
}

AlertDialog::~AlertDialog()
{
    modal.reset();
    if (s_innermost == this)
        s_innermost = outer;
}

AlertDialog* AlertDialog::current() { return s_innermost; }

void AlertDialog::install(std::string defaultTitle)
{
    s_defaultTitle = std::move(defaultTitle);
    gfx::AlertSink::setPresenter(&AlertDialog::present);
}

int AlertDialog::present(const gfx::AlertRequest& request)
{
    if (!sui::Engine::running())
        return -1;
    sui::Engine& engine = sui::engine();
    AlertDialog probe(request);
    if (engine.isDrawing()) {
        // Asked in the middle of a frame (an image that failed to load while drawing): the dialog
        // opens at the end of this turn, and the caller goes on with the Escape answer.
        auto id = std::make_shared<int>(0);
        *id = engine.addTurnStep([request, id] {
            sui::engine().removeTurnStep(*id);
            present(request);
        });
        return probe.escapeAnswer();
    }
    AlertDialog dialog(request);
    if (!dialog.build())
        return -1;
    return dialog.run();
}

bool AlertDialog::build()
{
    // The main window's message template, restyled with the main window at every theme change.
    DesignScreen* main = DesignScreen::current();
    std::shared_ptr<sui::Widget> source;
    if (main) {
        auto it = main->widgets.find("y3dDialogCnt");
        if (it != main->widgets.end())
            source = it->second;
    }
    if (!source) {
        SDL_Log("No message dialog template: the alert \"%s\" cannot be shown", request.message.c_str());
        return false;
    }
    content = std::dynamic_pointer_cast<sui::Container>(source->clone());
    auto* body = panels::child<sui::Container>(content.get(), "body");
    auto* title = panels::child<sui::TextLabel>(body, "title");
    auto* message = panels::child<sui::TextLabel>(body, "message");
    auto* row = panels::child<sui::Container>(content.get(), "buttons");
    if (!content || !title || !message || !row || !panels::child<sui::TextLabel>(row, "continueButton")
        || !panels::child<sui::TextLabel>(row, "cancelButton")) {
        SDL_Log("The message dialog template lacks its title, message or buttons");
        return false;
    }
    content->visibility = sui::Visible;
    if (!request.title.empty())
        title->setText(request.title);
    else if (!s_defaultTitle.empty())
        title->setText(s_defaultTitle);
    message->setText(request.message);
    placeButtons();
    content->addListener(sui::EventCode::KeyDown, &AlertDialog::onKeyDown, this);
    return true;
}

void AlertDialog::placeButtons()
{
    // The template's row: a spring, the cancel button, a gap and the default button. The default
    // answer goes to the right, the Escape answer to its left and any other answer further left,
    // each in a copy of the cancel button's look.
    auto* row = panels::child<sui::Container>(content.get(), "buttons");
    std::shared_ptr<sui::Widget> defaultButton = row->findWidgetByName("continueButton");
    std::shared_ptr<sui::Widget> cancelButton = row->findWidgetByName("cancelButton");
    auto gapAfter = [row](const std::shared_ptr<sui::Widget>& w) { return row->childAfter(w.get()); };
    std::shared_ptr<sui::Widget> gap = gapAfter(cancelButton);

    std::vector<const gfx::AlertButton*> others;
    const gfx::AlertButton* escapeButton = nullptr;
    const gfx::AlertButton* returnButton = nullptr;
    for (const gfx::AlertButton& b : request.buttons) {
        if (!returnButton && b.id == returnId)
            returnButton = &b;
        else if (!escapeButton && b.id == escapeId)
            escapeButton = &b;
        else
            others.push_back(&b);
    }
    static_cast<sui::TextLabel*>(defaultButton.get())->setText(returnButton->text);
    if (escapeButton) {
        static_cast<sui::TextLabel*>(cancelButton.get())->setText(escapeButton->text);
    } else {
        cancelButton->visibility = sui::Collapsed;
        if (gap)
            gap->visibility = sui::Collapsed;
    }
    // Further answers, leftmost first, each followed by a gap.
    auto at = std::find(row->children.begin(), row->children.end(), cancelButton);
    unsigned index = static_cast<unsigned>(at - row->children.begin());
    for (const gfx::AlertButton* b : others) {
        std::shared_ptr<sui::Widget> extra = cancelButton->clone();
        extra->name = "alertButton" + std::to_string(b->id);
        extra->visibility = sui::Visible;
        static_cast<sui::TextLabel*>(extra.get())->setText(b->text);
        row->addChildAt(extra, index++);
        if (gap)
            row->addChildAt(gap->clone(), index++);
        buttons.push_back({ extra, b->id });
    }
    if (escapeButton)
        buttons.push_back({ cancelButton, escapeButton->id });
    buttons.push_back({ defaultButton, returnButton->id });
    for (Button& b : buttons)
        b.widget->addListener(sui::EventCode::Release, &AlertDialog::onButtonRelease, this);
}

std::vector<sui::Widget*> AlertDialog::buttonsLeftToRight() const
{
    std::vector<sui::Widget*> out;
    for (const Button& b : buttons)
        out.push_back(b.widget.get());
    return out;
}

sui::Widget* AlertDialog::focusedControl() const
{
    panels::DialogFocus* focus = modal ? modal->focus() : nullptr;
    return focus ? focus->focused() : nullptr;
}

const std::shared_ptr<sui::Screen>& AlertDialog::hostScreen() const
{
    static const std::shared_ptr<sui::Screen> none;
    return modal ? modal->hostScreen() : none;
}

int AlertDialog::run()
{
    modal = std::make_unique<ModalPanel>(content);
    if (!modal->show())
        return -1;
    // Tab and Shift+Tab move the focus round the buttons from left to right; it starts on the
    // default button, which Return answers anyway.
    if (panels::DialogFocus* focus = modal->focus()) {
        std::vector<std::weak_ptr<sui::Widget>> controls;
        for (const Button& b : buttons)
            controls.push_back(b.widget);
        focus->setControls(std::move(controls), buttons.empty() ? nullptr : buttons.back().widget.get());
    }
    SDL_Log("Alert shown: %s: %s", request.title.c_str(), request.message.c_str());
    outer = s_innermost;
    s_innermost = this;
    modal->wait([this] { return answered; });
    s_innermost = outer;
    // A quit request, or the dialog's own window closed: the Escape answer.
    if (!answered) {
        SDL_Log("Alert answered as by Escape: the wait was ended");
        chosen = escapeId;
    }
    modal->hide();
    SDL_Log("Alert answered: %d", chosen);
    return chosen;
}

void AlertDialog::answer(int id)
{
    if (answered)
        return;
    chosen = id;
    answered = true;
}

void AlertDialog::onButtonRelease(sui::Event& event)
{
    auto* self = static_cast<AlertDialog*>(event.data);
    // Only a release on the button the press began on answers.
    if (!self || !event.source || sui::engine().pressedWidget.get() != event.source)
        return;
    for (const Button& b : self->buttons)
        if (b.widget.get() == event.source) {
            self->answer(b.id);
            event.level = 102;
            return;
        }
}

void AlertDialog::onKeyDown(sui::Event& event)
{
    auto* self = static_cast<AlertDialog*>(event.data);
    auto* key = dynamic_cast<sui::KeyboardEvent*>(&event);
    if (!self || !key || key->repeat)
        return;
    // Tab moves the focus ring and Space presses the button it marks.
    if (panels::DialogFocus* focus = self->modal ? self->modal->focus() : nullptr; focus && focus->handleKey(key->key, key->modifiers)) {
        key->cancel = true;
        return;
    }
    if (key->key == SDLK_RETURN || key->key == SDLK_KP_ENTER)
        self->answer(self->returnId);
    else if (key->key == SDLK_ESCAPE)
        self->answer(self->escapeId);
    key->cancel = true;
}
