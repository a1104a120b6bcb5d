#include "app/NotificationManager.h"

#include <algorithm>

#include <SDL.h>

#include "app/DesignScreen.h"
#include "app/INotificationCard.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/TextLabel.h"
#include "core/strutil.h"

namespace {

// The room between two stacked cards, in points.
constexpr float kStackGapPt = 8.0f;

// How many pixels one of a margin's units is.
float pixelsPerUnit(sui::Unit unit)
{
    switch (unit) {
    case sui::Unit::Pt: return sui::Engine::density();
    case sui::Unit::Sp: return sui::Engine::scaledDensity();
    default: return 1.0f;
    }
}

sui::Widget* childNamed(sui::Widget* card, const char* name)
{
    // The parts sit in the card's header and body; a name is unique within one card.
    std::vector<sui::Widget*> pending { card };
    while (!pending.empty()) {
        sui::Widget* w = pending.back();
        pending.pop_back();
        auto* c = dynamic_cast<sui::Container*>(w);
        if (!c)
            continue;
        for (const auto& child : c->children) {
            if (!child)
                continue;
            if (child->name == name)
                return child.get();
            pending.push_back(child.get());
        }
    }
    return nullptr;
}

void showKey(sui::Widget* card, const char* part, const std::string& key)
{
    if (auto* label = dynamic_cast<sui::TextLabel*>(childNamed(card, part)))
        label->setTextKey(key.c_str());
}

void showText(sui::Widget* card, const char* part, const std::string& text)
{
    if (auto* label = dynamic_cast<sui::TextLabel*>(childNamed(card, part)))
        label->setText(text);
}

}  // namespace

NotificationManager::NotificationManager(DesignScreen* screen_) : screen(screen_) {}

NotificationManager::~NotificationManager() = default;

std::shared_ptr<sui::Widget> NotificationManager::fetchTemplate(const char* name)
{
    if (!screen)
        return nullptr;
    auto it = screen->widgets.find(name);
    if (it == screen->widgets.end() || !it->second) {
        SDL_Log("NotificationManager: the UI file has no template '%s'", name);
        return nullptr;
    }
    return it->second;
}

sui::Container* NotificationManager::mainContainer() const
{
    // Cards sit over the 3D view, clear of the side panels; the whole main area only where the
    // view's column is missing.
    if (!screen)
        return nullptr;
    return screen->leftMainScreenContainer ? screen->leftMainScreenContainer.get() : screen->mainScreenContainer.get();
}

void NotificationManager::relayout()
{
    if (screen)
        screen->invalidate();
    sui::Engine::requestUpdate();
}

sui::Widget* NotificationManager::createNotification(int kind)
{
    if (!messageTemplate)
        messageTemplate = fetchTemplate("y3dNotification");
    sui::Container* holder = mainContainer();
    if (!holder)
        return nullptr;

    if (kind == ToolInfo) {
        if (!toolInfoTemplate)
            toolInfoTemplate = fetchTemplate("toolInfoNotification");
        if (!toolInfoTemplate)
            return nullptr;
        // A hint already up gives way at once to the new one.
        if (auto* old = dynamic_cast<INotificationCard*>(toolInfoNotification.get()))
            old->fadeOut(false);
        std::shared_ptr<sui::Widget> card = toolInfoTemplate->clone();
        auto* driver = dynamic_cast<INotificationCard*>(card.get());
        if (!driver)
            return nullptr;
        toolInfoNotification = card;
        driver->init(screen);
        driver->slideIn(nullptr);
        holder->addChild(card);
        driver->fadeOut(true);
        relayout();
        return card.get();
    }

    std::shared_ptr<sui::Widget> templ;
    if (kind == Print) {
        if (!printTemplate)
            printTemplate = fetchTemplate("printNotification");
        templ = printTemplate;
    } else if (kind == Message || kind == CloudMessage) {
        templ = messageTemplate;
    }
    if (!templ)
        return nullptr;
    std::shared_ptr<sui::Widget> card = templ->clone();
    auto* driver = dynamic_cast<INotificationCard*>(card.get());
    if (!driver)
        return nullptr;
    driver->init(screen);
    driver->slideIn(&NotificationManager::onSlideInCompleted);
    holder->addChild(card);
    // A notice is not left over the view, nor carried into the other modes: it goes once there was
    // time to read it, a print's end too (an interrupted or unsent job stays told on its printer's
    // card, and the bed's temperature is shown there as well).
    driver->stayToBeRead();
    stacked.push_front(card);
    relayout();
    card->addListener(sui::EventCode::Action, &NotificationManager::onNotificationAction, this);
    card->addListener(sui::EventCode::TweenComplete, &NotificationManager::onCardTweenCompleted, this);
    return card.get();
}

