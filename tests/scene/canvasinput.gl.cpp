// Pointer, wheel, key and context-menu input of the 3D view, pushed through the toolkit's event
// pump as a user's would be: orbit threshold and context menu, Command orbit, model drags and the
// rubber band, arrow-key moves and duplicates, tab switching, text fields keeping their keys, the
// sculpt brush on the wheel and the edit commands of the context menu.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/u3d.h"
#include "graphics/gl.h"

#include "sui/TextField.h"
#include "tests/scene/CanvasTestSupport.h"

namespace {

using canvastest::Host;
using canvastest::kHeight;
using canvastest::kWidth;

// A point on the default view's box of half size 15 at the origin.
constexpr int kBoxX = kWidth / 2;
constexpr int kBoxY = kHeight / 2 - 30;

CIwFVec3 centreOf(const SRscene& s, int index)
{
    const bbox3d& b = s.models.models[size_t(index)].box;
    return (b.min + b.max) * 0.5f;
}

// Where the box stands untouched: on the bed at the origin.
const CIwFVec3 kHome { 0, 15, 0 };

class scene_canvasinput : public ::testing::Test {
protected:
    void SetUp() override
    {
        box = host.addBox({ 15, 15, 15 }, {}, false);
        host.move(kBoxX, kBoxY);
        ASSERT_EQ(host.scene().touchId, 256) << "the box is under the pointer";
        // A click on empty space, which leaves nothing selected.
        host.press(20, 300);
        host.release(20, 300);
    }
    void selectBox()
    {
        host.scene().models.models[size_t(box)].selected = 1;
        host.scene().editBoxSelectSelection(true);
    }
    void drag(int x0, int y0, int x1, int y1, uint8_t button, int steps = 4)
    {
        host.press(x0, y0, button);
        for (int i = 1; i <= steps; ++i)
            host.move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        host.release(x1, y1, button);
    }

