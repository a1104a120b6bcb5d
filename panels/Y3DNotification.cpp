#include "panels/Y3DNotification.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "panels/ChildLookup.h"
#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/Screen.h"
#include "sui/TextLabel.h"
#include "sui/Tween.h"

namespace {

constexpr float kSlideSeconds = 0.5f;
constexpr float kFadeSeconds = 0.5f;
constexpr double kFadeDelaySeconds = 10.0;
// How often a card that stays to be read looks at the pointer and the time.
constexpr uint64_t kReadingLookMs = 250;
constexpr uint64_t kReadingBaseMs = 2000;
constexpr uint64_t kReadingPerCharacterMs = 60;
constexpr uint64_t kReadingMinimumMs = 6000;

size_t codePoints(const std::string& text)
{
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

}  // namespace

Y3DNotification::~Y3DNotification() = default;

void Y3DNotification::init(DesignScreen* screen)
{
    // The main screen, handed to the slide-in callback.
    designScreen = screen;

    // The parts, each a direct child of the one before.
    header = panels::child<sui::Container>(this, "header");
    title = panels::child<sui::TextLabel>(header, "title");
    closeIcon = panels::sharedChild(header, "closeIcon");
    body = panels::child<sui::Container>(this, "body");
    firstMessage = panels::child<sui::TextLabel>(body, "firstMessage");
    secondMessage = panels::child<sui::TextLabel>(body, "secondMessage");
    buttons = panels::child<sui::Container>(this, "buttons");
    if (!header || !title || !closeIcon || !body || !firstMessage || !secondMessage)
        SDL_Log("Y3DNotification: the card '%s' lacks a part of its header or body", name.c_str());

    // Only the first button closes the card; the owner wires the others.
    if (buttons) {
        firstButton = panels::child(buttons, "firstButton");
        if (firstButton)
            firstButton->addListener(sui::EventCode::Click, &Y3DNotification::onCloseButtonClick, this);
        secondButton = panels::child(buttons, "secondButton");
        thirdButton = panels::child(buttons, "thirdButton");
    }

    // The close icon and the card's own tweens.
    if (closeIcon)
        closeIcon->addListener(sui::EventCode::Click, &Y3DNotification::onCloseButtonClick, this);
    addListener(sui::EventCode::TweenComplete, &Y3DNotification::onTweenCompleted, this);
    addListener(sui::EventCode::Timer, &Y3DNotification::onReadingTimer, this);
}

uint64_t Y3DNotification::readingTimeMs(size_t characters)
{
    return std::max(kReadingMinimumMs, kReadingBaseMs + kReadingPerCharacterMs * static_cast<uint64_t>(characters));
}

void Y3DNotification::stayToBeRead()
{
    if (!sui::Engine::running())
        return;
    // The texts are filled in after the card is made: they are measured at the first look.
    readingStay = true;
    readingMeasured = false;
    readingLookedAt = sui::Engine::clock().now();
    sui::engine().addTimer(kReadingLookMs, this, true, true);
}

size_t Y3DNotification::shownCharacters() const
{
    size_t n = 0;
    for (const sui::TextLabel* label : { title, firstMessage, secondMessage })
        if (label && label->visibility == sui::Visible)
            n += codePoints(label->getText());
    return n;
}

bool Y3DNotification::pointerOnCard() const
{
    // By place, not by the hovered widget: a card's texts take no pointer, which passes them to
    // the view below.
    const sui::Engine& engine = sui::engine();
    const sui::Widget* top = this;
    while (top->parent)
        top = top->parent;
    if (!isDrawn() || top != static_cast<const sui::Widget*>(engine.currentScreen.get()))
        return false;
    const float x = static_cast<float>(engine.lastPointer.x), y = static_cast<float>(engine.lastPointer.y);
    return screenPos.x <= x && x < screenPos.x + size.x && screenPos.y <= y && y < screenPos.y + size.y;
}

void Y3DNotification::lookAtReadingStay()
{
    if (!readingStay || !parent)
        return;
    const uint64_t now = sui::Engine::clock().now();
    const uint64_t passed = now > readingLookedAt ? now - readingLookedAt : 0;
    readingLookedAt = now;
    if (!readingMeasured) {
        readingMeasured = true;
        readingLeftMs = readingTimeMs(shownCharacters());
    }
    if (!pointerOnCard())
        readingLeftMs -= std::min(readingLeftMs, passed);
    if (readingLeftMs > 0) {
        sui::engine().addTimer(std::min(kReadingLookMs, readingLeftMs), this, true, true);
        return;
    }
    readingStay = false;
    fadeOut(false);
    sui::Engine::requestUpdate();
}

void Y3DNotification::onReadingTimer(sui::Event& event)
{
    auto* self = static_cast<Y3DNotification*>(event.data);
    if (!self)
        return;
    // The card may hold its own last reference through its container.
    std::shared_ptr<sui::Widget> keep = self->weak_from_this().lock();
    self->lookAtReadingStay();
}

void Y3DNotification::slideIn(SlideInCallback callback)
{
    slideState = Armed;
    slideInCallback = callback;
}

void Y3DNotification::update()
{
    sui::Container::update();
    if (slideState < Armed)
        return;
    --slideState;
    if (slideState != Sliding)
        return;
    // Drawn one card height above its place, then moved down into it.
    drawOffset.y = -size.y;
    IwTween::CTweenManager* tweens = sui::Engine::tweens();
    if (!tweens) {
        drawOffset.y = 0.0f;
        return;
    }
    auto slide = tweens->Tween(kSlideSeconds, IwTween::FLOAT, &drawOffset.y, 0.0, IwTween::END);
    slide->target = weak_from_this();
    slide->hasTarget = true;
}

bool Y3DNotification::calculateSize(int flags)
{
    collapseEmptyParts();
    return sui::Container::calculateSize(flags);
}

void Y3DNotification::collapseEmptyParts()
{
    // An empty label still measures one line, and a hidden one keeps its room: either left a
    // blank band under the text the card does show.
    for (sui::TextLabel* label : { firstMessage, secondMessage }) {
        if (!label)
            continue;
        if (label->getText().empty() || label->visibility == sui::Hidden)
            label->visibility = sui::Collapsed;
        else if (label->visibility == sui::Collapsed)
            label->visibility = sui::Visible;
    }
}

void Y3DNotification::fadeOut(bool delayed)
{
    // A card that is not shown has nothing to fade.
    if (!parent)
        return;
    // Fading at once replaces a delayed fade.
    if (!delayed && fadeTween)
        fadeTween->Cancel();
    // Opacity to nothing; the card goes when the fade ends.
    IwTween::CTweenManager* tweens = sui::Engine::tweens();
    if (!tweens) {
        removeFromParent();
        return;
    }
    fadeTween = tweens->Tween(kFadeSeconds, IwTween::FLOAT, &alpha, 0.0, IwTween::DELAY, delayed ? kFadeDelaySeconds : 0.0,
        IwTween::END);
    fadeTween->target = weak_from_this();
    fadeTween->hasTarget = true;
}

void Y3DNotification::removeFromParent()
{
    if (auto* p = dynamic_cast<sui::Container*>(parent))
        p->removeChild(this);
}

void Y3DNotification::onTweenCompleted(sui::Event& event)
{
    auto* self = static_cast<Y3DNotification*>(event.data);
    auto* tweenEvent = dynamic_cast<sui::TweenEvent*>(&event);
    if (!self || !tweenEvent)
        return;
    // The fade has ended: the card leaves its container.
    if (self->fadeTween && tweenEvent->tween == self->fadeTween.get()) {
        if (!self->fadeTween->target.expired() && self->parent)
            self->removeFromParent();
        return;
    }
    // Otherwise the slide-in has ended: the owner's callback gets the main screen as its data.
    if (!self->slideInCallback)
        return;
    event.data = self->designScreen;
    self->slideState = Idle;
    self->slideInCallback(event);
}

void Y3DNotification::onCloseButtonClick(sui::Event& event)
{
    auto* self = static_cast<Y3DNotification*>(event.data);
    // A card already gone ignores late clicks.
    if (!self || !self->parent)
        return;
    // The container may hold the last reference to the card.
    std::shared_ptr<sui::Widget> keep = self->weak_from_this().lock();
    // No fade once the user closed it.
    if (self->fadeTween)
        self->fadeTween->Cancel();
    // Tell the manager how it was closed.
    self->closeReason = event.source && event.source->name == "closeIcon" ? ClosedByIcon : ClosedByButton;
    sui::Event action(sui::EventCode::Action);
    self->dispatch(action, sui::Event::AtTarget);
    // Gone at once; the click goes no further.
    self->removeFromParent();
    event.level = 102;
}

void Y3DNotification::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<Y3DNotification*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
    t->closeReason = closeReason;
    t->header = header;
    t->title = title;
    t->closeIcon = closeIcon;
    t->body = body;
    t->firstMessage = firstMessage;
    t->secondMessage = secondMessage;
    t->buttons = buttons;
    t->firstButton = firstButton;
    t->secondButton = secondButton;
    t->thirdButton = thirdButton;
    t->designScreen = designScreen;
    t->fadeTween = fadeTween;
    t->slideState = slideState;
    t->slideInCallback = slideInCallback;
    t->readingStay = readingStay;
    t->readingMeasured = readingMeasured;
    t->readingLeftMs = readingLeftMs;
    t->readingLookedAt = readingLookedAt;
}

std::shared_ptr<sui::Widget> Y3DNotification::_clone() const
{
    return std::make_shared<Y3DNotification>(*this);
}

// ---- print-finished card ----

Y3DPrintNotification::~Y3DPrintNotification() = default;

void Y3DPrintNotification::init(DesignScreen* screen)
{
    Y3DNotification::init(screen);
    thumbnail = panels::child<sui::Image>(body, "thumbnail");
    temperature = panels::child<sui::TextLabel>(header, "temperature");
}

void Y3DPrintNotification::collapseEmptyParts()
{
    Y3DNotification::collapseEmptyParts();
    if (thumbnail)
        thumbnail->visibility = thumbnail->getImage() ? sui::Visible : sui::Collapsed;
}

void Y3DPrintNotification::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<Y3DPrintNotification*>(target);
    if (!t || t == this)
        return;
    Y3DNotification::_copyTo(t);
    t->thumbnail = thumbnail;
    t->temperature = temperature;
}

std::shared_ptr<sui::Widget> Y3DPrintNotification::_clone() const
{
    return std::make_shared<Y3DPrintNotification>(*this);
}
