#pragma once

#include <cstdint>
#include <memory>

#include "app/MainScreenPart.h"
#include "panels/WallClock.h"
#include "sui/Container.h"
#include "sui/Event.h"

class DesignScreen;

namespace sui {
class ProgressBar;
}

// The small modal dialog over the main screen while the library downloads a design or a font
// before opening it: a message, a progress bar and a cancel button. The downloader opens it, feeds
// it progress and closes it; cancel only sets `cancelled`, which the downloader reads after each
// report and answers by cancelling the transfer. The operations are static with the dialog passed
// as an untyped pointer, as the download callbacks hand it on. Main thread only.
class LoadingModelDialog : public sui::Container, public MainScreenPart {
public:
    using Clock = panels::MicrosecondClock;

    LoadingModelDialog() = default;
    LoadingModelDialog(const LoadingModelDialog&) = default;
    LoadingModelDialog& operator=(const LoadingModelDialog&) = default;
    ~LoadingModelDialog() override;

    // Keeps the main screen, finds the children "loadingModelProgressBar" and "cancelButton" and
    // listens to the button's clicks.
    void init(DesignScreen* screen) override;

    // Shows the dialog at once with "downloadingFont" or "loadingModel" and a moving bar.
    static void open(void* dialog, bool isFont);
    // Progress from 0 to 1: the first report makes the bar determinate and starts the clock; a
    // hidden dialog shows itself once reports have run for more than 1,000,999 microseconds.
    static void updatePercentage(void* dialog, float fraction);
    // Takes the dialog off the way it came, restoring what was shown before; the next report
    // starts a new measurement.
    static void close(void* dialog);

    static void onCancelButtonClick(sui::Event& event);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    DesignScreen* designScreen { nullptr };
    sui::ProgressBar* progressBar { nullptr };
    std::shared_ptr<sui::Widget> cancelButton;
    bool shown { false };
    bool started { false };
    bool cancelled { false };
    int64_t startTime { 0 };
    // Replaced by tests to step time by hand.
    Clock clock { &panels::wallMicroseconds };

private:
    void showOnBackStack();
};
