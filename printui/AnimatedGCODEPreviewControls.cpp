/*
 * Runs the playback bar of a tool path preview. The bar widget itself holds the position, and this
 * code keeps the paused flag, the speed and the time label around it. init finds the child widgets
 * by name and registers static handlers that get the control back from the event's data; until it
 * has run, the pointers are null and the value methods do nothing or return 0. Pointer input moves
 * the bar, flips the pause state or steps the speed, and a position set by hand also clears the
 * preview's last advance time. Each draw rebuilds the time text from the bar value and the
 * preview's total.
 */
#include "printui/AnimatedGCODEPreviewControls.h"

#include <cstdio>

#include "app/DesignScreen.h"
#include "panels/ChildLookup.h"
#include "panels/DraggableProgressBar.h"
#include "printing/GCODEModelsContainer.h"
#include "printui/GCODEModelsWidget.h"
#include "printui/PrintBedLayoutPanel.h"
#include "sui/Engine.h"
#include "sui/TextLabel.h"
#include "sui/Units.h"

namespace {

// The first entry has to agree with the header's defaults, speedIndex 0 and playBackSpeed 1,
// because init copies this list without setting either of them.
constexpr uint8_t kSpeeds[] = { 1, 5, 10, 25, 50, 100, 200 };
// A bar at or above this counts as played to the end.
constexpr float kEndValue = 0.999999f;

}  // namespace

AnimatedGCODEPreviewControls::~AnimatedGCODEPreviewControls()
{
    pauseIcon.reset();
    playIcon.reset();
    playBackSpeeds.clear();
}

void AnimatedGCODEPreviewControls::init(DesignScreen* screen)
{
    designScreen = screen;
    progressBarContainer = panels::child<sui::Container>(this, "progressBarContainer");
    progressBar = panels::child<DraggableProgressBar>(progressBarContainer, "progressBar");
    if (progressBarContainer) {
        // One handler serves all three events and tells them apart by type, so a drag that leaves
        // the container is still followed.
        progressBarContainer->addListener(sui::EventCode::Press, &AnimatedGCODEPreviewControls::onBarEvent, this);
        progressBarContainer->addListener(sui::EventCode::Move, &AnimatedGCODEPreviewControls::onBarEvent, this);
        progressBarContainer->addListener(sui::EventCode::Leave, &AnimatedGCODEPreviewControls::onBarEvent, this);
    }
    // Needs progressBar from above. The control starts with the whole path shown, and since paused
    // defaults to true, the first play begins again from 0.
    setValue(1.0f);
    pauseIcon = panels::sharedChild(this, "pauseIcon");
    playIcon = panels::sharedChild(this, "playIcon");
    for (const auto& icon : { pauseIcon, playIcon })
        if (icon)
            icon->addListener(sui::EventCode::Release, &AnimatedGCODEPreviewControls::onIconRelease, this);
    timeText = panels::child<sui::TextLabel>(this, "timeText");
    playBackSpeedContainer = panels::child(this, "playBackSpeedContainer");
    if (playBackSpeedContainer)
        playBackSpeedContainer->addListener(sui::EventCode::Release, &AnimatedGCODEPreviewControls::onSpeedRelease, this);
    playBackSpeedText = panels::child<sui::TextLabel>(dynamic_cast<sui::Container*>(playBackSpeedContainer),
                                                      "playBackSpeedText");
    // Reads playBackSpeed and not the list, so it can run before the list is filled; a fresh
    // control shows "1x".
    showSpeed();
    playBackSpeeds.assign(std::begin(kSpeeds), std::end(kSpeeds));
}

void AnimatedGCODEPreviewControls::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<AnimatedGCODEPreviewControls*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
    t->designScreen = designScreen;
    // The widget pointers are copied as they are, so the target refers to the same bar, icons and
    // labels as the source. Calling init on the target looks them up among its own children.
    t->progressBarContainer = progressBarContainer;
    t->progressBar = progressBar;
    t->pauseIcon = pauseIcon;
    t->playIcon = playIcon;
    t->timeText = timeText;
    t->playBackSpeedContainer = playBackSpeedContainer;
    t->playBackSpeedText = playBackSpeedText;
    t->speedIndex = speedIndex;
    t->playBackSpeeds = playBackSpeeds;
    t->paused = paused;
    t->playBackSpeed = playBackSpeed;
}

std::shared_ptr<sui::Widget> AnimatedGCODEPreviewControls::_clone() const
{
    // Goes through the defaulted copy constructor, not through _copyTo, so a new field is cloned
    // by itself but has to be added to _copyTo by hand.
    return std::make_shared<AnimatedGCODEPreviewControls>(*this);
}

// ---- value and state ----

float AnimatedGCODEPreviewControls::getValue() const
{
    // Without a bar the position counts as 0, so the time text shows no time elapsed.
    return progressBar ? progressBar->getValue() : 0.0f;
}

void AnimatedGCODEPreviewControls::setValue(float value)
{
    if (progressBar)
        progressBar->setValue(value);
}

// Sets the flag and both icons together but leaves the position and the advance time alone;
// callers that move the bar also call restartAdvance.
void AnimatedGCODEPreviewControls::setPaused(bool pause)
{
    paused = pause;
    if (playIcon)
        playIcon->visibility = pause ? sui::Visible : sui::Collapsed;
    if (pauseIcon)
        pauseIcon->visibility = pause ? sui::Collapsed : sui::Visible;
}

