// The 3D view in a window of its own under the off-screen driver: the frame (bed, models, picking),
// scenes and tabs, closing scenes and their meshes, the save questions and the autosave timer.
// The frame is saved for a person to look at (<build>/test-output/scene/).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "graphics/DrawRecorder.h"
#include "scene/SceneAutosaver.h"
#include "tests/scene/CanvasTestSupport.h"

namespace {

using canvastest::Host;
using canvastest::kHeight;
using canvastest::kWidth;

// Answers of the save questions as the alert sink numbers the buttons of "Yes", "No", "Cancel".
constexpr int kYes = 0;
constexpr int kNo = 1;
constexpr int kCancel = 2;

std::string outputPng(const std::string& name)
{
    const std::string folder = sui::testkit::outputDir("scene");
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

bool near(uint8_t a, int b, int tolerance = 40) { return std::abs(int(a) - b) <= tolerance; }

TEST(scene_canvas, hostWindowDrawsBedAndModelsInTheStyleColours)
{
    Host host(false);
    host.addBox({ 15, 15, 15 });
    host.move(kWidth / 2, kHeight / 2 + 20);
    host.frames(3);
    const std::string png = outputPng("canvas_frame.png");
    ASSERT_TRUE(sui::testkit::screenshot(*host.screen, png));
    // The model is sky blue where it is lit most; the picking pass found it under the pointer.
    const uint32_t centre = sui::testkit::pixelAt(*host.screen, kWidth / 2, kHeight / 2 + 20);
    const uint8_t r = centre & 0xff, g = (centre >> 8) & 0xff, b = (centre >> 16) & 0xff;
    EXPECT_GT(b, r + 60) << std::hex << centre;
    EXPECT_GT(g, r) << std::hex << centre;
    EXPECT_EQ(host.scene().touchId, 256);
    // The bed's lines are teal: some pixel of the lower half is clearly green-blue over red.
    int teal = 0;
    for (int y = kHeight / 2 + 60; y < kHeight - 10; y += 2)
        for (int x = 20; x < kWidth - 20; x += 2) {
            const uint32_t p = sui::testkit::pixelAt(*host.screen, x, y);
            const uint8_t pr = p & 0xff, pg = (p >> 8) & 0xff, pb = (p >> 16) & 0xff;
            if (near(pr, 22, 60) && near(pg, 124, 60) && near(pb, 140, 60) && pb > pr + 50)
                ++teal;
        }
    EXPECT_GT(teal, 20);
    // The scene took the view's colours for new models.
    EXPECT_EQ(host.scene().createColour, 0xfffca01fu);
    EXPECT_EQ(host.scene().lineColour, 0xff8c7c16u);
}

// The view shares its window with bars and panels drawn before it in the same frame: neither the
// picking pass nor the visible frame clears outside the view's own rectangle.
TEST(scene_canvas, framesClearOnlyTheViewsRectangle)
{
    Host host(false);
    host.screen->backgroundColor = CIwColour { 200, 40, 30, 255 };
    host.view().width = float(kWidth / 2);
    host.view().widthUnit = sui::Unit::Px;
    host.screen->invalidate();
    host.move(kWidth / 4, kHeight / 2);
    host.frames(3);
    ASSERT_TRUE(sui::testkit::screenshot(*host.screen, outputPng("canvas_beside_panel.png")));
    const uint32_t beside = sui::testkit::pixelAt(*host.screen, kWidth * 3 / 4, kHeight / 2);
    EXPECT_EQ(beside & 0xffffff, 0x1e28c8u) << std::hex << beside;
    const uint32_t inside = sui::testkit::pixelAt(*host.screen, 4, 4);
    EXPECT_EQ(inside & 0xffffff, 0xf7f5f4u) << std::hex << inside;
}

TEST(scene_canvas, noPickingWhileModelsAreDragged)
{
    Host host(false);
    host.addBox({ 15, 15, 15 });
    host.move(kWidth / 2, kHeight / 2 + 20);
    ASSERT_EQ(host.scene().touchId, 256);
    host.scene().draggingModels = true;
    host.move(10, 10);
    ASSERT_TRUE(host.scene().draggingModels);
    EXPECT_EQ(host.scene().touchId, 256) << "the drag keeps what it picked";
    host.scene().draggingModels = false;
    // The release that ends a drag brings a frame, as any input does.
    sui::engine().requestRedraw();
    host.frames(1);
    EXPECT_EQ(host.scene().touchId, 0);
}

// A frame picks only when something under the pointer may have changed: the pointer moved, the
// models changed or the view did. A still view draws its lit pass alone. A sentinel left in the
// touch id shows whether the frame picked.
TEST(scene_canvas, picksOnlyWhenThePointerOrWhatLiesUnderItChanged)
{
    Host host(false);
    host.addBox({ 15, 15, 15 });
    host.move(kWidth / 2, kHeight / 2 + 20);
    ASSERT_EQ(host.scene().touchId, 256);
    constexpr int kUnpicked = 99999;
    const struct {
        const char* name;
        std::function<void()> change;
        int touchId;  // what the frame leaves; kUnpicked when it did not pick
    } cases[] = {
        { "nothing changed", [] {}, kUnpicked },
        { "the pointer moved", [&] { sui::testkit::pushMotion(*host.screen, kWidth / 2 + 3, kHeight / 2 + 20); }, 256 },
        { "the view turned", [&] { host.scene().yaw += 0.1f; }, 256 },
        { "nothing changed again", [] {}, kUnpicked },
        { "the model under the pointer went",
          [&] {
              host.scene().models.models[0].selected = 1;
              host.scene().deleteSelections(nullptr);
          },
          0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.scene().touchId = kUnpicked;
        const uint64_t framesBefore = sui::engine().framesDrawn;
        c.change();
        sui::engine().requestRedraw();
        host.frames(5);
        ASSERT_GT(sui::engine().framesDrawn, framesBefore) << "a frame was drawn";
        EXPECT_EQ(host.scene().touchId, c.touchId);
    }
}

// Every pixel of the last screenshot, row by row.
std::vector<uint32_t> picture(sui::Screen& screen)
{
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back(sui::testkit::pixelAt(screen, x, y));
    return pixels;
}

// The 3D draws of a screenshot's frame: the scene's bed and grid are drawn in space, the window's
// widgets on the screen.
size_t sceneDrawsOfFrame(Host& host, const std::string& png, std::vector<uint32_t>& pixels)
{
    gfx::ScopedDrawRecording recording;
    EXPECT_TRUE(sui::testkit::screenshot(*host.screen, outputPng(png)));
    pixels = picture(*host.screen);
    const std::vector<gfx::RecordedDraw> draws = recording.take();
    return size_t(std::count_if(draws.begin(), draws.end(), [](const gfx::RecordedDraw& d) {
        return d.origin == gfx::RecordedDraw::Origin::SR3D && !d.screenSpace;
    }));
}

// A glide whose time has all passed by its next frame (a frame that came late on a busy machine)
// ends in that frame, and the frame shows the models from where the glide ends: the view asks
// for no frame after it, so what it drew is what stays on the screen.
TEST(scene_canvas, theFrameThatEndsAGlideShowsTheCameraItEndsAt)
{
    Host host(false);
    host.addBox({ 15, 15, 15 }, { -30, 0, 0 });
    ASSERT_TRUE(sui::testkit::runUntil(host.fixture, [&] { return host.scene().tweenState == 0; }));
    host.frames(5);
    SRscene& scene = host.scene();
    scene.rotateScene(3, false);
    ASSERT_NE(scene.tweenState, 0);
    host.fixture.clock.advance(1000);
    std::vector<uint32_t> ending, after;
    sceneDrawsOfFrame(host, "canvas_glide_end.png", ending);
    EXPECT_EQ(scene.tweenState, 0) << "the glide outlasted its time";
    EXPECT_FALSE(sui::engine().frameWanted()) << "the view asks for another frame";
    sceneDrawsOfFrame(host, "canvas_glide_after.png", after);
    EXPECT_EQ(sui::testkit::pictureDifference(ending, after, kWidth), "") << "the glide's last frame shows another camera";
}

// Behind a dialog the window shows the view's picture as it was instead of drawing the scene
// again at every frame of the dialog, and the picture shown is pixel for pixel the frame it was
// taken from (the window samples four times a pixel and keeps alpha). A turn of the view behind
// the dialog is drawn, and kept in its turn. Both kinds of dialog: one that waits for its answer,
// and a dialog layer of the view's own window (the slicing bar's kind).
TEST(scene_canvas, keepsItsPictureBehindADialogUntilTheViewChanges)
{
    for (const bool waitsForAnswer : { true, false }) {
        SCOPED_TRACE(waitsForAnswer ? "a dialog that waits for its answer" : "a dialog layer of the window");
        const std::string kind = waitsForAnswer ? "modal" : "layer";
        Host host(false);
        host.addBox({ 15, 15, 15 });
        ASSERT_TRUE(sui::testkit::runUntil(host.fixture, [&] { return host.scene().tweenState == 0; }));
        host.frames(5);
        std::vector<uint32_t> before, first, behind, turned, turnedBehind;
        EXPECT_GT(sceneDrawsOfFrame(host, "canvas_" + kind + "_before.png", before), 0u);
        size_t firstDraws = 0, behindDraws = 0, turnedDraws = 0, turnedBehindDraws = 0;
        // The dialog's first frame draws the scene and keeps it; the next shows what it kept; a
        // turn is drawn and kept again.
        auto dialogFrames = [&] {
            firstDraws = sceneDrawsOfFrame(host, "canvas_" + kind + "_first.png", first);
            behindDraws = sceneDrawsOfFrame(host, "canvas_" + kind + "_behind.png", behind);
            host.scene().yaw += 0.05f;
            turnedDraws = sceneDrawsOfFrame(host, "canvas_" + kind + "_turned.png", turned);
            turnedBehindDraws = sceneDrawsOfFrame(host, "canvas_" + kind + "_turned_behind.png", turnedBehind);
        };
        if (waitsForAnswer) {
            sui::engine().runModal([&] { return dialogFrames(), true; }, host.screen, host.screen);
        } else {
            // An empty layer without dimming: the window's picture stays the view's.
            host.screen->addModalDialog(std::make_shared<sui::Container>(), false);
            dialogFrames();
            host.screen->closeCurrentDialog();
        }
        EXPECT_GT(firstDraws, 0u);
        EXPECT_EQ(behindDraws, 0u) << "the scene was drawn again behind the dialog";
        EXPECT_GT(turnedDraws, 0u) << "the view turned behind the dialog, and its picture stayed";
        EXPECT_EQ(turnedBehindDraws, 0u);
        EXPECT_EQ(sui::testkit::pictureDifference(first, before, kWidth), "");
        EXPECT_EQ(sui::testkit::pictureDifference(behind, before, kWidth), "") << "the kept picture is not the frame it was taken from";
        EXPECT_NE(sui::testkit::pictureDifference(turned, before, kWidth), "");
        EXPECT_EQ(sui::testkit::pictureDifference(turnedBehind, turned, kWidth), "");
        // Once the dialog is gone the scene is drawn again, as it was shown behind it.
        std::vector<uint32_t> after;
        EXPECT_GT(sceneDrawsOfFrame(host, "canvas_" + kind + "_after.png", after), 0u);
        EXPECT_EQ(sui::testkit::pictureDifference(after, turned, kWidth), "");
    }
}

// Behind a dialog the kept picture gives way to every change of what the view draws, by whatever
// road it came: the picture behind the dialog is pixel for pixel the one the view draws once the
// dialog has gone. Among them the road of a file read at start-up, which adds its model without
// telling the view, and changes that leave the camera and the number of models as they were.
TEST(scene_canvas, theKeptPictureGivesWayToEveryChangeOfWhatTheViewDraws)
{
    Host host(false);
    host.addBox({ 15, 15, 15 }, { -30, 0, 0 });
    ASSERT_TRUE(sui::testkit::runUntil(host.fixture, [&] { return host.scene().tweenState == 0; }));
    host.frames(5);
    SRscene& scene = host.scene();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "a model read on the start-up road",
          [&] {
              const unsigned first = unsigned(scene.pool->meshList.size());
              scene.pool->appendMesh(SR3Dshapes::cuboid({ 0, 10, 0 }, { 10, 10, 10 }, 1, scene.createColour, false));
              std::vector<snapPoint> none;
              scene.importModelsToScene(scene.pool, first, first + 1, none, 0, 0, 1.0f, false, false, true, false,
                                        true);
          } },
        { "a model recoloured", [&] { scene.models.models[0].material.ambient = scene.models.models[0].material.diffuse = 0xff2020d0; } },
        { "a model moved", [&] { scene.models.models[0].Translate({ 0, 0, 25 }); } },
        { "a mesh changed in place",
          [&] { scene.pool->meshList[size_t(scene.models.models[0].meshIndex)].translateVerts({ 0, 12, 0 }); } },
        { "the selection", [&] { scene.models.clearSelections(); } },
        { "the view's colour", [&] { host.view().backgroundColor = CIwColour { 200, 230, 200, 255 }; } },
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "canvas_kept_" + std::to_string(round++);
        std::vector<uint32_t> before, kept, behind, after;
        sui::engine().runModal(
            [&] {
                sceneDrawsOfFrame(host, name + "_first.png", before);
                EXPECT_EQ(sceneDrawsOfFrame(host, name + "_kept.png", kept), 0u) << "no picture was kept";
                c.change();
                sceneDrawsOfFrame(host, name + "_behind.png", behind);
                return true;
            },
            host.screen, host.screen);
        sceneDrawsOfFrame(host, name + "_after.png", after);
        EXPECT_NE(sui::testkit::pictureDifference(after, before, kWidth), "") << "the change does not show at all";
        EXPECT_EQ(sui::testkit::pictureDifference(behind, after, kWidth), "") << "behind the dialog the view showed what it kept";
    }
}

// A view drawn in part behind a dialog (the window drawn again around a small change under the
// dialog, clipped to it) keeps no picture of that frame: outside the clip the window shows the
// picture kept before, not the view as it is now.
TEST(scene_canvas, aViewDrawnInPartKeepsNoPictureOfThatFrame)
{
    Host host(false);
    host.addBox({ 15, 15, 15 });
    ASSERT_TRUE(sui::testkit::runUntil(host.fixture, [&] { return host.scene().tweenState == 0; }));
    host.frames(5);
    std::vector<uint32_t> first, next, after;
    size_t nextDraws = 0;
    sui::engine().runModal(
        [&] {
            sceneDrawsOfFrame(host, "canvas_part_first.png", first);
            host.scene().yaw += 0.05f;
            // The window's left half alone, drawn again over the frame before.
            SR3D::SetCurrentWindow(host.screen->getWindow());
            sui::Engine::setClippingRegion(0, 0, kWidth / 2, kHeight);
            host.screen->Widget::draw(CIwFVec2(0.0f, 0.0f), 1.0f);
            sui::Engine::clearClippingRegion();
            nextDraws = sceneDrawsOfFrame(host, "canvas_part_next.png", next);
            return true;
        },
        host.screen, host.screen);
    EXPECT_GT(nextDraws, 0u) << "the view kept the picture of a frame drawn in part";
    sceneDrawsOfFrame(host, "canvas_part_after.png", after);
    EXPECT_EQ(sui::testkit::pictureDifference(next, after, kWidth), "");
}

TEST(scene_canvas, scenesAndTabs)
{
    Host host(false);
    ASSERT_EQ(host.view().sceneList().size(), 1u);
    EXPECT_EQ(host.tabs, (std::vector<uint16_t> { 0 }));
    host.view().newTab();
    EXPECT_EQ(host.scene().sceneId, 1);
    EXPECT_EQ(host.tabs, (std::vector<uint16_t> { 0, 1 }));
    EXPECT_FALSE(host.scene().environmentShown);
    // A scene without an id gets the next one; one with its own id still advances the counter.
    auto unnamed = std::make_unique<SRscene>(-2, &host, host.view().handleShapes);
    host.view().addScene(std::move(unnamed));
    EXPECT_EQ(host.scene().sceneId, 2);
    host.view().createScene(7);
    EXPECT_EQ(host.scene().sceneId, 7);
    EXPECT_EQ(host.view().nextSceneId, 4);
    EXPECT_EQ(host.scene().grid, &host.view().grid);
    EXPECT_EQ(host.scene().pool, &meshes);
    // Stepping wraps at both ends.
    EXPECT_TRUE(host.view().changeCurrentScene(0));
    EXPECT_EQ(host.scene().sceneId, 0);
    EXPECT_TRUE(host.view().changeCurrentScene(1));
    EXPECT_EQ(host.scene().sceneId, 7);
    host.view().setScene(1);
    EXPECT_EQ(host.scene().sceneId, 1);
    host.view().setScene(42);
    EXPECT_EQ(host.scene().sceneId, 1) << "an unknown id changes nothing";
}

TEST(scene_canvas, closingASceneResetsOnlyTheMeshesNoOtherSceneUses)
{
    Host host(false);
    SRscene* a = host.view().currentScene();
    host.addBox({ 5, 5, 5 }, { -20, 0, 0 }, false, a);
    host.addBox({ 5, 5, 5 }, { 20, 0, 0 }, false, a);
    host.view().newTab();
    SRscene* b = host.view().currentScene();
    // B shows A's first mesh too, as a model pasted from A would.
    SR3DsceneModel shared(0, &meshes);
    b->models.append(shared);
    host.addBox({ 5, 5, 5 }, {}, false, b);
    ASSERT_EQ(meshes.meshList.size(), 3u);
    ASSERT_TRUE(host.view().removeScene(0));
    EXPECT_FALSE(meshes.meshList[0].verts.empty()) << "still used by B";
    EXPECT_TRUE(meshes.meshList[1].verts.empty()) << "only A used it";
    EXPECT_FALSE(meshes.meshList[2].verts.empty());
    EXPECT_EQ(meshes.meshList.size(), 3u) << "the pool never shrinks";
    EXPECT_EQ(host.view().currentScene(), b);
    EXPECT_FALSE(host.view().removeScene(0)) << "unknown id";
}

TEST(scene_canvas, cancellingTheSaveQuestionKeepsTheScene)
{
    gfx::ScopedAlertScript script;
    Host host(false);
    host.view().newTab();
    SRscene* b = host.view().currentScene();
    b->undoHistory.setChanged(true);
    gfx::AlertSink::takeRecords();
    gfx::AlertSink::pushAnswer(kCancel);
    EXPECT_FALSE(host.view().removeScene(1));
    EXPECT_EQ(host.view().sceneList().size(), 2u);
    EXPECT_EQ(host.view().currentScene(), b);
    const auto records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, "Host");
    // "Yes" saves through the main screen; a failed save keeps the scene as well.
    host.saveSucceeds = false;
    gfx::AlertSink::pushAnswer(kYes);
    EXPECT_FALSE(host.view().removeScene(1));
    EXPECT_EQ(host.saved, (std::vector<int16_t> { 1 }));
    host.saveSucceeds = true;
    gfx::AlertSink::pushAnswer(kYes);
    EXPECT_TRUE(host.view().removeScene(1));
}

