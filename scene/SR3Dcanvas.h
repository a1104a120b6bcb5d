#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/CIwFVec2.h"
#include "graphics/CIwColour.h"
#include "graphics/KeptPicture.h"
#include "graphics/SRautoshape.h"
#include "model/SR3DsceneModel.h"
#include "scene/SRscene.h"
#include "scene/grid3d.h"
#include "sui/Event.h"
#include "sui/OwnTurnStep.h"
#include "sui/Widget.h"

class ICanvasScreen;
class SceneAutosaver;
class SR3Dmesh;
class gizmo;

namespace sui {
class PopupMenu;
class PopupMenuItem;
}  // namespace sui

// A colour cursor from a picture stored as text lines; null when it cannot be made.
SDL_Cursor* cursorFromPicture(const char* const* lines);

// The 3D view of the main screen. It owns every open scene document (one per tab of the scene tab
// bar), the print-bed grid, axis gizmo and marker sphere that all scenes share, the edit-handle
// shapes, the clipboard of copied models and the mouse cursors. Each frame it runs the picking
// pass of the current scene, then draws it with an overlay for rubber bands and split lines. It
// creates, switches and closes scenes, asks before a changed scene is closed and autosaves
// changed scenes every five minutes. Pointer, wheel, key and context-menu input drive the current
// scene. Created by the UI loader under the class name "SR3Dcanvas"; main thread only.
class SR3Dcanvas : public sui::Widget {
public:
    // Cursors, in the order the constructor makes them.
    enum Cursor : int {
        CursorArrow = 0,
        CursorOpenHand,
        CursorPointingHand,
        CursorVertical,
        CursorHorizontal,
        CursorRotate,
        CursorDiagonalDown,  // top-left to bottom-right
        CursorDiagonalUp,    // top-right to bottom-left
        CursorKnife,
        CursorStretch,
        CursorCount
    };
    // What a split line does (Split-line state).
    enum SplitLine : uint8_t { SplitNone = 0, SplitSelection = 1, SplitCrossing = 2 };

    static constexpr uint64_t kAutosavePeriodMs = 300000;
    // The period between autosaves: kAutosavePeriodMs, or the milliseconds that the environment
    // variable T3D_AUTOSAVE_PERIOD_MS gives, so automated runs see an autosave without waiting
    // five minutes. The application never sets it; a value that is not a positive number is
    // ignored.
    static uint64_t autosavePeriodMs();
    static constexpr uint64_t kAutosaveRetryMs = 1000;
    static constexpr int kAutosaveMaxRetries = 301;
    // A right-button drag orbits once it has gone further than this (pixels).
    static constexpr float kOrbitThreshold = 3.0f;

    using TabCallback = void (*)(void* data, uint16_t sceneId);
    using ToolbarCallback = void (*)(void* data, bool full);

    SR3Dcanvas();
    ~SR3Dcanvas() override;
    SR3Dcanvas(const SR3Dcanvas&) = delete;
    SR3Dcanvas& operator=(const SR3Dcanvas&) = delete;

    // Registers "SR3Dcanvas" and "OrientationCube" with the UI loader's class registry.
    static void registerWidgetClasses();

    // Creates grid, gizmo, sphere and the first scene; takes the context menu; listens to keys and
    // menu choices; arms the autosave timer.
    void init(ICanvasScreen* mainScreen);
    void newGrid(unsigned int shape, CIwFVec3 origin, CIwFVec3 size);

    // ---- scenes and tabs ----
    // Adds the scene (a new empty one for null) as the new current scene with its tab.
    void newTab(std::unique_ptr<SRscene> scene = nullptr);
    // Makes a scene with that id and adds it without a tab.
    SRscene* createScene(uint16_t id);
    // Appends the scene, makes it current and wires the shared objects; a negative id is replaced
    // by the next scene id.
    void addScene(std::unique_ptr<SRscene> scene);
    void addSceneTab();
    void setScene(uint16_t id);
    // Steps the current scene through the list (previous for non-zero), wrapping; false with
    // fewer than two scenes.
    bool changeCurrentScene(int previous);
    // Closes a scene after asking to save it; false when unknown or when the user cancels.
    bool removeScene(uint16_t id);
    // Asks whether to save one changed scene; false when the user cancels (or the question cannot
    // be shown).
    bool interactiveSave(SRscene* scene);
    // Asks for every changed scene, with a review question first when more than one is changed;
    // false stops a quit or a close.
    bool interactiveSaveAll();
    // Copies of the selected models become a new scene in object mode.
    void swapEditor(unsigned int unused = 0);
    // The smallest id no open scene uses, from the next scene id on.
    int16_t nextFreeSceneId() const;

