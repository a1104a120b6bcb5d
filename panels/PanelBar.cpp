/*
 * Folds and unfolds the drawer that holds the bar, and lets a drag on the bar move height between
 * that drawer and a partner pane. readProperties registers the static handlers with the bar as
 * their data, so each handler gets its bar back from event.data. A drag runs in three steps that
 * share the dragStart fields: the press records the geometry and hooks the pointer, each move
 * works from that record, and the release turns the dragged sizes into declared heights. The fold
 * state is kept by the arrow widget itself, or by plainArrowState when the arrow has no states of
 * its own.
 */
#include "panels/PanelBar.h"

#include "panels/DrawerWidget.h"
#include "sui/Engine.h"
#include "sui/ImageArray.h"
#include "sui/MultiStateButton.h"
#include "sui/SuiReader.h"

PanelBar::~PanelBar() = default;

bool PanelBar::readProperties(sui::SuiReader& reader)
{
    sui::Container::readProperties(reader);
    reader.readBool(movable, "movable");
    // Listeners are wired when the description is read, so template copies carry them.
    if (const auto& arrow = findWidgetByName("arrow"))
        arrow->addListener(sui::EventCode::Release, &PanelBar::onArrowReleased, this);
    // The flag is consulted for listeners only here: setting movable later neither adds nor
    // removes the drag handlers.
    if (movable) {
        addListener(sui::EventCode::Press, &PanelBar::onTouchStart, this);
        addListener(sui::EventCode::Move, &PanelBar::onTouchHover, this);
        addListener(sui::EventCode::Release, &PanelBar::onTouchEnd, this);
    }
    return true;
}

int PanelBar::arrowState() const
{
    const auto& arrow = findWidgetByName("arrow");
    // Without an arrow the pointer is null, both casts yield null and the answer is
    // plainArrowState.
    if (auto* frames = dynamic_cast<sui::ImageArray*>(arrow.get()))
        return static_cast<int>(frames->getCurrentIndex());
    if (auto* button = dynamic_cast<sui::MultiStateButton*>(arrow.get()))
        return static_cast<int>(button->getState());
    return plainArrowState;
}

void PanelBar::setArrowState(int state)
{
    // Stored for every kind of arrow, though arrowState reads it back only when neither cast
    // succeeds.
    plainArrowState = state;
    const auto& arrow = findWidgetByName("arrow");
    if (auto* frames = dynamic_cast<sui::ImageArray*>(arrow.get())) {
        frames->setCurrentIndex(static_cast<uint32_t>(state));
        frames->update();
    } else if (auto* button = dynamic_cast<sui::MultiStateButton*>(arrow.get())) {
        button->setState(static_cast<unsigned>(state));
    }
}

bool PanelBar::expandPanel(bool expand)
{
    setArrowState(expand ? 1 : 0);
    // The arrow has changed by now whatever the drawer answers; false also covers a bar whose
    // parent is no drawer. No Action event is sent from here, unlike after a click.
    auto* drawer = dynamic_cast<DrawerWidget*>(parent);
    return drawer ? drawer->expand(expand, false) : false;
}

void PanelBar::onArrowReleased(sui::Event& event)
{
    auto* self = static_cast<PanelBar*>(event.data);
    if (!self || !sui::Engine::instance)
        return;
    // A release counts only over the widget where the press began.
    const auto& pressed = sui::engine().pressedWidget;
    if (!pressed || pressed.get() != event.target)
        return;
    auto* drawer = dynamic_cast<DrawerWidget*>(self->parent);
    // Leaving before the arrow is touched means a click during the animation changes nothing.
    if (!drawer || drawer->isAnimating())
        return;
    int state = self->arrowState();
    // Frame 0 (folded) asks to unfold and sets frame 1; any other frame asks to fold and sets
    // frame 0.
    bool expand = state == 0;
    self->setArrowState(expand ? 1 : 0);
    if (drawer->expand(expand, true)) {
        sui::Event action(sui::EventCode::Action);
        action.target = self;
        self->dispatch(action, sui::Event::AtTarget);
    }
}