    Host host { false };
    int box = 0;
};

TEST_F(scene_canvasinput, rightClickWithinThreePixelsOpensTheMenuFourPixelsOrbit)
{
    const float yaw = host.scene().yaw;
    drag(100, 300, 103, 300, SDL_BUTTON_RIGHT, 1);
    EXPECT_EQ(host.scene().yaw, yaw) << "3 px do not orbit";
    EXPECT_TRUE(sui::engine().popup) << "the context menu opened";
    sui::engine().hidePopup();
    host.frames(2);
    drag(100, 300, 104, 300, SDL_BUTTON_RIGHT, 1);
    EXPECT_NE(host.scene().yaw, yaw) << "4 px orbit";
    EXPECT_FALSE(sui::engine().popup) << "no menu after an orbit";
    EXPECT_FALSE(host.view().orbitStarted);
}

TEST_F(scene_canvasinput, contextMenuEnablesItemsFromTheSelection)
{
    host.view().updateEditMenu(host.menu.get(), true, true, false);
    EXPECT_FALSE(host.menu->isChildEnabled("Copy"));
    EXPECT_FALSE(host.menu->isChildEnabled("Paste"));
    selectBox();
    host.view().clipboard.push_back(host.scene().models.models[0]);
    host.view().updateEditMenu(host.menu.get(), true, true, false);
    EXPECT_TRUE(host.menu->isChildEnabled("Copy"));
    EXPECT_TRUE(host.menu->isChildEnabled("Paste"));
    EXPECT_FALSE(host.menu->isChildEnabled("Group")) << "one model";
    host.scene().printMode = true;
    host.view().updateEditMenu(host.menu.get(), true, true, false);
    EXPECT_FALSE(host.menu->isChildEnabled("Copy"));
    EXPECT_FALSE(host.menu->isChildEnabled("Paste"));
}

TEST_F(scene_canvasinput, commandWithTheLeftButtonOrbitsFromTheFirstPixel)
{
    const float yaw = host.scene().yaw;
    sui::testkit::pushKey(*host.screen, SDLK_LGUI, KMOD_LGUI);
    host.frames(1);
    ASSERT_TRUE(host.view().commandHeld);
    drag(100, 300, 101, 300, SDL_BUTTON_LEFT, 1);
    EXPECT_NE(host.scene().yaw, yaw);
    EXPECT_EQ(centreOf(host.scene(), box), kHome) << "nothing moved";
    sui::testkit::pushKey(*host.screen, SDLK_LGUI, 0, false);
    host.frames(1);
    EXPECT_FALSE(host.view().commandHeld);
}

TEST_F(scene_canvasinput, aLeftDragMovesTheTouchedModelAsOneUndoStep)
{
    // The meshes are in GL buffers after a frame; the drag's frames upload nothing again.
    host.frames(1);
    const uint64_t uploads = SR3DmeshBuffers::uploadCount();
    drag(kBoxX, kBoxY, kBoxX + 60, kBoxY, SDL_BUTTON_LEFT);
    EXPECT_EQ(SR3DmeshBuffers::uploadCount(), uploads) << "a drag moves the model matrix, not the mesh";
    const CIwFVec3 c = centreOf(host.scene(), box);
    EXPECT_GT(c.x, 10.0f);
    EXPECT_NEAR(c.y, 15.0f, 0.01f) << "it stays on the bed";
    EXPECT_TRUE(host.scene().undoHistory.canUndo());
    host.view().onContextMenuAction("Undo");
    EXPECT_NEAR(centreOf(host.scene(), box).x, 0.0f, 0.01f);
    EXPECT_FALSE(host.view().dragging);
    EXPECT_EQ(host.view().touchedId, -1);
}

// On a loaded machine several moves, and even the release, are handled between two frames; a move
// handled after its release reached SDL carries no button. However they interleave, a drag ends
// where the button was released, as a drag drawn frame by frame does.
TEST_F(scene_canvasinput, aDragEndsAtTheReleaseHoweverItsMovesAndFramesInterleave)
{
    constexpr int kSteps = 4;
    constexpr int kToX = kBoxX + 60, kToY = kBoxY + 25;
    auto at = [](int i) { return std::pair { kBoxX + (kToX - kBoxX) * i / kSteps, kBoxY + (kToY - kBoxY) * i / kSteps }; };
    auto pushMoves = [&] {
        for (int i = 1; i <= kSteps; ++i)
            sui::testkit::pushMotion(*host.screen, at(i).first, at(i).second);
    };
    auto pushButton = [&](bool down, int x, int y) {
        sui::testkit::pushButton(host.fixture, *host.screen, down, x, y, SDL_BUTTON_LEFT);
    };
    struct Case {
        const char* name;
        std::function<void()> drag;
    };
    const Case cases[] = {
        { "a frame after every move",
          [&] {
              host.press(kBoxX, kBoxY);
              for (int i = 1; i <= kSteps; ++i)
                  host.move(at(i).first, at(i).second);
              host.release(kToX, kToY);
          } },
        { "all moves in one pass, the release in the next",
          [&] {
              host.press(kBoxX, kBoxY);
              pushMoves();
              host.frames(1);
              EXPECT_GT(centreOf(host.scene(), box).x, 10.0f) << "the moves carry the model before the release";
              host.release(kToX, kToY);
          } },
        { "the moves and the release in one pass",
          [&] {
              host.press(kBoxX, kBoxY);
              pushMoves();
              pushButton(false, kToX, kToY);
              host.frames(1);
          } },
        { "the press, the moves and the release in one pass",
          [&] {
              host.move(kBoxX, kBoxY);
              pushButton(true, kBoxX, kBoxY);
              pushMoves();
              pushButton(false, kToX, kToY);
              host.frames(1);
          } },
        { "no move at all before the release",
          [&] {
              host.press(kBoxX, kBoxY);
              host.release(kToX, kToY);
          } },
    };
    std::optional<CIwFVec3> reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CIwFVec3 start = centreOf(host.scene(), box);
        ASSERT_NEAR(start.x, kHome.x, 0.01f);
        ASSERT_NEAR(start.z, kHome.z, 0.01f);
        c.drag();
        host.frames(2);
        const CIwFVec3 end = centreOf(host.scene(), box);
        EXPECT_FALSE(host.view().dragging);
        EXPECT_TRUE(host.scene().models.models[size_t(box)].selected) << "a drag takes the model";
        if (!reference) {
            reference = end;
            ASSERT_GT(end.x, 10.0f) << "the drag moved the box to the right";
            ASSERT_GT(end.z, 5.0f) << "and towards the viewer";
        } else {
            EXPECT_NEAR(end.x, reference->x, 0.01f);
            EXPECT_NEAR(end.y, reference->y, 0.01f);
            EXPECT_NEAR(end.z, reference->z, 0.01f);
        }
        // The drag is one undo step, whatever its steps were.
        host.view().onContextMenuAction("Undo");
        host.frames(1);
    }
}

