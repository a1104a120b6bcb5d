#pragma once

#include <deque>
#include <memory>

#include "sui/Event.h"

namespace sui {

class Screen;
class Widget;

// Where the user was: a screen, its page and its modal dialog layer at that moment.
struct BackStackItem {
    BackStackItem() = default;
    explicit BackStackItem(std::shared_ptr<Screen> s);

    std::shared_ptr<Screen> screen;
    int page { 0 };
    std::shared_ptr<Widget> dialog;
};

// Records the place before a screen, page or dialog is shown, so "back" returns there. The engine
// holds the one instance (Screen::getBackStack).
class BackStack {
public:
    void showScreen(std::shared_ptr<Screen> s);
    void showDialog(std::shared_ptr<Widget> content, bool dim);
    void showPage(int n);
    void goBack();
    void registerBackButton(std::shared_ptr<Widget> w);
    void registerBackButton(std::shared_ptr<Widget> w, bool onRelease);
    void unregisterBackButton(std::shared_ptr<Widget> w);
    static void onBackTouch(Event& event);

    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }

private:
    static std::shared_ptr<Screen> currentScreen();
    void pushCurrent();

    std::deque<BackStackItem> items;
};

}  // namespace sui
