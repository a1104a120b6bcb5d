// What the 3D view does with pointer buttons, pointer movement, the wheel, the keyboard and its
// context menu: orbit, pan, zoom, click and rubber-band selection, model and handle drags, split
// lines, keyboard moves and duplicates, tab switching and the edit commands.
#include <algorithm>
#include <cmath>

#include "scene/ICanvasScreen.h"
#include "scene/SR3Dcanvas.h"
#include "sui/Engine.h"
#include "sui/Keys.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/TextField.h"

namespace {

constexpr int kLeft = 1;
constexpr int kMiddle = 2;
constexpr int kRight = 4;

// Arrow-key step without the grid snap.
constexpr float kFineStep = 0.5f;

bool isControlKey(int key) { return key == SDLK_LCTRL || key == SDLK_RCTRL; }
bool isShiftKey(int key) { return key == SDLK_LSHIFT || key == SDLK_RSHIFT; }
bool isAltKey(int key) { return key == SDLK_LALT || key == SDLK_RALT; }
bool isCommandKey(int key) { return key == SDLK_LGUI || key == SDLK_RGUI; }

// With Num Lock off the keypad's keys are its arrows and Delete, but they report their places on
// the keypad: they act as the keys they stand for.
int keypadEditingKey(int key, uint16_t mods)
{
    if (mods & KMOD_NUM)
        return key;
    switch (key) {
    case SDLK_KP_4: return SDLK_LEFT;
    case SDLK_KP_6: return SDLK_RIGHT;
    case SDLK_KP_8: return SDLK_UP;
    case SDLK_KP_2: return SDLK_DOWN;
    case SDLK_KP_PERIOD: return SDLK_DELETE;
    default: return key;
    }
}

}  // namespace

// ---- listeners ----

void SR3Dcanvas::touchListener(sui::Event& event)
{
    static_cast<SR3Dcanvas*>(event.data)->onTouch(static_cast<sui::TouchEvent&>(event));
}

void SR3Dcanvas::releaseListener(sui::Event& event)
{
    static_cast<SR3Dcanvas*>(event.data)->onRelease(static_cast<sui::TouchEvent&>(event));
}

void SR3Dcanvas::enterListener(sui::Event& event)
{
    static_cast<SR3Dcanvas*>(event.data)->onTouchIn(static_cast<sui::TouchEvent&>(event));
}

void SR3Dcanvas::leaveListener(sui::Event& event)
{
    static_cast<SR3Dcanvas*>(event.data)->onTouchOut(static_cast<sui::TouchEvent&>(event));
}

void SR3Dcanvas::wheelListener(sui::Event& event)
{
    static_cast<SR3Dcanvas*>(event.data)->onZoom(static_cast<sui::TouchEvent&>(event));
}

void SR3Dcanvas::keyDownListener(sui::Event& event)
{
    static_cast<SR3Dcanvas*>(event.data)->onKeyDown(static_cast<sui::KeyboardEvent&>(event));
}

void SR3Dcanvas::keyUpListener(sui::Event& event)
{
    static_cast<SR3Dcanvas*>(event.data)->onKeyUp(static_cast<sui::KeyboardEvent&>(event));
}

// ---- cursors ----

void SR3Dcanvas::showCursor(int cursor)
{
    if (cursor < 0 || cursor >= CursorCount)
        return;
    shownCursor = cursor;
    if (cursors[size_t(cursor)])
        SDL_SetCursor(cursors[size_t(cursor)]);
}

// ---- pointer ----

