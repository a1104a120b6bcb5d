#include "panels/ObjectTabBar.h"

#include <SDL.h>

#include <algorithm>
#include <charconv>

#include "app/DesignScreen.h"
#include "scene/SR3Dcanvas.h"
#include "sui/Clock.h"
#include "sui/Engine.h"
#include "sui/Event.h"
#include "sui/RowScroll.h"
#include "sui/TextLabel.h"

namespace {

// A tab's name read as a scene id; false for anything that is not a whole decimal number.
bool sceneIdOf(const std::string& name, uint16_t& id)
{
    unsigned value = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (ec != std::errc() || end != name.data() + name.size() || name.empty() || value > UINT16_MAX)
        return false;
    id = static_cast<uint16_t>(value);
    return true;
}

sui::TextLabel* labelOf(const sui::Widget* tab)
{
    auto* item = dynamic_cast<const sui::Container*>(tab);
    return item ? dynamic_cast<sui::TextLabel*>(item->findWidgetByName("label").get()) : nullptr;
}

}  // namespace

ObjectTabBar::~ObjectTabBar() = default;

void ObjectTabBar::init(DesignScreen* screen)
{
    designScreen = screen;
    if (screen) {
        auto it = screen->widgets.find("objectTabBarContainer");
        tabBarContainer = it == screen->widgets.end() ? nullptr : dynamic_cast<sui::Container*>(it->second.get());
    }
    if (tabBarContainer) {
        scrollLeftButton = tabBarContainer->findWidgetByName("scrollLeftButton");
        scrollRightButton = tabBarContainer->findWidgetByName("scrollRightButton");
        tabBarContainer->addListener(sui::EventCode::Press, &ObjectTabBar::onTabBarContainerPress, this);
    } else {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The scene tab bar has no container \"objectTabBarContainer\"");
    }
    // The new tab button sits after the row, so it stays in view however many tabs there are; a
    // UI file that puts it inside the row still works, as the row's last child.
    newTabButton = findWidgetByName("newTabButton");
    if (!newTabButton && tabBarContainer)
        newTabButton = tabBarContainer->findWidgetByName("newTabButton");
    addListener(sui::EventCode::Release, &ObjectTabBar::onTabBarRelease, this);
    addListener(sui::EventCode::Action, &ObjectTabBar::onTabSelected, this);
    if (newTabButton)
        newTabButton->addListener(sui::EventCode::Release, &ObjectTabBar::onNewTabButtonRelease, this);
}

bool ObjectTabBar::containerShown() const
{
    return tabBarContainer && tabBarContainer->isDrawn() && tabBarContainer->size.x > 0 && tabBarContainer->size.y > 0;
}

void ObjectTabBar::dispatchChange()
{
    sui::Event change(sui::EventCode::Action);
    change.source = this;
    dispatch(change, sui::Event::AtTarget);
}

void ObjectTabBar::createTab(uint16_t sceneId)
{
    const std::string key = std::to_string(sceneId);
    const unsigned number = nextUntitledNumber();
    const std::string label = untitledText() + std::to_string(number);
    addItem(key.c_str(), label.c_str(), false, nullptr);
    if (auto* item = labelOf(findWidgetByName(key.c_str()).get())) {
        // The label is ours from now on: a language change must not put the template's bare
        // "Untitled" back over the scene's number.
        item->setTextKey(nullptr);
        item->toolTip = label;
    }
    untitledNumbers[key] = number;
    // A new tab button inside the row stays its last child.
    if (newTabButton && newTabButton->parent == this) {
        removeChild(newTabButton);
        addChild(newTabButton);
    }
    selectTab(key, true);
    if (containerShown())
        updateScrolling(false, true);
    sui::engine().update();
}

std::string ObjectTabBar::untitledText()
{
    std::string untitled;
    if (!sui::Engine::translate(untitled, "Untitled"))
        untitled = "Untitled";
    return untitled;
}

std::string ObjectTabBar::nextUntitledLabel() const
{
    return untitledText() + std::to_string(nextUntitledNumber());
}

unsigned ObjectTabBar::nextUntitledNumber() const
{
    // The smallest number no open tab shows after "Untitled": new scenes count 1, 2, 3 however
    // many scenes were opened from files or closed in between.
    const std::vector<unsigned> used = usedUntitledNumbers();
    unsigned next = 1;
    while (std::find(used.begin(), used.end(), next) != used.end())
        ++next;
    return next;
}