TEST(scene_canvas, aQuestionThatCannotBeShownCancels)
{
    gfx::ScopedAlertScript script;
    Host host(false);
    // Scenes saved before: a never-saved scene without models has nothing to lose and is not asked about.
    host.scene().storageKind = SRscene::STORAGE_DISK;
    host.scene().undoHistory.setChanged(true);
    host.view().newTab();
    host.scene().storageKind = SRscene::STORAGE_DISK;
    host.scene().undoHistory.setChanged(true);
    // Neither the review question nor a scene's own question may answer "go on" when no box
    // could be shown: a quit would then throw the changes away.
    gfx::AlertSink::pushAnswer(-1);
    EXPECT_FALSE(host.view().interactiveSaveAll());
    gfx::AlertSink::pushAnswer(-1);
    EXPECT_FALSE(host.view().interactiveSave(&host.scene()));
    gfx::AlertSink::pushAnswer(-1);
    EXPECT_FALSE(host.view().removeScene(1));
    EXPECT_EQ(host.view().sceneList().size(), 2u);
}

TEST(scene_canvas, reviewQuestionOnlyWithMoreThanOneChangedScene)
{
    gfx::ScopedAlertScript script;
    Host host(false);
    const std::string langFile = sui::testkit::outputDir("scene") + "/canvas-lang.txt";
    std::ofstream(langFile) << "key\ten\nreviewWin\tYou have %1 designs with unsaved changes. Review them?\n"
                            << "uiSaveChangesWin\tSave the changes to \"%1\"?\n";
    sui::engine().lang = std::make_unique<Lang>(langFile, "en");
    host.view().newTab();
    host.view().newTab();
    // Scenes saved before: a never-saved scene without models has nothing to lose and is not asked about.
    for (const auto& s : host.view().sceneList())
        s->storageKind = SRscene::STORAGE_DISK;
    host.view().sceneList()[1]->undoHistory.setChanged(true);
    gfx::AlertSink::takeRecords();
    gfx::AlertSink::pushAnswer(kNo);
    EXPECT_TRUE(host.view().interactiveSaveAll());
    auto records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u) << "one changed scene: its own question only";
    EXPECT_EQ(records[0].message.rfind("Save the changes to", 0), 0u) << records[0].message;
    // Three changed scenes: the review question names 3, and "No" quits without another question.
    for (const auto& s : host.view().sceneList())
        s->undoHistory.setChanged(true);
    gfx::AlertSink::pushAnswer(kNo);
    EXPECT_TRUE(host.view().interactiveSaveAll());
    records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "You have 3 designs with unsaved changes. Review them?");
    EXPECT_TRUE(host.saved.empty());
    // "Yes" asks for each changed scene in order; a Cancel there stops the rest.
    gfx::AlertSink::pushAnswer(kYes);
    gfx::AlertSink::pushAnswer(kYes);
    gfx::AlertSink::pushAnswer(kCancel);
    EXPECT_FALSE(host.view().interactiveSaveAll());
    EXPECT_EQ(host.saved, (std::vector<int16_t> { 0 }));
    EXPECT_EQ(gfx::AlertSink::takeRecords().size(), 3u);
}

