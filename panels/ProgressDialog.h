#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/LongWork.h"
#include "sui/Event.h"

namespace sui {
class Container;
class ProgressBar;
class Widget;
}  // namespace sui

class ModalPanel;

// The progress of long work on a worker thread: a busy pointer at once and, once the work has
// run for kShowDelayMs, a dialog with what is being done, on which file, a bar (filled as far as
// the work can tell, else moving), and half a second later a Cancel button. It waits for the
// work in a nested main loop, so the application keeps drawing and answering; Cancel (or
// Escape, or a quit request) ends the wait at once and leaves the work's result to be dropped.
class ProgressDialog {
public:
    explicit ProgressDialog(std::shared_ptr<LongWork::State> state);
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // The long-work presenter: true when the work finished, false when cancelled. Without a
    // template to show the progress with, it waits for the work without showing anything.
    static bool present(const std::shared_ptr<LongWork::State>& state);
    // Makes present the long-work presenter.
    static void install();
    // The dialog on screen, or null (tests and tools watch it).
    static ProgressDialog* current();
    // How long the work runs before the dialog is shown; Cancel comes with the dialog.
    static constexpr uint64_t kShowDelayMs = 300;

    void cancel();
    bool cancelShown() const;
    const std::shared_ptr<sui::Container>& panel() const { return content; }
    sui::Widget* cancelButton() const { return cancel_.get(); }

private:
    bool build();
    bool run();
    // Each turn: the bar follows the work and Cancel appears when due.
    void follow();
    static void onCancelRelease(sui::Event& event);
    static void onKeyDown(sui::Event& event);

    std::shared_ptr<LongWork::State> state;
    // The work's title in the user's words, as shown and logged.
    std::string shownTitle;
    std::shared_ptr<sui::Container> content;
    std::shared_ptr<sui::Widget> cancel_;
    sui::ProgressBar* bar { nullptr };
    std::unique_ptr<ModalPanel> modal;
    bool cancelled { false };
};
