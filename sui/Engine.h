#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/CIwFVec2.h"
#include "core/FontFileRef.h"
#include "core/ResourceLocator.h"
#include "graphics/KeptPicture.h"
#include "sui/ClickCounter.h"
#include "sui/Clock.h"
#include "sui/Event.h"
#include "sui/Lang.h"
#include "sui/RestReport.h"
#include "sui/Tween.h"

class SDLwindow;

namespace sui {

class Container;
class Font;
class PopupMenu;
class PopupMenuItem;
class Texture;
class Screen;
class TextLabel;
class Widget;

class WidgetFactory {
public:
    virtual ~WidgetFactory() = default;
    virtual Widget* operator()() const = 0;
};

template <class T>
class DefaultWidgetFactory : public WidgetFactory {
public:
    Widget* operator()() const override { return new T(); }
};

struct ClipRect {
    int x { 0 };
    int y { 0 };
    int w { -32768 };  // -32768: no clipping
    int h { -32768 };
};

struct SRPointInt {
    int x { 0 };
    int y { 0 };
};

// The toolkit's one engine: windows and screens, the frame loop and event pump, pointer and
// keyboard state, timers, tweens and translations. Widgets and the application reach it through
// engine(); the static services below answer without one.
class Engine {
public:
    static Engine* instance;
    static uint32_t menuEventType;
    // Pushed by other threads to wake the resting pump (a timer added, a hand-over waiting for a
    // turn step); carries nothing and asks for no frame by itself.
    static std::atomic<uint32_t> wakeEventType;
    static std::thread::id mainThread;

    // ---- set-up ----
    static void init(const char* resFolder);
    static void terminate();
    template <class T>
    static void registerClass(const char* className)
    {
        registry().emplace_back(getClassNameHash(className), std::make_unique<DefaultWidgetFactory<T>>());
    }
    static uint32_t getClassNameHash(const char* className);
    static Widget* createWidget(const char* className);
    static bool isClassRegistered(const char* className);
    // The toolkit's own classes, in their fixed order; init calls it.
    static void registerBuiltInClasses();
    // Image and font folders, by default the resource folder; the combine forms take a folder
    // relative to it.
    void setBaseResDir(const std::string& dir) { resDir = dir; }
    void combineBaseResDir(const std::string& rel) { resDir = resources::getFullPath(rel); }
    void setBaseFontDir(const std::string& dir) { fontDir = dir; }
    void combineBaseFontDir(const std::string& rel) { fontDir = resources::getFullPath(rel); }
    std::shared_ptr<Screen> createScreen();
    // Fonts: the default (system) font of every label and button, and the outline font of the
    // UI language. setDefaultFont does not pass ownership.
    void setDefaultFont(Font* font);
    Font* getDefaultFont() const { return defaultFont; }
    Font* getFtglFont() const { return ftglFont.get(); }
    const std::string& getFontPath() const { return fontPath; }
    bool ownsDefaultFont() const { return ownedDefaultFont != nullptr; }
    static Font* createNativeFont(const char* faceName);  // caller owns
    float scaledDpp() const { return scaledDppValue; }
    void setScale(float s);
    void setFontSizeAdj(int16_t adj) { fontSizeAdj = adj; }
    void adjust();
    static void onScreenResize(void*, void*);
    void* getCocoaWindow() const;

    // A fixed display density for tests, whatever the display reports (0 turns it off).
    static void setDpiOverride(float dotsPerInch);

