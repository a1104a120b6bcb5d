#include "sui/DropDown.h"

#include <cstdlib>

#include "sui/Engine.h"
#include "sui/Overlay.h"
#include "sui/SelectionList.h"
#include "sui/SuiReader.h"

namespace sui {

namespace {

// The choice in the field is a picture of the list's row: it takes no pointer and has no looks of
// its own, so the field shows its own hover and press looks, never the row's.
void makePassive(Widget& w)
{
    w.styles.reset();
    w.touchEnabled = false;
    if (auto* c = dynamic_cast<Container*>(&w))
        for (const auto& child : c->children)
            if (child)
                makePassive(*child);
}

}  // namespace

DropDown::DropDown()
{
    addListener(EventCode::Press, &DropDown::onTouch, this);
    addListener(EventCode::Opening, &DropDown::onOpening, this);
}

DropDown::~DropDown() = default;

void DropDown::onOpening(Event& event)
{
    if (auto* self = static_cast<DropDown*>(event.data))
        self->init();
}

void DropDown::update()
{
    Container::update();
    init();
}

void DropDown::init()
{
    if (!popup) {
        popup = dynamic_cast<Overlay*>(popupTemplate.get());
        if (!popup)
            return;  // a description without an overlay pop-up has nothing to show
        popupList = dynamic_cast<SelectionList*>(popup->findWidgetByName("popupList").get());
        if (popupList)
            for (auto& entry : items)
                popupList->addItem(entry.c_str(), entry.c_str(), false, nullptr);
        selectedItemHolder = dynamic_cast<Container*>(findWidgetByName("selectedItem").get());
        // An index outside the entries selects nothing instead of reading past the list.
        if (popupList && selectedItemIndex >= 0 && static_cast<size_t>(selectedItemIndex) < items.size()
            && popupList->selectItem(items[static_cast<size_t>(selectedItemIndex)].c_str(), false))
            SelectItem();
        popupTemplate->addListener(EventCode::Press, &DropDown::onPopupTouch, this);
        popupTemplate->addListener(EventCode::Release, &DropDown::onPopupTouch, this);
        // A choice closes the list even when a later listener of the choice stops the release
        // that would close it.
        if (popupList)
            popupList->addListener(EventCode::Action, &DropDown::onListChoice, this);
    }
    if (!popup->anchor && parent)
        if (auto* p = dynamic_cast<Container*>(parent))
            popup->anchor = p->getChildPtr(this);
}

void DropDown::addChild(std::string name, std::string text)
{
    init();
    if (popupList)
        popupList->addItem(name.c_str(), text.c_str(), false, nullptr);
}

bool DropDown::selectItem(const char* name)
{
    init();
    if (popupList && popupList->selectItem(name, false)) {
        SelectItem();
        return true;
    }
    return false;
}

std::shared_ptr<Widget> DropDown::GetSelectedItem() { return popupList ? popupList->selectedItem : nullptr; }

void DropDown::onTouch(Event& event)
{
    auto* self = static_cast<DropDown*>(event.data);
    auto& touch = static_cast<TouchEvent&>(event);
    if (!self)
        return;
    if (self->popupTemplate && self->popupTemplate->parent) {
        engine().hidePopup();
    } else {
        if (!(touch.buttons & 1))
            return;
        self->init();
        if (!self->popupTemplate)
            return;
        engine().showPopup(self->popupTemplate);
        self->pressedPartName.clear();
        // A press dragged onto an item and released there chooses it.
        if (self->popupList) {
            self->popupList->revealSelected();
            self->popupList->acceptRelease = true;
            self->popupList->acceptFromX = touch.x;
            self->popupList->acceptFromY = touch.y;
        }
    }
    event.level = 102;
}

void DropDown::onPopupTouch(Event& event)
{
    auto* self = static_cast<DropDown*>(event.data);
    if (!self)
        return;
    if (event.type == EventCode::Press) {
        if (event.source && event.source->parent)
            self->pressedPartName = event.source->parent->name;
        return;
    }
    if (event.source && event.source->name == "popupList")
        return;
    if (self->pressedPartName == "scrollBar")
        return;
    // The release of the click that opened a list lying over the button keeps the list open.
    const auto& touch = static_cast<TouchEvent&>(event);
    if (self->pressedPartName.empty() && self->popupList && std::abs(touch.x - self->popupList->acceptFromX) <= 3
        && std::abs(touch.y - self->popupList->acceptFromY) <= 3)
        return;
    engine().hidePopup();
    self->SelectItem();
}

void DropDown::reloadTexts()
{
    Container::reloadTexts();
    if (popupTemplate && !popupTemplate->parent)
        popupTemplate->reloadTexts();
}

void DropDown::onListChoice(Event& event)
{
    auto* self = static_cast<DropDown*>(event.data);
    if (!self || !self->popupTemplate || !self->popupTemplate->parent || event.source != self->popupList)
        return;
    engine().hidePopup();
    self->SelectItem();
}

void DropDown::SelectItem()
{
    if (!selectedItemHolder)
        return;
    selectedItemHolder->removeChildren();
    if (popupList && popupList->selectedItem) {
        std::shared_ptr<Widget> copy = popupList->selectedItem->clone();
        if (popupList->itemTemplate)
            copy->copyStyleFrom(popupList->itemTemplate.get());
        copy->backgroundColor.a = 0;
        makePassive(*copy);
        copy->name = "selected";
        selectedItemHolder->addChild(copy);
    }
    // The copy is laid out by the drop-down's own window, also when another one has the input.
    Engine::requestUpdate(this);
}

std::shared_ptr<Widget> DropDown::clone()
{
    std::shared_ptr<Widget> c = Container::clone();
    auto* copy = dynamic_cast<DropDown*>(c.get());
    if (copy && popupTemplate) {
        copy->popupTemplate = popupTemplate->clone();
        // The pop-up's listeners name the drop-down that made them: the copy's name the copy.
        copy->popupTemplate->repointListeners(this, copy);
        copy->popup = nullptr;
        copy->popupList = nullptr;
        copy->selectedItemHolder = nullptr;
    }
    return c;
}

bool DropDown::readProperties(SuiReader& reader)
{
    Container::readProperties(reader);
    std::shared_ptr<Widget> t;
    // Each drop-down owns its pop-up: a shared one would show every drop-down's items in one list.
    if (reader.readRefWidget(t, "popupTemplate", nullptr))
        popupTemplate = t ? t->clone() : nullptr;
    reader.readVectorString(items, "items");
    reader.readInt(selectedItemIndex, "selectedItemIndex");
    return true;
}

void DropDown::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<DropDown*>(target); t && t != this) {
        Container::_copyTo(t);
        // A drop-down made from a description template gets a pop-up of its own; the copy of a
        // drop-down in use shares its parts until its own init, as every clone does.
        t->popupTemplate = popupTemplate && !popup ? popupTemplate->clone() : popupTemplate;
        t->items = items;
        t->selectedItemIndex = selectedItemIndex;
        t->popupList = popupList;
        t->popup = popup;
        t->selectedItemHolder = selectedItemHolder;
        t->pressedPartName = pressedPartName;
    }
}

std::shared_ptr<Widget> DropDown::_clone() const { return std::make_shared<DropDown>(*this); }

}  // namespace sui
