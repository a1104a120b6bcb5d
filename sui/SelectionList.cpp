/*
 * Keeps one chosen child and shows the choice by switching item styles between a normal and a
 * selected template. SelectionList clones its items from the template and chooses on a release, or
 * on a press for composite items whose parts take touches, then sends an Action from itself.
 * ListBox first stores header and row widgets, moves them into its named parts on the Opening
 * event, and chooses rows on a press. Both hand their own address to the listeners as data, which
 * the static handlers cast back. Both select by name, so names within one list have to differ.
 */
#include "sui/SelectionList.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/SuiReader.h"
#include "sui/TextLabel.h"

namespace sui {

// ---- selection list ----

SelectionList::SelectionList()
{
    layout = Vertical;
    addListener(EventCode::Press, &SelectionList::onTouchPressed, this);
    addListener(EventCode::Release, &SelectionList::onTouchReleased, this);
}

SelectionList::~SelectionList() = default;

// Lays out as usual, then serves a request from revealSelected. The request waits while sizes are
// still zero and is dropped when the list has no selected child of its own.
void SelectionList::update()
{
    Container::update();
    if (!revealPending)
        return;
    // Waits for a layout that has sized the list and placed the item.
    if (!selectedItem || selectedItem->parent != this) {
        revealPending = false;
        return;
    }
    if (size.y <= 0 || selectedItem->size.y <= 0)
        return;
    revealPending = false;
    const float before = scroll.y;
    // The new scroll is the wanted top of the item minus its present position. For a list at 10,
    // 200 high, and an item at 510, 20 high, that is 10 + 90 - 510 = -410: scrolling towards the
    // end is negative.
    setScrollY(pos.y + (size.y - selectedItem->size.y) / 2 - selectedItem->pos.y);
    if (scroll.y != before) {
        Container::update();
        Engine::requestUpdate(this);
    }
}

void SelectionList::showIcon(Widget* item, Texture* icon)
{
    auto* c = dynamic_cast<Container*>(item);
    if (!c || !icon)
        return;
    if (auto* img = dynamic_cast<Image*>(c->findWidgetByName("icon").get()))
        img->setImage(icon);
}

// The list keeps the item; the returned pointer is for further setup. A null name becomes empty,
// and selectItem reads an empty name as a request to clear, so such an item cannot be chosen by
// name.
Widget* SelectionList::addItem(const char* name, const char* text, bool textIsKey, void* data)
{
    // A copy of the item template, or a plain label.
    std::shared_ptr<Widget> item = itemTemplate ? itemTemplate->clone() : std::make_shared<TextLabel>();
    // The copy's normal style is the template itself.
    if (item->styles)
        item->styles->normal = itemTemplate;
    // A simple item is its own label; a composite one shows the "off" icon and holds a label named "label".
    TextLabel* label = nullptr;
    if (simpleItems || !dynamic_cast<Container*>(item.get())) {
        label = dynamic_cast<TextLabel*>(item.get());
    } else {
        auto* c = static_cast<Container*>(item.get());
        showIcon(c, iconOff);
        label = dynamic_cast<TextLabel*>(c->findWidgetByName("label").get());
        // The source of a release may then be an inner part, which onTouchReleased refuses because
        // its parent is the item and not the list. Such an item is chosen on the press instead.
        if (c->childrenTouch)
            c->addListener(EventCode::Press, &SelectionList::onItemTouch, this);
    }
    // An item without a label still joins the list: it carries its name and data.
    item->name = name ? name : "";
    if (label) {
        if (textIsKey)
            label->setTextKey(text);
        else
            label->setText(text ? text : "");
    }
    // The item carries its data and joins the list.
    item->userData = data;
    addChild(item);
    return item.get();
}

void SelectionList::restyleUnselected(Widget* item)
{
    showIcon(item, iconOff);
    if (!selectedItemTemplate || !itemTemplate)
        return;
    // The style slots go back along with the visible look: the engine restyles a pressed item from
    // them, and a leftover selected template would bring the selected look back.
    if (item->styles && item->styles->normal != itemTemplate) {
        item->styles->normal = itemTemplate;
        item->styles->over = itemTemplate->styles ? itemTemplate->styles->over : nullptr;
    }
    item->copyStyleFrom(itemTemplate.get());
}

// The old selection is restyled before the pointer moves on. An unknown name returns false with
// the old selection already gone. No Action is sent from here; the touch handlers do that.
bool SelectionList::selectItem(const char* name, bool fromTouch)
{
    // The previous selection goes back to the unselected look.
    if (selectedItem)
        restyleUnselected(selectedItem.get());
    // No name clears the selection.
    if (!name || !*name) {
        selectedItem.reset();
        return true;
    }
    // The named item becomes the selection.
    selectedItem = findWidgetByName(name);
    if (!selectedItem)
        return false;
    // It shows the "on" icon.
    showIcon(selectedItem.get(), iconOn);
    // And takes the selected template's look.
    if (selectedItemTemplate) {
        Widget& item = *selectedItem;
        // The look is copied at once unless the release ends a press on this same item. With
        // acceptRelease set the press was elsewhere, so its end would not restyle this item.
        bool styleCopy = true;
        if (item.styles) {
            item.styles->over = selectedItemTemplate->styles ? selectedItemTemplate->styles->over : nullptr;
            if (item.styles->normal) {
                item.styles->normal = selectedItemTemplate;
                // The pressed item is restyled by the engine from its templates when the press ends.
                if (fromTouch && !acceptRelease)
                    styleCopy = false;
            }
        }
        if (styleCopy)
            item.copyStyleFrom(selectedItemTemplate.get());
    }
    return true;
}

void SelectionList::showSelectedLook()
{
    if (selectedItem && selectedItemTemplate)
        selectedItem->copyStyleFrom(selectedItemTemplate.get());
}

const char* SelectionList::getSelectItemName() const { return selectedItem ? selectedItem->name.c_str() : ""; }

// Listeners can raise the level of the action, and the causing event takes over the higher value:
// a cause at 0 and an action that comes back at 2 leave the cause at 2.
void SelectionList::dispatchAction(Event* cause)
{
    Event action(EventCode::Action);
    action.source = this;
    dispatch(action, Event::AtTarget);
    if (cause && action.level > cause->level)
        cause->level = action.level;
}

// The listener sits on the composite item, so event.target is the item even when an inner part was
// touched.
void SelectionList::onItemTouch(Event& event)
{
    auto* list = static_cast<SelectionList*>(event.data);
    auto& touch = static_cast<TouchEvent&>(event);
    Widget* item = event.target;
    if (!list || !item || item == list->selectedItem.get() || event.cancel || !(touch.buttons & 1))
        return;
    list->selectItem(item->name.c_str(), false);
    list->dispatchAction(nullptr);
}

void SelectionList::onTouchPressed(Event& event)
{
    if (auto* list = static_cast<SelectionList*>(event.data))
        list->acceptRelease = false;
}

void SelectionList::onTouchReleased(Event& event)
{
    auto* list = static_cast<SelectionList*>(event.data);
    if (!list)
        return;
    Widget* src = event.source;
    Widget* pressed = engine().pressedWidget.get();
    // A release taken from a press elsewhere counts only after the pointer was dragged: the
    // release of the click that opened a list over its button chooses nothing.
    const auto& touch = static_cast<TouchEvent&>(event);
    // More than 3 on either axis is a drag. After a press at 100, 50, a release at 103, 52 is
    // still the click, while one at 104, 50 counts as dragged.
    const bool dragged = std::abs(touch.x - list->acceptFromX) > 3 || std::abs(touch.y - list->acceptFromY) > 3;
    if (event.level == 0 && event.phase == Event::Bubbling && src && src != list->selectedItem.get()
        && (src == pressed || (list->acceptRelease && dragged)) && src->parent == list && !event.cancel) {
        list->selectItem(src->name.c_str(), true);
        list->dispatchAction(&event);
    }
    // Cleared after selectItem has read it, and also when the release was refused, so the
    // allowance covers a single release.
    list->acceptRelease = false;
}

std::shared_ptr<Widget> SelectionList::clone()
{
    std::shared_ptr<Widget> c = Container::clone();
    auto* copy = dynamic_cast<SelectionList*>(c.get());
    if (copy && selectedItem) {
        // The copied pointer names this list's child; the copy selects its own.
        copy->selectedItem.reset();
        // The pointer has to be empty by now: selectItem first restyles the current selection as
        // unselected, and that would still be the item of the original list.
        copy->selectItem(selectedItem->name.c_str(), false);
    }
    return c;
}

bool SelectionList::readProperties(SuiReader& reader)
{
    Container::readProperties(reader);
    std::shared_ptr<Widget> t;
    if (reader.readRefWidget(t, "itemTemplate", nullptr)) {
        itemTemplate = t;
        // Follows the type of the template read here; assigning itemTemplate directly leaves the
        // flag as it was.
        simpleItems = !dynamic_cast<Container*>(t.get());
    }
    if (reader.readRefWidget(t, "selectedItemTemplate", nullptr))
        selectedItemTemplate = t;
    std::string path;
    if (reader.readString(path, "iconOnFile"))
        iconOn = Engine::image(path);
    if (reader.readString(path, "iconOffFile"))
        iconOff = Engine::image(path);
    return true;
}

void SelectionList::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<SelectionList*>(target); t && t != this) {
        Container::_copyTo(t);
        t->acceptRelease = acceptRelease;
        t->acceptFromX = acceptFromX;
        t->acceptFromY = acceptFromY;
        t->itemTemplate = itemTemplate;
        t->selectedItemTemplate = selectedItemTemplate;
        t->iconOn = iconOn;
        t->iconOff = iconOff;
        t->selectedItem = selectedItem;
        t->simpleItems = simpleItems;
    }
}