    // ---- services that have an answer without an engine ----
    // UI files are read, laid out and checked by tools and tests that start no engine; a widget
    // then gets no translation table, density 1, no size adjustment, no images, no tweens and
    // nothing to redraw.
    static bool running() { return instance != nullptr; }
    static const Lang* language();
    // The code of the UI language ("en", "fr"...); empty without a translation table.
    static std::string languageCode();
    // The text of a translation key; false without a table or a text for the key.
    static bool translate(std::string& out, const std::string& key);
    // The text of the key in the UI language; the key itself where the language has none.
    static std::string translated(const std::string& key);
    // A date (and, with `withTime`, its time of day) in the form the UI language writes it: the
    // translation gives the pattern, so a German reads 14.12.2026 where an American reads
    // 12/14/2026. Patterns hold numbers only, so the process locale changes nothing.
    static std::string localDate(const std::tm& when, bool withTime);
    static float density();        // dots per point
    static float scaledDensity();  // dots per point at the UI scale
    static int16_t fontSizeAdjustment();
    static Texture* image(const std::string& name);
    static Font* labelFont();    // the default font of labels and buttons
    static Font* outlineFont();  // the outline font of the UI language
    static IwTween::CTweenManager* tweens();
    static void requestUpdate();
    // Lays out again the window `in` lies in, which need not be the current one (a theme chosen
    // in the preferences restyles the main window); the current one when it lies in none.
    static void requestUpdate(Widget* in);

    // ---- test seams ----
    static void setClock(Clock* clock);  // not owned; null restores the system clock
    static Clock& clock();
    using MouseStateFn = std::function<uint32_t()>;
    static void setMouseStateReader(MouseStateFn fn);  // empty restores SDL_GetMouseState
    static uint32_t mouseState();

    // ---- frame loop ----
    // At rest the loop sleeps in the clock's idle until input or a window-system event arrives,
    // a timer, a tool tip or a paced turn step comes due, or another thread wakes it
    // (wakeFromOtherThread); a running tween, a held button or a wanted frame keep it turning at
    // the frame period (kIdleFrameMs, kBusyFrameMs).
    static constexpr uint64_t kIdleFrameMs = 66;
    static constexpr uint64_t kBusyFrameMs = 16;
    void run();
    void runOnce(bool noSwap = false);
    bool handleEvents();
    void render(bool noSwap);
    // Draws a window whose top child is a dialog's layer: the picture under the dialog from the
    // one kept at an earlier frame when the frame is wanted only because a signature changed and
    // nothing under the dialog did, else drawn and kept; then the dialog over it. `whole`: the
    // frame was asked for (input, a timer), so the window under the dialog is drawn again.
    // `laidOut`: the window was laid out for this frame; the widgets the layout moved or changed
    // are drawn again over the kept picture, and a layout that changed nothing draws the window
    // whole. False, drawing nothing, for a window without such a dialog or an animation's frame
    // (`animating`), which is drawn whole and not kept.
    bool drawOverKeptPicture(Screen& screen, bool whole, bool laidOut = false, bool animating = false);
    // A window's first frame costs far more than the frames after it: the GL driver makes the
    // window's buffers, a driver drawing in software compiles a program for every kind of drawing
    // the first time it meets it, and the fonts render their glyphs. A window made but not shown
    // yet (the main window while the splash screen waits) is prepared for it beforehand, a part
    // per call, each call a pass's worth of work: first its buffers and a layout as its first
    // one (which neither sizes nor shows it), then its widgets drawn into its back buffer a
    // group at a time, never shown. The window keeps its first layout and shows as it would
    // have. Returns whether parts remain; false at once for a window shown or laid out already.
    bool prepareFirstFrame(const std::shared_ptr<Screen>& screen);
    // The prepared window's buffers are kept only while its window is the current one for GL:
    // drawing another window (the splash screen) lets them go. Makes it current again, which
    // costs nothing when it still is.
    void keepPreparedWindowCurrent(Screen& screen);
    // The parts prepared so far, of every window.
    uint64_t firstFramePartsPrepared { 0 };
    // Asks for the next due frame to be drawn. The loop draws a frame only when the picture may
    // have changed: input or a window-system event, a timer, a tween, an invalidated screen, this
    // request, or a widget whose drawn state differs from the last frame's (the picture
    // signature, which also catches state changed without telling anyone: it is compared at the
    // frame after any turn that did something). Nothing else draws: an unchanged window is never
    // drawn again. Widgets that animate in their draw (a playing preview, a polled job list) call
    // it there.
    void requestRedraw() { redrawWanted = true; }
    bool frameWanted() const;
    // Whether the loop has a frame to look at before it may rest without a frame deadline: one
    // asked for, a screen to lay out, a running animation, or a change suspected since the last
    // look.
    bool framePending() const;
    // A window without its native window yet, or a shown one whose layout is out of date.
    bool layoutDue() const;
    // Wakes the resting loop for a turn, from any thread: another thread that hands something to
    // a turn step (a worker's result) calls it so the step applies it now. On the main thread the
    // next pass runs anyway. It reads nothing of the engine object, so a worker may call it while
    // the main thread creates or ends the engine; before the first engine and after SDL has quit
    // it does nothing.
    static void wakeFromOtherThread();
    // The signature of everything the shown screens draw.
    uint64_t pictureSignature() const;
    void takeKeyboardOnPress(Screen& screen);
    void bringModalChildForward(Screen& screen);
    void handleLeaveEnterEvents(const std::shared_ptr<Widget>& newWidget, int newDepth, SRPointInt pos);
    // The widget under the pointer is left, as when the pointer leaves it: only when it lies on
    // `window` (any window for null). A window the pointer left, or one behind a dialog that
    // waits in another window, shows no hover (a menu title, a button) that nothing would end.
    void endHover(const Screen* window = nullptr);
    // The hover brought up to date with what lies under the resting pointer on `window`, as a move
    // of the pointer would: after a key changed what is there (a list closed by Escape), the
    // widgets that went lose their hover look and the one now under the pointer takes it.
    void hoverUnderRestingPointer(Screen& window);
    void resetGl();
    void update();
    static bool closeToGestureOrigin(const CIwFVec2&) { return true; }
    static const ClipRect& getClippingRegion() { return clip; }
    static void setClippingRegion(int x, int y, int w, int h);
    static void intersectClippingRegion(int x, int y, int w, int h);
    static void clearClippingRegion();
    // Whether the clipping region leaves the whole box (window pixels from the top left) drawn.
    static bool clipCovers(const CIwFVec2& position, const CIwFVec2& size);
    static void finishDrawing();