// Where a model stands: its bounds in the scene and its matrix.
struct Placement {
    CIwFVec3 min, max;
    CIwFMat matrix;
};

Placement placementOf(const SR3DsceneModel& model) { return { model.box.min, model.box.max, model.modelMatrix }; }

bool samePlacement(const Placement& a, const Placement& b, float tolerance)
{
    auto near = [tolerance](float p, float q) { return std::fabs(p - q) <= tolerance * (1.0f + std::fabs(q)); };
    for (int i = 0; i < 3; ++i) {
        if (!near(a.min[i], b.min[i]) || !near(a.max[i], b.max[i]) || !near(a.matrix.t[i], b.matrix.t[i]))
            return false;
        for (int j = 0; j < 3; ++j)
            if (!near(a.matrix.m[i][j], b.matrix.m[i][j]))
                return false;
    }
    return true;
}

// Where a handle of the selected box is picked, near the point p of the scene: a window pixel
// (origin top left), or nothing when no pixel nearby picks it.
std::optional<std::pair<int, int>> handlePixel(Host& host, CIwFVec3 p, uint32_t handle)
{
    SRscene& s = host.scene();
    const CIwFVec2 c = u3d::point3Dto2D(p, SRscene::kReferenceDistance, s.viewMatrix, false);
    const int x0 = kWidth / 2 + int(std::lround(c.x)), y0 = kHeight / 2 + int(std::lround(c.y));
    // Rings of pixels around the point, nearest first.
    for (int r = 0; r <= 30; ++r)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != r)
                    continue;
                if (s.touch(x0 + dx, y0 + dy) == int(handle))
                    return std::pair { x0 + dx, kHeight - (y0 + dy) };
            }
    return std::nullopt;
}

