// The G-code preview in its own view and its playback bar, loaded from the main UI description
// file: the camera's turns, pans and zoom, the playback advance against the clock, the bar's
// controls and time text, and the tool path it draws, read back from the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/ResourceLocator.h"
#include "graphics/DrawRecorder.h"
#include "graphics/gl.h"
#include "panels/DraggableProgressBar.h"
#include "printing/CuraSlicing.h"
#include "printing/GCODEModelsContainer.h"
#include "printing/GCODEReader.h"
#include "printui/AnimatedGCODEPreviewControls.h"
#include "printui/GCODEModelsWidget.h"
#include "printui/PrintUiClasses.h"
#include "sui/Container.h"
#include "sui/DialogLayer.h"
#include "sui/TextLabel.h"
#include "tests/panels/PanelsTestKit.h"
#include "tests/printing/SliceFixtures.h"

using namespace sui;
using namespace sui::testkit;
using panelstest::midX;
using panelstest::midY;
using t3dtest::TempDir;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// This folder's classes go in before the stand-ins of the main file take their names.
struct PrintUiClasses {
    PrintUiClasses() { registerPrintUiClasses(); }
};

class PreviewTest : public ::testing::Test {
protected:
    PreviewTest()
    {
        preview = file.widgets.findWidget<GCODEModelsWidget>("GCODEpreviewWidget");
        if (!preview)
            return;
        preview->visibility = sui::Visible;
        preview->init(nullptr);
        bar = preview->previewControls;
        screen->setWindowWidth(kWidth, Unit::Px);
        screen->setWindowHeight(kHeight, Unit::Px);
        screen->addChild(std::static_pointer_cast<GCODEModelsWidget>(preview->shared_from_this()));
    }
    ~PreviewTest() override { engine().removeScreen(screen); }

    void open() { panelstest::show(fixture, screen); }

    // A container read from G-code text.
    std::shared_ptr<GCODEModelsContainer> load(const std::string& text)
    {
        auto models = std::make_shared<GCODEModelsContainer>();
        GCODEReader(models).readGCODEFile(dir.write("in.gcode", text).c_str());
        return models;
    }

