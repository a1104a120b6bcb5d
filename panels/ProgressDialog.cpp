#include "panels/ProgressDialog.h"

#include <SDL.h>

#include <thread>

#include "app/DesignScreen.h"
#include "panels/ChildLookup.h"
#include "panels/ModalPanel.h"
#include "sui/Engine.h"
#include "sui/ProgressBar.h"
#include "sui/TextLabel.h"

namespace {

ProgressDialog* s_current = nullptr;

std::shared_ptr<sui::Widget> templateOf(const char* name)
{
    DesignScreen* main = DesignScreen::current();
    if (!main)
        return nullptr;
    auto it = main->widgets.find(name);
    return it == main->widgets.end() ? nullptr : it->second;
}

// Waits for work that nobody can watch (no window yet, or asked in the middle of a frame).
bool waitUnseen(LongWork::State& state)
{
    while (!state.finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

// The pointer shows the application is busy for as long as the object lives.
class BusyPointer {
public:
    BusyPointer() : previous(SDL_GetCursor()), busy(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAITARROW))
    {
        if (busy)
            SDL_SetCursor(busy);
    }
    ~BusyPointer()
    {
        if (!busy)
            return;
        SDL_SetCursor(previous ? previous : SDL_GetDefaultCursor());
        SDL_FreeCursor(busy);
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    SDL_Cursor* previous;
    SDL_Cursor* busy;
};

}  // namespace

ProgressDialog::ProgressDialog(std::shared_ptr<LongWork::State> state_) : state(std::move(state_)) {}

ProgressDialog::~ProgressDialog()
{
    modal.reset();
    if (s_current == this)
        s_current = nullptr;
}

void ProgressDialog::install()
{
    LongWork::setPresenter(&ProgressDialog::present);
    // The dialog's loop rests while the work runs: the work's end wakes it, so that the dialog
    // closes and the caller goes on at once rather than at the loop's next idle turn.
    LongWork::setEndWake(&sui::Engine::wakeFromOtherThread);
}

ProgressDialog* ProgressDialog::current() { return s_current; }

bool ProgressDialog::present(const std::shared_ptr<LongWork::State>& state)
{
    if (!state)
        return false;
    if (!sui::Engine::running() || sui::engine().isDrawing() || std::this_thread::get_id() != sui::Engine::mainThread)
        return waitUnseen(*state);
    ProgressDialog dialog(state);
    if (!dialog.build())
        return waitUnseen(*state);
    return dialog.run();
}

bool ProgressDialog::build()
{
    // The message dialog's look, its body holding the bar and its only button Cancel.
    std::shared_ptr<sui::Widget> source = templateOf("y3dDialogCnt");
    std::shared_ptr<sui::Widget> barSource = templateOf("workProgressBar");
    content = source ? std::dynamic_pointer_cast<sui::Container>(source->clone()) : nullptr;
    auto* body = panels::child<sui::Container>(content.get(), "body");
    auto* title = panels::child<sui::TextLabel>(body, "title");
    auto* message = panels::child<sui::TextLabel>(body, "message");
    auto* row = panels::child<sui::Container>(content.get(), "buttons");
    auto* continueButton = panels::child<sui::Widget>(row, "continueButton");
    cancel_ = row ? row->findWidgetByName("cancelButton") : nullptr;
    if (!content || !title || !message || !continueButton || !cancel_) {
        SDL_Log("No progress dialog template: \"%s\" runs unseen", state->title.c_str());
        return false;
    }
    // Work started below the UI names what it does by its language key.
    if (!sui::Engine::translate(shownTitle, state->title.c_str()))
        shownTitle = state->title;
    title->setText(shownTitle);
    message->setText(state->subject);
    if (state->subject.empty())
        message->visibility = sui::Collapsed;
    auto barWidget = barSource ? barSource->clone() : std::make_shared<sui::ProgressBar>();
    bar = dynamic_cast<sui::ProgressBar*>(barWidget.get());
    if (bar) {
        barWidget->name = "workProgressBar";
        barWidget->visibility = sui::Visible;
        body->addChild(barWidget);
        bar->setIndeterminate(true);
    }
    // Cancel is there from the dialog's first frame: a person who sees the work start may want to
    // stop it at once, and a loaded machine may draw the next frames seconds later.
    continueButton->visibility = sui::Collapsed;
    cancel_->visibility = sui::Visible;
    cancel_->addListener(sui::EventCode::Release, &ProgressDialog::onCancelRelease, this);
    content->addListener(sui::EventCode::KeyDown, &ProgressDialog::onKeyDown, this);
    return true;
}

bool ProgressDialog::run()
{
    SDL_Log("Working: %s %s", shownTitle.c_str(), state->subject.c_str());
    BusyPointer busy;
    // Work that ends within a moment shows no dialog: drawn, it would take the processors the work
    // needs, only to be taken off again at once. Meanwhile the turns go on and every window keeps
    // drawing what changes, but none of them takes a key or a click, as with the dialog up.
    if (state->finished) {
        // Work this short can be over before its wait begins: no wait follows, and the log says
        // so, since whoever reads it pairs each start with an end.
        SDL_Log("Work ended before its wait: %s", shownTitle.c_str());
        return true;
    }
    const uint64_t startedAt = sui::Engine::clock().now();
    auto showDue = [startedAt] { return sui::Engine::clock().now() - startedAt >= kShowDelayMs; };
    if (!showDue()) {
        // A resting loop wakes when the dialog is due; the work's end wakes it before.
        const int waker = sui::engine().addTurnStep([] {}, [startedAt] {
            const uint64_t now = sui::Engine::clock().now();
            return now - startedAt >= kShowDelayMs ? uint64_t(1) : startedAt + kShowDelayMs - now;
        });
        // The dialog follows when the work is still running at the end of the wait: the input
        // stays held for it.
        bool dialogFollows = false;
        const bool waited = sui::engine().waitBeforeDialog(
            [&] {
                if (state->finished)
                    return true;
                dialogFollows = showDue();
                return dialogFollows;
            },
            [&] { return !dialogFollows; });
        sui::engine().removeTurnStep(waker);
        if (!waited) {
            // A quit request ends the wait as Cancel would.
            state->cancelRequested = true;
            SDL_Log("Cancelled: %s", shownTitle.c_str());
            return false;
        }
    }
    if (state->finished)
        return true;
    modal = std::make_unique<ModalPanel>(content);
    if (!modal->show()) {
        modal.reset();
        return waitUnseen(*state);
    }
    s_current = this;
    const int follower = sui::engine().addTurnStep([this] { follow(); });
    const bool waited = modal->wait([this] { return cancelled || state->finished; });
    sui::engine().removeTurnStep(follower);
    s_current = nullptr;
    modal->hide();
    if (!waited || cancelled) {
        state->cancelRequested = true;
        SDL_Log("Cancelled: %s", shownTitle.c_str());
        return false;
    }
    return true;
}

void ProgressDialog::follow()
{
    // No frame is asked for here: the loop draws one when the bar's value changed the picture, and a bar that stands still draws nothing, the window and the view behind the
    // dialog included, on the processors the work needs.
    if (bar) {
        const float fraction = state->fraction;
        if (fraction >= 0.0f) {
            if (bar->isIndeterminate())
                bar->setIndeterminate(false);
            bar->setValue(fraction);
        }
    }
}

bool ProgressDialog::cancelShown() const { return cancel_ && cancel_->visibility == sui::Visible; }

void ProgressDialog::cancel() { cancelled = true; }

void ProgressDialog::onCancelRelease(sui::Event& event)
{
    auto* self = static_cast<ProgressDialog*>(event.data);
    if (!self || !self->cancelShown() || sui::engine().pressedWidget.get() != event.source)
        return;
    self->cancel();
    event.level = 102;
}

void ProgressDialog::onKeyDown(sui::Event& event)
{
    auto* self = static_cast<ProgressDialog*>(event.data);
    auto* key = dynamic_cast<sui::KeyboardEvent*>(&event);
    if (!self || !key)
        return;
    if (key->key == SDLK_ESCAPE && self->cancelShown())
        self->cancel();
    key->cancel = true;
}