bool SR3Dcanvas::onTouch(sui::TouchEvent& event)
{
    pointerPos = CIwFVec2(float(event.x), flipY(event.y));
    if (!current)
        return true;
    SRscene& scene = *current;
    const bool press = event.type == sui::EventCode::Press;
    const bool move = event.type == sui::EventCode::Move;
    const bool widgetDrag = mainScreen && mainScreen->widgetDragInProgress();
    // A widget dragged in from a panel keeps the pointer here.
    if (move && widgetDrag && !scene.placing)
        event.hookPointer();
    // Right button: orbit once the pointer has gone past the threshold.
    if (event.buttons & kRight) {
        if (press && !dragging) {
            // The orbit goes on outside the view.
            event.hookPointer();
            dragAnchor = pointerPos;
            dragging = true;
        } else if (dragging) {
            if (bandActive && splitLineState != SplitNone) {
                if (!controlHeld)
                    lineStart += pointerPos - dragAnchor;
            } else {
                const CIwFVec2 d = pointerPos - dragAnchor;
                if (orbitStarted || std::sqrt(d.x * d.x + d.y * d.y) > kOrbitThreshold) {
                    orbitStarted = true;
                    scene.dragRotate(CIwFVec2(d.x / 100.0f, d.y / 100.0f));
                    dragAnchor = pointerPos;
                }
            }
        }
    }
    // Middle button or Space: pan.
    if ((event.buttons & kMiddle) || spaceHeld) {
        if (press && !dragging) {
            // The pan goes on outside the view, and the release (or double click) comes back here.
            event.hookPointer();
            dragAnchor = pointerPos;
            dragging = true;
            panMode = true;
            showCursor(CursorOpenHand);
        } else if (dragging) {
            scene.panScene(pointerPos - dragAnchor);
            dragAnchor = pointerPos;
        }
        if (spaceHeld)
            return true;
    }
    // Left button.
    if (event.buttons & kLeft) {
        if (commandHeld) {
            // Command orbits from the first pixel.
            if (!dragging) {
                dragAnchor = pointerPos;
                dragging = true;
            }
            const CIwFVec2 d = pointerPos - dragAnchor;
            scene.dragRotate(CIwFVec2(d.x / 100.0f, d.y / 100.0f));
            dragAnchor = pointerPos;
        } else {
            if (widgetDrag)
                event.hookPointer();
            if (!dragging && !scene.placing) {
                if (press) {
                    event.hookPointer();
                    // What lies under the press itself: the last frame may have picked where the
                    // pointer was before it arrived, and a click on a handle would then miss it.
                    pickAt(int(pointerPos.x), int(pointerPos.y));
                    splitLineState = SplitNone;
                    if (scene.tool != SRscene::TOOL_STRETCHING)
                        scene.splitPlane->hide();
                    dragAnchor = lineStart = pointerPos;
                    dragging = true;
                    firstMovePending = true;
                    touchedId = scene.touchStart();
                    if (zHeld) {
                        scene.zoomToSelection();
                        zoomDone = true;
                    }
                }
            } else {
                if (zoomDone) {
                } else if (panMode) {
                    scene.panScene(pointerPos - dragAnchor);
                } else {
                    dragStep(event);
                }
                dragAnchor = pointerPos;
            }
        }
    }
    // The hover cursor.
    if (move && scene.tool == SRscene::TOOL_SELECT && !spaceHeld && !zoomDone) {
        if (scene.editBox.dragHandle != 0) {
            switch (scene.editBox.getEditBoxCursor(scene.viewAngles())) {
            case editBox3D::CURSOR_VERTICAL: showCursor(CursorVertical); break;
            case editBox3D::CURSOR_DIAGONAL_DOWN: showCursor(CursorDiagonalDown); break;
            case editBox3D::CURSOR_HORIZONTAL: showCursor(CursorHorizontal); break;
            case editBox3D::CURSOR_DIAGONAL_UP: showCursor(CursorDiagonalUp); break;
            case editBox3D::CURSOR_ROTATE: showCursor(CursorRotate); break;
            default: break;
            }
        } else if (scene.touchId > 0) {
            showCursor(CursorPointingHand);
        } else {
            showCursor(panMode ? CursorOpenHand : CursorArrow);
        }
    }
    return true;
}

