#include "panels/DrawerWidget.h"

#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/Tween.h"

namespace {

constexpr float kAnimationSeconds = 0.3f;

}  // namespace

DrawerWidget::DrawerWidget()
{
    addListener(sui::EventCode::TweenComplete, &DrawerWidget::onTweenCompleted, this);
}

DrawerWidget::~DrawerWidget() = default;

bool DrawerWidget::contentShown() const
{
    return content && content->isDrawn() && content->size.x > 0.0f && content->size.y > 0.0f;
}

// Lays out the whole tree the drawer sits in, so that the widgets around it take their places for
// the body's current visibility: the window's screen when there is one, else the topmost container.
void DrawerWidget::layOutWindow()
{
    sui::Widget* root = this;
    while (root->parent)
        root = root->parent;
    if (auto* screen = dynamic_cast<sui::Screen*>(root))
        screen->layout();
    else if (auto* top = dynamic_cast<sui::Container*>(root))
        top->layoutBranch(sui::Recurse | sui::ResetContent);
}

// Takes both heights from the current layout, which shows the body unfolded.
void DrawerWidget::measure()
{
    contentHeight = content->size.y;
    fullHeight = size.y;
    measured = true;
}

bool DrawerWidget::expand(bool expandIt, bool animate)
{
    if (!content)
        return false;
    if (!animate) {
        content->visibility = expandIt ? sui::Visible : sui::Collapsed;
        expanded = expandIt;
        return false;
    }
    if (!parent || !content->parent || tween)
        return false;

    if (expandIt) {
        if (contentShown())
            return false;
        expanded = true;
        // Everything takes its unfolded place at once; the body and the drawer then grow from
        // their folded heights, and the chest draws what lies below shifted up by the part of
        // the body not yet shown.
        content->visibility = sui::Visible;
        layOutWindow();
        measure();
        shownContentHeight = 0.0f;
        shownHeight = fullHeight - contentHeight;
        animationOffset = -contentHeight;
        if (!startTween(contentHeight, fullHeight))
            return false;
    } else {
        if (!contentShown()) {
            // A body that was never shown is measured once, as it would unfold.
            if (!measured && content->visibility != sui::Visible) {
                content->visibility = sui::Visible;
                layOutWindow();
                measure();
                content->visibility = sui::Collapsed;
                layOutWindow();
            }
            return false;
        }
        expanded = false;
        measure();
        shownContentHeight = contentHeight;
        shownHeight = fullHeight;
        animationOffset = -contentHeight;
        if (!startTween(0.0f, fullHeight - contentHeight)) {
            content->visibility = sui::Collapsed;
            layOutWindow();
            return false;
        }
    }
    visibility = sui::Clipped;
    applyAnimatedHeights();
    return true;
}

// False when there is nothing to animate with (no engine), or the drawer is not held by a shared
// pointer (the tween would drop it as a vanished target and never complete): the caller switches
// at once.
bool DrawerWidget::startTween(float contentTo, float drawerTo)
{
    IwTween::CTweenManager* tweens = sui::Engine::tweens();
    if (!tweens || weak_from_this().expired())
        return false;
    tween = tweens->Tween(kAnimationSeconds, IwTween::FLOAT, &shownContentHeight, static_cast<double>(contentTo),
        IwTween::FLOAT, &shownHeight, static_cast<double>(drawerTo), IwTween::END);
    tween->target = weak_from_this();
    tween->hasTarget = true;
    return true;
}

float DrawerWidget::animationShift() const
{
    if (!tween || !content)
        return 0.0f;
    return shownContentHeight + animationOffset;
}

void DrawerWidget::applyAnimatedHeights()
{
    if (!tween || !content)
        return;
    content->size.y = shownContentHeight;
    size.y = shownHeight;
}

bool DrawerWidget::calculateSize(int flags)
{
    // A layout during an animation places everything as if the body were unfolded.
    if (tween && expanded)
        animationOffset = -contentHeight;
    return sui::Container::calculateSize(flags);
}

void DrawerWidget::onTweenCompleted(sui::Event& event)
{
    auto* self = static_cast<DrawerWidget*>(event.data);
    auto* tweenEvent = dynamic_cast<sui::TweenEvent*>(&event);
    if (!self || !tweenEvent || !self->tween || tweenEvent->tween != self->tween.get())
        return;
    self->tween.reset();
    self->animationOffset = 0.0f;
    if (self->content)
        self->content->visibility = self->expanded ? sui::Visible : sui::Collapsed;
    self->visibility = sui::Visible;
    self->layOutWindow();
}

void DrawerWidget::reset()
{
    if (tween) {
        tween->Cancel();
        tween.reset();
    }
    measured = false;
}

void DrawerWidget::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<DrawerWidget*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
    t->content = content;
    t->tween = tween;
    t->fullHeight = fullHeight;
    t->contentHeight = contentHeight;
    t->animationOffset = animationOffset;
    t->expanded = expanded;
    t->measured = measured;
    t->shownContentHeight = shownContentHeight;
    t->shownHeight = shownHeight;
}

std::shared_ptr<sui::Widget> DrawerWidget::_clone() const
{
    return std::make_shared<DrawerWidget>(*this);
}
