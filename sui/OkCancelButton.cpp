/*
 * Registers for its own Opening event and, when it comes, looks up its buttons and separator by
 * name and reorders the children. The raw pointers it keeps do not hold the widgets alive.
 */
#include "sui/OkCancelButton.h"

namespace sui {

OkCancelButton::OkCancelButton()
{
    addListener(EventCode::Opening, &OkCancelButton::onOpening, this);
}

OkCancelButton::~OkCancelButton() = default;

void OkCancelButton::onOpening(Event& event)
{
    if (auto* self = static_cast<OkCancelButton*>(event.data))
        self->init();
}

void OkCancelButton::init()
{
    // These shared pointers keep each widget alive between removeChild and addChild.
    std::shared_ptr<Widget> ok = findWidgetByName("ok_button");
    std::shared_ptr<Widget> cancel = findWidgetByName("cancel_button");
    std::shared_ptr<Widget> sep = findWidgetByName("button_seperator");
    okButton = ok.get();
    cancelButton = cancel.get();
    separator = sep.get();
    // Without an OK button there is nothing to put last; a missing separator is simply skipped.
    if (!ok)
        return;
    // Adding appends, so the separator goes before OK: the order OK, separator, cancel becomes
    // cancel, separator, OK.
    if (sep) {
        removeChild(sep);
        addChild(sep);
    }
    removeChild(ok);
    addChild(ok);
}

void OkCancelButton::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<OkCancelButton*>(target)) {
        Container::_copyTo(t);
        t->okButton = okButton;
        t->cancelButton = cancelButton;
        t->separator = separator;
    }
}

std::shared_ptr<Widget> OkCancelButton::_clone() const { return std::make_shared<OkCancelButton>(*this); }

}  // namespace sui