void SR3Dcanvas::dragStep(sui::TouchEvent&)
{
    SRscene& scene = *current;
    // The pointer of this move, not the one the last frame drew with: several moves can come
    // between two frames, and each carries the drag its own way.
    scene.pointer = scene.viewportPointer(int(pointerPos.x), int(pointerPos.y));
    // The movement on the drag plane.
    const CIwFVec3 previous = scene.touchPoint;
    scene.getTouchPoint({ 0, 0, 0 }, controlHeld);
    CIwFVec3 m = scene.touchPoint - previous;
    if (controlHeld) {
        if (bandActive && splitLineState != SplitNone)
            lineStart += pointerPos - dragAnchor;
        else
            m = scene.closestPlane(m);
    }
    const bool still = scene.editHandle == 0 && !scene.draggingModels && !scene.placing && m == CIwFVec3();
    if (!still) {
        if (splitLineState != SplitNone)
            moveSplitLine(scene);
        const int tool = scene.tool;
        // The first move of a press: a stretch drag or a sculpt stroke starts, and the pressed
        // model leaves its connectors.
        if (firstMovePending) {
            if (tool == SRscene::TOOL_STRETCHING)
                scene.stretchGeometry.touchStart();
            if (touchedId >= 0) {
                if (tool == SRscene::TOOL_SCULPT)
                    scene.sculptStart(unsigned(touchedId));
                scene.models.clearAttachedSnaps(size_t(touchedId));
            }
            firstMovePending = false;
        }
        const bool splitTool = tool == SRscene::TOOL_KNIFE || tool == SRscene::TOOL_STRETCH;
        if (tool == SRscene::TOOL_STRETCHING) {
            scene.stretchGeometry.drag(m);
        } else if ((touchedId < 0 && !scene.placing) || splitTool) {
            if (bandActive || scene.printMode) {
                // The band or line follows the pointer in the overlay.
            } else if (scene.dragEditControls(m)) {
                // An edit-box handle takes the drag.
            } else if (splitTool) {
                // A split line over the selection, or one that selects what it crosses.
                toolCursor = cursors[tool == SRscene::TOOL_KNIFE ? CursorKnife : CursorStretch];
                if (toolCursor)
                    SDL_SetCursor(toolCursor);
                beginSplitLine(scene);
                if (touchedId < 0 && scene.editBox.tool == editBox3D::ALIGN)
                    scene.cancelEditTools();
                bandActive = true;
            } else if (tool != SRscene::TOOL_SCULPT && tool != SRscene::TOOL_STRETCHING) {
                scene.models.clearSelections();
                bandActive = true;
            }
        } else if (tool == SRscene::TOOL_SCULPT) {
            scene.sculpt(shiftHeld);
        } else {
            scene.dragSelected(m, altHeld);
        }
    }
    // A model placed from the library starts its drag here.
    if (!dragging) {
        scene.resetTouch(unsigned(std::max(touchedId, 0)));
        updateToolbar(true);
        dragging = true;
    }
    scene.lastTouchPoint = scene.touchPoint;
}

