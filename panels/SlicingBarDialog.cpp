#include "panels/SlicingBarDialog.h"

#include <SDL.h>

#include "app/DesignScreen.h"

#include "sui/BackStack.h"
#include "sui/Engine.h"
#include "sui/Event.h"
#include "sui/Lang.h"
#include "sui/ProgressBar.h"
#include "sui/Screen.h"
#include "sui/TextLabel.h"

namespace {

// Reports that end within this time never show a hidden dialog: quick slices flash nothing.
constexpr int64_t kShowAfterMicroseconds = 1001000;

// While the engine runs, the waiting bar's pattern moves in four steps a second, a round in two
// seconds: enough to show the work is alive. Each step draws the whole window, the view under
// the dialog included, on the processors the slicing engine is using: the bar's own smooth
// movement drew it sixty times a second, and eight steps a second still took about a third of a
// processor from a large bed's engine.
constexpr uint64_t kPatternStepMs = 250;
constexpr uint64_t kPatternSteps = 8;

}  // namespace

SlicingBarDialog::~SlicingBarDialog() { stopPattern(); }

void SlicingBarDialog::startPattern()
{
    if (patternStep.id >= 0 || !sui::Engine::running())
        return;
    patternStartedAt = sui::Engine::clock().now();
    sui::startOwnTurnStep(
        *this, &SlicingBarDialog::patternStep, [](SlicingBarDialog& self) { self.stepPattern(); },
        [](SlicingBarDialog&) { return kPatternStepMs; });
}

void SlicingBarDialog::stopPattern()
{
    if (patternStep.id >= 0 && sui::Engine::running())
        sui::engine().removeTurnStep(patternStep.id);
    patternStep.id = -1;
}

void SlicingBarDialog::stepPattern()
{
    if (!progressBar || !progressBar->isIndeterminate())
        return;
    // The bar's own tween stays paused: running, it would ask for every frame.
    if (const auto& tween = progressBar->getAnimation())
        tween->paused = true;
    // The loop runs its steps on every turn, whatever woke it: the pattern follows the clock, so
    // that it moves only when a step's time has come and the turns between draw nothing.
    // Counted from the opening, so the first step comes a whole step after the dialog's first
    // frame rather than at once.
    const uint64_t steps = (sui::Engine::clock().now() - patternStartedAt) / kPatternStepMs;
    progressBar->phase = static_cast<float>(steps % kPatternSteps) / static_cast<float>(kPatternSteps);
}

void SlicingBarDialog::init(DesignScreen* screen, sui::Screen* host)
{
    designScreen = screen;
    hostScreen = host;
    displayText = dynamic_cast<sui::TextLabel*>(findWidgetByName("displayText").get());
    progressBar = dynamic_cast<sui::ProgressBar*>(findWidgetByName("slicingProgressBar").get());
    cancelButton = findWidgetByName("cancelButton");
    okButton = findWidgetByName("okButton");
    if (!displayText || !progressBar || !cancelButton || !okButton)
        SDL_Log("SlicingBarDialog: the dialog '%s' lacks its text, bar or buttons", name.c_str());
    // Neither button closes the dialog: its owner does on its next redraw.
    if (cancelButton)
        cancelButton->addListener(sui::EventCode::Click, &SlicingBarDialog::onCancelButtonClick, this);
    if (okButton)
        okButton->addListener(sui::EventCode::Click, &SlicingBarDialog::onOkButtonClick, this);
}

void SlicingBarDialog::init(DesignScreen* screen)
{
    init(screen, screen);
}

void SlicingBarDialog::openWithText(const std::string& key)
{
    open(this);
    updateText(this, key);
}

void SlicingBarDialog::open(void* dialog)
{
    SDL_Log("Opening slicing bar ...");
    auto* self = static_cast<SlicingBarDialog*>(dialog);
    if (!self)
        return;
    // Work starting again is cancelled, not acknowledged: the button of a finished run goes, and
    // the bar a failed run took away is back.
    if (self->progressBar)
        self->progressBar->visibility = sui::Visible;
    if (self->cancelButton)
        self->cancelButton->visibility = sui::Visible;
    if (self->okButton)
        self->okButton->visibility = sui::Collapsed;
    self->cancelRequested = false;
    if (self->isShown)
        return;
    if (self->progressBar) {
        self->progressBar->setIndeterminate(true);
        self->progressBar->setValue(0.0f);
    }
    // A new run waits until it reports: a report to the closed dialog before (a bed that failed
    // at once) must not keep its bar waiting once this run comes to its end.
    self->progressStarted = false;
    self->isShown = true;
    if (self->hostScreen) {
        self->hostScreen->addModalDialog(self->shared_from_this(), true);
        self->shownThroughBackStack = false;
    }
    self->closeRequested = false;
    self->startPattern();
}

