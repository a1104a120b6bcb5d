/*
 * Keeps the keyboard focus over a dialog's controls through weak pointers, so a control destroyed
 * elsewhere simply drops out. setControls comes first; after that handleKey moves the focus or
 * clicks, and drawRing paints. Moving, clicking and painting all ask focused(), which checks
 * reachability afresh on each call, so the keys and the ring agree on one control.
 */
#include "panels/DialogFocus.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

#include "graphics/SR2D.h"
#include "sui/DialogKeys.h"
#include "sui/Engine.h"
#include "sui/Widget.h"

namespace panels {

void DialogFocus::setControls(std::vector<std::weak_ptr<sui::Widget>> list, const sui::Widget* initial)
{
    controls = std::move(list);
    current.reset();
    for (const auto& weak : controls)
        if (auto control = weak.lock(); control && control.get() == initial)
            current = control;
    if (current.expired() && !controls.empty())
        current = controls.front();
}

bool DialogFocus::reachable(const sui::Widget* control) const
{
    return control && control->isDrawn() && control->touchEnabled && control->size.x > 0 && control->size.y > 0;
}

// The fallback leaves `current` untouched, so a control that becomes reachable again gets the
// focus back unless Tab has moved it meanwhile.
sui::Widget* DialogFocus::focused() const
{
    auto control = current.lock();
    if (reachable(control.get()))
        return control.get();
    // The focused control went out of reach (a button collapsed): the first that can take it.
    for (const auto& weak : controls)
        if (auto other = weak.lock(); reachable(other.get()))
            return other.get();
    return nullptr;
}

void DialogFocus::move(int step)
{
    const int n = static_cast<int>(controls.size());
    if (n == 0)
        return;
    const sui::Widget* from = focused();
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (controls[static_cast<size_t>(i)].lock().get() == from)
            at = i;
    // The last of the n tries is the starting control itself, so the loop ends even when no other
    // is reachable.
    for (int tries = 0; tries < n; ++tries) {
        // Adding n keeps the remainder from going negative: with 3 controls, step -1 from 0 gives
        // (0 - 1 + 3) % 3 = 2.
        at = (at + step + n) % n;
        if (auto next = controls[static_cast<size_t>(at)].lock(); reachable(next.get())) {
            current = next;
            sui::Engine::requestUpdate();
            return;
        }
    }
}

bool DialogFocus::handleKey(int key, uint16_t modifiers)
{
    if (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))
        return false;
    if (key == SDLK_TAB) {
        move((modifiers & KMOD_SHIFT) ? -1 : 1);
        // Tab counts as used even when no control can take the focus.
        return true;
    }
    if (key != SDLK_SPACE)
        return false;
    sui::Widget* control = focused();
    if (!control)
        return false;
    sui::dialogkeys::click(*control);
    sui::Engine::requestUpdate();
    return true;
}

namespace {

// Undoes the sRGB transfer curve, because the luminance weights apply to linear light.
double channel(uint8_t value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(CIwColour c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }

}  // namespace

CIwColour DialogFocus::ringColourOn(CIwColour face)
{
    // #0F6CBD gives 5.4:1 on white; #8AB4F8 5.9:1 on the dark theme's panel blue.
    return luminance(face) > 0.18 ? CIwColour { 0x0F, 0x6C, 0xBD, 255 } : CIwColour { 0x8A, 0xB4, 0xF8, 255 };
}

void DialogFocus::drawRing() const
{
    const sui::Widget* control = focused();
    if (!control)
        return;
    // White is assumed when no ancestor has a background.
    CIwColour face { 255, 255, 255, 255 };
    for (const sui::Widget* w = control->parent; w; w = w->parent)
        if (w->backgroundColor.a != 0) {
            face = w->backgroundColor;
            break;
        }
    // Gap 2 plus half of width 2 puts the line's centre 3 outside the control: 100 x 20 gets a 106
    // x 26 ring with radius 8.
    const float out = kRingGap + kRingWidth * 0.5f;
    const CIwFVec2 at = control->screenPos - CIwFVec2(out, out);
    const CIwFVec2 size = control->size + CIwFVec2(2 * out, 2 * out);
    const float radius = std::min(size.x, size.y) * 0.5f > 8.0f ? 8.0f : std::min(size.x, size.y) * 0.5f;
    std::vector<CIwFVec2> ring = sui::Widget::roundedOutline(at, size, radius);
    SR2D::SetColour(ringColourOn(face));
    SR2D::LineWidth(kRingWidth);
    SR2D::DrawPolygon(ring.data(), static_cast<int>(ring.size()), true);
    // The line width outlives this call, so it is set to 1 for later drawing.
    SR2D::LineWidth(1.0f);
}

}  // namespace panels
