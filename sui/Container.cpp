// The container's children, their drawing and pointer routing, overlays, reading, copying and the
// focus chain. Its layout is in ContainerLayout.cpp, its scrolling in ContainerScrolling.cpp.
#include "sui/Container.h"

#include <algorithm>

#include "sui/Engine.h"
#include "sui/Form.h"
#include "sui/SuiReader.h"

namespace sui {

namespace {

using ChildList = std::vector<std::shared_ptr<Widget>>;

}  // namespace

// A child held elsewhere through a shared_ptr outlives this container, so its raw parent link must
// not keep pointing here. A child whose link already names another container is left as it is.
Container::~Container()
{
    for (auto& c : children)
        if (c && c->parent == this)
            c->parent = nullptr;
}

// ---- children ----

void Container::addChild(const std::shared_ptr<Widget>& w)
{
    if (!w)
        return;
    // The argument may refer to an entry of this very list, which the erase below would shift or
    // destroy.
    std::shared_ptr<Widget> keep = w;
    // Taking out an earlier entry first keeps a child from being listed twice, so adding an
    // existing child again moves it to the end, where it is drawn last and hit first.
    children.erase(std::remove(children.begin(), children.end(), keep), children.end());
    children.push_back(keep);
    keep->parent = this;
}

// Adds a clone of each widget and leaves the given ones with their owner. The clones are new, so
// no search for earlier entries is needed.
void Container::addClonedChildren(const Widgets& list)
{
    for (const auto& w : list) {
        if (!w)
            continue;
        std::shared_ptr<Widget> c = w->clone();
        children.push_back(c);
        c->parent = this;
    }
}

void Container::addChildAt(const std::shared_ptr<Widget>& w, unsigned index)
{
    if (!w)
        return;
    std::shared_ptr<Widget> keep = w;
    children.erase(std::remove(children.begin(), children.end(), keep), children.end());
    // The index counts in the list after the removal above. With A B C, adding A at 1 gives B A C,
    // and at 2 it reaches the end and gives B C A.
    if (index >= children.size())
        children.push_back(keep);
    else
        children.insert(children.begin() + index, keep);
    keep->parent = this;
}

void Container::removeChild(const Widget* w)
{
    auto it = find(w);
    if (it == children.end())
        return;
    std::shared_ptr<Widget> keep = *it;  // the caller's pointer may be this very entry
    children.erase(it);
    keep->parent = nullptr;
}

// The new child takes over the place in the order, and so the depth in drawing and hit testing. A
// null newChild leaves an empty entry, one reason why loops over the children test for null.
void Container::replaceChild(const std::shared_ptr<Widget>& oldChild, const std::shared_ptr<Widget>& newChild)
{
    auto it = find(oldChild.get());
    if (it == children.end())
        return;
    std::shared_ptr<Widget> keepOld = *it;
    // The old link is cleared before the new one is set, so replacing a child by itself still ends
    // with its parent link set.
    keepOld->parent = nullptr;
    *it = newChild;
    if (newChild)
        newChild->parent = this;
}

void Container::removeChildren()
{
    for (auto& c : children)
        if (c)
            c->parent = nullptr;
    children.clear();
}

Widgets::iterator Container::find(const Widget* w)
{
    return std::find_if(children.begin(), children.end(), [w](const auto& c) { return c.get() == w; });
}

// Searches direct children only, and the first match wins. The result refers to the list entry
// itself, so a caller that goes on to change the list has to copy the pointer first.
const std::shared_ptr<Widget>& Container::findWidgetByName(const char* childName) const
{
    for (const auto& c : children)
        if (c && childName && c->name == childName)
            return c;
    return NullWidgetPtr;
}

// Gives the shared owner that belongs to a raw pointer. The test of w keeps a null argument from
// matching an empty entry.
const std::shared_ptr<Widget>& Container::getChildPtr(const Widget* w) const
{
    for (const auto& c : children)
        if (c.get() == w && w)
            return c;
    return NullWidgetPtr;
}

// The search starts behind w and does not wrap around; a w that is not in the list gives the null
// pointer, not the first child. Accept is also called with null for an empty entry.
const std::shared_ptr<Widget>& Container::childAfter(const Widget* w, std::function<bool(Widget*)> accept) const
{
    auto it = std::find_if(children.begin(), children.end(), [w](const auto& c) { return c.get() == w; });
    if (it == children.end())
        return NullWidgetPtr;
    for (++it; it != children.end(); ++it)
        if (!accept || accept(it->get()))
            return *it;
    return NullWidgetPtr;
}

// Mirrors childAfter by walking the list in reverse, so the nearest earlier sibling is tried
// first.
const std::shared_ptr<Widget>& Container::childBefore(const Widget* w, std::function<bool(Widget*)> accept) const
{
    auto it = std::find_if(children.rbegin(), children.rend(), [w](const auto& c) { return c.get() == w; });
    if (it == children.rend())
        return NullWidgetPtr;
    for (++it; it != children.rend(); ++it)
        if (!accept || accept(it->get()))
            return *it;
    return NullWidgetPtr;
}

// Stops at the first false and reports it. It walks the live list, so fn must not add or remove
// children, and it has to cope with null entries.
bool Container::forEach(std::function<bool(std::shared_ptr<Widget>)> fn) const
{
    for (const auto& c : children)
        if (!fn(c))
            return false;
    return true;
}

// ---- drawing and events ----

void Container::drawChildren(const CIwFVec2& offset)
{
    // The copy keeps each child alive and the loop valid if a draw changes the list.
    ChildList list(children.begin(), children.end());
    for (const auto& c : list)
        if (c)
            c->draw(offset + scroll + c->drawOffset, drawAlpha);
}

// Finds the hit path on the way down and dispatches on the way back up. The result is the depth
// reached: called with 0, a plain hit child gives 1, and a hit container without a hit child of
// its own also gives 1, since it returns the depth it was handed. A 0 from the level check below
// means that the event was stopped.
int Container::touchChildren(TouchEvent& event, std::shared_ptr<Widget>& touched, std::shared_ptr<Widget>& hook, int depth)
{
    // The topmost child under the pointer.
    std::shared_ptr<Widget> h;
    // Runs against the drawing order, so the child drawn last wins. Only that one child is
    // followed; siblings beneath it get nothing.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (*it && (*it)->hitTest(event.x, event.y)) {
            h = *it;
            break;
        }
    }
    if (!h)
        return depth;

    // Runs the global dispatcher ahead of the target's own handlers. Once a deeper level has set
    // touched, the levels above skip it, so it runs for the deepest hit widget only.
    auto runGlobal = [&]() {
        EventDispatcher* global = Engine::running() ? engine().globalEventDispatcher : nullptr;
        if (!global || touched)
            return;
        Widget* keep = event.source;
        event.source = h.get();
        global->run(event);
        event.source = keep;
    };

    // Descend, or stop at a plain widget. Depths count from the screen's children at 1,
    // so that a plain widget and a container at the same place in the tree get the same depth.
    int r = depth + 1;
    auto* hc = dynamic_cast<Container*>(h.get());
    if (hc && hc->childrenTouch) {
        r = hc->touchChildren(event, touched, hook, depth + 1);
        runGlobal();
        if (event.level > 100)
            return 0;
        // The container may have become the hook while it handled the event inside the call above.
        // This level holds the shared_ptr to it and so records it.
        if (event.hook == h.get()) {
            hook = h;
            event.hookJustSet = true;
        }
    } else {
        runGlobal();
    }

    // The deepest hit widget gets the event at target.
    if (!touched) {
        // Set even when the level already bars the dispatch, so that no container above takes
        // itself for the target.
        touched = h;
        event.source = h.get();
        if (event.level == 0) {
            h->dispatch(event, Event::AtTarget);
            if (event.level != 0)
                return r;
            if (event.hook == h.get()) {
                hook = h;
                event.hookJustSet = true;
            }
        }
    }
    // Every container on the way back up sees it bubbling.
    dispatch(event, Event::Bubbling);
    return r;
}