void SlicingBarDialog::close(void* dialog)
{
    SDL_Log("Closing slicing bar ...");
    auto* self = static_cast<SlicingBarDialog*>(dialog);
    if (!self)
        return;
    if (self->isShown) {
        // Taking the dialog off may drop the last other reference to it.
        std::shared_ptr<sui::Widget> keep = self->shared_from_this();
        // Shown through the back stack, it leaves through it, so no stale entry is left behind.
        if (self->shownThroughBackStack)
            sui::Screen::getBackStack().goBack();
        else if (self->hostScreen)
            self->hostScreen->closeCurrentDialog();
        self->shownThroughBackStack = false;
        if (self->progressBar)
            self->progressBar->setIndeterminate(false);
        self->isShown = false;
    }
    self->stopPattern();
    self->progressStarted = false;
}

void SlicingBarDialog::updatePercentage(void* dialog, float fraction)
{
    auto* self = static_cast<SlicingBarDialog*>(dialog);
    if (!self)
        return;
    int64_t now = self->clock();
    if (!self->progressStarted) {
        if (self->progressBar)
            self->progressBar->setIndeterminate(false);
        self->stopPattern();
        self->progressStartTime = now;
        self->progressStarted = true;
        now = self->clock();
    }
    // Only a change of the dialog's shape lays the window out again: a new value of the bar alone
    // changes the picture's signature, whose frame draws the dialog over the picture kept under
    // it rather than the whole window.
    bool reshaped = false;
    if (!self->isShown && now - self->progressStartTime >= kShowAfterMicroseconds) {
        sui::Screen::getBackStack().showDialog(self->shared_from_this(), true);
        self->shownThroughBackStack = true;
        self->isShown = true;
        reshaped = true;
    }
    auto show = [&reshaped](const std::shared_ptr<sui::Widget>& button, int visibility) {
        if (button && button->visibility != visibility) {
            button->visibility = visibility;
            reshaped = true;
        }
    };
    if (fraction > 0.0f) {
        if (self->progressBar)
            self->progressBar->setValue(fraction);
        // Progress of a run after a failure shows the bar again; its end keeps what it has.
        if (fraction < 1.0f)
            show(self->progressBar ? self->progressBar->shared_from_this() : nullptr, sui::Visible);
        show(self->cancelButton, sui::Visible);
        show(self->okButton, sui::Collapsed);
    }
    if (fraction >= 1.0f) {
        if (self->progressBar)
            self->progressBar->setValue(1.0f);
        show(self->cancelButton, sui::Collapsed);
        show(self->okButton, sui::Visible);
    }
    if (reshaped)
        sui::Engine::requestUpdate();
}

void SlicingBarDialog::updateText(void* dialog, const std::string& key)
{
    auto* self = static_cast<SlicingBarDialog*>(dialog);
    if (!self || !self->displayText)
        return;
    const Lang* lang = sui::Engine::language();
    const std::string text = lang ? lang->format(key, "") : key;
    // The same text again changes nothing: no layout of the whole window for it.
    if (text == self->displayText->getText())
        return;
    self->displayText->setText(text);
    sui::Engine::requestUpdate();
}

void SlicingBarDialog::showFailure(void* dialog, const std::string& reason)
{
    auto* self = static_cast<SlicingBarDialog*>(dialog);
    if (!self)
        return;
    updateText(self, reason);
    // A full bar under the reason would read as work done.
    if (self->progressBar && self->progressBar->visibility != sui::Collapsed) {
        self->progressBar->visibility = sui::Collapsed;
        sui::Engine::requestUpdate();
    }
    updatePercentage(self, 1.0f);
}

void SlicingBarDialog::onCancelButtonClick(sui::Event& event)
{
    if (auto* self = static_cast<SlicingBarDialog*>(event.data)) {
        self->closeRequested = true;
        self->cancelRequested = true;
    }
}

void SlicingBarDialog::onOkButtonClick(sui::Event& event)
{
    if (auto* self = static_cast<SlicingBarDialog*>(event.data))
        self->closeRequested = true;
}

void SlicingBarDialog::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<SlicingBarDialog*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
    t->designScreen = designScreen;
    t->progressBar = progressBar;
    t->displayText = displayText;
    t->cancelButton = cancelButton;
    t->okButton = okButton;
    t->isShown = isShown;
    t->progressStarted = progressStarted;
    t->closeRequested = closeRequested;
    t->cancelRequested = cancelRequested;
    t->progressStartTime = progressStartTime;
    t->hostScreen = hostScreen;
    t->shownThroughBackStack = shownThroughBackStack;
    t->clock = clock;
}

std::shared_ptr<sui::Widget> SlicingBarDialog::_clone() const
{
    return std::make_shared<SlicingBarDialog>(*this);
}