std::vector<unsigned> ObjectTabBar::usedUntitledNumbers() const
{
    const std::string untitled = untitledText();
    std::vector<unsigned> used;
    for (const std::string& name : getAllTabsDisplayNames()) {
        if (name.size() <= untitled.size() || name.compare(0, untitled.size(), untitled) != 0)
            continue;
        unsigned n = 0;
        const char* first = name.data() + untitled.size();
        const char* last = name.data() + name.size();
        auto [end, ec] = std::from_chars(first, last, n);
        if (ec == std::errc() && end == last && *first != '0')
            used.push_back(n);
    }
    for (const auto& [tab, number] : untitledNumbers)
        used.push_back(number);
    return used;
}

void ObjectTabBar::reloadTexts()
{
    sui::SelectionList::reloadTexts();
    // A new scene's tab reads "Untitled" in the new language and keeps its number.
    const std::string untitled = untitledText();
    for (const auto& [tab, number] : untitledNumbers) {
        auto* label = labelOf(findWidgetByName(tab.c_str()).get());
        if (!label)
            continue;
        const std::string text = untitled + std::to_string(number);
        label->setText(text);
        label->toolTip = text;
        if (sui::Widget* item = label->parent)
            item->toolTip = text;
    }
    if (containerShown())
        updateScrolling(false, true);
}

size_t ObjectTabBar::tabCount() const
{
    size_t count = 0;
    for (const auto& child : children)
        if (child && child != newTabButton)
            ++count;
    return count;
}

void ObjectTabBar::scrollToSelected()
{
    if (!selectedItem || !containerShown())
        return;
    // A tab not laid out yet has no place to scroll to.
    if (selectedItem->size.x <= 0.0f)
        tabBarContainer->layoutBranch(sui::Recurse | sui::ResetContent);
    scrollToX(selectedItem->pos.x, selectedItem->size.x);
    checkScrollXLimits();
}

bool ObjectTabBar::scrollByTab(bool towardsStart)
{
    if (!sui::scrollRowToNextChild(*this, towardsStart))
        return false;
    showScrollButtonsBySide();
    sui::engine().update();
    return true;
}

sui::Widget* ObjectTabBar::tabOf(sui::Widget* widget) const
{
    for (sui::Widget* w = widget; w; w = w->parent)
        if (w->parent == this)
            return w == newTabButton.get() ? nullptr : w;
    return nullptr;
}

void ObjectTabBar::renameSelectedTab(const std::string& text, const char* toolTip)
{
    if (!selectedItem)
        return;
    // A named scene keeps its name through language changes.
    untitledNumbers.erase(selectedItem->name);
    if (auto* label = labelOf(selectedItem.get())) {
        label->setText(text.c_str());
        label->toolTip = toolTip ? toolTip : text;
    }
    selectedItem->toolTip = toolTip ? toolTip : text;
    // The tab takes the width of its new label, and stays in view.
    if (containerShown())
        updateScrolling(false, true);
    sui::engine().update();
}

std::string ObjectTabBar::getSelectedTabDisplayName() const
{
    const sui::TextLabel* label = selectedItem ? labelOf(selectedItem.get()) : nullptr;
    return label ? label->getText() : std::string();
}

std::string ObjectTabBar::tabDisplayName(const std::string& name) const
{
    if (name.empty() || name == "newTabButton")
        return std::string();
    const sui::TextLabel* label = labelOf(findWidgetByName(name.c_str()).get());
    return label ? label->getText() : std::string();
}

std::vector<std::string> ObjectTabBar::getAllTabsDisplayNames() const
{
    std::vector<std::string> names;
    for (const auto& child : children) {
        if (!child || child == newTabButton)
            continue;
        const sui::TextLabel* label = labelOf(child.get());
        names.push_back(label ? label->getText() : std::string());
    }
    return names;
}

std::string ObjectTabBar::getSelectedTabName() const { return getSelectItemName(); }

bool ObjectTabBar::selectTab(const std::string& name, bool dispatch)
{
    if (name.empty() || name == "newTabButton" || !findWidgetByName(name.c_str()))
        return false;
    selectItem(name.c_str(), false);
    scrollToSelected();
    if (dispatch)
        dispatchChange();
    return true;
}

void ObjectTabBar::renumberSelectedTab(unsigned wanted)
{
    if (!selectedItem)
        return;
    auto own = untitledNumbers.find(selectedItem->name);
    sui::TextLabel* label = labelOf(selectedItem.get());
    if (own == untitledNumbers.end() || !label)
        return;  // a tab named after its file keeps its name
    // The tab's own number does not count as taken.
    untitledNumbers.erase(own);
    label->setText("");
    const std::vector<unsigned> used = usedUntitledNumbers();
    const bool wantedFree = wanted > 0 && std::find(used.begin(), used.end(), wanted) == used.end();
    const unsigned number = wantedFree ? wanted : nextUntitledNumber();
    const std::string text = untitledText() + std::to_string(number);
    label->setText(text);
    label->toolTip = text;
    selectedItem->toolTip = text;
    untitledNumbers[selectedItem->name] = number;
    if (containerShown())
        updateScrolling(false, true);
    sui::engine().update();
}