// On a loaded machine several moves, and the release too, are handled between two frames. A handle
// follows each move's own pointer, so its drag ends where the button was released however they
// interleave: the same end as when every move has its frame.
TEST_F(scene_canvasinput, aHandleDragEndsAtTheReleaseHoweverItsMovesAndFramesInterleave)
{
    constexpr int kSteps = 4;
    struct Handle {
        const char* name;
        uint32_t id;
        CIwFVec3 near;  // the handle's place on the box of half size 15 on the bed
        int dx, dy;     // the drag, in window pixels
    };
    const Handle handles[] = {
        { "a side square", editBox3D::SIDE_MAX_X, { 15, 0, 0 }, 45, 0 },
        { "a corner square", editBox3D::SCALE_MAX_MAX, { 15, 0, 15 }, 30, 20 },
        { "the height square", editBox3D::HEIGHT, { 0, 30, 0 }, 0, -40 },
        { "the lift arrow", editBox3D::LIFT, { 0, 36, 0 }, 0, -35 },
        { "the turning arrow", editBox3D::ROTATE_Y, { 17, 0, 0 }, 0, 40 },
    };
    struct Interleaving {
        const char* name;
        std::function<void(int, int, int, int)> drag;
    };
    auto pushMoves = [&](int x, int y, int dx, int dy) {
        for (int i = 1; i <= kSteps; ++i)
            sui::testkit::pushMotion(*host.screen, x + dx * i / kSteps, y + dy * i / kSteps);
    };
    auto pushButton = [&](bool down, int x, int y) {
        sui::testkit::pushButton(host.fixture, *host.screen, down, x, y, SDL_BUTTON_LEFT);
    };
    const Interleaving interleavings[] = {
        { "a frame after every move",
          [&](int x, int y, int dx, int dy) {
              host.press(x, y);
              for (int i = 1; i <= kSteps; ++i)
                  host.move(x + dx * i / kSteps, y + dy * i / kSteps);
              host.release(x + dx, y + dy);
          } },
        { "all moves in one pass, the release in the next",
          [&](int x, int y, int dx, int dy) {
              host.press(x, y);
              pushMoves(x, y, dx, dy);
              host.frames(1);
              host.release(x + dx, y + dy);
          } },
        { "the moves and the release in one pass",
          [&](int x, int y, int dx, int dy) {
              host.press(x, y);
              pushMoves(x, y, dx, dy);
              pushButton(false, x + dx, y + dy);
              host.frames(1);
          } },
        { "the press, the moves and the release in one pass",
          [&](int x, int y, int dx, int dy) {
              host.move(x, y);
              pushButton(true, x, y);
              pushMoves(x, y, dx, dy);
              pushButton(false, x + dx, y + dy);
              host.frames(1);
          } },
        { "no move at all before the release",
          [&](int x, int y, int dx, int dy) {
              host.press(x, y);
              host.release(x + dx, y + dy);
          } },
    };
    const SR3DsceneModel& model = host.scene().models.models[size_t(box)];
    const Placement home = placementOf(model);
    for (const Handle& handle : handles) {
        SCOPED_TRACE(handle.name);
        std::optional<Placement> reference;
        for (const Interleaving& interleaving : interleavings) {
            SCOPED_TRACE(interleaving.name);
            selectBox();
            host.frames(2);
            ASSERT_TRUE(samePlacement(placementOf(model), home, 1e-3f)) << "the box stands untouched";
            const auto at = handlePixel(host, handle.near, handle.id);
            ASSERT_TRUE(at) << "the handle is on screen";
            host.move(at->first, at->second);
            ASSERT_EQ(host.scene().touchId, int(handle.id));
            interleaving.drag(at->first, at->second, handle.dx, handle.dy);
            host.frames(2);
            EXPECT_FALSE(host.view().dragging);
            EXPECT_EQ(host.scene().editHandle, 0);
            const Placement end = placementOf(model);
            if (!reference) {
                reference = end;
                EXPECT_FALSE(samePlacement(end, home, 1e-2f)) << "the drag changed the box";
                if (handle.id == editBox3D::SIDE_MAX_X) {
                    // The side ends under the release, as far as the square was from its pixel.
                    const CIwFMat& v = host.scene().viewMatrix;
                    const float k = SRscene::kReferenceDistance;
                    const CIwFVec2 side = u3d::point3Dto2D({ end.max.x, 0, 0 }, k, v, false);
                    const CIwFVec2 was = u3d::point3Dto2D({ home.max.x, 0, 0 }, k, v, false);
                    EXPECT_NEAR(side.x - was.x, float(handle.dx), 2.0f);
                }
                if (handle.id == editBox3D::LIFT) {
                    EXPECT_GT(end.min.y, 5.0f) << "lifted off the bed";
                }
            } else {
                EXPECT_TRUE(samePlacement(end, *reference, 1e-2f))
                    << "ends at " << end.min.x << " " << end.min.y << " " << end.min.z << " / " << end.max.x << " "
                    << end.max.y << " " << end.max.z << "; the frame-by-frame drag at " << reference->min.x << " "
                    << reference->min.y << " " << reference->min.z << " / " << reference->max.x << " "
                    << reference->max.y << " " << reference->max.z;
            }
            // The drag is one undo step, however many steps it took.
            host.view().onContextMenuAction("Undo");
            host.frames(1);
        }
    }
}

TEST_F(scene_canvasinput, aRubberBandSelectsWhatItEncloses)
{
    host.addBox({ 5, 5, 5 }, { 50, 0, 0 }, false);
    drag(20, 20, kWidth - 80, kHeight - 40, SDL_BUTTON_LEFT);
    EXPECT_TRUE(host.scene().models.models[size_t(box)].selected);
    EXPECT_FALSE(host.scene().models.models[1].selected);
    EXPECT_FALSE(host.view().bandActive);
}

TEST_F(scene_canvasinput, arrowKeysMoveByTheGridStepOrHalfAUnit)
{
    selectBox();
    // The default view looks down -z: screen right is +x.
    host.key(SDLK_RIGHT);
    EXPECT_NEAR(centreOf(host.scene(), box).x, 5.0f, 1e-4f);
    host.key('g');
    EXPECT_FALSE(host.scene().keyGridSnap);
    host.key(SDLK_RIGHT);
    EXPECT_NEAR(centreOf(host.scene(), box).x, 5.5f, 1e-4f);
    host.key(SDLK_DOWN);
    EXPECT_NEAR(centreOf(host.scene(), box).z, 0.5f, 1e-4f) << "down is towards the viewer";
    // A modifier in the mask keeps "g" from toggling the snap.
    host.key('g', KMOD_LGUI);
    EXPECT_FALSE(host.scene().keyGridSnap);
    // Each move is its own undo step.
    host.view().onContextMenuAction("Undo");
    EXPECT_NEAR(centreOf(host.scene(), box).z, 0.0f, 1e-4f);
}

