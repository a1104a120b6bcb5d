#pragma once

#include <cstdint>
#include <memory>

#include "app/INotificationCard.h"
#include "sui/Container.h"

class DesignScreen;

namespace IwTween {
class CTween;
}
namespace sui {
class Image;
class TextLabel;
}

// A notification card that slides down into place over the main view and later fades away:
// a header with a title and a close icon, a body with up to two messages, and optional buttons.
// The notification manager clones it from a template, fills it and listens for its action
// event, which tells that the user closed it (closeReason).
class Y3DNotification : public sui::Container, public INotificationCard {
public:

    Y3DNotification() = default;
    Y3DNotification(const Y3DNotification&) = default;
    Y3DNotification& operator=(const Y3DNotification&) = default;
    ~Y3DNotification() override;

    // Finds the card's parts and wires the close icon, the first button and the tween events.
    void init(DesignScreen* screen) override;
    // Arms the slide-in; it starts at the first layout after this call, once the height is known.
    void slideIn(SlideInCallback callback) override;
    // Fades the card out over half a second, after ten seconds when delayed, and then removes it.
    void fadeOut(bool delayed) override;
    int32_t cardCloseReason() const override { return closeReason; }
    bool isSlidingIn() const override { return slideState != Idle; }

    void update() override;
    // Parts with nothing to show take no room, so the card ends right after its last text.
    bool calculateSize(int flags) override;
    static void onCloseButtonClick(sui::Event& event);
    static void onTweenCompleted(sui::Event& event);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    enum CloseReason : int32_t { Open = 0, ClosedByIcon = 1, ClosedByButton = 2 };
    enum SlideState : int32_t { Idle = 0, Sliding = 1, Armed = 2 };

    int32_t closeReason { Open };
    sui::Container* header { nullptr };
    sui::TextLabel* title { nullptr };
    std::shared_ptr<sui::Widget> closeIcon;
    sui::Container* body { nullptr };
    sui::TextLabel* firstMessage { nullptr };
    sui::TextLabel* secondMessage { nullptr };
    sui::Container* buttons { nullptr };
    sui::Widget* firstButton { nullptr };
    sui::Widget* secondButton { nullptr };
    sui::Widget* thirdButton { nullptr };
    DesignScreen* designScreen { nullptr };
    std::shared_ptr<IwTween::CTween> fadeTween;
    int32_t slideState { Idle };
    SlideInCallback slideInCallback { nullptr };

protected:
    void removeFromParent();
    // Collapses the message lines that are empty or were hidden, and shows again those given a text.
    virtual void collapseEmptyParts();
};

// A print-finished card: the job's bed thumbnail in the body and the printer's temperature in
// the header.
class Y3DPrintNotification : public Y3DNotification {
public:
    Y3DPrintNotification() = default;
    Y3DPrintNotification(const Y3DPrintNotification&) = default;
    Y3DPrintNotification& operator=(const Y3DPrintNotification&) = default;
    ~Y3DPrintNotification() override;

    void init(DesignScreen* screen) override;

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

protected:
    // A job without a picture leaves no empty frame.
    void collapseEmptyParts() override;

public:
    sui::Image* thumbnail { nullptr };
    sui::TextLabel* temperature { nullptr };
};