bool SR3Dcanvas::onRelease(sui::TouchEvent& event)
{
    if (!current)
        return true;
    SRscene& scene = *current;
    const bool doubleClick = event.type == sui::EventCode::DoubleClick;
    // A left drag ends where its button was released. The moves before the release may not all
    // have reached the drag: when the release is already queued as they are handled, they carry
    // no button. The release's own place is the last step.
    const CIwFVec2 releasedAt(float(event.x), flipY(event.y));
    if (event.type == sui::EventCode::Release && (event.buttons & kLeft) && dragging && !zoomDone && !panMode
        && !commandHeld && releasedAt != dragAnchor) {
        pointerPos = releasedAt;
        dragStep(event);
        dragAnchor = pointerPos;
    }
    if (!zoomDone && dragging)
        scene.onRelease(touchedId, firstMovePending);
    zoomDone = false;
    dragging = false;
    firstMovePending = false;
    touchedId = -1;
    if (panMode) {
        if (toolCursor)
            SDL_SetCursor(toolCursor);
        else
            showCursor(CursorArrow);
        panMode = false;
    }
    if (doubleClick && (event.buttons & kMiddle)) {
        // Pan and zoom back to the default; the rotation stays.
        scene.tweenSceneTo(scene.viewAngles(), { 0, 0, SRscene::kDefaultDistance }, { 0, 0, 0 }, scene.orthographic,
                           300);
    } else if (doubleClick && (event.buttons & kLeft)) {
        const int text = scene.models.selectedText();
        if (text >= 0 && mainScreen)
            mainScreen->showTextEditDialog(scene.models.models[size_t(text)].text.text);
    }
    if (event.buttons & kRight) {
        if (orbitStarted) {
            orbitStarted = false;
        } else if (!bandActive && !scene.printMode && contextMenu) {
            updateEditMenu(contextMenu, true, true, false);
            contextMenu->setChildEnabled("RemoveBackground", scene.environmentShown);
            contextMenu->show(event.x, event.y);
        }
    }
    if (bandActive) {
        if (splitLineState != SplitNone) {
            // Which button this release lets go of is the event's own: the pointer's live state
            // may already hold the next press (a double click's second press read in the same
            // pass), and the line would then go on into the next drag instead of cutting.
            if (!(event.buttons & kLeft)) {
                // Another button's release: the line goes on.
                dragging = true;
            } else {
                endSplitLine(scene);
            }
        } else {
            // The band's corners in order: smaller x and y first.
            CIwFVec2 a = lineStart, b = pointerPos;
            if (a.x > b.x)
                std::swap(a.x, b.x);
            if (a.y > b.y)
                std::swap(a.y, b.y);
            lineStart = a;
            pointerPos = b;
            scene.selectBox(a, b);
            bandActive = false;
        }
    }
    updateToolbar(true);
    return true;
}

bool SR3Dcanvas::onTouchIn(sui::TouchEvent&)
{
    if (!current)
        return true;
    const int tool = current->tool;
    if (tool == SRscene::TOOL_KNIFE || tool == SRscene::TOOL_STRETCH) {
        toolCursor = cursors[tool == SRscene::TOOL_KNIFE ? CursorKnife : CursorStretch];
        if (toolCursor && !panMode)
            SDL_SetCursor(toolCursor);
    } else {
        toolCursor = nullptr;
    }
    if (booleanPreviewShown) {
        current->popSelectedColours();
        current->editBox.setTool(editBox3D::SELECT);
        booleanPreviewShown = false;
    }
    return true;
}

bool SR3Dcanvas::onTouchOut(sui::TouchEvent&)
{
    if (!panMode)
        showCursor(CursorArrow);
    return true;
}

bool SR3Dcanvas::onZoom(sui::TouchEvent& event)
{
    if (!current)
        return true;
    SRscene& scene = *current;
    const float w = event.value;
    if (scene.tool == SRscene::TOOL_SCULPT && (controlHeld || shiftHeld) && mainScreen) {
        // The wheel sets the sculpt brush instead of zooming.
        const float s = mainScreen->toolbarSliderValue("brushStrengthSlider");
        if (controlHeld) {
            const float r = scene.brushRadius + w;
            if (r > 0.0f && r < 30.0f) {
                scene.brushRadius = r;
                mainScreen->setToolbarSliderValue("brushSizeSlider", 3.333f * r);
                scene.brushStrength = s / (r * r * 30.0f);
            }
        }
        if (shiftHeld) {
            const float s2 = s + w;
            if (s2 > 0.0f && s2 < 100.0f) {
                const float r = scene.brushRadius;
                scene.brushStrength = s2 / (r * r * 30.0f);
                mainScreen->setToolbarSliderValue("brushStrengthSlider", s2);
            }
        }
        return true;
    }
    scene.zoom(w * 20.0f, true, false);
    notifySceneChanged();
    return true;
}

void SR3Dcanvas::DragRotate()
{
    if (!dragging || !current)
        return;
    const CIwFVec2 d = pointerPos - dragAnchor;
    current->dragRotate(CIwFVec2(d.x / 100.0f, d.y / 100.0f));
    dragAnchor = pointerPos;
}