std::shared_ptr<Widget> SelectionList::_clone() const { return std::make_shared<SelectionList>(*this); }

// ---- list box ----

ListBox::ListBox()
{
    addListener(EventCode::Opening, &ListBox::onOpening, this);
}

ListBox::~ListBox() = default;

// Rebuilds the table and selects the first row, so a choice from an earlier showing is replaced.
// No Action is sent for it.
void ListBox::onOpening(Event& event)
{
    auto* box = static_cast<ListBox*>(event.data);
    if (!box)
        return;
    box->init();
    if (!box->bodyChildren.empty() && box->bodyChildren.front())
        box->selectItem(box->bodyChildren.front()->name.c_str());
}

void ListBox::init()
{
    headers = dynamic_cast<Container*>(findWidgetByName("headers").get());
    rowHolder = dynamic_cast<Container*>(findWidgetByName("row_holder").get());
    resloveColumnProperties();
}

// Empties both parts before filling them from the stored lists, so opening again does not add the
// rows twice. Without a row holder the headers are still placed; without headers the rows keep
// their own widths.
void ListBox::resloveColumnProperties()
{
    if (headers) {
        headers->removeChildren();
        for (auto& h : headerChildren)
            headers->addChild(h);
    }
    if (!rowHolder)
        return;
    rowHolder->removeChildren();
    for (auto& r : bodyChildren)
        rowHolder->addChild(r);
    if (!headers)
        return;
    for (auto& row : rowHolder->children) {
        auto* cells = dynamic_cast<Container*>(row.get());
        if (!cells)
            continue;
        // Cells beyond the last header keep their own widths.
        const size_t n = std::min(cells->children.size(), headers->children.size());
        // With three headers and a row of four cells, cells 0 to 2 take the header widths. The
        // widths are copied, so a later change to a header needs another call.
        for (size_t i = 0; i < n; ++i)
            if (cells->children[i] && headers->children[i])
                cells->children[i]->width = headers->children[i]->width;
    }
}

