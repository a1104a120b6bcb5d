#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/ISlicingBarDialog.h"
#include "app/MainScreenPart.h"
#include "panels/WallClock.h"
#include "sui/Container.h"
#include "sui/Event.h"
#include "sui/OwnTurnStep.h"

class DesignScreen;

namespace sui {
class ProgressBar;
class Screen;
class TextLabel;
}

// The small modal dialog over the main screen while print beds are sliced: a text, a progress bar
// and a cancel button that gives way to OK when the work is done. Its owners open it, feed it text
// and progress and close it; OK and cancel only set closeRequested, which the owner reads on its
// next redraw. The operations are static with the dialog passed as an untyped pointer, as the
// slicing callbacks hand it on. Main thread only.
class SlicingBarDialog : public sui::Container, public MainScreenPart, public ISlicingBarDialog {
public:
    using Clock = panels::MicrosecondClock;

    SlicingBarDialog() = default;
    SlicingBarDialog(const SlicingBarDialog&) = default;
    SlicingBarDialog& operator=(const SlicingBarDialog&) = default;
    ~SlicingBarDialog() override;

    // Keeps the main screen and finds the children "displayText", "slicingProgressBar",
    // "cancelButton" and "okButton". `host` is the screen the dialog is shown over (the main
    // screen itself).
    void init(DesignScreen* screen, sui::Screen* host);
    // The main screen is also the screen the dialog shows over.
    void init(DesignScreen* screen) override;
    void openWithText(const std::string& key) override;

    // Shows the dialog at once with a moving bar; nothing when it is already shown.
    static void open(void* dialog);
    // Hides the dialog the way it was shown; the next progress report starts a new measurement.
    static void close(void* dialog);
    // Progress from 0 to 1 (1 meaning finished): the bar, and cancel or OK. A hidden dialog shows
    // itself once reports have run for more than a second.
    static void updatePercentage(void* dialog, float fraction);
    // The translation of the key as the dialog's text.
    static void updateText(void* dialog, const std::string& key);
    // The end of a run that failed: why, as the dialog's text, with OK and no bar, since nothing
    // is under way any more. The next open or progress report shows the bar again.
    static void showFailure(void* dialog, const std::string& reason);

    // Cancel asks the owner to stop the work as well as to close; OK only closes.
    static void onCancelButtonClick(sui::Event& event);
    static void onOkButtonClick(sui::Event& event);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    DesignScreen* designScreen { nullptr };
    sui::ProgressBar* progressBar { nullptr };
    sui::TextLabel* displayText { nullptr };
    std::shared_ptr<sui::Widget> cancelButton;
    std::shared_ptr<sui::Widget> okButton;
    bool isShown { false };
    bool progressStarted { false };
    bool closeRequested { false };
    bool cancelRequested { false };
    int64_t progressStartTime { 0 };

    // The screen the dialog is shown over, and whether it was shown through the engine's back
    // stack (late progress) rather than straight onto that screen (open).
    sui::Screen* hostScreen { nullptr };
    bool shownThroughBackStack { false };
    // Replaced by tests to step time by hand.
    Clock clock { &panels::wallMicroseconds };

    // The loop's step that moves the bar's pattern while the dialog waits with no fraction to show.
    sui::OwnTurnStep patternStep;
    // When the pattern started moving, by the engine's clock.
    uint64_t patternStartedAt { 0 };

private:
    void startPattern();
    void stopPattern();
    void stepPattern();
};