void PanelBar::onTouchStart(sui::Event& event)
{
    auto* self = static_cast<PanelBar*>(event.data);
    auto* touch = dynamic_cast<sui::TouchEvent*>(&event);
    if (!self || !touch || event.phase == sui::Event::Bubbling)
        return;
    // Without a partner there is no height to share.
    if (!self->resizePartner || !self->parent)
        return;
    sui::Widget* partner = self->resizePartner.get();
    sui::Widget* holder = self->parent;
    self->dragStartPartnerHeight = partner->size.y;
    self->dragStartParentHeight = holder->size.y;
    if ((self->dragStartPartnerHeight == 0.0f && self->dragStartParentHeight == 0.0f)
        || holder->visibility == sui::Collapsed || partner->visibility == sui::Collapsed)
        return;
    // Hooked only once every check above has passed, because hookedDrag demands the hook before a
    // move or a release is acted on.
    touch->hookPointer();
    self->dragStartPointerY = static_cast<float>(touch->y);
    self->dragStartBarY = self->pos.y;
    self->dragStartParentY = holder->pos.y;
    if (event.level <= 100)
        event.level = 101;
}

// The bar whose drag this pointer event continues: a movable bar with a partner that holds the
// pointer; events bubbling up from its children do not count.
PanelBar* PanelBar::hookedDrag(sui::Event& event)
{
    auto* self = static_cast<PanelBar*>(event.data);
    auto* touch = dynamic_cast<sui::TouchEvent*>(&event);
    if (!self || !touch || event.phase == sui::Event::Bubbling || !touch->isHookedBy(self))
        return nullptr;
    if (!self->resizePartner || !self->parent)
        return nullptr;
    return self;
}

void PanelBar::onTouchHover(sui::Event& event)
{
    PanelBar* self = hookedDrag(event);
    if (!self)
        return;
    auto* touch = static_cast<sui::TouchEvent*>(&event);
    // Measured from the press, not from the previous move, so steps do not add up errors. The
    // limits keep both heights from going negative: with a partner of 200 and a drawer of 300, a
    // pull of 350 is cut to 300, giving 500 and 0, and the sum stays 500.
    float d = static_cast<float>(touch->y) - self->dragStartPointerY;
    if (d < -self->dragStartPartnerHeight)
        d = -self->dragStartPartnerHeight;
    else if (d > self->dragStartParentHeight)
        d = self->dragStartParentHeight;
    sui::Widget* partner = self->resizePartner.get();
    sui::Widget* holder = self->parent;
    self->pos.y = self->dragStartBarY + d;
    partner->size.y = self->dragStartPartnerHeight + d;
    holder->size.y = self->dragStartParentHeight - d;
    holder->pos.y = self->dragStartParentY + d;
    for (sui::Widget* w : { partner, holder, static_cast<sui::Widget*>(self)}) {
        w->autoSize();
        w->update();
    }
    if (event.level <= 100)
        event.level = 101;
}

void PanelBar::onTouchEnd(sui::Event& event)
{
    PanelBar* self = hookedDrag(event);
    if (!self)
        return;
    sui::Widget* partner = self->resizePartner.get();
    sui::Widget* holder = self->parent;
    float startSum = self->dragStartPartnerHeight + self->dragStartParentHeight;
    if (startSum <= 0.0f)
        return;
    // The declared values keep their sum and take the dragged proportions.
    float k = (partner->height + holder->height) / startSum;
    // With 200 and 300 at the press and declared heights 2 and 3, k is 5 / 500 = 0.01; sizes
    // dragged to 300 and 200 are then declared as 3 and 2.
    partner->height = partner->size.y * k;
    holder->height = holder->size.y * k;
    holder->autoSize();
    holder->update();
}

void PanelBar::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<PanelBar*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
    // Copies the pointer, not the pane: both bars then resize the same partner.
    t->resizePartner = resizePartner;
    t->movable = movable;
    t->dragStartPointerY = dragStartPointerY;
    t->dragStartBarY = dragStartBarY;
    t->dragStartParentY = dragStartParentY;
    t->dragStartPartnerHeight = dragStartPartnerHeight;
    t->dragStartParentHeight = dragStartParentHeight;
    t->plainArrowState = plainArrowState;
}

std::shared_ptr<sui::Widget> PanelBar::_clone() const
{
    // Goes through the defaulted copy constructor, not _copyTo: a new field is carried along here
    // by itself but has to be added to _copyTo by hand.
    return std::make_shared<PanelBar>(*this);
}