    SRscene* currentScene() const { return current; }
    const std::vector<std::unique_ptr<SRscene>>& sceneList() const { return scenes; }
    // The picking pass under a window point (origin top left), for a widget over the view whose
    // press acts on what lies under it: the last frame picked where the pointer was then, and a
    // press that comes with the move to it (or a touch, which has no hover) would act on that.
    void pickUnder(int x, int y) { pickAt(x, int(flipY(y))); }
    SRscene* findScene(int16_t id) const;

    // ---- frame ----
    void render(const CIwFVec2& unused = {});
    void draw() override;
    void drawChildren(const CIwFVec2&) override {}
    void update() override;
    void addToSignature(sui::PictureSignature& signature) const override;
    // The scene's models, bed and edit state as the view draws them.
    void addContentToSignature(sui::PictureSignature& signature) const override;
    // The box round the current scene's models as the view last showed them: a question asked
    // over the window sits clear of them where there is room.
    bool workShown(CIwFVec2& topLeft, CIwFVec2& bottomRight) const override;
    bool readProperties(sui::SuiReader& reader) override;
    void copyStyleFrom(sui::Widget* source) override;

    void updateToolbar(bool full);
    // Enables the items of an edit menu from the selection and undo state.
    void updateEditMenu(sui::PopupMenu* menu, bool editItems, bool groupItems, bool selectionItems);
    void setobjectTabToolbarCB(TabCallback fn, void* data);
    void setdynamicToolbarCB(ToolbarCallback fn, void* data);
    // The autosave step, on the canvas's timer.
    bool onFiveMinutesHavePassed(sui::Event& event);
    // Autosaves now: every changed scene under its tab's display name. A scene in the middle of a
    // stretch is skipped (its preview is not the document); it is saved at the next round.
    void autosaveChangedScenes();
    // Notes which scenes hold changes the user made, as they are now: the scenes of tabs whose
    // undo history is changed. A later keepChangedScenesForRecovery keeps those alone, so that what
    // an unfinished import adds after the request to end (the file the user never saw in its
    // tab) is not offered as the user's design at the next start.
    void noteScenesToKeep();
    // Writes the autosave of every changed scene of a tab now (of the noted ones, once noted) and
    // keeps those files past a normal exit, so the next start offers them for recovery (a quit
    // that could not ask whether to save). `why` ("system": the desktop ended the run; "quit": a
    // quit request came while a question waited) is noted with them, for the words the next
    // start offers them with. The smallest designs are written first, on a worker of their own,
    // so a big copy under way cannot starve them; waits for the writes up to `waitMs`. The log
    // says of each design what was done: kept, kept as its earlier copy, or not kept. A write
    // still running then is not waited for (the copy written before it stays whole).
    void keepChangedScenesForRecovery(const std::string& why = "quit", uint64_t waitMs = UINT64_MAX);
    // Whether the scene was given a tab: a scene made to read a file into has none until the
    // reading ended.
    bool hasTab(int16_t sceneId) const { return tabbedScenes.count(sceneId) != 0; }
    // The writer of the autosaves (on a worker); null before the first autosave.
    SceneAutosaver* autosaveWriter() const { return autosaver.get(); }

    // ---- input ----
    bool onTouch(sui::TouchEvent& event);
    bool onRelease(sui::TouchEvent& event);
    bool onTouchIn(sui::TouchEvent& event);
    bool onTouchOut(sui::TouchEvent& event);
    bool onZoom(sui::TouchEvent& event);
    bool onKeyDown(sui::KeyboardEvent& event);
    bool onKeyUp(sui::KeyboardEvent& event);
    bool onContextMenuAction(const std::string& itemId);
    // The split-plane preview of the line being drawn: shown while Shift or Alt is held.
    void updateSplitPlane();
    // One orbit step from the drag anchor to the pointer.
    void DragRotate();
    void showCursor(int cursor);