// ---- keys ----

bool SR3Dcanvas::canvasTakesKeys(const sui::KeyboardEvent& event) const
{
    // Keys are the canvas's only while it is shown with a size.
    if (!isDrawn() || size.x <= 0 || size.y <= 0 || !current)
        return false;
    // A key that a widget took, or one typed into a text field, is not a canvas command.
    if (event.level > 100 || event.cancel)
        return false;
    if (dynamic_cast<const sui::TextField*>(event.target))
        return false;
    if (sui::Engine::running()) {
        if (const auto& focus = sui::engine().getKeyboardFocus(); focus && dynamic_cast<sui::TextField*>(focus.get()))
            return false;
        // An open menu or list has the keys it does not use too: an arrow meant for it must not
        // move the models behind it, nor Delete remove them.
        if (sui::engine().popup)
            return false;
    }
    return true;
}

void SR3Dcanvas::moveSelection(CIwFVec3 v, bool mapped)
{
    current->translateUndoSelections(mapped ? current->closestAngle(v) : v, { 0, 0, 0 }, 500.0f);
}

void SR3Dcanvas::duplicateSelection(CIwFVec3 v, bool mapped)
{
    current->duplicateUndo(mapped ? current->closestAngle(v) : v);
}

// A modifier's key-up can go where the view never sees it: to another window that had the
// keyboard, or to a dialog. Every key event carries the modifiers really down, so one the event
// says is up is released here; held on, it would turn arrow moves into duplicates (Command), stop
// them (Alt) or send them upwards (Shift), and make Tab alone change the scene (Control).
void SR3Dcanvas::releaseModifiersUp(uint16_t mods)
{
    for (const uint16_t bits : { uint16_t(KMOD_CTRL), uint16_t(KMOD_SHIFT), uint16_t(KMOD_ALT), uint16_t(KMOD_GUI) })
        if ((mods & bits) == 0)
            releaseModifier(bits);
}

void SR3Dcanvas::releaseModifier(uint16_t bits)
{
    if ((bits & KMOD_CTRL) && controlHeld)
        controlHeld = false;
    if ((bits & KMOD_SHIFT) && shiftHeld) {
        shiftHeld = false;
        current->shiftHeld = false;
        updateSplitPlane();
    }
    if ((bits & KMOD_ALT) && altHeld) {
        altHeld = false;
        updateSplitPlane();
    }
    if ((bits & KMOD_GUI) && commandHeld) {
        commandHeld = false;
        dragging = false;
        firstMovePending = false;
        touchedId = -1;
    }
}