TEST_F(scene_canvasinput, keysWhileAMenuIsOpenLeaveTheSceneAlone)
{
    selectBox();
    host.press(100, 300, SDL_BUTTON_RIGHT);
    host.release(100, 300, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(sui::engine().popup) << "the context menu opened";
    for (SDL_Keycode key : { SDLK_RIGHT, SDLK_LEFT, SDLK_DELETE, SDLK_BACKSPACE, SDLK_g }) {
        host.key(key);
        if (!sui::engine().popup)
            break;
    }
    EXPECT_EQ(centreOf(host.scene(), box), kHome) << "the model stays where it was";
    EXPECT_FALSE(host.scene().models.models[size_t(box)].deleted);
    EXPECT_TRUE(host.scene().keyGridSnap);
    sui::engine().hidePopup();
    host.frames(2);
    host.key(SDLK_RIGHT);
    EXPECT_NEAR(centreOf(host.scene(), box).x, 5.0f, 1e-4f) << "with the menu closed the arrow moves it";
}

TEST_F(scene_canvasinput, keypadArrowsMoveAsTheArrowsDoWithNumLockOff)
{
    struct Case {
        SDL_Keycode key;
        uint16_t mod;
        CIwFVec3 move;
    };
    // The default view looks down -z: screen right is +x and down is towards the viewer.
    const Case cases[] = {
        { SDLK_KP_6, 0, { 5, 0, 0 } },
        { SDLK_KP_4, 0, { -5, 0, 0 } },
        { SDLK_KP_2, 0, { 0, 0, 5 } },
        { SDLK_KP_8, 0, { 0, 0, -5 } },
        { SDLK_KP_6, KMOD_NUM, { 0, 0, 0 } },  // a digit
        { SDLK_KP_8, KMOD_NUM, { 0, 0, 0 } },
    };
    selectBox();
    for (const Case& c : cases) {
        const CIwFVec3 before = centreOf(host.scene(), box);
        host.key(c.key, c.mod);
        const CIwFVec3 moved = centreOf(host.scene(), box) - before;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(moved[axis], c.move[axis], 1e-4f) << "key " << c.key << " mod " << c.mod << " axis " << axis;
    }
}

TEST_F(scene_canvasinput, deleteKeysRemoveTheSelection)
{
    struct Case {
        SDL_Keycode key;
        uint16_t mod;
        bool deletes;
    };
    const Case cases[] = {
        { SDLK_DELETE, 0, true },
        { SDLK_BACKSPACE, 0, true },
        { SDLK_KP_PERIOD, 0, true },  // the keypad's Delete, Num Lock off
        { SDLK_KP_PERIOD, KMOD_NUM, false },  // the keypad's decimal point
        { SDLK_PERIOD, 0, false },
    };
    for (const Case& c : cases) {
        const int model = host.addBox({ 5, 5, 5 }, { 40, 0, 0 }, true);
        host.key(c.key, c.mod);
        const bool gone = host.scene().models.models.size() <= size_t(model)
                          || host.scene().models.models[size_t(model)].deleted;
        EXPECT_EQ(gone, c.deletes) << "key " << c.key << " mod " << c.mod;
        host.scene().models.clearSelections();
    }
}

TEST_F(scene_canvasinput, commandArrowsDuplicateBesideAndAbove)
{
    selectBox();
    sui::testkit::pushKey(*host.screen, SDLK_LGUI, KMOD_LGUI);
    host.frames(1);
    host.key(SDLK_RIGHT, KMOD_LGUI);
    ASSERT_EQ(host.scene().models.models.size(), 2u);
    EXPECT_NEAR(centreOf(host.scene(), 1).x, 30.0f, 1e-3f) << "beside: offset by the width";
    sui::testkit::pushKey(*host.screen, SDLK_LSHIFT, KMOD_LGUI | KMOD_LSHIFT);
    host.frames(1);
    host.key(SDLK_UP, KMOD_LGUI | KMOD_LSHIFT);
    ASSERT_EQ(host.scene().models.models.size(), 3u);
    EXPECT_NEAR(centreOf(host.scene(), 2).y, 45.0f, 1e-3f) << "above: offset by the height";
    EXPECT_NEAR(centreOf(host.scene(), 2).x, 30.0f, 1e-3f);
}

TEST_F(scene_canvasinput, aModifierReleasedOutOfTheViewsSightIsNotHeldAnyLonger)
{
    // The modifier goes down in the view, but its key-up goes elsewhere (another window had the
    // keyboard, a dialog took it). The next key says no modifier is down: Up then moves the
    // selection away from the viewer, as it does without modifiers, instead of duplicating
    // (Command), doing nothing (Alt) or moving it upwards (Shift).
    struct Case {
        SDL_Keycode modifier;
        uint16_t bit;
    };
    const Case cases[] = {
        { SDLK_LCTRL, KMOD_LCTRL },
        { SDLK_RSHIFT, KMOD_RSHIFT },
        { SDLK_LALT, KMOD_LALT },
        { SDLK_LGUI, KMOD_LGUI },
    };
    selectBox();
    float z = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.modifier));
        sui::testkit::pushKey(*host.screen, c.modifier, c.bit);
        host.frames(1);
        host.key(SDLK_UP);
        z -= 5.0f;
        EXPECT_EQ(host.scene().models.models.size(), 1u) << "nothing was duplicated";
        EXPECT_NEAR(centreOf(host.scene(), box).z, z, 1e-4f);
        EXPECT_NEAR(centreOf(host.scene(), box).y, kHome.y, 1e-4f) << "it stays on the bed";
        EXPECT_FALSE(host.view().controlHeld || host.view().shiftHeld || host.view().altHeld || host.view().commandHeld);
    }
}

