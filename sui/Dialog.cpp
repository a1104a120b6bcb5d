/*
 * Runs a dialog whose parts are looked up by name at each use, so a missing part makes a call do
 * nothing. The Opening event leads to init, which fills the holder from the content template, if
 * there is one, and listens to the cancel button, whose Action event then collapses the dialog
 * through close.
 */
#include "sui/Dialog.h"

#include <string>

#include "sui/SuiReader.h"
#include "sui/TextLabel.h"

namespace sui {

Dialog::Dialog()
{
    addListener(EventCode::Opening, &Dialog::onOpening, this);
}

Dialog::~Dialog() = default;

void Dialog::onOpening(Event& event)
{
    if (auto* self = static_cast<Dialog*>(event.data))
        self->init();
}

Container* Dialog::main() const { return dynamic_cast<Container*>(findWidgetByName("dialog_main").get()); }

Widget* Dialog::getHolder() const
{
    Container* m = main();
    return m ? m->findWidgetByName("content_holder").get() : nullptr;
}

// Null content just empties the holder.
void Dialog::setContent(std::shared_ptr<Widget> content)
{
    auto* holder = dynamic_cast<Container*>(getHolder());
    if (!holder)
        return;
    holder->removeChildren();
    if (content)
        holder->addChild(content);
}

void Dialog::setText(const char* text)
{
    auto* holder = dynamic_cast<Container*>(getHolder());
    if (!holder)
        return;
    if (auto* label = dynamic_cast<TextLabel*>(holder->findWidgetByName("text").get()))
        label->setText(text);
}

void Dialog::init()
{
    // This replaces everything in the holder, so text set before the opening goes with the old
    // label.
    if (contentTemplate)
        setContent(contentTemplate->clone());
    Container* m = main();
    if (!m)
        return;
    // Registering again on a later opening replaces the earlier record.
    if (const std::shared_ptr<Widget>& cancel = m->findWidgetByName("cancel_button"))
        cancel->addListener(EventCode::Action, &Dialog::onCancelButtonPress, this);
}

void Dialog::onCancelButtonPress(Event& event)
{
    if (auto* self = static_cast<Dialog*>(event.data))
        self->close();
}

bool Dialog::readProperties(SuiReader& reader)
{
    Container::readProperties(reader);
    std::string text;
    // Empty or absent text leaves the label's present wording alone.
    if (reader.readString(text, "text") && !text.empty())
        setText(text.c_str());
    std::shared_ptr<Widget> t;
    if (reader.readRefWidget(t, "contentTemplate", nullptr))
        contentTemplate = t;
    return true;
}

void Dialog::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<Dialog*>(target); t && t != this) {
        Container::_copyTo(t);
        // The template is shared between the two dialogs; init puts only clones of it in a holder,
        // so each dialog still shows its own content.
        t->contentTemplate = contentTemplate;
    }
}

std::shared_ptr<Widget> Dialog::_clone() const { return std::make_shared<Dialog>(*this); }

}  // namespace sui