bool ListBox::selectItem(const char* name)
{
    if (selectedRow && itemTemplate && selectedItemTemplate) {
        if (selectedRow->styles && selectedRow->styles->normal != itemTemplate) {
            selectedRow->styles->normal = itemTemplate;
            selectedRow->styles->over = itemTemplate->styles ? itemTemplate->styles->over : nullptr;
        }
        selectedRow->copyStyleFrom(itemTemplate.get());
    }
    if (!name || !*name) {
        selectedRow.reset();
        return true;
    }
    selectedRow = findRowByName(name);
    if (!selectedRow)
        return false;
    if (selectedItemTemplate) {
        if (selectedRow->styles) {
            selectedRow->styles->over = selectedItemTemplate->styles ? selectedItemTemplate->styles->over : nullptr;
            if (selectedRow->styles->normal)
                selectedRow->styles->normal = selectedItemTemplate;
        }
        selectedRow->copyStyleFrom(selectedItemTemplate.get());
    }
    return true;
}

void ListBox::addHeaderChild(const std::shared_ptr<Widget>& w)
{
    if (!w)
        return;
    headerChildren.erase(std::remove(headerChildren.begin(), headerChildren.end(), w), headerChildren.end());
    headerChildren.push_back(w);
    w->parent = this;
}

void ListBox::addBodyChild(const std::shared_ptr<Widget>& w)
{
    if (!w)
        return;
    w->addListener(EventCode::Press, &ListBox::onItemTouch, this);
    bodyChildren.erase(std::remove(bodyChildren.begin(), bodyChildren.end(), w), bodyChildren.end());
    // The index replaces the row's own name, so the third row added becomes "2". onItemTouch
    // passes this name to selectItem.
    w->name = std::to_string(bodyChildren.size());
    bodyChildren.push_back(w);
    w->parent = this;
}

