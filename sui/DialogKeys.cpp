#include "sui/DialogKeys.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Event.h"
#include "sui/Screen.h"

namespace sui::dialogkeys {

namespace {

enum class Role { None, Confirm, Cancel, No, Close };

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

Role roleOf(const Widget& w)
{
    const std::string name = lower(w.name);
    if (name == "okbutton" || name == "yesbutton" || endsWith(name, "okbutton"))
        return Role::Confirm;
    if (endsWith(name, "cancelbutton"))
        return Role::Cancel;
    if (name == "nobutton")
        return Role::No;
    if (name == "closebutton")
        return Role::Close;
    return Role::None;
}

bool overlaps(const Widget& w) { return w.visibility == Overlapping || w.visibility == ClippedOverlapping; }

bool anyFound(Widget* const found[5])
{
    for (int i = 0; i < 5; ++i)
        if (found[i])
            return true;
    return false;
}

// The first usable button of each role, in drawing order; hidden branches are skipped. A dialog
// drawn over its siblings (a question over a dialog) is the topmost one: when one of those
// holds any dialog button, its buttons alone answer, and the last drawn of them wins.
void collect(Widget& w, Widget* found[5])
{
    if (!w.isDrawn())
        return;
    const Role role = roleOf(w);
    if (role != Role::None && w.touchEnabled && !found[int(role)])
        found[int(role)] = &w;
    auto* c = dynamic_cast<Container*>(&w);
    if (!c)
        return;
    for (auto it = c->children.rbegin(); it != c->children.rend(); ++it) {
        if (!*it || !overlaps(**it))
            continue;
        Widget* over[5] = {};
        collect(**it, over);
        if (anyFound(over)) {
            std::copy(over, over + 5, found);
            return;
        }
    }
    for (const auto& child : c->children)
        if (child && !overlaps(*child))
            collect(*child, found);
}

}  // namespace

void click(Widget& button)
{
    // The click may close the dialog and drop the last reference to the button.
    std::shared_ptr<Widget> keep = button.weak_from_this().lock();
    // A press and release on the button, as the pointer gives them: handlers of the release,
    // of the click and of the button's action each see theirs.
    Engine& e = engine();
    std::shared_ptr<Widget> wasPressed = e.pressedWidget;
    e.pressedWidget = keep;
    const int x = static_cast<int>(button.screenPos.x + button.size.x / 2);
    const int y = static_cast<int>(button.screenPos.y + button.size.y / 2);
    TouchEvent release(EventCode::Release, x, y, 0.0f, nullptr, 1);
    release.source = &button;
    button.dispatchToBranchBubbling(release);
    if (release.level == 0 && !release.cancel && e.pressedWidget == keep) {
        TouchEvent click(EventCode::Click, x, y, 0.0f, nullptr, 1);
        click.source = &button;
        button.dispatchToBranchBubbling(click);
    }
    if (e.pressedWidget == keep)
        e.pressedWidget = wasPressed;
}

Widget* dialogOf(Screen& screen)
{
    if (screen.modalLayer)
        return screen.modalLayer.get();
    return screen.getParentScreen() || screen.keysAsDialog ? &screen : nullptr;
}

Widget* buttonFor(Widget& dialog, int key)
{
    Widget* found[5] = {};
    collect(dialog, found);
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
        return found[int(Role::Confirm)];
    if (key != SDLK_ESCAPE)
        return nullptr;
    for (Role role : { Role::Cancel, Role::No, Role::Close })
        if (found[int(role)])
            return found[int(role)];
    return found[int(Role::Confirm)];
}

bool handle(Screen& screen, int key)
{
    Widget* dialog = dialogOf(screen);
    Widget* button = dialog ? buttonFor(*dialog, key) : nullptr;
    if (!button)
        return false;
    click(*button);
    return true;
}

}  // namespace sui::dialogkeys
