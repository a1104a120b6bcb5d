#include "panels/Y3DDialog.h"

#include "graphics/SDLwindow.h"
#include "panels/ChildLookup.h"
#include "sui/Engine.h"
#include "sui/TextLabel.h"

Y3DDialog::Y3DDialog(const std::shared_ptr<sui::Container>& content)
{
    gravity = sui::Center;
    alignment = sui::Center;
    // The content goes in before the native window is made, so the window is born at the
    // content's size: some video drivers keep the drawing surface of the first size.
    if (content)
        addChild(content);
    windowFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS;
    setNewWindow(static_cast<int>(windowFlags));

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
    if (getWindow() && getWindow()->getSDLWindow())
        SDL_SetWindowHitTest(getWindow()->getSDLWindow(), &Y3DDialog::sdlWinHitTest, this);
}

Y3DDialog::~Y3DDialog() = default;

std::shared_ptr<Y3DDialog> Y3DDialog::create(const std::shared_ptr<sui::Widget>& content, const char* titleKey,
    const char* messageText, const char* continueKey, const char* cancelKey, const std::shared_ptr<sui::Widget>& extra)
{
    auto container = std::dynamic_pointer_cast<sui::Container>(content);
    if (!container) {
        SDL_Log("Y3DDialog: no dialog content");
        return nullptr;
    }
    // 1. The dialog around the content.
    auto dialog = std::make_shared<Y3DDialog>(container);
    if (!dialog->isComplete()) {
        SDL_Log("Y3DDialog: the dialog content lacks its title, message or buttons");
        return nullptr;
    }
    // 2-5. Texts and buttons.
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
    // 6. The extra widget goes last in the body.
    if (extra)
        dialog->body->addChild(extra);
    // 7. Registered with the engine.
    sui::engine().addScreen(dialog);
    // 8-10. Laid out and centred twice: the second pass centres the final size. The window
    // measured the content when it was made; the texts and buttons set since then count.
    dialog->layout();
    for (int pass = 0; pass < 2; ++pass) {
        dialog->autoSize();
        dialog->update();
        dialog->centreOnDisplay();
    }
    return dialog;
}

void Y3DDialog::centreOnDisplay()
{
    if (!getWindow() || children.empty() || !children.front())
        return;
    const sui::Widget& content = *children.front();
    const sui::Engine& e = sui::engine();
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
    // 1. A release that bubbled up from a button on which the press began.
    if (!self || event.phase != sui::Event::Bubbling || !event.source)
        return;
    sui::Widget* pressedWidget = sui::engine().pressedWidget.get();
    if (!pressedWidget || pressedWidget != event.source)
        return;
    // The screen may be dropped by a listener of the report; it must outlive this handler.
    std::shared_ptr<sui::Widget> keep = self->weak_from_this().lock();
    // 2-3. Report the button.
    self->pressedButtonName = event.source->name;
    sui::Event action(sui::EventCode::Action);
    self->dispatch(action, sui::Event::AtTarget);
    // 4. A listener that stopped the report stops the release as well.
    if (action.level > event.level)
        event.level = action.level;
    // 5-6. Done with the dialog.
    sui::engine().hideToolTip();
    self->close();
}

void Y3DDialog::onWindowClose(sui::Event& event)
{
    auto* self = static_cast<Y3DDialog*>(event.data);
    if (!self)
        return;
    std::shared_ptr<sui::Widget> keep = self->weak_from_this().lock();
    // A closed window answers like the cancel button, whether or not one is shown, and says so.
    self->pressedButtonName = "cancelButton";
    self->closedByWindow = true;
    self->close();
    sui::Event action(sui::EventCode::Action);
    self->dispatch(action, sui::Event::AtTarget);
}