    // ---- turns and modal loops ----
    // One turn of the application's main loop: one engine pass (runOnce) and then every step the
    // application added (its hand-overs from worker threads, the printer supervision). The main
    // loop and every nested modal loop run this same turn, so what the main loop does goes on
    // while a dialog waits for its answer. A pass that showed a window for the first time, or
    // whose input and frame took kPassBudgetMs or more, leaves its steps to the next pass, which
    // follows without a rest and runs them before any frame.
    void step();
    // What a pass's input and frame may take before its turn's steps wait for the next pass: two
    // frames at the busy rate.
    static constexpr uint64_t kPassBudgetMs = 33;
    // Adds a step to every turn; returns its id for removeTurnStep. A resting loop wakes for the
    // step at the latest `pace` milliseconds (asked after each run) after its last run; without a
    // pace, at the idle frame period, as a step that polls something must be. kNoPace: the step
    // only runs in turns that something else brings.
    static constexpr uint64_t kNoPace = UINT64_MAX;
    int addTurnStep(std::function<void()> fn, std::function<uint64_t()> pace = {});
    void removeTurnStep(int id);
    // Runs turns until `done` answers true, as a modal dialog waits for its answer. While it runs,
    // pointer input reaches only `screen` (the window that shows the dialog) and every key goes
    // to `keyTarget`; other windows keep drawing but take no input. Answers false when a quit
    // request (SIGTERM, the session ending, the main window's close box) ended the wait: the
    // caller then answers as its Escape key would, and the request is passed on to the
    // application once the outermost modal loop has returned.
    bool runModal(const std::function<bool()>& done, const std::shared_ptr<Screen>& screen,
                  const std::shared_ptr<Widget>& keyTarget);
    // The same wait while a window that is not the toolkit's (a file chooser of the desktop) has
    // the user's attention: every window keeps drawing and the turns go on, but none of them takes
    // a key or a click until `done` answers true. Answers false when a quit request ended it.
    bool waitForOutsideWindow(const std::function<bool()>& done);
    // The same wait before a dialog of ours that may follow it at once (the progress of long work,
    // shown only once the work has run a moment). When `handsBack` answers false at its end, the
    // dialog's own wait follows: input stays held, so the end is not reported as a wait's end and
    // asks for no frame.
    bool waitBeforeDialog(const std::function<bool()>& done, const std::function<bool()>& handsBack);
    int modalDepth() const { return static_cast<int>(modalFrames.size()); }
    // True while render draws the windows: a modal loop cannot start in the middle of a frame.
    bool isDrawing() const { return drawing; }
    // True while a quit request waits for the modal loops to end.
    bool quitRequestPending() const { return quitPending; }
    // True once a quit request came while a dialog waited for its answer: the request was not
    // taken back by that answer, so the main window's close handler must not ask again.
    bool quitInsisted() const { return quitInsisting; }

