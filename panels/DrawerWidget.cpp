#include "panels/DrawerWidget.h"

#include "sui/Engine.h"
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

void DrawerWidget::measure(bool& startedFolded)
{
    // A body that was never shown has no size yet: show it once, lay it out and fold it again.
    startedFolded = false;
    if (!contentShown()) {
        content->visibility = sui::Visible;
        if (auto* holder = dynamic_cast<sui::Container*>(content->parent))
            holder->layoutBranch(0);
        content->visibility = sui::Collapsed;
        startedFolded = true;
    }
    contentHeight = content->size.y;
    // A folded drawer was laid out without its body.
    fullHeight = startedFolded ? size.y + contentHeight : size.y;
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

    bool startedFolded = false;
    if (!measured)
        measure(startedFolded);
    bool shown = contentShown() && !startedFolded;

    if (expandIt) {
        if (shown)
            return false;
        expanded = true;
        animationOffset = startedFolded ? -contentHeight : 0.0f;
        // The body grows from nothing, the drawer from its folded height.
        startTween(0.0f, fullHeight - contentHeight, contentHeight, fullHeight);
    } else {
        if (!shown)
            return false;
        expanded = false;
        animationOffset = -contentHeight;
        startTween(contentHeight, fullHeight, 0.0f, fullHeight - contentHeight);
    }
    if (!tween) {
        // Without the engine's tween manager there is nothing to animate with: switch at once.
        content->visibility = expanded ? sui::Visible : sui::Collapsed;
        return false;
    }
    content->visibility = sui::Visible;
    visibility = sui::Clipped;
    return true;
}

void DrawerWidget::startTween(float contentFrom, float drawerFrom, float contentTo, float drawerTo)
{
    IwTween::CTweenManager* tweens = sui::Engine::tweens();
    if (!tweens)
        return;
    // The animation drives the declared heights in pixels; the declared units come back at its end.
    savedContentUnit = content->heightUnit;
    savedContentHeight = content->height;
    savedDrawerUnit = heightUnit;
    savedDrawerHeight = height;
    content->heightUnit = sui::Unit::Px;
    heightUnit = sui::Unit::Px;
    content->height = contentFrom;
    height = drawerFrom;
    tween = tweens->Tween(kAnimationSeconds, IwTween::FLOAT, &content->height, static_cast<double>(contentTo),
        IwTween::FLOAT, &height, static_cast<double>(drawerTo), IwTween::END);
    tween->target = weak_from_this();
    tween->hasTarget = true;
}

float DrawerWidget::animationShift() const
{
    if (!tween || !content)
        return 0.0f;
    return content->height + animationOffset;
}

bool DrawerWidget::calculateSize(int flags)
{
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
    if (self->content) {
        self->content->heightUnit = self->savedContentUnit;
        self->content->height = self->savedContentHeight;
        self->content->visibility = self->expanded ? sui::Visible : sui::Collapsed;
    }
    self->heightUnit = self->savedDrawerUnit;
    self->height = self->savedDrawerHeight;
    self->visibility = sui::Visible;
    if (auto* holder = dynamic_cast<sui::Container*>(self->parent))
        holder->layoutBranch(0);
    sui::Engine::requestUpdate();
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
}

std::shared_ptr<sui::Widget> DrawerWidget::_clone() const
{
    return std::make_shared<DrawerWidget>(*this);
}