// Searches the stored rows and not the widget tree, so a row is found even before it is placed in
// the row holder. A null name matches nothing.
std::shared_ptr<Widget> ListBox::findRowByName(const char* name) const
{
    for (auto& r : bodyChildren)
        if (r && name && r->name == name)
            return r;
    return NullWidgetPtr;
}

const char* ListBox::getSelectItemName() const { return selectedRow ? selectedRow->name.c_str() : ""; }

void ListBox::onItemTouch(Event& event)
{
    auto* box = static_cast<ListBox*>(event.data);
    auto& touch = static_cast<TouchEvent&>(event);
    Widget* row = event.target;
    if (!box || !row)
        return;
    if (row != box->selectedRow.get() && !event.cancel && (touch.buttons & 1))
        box->selectItem(row->name.c_str());
    Event action(EventCode::Action);
    action.source = box;
    box->dispatch(action, Event::AtTarget);
}

// An entry is either an existing widget, used as it is, or a definition from which one is created
// and registered with the reader. Array order becomes column or row order.
void ListBox::readWidgetArray(SuiReader& reader, const char* name, bool header)
{
    for (auto el = reader.readFirstValue(name); el; el = reader.readNextValue()) {
        std::shared_ptr<Widget> w = el->externalWidget();
        if (!w) {
            w = el->createWidget(nullptr);
            if (!w)
                continue;
            reader.addTemplate(w);
            reader.setLast(w);
        }
        if (header)
            addHeaderChild(w);
        else
            addBodyChild(w);
    }
}

void ListBox::readTitle(SuiReader& reader) { readWidgetArray(reader, "titles", true); }
void ListBox::readRows(SuiReader& reader) { readWidgetArray(reader, "rows", false); }

bool ListBox::readProperties(SuiReader& reader)
{
    Container::readProperties(reader);
    // Titles and rows are left out of a read under a prefix, so such a read adds no widgets to the
    // table.
    if (reader.prefix.empty()) {
        readTitle(reader);
        readRows(reader);
    }
    std::shared_ptr<Widget> t;
    if (reader.readRefWidget(t, "itemTemplate", nullptr))
        itemTemplate = t;
    if (reader.readRefWidget(t, "selectedItemTemplate", nullptr))
        selectedItemTemplate = t;
    return true;
}

void ListBox::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<ListBox*>(target); t && t != this) {
        Container::_copyTo(t);
        t->headers = headers;
        t->rowHolder = rowHolder;
        t->headerChildren = headerChildren;
        t->bodyChildren = bodyChildren;
        t->selectedRow = selectedRow;
        t->itemTemplate = itemTemplate;
        t->selectedItemTemplate = selectedItemTemplate;
    }
}

std::shared_ptr<Widget> ListBox::_clone() const { return std::make_shared<ListBox>(*this); }

}  // namespace sui