sui::Widget* NotificationManager::showToolInfoNotification(const char* tool)
{
    if (!tool)
        return nullptr;
    std::string toolName = tool;
    std::string text;
    if (!sui::Engine::translate(text, "toolInfo_" + toolName))
        return nullptr;
    strutil::replace(text, "%1", "\n");
    sui::Widget* card = createNotification(ToolInfo);
    if (!card)
        return nullptr;
    showText(card, "firstMessage", text);
    std::string titleName = toolName;
    if (!titleName.empty())
        titleName[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(titleName[0])));
    showKey(card, "title", "ttt_" + titleName);
    return card;
}

void NotificationManager::hideToolInfoNotification()
{
    if (!toolInfoNotification)
        return;
    if (auto* holder = dynamic_cast<sui::Container*>(toolInfoNotification->parent))
        holder->removeChild(toolInfoNotification.get());
    relayout();
}

sui::Widget* NotificationManager::showCloudNotification(const char* textKey, const char* titleKey)
{
    sui::Widget* card = createNotification(CloudMessage);
    if (!card)
        return nullptr;
    showKey(card, "title", titleKey ? titleKey : "");
    showKey(card, "firstMessage", textKey ? textKey : "");
    if (sui::Widget* second = childNamed(card, "secondMessage"))
        second->visibility = sui::Hidden;
    return card;
}

sui::Widget* NotificationManager::showPrintFinishedNotification(const std::string& printer, sui::Texture* thumbnail)
{
    sui::Widget* card = createNotification(Print);
    if (!card)
        return nullptr;
    // The temperature label follows the title; the separator between them comes with the first
    // temperature, so a printer that reports none leaves no dangling dash.
    showText(card, "title", printer);
    if (auto* image = dynamic_cast<sui::Image*>(childNamed(card, "thumbnail")))
        image->setImage(thumbnail);
    card->name = printer;
    return card;
}

bool NotificationManager::updatePrintFinishedNotifications(const std::string& printer, const std::string& text, CIwColour colour)
{
    bool updated = false;
    for (const auto& weak : stacked) {
        std::shared_ptr<sui::Widget> card = weak.lock();
        if (!card || card->name != printer)
            continue;
        if (auto* label = dynamic_cast<sui::TextLabel*>(childNamed(card.get(), "temperature"))) {
            label->setText(text);
            label->setColor(colour);
        }
        showText(card.get(), "title", text.empty() ? printer : printer + " - ");
        updated = true;
    }
    return updated;
}

void NotificationManager::onSlideInCompleted(sui::Widget* card)
{
    if (!card)
        return;
    baseTop = card->margins.top;
    baseLeft = card->margins.left;
    // The container may hold the card's last reference while the stack moves.
    std::shared_ptr<sui::Widget> keep = card->weak_from_this().lock();
    stackNotifications();
}

void NotificationManager::onSlideInCompleted(sui::Event& event)
{
    auto* designScreen = static_cast<DesignScreen*>(event.data);
    if (!designScreen || !designScreen->notificationManager)
        return;
    designScreen->notificationManager->onSlideInCompleted(event.target);
}

void NotificationManager::stackNotifications()
{
    // The newest card at the base position, each older one below the one before it with some
    // room between: every card's text can be read, also of notices that came together (laid
    // over one another, the lower one's text was hidden until it faded with the upper one).
    bool found = false;
    int placed = 0;
    float belowPx = 0.0f;
    const float gapPx = sui::resolveLength(kStackGapPt, sui::Unit::Pt, 0.0f);
    for (const auto& weak : stacked) {
        std::shared_ptr<sui::Widget> card = weak.lock();
        if (!card || card->visibility == sui::Collapsed || !card->parent)
            continue;
        found = true;
        auto* driver = dynamic_cast<INotificationCard*>(card.get());
        // A card still sliding in keeps its place (the base, where every card arrives), and the
        // older cards make room for it below.
        if (!driver || !driver->isSlidingIn()) {
            card->margins.top = baseTop + belowPx / pixelsPerUnit(card->margins.topUnit);
            card->margins.left = baseLeft;
            ++placed;
        }
        belowPx += std::max(card->size.y, 0.0f) + gapPx;
    }
    // Once every card is gone, the next one starts a fresh stack.
    if (!found)
        stacked.clear();
    if (placed > 0)
        relayout();
}

void NotificationManager::onNotificationAction(sui::Event& event)
{
    auto* self = static_cast<NotificationManager*>(event.data);
    auto* driver = dynamic_cast<INotificationCard*>(event.target);
    if (!self || !driver || !event.target)
        return;
    int32_t reason = driver->cardCloseReason();
    if (reason != 1 && reason != 2)
        return;
    event.target->visibility = sui::Collapsed;
    self->stackNotifications();
}

void NotificationManager::onCardTweenCompleted(sui::Event& event)
{
    // A card whose time was up has faded and left: the cards below it move up.
    auto* self = static_cast<NotificationManager*>(event.data);
    if (self && event.target && !event.target->parent)
        self->stackNotifications();
}

std::list<std::shared_ptr<sui::Widget>> NotificationManager::stackedCards() const
{
    std::list<std::shared_ptr<sui::Widget>> cards;
    for (const auto& weak : stacked)
        if (auto card = weak.lock())
            cards.push_back(card);
    return cards;
}