    // ---- screens ----
    void addScreen(const std::shared_ptr<Screen>& screen);
    void removeScreen(const std::shared_ptr<Screen>& screen);
    void setCurrentScreen(const std::shared_ptr<Screen>& screen);
    bool changeCurrentScreen(const Screen* screen);
    void hideAllScreens();
    void updateAllWindows();
    // Every window is laid out and drawn whole at the next turn: after a window that covered them
    // (a file chooser, a dialog) has gone, nothing of it may stay on the screen.
    void redrawAllWindows();
    Screen* findEnabledScreen(uint32_t windowId);
    std::shared_ptr<Widget> addModalDialog(const std::shared_ptr<Widget>& widget);

    // ---- keyboard focus ----
    void setKeyboardFocus(const std::shared_ptr<Widget>& widget);
    const std::shared_ptr<Widget>& getKeyboardFocus() const;
    Widget* getKeyboardFocusWidget(uint32_t windowId);
    void setKeyboardFocusScreen(const std::shared_ptr<Screen>& screen);
    void setKeyboardFocusScreen(uint32_t windowId);
    static void onKeyboardInputSourceChanged();
    void releaseFocus();

    // ---- popup ----
    // Shows the one pop-up over a window: `on`, else the current screen (the window of the
    // event being handled). It stays with that window: hiding it takes it from there, whichever
    // window the loop worked on last.
    void showPopup(const std::shared_ptr<Widget>& widget, Screen* on = nullptr);
    void hidePopup();
    // The window that shows the pop-up; null without one.
    Screen* popupScreen() const;
    // The window a widget lies on (itself, for a screen); null for a widget on none.
    static Screen* windowOf(Widget* widget);
    static void onPopupTouched(Event& event);
    static void onScreenTouch(Event& event);

    // ---- menu items ----
    void registerPopupMenuItem(const std::shared_ptr<PopupMenuItem>& item);
    void unregisterPopupMenuItem(const std::shared_ptr<PopupMenuItem>& item);
    // Gives every live menu the titles of the current language and redraws the windows.
    void retitleMenus();
    void dispatchPopupMenuEvent(uint64_t nativeId, int type);
    static void performMenuAction(int id);
    void setEditTextMenu(const std::shared_ptr<PopupMenuItem>& menu) { editTextMenu = menu; }
    PopupMenu* getEditTextMenu() const;
    // The live item whose shortcut matches; true when one was chosen.
    bool chooseShortcut(const SDL_Keysym& keysym);