    // Pixels of the preview, above its playback bar, that differ from its cleared background.
    int toolPathPixels()
    {
        EXPECT_TRUE(screenshot(*screen, dir.file("count.png")));
        const int top = int(preview->screenPos.y);
        const int bottom = int(bar->screenPos.y) - 1;
        std::vector<unsigned char> rgba(size_t(kWidth) * size_t(bottom - top) * 4);
        glReadPixels(0, kHeight - bottom, kWidth, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const CIwColour bg = preview->backgroundColor;
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            if (std::abs(rgba[i] - bg.r) > 8 || std::abs(rgba[i + 1] - bg.g) > 8 || std::abs(rgba[i + 2] - bg.b) > 8)
                ++count;
        return count;
    }

    // Pixels of row y of the window that differ from the preview's cleared background.
    int offBackground(int y)
    {
        std::vector<unsigned char> rgba(size_t(kWidth) * 4);
        glReadPixels(0, kHeight - 1 - y, kWidth, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const CIwColour bg = preview->backgroundColor;
        int off = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            off += std::abs(rgba[i] - bg.r) > 8 || std::abs(rgba[i + 1] - bg.g) > 8 || std::abs(rgba[i + 2] - bg.b) > 8;
        return off;
    }

    EngineFixture fixture { resourcesDir() };
    PrintUiClasses classes;
    panelstest::MainFile file;
    TempDir dir;
    GCODEModelsWidget* preview { nullptr };
    AnimatedGCODEPreviewControls* bar { nullptr };
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
};

// A square wall of ten layers around the middle of the bed, printed at 1200 mm/min: 4 s a layer.
std::string squareWalls()
{
    std::string text = "G21\nG90\nG1 F1200 X-10 Y-10 Z0.2\n";
    for (int layer = 1; layer <= 10; ++layer) {
        const std::string z = std::to_string(0.2 * layer);
        text += "G1 Z" + z + "\nG1 X10 Y-10 E1\nG1 X10 Y10 E2\nG1 X-10 Y10 E3\nG1 X-10 Y-10 E4\n";
    }
    return text;
}

TEST_F(PreviewTest, findsItsPlaybackBarWhosePartsComeFromTheMainFile)
{
    ASSERT_TRUE(file.loaded);
    ASSERT_TRUE(preview);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->progressBar && bar->timeText && bar->playBackSpeedText && bar->pauseIcon && bar->playIcon);
    EXPECT_FLOAT_EQ(bar->getValue(), 1.0f);
    EXPECT_TRUE(bar->paused);
    EXPECT_EQ(bar->playBackSpeedText->getText(), "1x");
    EXPECT_EQ(bar->playBackSpeeds, (std::vector<uint8_t> { 1, 5, 10, 25, 50, 100, 200 }));
}

// The playback bar keeps its full size in a wide view and shrinks with a narrow one (a small
// window in print mode), never reaching past the view's edges.
TEST_F(PreviewTest, thePlaybackBarStaysInsideTheView)
{
    ASSERT_TRUE(preview && bar);
    screen->backgroundColor = CIwColour { 0x1E, 0x21, 0x26, 0xFF };
    open();
    for (int width : { kWidth, 440, 300 }) {
        SCOPED_TRACE(width);
        // The view's width as the print mode's layout gives it in a window of that size.
        preview->widthUnit = Unit::Px;
        preview->width = static_cast<float>(width);
        screen->invalidate();
        runFor(fixture, 100);
        const float left = bar->screenPos.x - preview->screenPos.x;
        const float right = preview->screenPos.x + preview->size.x - (bar->screenPos.x + bar->size.x);
        EXPECT_GE(left, 8.0f) << "at " << width;
        EXPECT_GE(right, 8.0f) << "at " << width;
        EXPECT_NEAR(left, right, 1.0f) << "at " << width;
        EXPECT_LE(bar->size.x, 481.0f) << "at " << width;
        if (width == kWidth) {
            EXPECT_GE(bar->size.x, 479.0f);
        }
    }
    ASSERT_TRUE(screenshot(*screen, outputDir("printui_gcodepreview") + "/narrow-bar.png"));
}

// The same walls with one side of each layer printed at `feed` mm/min: the same moves, in other
// colours.
std::string wallsWithOneSideAt(int feed)
{
    std::string text = "G21\nG90\nG1 F1200 X-10 Y-10 Z0.2\n";
    for (int layer = 1; layer <= 10; ++layer) {
        const std::string z = std::to_string(0.2 * layer);
        text += "G1 Z" + z + "\nG1 F1200 X10 Y-10 E1\nG1 F" + std::to_string(feed) + " X10 Y10 E2\nG1 F1200 X-10 Y10 E3\nG1 X-10 Y-10 E4\n";
    }
    return text;
}

TEST_F(PreviewTest, rightDragTurnsAfterItsFirstStepMiddleDragPansByDistanceAndTheWheelZooms)
{
    ASSERT_TRUE(preview);
    TouchEvent first(EventCode::Move, 100, 100, 0, nullptr, SDL_BUTTON_RMASK);
    preview->onDrag(first);
    EXPECT_FLOAT_EQ(preview->yaw, 0.0f);
    TouchEvent right(EventCode::Move, 150, 100, 0, nullptr, SDL_BUTTON_RMASK);
    preview->onDrag(right);
    EXPECT_FLOAT_EQ(preview->yaw, -1.0f);
    EXPECT_FLOAT_EQ(preview->viewMatrix.m[0][0], std::cos(-1.0f));
    TouchEvent release(EventCode::Release, 150, 100, 0, nullptr, 0);
    preview->onRelease(release);
    EXPECT_FALSE(preview->dragging);

    preview->resetRotation();
    EXPECT_FLOAT_EQ(preview->pitch, -0.8f);
    EXPECT_FLOAT_EQ(preview->yaw, 0.0f);
    EXPECT_NEAR(preview->viewMatrix.m[1][1], 0.6967067f, 1e-6f);
    EXPECT_NEAR(preview->viewMatrix.m[1][2], 0.7173561f, 1e-6f);

    // 10 pixels right at -80 moves the view by 1; at -160 by 2.
    for (float distance : { -80.0f, -160.0f }) {
        preview->resetRotation();
        preview->cameraDistance = distance;
        TouchEvent press(EventCode::Move, 200, 200, 0, nullptr, SDL_BUTTON_MMASK);
        preview->onDrag(press);
        TouchEvent move(EventCode::Move, 210, 200, 0, nullptr, SDL_BUTTON_MMASK);
        preview->onDrag(move);
        EXPECT_FLOAT_EQ(preview->pan.x, distance / -80.0f);
        preview->onRelease(release);
    }

    preview->resetRotation();
    TouchEvent wheel(EventCode::Wheel, 0, 0, 1.0f, nullptr, 0);
    preview->onZoom(wheel);
    EXPECT_FLOAT_EQ(preview->cameraDistance, -60.0f);
}

TEST_F(PreviewTest, playbackAdvancesWithTheClockTimesTheSpeedAndLoopsPastTheEnd)
{
    ASSERT_TRUE(preview && bar);
    auto models = std::make_shared<GCODEModelsContainer>();
    models->totalTime = 60.0;
    preview->gcodeContainer = models;
    bar->setValue(0.0f);
    preview->updateGCODEpreviewControlsValue();  // takes the time only
    EXPECT_FLOAT_EQ(bar->getValue(), 0.0f);
    fixture.clock.advance(30000);
    preview->updateGCODEpreviewControlsValue();
    EXPECT_NEAR(bar->getValue(), 0.5f, 1e-6f);

    bar->playBackSpeed = 200;
    bar->setValue(0.9f);
    fixture.clock.advance(66);
    preview->updateGCODEpreviewControlsValue();
    EXPECT_FLOAT_EQ(bar->getValue(), 0.0f);
}

TEST_F(PreviewTest, theBarShowsTheEnginesEstimateOfTheJobWhenItHasOne)
{
    ASSERT_TRUE(preview && bar);
    auto models = std::make_shared<GCODEModelsContainer>();
    models->totalTime = 80000.0;
    preview->gcodeContainer = models;
    bar->setValue(0.0f);
    bar->updateTimeText();
    EXPECT_EQ(bar->timeText->getText(), "0:00:00 / 22:13:20");
    // The print panel and the card show the engine's figure: so does the bar, past a day too.
    models->reportedTime = 90000.0;
    open();
    runFor(fixture, 100);
    EXPECT_EQ(bar->timeText->getText(), "0:00:00 / 25:00:00");
    ASSERT_TRUE(screenshot(*screen, outputDir("printui_gcodepreview") + "/twenty-five-hours.png"));
}

TEST_F(PreviewTest, aToolPathWithoutMovingTimeLeavesTheBarWhereItIs)
{
    ASSERT_TRUE(preview && bar);
    for (double total : { 0.0, -1.0, std::nan("") }) {
        auto models = std::make_shared<GCODEModelsContainer>();
        models->totalTime = total;
        preview->gcodeContainer = models;
        bar->setValue(0.25f);
        preview->lastAdvanceTime = 0;
        preview->updateGCODEpreviewControlsValue();
        fixture.clock.advance(500);
        preview->updateGCODEpreviewControlsValue();
        EXPECT_FLOAT_EQ(bar->getValue(), 0.25f) << total;
    }
    // An empty file plays without moving time and shows none.
    preview->gcodeContainer = load("");
    bar->updateTimeText();
    EXPECT_EQ(bar->timeText->getText(), "0:00:00 / 0:00:00");
}

TEST(printui_gcodepreview_times, writesElapsedAndTotalWithHoursPastADay)
{
    EXPECT_EQ(AnimatedGCODEPreviewControls::formatTimes(1862500, 3725000), "0:31:02 / 1:02:05");
    // A print longer than a day counts its hours on: a 25-hour print is not a 1-hour one.
    EXPECT_EQ(AnimatedGCODEPreviewControls::formatTimes(0, 90000000), "0:00:00 / 25:00:00");
    EXPECT_EQ(AnimatedGCODEPreviewControls::formatTimes(90000000, 360000000), "25:00:00 / 100:00:00");
}

TEST_F(PreviewTest, theSpeedButtonCyclesThroughSevenSpeeds)
{
    ASSERT_TRUE(preview && bar);
    open();
    const Widget& button = *bar->playBackSpeedContainer;
    std::vector<std::string> seen;
    for (int i = 0; i < 7; ++i) {
        panelstest::clickAt(fixture, *screen, midX(button), midY(button));
        seen.push_back(bar->playBackSpeedText->getText());
    }
    EXPECT_EQ(seen, (std::vector<std::string> { "5x", "10x", "25x", "50x", "100x", "200x", "1x" }));
    EXPECT_EQ(bar->playBackSpeed, 1u);
}

TEST_F(PreviewTest, playAtTheEndRestartsFromZeroAndPlayInTheMiddleGoesOn)
{
    ASSERT_TRUE(preview && bar);
    open();
    for (auto [start, expected] : { std::pair { 1.0f, 0.0f }, std::pair { 0.5f, 0.5f } }) {
        bar->setPaused(true);
        bar->setValue(start);
        const Widget& play = *bar->playIcon;
        panelstest::clickAt(fixture, *screen, midX(play), midY(play));
        EXPECT_FALSE(bar->paused);
        EXPECT_EQ(bar->playIcon->visibility, Collapsed);
        EXPECT_EQ(bar->pauseIcon->visibility, sui::Visible);
        // Without a tool path nothing advances.
        EXPECT_FLOAT_EQ(bar->getValue(), expected) << start;
    }
    const Widget& pause = *bar->pauseIcon;
    panelstest::clickAt(fixture, *screen, midX(pause), midY(pause));
    EXPECT_TRUE(bar->paused);
    EXPECT_EQ(bar->playIcon->visibility, sui::Visible);
}

TEST_F(PreviewTest, pressingTheBarPausesAndSetsTheValueDraggingStaysWithinTheBar)
{
    ASSERT_TRUE(preview && bar);
    open();
    bar->setPaused(false);
    const DraggableProgressBar& track = *bar->progressBar;
    const int left = int(track.screenPos.x);
    const int y = midY(track);
    pushButton(fixture, *screen, true, left, y);
    runFor(fixture, 34);
    EXPECT_FLOAT_EQ(bar->getValue(), 0.0f);
    EXPECT_TRUE(bar->paused);
    EXPECT_EQ(preview->lastAdvanceTime, 0u);
    pushMotion(*screen, int(track.screenPos.x + track.size.x / 2), y);
    runFor(fixture, 34);
    EXPECT_NEAR(bar->getValue(), 0.5f, 0.02f);
    pushMotion(*screen, kWidth - 1, y);
    runFor(fixture, 34);
    EXPECT_FLOAT_EQ(bar->getValue(), 1.0f);
    pushButton(fixture, *screen, false, kWidth - 1, y);
    runFor(fixture, 34);
    EXPECT_TRUE(bar->paused);
}

TEST_F(PreviewTest, theDrawnToolPathGrowsWithTheBarAndIsNoneAtZero)
{
    ASSERT_TRUE(preview && bar);
    preview->gcodeContainer = load(squareWalls());
    ASSERT_GT(preview->gcodeContainer->totalVertexCount, 0u);
    // A bed without size or rim: what differs from the background is tool path.
    preview->newGrid(1, CIwFVec3(0, 0, 0), CIwFVec3(0, 0, 130));
    preview->bedMargin = 0.0f;
    open();
    std::vector<int> counts;
    for (float value : { 0.0f, 0.25f, 0.5f, 1.0f }) {
        bar->setValue(value);
        counts.push_back(toolPathPixels());
    }
    EXPECT_EQ(counts[0], 0);
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_GT(counts[i], counts[i - 1]) << i;
}

TEST_F(PreviewTest, aToolPathLargerThanTheStartingViewIsFramedWhole)
{
    ASSERT_TRUE(preview && bar);
    // A 110 mm box's walls, 110 mm high: the starting camera would stand inside it.
    std::string text = "G21\nG90\nG1 F6000 X-55 Y-55 Z0.2\n";
    for (int layer = 1; layer <= 11; ++layer) {
        const std::string z = std::to_string(10 * layer);
        text += "G1 Z" + z + "\nG1 X55 Y-55 E1\nG1 X55 Y55 E2\nG1 X-55 Y55 E3\nG1 X-55 Y-55 E4\n";
    }
    preview->newGrid(1, CIwFVec3(0, 0, 0), CIwFVec3(0, 0, 130));
    preview->bedMargin = 0.0f;
    preview->gcodeContainer = load(text);
    open();
    runFor(fixture, 10);
    // The path shows as lines on the background, not as a wall filling the view, and all of it:
    // the view's edges are background.
    const int path = toolPathPixels();
    const int area = kWidth * int(bar->screenPos.y - preview->screenPos.y);
    EXPECT_GT(path, 2000);
    EXPECT_LT(path, area / 3);
    const int top = int(preview->screenPos.y) + 2, bottom = int(bar->screenPos.y) - 3;
    for (int y : { top, bottom })
        EXPECT_EQ(offBackground(y), 0) << "the tool path reaches row " << y;
    ASSERT_TRUE(screenshot(*screen, outputDir("printui_gcodepreview") + "/framed-110mm.png"));
    // A wheel turn after that is the user's: drawing again does not frame it back.
    const float framed = preview->cameraDistance;
    EXPECT_LT(framed, -80.0f);
    preview->cameraDistance = framed + 20.0f;
    runFor(fixture, 3);
    EXPECT_FLOAT_EQ(preview->cameraDistance, framed + 20.0f);
}

// With no tool path to show (a bed still being sliced, or one that failed), the view shows the
// whole bed, not a close-up of its middle, and the playback bar, with nothing to play, is hidden.
TEST_F(PreviewTest, withNoToolPathTheWholeBedIsInViewAndThereIsNoBarToPlay)
{
    ASSERT_TRUE(preview && bar);
    preview->newGrid(0, CIwFVec3(0, 0, 0), CIwFVec3(100, 100, 130));
    preview->gcodeContainer = load(squareWalls());
    preview->clearModels();
    EXPECT_EQ(bar->visibility, sui::Hidden);
    preview->gcodeContainer.reset();
    preview->resetRotation();
    open();
    runFor(fixture, 10);
    ASSERT_TRUE(screenshot(*screen, outputDir("printui_gcodepreview") + "/bare-bed.png"));
    // The bed's rim stays inside the view, the hidden bar's place included: the view's edges are
    // background, and the bed is drawn.
    const int top = int(preview->screenPos.y) + 2, bottom = int(preview->screenPos.y + preview->size.y) - 3;
    for (int y : { top, bottom })
        EXPECT_EQ(offBackground(y), 0) << "the bed reaches row " << y;
    EXPECT_GT(offBackground((top + bottom) / 2), kWidth / 4) << "no bed across the middle";
}

// The print side's first frames can come before its layout settles: a view that changes its size
// before the user zoomed is framed again for its new size, one the user zoomed is left as it is.
TEST_F(PreviewTest, aViewResizedBeforeAZoomIsFramedAgain)
{
    ASSERT_TRUE(preview && bar);
    preview->newGrid(0, CIwFVec3(0, 0, 0), CIwFVec3(100, 100, 130));
    open();
    runFor(fixture, 10);
    const float wide = preview->cameraDistance;
    auto resize = [&](int width) {
        preview->widthUnit = Unit::Px;
        preview->width = static_cast<float>(width);
        screen->invalidate();
        runFor(fixture, 34);
    };
    resize(kWidth / 2);
    const float narrow = preview->cameraDistance;
    EXPECT_LT(narrow, wide) << "the narrower view stands farther back to see the whole bed";

    preview->cameraDistance = narrow + 20.0f;
    resize(kWidth);
    EXPECT_FLOAT_EQ(preview->cameraDistance, narrow + 20.0f) << "the user's zoom stands";
}

// One frame of the window saved as a picture: the view's own 3D draws in it, and its pixels.
struct Frame {
    size_t viewDraws = 0;
    std::vector<uint32_t> pixels;
};

Frame frameOf(Screen& screen, const std::string& png)
{
    Frame frame;
    gfx::ScopedDrawRecording recording;
    EXPECT_TRUE(screenshot(screen, png));
    frame.pixels.resize(size_t(kWidth) * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    const std::vector<gfx::RecordedDraw> draws = recording.take();
    frame.viewDraws = size_t(std::count_if(draws.begin(), draws.end(), [](const gfx::RecordedDraw& d) {
        return d.origin == gfx::RecordedDraw::Origin::SR3D && !d.screenSpace;
    }));
    return frame;
}

// At a frame that changes nothing of it (a step of the slicing bar over the window, a change
// elsewhere in the window) the preview shows the picture it drew last, pixel for pixel, instead of
// drawing its bed and tool path again; a change of what it shows (the playback bar, a turn, a new
// tool path, even one of the same size read into the same container, a new bed) is drawn, and
// kept in its turn. While it plays
// or the user turns it, every frame draws it.
TEST_F(PreviewTest, keepsItsPictureUntilWhatItShowsChanges)
{
    ASSERT_TRUE(preview && bar);
    const std::string folder = outputDir("printui_gcodepreview");
    const std::string fasterSide = dir.write("faster.gcode", wallsWithOneSideAt(2400));
    open();
    for (const bool behindDialog : { false, true }) {
        SCOPED_TRACE(behindDialog ? "behind a dialog" : "in the open window");
        preview->gcodeContainer = load(squareWalls());
        bar->setValue(0.5f);
        // The window's own frames lay the playback bar out for the new tool path's time.
        runFor(fixture, 100);
        const Frame before = frameOf(*screen, folder + "/kept-before.png");
        // An empty layer without dimming: the window's picture stays the view's.
        if (behindDialog)
            screen->addModalDialog(std::make_shared<Container>(), false);
        const Frame same = frameOf(*screen, folder + "/kept-same.png");
        EXPECT_EQ(same.viewDraws, 0u) << "the bed and tool path were drawn again though nothing of them changed";
        EXPECT_EQ(sui::testkit::pictureDifference(same.pixels, before.pixels, kWidth), "");

        struct Case {
            const char* what;
            std::function<void()> change;
        };
        const Case cases[] = {
            { "the playback bar moved", [&] { bar->setValue(0.8f); } },
            { "the view turned",
              [&] {
                  preview->yaw += 0.3f;
                  preview->updateCurrentRotation();
              } },
            { "the view zoomed", [&] { preview->cameraDistance -= 20.0f; } },
            { "another tool path", [&] { preview->gcodeContainer = load(wallsWithOneSideAt(600)); } },
            { "the same moves at other speeds read into the same container",
              [&] {
                  const uint32_t vertices = preview->gcodeContainer->totalVertexCount;
                  GCODEReader(preview->gcodeContainer).readGCODEFile(fasterSide.c_str());
                  ASSERT_EQ(preview->gcodeContainer->totalVertexCount, vertices);
              } },
            { "another bed", [&] { preview->newGrid(1, CIwFVec3(0, 0, 0), behindDialog ? CIwFVec3(120, 90, 130) : CIwFVec3(100, 100, 130)); } },
        };
        std::vector<uint32_t> last = same.pixels;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.change();
            const Frame changed = frameOf(*screen, folder + "/kept-changed.png");
            const Frame keptAgain = frameOf(*screen, folder + "/kept-again.png");
            EXPECT_GT(changed.viewDraws, 0u) << "the view changed and its picture stayed";
            EXPECT_NE(sui::testkit::pictureDifference(changed.pixels, last, kWidth), "");
            EXPECT_EQ(keptAgain.viewDraws, 0u);
            EXPECT_EQ(sui::testkit::pictureDifference(keptAgain.pixels, changed.pixels, kWidth), "");
            last = changed.pixels;
        }
        if (behindDialog) {
            screen->closeCurrentDialog();
            const Frame after = frameOf(*screen, folder + "/kept-after.png");
            EXPECT_EQ(after.viewDraws, 0u) << "the dialog's end changed nothing of the view";
            EXPECT_EQ(sui::testkit::pictureDifference(after.pixels, last, kWidth), "");
        }
    }

    // Playing, and turned by the user: each frame shows a new picture, and draws it.
    const struct {
        const char* what;
        std::function<void(bool)> set;
    } moving[] = {
        { "playing", [&](bool on) { bar->setPaused(!on); } },
        { "turned by the user", [&](bool on) { preview->dragging = on; } },
    };
    for (const auto& m : moving) {
        SCOPED_TRACE(m.what);
        m.set(true);
        EXPECT_GT(frameOf(*screen, folder + "/kept-moving.png").viewDraws, 0u);
        EXPECT_GT(frameOf(*screen, folder + "/kept-moving.png").viewDraws, 0u);
        m.set(false);
        bar->setValue(0.5f);
        EXPECT_GT(frameOf(*screen, folder + "/kept-stopped.png").viewDraws, 0u);
        EXPECT_EQ(frameOf(*screen, folder + "/kept-stopped.png").viewDraws, 0u) << "the picture after the move was not kept";
    }
}

TEST_F(PreviewTest, theToolPathOfARealSlicedCubeIsSavedAsAPicture)
{
    ASSERT_TRUE(preview && bar);
    resources::setResourceFolder(printingtest::buildResources());
    const std::string stl = dir.file("job.stl");
    dir.write("job.stl.json", printingtest::profileText("Standard (PLA)"));
    ASSERT_TRUE(exportSTLToCura(stl, printingtest::cubeTriangles(), 0, 0));
    const std::string result = curaSlice(stl + ".json", stl);
    resources::setResourceFolder("");
    ASSERT_EQ(result.rfind("finished;", 0), 0u) << result.substr(0, 500);
    preview->gcodeContainer = std::make_shared<GCODEModelsContainer>();
    GCODEReader(preview->gcodeContainer).readGCODEFile((stl + ".gcode").c_str());
    ASSERT_GT(preview->gcodeContainer->totalTime, 60.0);
    open();
    bar->setValue(0.6f);
    runFor(fixture, 100);
    EXPECT_GT(toolPathPixels(), 1000);
    // The time text reads the real estimate: 60 % of it elapsed.
    const auto total = uint64_t(preview->gcodeContainer->totalTime * 1000.0);
    EXPECT_EQ(bar->timeText->getText(),
              AnimatedGCODEPreviewControls::formatTimes(uint64_t(0.6f * float(total)), total));
    ASSERT_TRUE(screenshot(*screen, outputDir("printui_gcodepreview") + "/preview.png"));
}

}  // namespace