GCODEModelsWidget* AnimatedGCODEPreviewControls::previewWidget() const
{
    // With a main screen set, its widget is the answer even when the cast gives null; the parents
    // are not searched then.
    if (designScreen)
        return dynamic_cast<GCODEModelsWidget*>(designScreen->gcodePreviewWidget);
    for (sui::Widget* w = parent; w; w = w->parent)
        if (auto* preview = dynamic_cast<GCODEModelsWidget*>(w))
            return preview;
    return nullptr;
}

// The next advance only takes the time, so what the user set is not jumped over.
void AnimatedGCODEPreviewControls::restartAdvance() const
{
    if (GCODEModelsWidget* preview = previewWidget())
        preview->lastAdvanceTime = 0;
}

void AnimatedGCODEPreviewControls::showSpeed()
{
    if (playBackSpeedText)
        playBackSpeedText->setText(std::to_string(playBackSpeed) + "x");
}

// ---- pointer ----

void AnimatedGCODEPreviewControls::onBarEvent(sui::Event& event)
{
    static_cast<AnimatedGCODEPreviewControls*>(event.data)->onTouchProgressBarContainer(
        static_cast<sui::TouchEvent&>(event));
}

void AnimatedGCODEPreviewControls::onIconRelease(sui::Event& event)
{
    static_cast<AnimatedGCODEPreviewControls*>(event.data)->onPauseOrPlayIconPress(static_cast<sui::TouchEvent&>(event));
}

void AnimatedGCODEPreviewControls::onSpeedRelease(sui::Event& event)
{
    static_cast<AnimatedGCODEPreviewControls*>(event.data)->onPlayBackSpeedContainerPress(
        static_cast<sui::TouchEvent&>(event));
}

bool AnimatedGCODEPreviewControls::onTouchProgressBarContainer(sui::TouchEvent& event)
{
    if (!progressBar)
        return true;
    if (event.type == sui::EventCode::Press) {
        // Pressing on the bar always pauses; releasing does not resume.
        event.hook = progressBarContainer;
        progressBar->updateValue(event.x);
        setPaused(true);
        restartAdvance();
    } else if ((event.type == sui::EventCode::Move || event.type == sui::EventCode::Leave)
               && event.isHookedBy(progressBarContainer)) {
        // Reached only while the container holds the hook taken on the press, so a pointer merely
        // passing over the bar does not move it.
        progressBar->updateValue(event.x);
        restartAdvance();
    }
    return true;
}

bool AnimatedGCODEPreviewControls::onPauseOrPlayIconPress(sui::TouchEvent& event)
{
    // Only a release that ends a press begun on the same icon.
    if (sui::engine().pressedWidget.get() != event.source)
        return true;
    // The flag still holds the old state here and is flipped at the end, so the icons are set for
    // the opposite state: a paused control hides play and shows pause.
    if (paused) {
        if (playIcon)
            playIcon->visibility = sui::Collapsed;
        if (pauseIcon)
            pauseIcon->visibility = sui::Visible;
        // Playing at the end starts again from the beginning.
        if (getValue() > kEndValue) {
            setValue(0.0f);
            restartAdvance();
        }
    } else {
        if (playIcon)
            playIcon->visibility = sui::Visible;
        if (pauseIcon)
            pauseIcon->visibility = sui::Collapsed;
        // Resuming in the middle of the path does not clear the advance time, so it is cleared
        // here, when the pause begins.
        restartAdvance();
    }
    sui::engine().update();
    paused = !paused;
    event.level = 102;
    return true;
}

bool AnimatedGCODEPreviewControls::onPlayBackSpeedContainerPress(sui::TouchEvent& event)
{
    if (sui::engine().pressedWidget.get() != event.source || playBackSpeeds.empty())
        return true;
    // Steps through the list and wraps: from index 6 (200x) the next is 7, which equals the size,
    // so it returns to index 0 and 1x. The empty list was turned away above, which keeps the
    // lookup in range.
    speedIndex = uint8_t(speedIndex + 1);
    if (speedIndex >= playBackSpeeds.size())
        speedIndex = 0;
    playBackSpeed = playBackSpeeds[speedIndex];
    showSpeed();
    sui::Engine::requestUpdate();
    event.level = 102;
    return true;
}

// ---- time text ----

std::string AnimatedGCODEPreviewControls::formatTimes(uint64_t elapsedMs, uint64_t totalMs)
{
    return printTimeMs(elapsedMs) + " / " + printTimeMs(totalMs);
}

void AnimatedGCODEPreviewControls::updateTimeText()
{
    GCODEModelsWidget* preview = previewWidget();
    if (!preview || !preview->gcodeContainer || !timeText)
        return;
    const double totalTime = preview->gcodeContainer->shownTime();
    // Seconds become whole milliseconds. A negative total becomes 0 first, as converting it to an
    // unsigned type would be undefined. With 90 s and the bar at 0.5, total is 90000 and elapsed
    // 45000, shown as "0:00:45 / 0:01:30".
    const uint64_t total = totalTime > 0.0 ? uint64_t(totalTime * 1000.0) : 0;
    const float elapsed = getValue() * float(total);
    const std::string text = formatTimes(elapsed > 0.0f ? uint64_t(elapsed) : 0, total);
    // This runs on every draw, so unchanged text must stop here; otherwise each draw would request
    // another update.
    if (timeText->getText() == text)
        return;
    timeText->setText(text);
    // The label is as wide as its text: lay the bar out again.
    sui::Engine::requestUpdate();
}

void AnimatedGCODEPreviewControls::draw()
{
    updateTimeText();
}