    // ---- timers ----
    void addTimer(uint64_t delay, Widget* widget, TimerEvent* event);  // takes ownership of event
    void addTimer(uint64_t delay, Widget* widget, const std::shared_ptr<TimerEvent>& event);
    void addTimer(uint64_t delay, const std::shared_ptr<Widget>& widget, const std::shared_ptr<TimerEvent>& event);
    std::shared_ptr<TimerEvent> addTimerEvent(uint64_t delay, Widget* widget, const std::shared_ptr<TimerEvent>& event);
    // poll: the timer only looks for changes and asks for a frame itself (requestRedraw,
    // update) when it finds one, so its firing alone draws nothing.
    void addTimer(uint64_t delay, Widget* widget, bool restart, bool poll = false);
    size_t pendingTimers();

    // ---- images, cursors, message boxes, language ----
    Texture* getImage(const std::string& name);
    SDL_Cursor* loadCursor(const char* fileName, int hotX, int hotY);  // caller owns
    int showMessageBox(int kind, const char* message, const char* title);
    bool changeLanguageAndFont(const char* code, bool fromInputSource);

    // ---- tool tips ----
    // A widget that is not a text label removes the label; the next tip then makes a default one.
    void setToolTipWidget(const std::shared_ptr<Widget>& widget);
    // time 0: nothing pending, 1: show at the next pass, 2: show with a fade at the next pass,
    // otherwise the clock time at which to show it with a fade.
    void setToolTipTime(uint64_t time, Screen* screen);
    void showToolTip(const char* text, float x, float y, bool fade);
    TextLabel* hideToolTip();
    std::shared_ptr<TextLabel> toolTipLabel;
    std::shared_ptr<IwTween::CTween> toolTipTween;
    Widget* toolTipCandidate { nullptr };  // not owned; compared with the hovered widget only
    uint64_t toolTipTime { 0 };

    // ---- other ----
    void close() { quit = true; }
    // An application quit request (Quit, SIGTERM, the session ending): the main window is asked
    // to close through its close handler; without a window that listens, the engine ends.
    void requestQuit();
    // The desktop asked the process to end (a signal, see SystemEnd.h): once, at the first pass
    // that sees it, systemEndHandler runs and the request goes on as a quit request that asks
    // nothing (quitInsisted), ending every wait. False while no such request came.
    bool takeSystemEnd();
    bool systemEndTaken() const { return systemEndSeen; }
    std::function<void()> systemEndHandler;
    // Asked from a widget's draw: the frames after this one come at the fast rate (a view whose
    // camera glides). Each frame starts without the request, so a widget no longer drawn (hidden,
    // or its side of the window gone) stops holding the loop awake.
    void forceHighFps(bool on) { forceHighFpsFlag = on; }
    void setGlobalEventDispatcher(EventDispatcher* d) { globalEventDispatcher = d; }
    // SDL delivers raw window-system (X11) messages only while someone listens for them.
    void setSysWMEventListener(void (*fn)(SDL_SysWMmsg*, void*), void* data)
    {
        sysWMListener = fn;
        sysWMListenerData = data;
        SDL_EventState(SDL_SYSWMEVENT, fn ? SDL_ENABLE : SDL_DISABLE);
    }
    // Test seam: sees every key-down that no menu item's shortcut took.
    std::function<bool(int key, uint16_t modifiers)> shortcutHandler;

