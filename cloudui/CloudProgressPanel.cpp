/*
 * Feeds a message label and a progress bar, and turns a release of the cancel button into the
 * panel's action event. The setters return without effect until init has found the widgets, so
 * init comes first. The button's listener record carries the panel as its data, and a static
 * handler leads from there to the member that dispatches. The download arithmetic touches no
 * widget: it takes an entry and byte counts and gives a fraction that setProgress can take.
 */
#include "cloudui/CloudProgressPanel.h"

#include <algorithm>

#include "app/DesignScreen.h"
#include "cloud/CloudEntry.h"
#include "core/strutil.h"
#include "sui/Engine.h"
#include "sui/ProgressBar.h"
#include "sui/TextLabel.h"

CloudProgressPanel::~CloudProgressPanel() = default;

void CloudProgressPanel::registerWidgetClass()
{
    if (!sui::Engine::isClassRegistered("CloudProgressPanel"))
        sui::Engine::registerClass<CloudProgressPanel>("CloudProgressPanel");
}

void CloudProgressPanel::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<CloudProgressPanel*>(target);
    if (!t || t == this)
        return;
    *t = *this;
    // The children must name the target as their parent, or a walk up from one of them would end
    // in the panel that was copied.
    for (auto& c : t->children)
        if (c)
            c->parent = t;
}

std::shared_ptr<sui::Widget> CloudProgressPanel::_clone() const
{
    return std::make_shared<CloudProgressPanel>(*this);
}

namespace {

// A part of the panel by name, searched depth first; the screen's widget of that id otherwise.
std::shared_ptr<sui::Widget> findPart(const sui::Container& panel, DesignScreen* screen, const char* name)
{
    std::shared_ptr<sui::Widget> found;
    panel.forEach([&](const std::shared_ptr<sui::Widget>& c) {
        if (!c)
            return true;
        if (c->name == name) {
            found = c;
            return false;
        }
        // The inner search gets no screen, so the screen's map is asked only once the whole panel
        // has been searched; otherwise a widget of another window could win over a part further
        // on.
        if (auto* inner = dynamic_cast<sui::Container*>(c.get()))
            found = findPart(*inner, nullptr, name);
        return !found;
    });
    if (!found && screen) {
        auto it = screen->widgets.find(name);
        if (it != screen->widgets.end())
            found = it->second;
    }
    return found;
}

}  // namespace

void CloudProgressPanel::init(DesignScreen* screen)
{
    // The panel's own parts come first: "message" and "cancelButton" are common names, and a
    // widget of another window with one of them must not be wired to this page.
    message = dynamic_cast<sui::TextLabel*>(findPart(*this, screen, "message").get());
    progress = dynamic_cast<sui::ProgressBar*>(findPart(*this, screen, "progress").get());
    // The old button loses its listener before the search, since the search may return the same
    // button again and two listeners would report one press twice.
    if (cancelButton)
        cancelButton->getEventDispatcher()->removeListener(sui::EventCode::Release, &CloudProgressPanel::onCancelEvent);
    cancelButton = findPart(*this, screen, "cancelButton");
    if (cancelButton)
        cancelButton->addListener(sui::EventCode::Release, &CloudProgressPanel::onCancelEvent, this);
    else
        SDL_Log("CloudProgressPanel: no cancel button");
}

void CloudProgressPanel::setTextMessage(const char* key)
{
    if (!message || !key)
        return;
    const Lang* lang = sui::Engine::language();
    message->setText(lang ? lang->key(key) : std::string(key));
}

void CloudProgressPanel::setProgress(float fraction)
{
    if (!progress)
        return;
    if (fraction < 0.0f) {
        progress->setIndeterminate(true);
        return;
    }
    progress->setIndeterminate(false);
    progress->setValue(std::min(fraction, 1.0f));
}

void CloudProgressPanel::onCancelEvent(sui::Event& event)
{
    auto* self = static_cast<CloudProgressPanel*>(event.data);
    auto* touch = dynamic_cast<sui::TouchEvent*>(&event);
    if (self && touch)
        self->onCancelButtonTouchEnd(*touch);
}

void CloudProgressPanel::onCancelButtonTouchEnd(sui::TouchEvent&)
{
    sui::Event action(sui::EventCode::Action);
    dispatch(action, sui::Event::AtTarget);
}

bool CloudProgressPanel::transferFraction(const CloudEntry& entry, uint64_t downloadNow, uint64_t downloadTotal,
    long long& expectedSize, float& fraction)
{
    // With no reported total, a user file whose "file_size" is 3000 gets a total of 4000, so 1000
    // bytes done give 0.25. When the result is false, fraction keeps its old value.
    uint64_t total = downloadTotal;
    if (total == 0) {
        if (downloadNow == 0)
            return false;
        // Zero stands for a size not read yet. The caller keeps expectedSize between reports, so
        // the text is parsed once for a download.
        if (expectedSize == 0 && !strutil::convertFromString<long long>(expectedSize, entry.GetVariable("file_size").c_str()))
            return false;
        if (expectedSize <= 0)
            return false;
        // A user file travels encoded: four bytes for every three of the file.
        total = entry.GetType() == UserFile ? static_cast<uint64_t>(expectedSize) * 4 / 3 : static_cast<uint64_t>(expectedSize);
        if (total == 0)
            return false;
    }
    // The division by three rounds down (1000 gives 1333), so the bytes done can pass the computed
    // total; the cap keeps the bar at full.
    fraction = std::min(1.0f, static_cast<float>(downloadNow) / static_cast<float>(total));
    return true;
}
