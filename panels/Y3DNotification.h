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
    void stayToBeRead() override;
    // The time a person needs to read a notice of that many characters: two seconds and 60 ms a
    // character, never under six seconds.
    static uint64_t readingTimeMs(size_t characters);
    // The reading time still left, counted from the texts at the first look; 0 when the card
    // does not stay to be read or its time is up.
    uint64_t readingTimeLeftMs() const { return readingLeftMs; }

    void update() override;
    // Parts with nothing to show take no room, so the card ends right after its last text.
    bool calculateSize(int flags) override;
    static void onCloseButtonClick(sui::Event& event);
    static void onTweenCompleted(sui::Event& event);
    static void onReadingTimer(sui::Event& event);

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
    // The reading stay: whether it runs, whether its length was measured from the texts, the time
    // left and the clock time of its last look.
    bool readingStay { false };
    bool readingMeasured { false };
    uint64_t readingLeftMs { 0 };
    uint64_t readingLookedAt { 0 };

protected:
    void removeFromParent();
    // One look of the reading stay: the time passes unless the pointer is on the card.
    void lookAtReadingStay();
    bool pointerOnCard() const;
    size_t shownCharacters() const;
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