void Container::dispatchToBranch(Event& event)
{
    // The container hears the event before its children, and a nonzero level keeps it from them.
    // After a child, only a level above 101 ends the loop; with 1 to 101 the next sibling is still
    // called.
    dispatch(event, Event::Broadcast);
    if (event.level != 0)
        return;
    ChildList list(children.begin(), children.end());
    for (const auto& c : list) {
        if (!c)
            continue;
        c->dispatchToBranch(event);
        if (event.level > 101)
            return;
    }
}


void Container::moveOverlaysToFront(const std::shared_ptr<Widget>& anchor)
{
    // Entries for which the test is true come first, so the anchor's overlays end up last, on top
    // of the rest. Both groups keep their order: A O1 B O2 becomes A B O1 O2.
    std::stable_partition(children.begin(), children.end(), [&](const auto& c) {
        return !(c && c->isOverlay() && c->overlayAnchor() == anchor.get());
    });
}

void Container::updateOverlays(const Widget* anchor)
{
    ChildList list(children.begin(), children.end());
    for (const auto& c : list)
        if (c && c->isOverlay() && c->overlayAnchor() == anchor)
            c->update();
}

void Container::removeOverlays(const std::shared_ptr<Widget>& anchor)
{
    for (auto it = children.begin(); it != children.end();) {
        if (*it && (*it)->isOverlay() && (*it)->overlayAnchor() == anchor.get()) {
            (*it)->parent = nullptr;
            // Erasing already yields the next entry, so only the other branch steps forward.
            it = children.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- reading ----

void Container::readChildren(SuiReader& reader)
{
    for (std::unique_ptr<SuiReader> child = reader.readFirstChild(); child; child = reader.readNextChild()) {
        if (std::shared_ptr<Widget> existing = child->externalWidget()) {
            // A widget that existed before is only added; unlike the created ones below, it is not
            // registered with addTemplate.
            addChild(existing);
            continue;
        }
        std::shared_ptr<Widget> w = child->createWidget(this);
        if (!w)
            continue;
        addChild(w);
        reader.addTemplate(w);
    }
}

bool Container::readProperties(SuiReader& reader)
{
    Widget::readProperties(reader);
    // With a prefix set, only properties are read and no children are added.
    if (reader.prefix.empty())
        readChildren(reader);
    reader.readEnum(layout, "layout", layoutModeEnum);
    reader.readSpaces(padding, "padding");
    reader.readBool(childrenTouch, "childrenTouch");
    bool sx = false;
    bool sy = false;
    bool hasX = reader.readBool(sx, "scrollX");
    bool hasY = reader.readBool(sy, "scrollY");
    // Naming one axis settles both: scrollX alone set to true also turns vertical scrolling off.
    // With neither given, scrolling stays as it was.
    if (hasX || hasY)
        setScrollable(sx, sy);
    // Last, so that the chain runs over children that already exist.
    bool withForm = false;
    if (reader.readBool(withForm, "form") && withForm)
        Form::initForm(this);
    return true;
}

// The root skips its own properties, while its children are read as non-roots. Each child becomes
// the reader's last widget only after its whole branch has been read.
bool Container::readTemplateProperties(SuiReader& reader, bool root)
{
    if (!root)
        Widget::readTemplateProperties(reader, false);
    ChildList list(children.begin(), children.end());
    for (const auto& c : list) {
        if (!c)
            continue;
        c->readTemplateProperties(reader, false);
        reader.setLast(c);
    }
    return true;
}

// ---- copying ----

void Container::copyStyleFrom(Widget* source)
{
    Widget::copyStyleFrom(source);
    auto* src = dynamic_cast<Container*>(source);
    if (!src)
        return;
    // Children are paired by name, not by position, and containers repeat this for their own
    // children. A child without a name or a counterpart keeps its style.
    for (const auto& c : children) {
        if (!c || c->name.empty())
            continue;
        const std::shared_ptr<Widget>& match = src->findWidgetByName(c->name.c_str());
        if (match)
            c->copyStyleFrom(match.get());
    }
}

void Container::_copyTo(Widget* target) const
{
    auto* t = dynamic_cast<Container*>(target);
    if (!t || t == this)
        return;
    *t = *this;
    // The fresh clones belong to the target: without their parent link they could not reach
    // their screen or inherit its tool tip.
    for (auto& c : t->children)
        if (c)
            c->parent = t;
}

std::shared_ptr<Widget> Container::_clone() const
{
    return std::make_shared<Container>(*this);
}

std::shared_ptr<Widget> Container::clone()
{
    auto* p = dynamic_cast<Container*>(parent);
    // The map travels down through the parent links: a nested container borrows its parent's map
    // and calls itself again. The second call finds the map set, skips this block and does the
    // real work.
    if (p && p->children.map && !children.map) {
        children.map = p->children.map;
        std::shared_ptr<Widget> c = clone();
        children.map = nullptr;
        return c;
    }
    std::shared_ptr<Widget> c = Widget::clone();
    if (!c)
        return nullptr;
    // Relies on Widget::clone returning a Container or a class derived from it.
    auto* cc = static_cast<Container*>(c.get());
    // The map is only lent for the duration of the call, so the clone must not keep a pointer to
    // it.
    cc->children.map = nullptr;
    for (auto& child : cc->children) {
        if (!child)
            continue;
        child->parent = cc;
        child->repointListeners(this, cc);
    }
    // The links of the copied items would name this container's children.
    if (getForm())
        Form::initForm(cc);
    return c;
}

void Container::setForm(Form* f) { form.ptr.reset(f); }

// Defined here because deleting a Form needs its full type, which the header only declares.
Container::OwnedForm::OwnedForm() = default;
Container::OwnedForm::~OwnedForm() = default;
Container::OwnedForm::OwnedForm(const OwnedForm&) {}

std::shared_ptr<Widget> Container::clone(WidgetsMap& map)
{
    // Set before the call, so clone() uses this map and does not look for one at the parent.
    children.map = &map;
    std::shared_ptr<Widget> c = clone();
    children.map = nullptr;
    return c;
}

void Container::reloadTexts()
{
    ChildList list(children.begin(), children.end());
    for (const auto& c : list)
        if (c)
            c->reloadTexts();
}

// Child pointers and their number go in even for children that are not drawn, so adding, removing
// or reordering changes the signature. The contents of a child count only while it is drawn.
void Container::addToSignature(PictureSignature& signature) const
{
    Widget::addToSignature(signature);
    signature.add(scroll);
    signature.add(children.size());
    for (const auto& c : children) {
        signature.add(c.get());
        if (c && c->isDrawn())
            c->addToSignature(signature);
    }
}

}  // namespace sui
