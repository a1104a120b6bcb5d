/*
 * Runs a download dialog through static calls that take it as an untyped pointer. A transfer
 * either calls open, which shows the dialog at once, or only sends reports to updatePercentage,
 * which shows it when they run long. Both paths end in close, which undoes the showing and resets
 * the timing. The flags shown and started are separate, since a transfer can be timed while the
 * dialog is still hidden.
 */
#include "panels/LoadingModelDialog.h"

#include <SDL.h>

#include "panels/ChildLookup.h"
#include "sui/BackStack.h"
#include "sui/Engine.h"
#include "sui/ProgressBar.h"
#include "sui/Screen.h"
#include "sui/TextLabel.h"

namespace {

// Transfers that end within this time never show a hidden dialog: quick downloads flash nothing.
constexpr int64_t kShowAfterMicroseconds = 1'000'999;

}  // namespace

LoadingModelDialog::~LoadingModelDialog() = default;

void LoadingModelDialog::init(DesignScreen* screen)
{
    designScreen = screen;
    progressBar = panels::child<sui::ProgressBar>(this, "loadingModelProgressBar");
    cancelButton = findWidgetByName("cancelButton");
    // A missing child is only logged; the other methods check the bar before using it.
    if (!progressBar || !cancelButton)
        SDL_Log("LoadingModelDialog: the dialog '%s' lacks its bar or cancel button", name.c_str());
    if (cancelButton)
        cancelButton->addListener(sui::EventCode::Click, &LoadingModelDialog::onCancelButtonClick, this);
}

void LoadingModelDialog::showOnBackStack()
{
    shown = true;
    sui::Screen::getBackStack().showDialog(shared_from_this(), true);
}

void LoadingModelDialog::open(void* dialog, bool isFont)
{
    // The pointer must have been made from a LoadingModelDialog pointer: with two base classes,
    // one made from a base pointer could hold a different address.
    auto* self = static_cast<LoadingModelDialog*>(dialog);
    if (!self)
        return;
    if (auto* message = panels::child<sui::TextLabel>(self, "message"))
        message->setTextKey(isFont ? "downloadingFont" : "loadingModel");
    if (self->progressBar) {
        self->progressBar->setIndeterminate(true);
        self->progressBar->setValue(0.0f);
    }
    // A second open while shown keeps the one back-stack step, so one close takes it off.
    if (!self->shown)
        self->showOnBackStack();
    // Clears a cancel left from an earlier transfer, since close does not.
    self->cancelled = false;
    sui::Engine::requestUpdate();
}

void LoadingModelDialog::updatePercentage(void* dialog, float fraction)
{
    auto* self = static_cast<LoadingModelDialog*>(dialog);
    if (!self)
        return;
    const int64_t now = self->clock();
    if (!self->started) {
        if (self->progressBar)
            self->progressBar->setIndeterminate(false);
        self->startTime = now;
        self->started = true;
    }
    // With a start at 5,000,000, a report at 6,000,999 leaves the dialog hidden and one at
    // 6,001,000 shows it.
    if (!self->shown && now - self->startTime > kShowAfterMicroseconds)
        self->showOnBackStack();
    // A zero or negative fraction leaves the bar where it was.
    if (fraction > 0.0f && self->progressBar)
        self->progressBar->setValue(fraction);
    sui::Engine::requestUpdate();
}

void LoadingModelDialog::close(void* dialog)
{
    auto* self = static_cast<LoadingModelDialog*>(dialog);
    if (!self)
        return;
    // goBack names no dialog, so it must not run for one that was never shown.
    if (self->shown) {
        // Leaving the back stack may drop the last other reference to the dialog.
        std::shared_ptr<sui::Widget> keep = self->shared_from_this();
        sui::Screen::getBackStack().goBack();
        self->shown = false;
        sui::Engine::requestUpdate();
    }
    // Also reset for a transfer that ended while hidden, or the next one would be timed from the
    // old start.
    self->started = false;
}

void LoadingModelDialog::onCancelButtonClick(sui::Event& event)
{
    if (auto* self = static_cast<LoadingModelDialog*>(event.data))
        self->cancelled = true;
}

void LoadingModelDialog::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<LoadingModelDialog*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
    t->designScreen = designScreen;
    t->progressBar = progressBar;
    t->cancelButton = cancelButton;
    t->shown = shown;
    t->started = started;
    t->cancelled = cancelled;
    t->startTime = startTime;
    t->clock = clock;
}

std::shared_ptr<sui::Widget> LoadingModelDialog::_clone() const
{
    return std::make_shared<LoadingModelDialog>(*this);
}
