#include "panels/Y3DDialog.h"

#include "graphics/SDLwindow.h"
#include "panels/ChildLookup.h"
#include "panels/ModalPanel.h"
#include "sui/DialogKeys.h"
#include "sui/WindowPlace.h"
#include "sui/Engine.h"
#include "sui/MultiStateButton.h"
#include "sui/TextLabel.h"

Y3DDialog::Y3DDialog(const std::shared_ptr<sui::Container>& content)
{
    gravity = sui::Center;
    alignment = sui::Center;
    if (content) {
        addChild(content);
        squaredContent = content;
        contentRadius = content->cornerRadius;
        content->cornerRadius = 0.0f;
    }
    windowFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS;

    using panels::child;
    body = child<sui::Container>(content.get(), "body");
    title = child<sui::TextLabel>(body, "title");
    message = child<sui::TextLabel>(body, "message");
    auto* buttons = child<sui::Container>(content.get(), "buttons");
    continueButton = child<sui::TextLabel>(buttons, "continueButton");
    cancelButton = child<sui::TextLabel>(buttons, "cancelButton");

    if (buttons)
        buttons->addListener(sui::EventCode::Release, &Y3DDialog::onButtonClick, this);
    addListener(sui::EventCode::WindowClose, &Y3DDialog::onWindowClose, this);
    addListener(sui::EventCode::KeyDown, &Y3DDialog::onKeyDown, this);
}

void Y3DDialog::makeWindow()
{
    // The native window is made once the content holds its texts, buttons and extra widget, so
    // it is born at its final size: some video drivers keep the drawing surface of the first size.
    setNewWindow(static_cast<int>(windowFlags));
    if (getWindow() && getWindow()->getSDLWindow())
        SDL_SetWindowHitTest(getWindow()->getSDLWindow(), &Y3DDialog::sdlWinHitTest, this);
}

Y3DDialog::~Y3DDialog()
{
    ModalPanel::liftDimming(dimming);
    if (std::shared_ptr<sui::Widget> content = squaredContent.lock())
        content->cornerRadius = contentRadius;
}

std::shared_ptr<Y3DDialog> Y3DDialog::create(const std::shared_ptr<sui::Widget>& content, const char* titleKey,
    const char* messageText, const char* continueKey, const char* cancelKey, const std::shared_ptr<sui::Widget>& extra)
{
    auto container = std::dynamic_pointer_cast<sui::Container>(content);
    if (!container) {
        SDL_Log("Y3DDialog: no dialog content");
        return nullptr;
    }
    const std::shared_ptr<sui::Screen> owner = sui::engine().currentScreen;
    // The dialog around the content.
    auto dialog = std::make_shared<Y3DDialog>(container);
    if (!dialog->isComplete()) {
        SDL_Log("Y3DDialog: the dialog content lacks its title, message or buttons");
        return nullptr;
    }
    // Texts and buttons.
    if (titleKey)
        dialog->title->setTextKey(titleKey);
    dialog->message->setText(messageText ? messageText : "");
    dialog->continueButton->setTextKey(continueKey ? continueKey : "OK");
    if (cancelKey) {
        dialog->cancelButton->visibility = sui::Visible;
        dialog->cancelButton->setTextKey(cancelKey);
    } else {
        dialog->cancelButton->visibility = sui::Collapsed;
    }
    // The extra widget goes last in the body.
    if (extra)
        dialog->body->addChild(extra);
    dialog->makeWindow();
    // Registered with the engine, laid out, sized and centred.
    sui::engine().addScreen(dialog);
    dialog->layout();
    dialog->fitAndCentre();
    dialog->setUpFocus();
    // The window it is asked over waits for the answer, dimmed as behind every question.
    if (owner && owner != dialog && owner->getWindow() && !owner->isHidden())
        dialog->dimming = ModalPanel::dimWindow(owner, dialog, "questionDimming");
    return dialog;
}

std::shared_ptr<Y3DDialog> Y3DDialog::showAround(const std::shared_ptr<sui::Container>& content)
{
    auto dialog = std::make_shared<Y3DDialog>(content);
    if (!content || !dialog->isComplete())
        return nullptr;
    dialog->makeWindow();
    sui::engine().addScreen(dialog);
    dialog->layout();
    dialog->fitAndCentre();
    dialog->setUpFocus();
    return dialog;
}

void Y3DDialog::fitAndCentre()
{
    for (int pass = 0; pass < 2; ++pass) {
        autoSize();
        update();
        centreOnDisplay();
    }
}

void Y3DDialog::centreOnDisplay()
{
    if (!getWindow() || children.empty() || !children.front())
        return;
    const sui::Engine& e = sui::engine();
    // Over the window the user works in, as any question of ours; over the display when none.
    if (const sui::Screen* owner = e.currentScreen.get(); owner && owner != this && owner->getWindow()) {
        sui::centreWindowOver(*this, owner);
        return;
    }
    const sui::Widget& content = *children.front();
    int x = static_cast<int>((static_cast<float>(e.displayWidth) - content.size.x) * 0.5f);
    int y = static_cast<int>((static_cast<float>(e.displayHeight) - content.size.y) * 0.5f);
    getWindow()->move(x, y);
}

