#pragma once

#include <cstdint>
#include <memory>

#include "sui/Event.h"

namespace sui {

class Container;
class FormItem;
class Widget;

// The keyboard chain of one container: Tab and Shift+Tab move the focus round its focusable
// descendants, Return fires the default item.
struct Form {
    static void initForm(Container* container);
    FormItem* init(Container* c, std::shared_ptr<Widget>& prevWidget, FormItem* prevItem);
    static Container* findForm(Widget* w);
    bool isReallyVisible(Widget* w) const;
    static void onFormItemKeyDown(Event& event);
    // The default item that the key (Return or keypad Enter, with at most one Shift) fires on the
    // form item `item`, or null.
    static Widget* defaultFor(Widget* item, int key, uint16_t modifiers);

    std::shared_ptr<Widget> defaultItem;
    std::shared_ptr<Widget> firstItem;
    Container* container { nullptr };

private:
    void moveFocus(Widget* source, bool backwards);
};

}  // namespace sui
