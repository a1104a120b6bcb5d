/*
 * Links the focusable widgets under a container into a ring and moves the keyboard focus along it.
 * Building walks the container's tree depth first, so tree order becomes Tab order, and registers
 * one key listener per item with the form as its data. At run time that listener either steps
 * round the ring or sends an Action event to the default item. The links are weak, so the ring
 * keeps no widget alive.
 */
#include "sui/Form.h"

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/FormItem.h"
#include "sui/Keys.h"
#include "sui/TextField.h"

namespace sui {

std::shared_ptr<Widget> FormItem::getPrevFormItem() const
{
    // Null before a form has linked the item, at an open end, or once the neighbour is destroyed.
    return links ? links->prev.lock() : std::shared_ptr<Widget>(NullWidgetPtr);
}

std::shared_ptr<Widget> FormItem::getNextFormItem() const
{
    return links ? links->next.lock() : std::shared_ptr<Widget>(NullWidgetPtr);
}

void Form::initForm(Container* container)
{
    if (!container)
        return;
    auto* form = new Form();
    form->container = container;
    container->setForm(form);
    std::shared_ptr<Widget> lastWidget;
    FormItem* last = form->init(container, lastWidget, nullptr);
    auto* first = dynamic_cast<FormItem*>(form->firstItem.get());
    // Closing the ring; a single item keeps empty links.
    if (last && first && last != first) {
        last->getLinks()->next = form->firstItem;
        first->getLinks()->prev = lastWidget;
    }
}

// The last item linked travels through the recursion in two parts, prevWidget by reference and
// prevItem as the return value; both must describe the same widget, or links would skip or cross.
FormItem* Form::init(Container* c, std::shared_ptr<Widget>& prevWidget, FormItem* prevItem)
{
    c->forEach([&](std::shared_ptr<Widget> child) {
        if (!child)
            return true;
        if (auto* item = dynamic_cast<FormItem*>(child.get())) {
            item->resetLinks();
            if (!firstItem)
                firstItem = child;
            if (prevItem) {
                item->getLinks()->prev = prevWidget;
                prevItem->getLinks()->next = child;
            }
            prevItem = item;
            prevWidget = child;
            item->onAddedToForm(this);
            // An item that is also a container is not descended into, as the container branch is
            // an else.
            child->addListener(EventCode::KeyDown, &Form::onFormItemKeyDown, this);
        } else if (auto* sub = dynamic_cast<Container*>(child.get())) {
            prevItem = init(sub, prevWidget, prevItem);
        }
        return true;
    });
    return prevItem;
}

Container* Form::findForm(Widget* w)
{
    // The search starts at the parent, so a form held by w itself is not found.
    for (Widget* p = w ? w->parent : nullptr; p; p = p->parent) {
        auto* c = dynamic_cast<Container*>(p);
        if (c && c->getForm())
            return c;
    }
    return nullptr;
}

bool Form::isReallyVisible(Widget* w) const
{
    for (; w; w = w->parent) {
        if (!w->isDrawn() || w->size.x <= 0 || w->size.y <= 0)
            return false;
        // Ancestors above the form's container are not checked; a widget outside the container
        // yields false.
        if (w == container)
            return true;
    }
    return false;
}

void Form::moveFocus(Widget* source, bool backwards)
{
    auto* item = dynamic_cast<FormItem*>(source);
    if (!item)
        return;
    std::shared_ptr<Widget> candidate = backwards ? item->getPrevFormItem() : item->getNextFormItem();
    // With items A, B, C and B hidden, Tab on A passes B and focuses C. Coming back to the source
    // or meeting a null link leaves the focus unchanged.
    while (candidate && candidate.get() != source) {
        if (isReallyVisible(candidate.get()) && candidate->touchEnabled) {
            engine().setKeyboardFocus(candidate);
            if (auto* field = dynamic_cast<TextField*>(candidate.get()))
                field->selectAll();
            return;
        }
        auto* next = dynamic_cast<FormItem*>(candidate.get());
        if (!next)
            return;
        candidate = backwards ? next->getPrevFormItem() : next->getNextFormItem();
    }
}

void Form::onFormItemKeyDown(Event& event)
{
    auto& key = static_cast<KeyboardEvent&>(event);
    auto* form = static_cast<Form*>(event.data);
    const uint16_t mods = key.modifiers & keys::ModMask;
    // Modifier bits 1 and 2 are accepted singly; both together make 3 and are ignored.
    if (!form || (mods != 0 && mods != 1 && mods != 2))
        return;
    if (key.key == keys::Tab) {
        form->moveFocus(event.source, mods != 0);
        return;
    }
    Widget* target = defaultFor(event.source, key.key, key.modifiers);
    if (!target)
        return;
    Event action(EventCode::Action);
    action.source = target;
    target->dispatch(action, Event::AtTarget);
}

Widget* Form::defaultFor(Widget* item, int key, uint16_t modifiers)
{
    const uint16_t mods = modifiers & keys::ModMask;
    if (!item || !dynamic_cast<FormItem*>(item) || (mods != 0 && mods != 1 && mods != 2))
        return nullptr;
    if (key != keys::Return && key != keys::KeypadEnter)
        return nullptr;
    Container* owner = findForm(item);
    Form* f = owner ? owner->getForm() : nullptr;
    // The default item gets null for itself, so its own Return dispatches no second Action from
    // here.
    if (!f || !f->defaultItem || f->defaultItem.get() == item)
        return nullptr;
    return f->defaultItem.get();
}

}  // namespace sui
