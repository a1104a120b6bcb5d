// A dialog whose own picture alone changes (a progress bar stepping over a large scene) draws the
// window under it from the picture kept at an earlier frame, pixel for pixel the same as drawing
// it again; a change under the dialog confined to a few widgets, announced by a layout or not,
// draws their parents' boxes again over that picture, and any other change, a layout that changed
// nothing, and any frame asked for by input or a widget, draws the window whole again and keeps
// that picture; an animation's frames keep none.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/SDLwindow.h"
#include "graphics/SR2D.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/TextLabel.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

// A widget under the dialog that counts how often it is drawn.
class UnderDialogCounter : public Widget {
public:
    void draw() override { ++draws; }
    std::shared_ptr<Widget> _clone() const override { return std::make_shared<UnderDialogCounter>(*this); }
    int draws { 0 };
};

// A widget whose colour is state of its own, outside the common fields, as a 3D view's scene is.
class OwnColourSwatch : public Widget {
public:
    void draw() override
    {
        SR2D::SetColour(colour, 1.0f);
        SR2D::FillRect(screenPos, size);
    }
    void addContentToSignature(PictureSignature& signature) const override { signature.add(colour); }
    std::shared_ptr<Widget> _clone() const override { return std::make_shared<OwnColourSwatch>(*this); }
    CIwColour colour { 20, 160, 160, 255 };
};

// A widget of the given kind and size, filled with `background` (none when it is transparent).
template <class W>
std::shared_ptr<W> sized(float width, float height, CIwColour background = CIwColour {})
{
    auto widget = std::make_shared<W>();
    widget->width = width;
    widget->height = height;
    widget->backgroundColor = background;
    return widget;
}

std::shared_ptr<TextLabel> labelSaying(const char* text)
{
    auto label = sized<TextLabel>(120, 20);
    label->setText(text);
    return label;
}

class sui_keptdialog : public ::testing::Test {
protected:
    sui_keptdialog() : fixture(t3dtest::fixture("sui/screen")) {}

    void SetUp() override
    {
        engine().lang->setLanguageUnicode("en");
        screen = openScreen(240, 160);
        // A ground of its own, as every window of the application has: the see-through dimming
        // lies over it, and a frame drawn again shows the same picture under the dimming, not
        // whatever the buffer held before.
        screen->backgroundColor = CIwColour { 250, 250, 250, 255 };
        under = sized<UnderDialogCounter>(60, 40, CIwColour { 200, 40, 40, 255 });
        screen->addChild(under);
        screen->addChild(labelSaying("under the dialog"));
        auto content = sized<Container>(140, 50, CIwColour { 240, 240, 240, 255 });
        label = labelSaying("Slicing 0");
        content->addChild(label);
        screen->addModalDialog(content, true);
        framesOver(1000);  // the first layout and its frames
    }

    // Runs the loop as the application does, the clock stepped 2 ms a pass; the frames drawn on
    // screen meanwhile.
    uint64_t framesOver(uint64_t ms)
    {
        const uint64_t before = engine().framesDrawn;
        for (uint64_t t = 0; t < ms; t += 2) {
            engine().runOnce(false);
            fixture.clock.advance(2);
        }
        return engine().framesDrawn - before;
    }

    // One step of the dialog's own picture, as the slicing bar's steps are.
    void stepDialog() { label->setText("Slicing " + std::to_string(++steps)); }