TEST_F(scene_canvasinput, keysTypedIntoATextFieldStayThere)
{
    selectBox();
    auto field = std::make_shared<sui::TextField>();
    field->width = 100;
    field->height = 20;
    field->visibility = sui::Overlapping;
    host.screen->addChild(field);
    host.frames(2);
    sui::engine().setKeyboardFocus(field);
    host.screen->focusWidget = field;
    host.key(SDLK_BACKSPACE);
    host.key(SDLK_RIGHT);
    host.key('g');
    EXPECT_FALSE(host.scene().models.models[size_t(box)].deleted) << "Backspace edits the field";
    EXPECT_EQ(centreOf(host.scene(), box), kHome);
    EXPECT_TRUE(host.scene().keyGridSnap);
    // Without the focus the same keys reach the view.
    sui::engine().setKeyboardFocus(nullptr);
    host.screen->focusWidget = nullptr;
    host.key('g');
    EXPECT_FALSE(host.scene().keyGridSnap);
    host.key(SDLK_DELETE);
    EXPECT_TRUE(host.scene().models.models[size_t(box)].deleted);
}

TEST_F(scene_canvasinput, controlTabStepsThroughTheScenesAndSelectsTheTab)
{
    host.view().newTab();
    host.view().newTab();
    host.view().setScene(0);
    sui::testkit::pushKey(*host.screen, SDLK_LCTRL, KMOD_LCTRL);
    host.frames(1);
    host.key(SDLK_TAB, KMOD_LCTRL);
    EXPECT_EQ(host.scene().sceneId, 1);
    host.key(SDLK_TAB, KMOD_LCTRL | KMOD_LSHIFT);
    host.key(SDLK_TAB, KMOD_LCTRL | KMOD_LSHIFT);
    EXPECT_EQ(host.scene().sceneId, 2) << "wraps before the first";
    EXPECT_EQ(host.selectedTabs, (std::vector<int16_t> { 1, 0, 2 }));
}

TEST_F(scene_canvasinput, theWheelZoomsOrSetsTheSculptBrush)
{
    const float distance = host.scene().cameraDistance;
    sui::testkit::pushWheel(*host.screen, 1);
    host.frames(1);
    EXPECT_NE(host.scene().cameraDistance, distance);
    EXPECT_GT(host.sceneChanges, 0);
    // Sculpting with Control: the radius within (0, 30), the size slider 3.333 times it.
    host.scene().tool = SRscene::TOOL_SCULPT;
    host.scene().brushRadius = 28.5f;
    host.sliders["brushStrengthSlider"] = 50.0f;
    host.view().controlHeld = true;
    sui::testkit::pushWheel(*host.screen, 1);
    host.frames(1);
    EXPECT_FLOAT_EQ(host.scene().brushRadius, 29.5f);
    EXPECT_NEAR(host.sliders["brushSizeSlider"], 3.333f * 29.5f, 1e-3f);
    EXPECT_FLOAT_EQ(host.scene().brushStrength, 50.0f / (29.5f * 29.5f * 30.0f));
    sui::testkit::pushWheel(*host.screen, 1);
    host.frames(1);
    EXPECT_FLOAT_EQ(host.scene().brushRadius, 29.5f) << "30 is out of range";
    // Shift: the strength within (0, 100).
    host.view().controlHeld = false;
    host.view().shiftHeld = true;
    sui::testkit::pushWheel(*host.screen, -1);
    host.frames(1);
    EXPECT_FLOAT_EQ(host.sliders["brushStrengthSlider"], 49.0f);
}

