/*
 * Joins four text fields into one address entry by moving the keyboard focus between them as the
 * user types or navigates. Opening looks up the fields and attaches the key listeners, so no hop
 * happens before it. Key down records where the caret is expected to be and handles the navigation
 * keys, and key up moves on once a field is full. Both rely on lastCaret, which has to be brought
 * up to date whenever the focus moves.
 */
#include "sui/IpAddressField.h"

#include <algorithm>

#include "sui/Engine.h"
#include "sui/Keys.h"
#include "sui/TextField.h"

namespace sui {

IpAddressField::IpAddressField()
{
    addListener(EventCode::Opening, &IpAddressField::onOpening, this);
    addListener(EventCode::Press, &IpAddressField::giveFocus, this);
}

IpAddressField::~IpAddressField() = default;

void IpAddressField::onOpening(Event& event)
{
    if (auto* self = static_cast<IpAddressField*>(event.data))
        self->init();
}

// Finds the parts by name and keeps plain pointers to them. A part that is missing or is not a
// TextField stays null and gets no listeners, which is why the other methods test for null.
void IpAddressField::init()
{
    static const char* const names[4] = { "ip_address_field_1", "ip_address_field_2", "ip_address_field_3", "ip_address_field_4" };
    for (int i = 0; i < 4; ++i) {
        fields[i] = dynamic_cast<TextField*>(findWidgetByName(names[i]).get());
        if (!fields[i])
            continue;
        fields[i]->addListener(EventCode::KeyDown, &IpAddressField::onKeyDown, this);
        fields[i]->addListener(EventCode::KeyUp, &IpAddressField::onKeyUp, this);
        fields[i]->addListener(EventCode::Press, &IpAddressField::giveFocus, this);
    }
    invalidIpText = findWidgetByName("invalid_ip_text").get();
}

// Moves the focus and takes over the field's caret, so that the next arrow key is judged by this
// field and not by the one left behind.
void IpAddressField::focusField(TextField* field)
{
    if (!field)
        return;
    engine().setKeyboardFocus(getChildPtr(field));
    lastCaret = field->getCaretPos();
}

void IpAddressField::giveFocusFirstField(Event& event)
{
    if (auto* self = static_cast<IpAddressField*>(event.data))
        self->focusField(self->fields[0]);
}

void IpAddressField::giveFocus(Event& event)
{
    auto* self = static_cast<IpAddressField*>(event.data);
    Widget* target = event.target;
    if (!self || !target)
        return;
    // A press on the check box counts as a press on the first field; a target that is neither the
    // box nor one of the fields changes nothing.
    if (target->name == "ip_address_checkBox") {
        giveFocusFirstField(event);
        return;
    }
    for (TextField* f : self->fields)
        if (f && f == target)
            self->focusField(f);
}

// Does nothing when the field already has the focus, which keeps the user's selection there. It
// leaves lastCaret to the callers.
void IpAddressField::selectAll(TextField* field)
{
    if (!field || engine().getKeyboardFocus().get() == field)
        return;
    engine().setKeyboardFocus(getChildPtr(field));
    field->selectAll();
}

// Fields sit two places apart among the children, with another child between them, so a hop from
// index 2 lands on index 4.
void IpAddressField::nextField(const std::string& name)
{
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c && c->name == name; });
    if (it == children.end())
        return;
    const size_t i = static_cast<size_t>(it - children.begin());
    // The part before the last child is field 4: there is no hop beyond it.
    if (i + 2 >= children.size())
        return;
    Widget* target = children[i + 2].get();
    if (engine().getKeyboardFocus().get() == target)
        return;
    auto* field = dynamic_cast<TextField*>(findWidgetByName(target->name.c_str()).get());
    if (!field)
        return;
    selectAll(field);
    lastCaret = field->getCaretPos();
}

void IpAddressField::previousField(const std::string& name)
{
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c && c->name == name; });
    if (it == children.end() || it == children.begin())
        return;
    const size_t i = static_cast<size_t>(it - children.begin());
    // An index below 2 has no field before it, so the focus stays.
    if (i < 2)
        return;
    auto* field = dynamic_cast<TextField*>(children[i - 2].get());
    if (!field || engine().getKeyboardFocus().get() == field)
        return;
    // A value other than 0 makes the next Left or Backspace in this field record the caret first
    // instead of hopping back again at once.
    lastCaret = 1;
    field->setCaretPos(1);
    selectAll(field);
}

void IpAddressField::onKeyDown(Event& event)
{
    auto* self = static_cast<IpAddressField*>(event.data);
    auto* field = dynamic_cast<TextField*>(event.target);
    auto& key = static_cast<KeyboardEvent&>(event);
    if (!self || !field)
        return;
    const int caret = field->getCaretPos();
    const std::string name = field->name;
    switch (key.key) {
    case keys::Backspace:
    case keys::Left:
        // The hop needs lastCaret to be 0 already. If it is 1 and the caret is now at 0, this
        // press only records the 0, and the next one goes to the previous field.
        if (self->lastCaret != 0)
            self->lastCaret = caret;
        else
            self->previousField(name);
        break;
    case keys::Tab:
        // Either of the two lowest modifier bits turns Tab backwards.
        if (key.modifiers & 3)
            self->previousField(name);
        else
            self->nextField(name);
        break;
    case keys::Return:
    case keys::KeypadEnter: self->nextField(name); break;
    case keys::Right:
        // With the text "10", a recorded caret of 2 hops onwards, while 1 only records the present
        // caret.
        if (self->lastCaret == static_cast<int>(field->getText().size()))
            self->nextField(name);
        else
            self->lastCaret = caret;
        break;
    default:
        if (validKeyPress(key.key))
            self->lastCaret = caret + 1;  // the digit itself arrives afterwards as text
        break;
    }
}

// Hops once the third character was typed at the end: a digit typed at caret 2 recorded 3 on key
// down, and the text now holds three characters. A digit typed at caret 0 recorded 1, so editing
// the front of a full field does not move the focus.
void IpAddressField::onKeyUp(Event& event)
{
    auto* self = static_cast<IpAddressField*>(event.data);
    auto* field = dynamic_cast<TextField*>(event.target);
    auto& key = static_cast<KeyboardEvent&>(event);
    if (self && field && validKeyPress(key.key) && field->getText().size() == 3 && self->lastCaret == 3)
        self->nextField(field->name);
}

void IpAddressField::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<IpAddressField*>(target); t && t != this) {
        Container::_copyTo(t);
        for (int i = 0; i < 4; ++i)
            t->fields[i] = fields[i];
        t->invalidIpText = invalidIpText;
        t->lastCaret = lastCaret;
    }
}

std::shared_ptr<Widget> IpAddressField::_clone() const { return std::make_shared<IpAddressField>(*this); }

}  // namespace sui