bool SR3Dcanvas::onKeyDown(sui::KeyboardEvent& event)
{
    if (!canvasTakesKeys(event))
        return true;
    releaseModifiersUp(event.modifiers);
    SRscene& scene = *current;
    const uint16_t mods = event.modifiers;
    const int key = keypadEditingKey(event.key, mods);
    const float step = scene.keyGridSnap ? grid.spacing.x : kFineStep;
    // Extents of the selection's box, for duplicates beside the selection.
    const CIwFVec3 extent = scene.editBox.box.max - scene.editBox.box.min;
    // While a stretch is under way only the stretch's own keys, Tab, Space and the grid snap act.
    if (scene.tool == SRscene::TOOL_STRETCHING && stretchKey(key, step))
        return true;
    if (scene.tool == SRscene::TOOL_STRETCHING && key != SDLK_TAB && key != SDLK_SPACE && key != 'g')
        return true;
    if (key == SDLK_TAB && controlHeld && !commandHeld && !(mods & KMOD_ALT) && scenes.size() >= 2) {
        changeCurrentScene((mods & KMOD_SHIFT) ? 1 : 0);
        if (mainScreen)
            mainScreen->selectSceneTab(current->sceneId);
        return true;
    }
    switch (key) {
    case SDLK_BACKSPACE:
    case SDLK_DELETE: scene.deleteSelections(nullptr); return true;
    case SDLK_ESCAPE:
        if (splitLineState != SplitNone) {
            // The line is dropped without a cut.
            splitLineState = SplitNone;
            scene.splitPlane->hide();
            scene.setTool(SRscene::TOOL_SELECT, false);
            bandActive = false;
            dragging = false;
            toolCursor = nullptr;
        }
        scene.cancelEditTools();
        showCursor(CursorArrow);
        return true;
    case SDLK_SPACE: spaceHeld = true; return true;
    case 'g':
        if ((mods & sui::keys::ModMask) == 0)
            scene.keyGridSnap = !scene.keyGridSnap;
        return true;
    case 'k': commandHeld = false; return true;
    case 'z': zHeld = true; return true;
    case SDLK_RIGHT:
    case SDLK_LEFT: {
        const float sign = key == SDLK_RIGHT ? 1.0f : -1.0f;
        if (commandHeld)
            duplicateSelection({ sign * extent.x, 0, 0 }, true);
        else if (!altHeld)
            moveSelection({ sign * step, 0, 0 }, true);
        return true;
    }
    case SDLK_DOWN:
    case SDLK_UP: {
        // Down is towards the viewer on the bed, and downwards with Shift.
        const float sign = key == SDLK_DOWN ? 1.0f : -1.0f;
        if (commandHeld && shiftHeld)
            duplicateSelection({ 0, -sign * extent.y, 0 }, false);
        else if (commandHeld)
            duplicateSelection({ 0, 0, sign * extent.z }, true);
        else if (altHeld)
            return true;
        else if (shiftHeld)
            moveSelection({ 0, -sign * step, 0 }, false);
        else
            moveSelection({ 0, 0, sign * step }, true);
        return true;
    }
    default: break;
    }
    if (isControlKey(key)) {
        controlHeld = true;
    } else if (isShiftKey(key)) {
        shiftHeld = true;
        scene.shiftHeld = true;
        if (!event.repeat)
            updateSplitPlane();
    } else if (isAltKey(key)) {
        altHeld = true;
        if (!event.repeat)
            updateSplitPlane();
    } else if (isCommandKey(key)) {
        commandHeld = true;
    }
    return true;
}

bool SR3Dcanvas::onKeyUp(sui::KeyboardEvent& event)
{
    if (!isDrawn() || size.x <= 0 || size.y <= 0 || !current)
        return true;
    const int key = event.key;
    if (isControlKey(key))
        releaseModifier(KMOD_CTRL);
    else if (isShiftKey(key))
        releaseModifier(KMOD_SHIFT);
    else if (isAltKey(key))
        releaseModifier(KMOD_ALT);
    else if (isCommandKey(key))
        releaseModifier(KMOD_GUI);
    releaseModifiersUp(event.modifiers);
    if (spaceHeld) {
        spaceHeld = false;
        dragging = false;
    }
    zHeld = false;
    updateToolbar(true);
    return true;
}

bool SR3Dcanvas::onContextMenuAction(const std::string& itemId)
{
    if (!current)
        return true;
    SRscene& scene = *current;
    if (itemId == "Undo") {
        scene.undo();
    } else if (itemId == "Redo") {
        scene.redo();
    } else if (itemId == "Cut") {
        scene.deleteSelections(&clipboard);
    } else if (itemId == "Copy") {
        scene.copy(clipboard);
    } else if (itemId == "Paste") {
        scene.paste(clipboard);
    } else if (itemId == "Delete") {
        scene.deleteSelections(nullptr);
    } else if (itemId == "Duplicate") {
        // The clipboard keeps the copy.
        scene.copy(clipboard);
        scene.paste(clipboard);
    } else if (itemId == "Group") {
        scene.group();
    } else if (itemId == "Ungroup") {
        scene.ungroup();
    } else if (itemId == "RemoveBackground") {
        scene.removeEnvironment();
    }
    updateToolbar(true);
    return true;
}