void ObjectTabBar::closeCurrentTab()
{
    if (selectedItem)
        closeTab(selectedItem.get());
}

bool ObjectTabBar::closeTab(sui::Widget* tab)
{
    // The last tab stays: the 3D view always has a scene. The new tab button is a child too.
    if (!tab || tabCount() <= 1)
        return false;
    uint16_t id = 0;
    SR3Dcanvas* canvas = designScreen ? designScreen->canvas() : nullptr;
    if (!canvas || !sceneIdOf(tab->name, id) || !canvas->removeScene(id))
        return false;
    std::shared_ptr<sui::Widget> keep = tab->shared_from_this();
    if (selectedItem.get() == tab)
        selectedItem.reset();
    if (heldScrollButton == tab || lastPressed == tab)
        lastPressed = nullptr;
    untitledNumbers.erase(tab->name);
    removeChild(tab);
    if (SRscene* current = canvas->currentScene())
        selectTab(std::to_string(current->sceneId), true);
    updateScrolling(false, true);
    return true;
}

void ObjectTabBar::updateScrolling(bool scrollToEnd, bool relayout)
{
    if (!containerShown())
        return;
    // The row is measured inside its container, whose space it fills.
    if (relayout)
        tabBarContainer->layoutBranch(sui::Recurse | sui::ResetContent);
    const float limit = scrollMin.x;
    const bool wider = limit != 0.0f;
    bool changed = false;
    for (auto* button : { scrollLeftButton.get(), scrollRightButton.get() }) {
        if (button && (button->visibility == sui::Collapsed) == wider) {
            button->visibility = wider ? sui::Visible : sui::Collapsed;
            changed = true;
        }
    }
    if (changed)
        tabBarContainer->layoutBranch(sui::Recurse | sui::ResetContent);
    if (scrollToEnd)
        scroll.x = scrollMin.x;
    checkScrollXLimits();
    // Whatever else moved, the selected tab is in view.
    scrollToSelected();
    showScrollButtonsBySide();
}

bool ObjectTabBar::showScrollButtonsBySide()
{
    // Less than a pixel out of view is no cut tab.
    constexpr float kWhole = 1.0f;
    bool changed = false;
    auto show = [&](sui::Widget* button, bool cut) {
        if (!button || button->visibility == sui::Collapsed)
            return;
        const int wanted = cut ? sui::Visible : sui::Hidden;
        if (button->visibility != wanted) {
            button->visibility = wanted;
            changed = true;
        }
    };
    show(scrollLeftButton.get(), scroll.x < -kWhole);
    show(scrollRightButton.get(), scroll.x > scrollMin.x + kWhole);
    return changed;
}

void ObjectTabBar::onTabSelected(sui::Event& event)
{
    auto* bar = static_cast<ObjectTabBar*>(event.data);
    if (!bar || event.source != bar)
        return;
    uint16_t id = 0;
    SR3Dcanvas* canvas = bar->designScreen ? bar->designScreen->canvas() : nullptr;
    if (canvas && sceneIdOf(bar->getSelectItemName(), id))
        canvas->setScene(id);
    sui::engine().update();
}

void ObjectTabBar::onTabBarRelease(sui::Event& event)
{
    auto* bar = static_cast<ObjectTabBar*>(event.data);
    auto* touch = dynamic_cast<sui::TouchEvent*>(&event);
    if (!bar || !touch)
        return;
    sui::Widget* source = event.source;
    // The engine remembers left-button presses only; the container's press listener saw them all.
    const bool middle = (touch->buttons & 2) != 0;
    sui::Widget* pressed = middle ? bar->lastPressed : sui::engine().pressedWidget.get();
    if (source && source == pressed) {
        if (source == bar->newTabButton.get()) {
            if (bar->designScreen)
                bar->designScreen->newFile();
            event.level = 102;
        } else if (source->name == "closeTabButton" || middle) {
            if (sui::Widget* tab = bar->tabOf(source)) {
                bar->closeTab(tab);
                event.level = 102;
            }
        }
    }
    sui::engine().update();
}