    // ---- fields ----
    std::unique_ptr<Lang> lang;
    std::unique_ptr<IwTween::CTweenManager> tweenManager;
    std::list<std::weak_ptr<PopupMenuItem>> menuItems;
    std::shared_ptr<PopupMenuItem> editTextMenu;
    Font* defaultFont { nullptr };
    std::unique_ptr<Font> ownedDefaultFont;  // set when the engine made the default font
    std::unique_ptr<Font> ftglFont;
    std::string fontPath;
    FontFileRef fontFileRef;
    std::map<std::string, std::unique_ptr<Texture>> imageCache;
    int displayWidth { 0 };
    int displayHeight { 0 };
    int displayMinSide { 0 };
    int usableWidth { 0 };
    int usableHeight { 0 };
    float ddpi { 0.0f };
    float scaledDppValue { 1.0f };
    float scale { 1.0f };
    int16_t fontSizeAdj { 0 };
    uint64_t lastTick { 0 };
    std::shared_ptr<Screen> currentScreen;
    std::string uiLanguage;
    // The windows wear a dark theme: a window of the desktop opened for them (the file chooser)
    // is asked for its dark look too. Set by the application with its theme.
    bool darkTheme { false };
    std::shared_ptr<Screen> keyboardFocusScreen;
    bool focusSetThisEvent { false };
    std::shared_ptr<Widget> pressedWidget;
    std::shared_ptr<Widget> hoverWidget;
    int hoverDepth { 0 };
    std::shared_ptr<Widget> hookWidget;
    SRPointInt lastPointer;
    // Clicks counted by when a press can have come, not only by when it was read: the time the
    // loop last found the event queue empty, and when the current pass read it and began.
    ClickCounter clickCounter;
    uint64_t queueSeenEmptyAt { 0 };
    uint64_t passQueueEmptySince { 0 };
    uint64_t passReadAt { 0 };
    std::string resDir;
    std::string fontDir;
    bool popupTouched { false };
    std::shared_ptr<Widget> popup;
    FileDropEvent fileDropEvent;
    bool quit { false };
    std::map<uint32_t, std::shared_ptr<Screen>> screens;
    void (*sysWMListener)(SDL_SysWMmsg*, void*) { nullptr };
    void* sysWMListenerData { nullptr };
    std::list<std::shared_ptr<TimerEvent>> timers;
    std::mutex timersMutex;
    bool highFps { false };
    uint64_t nextFrameTime { 0 };
    bool buttonHeld { false };
    bool forceHighFpsFlag { false };
    // Whether the next due frame is drawn even when nothing else asks for it; when the last frame
    // was drawn; how many frames have been drawn and how many passes made since the engine
    // started; the picture signature of the last frame.
    bool redrawWanted { true };
    uint64_t lastFrameTime { 0 };
    uint64_t framesDrawn { 0 };
    // Frames that showed a window for the first time (its first layout showed it, and the frame
    // put its first picture on the screen). The pass that draws one leaves its turn steps to the
    // next pass, which follows without a rest; so does a pass whose frame was long.
    uint64_t firstFramesShown { 0 };
    bool turnStepsHeldOver { false };
    // The window being prepared for its first frame and the next of its parts.
    const Screen* firstFrameScreen { nullptr };
    size_t firstFrameNextPart { 0 };
    uint64_t passesMade { 0 };
    uint64_t drawnSignature { 0 };
    // Each window's picture signature at its last frame on screen: a frame wanted because one
    // window's picture changed leaves the others as they are on screen.
    std::map<uint32_t, uint64_t> drawnWindowSignatures;
    // Windows left as they were by a frame that drew another.
    uint64_t windowsLeftAsDrawn { 0 };
    // What a watching test harness learns of the loop's rests.
    RestReport restReport;
    // The picture under a window's dialog (the dialog's dimming included), by window, with the
    // signature of what it was drawn from. While a dialog alone changes (a progress bar's steps
    // over a large scene), each frame draws the picture back rather than the window again: in
    // software GL the window's widgets and views take processors from the work the dialog
    // shows.
    // What the kept picture showed of each widget under the dialog: the signature of its picture,
    // that of its own part (without its children's pictures), that of what it draws from state of
    // its own (a 3D view's scene), and the box its parent drew in.
    // A change confined to a few widgets draws their parents' boxes again, not the window.
    struct WidgetMark {
        uint64_t picture { 0 };
        uint64_t own { 0 };
        uint64_t content { 0 };     // of the widget and its drawn children
        uint64_t ownContent { 0 };  // of a container itself
        SDL_Rect parentBox {};
    };
    struct KeptUnderDialog {
        KeptPicture picture;
        uint64_t signature { 0 };
        std::map<const Widget*, WidgetMark> marks;
    };
    std::map<uint32_t, KeptUnderDialog> keptUnderDialogs;
    // Frames whose window under the dialog came from the kept picture, whole or drawn again in
    // part.
    uint64_t framesOverKeptPicture { 0 };
    uint64_t framesRedrawnInPart { 0 };
    // A turn did something (input, a timer, a turn step that came due) that may have changed a
    // widget without telling anyone: the next frame compares the picture signature.
    bool changeSuspected { true };
    EventDispatcher* globalEventDispatcher { nullptr };

