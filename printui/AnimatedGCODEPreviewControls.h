#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sui/Container.h"
#include "sui/Event.h"

class DesignScreen;
class DraggableProgressBar;
class GCODEModelsWidget;

namespace sui {
class TextLabel;
}

// The playback bar under the G-code preview: a draggable bar whose value (0 to 1) is the fraction
// of the tool path shown, pause and play icons, the elapsed and total time, and a button that
// cycles the playback speed.
class AnimatedGCODEPreviewControls : public sui::Container {
public:
    AnimatedGCODEPreviewControls() = default;
    AnimatedGCODEPreviewControls(const AnimatedGCODEPreviewControls&) = default;
    AnimatedGCODEPreviewControls& operator=(const AnimatedGCODEPreviewControls&) = default;
    ~AnimatedGCODEPreviewControls() override;

    void init(DesignScreen* screen);
    void draw() override;
    void updateTimeText();
    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    float getValue() const;
    void setValue(float value);
    void setPaused(bool paused);

    bool onTouchProgressBarContainer(sui::TouchEvent& event);
    bool onPauseOrPlayIconPress(sui::TouchEvent& event);
    bool onPlayBackSpeedContainerPress(sui::TouchEvent& event);

    // "h:mm:ss / h:mm:ss" of an elapsed and a total time in milliseconds; hours restart at 0 each day.
    static std::string formatTimes(uint64_t elapsedMs, uint64_t totalMs);

    DesignScreen* designScreen { nullptr };
    sui::Container* progressBarContainer { nullptr };
    DraggableProgressBar* progressBar { nullptr };
    std::shared_ptr<sui::Widget> pauseIcon;
    std::shared_ptr<sui::Widget> playIcon;
    sui::TextLabel* timeText { nullptr };
    sui::Widget* playBackSpeedContainer { nullptr };
    sui::TextLabel* playBackSpeedText { nullptr };
    uint8_t speedIndex { 0 };
    std::vector<uint8_t> playBackSpeeds;
    bool paused { true };
    uint32_t playBackSpeed { 1 };

private:
    // The main screen's preview widget; without a main screen, the preview this bar sits in.
    GCODEModelsWidget* previewWidget() const;
    void restartAdvance() const;
    void showSpeed();
    static void onBarEvent(sui::Event& event);
    static void onIconRelease(sui::Event& event);
    static void onSpeedRelease(sui::Event& event);
};