TEST_F(scene_canvasinput, middleDoubleClickResetsPanAndZoomButNotTheRotation)
{
    host.scene().cameraDistance = -350.0f;
    host.scene().pan = CIwFVec3(10, 0, 5);
    host.scene().yaw = 0.5f;
    host.press(100, 300, SDL_BUTTON_MIDDLE, 1);
    host.release(100, 300, SDL_BUTTON_MIDDLE, 1);
    host.press(100, 300, SDL_BUTTON_MIDDLE, 2);
    host.release(100, 300, SDL_BUTTON_MIDDLE, 2);
    EXPECT_NE(host.scene().tweenState, 0);
    EXPECT_EQ(host.scene().tweenEnd - host.scene().tweenStart, 300u);
    host.frames(30);
    EXPECT_NEAR(host.scene().cameraDistance, -200.0f, 1e-3f);
    EXPECT_NEAR(host.scene().pan.x, 0.0f, 1e-3f);
    EXPECT_NEAR(host.scene().yaw, 0.5f, 1e-3f);
}

TEST_F(scene_canvasinput, duplicateFromTheMenuRefillsTheClipboard)
{
    host.addBox({ 5, 5, 5 }, { 40, 0, 0 }, false);
    host.scene().models.models[1].selected = 1;
    host.view().onContextMenuAction("Copy");
    ASSERT_EQ(host.view().clipboard.size(), 1u);
    host.scene().models.clearSelections();
    selectBox();
    host.view().onContextMenuAction("Duplicate");
    ASSERT_EQ(host.view().clipboard.size(), 1u);
    const bbox3d& copied = host.view().clipboard[0].box;
    EXPECT_NEAR(copied.max.x - copied.min.x, 30.0f, 1e-3f) << "the copy of the big box, not the small one";
    EXPECT_EQ(host.scene().models.models.size(), 3u);
    host.view().onContextMenuAction("NoSuchItem");
    EXPECT_EQ(host.scene().models.models.size(), 3u);
}


