#pragma once

#include <cstdint>

#include "sui/Container.h"

class CloudEntry;
class DesignScreen;

namespace sui {
class ProgressBar;
class TextLabel;
}

// The page of the library side panel shown while an account signs in, synchronises for the
// first time or deactivates the device: a message, a progress bar and a cancel button. A press
// on the cancel button is reported as the panel's action event (at the panel, not bubbling);
// the cloud glue answers it by signing the account out.
class CloudProgressPanel : public sui::Container {
public:
    CloudProgressPanel() = default;
    CloudProgressPanel(const CloudProgressPanel&) = default;
    CloudProgressPanel& operator=(const CloudProgressPanel&) = default;
    ~CloudProgressPanel() override;

    // Registers the class with the toolkit under "CloudProgressPanel", unless a class has the name.
    static void registerWidgetClass();

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    // Finds the "message" label, the "progress" bar and the "cancelButton": the panel's own
    // parts, else the screen's widgets of those names. Safe to call again.
    void init(DesignScreen* screen);

    // The message shows the translation of the key (the key itself when the table lacks it).
    void setTextMessage(const char* key);
    // A fraction from 0 to 1 fills the bar; a negative one makes it indeterminate (work of
    // unknown length, such as signing in).
    void setProgress(float fraction);

    void onCancelButtonTouchEnd(sui::TouchEvent& event);

    // The fraction of a design download that a progress report tells: done / total, where the
    // total is the reported one, else the expected size (taken once from the entry's
    // "file_size" into expectedSize), four thirds of it for a user file, whose transfer carries
    // its data encoded. False when the report tells nothing (no total, nothing done yet, or a
    // size that does not parse).
    static bool transferFraction(const CloudEntry& entry, uint64_t downloadNow, uint64_t downloadTotal,
        long long& expectedSize, float& fraction);

    sui::TextLabel* message { nullptr };
    sui::ProgressBar* progress { nullptr };

private:
    static void onCancelEvent(sui::Event& event);
    std::shared_ptr<sui::Widget> cancelButton;
};
