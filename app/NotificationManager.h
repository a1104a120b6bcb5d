#pragma once

#include <list>
#include <memory>
#include <string>

#include "graphics/CIwColour.h"
#include "sui/Event.h"

class DesignScreen;
class INotificationCard;

namespace sui {
class Container;
class Texture;
class Widget;
}

// The main screen's slide-in notification cards: the hint of the editing tool just chosen,
// message cards and print-finished cards, cloned from templates of the main UI file. Message
// and print cards stack, the newest at the base position and each older one below the one before
// it, so every card can be read; the hint card stands alone and fades out by itself.
class NotificationManager {
public:
    enum NotificationType : int { ToolInfo = 0, Print = 2, Message = 3, CloudMessage = 4 };

    explicit NotificationManager(DesignScreen* screen);
    ~NotificationManager();
    NotificationManager(const NotificationManager&) = delete;
    NotificationManager& operator=(const NotificationManager&) = delete;

    // The new card, shown in the main container (which owns it), or null.
    sui::Widget* createNotification(int kind);
    sui::Widget* showToolInfoNotification(const char* tool);
    void hideToolInfoNotification();
    sui::Widget* showCloudNotification(const char* textKey, const char* titleKey);
    sui::Widget* showPrintFinishedNotification(const std::string& printer, sui::Texture* thumbnail);
    // Shows the printer's temperature text on its print cards; true when a card was updated.
    bool updatePrintFinishedNotifications(const std::string& printer, const std::string& text, CIwColour colour);

    void onSlideInCompleted(sui::Widget* card);
    static void onSlideInCompleted(sui::Event& event);
    void stackNotifications();
    static void onNotificationAction(sui::Event& event);
    static void onCardTweenCompleted(sui::Event& event);

    // The cards in their stacking order, newest first, that still exist.
    std::list<std::shared_ptr<sui::Widget>> stackedCards() const;
    const std::shared_ptr<sui::Widget>& toolInfoCard() const { return toolInfoNotification; }

private:
    std::shared_ptr<sui::Widget> fetchTemplate(const char* name);
    sui::Container* mainContainer() const;
    void relayout();

    DesignScreen* screen { nullptr };
    std::shared_ptr<sui::Widget> messageTemplate;
    std::shared_ptr<sui::Widget> printTemplate;
    std::shared_ptr<sui::Widget> toolInfoTemplate;
    std::shared_ptr<sui::Widget> toolInfoNotification;
    float baseTop { 0.0f };
    float baseLeft { 0.0f };
    std::list<std::weak_ptr<sui::Widget>> stacked;
};