SDL_HitTestResult Y3DDialog::sdlWinHitTest(SDL_Window*, const SDL_Point* point, void* data)
{
    auto* self = static_cast<Y3DDialog*>(data);
    if (!self || !point || !self->title)
        return SDL_HITTEST_NORMAL;
    // Everything above the title's bottom edge drags the dialog; there is no close button to spare.
    float bottom = self->title->screenPos.y + self->title->size.y;
    return static_cast<float>(point->y) < bottom ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

void Y3DDialog::onButtonClick(sui::Event& event)
{
    auto* self = static_cast<Y3DDialog*>(event.data);
    // A release that bubbled up from a button on which the press began.
    if (!self || event.phase != sui::Event::Bubbling || !event.source)
        return;
    sui::Widget* pressedWidget = sui::engine().pressedWidget.get();
    if (!pressedWidget || pressedWidget != event.source)
        return;
    // The screen may be dropped by a listener of the report; it must outlive this handler.
    std::shared_ptr<sui::Widget> keep = self->weak_from_this().lock();
    // The window behind is itself again before the answer is acted on.
    ModalPanel::liftDimming(self->dimming);
    // Report the button.
    self->pressedButtonName = event.source->name;
    sui::Event action(sui::EventCode::Action);
    self->dispatch(action, sui::Event::AtTarget);
    // A listener that stopped the report stops the release as well.
    if (action.level > event.level)
        event.level = action.level;
    // Done with the dialog.
    sui::engine().hideToolTip();
    self->close();
}

namespace {

// The tick boxes of a branch, in drawing order.
void collectTicks(sui::Widget* w, std::vector<std::weak_ptr<sui::Widget>>& out)
{
    if (!w)
        return;
    if (dynamic_cast<sui::MultiStateButton*>(w)) {
        out.push_back(w->weak_from_this());
        return;
    }
    if (auto* c = dynamic_cast<sui::Container*>(w))
        for (const auto& child : c->children)
            collectTicks(child.get(), out);
}

}  // namespace

void Y3DDialog::setUpFocus()
{
    std::vector<std::weak_ptr<sui::Widget>> controls;
    collectTicks(body, controls);
    if (auto* buttons = continueButton ? dynamic_cast<sui::Container*>(continueButton->parent) : nullptr)
        for (const auto& child : buttons->children)
            if (child && (child.get() == continueButton || child.get() == cancelButton))
                controls.push_back(child);
    focus.setControls(std::move(controls), continueButton);
}

void Y3DDialog::drawChildren(const CIwFVec2& offset)
{
    sui::Screen::drawChildren(offset);
    focus.drawRing();
}

void Y3DDialog::onKeyDown(sui::Event& event)
{
    auto* self = static_cast<Y3DDialog*>(event.data);
    auto* key = dynamic_cast<sui::KeyboardEvent*>(&event);
    if (!self || !key || key->repeat)
        return;
    // Tab moves the focus ring round the controls and Space presses the one it marks.
    if (self->focus.handleKey(key->key, key->modifiers)) {
        key->cancel = true;
        return;
    }
    // Return presses the continue button, Escape the cancel button when the dialog shows one; a
    // dialog without one needs its answer and Escape leaves it open.
    sui::Widget* button = nullptr;
    if (key->key == SDLK_RETURN || key->key == SDLK_KP_ENTER)
        button = self->continueButton;
    else if (key->key == SDLK_ESCAPE)
        button = self->cancelButton;
    const bool cancelShown = self->cancelButton && self->cancelButton->isDrawn() && self->cancelButton->touchEnabled;
    if (key->key == SDLK_ESCAPE && !cancelShown && self->escapeCloses) {
        key->cancel = true;
        sui::Event closing(sui::EventCode::WindowClose);
        closing.data = self;
        onWindowClose(closing);
        return;
    }
    if (!button || !button->isDrawn() || !button->touchEnabled)
        return;
    key->cancel = true;
    sui::dialogkeys::click(*button);
}

void Y3DDialog::onWindowClose(sui::Event& event)
{
    auto* self = static_cast<Y3DDialog*>(event.data);
    if (!self)
        return;
    std::shared_ptr<sui::Widget> keep = self->weak_from_this().lock();
    ModalPanel::liftDimming(self->dimming);
    // A closed window answers like the cancel button, whether or not one is shown, and says so.
    self->pressedButtonName = "cancelButton";
    self->closedByWindow = true;
    self->close();
    sui::Event action(sui::EventCode::Action);
    self->dispatch(action, sui::Event::AtTarget);
}