    ~Engine();

private:
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    using Registry = std::vector<std::pair<uint32_t, std::unique_ptr<WidgetFactory>>>;
    static Registry& registry();
    static ClipRect clip;

    // Event pump pieces.
    Screen* screenOf(uint32_t windowId, bool needsEnabledWindow);
    // The earliest of the next frame (only when one is pending), the next timer, a pending tool
    // tip and the next paced turn step; never before now, kNever when nothing is due.
    static constexpr uint64_t kNever = UINT64_MAX;
    uint64_t nextWakeTime(uint64_t now, bool framePending);
    bool turnStepDue(uint64_t now) const;
    // Every turn step, in the order added, each then due again after its pace.
    void runTurnSteps();
    void firePendingTimers(uint64_t now, std::vector<std::shared_ptr<TimerEvent>>& fired);
    void handleSdlEvent(const SDL_Event& e, int& passButtons);
    void handlePointer(const SDL_Event& e, int code, int& passButtons);
    void handleKey(const SDL_KeyboardEvent& e);
    void handleText(const SDL_Event& e);
    void handleWindow(const SDL_WindowEvent& e);
    void handleDropComplete(const SDL_DropEvent& e);
    void unpress();
    void applyPressedStyle(Widget& w);
    // The look of a widget under the pointer: its focus look while it wears one, else its hover
    // look, else its look at rest.
    void applyHoverStyle(Widget& w);
    // Whether the pointer is over the widget or one of its descendants.
    bool underPointer(const Widget& w) const;
    void deliverClicks(const TouchEvent& release, int clicks);
    // Tool-tip timing of the frame loop.
    void showDueToolTip(uint64_t now);
    void dropToolTipOfGoneWidget();
    void toolTipHoverChanged(Widget* newWidget);
    // Cancels a pending tip and takes a shown one off its screen.
    void dismissToolTip();
    void queueTimer(uint64_t delay, Widget* widget, std::shared_ptr<TimerEvent> event, std::shared_ptr<Widget> keepAlive);

    int lastClicks { 0 };

    struct ModalFrame {
        std::weak_ptr<Screen> screen;
        std::weak_ptr<Widget> keyTarget;
        bool outside { false };  // no window of ours takes input: an outside window has it
        // Whether the end of the wait gives input back to the windows; empty: it always does.
        std::function<bool()> handsBack;
    };
    // Input of a modal loop: false when the event belongs to a window the innermost modal loop
    // does not show.
    bool modalAccepts(uint32_t windowId) const;
    std::vector<ModalFrame> modalFrames;
    bool quitPending { false };
    bool quitInsisting { false };
    bool systemEndSeen { false };
    bool nextWaitOutside { false };  // the next modal frame is an outside window's
    std::function<bool()> nextWaitHandsBack;  // and whether its end gives input back
    bool drawing { false };
    struct TurnStep {
        int id { 0 };
        std::function<void()> fn;
        std::function<uint64_t()> pace;
        uint64_t due { 0 };  // clock time by which the step runs again; kNever: not paced
    };
    std::vector<std::shared_ptr<TurnStep>> turnSteps;
    int nextTurnStepId { 1 };
    // Whether this turn's pass had a cause of its own (not only a frame's time).
    bool passActive { false };
};

// Formats like printf and writes the result to the SDL log.
void DebugPrintf(const char* format, ...);

// The running engine. Every other service needs one: a call before Engine::init or after
// Engine::terminate is the caller's fault, logged and stopped here rather than skipped.
Engine& engine();

}  // namespace sui