// The align tool's nine buttons on the edit box, clicked as a user clicks them, the pointer
// arriving and pressing at once (no frame drawn between): each moves the selected models as
// Object > Align does, and the selection stays.
TEST(scene_canvasinput_align, alignButtonsOnTheEditBoxAlignAsTheMenuDoes)
{
    // The view with its orientation cube, which draws its picking faces in a rectangle of its own.
    Host host;
    SRscene& scene = host.scene();
    host.addBox({ 15, 15, 15 }, {}, true);
    host.addBox({ 5, 5, 5 }, { 40, 0, 25 }, true);
    // A first click on empty space, away from the cube, arms the gestures.
    host.press(kWidth - 20, 20);
    host.release(kWidth - 20, 20);
    scene.models.setSelections(true);
    scene.editBoxSelectSelection(true);
    // The left tool bar's align button: the align tool with the box's align buttons.
    scene.tool = SRscene::TOOL_ALIGN;
    scene.editBox.tool = editBox3D::ALIGN;
    scene.editBox.selectedCount = scene.models.getSelectedCount();
    host.frames(2);

    // The picking pass as the view draws it, read whole.
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene.touch(1, 1);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const auto idAt = [&](int gx, int gy) {
        if (gx < 0 || gy < 0 || gx >= kWidth || gy >= kHeight)
            return -1;
        const uint8_t* p = &pixels[(size_t(gy) * kWidth + size_t(gx)) * 4];
        return int(p[0] | (p[1] << 8) | (p[2] << 16));
    };
    // A window point well inside the button: every pixel within 2 of it is the button's.
    const auto buttonAt = [&](int id, int& x, int& y) {
        for (int gy = 0; gy < kHeight; ++gy)
            for (int gx = 0; gx < kWidth; ++gx) {
                bool inside = true;
                for (int dy = -2; dy <= 2 && inside; ++dy)
                    for (int dx = -2; dx <= 2 && inside; ++dx)
                        inside = idAt(gx + dx, gy + dy) == id;
                if (inside) {
                    x = gx;
                    y = kHeight - 1 - gy;  // window rows run top down
                    return true;
                }
            }
        return false;
    };

    const std::vector<CIwFVec3> home { centreOf(scene, 0), centreOf(scene, 1) };
    for (int id = 26; id <= 34; ++id) {
        SCOPED_TRACE(id);
        int x = 0, y = 0;
        ASSERT_TRUE(buttonAt(id, x, y)) << "every button can be reached";
        const int axis = (id - 26) / 3, mode = (id - 26) % 3;
        const bbox3d all = scene.models.getBBoxSelection();
        // The pointer rests elsewhere, then arrives and clicks before the next frame.
        host.move(kWidth - 10, 10);
        sui::testkit::pushMotion(*host.screen, x, y);
        sui::testkit::pushButton(host.fixture, *host.screen, true, x, y);
        sui::testkit::pushButton(host.fixture, *host.screen, false, x, y);
        host.frames(1);
        EXPECT_TRUE(scene.models.models[0].selected && scene.models.models[1].selected) << "the selection stays";
        for (int i = 0; i < 2; ++i) {
            const bbox3d& b = scene.models.models[size_t(i)].box;
            const float off = mode == 0 ? b.min[axis] - all.min[axis]
                              : mode == 2 ? b.max[axis] - all.max[axis]
                                          : b.centre()[axis] - all.centre()[axis];
            EXPECT_NEAR(off, 0.0f, 1e-3f) << "model " << i;
        }
        // The click is one undo step, as the menu's align is.
        scene.undo();
        EXPECT_NEAR((centreOf(scene, 0) - home[0]).GetLength(), 0.0f, 1e-3f);
        EXPECT_NEAR((centreOf(scene, 1) - home[1]).GetLength(), 0.0f, 1e-3f);
        scene.models.setSelections(true);
        scene.editBoxSelectSelection(false);
    }
}

}  // namespace

TEST(scene_canvasinput_fresh, aFreshCubeStaysSelectedOnAClickAndMovesOnTheFirstDrag)
{
    // A new scene whose first gestures are on the cube just added from the shapes.
    Host host { false };
    SRscene& scene = host.scene();
    ASSERT_TRUE(scene.addPrimitive("cubeButton"));
    const size_t cube = scene.models.models.size() - 1;
    const int x = kWidth / 2, y = kHeight / 2 - 10;
    host.move(x, y);
    ASSERT_EQ(scene.touchId, int(256 + cube)) << "the cube is under the pointer";
    const size_t undoSteps = scene.undoHistory.records.size();

    host.press(x, y);
    host.release(x, y);
    EXPECT_TRUE(scene.models.models[cube].selected) << "a click on the selected cube keeps it selected";

    // The handles drawn on its faces are part of it for a click.
    int handleY = -1;
    for (int hy = kHeight / 2 - 90; hy < kHeight / 2 + 30 && handleY < 0; hy += 2) {
        host.move(x, hy);
        if (scene.onSelectionHandle())
            handleY = hy;
    }
    ASSERT_GE(handleY, 0) << "a handle stands on the cube's middle line";
    host.press(x, handleY);
    host.release(x, handleY);
    EXPECT_TRUE(scene.models.models[cube].selected) << "a click on a handle keeps the cube selected";
    host.move(x, y);

    host.press(x, y);
    for (int i = 1; i <= 4; ++i)
        host.move(x + 10 * i, y);
    host.release(x + 40, y);
    const bbox3d& box = scene.models.models[cube].box;
    EXPECT_GT((box.min.x + box.max.x) / 2, 5.0f) << "the drag moved the cube";
    EXPECT_TRUE(scene.models.models[cube].selected);
    EXPECT_EQ(scene.undoHistory.records.size(), undoSteps + 1) << "the drag is one undo step";
    EXPECT_TRUE(sui::testkit::screenshot(*host.screen, sui::testkit::outputDir("scene") + "/canvasinput_fresh_cube_dragged.png"));
}