namespace {

struct ToolPathPixels {
    int left { kWidth }, top { kHeight }, right { -1 }, bottom { -1 };
    bool empty() const { return right < left; }
    bool meets(CIwFVec2 topLeft, CIwFVec2 size) const
    {
        return !empty() && topLeft.x <= float(right) && float(left) <= topLeft.x + size.x && topLeft.y <= float(bottom)
            && float(top) <= topLeft.y + size.y;
    }
};

}  // namespace

// A question over print mode (Stop the print?) moves clear of the tool path the view shows, as one
// over the design moves clear of its models: the view reports the box round the tool path where
// the frame draws it, turned and panned alike, in a light and a dark ground.
TEST_F(PreviewTest, aQuestionOverTheViewMovesClearOfTheToolPathItDraws)
{
    ASSERT_TRUE(preview && bar);
    const struct {
        const char* name;
        CIwColour ground;
        float yaw;
        CIwFVec3 pan;
    } views[] = {
        { "light", { 0xE6, 0xE8, 0xEB, 0xFF }, 0.0f, { 0, 0, 0 } },
        { "dark_turned", { 0x1E, 0x21, 0x26, 0xFF }, 0.7f, { 0, 0, 0 } },
        { "light_panned", { 0xE6, 0xE8, 0xEB, 0xFF }, 0.0f, { 8, 5, 0 } },
    };
    preview->gcodeContainer = load(squareWalls());
    open();
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        preview->backgroundColor = view.ground;
        preview->resetRotation();
        screen->invalidate();
        runFor(fixture, 100);
        // Framed on the tool path, then zoomed out as a user looks at a part on its bed.
        preview->yaw = view.yaw;
        preview->updateCurrentRotation();
        preview->pan = view.pan;
        preview->cameraDistance *= 2.2f;
        // The tool path's pixels: where the frame with all of it differs from the frame with none.
        bar->setValue(0.0f);
        screen->invalidate();
        runFor(fixture, 100);
        ASSERT_TRUE(screenshot(*screen, dir.file("bare.png")));
        std::vector<uint32_t> bare;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                bare.push_back(pixelAt(*screen, x, y));
        bar->setValue(1.0f);
        screen->invalidate();
        runFor(fixture, 100);
        ASSERT_TRUE(screenshot(*screen, outputDir("printui_gcodepreview") + "/toolpath-" + view.name + ".png"));
        ToolPathPixels drawn;
        const int barTop = int(bar->screenPos.y);
        for (int y = 0; y < barTop; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (pixelAt(*screen, x, y) != bare[size_t(y) * kWidth + x]) {
                    drawn.left = std::min(drawn.left, x);
                    drawn.top = std::min(drawn.top, y);
                    drawn.right = std::max(drawn.right, x);
                    drawn.bottom = std::max(drawn.bottom, y);
                }
        ASSERT_FALSE(drawn.empty()) << "no tool path drawn";

        // The box the view reports holds every drawn pixel of the tool path, and not much more.
        CIwFVec2 low, high;
        ASSERT_TRUE(sui::workShownIn(*screen, nullptr, low, high)) << "the view reports no work";
        EXPECT_LE(low.x, drawn.left + 2);
        EXPECT_LE(low.y, drawn.top + 2);
        EXPECT_GE(high.x, drawn.right - 2);
        EXPECT_GE(high.y, drawn.bottom - 2);
        EXPECT_GE(low.x, drawn.left - 40);
        EXPECT_GE(low.y, drawn.top - 40);
        EXPECT_LE(high.x, drawn.right + 40);
        EXPECT_LE(high.y, drawn.bottom + 40);

        // A question of the usual size in the layer a question is shown in over the window.
        auto layer = std::make_shared<sui::DialogLayer>();
        layer->width = 1.0f;
        layer->widthUnit = Unit::Percent;
        layer->height = 1.0f;
        layer->heightUnit = Unit::Percent;
        layer->visibility = Overlapping;
        layer->gravity = Center;
        layer->alignment = Center;
        auto question = std::make_shared<Container>();
        question->width = 380.0f;
        question->height = 150.0f;
        question->backgroundColor = CIwColour { 0x3C, 0x64, 0xB4, 0xFF };
        question->gravity = Center;
        question->alignment = Center;
        layer->addChild(question);
        screen->addChild(layer);
        screen->invalidate();
        runFor(fixture, 100);
        ASSERT_TRUE(screenshot(*screen, outputDir("printui_gcodepreview") + "/question-" + view.name + ".png"));
        // Centred across the window, where it would cover the tool path in the middle of the view.
        EXPECT_LT(question->screenPos.x, float(drawn.left));
        EXPECT_GT(question->screenPos.x + question->size.x, float(drawn.right));
        EXPECT_FALSE(drawn.meets(question->screenPos, question->size))
            << "the question at " << question->screenPos.y << " covers the tool path from " << drawn.top << " to " << drawn.bottom;
        screen->removeChild(layer.get());
        screen->invalidate();
        runFor(fixture, 50);
    }
}