void ObjectTabBar::onTabBarContainerPress(sui::Event& event)
{
    auto* bar = static_cast<ObjectTabBar*>(event.data);
    if (!bar)
        return;
    sui::Widget* source = event.source;
    bar->lastPressed = source;
    if (!source)
        return;
    if (source == bar->scrollLeftButton.get() || source == bar->scrollRightButton.get()) {
        // The press itself scrolls: a click whose release comes before the next frame is a click
        // all the same. Only the primary button's press is held for repeats.
        auto* touch = dynamic_cast<sui::TouchEvent*>(&event);
        if (!touch || (touch->buttons & 1) == 0)
            return;
        bar->heldScrollButton = source;
        const bool moved = bar->scrollByTab(source == bar->scrollLeftButton.get());
        bar->scrollRepeatTime = moved ? sui::Engine::clock().now() + kScrollHoldMs : 0;
        sui::engine().update();  // frames keep coming while the button is held
    } else if (source == bar->newTabButton.get()) {
        event.cancel = true;
    }
}

void ObjectTabBar::onNewTabButtonRelease(sui::Event& event)
{
    event.cancel = true;
    // Inside the row the bar's own release handler opens the scene; after the row, this does.
    auto* bar = static_cast<ObjectTabBar*>(event.data);
    if (!bar || !bar->newTabButton || bar->newTabButton->parent == bar || event.source != bar->newTabButton.get())
        return;
    if (sui::engine().pressedWidget.get() != event.source)
        return;
    if (bar->designScreen)
        bar->designScreen->newFile();
    event.level = 102;
    sui::engine().update();
}

void ObjectTabBar::keepCutTitlesInSight()
{
    const CIwFVec2 unbounded(1000000.0f, 1000000.0f);
    for (const auto& child : children) {
        if (!child || child == newTabButton)
            continue;
        sui::TextLabel* label = labelOf(child.get());
        if (!label)
            continue;
        // How much of the tab lies left of the row's visible start, the row's scroll included.
        const float hidden = pos.x - child->pos.x - scroll.x;
        float shift = 0.0f;
        if (hidden > 0.0f) {
            std::string shown = label->getShownText();
            const float room = label->size.x - label->measure(shown, unbounded, 1).x;
            shift = std::clamp(hidden, 0.0f, std::max(room, 0.0f));
        }
        if (label->drawOffset.x != shift)
            label->drawOffset.x = shift;
    }
}

void ObjectTabBar::draw()
{
    // Before the tabs are drawn, where the row's scroll left them. The row also scrolls by the
    // wheel and to a selected tab: a scroll button that came or went is drawn at the next frame.
    keepCutTitlesInSight();
    if (showScrollButtonsBySide())
        sui::engine().requestRedraw();
    sui::SelectionList::draw();
    // A scroll button held since its press brings one more tab into view at each repeat.
    if (scrollRepeatTime == 0)
        return;
    if (!heldScrollButton || heldScrollButton != sui::engine().pressedWidget.get()) {
        scrollRepeatTime = 0;
        return;
    }
    const uint64_t now = sui::Engine::clock().now();
    if (scrollRepeatTime <= now)
        scrollRepeatTime = scrollByTab(heldScrollButton == scrollLeftButton.get()) ? now + kScrollRepeatMs : 0;
    if (scrollRepeatTime != 0)
        sui::engine().update();
}

void ObjectTabBar::showCloseButtons()
{
    const int shown = tabCount() > 1 ? sui::Visible : sui::Hidden;
    for (const auto& child : children) {
        auto* tab = dynamic_cast<sui::Container*>(child.get());
        if (!tab || child == newTabButton)
            continue;
        if (const auto& close = tab->findWidgetByName("closeTabButton"); close && close->visibility != shown) {
            close->visibility = shown;
            sui::engine().update();
        }
    }
}

void ObjectTabBar::update()
{
    showCloseButtons();
    sui::SelectionList::update();
    if (size.x != lastWidth) {
        lastWidth = size.x;
        updateScrolling(false, false);
    }
}

void ObjectTabBar::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<ObjectTabBar*>(target);
    if (!t || t == this)
        return;
    sui::SelectionList::_copyTo(t);
    t->designScreen = designScreen;
    t->tabBarContainer = tabBarContainer;
    t->scrollLeftButton = scrollLeftButton;
    t->scrollRightButton = scrollRightButton;
    t->newTabButton = newTabButton;
    t->scrollRepeatTime = scrollRepeatTime;
    t->heldScrollButton = heldScrollButton;
    t->lastPressed = lastPressed;
    t->lastWidth = lastWidth;
    t->untitledNumbers = untitledNumbers;
}

std::shared_ptr<sui::Widget> ObjectTabBar::_clone() const { return std::make_shared<ObjectTabBar>(*this); }