TEST(scene_canvas, swapEditorTakesAnIdNoOpenSceneHas)
{
    Host host(false);
    host.view().newTab();
    host.view().newTab();
    ASSERT_TRUE(host.view().removeScene(1));
    // Two scenes are open, with ids 0 and 2: the new one must not be a second 2.
    host.view().setScene(0);
    host.addBox({ 5, 5, 5 }, {}, true);
    host.addBox({ 5, 5, 5 }, { 20, 0, 0 }, false);
    host.view().swapEditor();
    SRscene& objectScene = host.scene();
    EXPECT_EQ(objectScene.sceneId, 3);
    std::set<int16_t> ids;
    for (const auto& s : host.view().sceneList())
        ids.insert(s->sceneId);
    EXPECT_EQ(ids.size(), host.view().sceneList().size());
    ASSERT_EQ(objectScene.models.models.size(), 1u);
    EXPECT_EQ(objectScene.models.models[0].tabRef, 3);
    EXPECT_FALSE(objectScene.models.models[0].selected);
    EXPECT_EQ(host.calls.back(), "setObjectMode");
    EXPECT_EQ(host.tabs.back(), 3);
}

TEST(scene_canvas, autosaveWaitsWhileTheButtonIsHeldAtMost301Times)
{
    Host host(false);
    const std::filesystem::path folder = std::filesystem::path(sui::testkit::outputDir("scene")) / "autosave-data";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    host.dataFolder = folder.string();
    host.tabNames = { "Bracket" };
    host.addBox({ 5, 5, 5 });
    host.scene().undoHistory.setChanged(true);
    const auto autosaves = [&] {
        // The copies are written on the autosave worker: count once its writes have ended.
        if (SceneAutosaver* writer = host.view().autosaveWriter())
            writer->finish();
        size_t n = 0;
        if (std::filesystem::exists(folder / "autosaves"))
            for (const auto& entry : std::filesystem::directory_iterator(folder / "autosaves"))
                n += entry.path().filename().string().find("Bracket") != std::string::npos;
        return n;
    };
    // The timer falls due after five minutes while the left button is held.
    host.press(20, 20);
    sui::TimerEvent due;
    for (int i = 0; i < SR3Dcanvas::kAutosaveMaxRetries; ++i) {
        ASSERT_TRUE(sui::engine().highFps);
        host.view().onFiveMinutesHavePassed(due);
        ASSERT_EQ(autosaves(), 0u) << "postponement " << i + 1;
    }
    EXPECT_EQ(host.view().autosaveRetries, 301);
    host.view().onFiveMinutesHavePassed(due);
    EXPECT_EQ(autosaves(), 1u) << "after 301 postponements it runs anyway";
    EXPECT_EQ(host.view().autosaveRetries, 0);
    host.release(20, 20);
    // Through the real timer: one round of five minutes of (fake) time saves again, a scene in
    // the middle of a stretch is left for the next round.
    std::filesystem::remove_all(folder / "autosaves");
    host.scene().autosavePath.clear();
    host.scene().tool = SRscene::TOOL_STRETCHING;
    host.view().autosaveChangedScenes();
    EXPECT_EQ(autosaves(), 0u);
    host.scene().tool = SRscene::TOOL_SELECT;
    sui::testkit::runFor(host.fixture, SR3Dcanvas::kAutosavePeriodMs + 2000, 20000);
    EXPECT_EQ(autosaves(), 1u);
}

TEST(scene_canvas, colourPropertiesReachTheGridAndNewScenes)
{
    Host host(false);
    auto other = std::make_shared<SR3Dcanvas>();
    other->gridColour = { 1, 2, 3, 4 };
    other->gridDivColour = { 5, 6, 7, 255 };
    other->createColour = { 9, 10, 11, 255 };
    host.view().copyStyleFrom(other.get());
    EXPECT_EQ(host.view().grid.gridColour, 0x04030201u);
    EXPECT_EQ(host.view().grid.divColour, 0xff070605u);
    host.view().newTab();
    EXPECT_EQ(host.scene().createColour, 0xff0b0a09u);
}

}  // namespace
