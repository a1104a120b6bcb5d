#include "sui/MoreButton.h"

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Overlay.h"
#include "sui/SuiReader.h"

namespace sui {

MoreButton::MoreButton()
{
    addListener(EventCode::Press, &MoreButton::onTouch, this);
}

MoreButton::~MoreButton()
{
    // The pop-up may outlive the button: it must not call back into it.
    if (popup)
        if (EventDispatcher* d = popup->peekEventDispatcher())
            d->removeIf([this](const EventDispatcher::Record& r) { return r.fn == &MoreButton::onPopupRelease && r.data == this; });
}

void MoreButton::update()
{
    Image::update();
    // Nothing is hidden until the row is measured.
    firstHidden.reset();
    float reserved = 0;
    auto* P = dynamic_cast<Container*>(parent);
    if (!P)
        return;
    // The popup opens at this button.
    if (auto* o = dynamic_cast<Overlay*>(popup.get()); o && !o->anchor)
        o->anchor = P->getChildPtr(this);
    // Children that do not fit are hidden; the first of them is remembered.
    updateChildrenVisibility(P, reserved);
    std::shared_ptr<Widget> expanded;
    if (firstHidden) {
        // A container that can expand shows as many of its own children as fit.
        auto* c = dynamic_cast<Container*>(firstHidden.get());
        if (canExpand && c && canExpand(c)) {
            std::shared_ptr<Widget> container = firstHidden;
            container->visibility = Visible;
            updateChildrenVisibility(c, reserved);
            expanded = container;
        }
        visibility = Visible;
        pos = firstHidden->pos;
    } else {
        // Keeps its space, so the row does not jump when it comes back.
        visibility = Hidden;
    }
    // A container no longer expanded shows all its children again.
    if (expandedContainer != expanded) {
        if (auto* old = dynamic_cast<Container*>(expandedContainer.get()))
            for (auto& ch : old->children)
                ch->visibility = Visible;
        expandedContainer = expanded;
    }
    // The popup closes when the row changes size.
    if (P->size.x != lastParentSize.x || P->size.y != lastParentSize.y) {
        if (popup && popup->parent)
            engine().hidePopup();
        lastParentSize = P->size;
    }
}

void MoreButton::updateChildrenVisibility(Container* c, float& reserved)
{
    auto* P = dynamic_cast<Container*>(parent);
    if (!P || !c)
        return;
    const bool v = P->isVertical();
    const int a = v ? 1 : 0;
    bool keptOne = false;
    for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) {
        Widget* w = it->get();
        if (!w || w == this || w->visibility == Collapsed)
            continue;
        const float overflow = (w->pos[a] - P->pos[a]) + w->size[a] + w->margins.end(v, P->size) + P->padding.end(v, P->size)
            - P->size[a] + reserved;
        if (overflow > 0) {
            w->visibility = Hidden;
            firstHidden = *it;
            reserved = size[a];
        } else if (!keptOne) {
            // A row never ends, before the button, in a separator.
            if (separator(w)) {
                w->visibility = Hidden;
            } else {
                w->visibility = Visible;
                keptOne = true;
            }
        } else {
            w->visibility = Visible;
        }
    }
}

void MoreButton::onTouch(Event& event)
{
    auto* self = static_cast<MoreButton*>(event.data);
    auto& touch = static_cast<TouchEvent&>(event);
    if (!self || !(touch.buttons & 1) || !self->firstHidden)
        return;
    auto* P = dynamic_cast<Container*>(self->parent);
    auto* pop = dynamic_cast<Container*>(self->popup.get());
    if (!P || !pop)
        return;  // a pop-up that cannot hold children shows nothing
    pop->removeChildren();
    if (self->expandedContainer) {
        self->addCloneHiddenChildren(P, pop, self->expandedContainer.get());
        auto* copy = pop->children.empty() ? nullptr : dynamic_cast<Container*>(pop->children.front().get());
        if (copy) {
            bool shown = false;
            for (auto& ch : copy->children) {
                if (ch->visibility == Hidden) {
                    if (shown || !self->separator(ch.get())) {
                        ch->visibility = Visible;
                        shown = shown || !self->separator(ch.get());
                    }
                } else if (ch->visibility == Visible) {
                    ch->visibility = Collapsed;
                }
            }
            if (!shown)
                copy->visibility = Collapsed;
        }
    } else {
        self->addCloneHiddenChildren(P, pop, self->firstHidden.get());
    }
    if (self->popup->parent) {
        engine().hidePopup();
    } else {
        engine().showPopup(self->popup);
        self->popup->addListener(EventCode::Release, &MoreButton::onPopupRelease, self);
    }
    engine().update();
    event.level = 102;
}

void MoreButton::onPopupRelease(Event& event)
{
    auto* self = static_cast<MoreButton*>(event.data);
    auto* touch = dynamic_cast<TouchEvent*>(&event);
    if (!self || !touch || !(touch->buttons & 1) || !self->popup)
        return;
    // Only a press and release on one of the copies is a choice; the pop-up's own background,
    // a separator or a drag that began elsewhere is not. A part inside a copied control (a
    // field's spin arrow, a check box in a row) is used in place, and so is a field that took
    // the keyboard: the pop-up stays for the next step.
    Widget* source = event.source;
    if (!source || source == self->popup.get() || !source->touchEnabled || engine().pressedWidget.get() != source)
        return;
    auto* pop = dynamic_cast<Container*>(self->popup.get());
    const bool item = source->parent == self->popup.get()
        || (self->expandedContainer && pop && !pop->children.empty() && source->parent == pop->children.front().get());
    if (!item || engine().getKeyboardFocus().get() == source)
        return;
    // The copy may have opened a pop-up of its own (a drop-down), which then stays.
    if (engine().popup != self->popup)
        return;
    engine().hidePopup();
    engine().update();
}

void MoreButton::addCloneHiddenChildren(Container* source, Container* popupContainer, Widget* start)
{
    bool started = false;
    for (auto& ch : source->children) {
        if (!ch)
            continue;
        if (ch.get() == start) {
            started = true;
            if (separator(ch.get()))
                continue;
        } else if (!started || ch->visibility != Hidden) {
            continue;
        }
        if (separatorReplacement && separator(ch.get())) {
            popupContainer->addChild(separatorReplacement->clone());
            continue;
        }
        std::shared_ptr<Widget> copy = ch->clone();
        copy->visibility = Visible;
        // A child that filled the row's height fills it in the pop-up as it did in the row.
        if (copy->height == 1.0f && (copy->heightUnit == Unit::Weight || copy->heightUnit == Unit::Percent) && parent) {
            copy->height = parent->height;
            copy->heightUnit = parent->heightUnit;
        }
        popupContainer->addChild(copy);
    }
}

bool MoreButton::readProperties(SuiReader& reader)
{
    Image::readProperties(reader);
    std::shared_ptr<Widget> t;
    if (reader.readRefWidget(t, "popup", nullptr))
        popup = t;
    if (reader.readRefWidget(t, "separatorReplacement", nullptr))
        separatorReplacement = t;
    return true;
}

void MoreButton::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<MoreButton*>(target); t && t != this)
        *t = *this;
}

std::shared_ptr<Widget> MoreButton::_clone() const { return std::make_shared<MoreButton>(*this); }

}  // namespace sui