    // ---- fields ----
    CIwFVec2 pointerPos;  // window pixels, origin bottom left
    CIwFVec2 dragAnchor;
    bool dragging = false;
    bool firstMovePending = false;
    int touchedId = -1;
    bool bandActive = false;
    CIwFVec2 lineStart;
    bool booleanPreviewShown = false;
    grid3d grid;
    SRautoshape handleShapes;
    std::shared_ptr<gizmo> axisGizmo;
    std::shared_ptr<SR3Dmesh> markerSphere;
    TabCallback tabCallback = nullptr;
    void* tabCallbackData = nullptr;
    ToolbarCallback toolbarCallback = nullptr;
    void* toolbarCallbackData = nullptr;
    // The look of the bed and of new models when the UI file gives no colours: the style guide's
    // teal bed lines and sky-blue models.
    CIwColour gridColour { 22, 124, 140, 96 };
    CIwColour gridDivColour { 22, 124, 140, 255 };
    CIwColour gridRimColour { 22, 124, 140, 255 };
    CIwColour gridBrimColour { 22, 124, 140, 128 };
    CIwColour createColour { 31, 160, 252, 255 };
    CIwColour lineColour { 22, 124, 140, 255 };
    // The selection's outline and arrows, and the edge that sets the arrows apart from what lies
    // behind them.
    CIwColour handleColour { 0x1F, 0x23, 0x28, 255 };
    CIwColour handleEdgeColour { 0, 0, 0, 0 };
    std::vector<SR3DsceneModel> clipboard;
    bool panMode = false;
    std::array<SDL_Cursor*, CursorCount> cursors {};
    SDL_Cursor* toolCursor = nullptr;  // not owned
    int shownCursor = CursorArrow;
    std::vector<std::unique_ptr<SRscene>> scenes;
    SRscene* current = nullptr;
    int16_t nextSceneId = 0;
    ICanvasScreen* mainScreen = nullptr;
    sui::PopupMenu* contextMenu = nullptr;
    bool shiftHeld = false;
    bool controlHeld = false;
    bool altHeld = false;
    bool commandHeld = false;
    bool spaceHeld = false;
    bool zHeld = false;
    bool orbitStarted = false;
    bool zoomDone = false;
    uint8_t splitLineState = SplitNone;
    int autosaveRetries = 0;

private:
    // What the last picking pass saw: the pointer's place and the view's picture signature. A
    // frame picks again only when one of them changed or the models did, so a still view draws
    // its lit pass alone.
    struct PickedAt {
        int x = -1;
        int y = -1;
        uint64_t view = 0;
        const SRscene* scene = nullptr;
    };
    PickedAt picked;
    // The view's picture signature, as the engine sees it.
    uint64_t viewSignature() const;
    // Picks at the pointer for a frame when something under it may have changed.
    void pickForFrame(int x, int y);

    // The view's picture kept while a dialog waits over the window: the frames of the dialog
    // (its progress, its buttons) show it as it was instead of drawing the models again, which
    // for a large scene would take the processors a slicing engine or a save needs. Taken again
    // when the view, its rectangle or its models change meanwhile; let go when the dialog ends.
    struct KeptFrame {
        KeptPicture picture;
        uint64_t view = 0;
        const SRscene* scene = nullptr;
        uint64_t drawn = 0;  // what the scene was drawn from (`drawnSignature`)
    };
    KeptFrame kept;
    // What the current scene's picture is drawn from besides the camera: its models and bed as
    // they are now, and the view's own colours.
    uint64_t drawnSignature() const;
    // Whether the kept picture still shows the view as it would be drawn now.
    bool keptFrameCurrent() const;
    void keepFrame();
    void wireScene(SRscene& scene);
    void callTabCallback();
    void armAutosave(uint64_t ms);
    void notifySceneChanged();
    // Pointer y in the windowing layer's top-left origin turned to bottom-left.
    float flipY(int y) const;
    void dragStep(sui::TouchEvent& event);
    // The picking pass at a pointer position (origin bottom left): what lies under it, a model,
    // a handle or a cube face, becomes the scene's touch id. Skipped while models or a handle are
    // dragged.
    void pickAt(int x, int y);
    void moveSelection(CIwFVec3 v, bool mapped);
    void duplicateSelection(CIwFVec3 v, bool mapped);
    bool canvasTakesKeys(const sui::KeyboardEvent& event) const;
    // Lets go of the held modifiers among bits (KMOD_CTRL, KMOD_SHIFT, KMOD_ALT, KMOD_GUI).
    void releaseModifier(uint16_t bits);
    void releaseModifiersUp(uint16_t modifiers);
    // Knife and stretch lines: the start over the selection (or crossing models), each move, and
    // the release that cuts.
    void beginSplitLine(SRscene& scene);
    void moveSplitLine(SRscene& scene);
    void endSplitLine(SRscene& scene);
    // A key of a running stretch: apply, discard, or step the distance; false for other keys.
    bool stretchKey(int key, float step);
    void createCursors();

    static void touchListener(sui::Event& event);
    static void releaseListener(sui::Event& event);
    static void enterListener(sui::Event& event);
    static void leaveListener(sui::Event& event);
    static void wheelListener(sui::Event& event);
    static void keyDownListener(sui::Event& event);
    static void keyUpListener(sui::Event& event);
    static void timerListener(sui::Event& event);
    static void menuListener(sui::EventTemplate<sui::PopupMenuItem>& event);

    // Made at the first autosave; its worker ends with the canvas.
    std::unique_ptr<SceneAutosaver> autosaver;
    // Watches a round of autosaves until its writes end, then tells the main screen whether the
    // recovery copies could be written: once when they start failing, once when they work again.
    void watchAutosaveRound();
    void tellAutosaveOutcome();
    sui::OwnTurnStep autosaveWatch;
    bool autosaveFailureTold = false;
    // The ids of the scenes that were given a tab, and those noted to keep at a request to end.
    std::set<int16_t> tabbedScenes;
    std::optional<std::set<int16_t>> scenesToKeep;
    std::weak_ptr<sui::Widget> keySource;
    std::weak_ptr<sui::PopupMenuItem> contextMenuOwner;
};