    // The window's back buffer, rows from the bottom.
    std::vector<uint32_t> backBuffer()
    {
        const int w = screen->getWindow()->getWidth(), h = screen->getWindow()->getHeight();
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Prepares a frame as the loop does, over a back buffer filled with a colour no widget uses,
    // so that a pixel the frame leaves alone shows.
    void startFrame()
    {
        SR3D::SetCurrentWindow(screen->getWindow());
        SR3D::SetOrtho();
        glViewport(0, 0, screen->getWindow()->getWidth(), screen->getWindow()->getHeight());
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    EngineFixture fixture;
    std::shared_ptr<Screen> screen;
    std::shared_ptr<UnderDialogCounter> under;
    std::shared_ptr<TextLabel> label;
    int steps { 0 };
};

TEST_F(sui_keptdialog, theDialogsOwnStepsDrawNothingUnderIt)
{
    // The first step keeps the window under the dialog; every step after it draws the dialog
    // alone over that picture.
    stepDialog();
    ASSERT_EQ(framesOver(300), 1u);
    const int drawsKept = under->draws;
    const uint64_t keptBefore = engine().framesOverKeptPicture;
    for (int k = 0; k < 4; ++k) {
        stepDialog();
        EXPECT_EQ(framesOver(300), 1u) << "each step is drawn";
    }
    EXPECT_EQ(under->draws, drawsKept) << "a step of the dialog drew the window under it";
    EXPECT_EQ(engine().framesOverKeptPicture, keptBefore + 4);

    // What makes the window under the dialog draw again: a change there (the picture kept then
    // serves the steps after it), a frame asked for, input.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases {
        { "a widget under the dialog changed", [&] { under->backgroundColor = CIwColour { 40, 200, 40, 255 }; } },
        { "a frame was asked for", [] { engine().requestRedraw(); } },
        { "the pointer moved", [&] { pushMotion(*screen, 5, 5); } },
        { "the window was invalidated", [&] { screen->invalidate(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = under->draws;
        c.change();
        stepDialog();
        EXPECT_EQ(framesOver(300), 1u);
        EXPECT_EQ(under->draws, before + 1) << "the change was not drawn";
        // The frame that drew the change kept that picture: the dialog's next step draws nothing
        // under it.
        stepDialog();
        EXPECT_EQ(framesOver(300), 1u);
        EXPECT_EQ(under->draws, before + 1) << "the picture drawn for the change was not kept";
    }

    // An animation's frame draws the window whole and keeps nothing, so that an animating window
    // pays no read-back at each frame: the step after it draws the window once more, and keeps it.
    const auto kept = [&] { return engine().keptUnderDialogs[screen->windowId()].picture.valid(); };
    ASSERT_TRUE(kept());
    const int beforeAnimation = under->draws;
    engine().forceHighFps(true);
    stepDialog();
    const uint64_t framesBefore = engine().framesDrawn;
    for (int pass = 0; pass < 500 && engine().framesDrawn == framesBefore; ++pass) {
        engine().runOnce(false);
        fixture.clock.advance(2);
    }
    EXPECT_EQ(under->draws, beforeAnimation + 1);
    EXPECT_FALSE(kept()) << "the animation's frame was kept";
    // The frame that follows the animation's last is drawn whole, and kept.
    const int afterAnimation = under->draws + int(framesOver(300));
    EXPECT_EQ(under->draws, afterAnimation);
    EXPECT_TRUE(kept());
    stepDialog();
    EXPECT_EQ(framesOver(300), 1u);
    EXPECT_EQ(under->draws, afterAnimation);

    // A frame read back always draws every widget: its reader wants the picture of now.
    const int beforeRead = under->draws;
    engine().nextFrameTime = 0;
    engine().runOnce(true);
    EXPECT_EQ(under->draws, beforeRead + 1);
}

TEST_F(sui_keptdialog, aChangeInAFewWidgetsDrawsTheirBoxesAgainOverTheKeptPicture)
{
    // A card under the dialog, in a row of the window, as a printer's card or a bed's tile is,
    // with a swatch beside it that draws a colour of its own.
    auto row = sized<Container>(200, 90);
    auto card = sized<Container>(90, 44, CIwColour { 60, 60, 200, 255 });
    auto status = labelSaying("Waiting");
    status->width = 80;
    card->addChild(status);
    auto light = sized<Widget>(12, 12, CIwColour { 240, 200, 0, 255 });
    light->margins.left = 70;
    card->addChild(light);
    row->addChild(card);
    auto swatch = sized<OwnColourSwatch>(30, 20);
    row->addChild(swatch);
    screen->addChildAt(row, 2);  // under the dialog's layer
    // A light dimming, so that the pictures compared show the window under the dialog.
    auto layer = std::dynamic_pointer_cast<Container>(screen->children.back());
    ASSERT_TRUE(layer);
    layer->backgroundColor.a = 96;
    // Blended over the window's own background, as the application's frames are once its first
    // picture or text is drawn.
    screen->backgroundColor = CIwColour { 230, 230, 230, 255 };
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    screen->invalidate();
    stepDialog();
    framesOver(300);
    stepDialog();
    ASSERT_EQ(framesOver(300), 1u);
    ASSERT_GT(engine().framesOverKeptPicture, 0u) << "the dialog's steps do not come from a kept picture";

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases {
        { "a label's text", [&] { status->setText("Slicing"); } },
        { "a widget moved within its card", [&] { light->margins.left = 50; } },
        { "a widget hidden", [&] { light->visibility = Hidden; } },
        { "a widget added", [&] {
             auto mark = sized<Widget>(10, 10, CIwColour { 0, 220, 0, 255 });
             mark->margins.left = 4;
             card->addChild(mark);
         } },
        { "a card grown by a line, moving the widget after it", [&] { card->height += 16; } },
        { "a widget's own colour", [&] { swatch->colour = CIwColour { 200, 90, 20, 255 }; } },
    };
    const int width = screen->getWindow()->getWidth();
    // Each change comes once unannounced (the dialog's step brings the frame) and once with a
    // layout asked for, as a printer's card asks when its text changes.
    for (const bool laidOut : { false, true }) {
        SCOPED_TRACE(laidOut ? "laid out" : "unannounced");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.change();
            // Laid out as the loop would before a frame, so that the comparison below is of the
            // same window.
            screen->layout();
            stepDialog();
            const uint64_t inPart = engine().framesRedrawnInPart;
            startFrame();
            ASSERT_TRUE(engine().drawOverKeptPicture(*screen, false, laidOut));
            EXPECT_EQ(engine().framesRedrawnInPart, inPart + 1) << "the change was not drawn in part";
            const std::vector<uint32_t> drawnInPart = backBuffer();
            startFrame();
            screen->Widget::draw(CIwFVec2(0.0f, 0.0f), 1.0f);
            EXPECT_EQ(pictureDifference(drawnInPart, backBuffer(), size_t(width)), "")
                << "the window drawn in part differs from the window drawn whole";

            // The part drawn again joined the kept picture: the dialog's next step shows the change.
            stepDialog();
            const uint64_t overKept = engine().framesOverKeptPicture;
            startFrame();
            ASSERT_TRUE(engine().drawOverKeptPicture(*screen, false));
            EXPECT_EQ(engine().framesOverKeptPicture, overKept + 1);
            const std::vector<uint32_t> kept = backBuffer();
            startFrame();
            screen->Widget::draw(CIwFVec2(0.0f, 0.0f), 1.0f);
            EXPECT_EQ(pictureDifference(kept, backBuffer(), size_t(width)), "");
        }
        // Back as it was, for the same changes laid out.
        status->setText("Waiting");
        light->margins.left = 70;
        light->visibility = Visible;
        card->children.pop_back();
        card->height -= 16;
        swatch->colour = CIwColour { 20, 160, 160, 255 };
        screen->layout();
        startFrame();
        ASSERT_TRUE(engine().drawOverKeptPicture(*screen, true));
    }
    EXPECT_TRUE(screenshot(*screen, outputDir("sui_keptdialog") + "/card-changed-under-dialog.png"));

    // A layout asked for with nothing under the dialog changed stands for a change no signature
    // holds: the window is drawn whole.
    const int drawsBeforeLayout = under->draws;
    const uint64_t inPartBeforeLayout = engine().framesRedrawnInPart;
    screen->layout();
    startFrame();
    ASSERT_TRUE(engine().drawOverKeptPicture(*screen, false, true));
    EXPECT_EQ(under->draws, drawsBeforeLayout + 1);
    EXPECT_EQ(engine().framesRedrawnInPart, inPartBeforeLayout);

    // A change across most of the window draws it whole, and keeps that picture.
    const uint64_t inPart = engine().framesRedrawnInPart;
    under->width = 200;
    under->height = 150;
    screen->layout();
    startFrame();
    const int drawsBefore = under->draws;
    ASSERT_TRUE(engine().drawOverKeptPicture(*screen, false));
    EXPECT_EQ(engine().framesRedrawnInPart, inPart);
    EXPECT_EQ(under->draws, drawsBefore + 1);
}

TEST_F(sui_keptdialog, theKeptPictureIsThePictureDrawnAgain)
{
    stepDialog();
    framesOver(300);  // the window under the dialog is kept
    stepDialog();
    framesOver(300);

    startFrame();
    const int drawsBefore = under->draws;
    ASSERT_TRUE(engine().drawOverKeptPicture(*screen, false));
    ASSERT_EQ(under->draws, drawsBefore) << "the frame did not come from the kept picture";
    const std::vector<uint32_t> kept = backBuffer();

    startFrame();
    screen->Widget::draw(CIwFVec2(0.0f, 0.0f), 1.0f);
    const std::vector<uint32_t> whole = backBuffer();
    EXPECT_EQ(pictureDifference(kept, whole, size_t(screen->getWindow()->getWidth())), "");

    // The picture as a person sees it, for the test's output.
    EXPECT_TRUE(screenshot(*screen, outputDir("sui_keptdialog") + "/dialog-over-kept-window.png"));
}

}  // namespace
