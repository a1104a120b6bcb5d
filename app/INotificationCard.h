#pragma once

#include <cstdint>

#include "sui/Event.h"

class DesignScreen;

// A slide-in notification card as the notification manager drives it. The cards are widgets of
// the workspace panels, a folder after the shell, so the manager reaches them through this.
class INotificationCard {
public:
    using SlideInCallback = void (*)(sui::Event&);

    virtual ~INotificationCard() = default;
    // Finds the card's parts and wires its close icon and buttons.
    virtual void init(DesignScreen* screen) = 0;
    // Arms the slide-in from one card height above; the callback runs when it has ended.
    virtual void slideIn(SlideInCallback callback) = 0;
    // Fades the card out over half a second, after ten seconds when delayed, then removes it.
    virtual void fadeOut(bool delayed) = 0;
    // 0 open, 1 closed by its close icon, 2 closed by one of its buttons.
    virtual int32_t cardCloseReason() const = 0;
    // True while the slide-in is armed or running.
    virtual bool isSlidingIn() const = 0;
    // Lets the card go (fading out) once a person has had the time to read its texts; the time
    // stands still while the pointer rests on the card.
    virtual void stayToBeRead() = 0;
};
