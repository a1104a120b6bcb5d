// The engine's tool tips: one shared label placed below the pointer, shown once the pointer
// has rested on a widget with a tool-tip text.
#include <algorithm>

#include "sui/DefaultToolTip.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/TextLabel.h"

namespace sui {

namespace {

// A widget of a screen whose dialog layer is open, and not on that layer, lies behind the dialog:
// its tip would float over the dialog that hides it.
bool behindDialogLayer(const Widget* widget)
{
    const Widget* onLayer = nullptr;
    for (const Widget* w = widget; w; w = w->parent) {
        if (const auto* s = dynamic_cast<const Screen*>(w)) {
            const Widget* layer = s->modalLayer.get();
            return layer && layer->parent == s && layer->isDrawn() && onLayer != layer;
        }
        onLayer = w;
    }
    return false;
}

// Marks the screen that holds the label for drawing again.
void invalidateScreenOf(Widget* label)
{
    for (Widget* w = label ? label->parent : nullptr; w; w = w->parent)
        if (auto* s = dynamic_cast<Screen*>(w)) {
            s->invalidate();
            break;
        }
}

}  // namespace

void Engine::setToolTipWidget(const std::shared_ptr<Widget>& widget)
{
    toolTipLabel = std::dynamic_pointer_cast<TextLabel>(widget);
}

void Engine::setToolTipTime(uint64_t time, Screen* screen)
{
    // The time the tip is due.
    toolTipTime = time;
    // A default label when the application set none.
    if (!toolTipLabel) {
        toolTipLabel = std::make_shared<DefaultToolTip>();
        // Hidden until its first tip: an empty label on screen would count as a tip being shown.
        toolTipLabel->visibility = Collapsed;
    }
    // The label goes last, so it is drawn above everything else of the screen.
    if (screen) {
        if (toolTipLabel->parent && toolTipLabel->parent != screen)
            if (auto* old = dynamic_cast<Container*>(toolTipLabel->parent))
                old->removeChild(toolTipLabel.get());
        screen->addChild(toolTipLabel);
    } else if (!toolTipLabel->parent && currentScreen) {
        currentScreen->addChild(toolTipLabel);
    }
    // Clearing the time redraws the screen that shows the label.
    if (time == 0)
        invalidateScreenOf(toolTipLabel.get());
}

void Engine::showToolTip(const char* text, float x, float y, bool fade)
{
    // The label is ready and the screen redrawn.
    setToolTipTime(0, nullptr);
    // The label overlaps the screen just below the point, fully opaque, with the text translated.
    TextLabel& label = *toolTipLabel;
    label.margins.left = x;
    label.margins.leftUnit = Unit::Px;
    label.margins.top = y + 32;
    label.margins.topUnit = Unit::Px;
    label.alpha = 1.0f;
    label.visibility = Overlapping;
    label.setTextKey(text);
    // A fading tip fades in again from nothing.
    if (fade) {
        if (toolTipTween)
            toolTipTween->Cancel();
        toolTipTween = tweenManager->Tween(0.4f, IwTween::FLOAT, &label.alpha, 0.0, IwTween::FROM, IwTween::END);
    }
}

TextLabel* Engine::hideToolTip()
{
    if (toolTipTween) {
        toolTipTween->Cancel();
        toolTipTween.reset();
    }
    if (toolTipLabel)
        toolTipLabel->visibility = Collapsed;
    return toolTipLabel.get();
}

void Engine::toolTipHoverChanged(Widget* newWidget)
{
    const bool shown = toolTipLabel && toolTipLabel->isDrawn() && toolTipLabel->size.x > 0 && toolTipLabel->size.y > 0;
    const std::string shownText = shown ? toolTipLabel->getText() : std::string();
    // The label itself is never a candidate: it would hide the tip it shows. Nor is a widget
    // behind an open dialog.
    if (newWidget && newWidget != toolTipLabel.get() && !newWidget->toolTip.empty() && !behindDialogLayer(newWidget)) {
        toolTipCandidate = newWidget;
        uint64_t when = shown ? (shownText == newWidget->toolTip ? 1 : 2) : clock().now() + 1000;
        setToolTipTime(when, currentScreen.get());
    } else {
        toolTipCandidate = nullptr;
        toolTipTime = 0;
    }
    if (shown)
        hideToolTip();
}

void Engine::dropToolTipOfGoneWidget()
{
    const bool shown = toolTipLabel && toolTipLabel->isDrawn();
    if (!shown && toolTipTime == 0)
        return;
    // The hovered widget still counts while it hangs in a screen whose window is open and shown,
    // every widget above it is drawn and no dialog opened over it: a dialog closed under the
    // resting pointer takes its tip along rather than leave it to turn up over the window below,
    // and a dialog opened over the widget hides its tip.
    bool present = false;
    for (Widget* w = hoverWidget.get(); w && w->isDrawn(); w = w->parent) {
        if (auto* s = dynamic_cast<Screen*>(w)) {
            present = !s->isHidden()
                && std::any_of(screens.begin(), screens.end(), [s](const auto& entry) { return entry.second.get() == s; });
            break;
        }
    }
    if (present && !behindDialogLayer(hoverWidget.get()))
        return;
    dismissToolTip();
}

void Engine::dismissToolTip()
{
    toolTipCandidate = nullptr;
    toolTipTime = 0;
    if (toolTipLabel && toolTipLabel->isDrawn()) {
        hideToolTip();
        redrawWanted = true;
        invalidateScreenOf(toolTipLabel.get());
    }
}

void Engine::showDueToolTip(uint64_t now)
{
    if (toolTipTime == 0 || (toolTipTime > 2 && now < toolTipTime))
        return;
    // A due tip is shown or dropped: either way the picture changes.
    redrawWanted = true;
    const bool fade = toolTipTime > 1;
    if (hoverWidget.get() == toolTipCandidate && toolTipCandidate && !behindDialogLayer(toolTipCandidate))
        showToolTip(toolTipCandidate->toolTip.c_str(), static_cast<float>(lastPointer.x),
            static_cast<float>(lastPointer.y), fade);
    else
        toolTipTime = 0;
}

}  // namespace sui
