#include "sui/Breadcrumbs.h"

#include <algorithm>
#include <cstdlib>

#include "sui/Engine.h"
#include "sui/SuiReader.h"
#include "sui/TextLabel.h"

namespace sui {

namespace {

const std::string& textOf(const Widget* w)
{
    static const std::string none;
    auto* l = dynamic_cast<const TextLabel*>(w);
    return l ? l->getText() : none;
}

}  // namespace

Breadcrumbs::Breadcrumbs() { layout = Horizontal; }

Breadcrumbs::Breadcrumbs(const Breadcrumbs& other)
    : Container(other), itemTemplate(other.itemTemplate), selectedItemTemplate(other.selectedItemTemplate),
      separatorTemplate(other.separatorTemplate), backMenuButton(other.backMenuButton), rootIt(other.rootIt),
      selectedIt(other.selectedIt), lastIt(other.lastIt), path(other.path), rootText(other.rootText),
      rootTextKey(other.rootTextKey)
{
    // The positions are indices, so they name the copy's own cloned children; the back menu
    // belongs to one breadcrumbs only and is made again on the copy's first use. The back-menu
    // button's press listener names its breadcrumbs, so the copy takes a button of its own.
    if (!other.backMenuButton)
        return;
    auto at = std::find(other.children.begin(), other.children.end(), other.backMenuButton);
    if (at != other.children.end())
        backMenuButton = children[static_cast<size_t>(at - other.children.begin())];
    else
        backMenuButton = other.backMenuButton->clone();
    backMenuButton->repointListeners(&other, this);
}

Breadcrumbs::~Breadcrumbs() = default;

std::shared_ptr<Widget> Breadcrumbs::newCrumb(const char* text)
{
    std::shared_ptr<Widget> crumb = selectedItemTemplate ? selectedItemTemplate->clone() : std::make_shared<TextLabel>();
    crumb->addListener(EventCode::Release, &Breadcrumbs::onItemPressed, this);
    if (auto* l = dynamic_cast<TextLabel*>(crumb.get()))
        l->setText(text ? text : "");
    return crumb;
}

void Breadcrumbs::appendSeparator()
{
    addChild(separatorTemplate ? separatorTemplate->clone() : std::make_shared<Widget>());
}

void Breadcrumbs::initRoot()
{
    if (!children.empty())
        return;
    std::shared_ptr<Widget> crumb = newCrumb(rootText.c_str());
    addChild(crumb);
    crumb->touchEnabled = false;
    rootIt = selectedIt = lastIt = 0;
}

std::shared_ptr<Widget> Breadcrumbs::root()
{
    initRoot();
    return children.front();
}

void Breadcrumbs::select(size_t position, bool fromTouch)
{
    if (position >= children.size())
        return;
    // The old crumb goes back to the item look and can be touched again.
    if (selectedIt < children.size() && children[selectedIt]) {
        Widget& old = *children[selectedIt];
        if (old.styles)
            old.styles->normal = itemTemplate;
        if (itemTemplate)
            old.copyStyleFrom(itemTemplate.get());
        old.touchEnabled = true;
    }
    // The new selection; the path is worked out again when asked.
    selectedIt = position;
    path.clear();
    // The selected crumb takes the selected look and cannot be touched.
    Widget& crumb = *children[position];
    bool copy = true;
    if (crumb.styles && crumb.styles->normal && crumb.styles->normal == itemTemplate) {
        crumb.styles->normal = selectedItemTemplate;
        copy = !fromTouch;
    }
    if (copy && selectedItemTemplate)
        crumb.copyStyleFrom(selectedItemTemplate.get());
    crumb.touchEnabled = false;
}

void Breadcrumbs::removeAfter(size_t position)
{
    while (children.size() > position + 1) {
        std::shared_ptr<Widget> w = children.back();
        removeChild(w);
    }
}

bool Breadcrumbs::goToSub(const char* text, void* data)
{
    const std::string t = text ? text : "";
    if (children.empty()) {
        // The first level starts with the root crumb.
        initRoot();
        appendSeparator();
    } else if (selectedIt == lastIt) {
        // Going deeper from the last crumb adds a separator.
        appendSeparator();
    } else {
        // The crumb after the selection is reused when it already names this level.
        if (selectedIt + 2 < children.size() && textOf(children[selectedIt + 2].get()) == t) {
            select(selectedIt + 2, false);
            return false;
        }
        removeAfter(selectedIt + 1);
    }
    // The new crumb, selected and last.
    std::shared_ptr<Widget> crumb = newCrumb(t.c_str());
    crumb->userData = data;
    addChild(crumb);
    select(children.size() - 1, false);
    lastIt = children.size() - 1;
    return true;
}

bool Breadcrumbs::back()
{
    if (selectedIt == rootIt || selectedIt < 2)
        return false;
    select(selectedIt - 2, false);
    return true;
}

void Breadcrumbs::goToRoot()
{
    initRoot();
    select(rootIt, false);
}

void Breadcrumbs::trim()
{
    if (lastIt == rootIt || lastIt < 2)
        return;
    if (selectedIt == lastIt)
        select(lastIt - 2, false);
    removeAfter(lastIt - 2);
    lastIt -= 2;
}

void Breadcrumbs::trimToNext()
{
    removeAfter(selectedIt);
    lastIt = selectedIt;
}

void Breadcrumbs::reset()
{
    removeChildren();
    rootIt = selectedIt = lastIt = 0;
    initRoot();
}

std::shared_ptr<Widget> Breadcrumbs::selectedCrumb() const
{
    return selectedIt < children.size() ? children[selectedIt] : NullWidgetPtr;
}

std::shared_ptr<Widget> Breadcrumbs::nextCrumb() const
{
    return selectedIt + 2 <= lastIt && selectedIt + 2 < children.size() ? children[selectedIt + 2] : NullWidgetPtr;
}

std::shared_ptr<Widget> Breadcrumbs::prevCrumb() const
{
    return selectedIt >= 2 ? children[selectedIt - 2] : NullWidgetPtr;
}

void Breadcrumbs::dispatchAction()
{
    Event action(EventCode::Action);
    action.source = this;
    dispatch(action, Event::AtTarget);
}

const std::string& Breadcrumbs::getPath()
{
    if (path.empty())
        path.push_back('/');
    return path;
}

void Breadcrumbs::onItemPressed(Event& event)
{
    auto* self = static_cast<Breadcrumbs*>(event.data);
    Widget* src = event.source;
    if (!self || !src)
        return;
    if (src == self->selectedCrumb().get() || src != engine().pressedWidget.get() || src->parent != self)
        return;
    auto it = self->find(src);
    if (it == self->children.end())
        return;
    self->select(static_cast<size_t>(it - self->children.begin()), true);
    self->dispatchAction();
}

// ---- overflow ----

void Breadcrumbs::autoSize()
{
    initRoot();
    Container::autoSize();
}

bool Breadcrumbs::calculateSize(int flags)
{
    initRoot();
    const bool measured = Container::calculateSize(flags);
    // The row's width is known only now when it takes a share of its parent's (the parent gives
    // the share after measuring this row once more): the trail is fitted to whatever width the
    // row was given, however it was given.
    if (size.x >= 0)
        fitToWidth();
    return measured;
}

namespace {

// A child measured at its own size, whether or not it was shown before.
void measure(Widget& w)
{
    w.resolve(w.size.x, w.width, w.widthUnit, true, -1.0f);
    w.resolve(w.size.y, w.height, w.heightUnit, true, -1.0f);
    w.calculateSize(Recurse);
}

}  // namespace

void Breadcrumbs::fitToWidth()
{
    if (!backMenuButton)
        return;
    // The whole trail first, every crumb at its own width and the back-menu button turned back
    // into the separator it stands for; then the leading crumbs go behind the button while the
    // path up to the selection is wider than the row.
    if (find(backMenuButton) != children.end())
        replaceChild(backMenuButton, separatorTemplate ? separatorTemplate->clone() : std::make_shared<Widget>());
    for (auto& c : children) {
        c->visibility = Visible;
        measure(*c);
    }
    if (selectedIt == rootIt || pathWidth() <= innerWidth())
        return;
    collapseLeading();
}

float Breadcrumbs::pathWidth() const
{
    float total = 0;
    for (size_t i = 0; i <= selectedIt && i < children.size(); ++i)
        if (children[i]->takesSpace())
            total += std::max(0.0f, children[i]->size.x) + children[i]->margins.start(false, size)
                + children[i]->margins.end(false, size);
    return total;
}

float Breadcrumbs::innerWidth() const { return size.x - padding.start(false, size) - padding.end(false, size); }

void Breadcrumbs::collapseLeading()
{
    // The button takes a separator's place: the excess counts it instead.
    measure(*backMenuButton);
    const float separator = separatorTemplate && children.size() > 1 ? children[1]->size.x : 0.0f;
    float excess = pathWidth() - innerWidth() + std::max(0.0f, backMenuButton->size.x - separator);
    size_t i = 0;
    bool lastWasCrumb = false;
    // The selected crumb and the separator before it always stay: the trail says where the user is.
    while (i < children.size() && i + 1 < selectedIt) {
        if (excess <= 0 && lastWasCrumb)
            break;
        children[i]->visibility = Collapsed;
        excess -= children[i]->size.x;
        lastWasCrumb = (i % 2) == 0;
        ++i;
    }
    if (i >= children.size())
        return;
    // The button stands where the next separator was.
    children[i]->parent = nullptr;
    children[i] = backMenuButton;
    backMenuButton->parent = this;
    backMenuButton->visibility = Visible;
    scroll.x = 0;
}

void Breadcrumbs::onBackMenuButtonPressed(Event& event)
{
    if (auto* self = static_cast<Breadcrumbs*>(event.data))
        self->showBackMenu(event.target);
}

void Breadcrumbs::showBackMenu(Widget* pressed)
{
    if (!backMenu) {
        backMenu = std::make_shared<PopupMenu>();
        backMenu->addListener(EventCode::MenuChosen, &Breadcrumbs::onBackMenuAction, this);
    } else {
        backMenu->removeChildren();
    }
    // Every other child from the last: the crumbs, innermost first.
    for (size_t k = children.size(); k >= 1; k -= 2) {
        const size_t i = k - 1;
        if (children[i]->visibility == Collapsed) {
            auto item = std::make_shared<PopupMenuItem>(std::to_string(i).c_str());
            item->setText(textOf(children[i].get()).c_str());
            backMenu->addChild(item);
        }
        if (k < 2)
            break;
    }
    if (!pressed)
        return;
    backMenu->show(static_cast<int>(pressed->screenPos.x), static_cast<int>(pressed->screenPos.y + pressed->size.y));
    // The press that opened the menu is the menu's own: on its way up to the window it must not
    // close the menu again, as a press outside an open menu does.
    if (Engine::running())
        engine().popupTouched = true;
}

void Breadcrumbs::onBackMenuAction(MenuEvent& event)
{
    auto* self = static_cast<Breadcrumbs*>(event.data);
    PopupMenuItem* item = event.source ? event.source : event.target;
    if (self && item)
        self->chooseFromBackMenu(item->getName());
}

void Breadcrumbs::chooseFromBackMenu(const std::string& id)
{
    char* end = nullptr;
    long i = std::strtol(id.c_str(), &end, 10);
    if (id.empty() || *end || i < 0 || static_cast<size_t>(i) >= children.size())
        return;
    select(static_cast<size_t>(i), false);
    dispatchAction();
}

// ---- reading and copying ----

bool Breadcrumbs::readProperties(SuiReader& reader)
{
    Container::readProperties(reader);
    std::shared_ptr<Widget> t;
    if (reader.readRefWidget(t, "itemTemplate", nullptr))
        itemTemplate = t;
    if (reader.readRefWidget(t, "selectedItemTemplate", nullptr))
        selectedItemTemplate = t;
    if (reader.readRefWidget(t, "separatorTemplate", nullptr))
        separatorTemplate = t;
    if (reader.readRefWidget(t, "backMenuButtonTemplate", nullptr) && t) {
        backMenuButton = t->clone();
        if (EventDispatcher* d = backMenuButton->peekEventDispatcher())
            d->removeIf([](const EventDispatcher::Record& r) { return r.type == EventCode::Press; });
        backMenuButton->addListener(EventCode::Press, &Breadcrumbs::onBackMenuButtonPressed, this);
    }
    std::string key;
    if (reader.readString(key, "rootText")) {
        rootTextKey = key;
        rootText = key;
        Engine::translate(rootText, key);
    }
    return true;
}

void Breadcrumbs::_copyTo(Widget* target) const
{
    auto* t = dynamic_cast<Breadcrumbs*>(target);
    if (!t || t == this)
        return;
    Container::_copyTo(t);
    t->itemTemplate = itemTemplate;
    t->selectedItemTemplate = selectedItemTemplate;
    t->separatorTemplate = separatorTemplate;
    t->backMenuButton = backMenuButton ? backMenuButton->clone() : nullptr;
    if (t->backMenuButton)
        t->backMenuButton->repointListeners(this, t);
    t->backMenu.reset();
    t->rootIt = rootIt;
    t->selectedIt = selectedIt;
    t->lastIt = lastIt;
    t->path = path;
    t->rootText = rootText;
    t->rootTextKey = rootTextKey;
}

void Breadcrumbs::reloadTexts()
{
    // The crumbs name folders, which no language changes; only the root's text is one of the
    // language's.
    if (rootTextKey.empty())
        return;
    rootText = rootTextKey;
    Engine::translate(rootText, rootTextKey);
    if (rootIt < children.size())
        if (auto* label = dynamic_cast<TextLabel*>(children[rootIt].get()))
            label->setText(rootText);
}

std::shared_ptr<Widget> Breadcrumbs::_clone() const { return std::make_shared<Breadcrumbs>(*this); }

}  // namespace sui
