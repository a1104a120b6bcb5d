#include "panels/DeveloperWindow.h"

#include <SDL.h>
#include <unistd.h>

#include "app/DesignScreen.h"
#include "app/NotificationManager.h"
#include "panels/ChildLookup.h"
#include "panels/PressRelease.h"
#include "sui/Engine.h"
#include "sui/MultiStateButton.h"
#include "sui/TextLabel.h"

DeveloperWindow::DeveloperWindow()
{
    widthUnit = sui::Unit::Content;
    heightUnit = sui::Unit::Content;
}

DeveloperWindow::~DeveloperWindow()
{
    nullPointerDeferenceButton.reset();
    arrayOutOfBoundsButton.reset();
}

void DeveloperWindow::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return;
    auto content = std::dynamic_pointer_cast<sui::Container>(screen->widgets["developerWindow"]);
    if (!content) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The main UI file has no container \"developerWindow\"");
        return;
    }
    body = content.get();
    addChild(content);
    setWindowTitle("Developer Window");
    addListener(sui::EventCode::KeyDown, &DeveloperWindow::onKeyDown, this);

    // The crash tests.
    nullPointerDeferenceButton = panels::sharedChild(body, "nullPointerDeferenceButton");
    arrayOutOfBoundsButton = panels::sharedChild(body, "arrayOutOfBoundsButton");
    if (nullPointerDeferenceButton)
        nullPointerDeferenceButton->addListener(sui::EventCode::Release, &DeveloperWindow::onNullPointerDeferenceButtonPress, this);
    if (arrayOutOfBoundsButton)
        arrayOutOfBoundsButton->addListener(sui::EventCode::Release, &DeveloperWindow::onArrayOutOfBoundsButtonPress, this);

    if (auto notification = panels::sharedChild(body, "notification"))
        notification->addListener(sui::EventCode::Click, &DeveloperWindow::onNotification, this);

    enableCuraCheckBox = panels::child<sui::MultiStateButton>(body, "enableCuraCheckBox");
    if (!enableCuraCheckBox)
        return;
    // The polling check box is a copy of the engine's, below it.
    auto poll = std::dynamic_pointer_cast<sui::MultiStateButton>(enableCuraCheckBox->clone());
    if (!poll)
        return;
    poll->name = "pollCheckBox";
    if (auto* label = panels::child<sui::TextLabel>(poll.get(), "label"))
        label->setText(kPollLabel);
    poll->setState(1);
    body->addChild(poll);
    poll->addListener(sui::EventCode::Release, &DeveloperWindow::onPrinterManagerPollChange, this);
    pollCheckBox = poll.get();
}

void DeveloperWindow::onKeyDown(sui::Event& event)
{
    // Escape puts the window away, as it does any small tool window; the next unlock shows it again.
    auto* self = static_cast<DeveloperWindow*>(event.data);
    auto* key = dynamic_cast<sui::KeyboardEvent*>(&event);
    if (!self || !key || key->repeat || key->key != SDLK_ESCAPE || !self->IsOpen())
        return;
    key->cancel = true;
    self->hide();
}

void DeveloperWindow::open()
{
    if (!IsOpen())
        setNewWindow(SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

bool DeveloperWindow::getEnableCuraCheckBoxState()
{
    return enableCuraCheckBox && enableCuraCheckBox->getState() == 0;
}

void DeveloperWindow::crash(sui::Event& event)
{
    // Only a whole click on the button counts.
    if (!event.data || !panels::completesPress(event))
        return;
    // Ends the process here and now: no shutdown step runs, so the next start finds this run
    // unfinished, as a real crash would leave it.
    _exit(1);
}

void DeveloperWindow::onNullPointerDeferenceButtonPress(sui::Event& event)
{
    crash(event);
}

void DeveloperWindow::onArrayOutOfBoundsButtonPress(sui::Event& event)
{
    crash(event);
}

void DeveloperWindow::onNotification(sui::Event& event)
{
    auto* self = static_cast<DeveloperWindow*>(event.data);
    if (self && self->designScreen && self->designScreen->notificationManager)
        self->designScreen->notificationManager->showCloudNotification(kNotificationText, kNotificationTitle);
}

void DeveloperWindow::onPrinterManagerPollChange(sui::Event& event)
{
    // Polling stays on: the box always comes back checked.
    if (auto* self = static_cast<DeveloperWindow*>(event.data); self && self->pollCheckBox)
        self->pollCheckBox->setState(1);
}
