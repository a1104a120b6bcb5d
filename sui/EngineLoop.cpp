#include "sui/Engine.h"

#include <algorithm>
#include <map>
#include <thread>
#include <unordered_map>
#include <vector>

#include "graphics/SDLwindow.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "sui/Container.h"
#include "sui/DialogKeys.h"
#include "sui/Form.h"
#include "sui/Screen.h"
#include "sui/SystemEnd.h"
#include "sui/platform/WmUtils.h"

namespace sui {

namespace {

// Mask of a mouse button by SDL button number; the extra buttons act as left and right.
int buttonMask(uint8_t button)
{
    switch (button) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 1;
    case 5: return 4;
    default: return 0;
    }
}

// This platform's Control key plays the part the Command key plays where the shortcuts were
// written, so the two are not exchanged here: Ctrl shortcuts and Ctrl+A/C/V/X keep matching.
uint16_t platformModifiers(uint16_t mod) { return mod; }

// The widget that takes the screen's keys and text: its focus widget, unless a dialog layer
// covers the screen and the focus stayed behind it. Then the screen takes them, so that typing
// reaches no field behind the dialog and Return and Escape answer the dialog alone.
std::shared_ptr<Widget> keyTargetOf(Screen& screen)
{
    const std::shared_ptr<Widget>& layer = screen.modalLayer;
    std::shared_ptr<Widget> focus = screen.focusWidget;
    if (focus && layer && layer->parent == &screen && layer->isDrawn()) {
        const Widget* w = focus.get();
        while (w && w != layer.get())
            w = w->parent;
        if (!w)
            focus.reset();
    }
    return focus ? focus : std::static_pointer_cast<Widget>(screen.shared_from_this());
}

// A press or release of Ctrl, Shift, Alt or the system key alone: it changes which modifiers
// the next key or click carries, and no picture by itself. A widget that shows the change asks
// for its frame (or changes the picture's signature); otherwise the loop draws nothing for it.
// Drawing the whole window for the Ctrl of a shortcut would hold the shortcut's own work back by
// a frame, seconds on a large scene, to show the picture already on screen.
bool modifierKeyAlone(const SDL_Event& e)
{
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP)
        return false;
    switch (e.key.keysym.sym) {
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI: return true;
    default: return false;
    }
}

// The layer of the screen's dialog when it is drawn last, over everything else the screen shows;
// null otherwise (no dialog, or a pop-up or tool tip above it).
Container* topDialogLayer(Screen& screen)
{
    auto* layer = dynamic_cast<Container*>(screen.modalLayer.get());
    if (!layer || layer->parent != &screen || !layer->isDrawn() || screen.children.empty()
        || screen.children.back().get() != layer)
        return nullptr;
    return layer;
}

// What the drawn widgets of a tree draw from state of their own (a 3D view's scene).
void addContentOfTree(const Widget& widget, PictureSignature& signature)
{
    widget.addContentToSignature(signature);
    if (const auto* container = dynamic_cast<const Container*>(&widget))
        for (const auto& child : container->children)
            if (child && child->isDrawn())
                addContentOfTree(*child, signature);
}

// The signature of what a screen shows under its dialog's content: the screen and every child
// as the frame's signature takes them, with what they draw from state of their own, the dialog's
// layer by its own fields (place, size, the dimming) without the dialog in it, and the window's
// size.
uint64_t signatureUnderDialog(const Screen& screen, const Container& layer, int width, int height)
{
    PictureSignature signature;
    signature.add(width);
    signature.add(height);
    screen.Widget::addToSignature(signature);
    signature.add(screen.scroll);
    signature.add(screen.children.size());
    for (const auto& child : screen.children) {
        signature.add(child.get());
        if (child.get() == &layer) {
            layer.Widget::addToSignature(signature);
            signature.add(layer.scroll);
        } else if (child && child->isDrawn()) {
            child->addToSignature(signature);
            addContentOfTree(*child, signature);
        }
    }
    return signature.value();
}

using WidgetMarks = std::map<const Widget*, Engine::WidgetMark>;

SDL_Rect boxOf(const Widget& widget)
{
    return { int(widget.screenPos.x), int(widget.screenPos.y), int(widget.size.x), int(widget.size.y) };
}

uint64_t pictureOf(const Widget& widget)
{
    PictureSignature signature;
    widget.addToSignature(signature);
    return signature.value();
}

// What each drawn widget under a dialog draws from state of its own, its drawn children's
// included, taken in one walk: a container whose own picture stayed looks into its children when
// this changed.
using TreeContents = std::unordered_map<const Widget*, uint64_t>;

uint64_t collectContents(const Widget& widget, TreeContents& contents)
{
    PictureSignature signature;
    widget.addContentToSignature(signature);
    if (const auto* container = dynamic_cast<const Container*>(&widget))
        for (const auto& child : container->children)
            if (child && child->isDrawn())
                signature.add(collectContents(*child, contents));
    return contents[&widget] = signature.value();
}

TreeContents contentsUnderDialog(const Screen& screen, const Container& layer)
{
    TreeContents contents;
    for (const auto& child : screen.children)
        if (child && child.get() != &layer && child->isDrawn())
            collectContents(*child, contents);
    return contents;
}

uint64_t contentIn(const TreeContents& contents, const Widget& widget)
{
    const auto found = contents.find(&widget);
    return found != contents.end() ? found->second : 0;
}

uint64_t ownContentOf(const Widget& widget)
{
    PictureSignature signature;
    widget.addContentToSignature(signature);
    return signature.value();
}

// A container's own part of its picture: itself, its scroll, and which children it draws, in
// order. A change there draws its whole box again.
uint64_t ownPictureOf(const Container& container)
{
    PictureSignature signature;
    container.Widget::addToSignature(signature);
    signature.add(container.scroll);
    signature.add(container.children.size());
    for (const auto& child : container.children) {
        signature.add(child.get());
        signature.add(child && child->isDrawn());
    }
    return signature.value();
}

// The container whose picture is its own part and its children's, as a plain container's; null for
// a widget, and for a container that adds a picture of its own (a data view's rows), which is
// drawn again whole when it changes.
const Container* picturedByChildren(const Widget& widget, uint64_t picture)
{
    const auto* container = dynamic_cast<const Container*>(&widget);
    if (!container)
        return nullptr;
    PictureSignature plain;
    container->Container::addToSignature(plain);
    return plain.value() == picture ? container : nullptr;
}

void markTree(const Widget& widget, const SDL_Rect& parentBox, const TreeContents& contents, WidgetMarks& marks)
{
    Engine::WidgetMark& mark = marks[&widget];
    mark.picture = pictureOf(widget);
    mark.own = mark.picture;
    mark.content = contentIn(contents, widget);
    mark.ownContent = mark.content;
    mark.parentBox = parentBox;
    if (const Container* container = picturedByChildren(widget, mark.picture)) {
        mark.own = ownPictureOf(*container);
        mark.ownContent = ownContentOf(*container);
        const SDL_Rect box = boxOf(widget);
        for (const auto& child : container->children)
            if (child && child->isDrawn())
                markTree(*child, box, contents, marks);
    }
}

// The window's widgets under the dialog as the kept picture shows them.
void markUnderDialog(const Screen& screen, const Container& layer, WidgetMarks& marks)
{
    marks.clear();
    const TreeContents contents = contentsUnderDialog(screen, layer);
    const SDL_Rect box = boxOf(screen);
    for (const auto& child : screen.children)
        if (child && child.get() != &layer && child->isDrawn())
            markTree(*child, box, contents, marks);
}

// The boxes to draw again for what changed in `widget` since it was marked. A changed widget
// draws its parent's box, where it was and where it is: the parent's background lies under it,
// and a label's text or a border may reach past the widget's own box. A container whose own
// part stayed looks into its children.
void collectDamage(const Widget& widget, const SDL_Rect& parentBox, const TreeContents& contents,
                   const WidgetMarks& marks, std::vector<SDL_Rect>& damage)
{
    const auto found = marks.find(&widget);
    if (found == marks.end()) {
        damage.push_back(parentBox);
        return;
    }
    const uint64_t picture = pictureOf(widget);
    if (picture == found->second.picture && contentIn(contents, widget) == found->second.content)
        return;
    const Container* container = picturedByChildren(widget, picture);
    if (container && ownPictureOf(*container) == found->second.own
        && ownContentOf(*container) == found->second.ownContent) {
        const SDL_Rect box = boxOf(widget);
        for (const auto& child : container->children)
            if (child && child->isDrawn())
                collectDamage(*child, box, contents, marks, damage);
        return;
    }
    damage.push_back(found->second.parentBox);
    damage.push_back(parentBox);
}

// The one box around what changed under the dialog since the picture was kept, inside the
// window; empty when the change reaches most of the window, which is then drawn whole.
SDL_Rect damageUnderDialog(const Screen& screen, const Container& layer, const WidgetMarks& marks, int width,
                           int height)
{
    std::vector<SDL_Rect> damage;
    const TreeContents contents = contentsUnderDialog(screen, layer);
    const SDL_Rect box = boxOf(screen);
    for (const auto& child : screen.children)
        if (child && child.get() != &layer && child->isDrawn())
            collectDamage(*child, box, contents, marks, damage);
    const SDL_Rect window { 0, 0, width, height };
    SDL_Rect united {};
    bool any = false;
    for (const SDL_Rect& part : damage) {
        SDL_Rect inside {};
        if (!SDL_IntersectRect(&part, &window, &inside))
            continue;
        if (any)
            SDL_UnionRect(&united, &inside, &united);
        else
            united = inside;
        any = true;
    }
    // Past half the window, drawing it whole costs about the same and keeps nothing stale.
    if (!any || int64_t(united.w) * united.h * 2 > int64_t(width) * height)
        return SDL_Rect {};
    return united;
}

// The dialog's content over what the frame drew so far, placed and clipped as the screen's own
// draw places it; the layer's dimming is in the picture under it already. The screen's border
// comes last, as in its own draw.
void drawDialogContent(Screen& screen, Container& layer)
{
    const CIwColour dimming = layer.backgroundColor;
    layer.backgroundColor.a = 0;
    const ClipRect saved = Engine::getClippingRegion();
    if ((screen.visibility & VisClips) != 0)
        Engine::intersectClippingRegion(int(screen.screenPos.x), int(screen.screenPos.y), int(screen.size.x),
                                        int(screen.size.y));
    layer.draw(CIwFVec2(0.0f, 0.0f) + screen.scroll + layer.drawOffset, screen.alpha);
    screen.drawBorder();
    Engine::setClippingRegion(saved.x, saved.y, saved.w, saved.h);
    layer.backgroundColor = dimming;
}

}  // namespace

// ---- loop ----

void Engine::run()
{
    while (!quit)
        runOnce(false);
}

void Engine::runOnce(bool noSwap)
{
    if (!handleEvents())
        return;
    // A frame drawn for reading back (no swap) is always drawn: its caller wants the picture of
    // now. On screen, an unchanged picture is not drawn again.
    const bool wanted = noSwap || frameWanted();
    changeSuspected = false;
    if (wanted)
        render(noSwap);
}

void Engine::step()
{
    // The steps held over from the last pass come first in this one, and alone: a frame due now
    // is drawn in the next pass, which follows at once. Held over for a long frame, they would
    // otherwise join the next frame, as long perhaps, and make a pass of two passes' work.
    if (turnStepsHeldOver) {
        if (handleEvents())
            nextFrameTime = passReadAt;
        turnStepsHeldOver = false;
        runTurnSteps();
        return;
    }
    const uint64_t firstFramesBefore = firstFramesShown;
    runOnce(false);
    // A pass that showed a window for the first time does nothing more: that frame is a pass's
    // worth on its own (the window system takes in a whole new picture). Nor does a pass whose
    // input and frame took most of a pass's time already (the first frame of a page of new rows,
    // a large scene): what the turn's steps do (a part of a sync, a reply applied) follows in the
    // next pass, at once, and no pass adds its steps' time to a long frame's.
    if (firstFramesShown != firstFramesBefore || clock().now() - passReadAt >= kPassBudgetMs) {
        turnStepsHeldOver = true;
        return;
    }
    runTurnSteps();
}

void Engine::runTurnSteps()
{
    const bool active = passActive;
    // A copy: a step may add or remove steps, or open a dialog whose loop runs them again.
    const auto steps = turnSteps;
    for (const auto& s : steps) {
        if (s->fn)
            s->fn();
        const uint64_t pace = s->pace ? s->pace() : kIdleFrameMs;
        s->due = pace == kNoPace ? kNever : clock().now() + pace;
    }
    // The steps of a turn that had a cause may have applied what it brought (a worker's result, a
    // printer's status) to widgets: the picture is looked at now, and only a change waits for the
    // next frame. Left to that frame, every paced poll would wake the loop twice, once for itself
    // and once more to find nothing changed. A turn that only looked at the picture suspects
    // nothing, or the loop would never rest.
    if (active && !steps.empty())
        changeSuspected = frameWanted();
}

int Engine::addTurnStep(std::function<void()> fn, std::function<uint64_t()> pace)
{
    auto s = std::make_shared<TurnStep>();
    s->id = nextTurnStepId++;
    s->fn = std::move(fn);
    s->pace = std::move(pace);
    // A paced step runs at the next turn, which wakes the loop for it; one without a pace only in
    // turns others bring, its first included: a loop making passes without turns (the splash
    // screen's wait) would otherwise find it due at every pass and never rest.
    const uint64_t firstPace = s->pace ? s->pace() : kIdleFrameMs;
    s->due = firstPace == kNoPace ? kNever : clock().now();
    turnSteps.push_back(std::move(s));
    return turnSteps.back()->id;
}

void Engine::removeTurnStep(int id)
{
    turnSteps.erase(std::remove_if(turnSteps.begin(), turnSteps.end(), [id](const auto& s) { return s->id == id; }),
                    turnSteps.end());
}

bool Engine::turnStepDue(uint64_t now) const
{
    return std::any_of(turnSteps.begin(), turnSteps.end(), [now](const auto& s) { return s->due <= now; });
}

bool Engine::runModal(const std::function<bool()>& done, const std::shared_ptr<Screen>& screen,
                      const std::shared_ptr<Widget>& keyTarget)
{
    // A press or drag begun behind the dialog will get no release there: it ends now, and so do
    // the pop-up and a pending tool tip.
    unpress();
    if (hookWidget) {
        hookWidget.reset();
        SDL_CaptureMouse(SDL_FALSE);
    }
    hidePopup();
    toolTipTime = 0;
    // Keys and clicks that came before the dialog was there were meant for what it now covers:
    // none of them may answer it.
    wmutils::DiscardWaitingInput();
    // A dialog's first frame is drawn at once. A wait for an outside window changes nothing in
    // ours: a frame asked for here would draw every window again behind it.
    if (!nextWaitOutside)
        redrawWanted = true;
    // The windows behind a dialog of its own take no pointer until it is answered: what they
    // showed under the pointer goes now, not at the first move after the answer.
    if (screen && !nextWaitOutside && hoverWidget && windowOf(hoverWidget.get()) != screen.get())
        endHover();
    modalFrames.push_back({ screen, keyTarget, nextWaitOutside, std::move(nextWaitHandsBack) });
    nextWaitOutside = false;
    nextWaitHandsBack = nullptr;
    bool answered = true;
    while (!done()) {
        // After the desktop asked to end, no question waits for an answer, even one asked by
        // what the end itself finished.
        if (quit || quitPending || systemEndSeen) {
            answered = false;
            if (systemEndSeen && !quit)
                quitPending = true;
            break;
        }
        step();
    }
    const std::function<bool()> handsBack = std::move(modalFrames.back().handsBack);
    modalFrames.pop_back();
    // Keys typed during the wait went to the dialog; from here on they reach the windows again.
    // A dialog's wait that follows at once holds them still.
    if (!answered || !handsBack || handsBack()) {
        redrawWanted = true;
        SDL_Log("Dialog wait ended");
    }
    // The quit request that ended the dialogs reaches the application once the last one is gone.
    if (modalFrames.empty() && quitPending) {
        quitPending = false;
        requestQuit();
    }
    return answered;
}

bool Engine::waitForOutsideWindow(const std::function<bool()>& done)
{
    nextWaitOutside = true;
    return runModal(done, nullptr, nullptr);
}

bool Engine::waitBeforeDialog(const std::function<bool()>& done, const std::function<bool()>& handsBack)
{
    nextWaitHandsBack = handsBack;
    return waitForOutsideWindow(done);
}

bool Engine::modalAccepts(uint32_t windowId) const
{
    if (modalFrames.empty())
        return true;
    if (modalFrames.back().outside)
        return false;
    std::shared_ptr<Screen> screen = modalFrames.back().screen.lock();
    return !screen || screen->windowId() == windowId;
}

bool Engine::frameWanted() const
{
    // A draw that asked for the fast rate (a view whose camera glides) wants the frames after it,
    // though the rate itself is taken up only by the next pass.
    if (redrawWanted || highFps || forceHighFpsFlag)
        return true;
    if (layoutDue())
        return true;
    return pictureSignature() != drawnSignature;
}

bool Engine::framePending() const
{
    return redrawWanted || highFps || forceHighFpsFlag || changeSuspected || layoutDue();
}

bool Engine::layoutDue() const
{
    // A hidden window is neither laid out nor drawn (its layout waits until it is shown, which
    // changes the picture): its pending layout must not keep the loop drawing frames for it.
    for (const auto& [id, screen] : screens)
        if (!screen->getWindow() || (screen->needsLayout && !screen->isHidden()))
            return true;
    return false;
}

namespace {

// What one window shows, as the picture signature takes it.
void addWindowToSignature(uint32_t id, const Screen& screen, PictureSignature& signature)
{
    signature.add(id);
    signature.add(screen.isHidden());
    if (screen.getWindow() && !screen.isHidden())
        screen.addToSignature(signature);
}

uint64_t windowSignature(uint32_t id, const Screen& screen)
{
    PictureSignature signature;
    addWindowToSignature(id, screen, signature);
    signature.add(screen.getWindow() ? screen.getWindow()->getWidth() : 0);
    signature.add(screen.getWindow() ? screen.getWindow()->getHeight() : 0);
    return signature.value();
}

}  // namespace

uint64_t Engine::pictureSignature() const
{
    PictureSignature signature;
    for (const auto& [id, screen] : screens)
        addWindowToSignature(id, *screen, signature);
    return signature.value();
}

bool Engine::handleEvents()
{
    // The rest. With a frame pending, the pass rests until its time; without one, the next frame
    // is no deadline: the loop sleeps until a timer, a tool tip or a paced turn step comes due,
    // or until input or another thread's wake arrives. A rest of a few milliseconds before a
    // pending frame is not worth taking.
    uint64_t now = clock().now();
    const bool pending = framePending();
    bool rested = false;
    if (!pending)
        restReport.resting(framesDrawn);
    if (!pending || now < nextFrameTime) {
        const uint64_t wake = nextWakeTime(now, pending);
        const uint64_t span = wake == kNever ? kNever : wake - now;
        if (span != 0 && (!pending || nextFrameTime - now >= 4)) {
            rested = clock().idle(span >= Clock::kUntilWoken ? Clock::kUntilWoken : static_cast<uint32_t>(span));
            now = clock().now();
        }
    }
    // The input read in this pass came after the loop last found the queue empty: at the end of
    // the last pass's reading, or of this pass's rest when it waited for input.
    passReadAt = now;
    passQueueEmptySince = rested || clock().restsBetweenPasses() ? now : queueSeenEmptyAt;
    ++passesMade;
    passActive = turnStepDue(now) || turnStepsHeldOver;
    bool frameDue = false;
    if (now >= nextFrameTime) {
        frameDue = true;
        nextFrameTime = now + (highFps ? kBusyFrameMs : kIdleFrameMs);
    }

    // A tool tip that has come due.
    showDueToolTip(now);

    // Advance the tweens by the time since the last pass; running ones keep the fast frame rate,
    // and the pass that ends the last one moved its fields too, so that picture is drawn.
    float dt = lastTick == 0 ? 0.0f : static_cast<float>(now - lastTick) / 1000.0f;
    bool tweensRunning = tweenManager->Update(dt);
    lastTick = now;
    if (tweensRunning || highFps || tweenManager->idleRateRunning())
        redrawWanted = true;

    // Timers; the fired ones are released at the end of the pass.
    std::vector<std::shared_ptr<TimerEvent>> fired;
    firePendingTimers(now, fired);
    if (std::any_of(fired.begin(), fired.end(), [](const auto& timer) { return !timer->poll; })) {
        redrawWanted = true;
        passActive = true;
    }

    // The desktop's request to end comes before any input: a click or key of this pass must not
    // start what the end would have to wait for.
    if (takeSystemEnd())
        passActive = true;

    // Hand every waiting SDL event to its screen. A wake carries nothing: it only brings the
    // turn, whose steps then take what the waking thread handed over.
    int passButtons = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        passActive = true;
        if (e.type == wakeEventType && wakeEventType != 0)
            continue;
        if (!modifierKeyAlone(e))
            redrawWanted = true;
        if (e.type != menuEventType)
            focusSetThisEvent = false;
        handleSdlEvent(e, passButtons);
    }
    queueSeenEmptyAt = clock().now();

    // With no button event in this pass, ask SDL whether a button is still held; a held button,
    // running tweens or a forced rate keep the fast frame rate.
    if (passButtons == 0 && buttonHeld)
        buttonHeld = mouseState() != 0;

    // A tip whose widget went away in this pass (a closed tab, a dialog gone) goes with it.
    dropToolTipOfGoneWidget();
    highFps = buttonHeld || tweensRunning || forceHighFpsFlag;
    return frameDue;
}

uint64_t Engine::nextWakeTime(uint64_t now, bool framePending)
{
    // The steps held over from the last pass run in this one.
    if (turnStepsHeldOver)
        return now;
    uint64_t wake = framePending ? nextFrameTime : kNever;
    // A tool tip of 1 or 2 is shown on the next pass; a larger one names its time.
    if (toolTipTime != 0)
        wake = std::min(wake, std::max(toolTipTime, now));
    for (const auto& s : turnSteps)
        wake = std::min(wake, std::max(s->due, now));
    std::lock_guard<std::mutex> lock(timersMutex);
    for (const auto& timer : timers)
        wake = std::min(wake, std::max(timer->due, now));
    return wake;
}

void Engine::wakeFromOtherThread()
{
    // The main thread may be resting in the pump: an event of its own wakes it so that a new
    // timer is not late and a hand-over is taken at once. On the main thread the next pass
    // already sees them.
    const uint32_t type = wakeEventType;
    if (type == 0 || std::this_thread::get_id() == mainThread)
        return;
    SDL_Event e {};
    e.type = type;
    SDL_PushEvent(&e);
    // Only now is the event surely in the queue: the rest's event watch may have been told too
    // early, or not at all.
    SystemClock::endRest();
}

Screen* Engine::screenOf(uint32_t windowId, bool needsEnabledWindow)
{
    auto it = screens.find(windowId);
    if (it == screens.end())
        return nullptr;
    Screen* s = it->second.get();
    if (!s->getWindow())
        return nullptr;
    if (needsEnabledWindow && !s->isEnabled())
        return nullptr;
    setCurrentScreen(it->second);
    return s;
}

void Engine::handleSdlEvent(const SDL_Event& e, int& passButtons)
{
    if (e.type == menuEventType && menuEventType != 0) {
        if (!modalFrames.empty())
            return;  // a menu command waits until the dialog is answered
        auto it = screens.find(e.user.windowID);
        if (it != screens.end())
            setCurrentScreen(it->second);
        dispatchPopupMenuEvent(static_cast<uint64_t>(reinterpret_cast<intptr_t>(e.user.data1)), EventCode::MenuChosen);
        return;
    }
    switch (e.type) {
    case SDL_QUIT:
        requestQuit();
        break;
    case SDL_WINDOWEVENT: handleWindow(e.window); break;
    case SDL_SYSWMEVENT:
        if (sysWMListener)
            sysWMListener(e.syswm.msg, sysWMListenerData);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKey(e.key); break;
    case SDL_TEXTEDITING:
    case SDL_TEXTINPUT: handleText(e); break;
    case SDL_KEYMAPCHANGED: wmutils::KeymapChanged(); break;
    case SDL_MOUSEMOTION: handlePointer(e, EventCode::Move, passButtons); break;
    case SDL_MOUSEBUTTONDOWN: handlePointer(e, EventCode::Press, passButtons); break;
    case SDL_MOUSEBUTTONUP: handlePointer(e, EventCode::Release, passButtons); break;
    case SDL_MOUSEWHEEL: handlePointer(e, EventCode::Wheel, passButtons); break;
    case SDL_DROPBEGIN: fileDropEvent.files.clear(); break;
    case SDL_DROPFILE:
        if (e.drop.file) {
            fileDropEvent.files.emplace_back(e.drop.file);
            SDL_free(e.drop.file);
        }
        break;
    case SDL_DROPCOMPLETE: handleDropComplete(e.drop); break;
    default: break;
    }
}

// ---- pointer ----

void Engine::applyPressedStyle(Widget& w)
{
    if (w.styles && w.styles->pressed)
        w.copyStyleFrom(w.styles->pressed.get());
}

void Engine::deliverClicks(const TouchEvent& release, int clicks)
{
    std::shared_ptr<Widget> target = pressedWidget;
    auto deliver = [&](int code) {
        TouchEvent ev(code, release.x, release.y, 0.0f, nullptr, release.buttons);
        ev.source = target.get();
        target->dispatchToBranchBubbling(ev);
    };
    if (clicks == 2)
        deliver(EventCode::DoubleClick);
    if (clicks != 0)
        deliver(EventCode::Click);
}

void Engine::handlePointer(const SDL_Event& e, int code, int& passButtons)
{
    // The mask: from the button for button events; a move carries the buttons held when it
    // happened, as its event recorded them (the live state may already be past a queued release,
    // and a drag would lose the moves before it). Otherwise the current mouse state, unless an
    // earlier pointer event of this pass already gave one.
    int mask = 0;
    int clicks = 0;
    uint32_t windowId = 0;
    SRPointInt p = lastPointer;
    float value = 0.0f;
    if (code == EventCode::Press || code == EventCode::Release) {
        mask = buttonMask(e.button.button);
        clicks = code == EventCode::Press
            ? clickCounter.press(e.button.button, e.button.x, e.button.y, e.button.clicks, passQueueEmptySince, passReadAt)
            : clickCounter.release(e.button.button, e.button.clicks);
        windowId = e.button.windowID;
        p = { e.button.x, e.button.y };
    } else if (code == EventCode::Move) {
        windowId = e.motion.windowID;
        p = { e.motion.x, e.motion.y };
        mask = static_cast<int>(e.motion.state);
    } else {
        windowId = e.wheel.windowID;
        value = static_cast<float>(e.wheel.y);
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            value = -value;
    }
    if (mask == 0 && code != EventCode::Move)
        mask = passButtons != 0 ? passButtons : static_cast<int>(mouseState());
    if (mask != 0)
        passButtons = mask;

    // Remember where the pointer is (a wheel turn has no position) and whether a button is held.
    if (code != EventCode::Wheel)
        lastPointer = p;
    buttonHeld = mask != 0;

    // The toolkit event for this pointer change, aimed at the hooked widget when there is one.
    TouchEvent ev(code, lastPointer.x, lastPointer.y, value, hookWidget.get(), mask);
    if (code != EventCode::Press && !pressedWidget)
        ev.releasePress = true;

    // Route it through the screen; while a dialog waits, only through the dialog's window.
    if (!modalAccepts(windowId))
        return;
    Screen* screen = screenOf(windowId, true);
    if (!screen) {
        // A press on a window waiting behind its modal child: without a window manager nothing
        // else would bring the child back over it.
        const auto behind = screens.find(windowId);
        if (code == EventCode::Press && behind != screens.end() && behind->second->getWindow()
            && !behind->second->isEnabled())
            bringModalChildForward(*behind->second);
        return;
    }
    if (code == EventCode::Press)
        takeKeyboardOnPress(*screen);
    std::shared_ptr<Screen> keepScreen = currentScreen;
    std::shared_ptr<Widget> oldHook = hookWidget;
    std::shared_ptr<Widget> touched;
    int depth = screen->touchChildren(ev, touched, hookWidget, 0);

    // While a widget holds the pointer, SDL captures the mouse so a drag outside the window still arrives.
    if (static_cast<bool>(oldHook) != static_cast<bool>(hookWidget))
        SDL_CaptureMouse(hookWidget ? SDL_TRUE : SDL_FALSE);

    // Hover change; a tip waits for the pointer to rest for a second.
    if (code == EventCode::Move && toolTipTime > 2)
        toolTipTime = clock().now() + 1000;
    // A press answers the widget: its tip, pending or shown, is done.
    if (code == EventCode::Press)
        dismissToolTip();
    if (touched != hoverWidget) {
        toolTipHoverChanged(touched.get());
        handleLeaveEnterEvents(touched, depth, lastPointer);
        hoverWidget = touched;
        hoverDepth = depth;
    }

    // What each kind of event does to the pressed, hovered and hooked widgets.
    bool releasing = false;
    if (code == EventCode::Move && touched) {
        if (pressedWidget && pressedWidget != touched && (hookWidget != pressedWidget || ev.releasePress))
            unpress();
    } else if (code == EventCode::Press && touched) {
        if (mask == 1 || touched == hookWidget)
            pressedWidget = touched;
        if (keyboardFocusScreen && keyboardFocusScreen == currentScreen && keyboardFocusScreen->focusWidget
            && keyboardFocusScreen->focusWidget != touched && !focusSetThisEvent)
            setKeyboardFocus(nullptr);
        if (pressedWidget == touched)
            applyPressedStyle(*touched);
    } else if (code == EventCode::Release) {
        releasing = true;
        if (touched && touched == pressedWidget && ev.level == 0 && !ev.cancel)
            deliverClicks(ev, clicks);
        if (mask == 1)
            unpress();
        else if (pressedWidget && pressedWidget == oldHook && hookWidget != oldHook)
            unpress();
    }
    if (ev.releasePress)
        unpress();

    // The widget holding the pointer sees it anywhere.
    if (hookWidget && !ev.hookJustSet) {
        std::shared_ptr<Widget> hook = hookWidget;
        hook->dispatchToBranchBubbling(ev);
        if (hookWidget && ev.hook != hookWidget.get()) {
            hookWidget.reset();
            SDL_CaptureMouse(SDL_FALSE);
        }
    }
    if (releasing && hookWidget && mouseState() == 0) {
        hookWidget.reset();
        SDL_CaptureMouse(SDL_FALSE);
    }
}

void Engine::takeKeyboardOnPress(Screen& screen)
{
    // A click into a window that lacks the keyboard gives it the keyboard. A window manager does
    // so itself; without one nobody does, and after another window took the keyboard away (a file
    // chooser gone, whose focus fell back to the root window) typing would reach no field however
    // often the user clicked into it.
    SDLwindow* window = screen.getWindow();
    SDL_Window* native = window ? window->getSDLWindow() : nullptr;
    if (native && SDL_GetKeyboardFocus() != native)
        SDL_SetWindowInputFocus(native);
}

void Engine::endHover(const Screen* window)
{
    if (!hoverWidget)
        return;
    if (window && windowOf(hoverWidget.get()) != window)
        return;
    toolTipHoverChanged(nullptr);
    handleLeaveEnterEvents(nullptr, 0, lastPointer);
    hoverWidget.reset();
    hoverDepth = 0;
}

void Engine::hoverUnderRestingPointer(Screen& window)
{
    // A drag keeps its widget, and a pointer over another window has nothing here to hover.
    SDLwindow* native = window.getWindow();
    if (hookWidget || buttonHeld || !native || SDL_GetMouseFocus() != native->getSDLWindow()) {
        if (hoverWidget && !windowOf(hoverWidget.get()))
            endHover();
        return;
    }
    // The widget a move to the same place would find, found as its routing finds it (the topmost
    // child under the pointer, down through the containers whose children take the pointer),
    // without any widget being told of a move.
    std::shared_ptr<Widget> under;
    int depth = 0;
    for (Container* level = &window; level;) {
        std::shared_ptr<Widget> hit;
        for (auto it = level->children.rbegin(); it != level->children.rend(); ++it)
            if (*it && (*it)->hitTest(lastPointer.x, lastPointer.y)) {
                hit = *it;
                break;
            }
        if (!hit)
            break;
        under = hit;
        ++depth;
        auto* container = dynamic_cast<Container*>(hit.get());
        level = container && container->childrenTouch ? container : nullptr;
    }
    if (under == hoverWidget)
        return;
    toolTipHoverChanged(under.get());
    handleLeaveEnterEvents(under, depth, lastPointer);
    hoverWidget = under;
    hoverDepth = depth;
}

void Engine::handleLeaveEnterEvents(const std::shared_ptr<Widget>& newWidget, int newDepth, SRPointInt pos)
{
    // The common ancestor, by depth.
    Widget* a = hoverWidget.get();
    Widget* b = newWidget.get();
    int da = a ? hoverDepth : 0;
    int db = b ? newDepth : 0;
    while (a && da > db) {
        a = a->parent;
        --da;
    }
    while (b && db > da) {
        b = b->parent;
        --db;
    }
    while (a && b && a != b && da > 0 && db > 0) {
        a = a->parent;
        b = b->parent;
        --da;
        --db;
    }
    const int oldTop = da;
    const int newTop = db;

    // Leave-branch up from the old widget.
    if (hoverWidget) {
        TouchEvent ev(EventCode::LeaveBranch, pos.x, pos.y, 0.0f, hookWidget.get(), 0);
        int depth = hoverDepth;
        int phase = Event::AtTarget;
        for (Widget* w = hoverWidget.get(); w && depth > oldTop && ev.level <= 100; w = w->parent, --depth) {
            w->dispatch(ev, phase);
            phase = Event::Bubbling;
            if (!ev.cancel && w->styles && w->styles->over && w->styles->normal)
                w->resetStyle();
        }
        // Leave to the old widget alone.
        TouchEvent leave(EventCode::Leave, pos.x, pos.y, 0.0f, hookWidget.get(), 0);
        hoverWidget->dispatch(leave, Event::AtTarget);
    }
    if (!newWidget)
        return;
    // Enter to the new widget alone.
    TouchEvent enter(EventCode::Enter, pos.x, pos.y, 0.0f, hookWidget.get(), 0);
    newWidget->dispatch(enter, Event::AtTarget);
    // Enter-branch up from the new widget; while the pointer is captured only the hook sees it.
    if (hookWidget && hookWidget != newWidget)
        return;
    TouchEvent ev(EventCode::EnterBranch, pos.x, pos.y, 0.0f, hookWidget.get(), 0);
    int depth = newDepth;
    int phase = Event::AtTarget;
    for (Widget* w = newWidget.get(); w && depth > newTop && ev.level <= 100; w = w->parent, --depth) {
        w->dispatch(ev, phase);
        phase = Event::Bubbling;
        if (!ev.cancel && w->styles && w->styles->normal) {
            if (w == hookWidget.get() && w->styles->pressed)
                w->copyStyleFrom(w->styles->pressed.get());
            else if (w->styles->over || w->styles->focused)
                applyHoverStyle(*w);
        }
        if (hookWidget)
            break;
    }
}

// ---- keys and text ----

void Engine::handleKey(const SDL_KeyboardEvent& e)
{
    // While a dialog waits, every key is the dialog's, whichever window has the keyboard, and no
    // shortcut runs behind it.
    if (!modalFrames.empty()) {
        if (std::shared_ptr<Widget> target = modalFrames.back().keyTarget.lock()) {
            KeyboardEvent ev(e.type == SDL_KEYDOWN ? EventCode::KeyDown : EventCode::KeyUp, e.keysym.sym,
                             platformModifiers(e.keysym.mod), e.repeat != 0);
            target->dispatch(ev, Event::AtTarget);
        }
        return;
    }
    Screen* screen = screenOf(e.windowID, true);
    uint16_t mods = e.keysym.mod;
    bool cancelled = false;
    // A widget answered the key itself: a button its own press, a form its default button.
    bool answered = false;
    if (screen && screen == currentScreen.get() && screen == keyboardFocusScreen.get()) {
        SDL_StartTextInput();
        mods = platformModifiers(e.keysym.mod);
        KeyboardEvent ev(e.type == SDL_KEYDOWN ? EventCode::KeyDown : EventCode::KeyUp, e.keysym.sym, mods, e.repeat != 0);
        std::shared_ptr<Widget> target = keyTargetOf(*screen);
        target->dispatch(ev, Event::AtTarget);
        cancelled = ev.cancel;
        answered = ev.level > 100 || Form::defaultFor(target.get(), e.keysym.sym, mods) != nullptr;
    }
    // Return and Escape that no widget took answer the screen's dialog; Escape closes an open
    // drop-down list first.
    const SDL_Keycode sym = e.keysym.sym;
    const bool dialogKey = sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_ESCAPE;
    if (e.type == SDL_KEYDOWN && e.repeat == 0 && !cancelled && !answered && dialogKey && (mods & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0
        && screen && screen == currentScreen.get() && screen == keyboardFocusScreen.get()) {
        if (sym == SDLK_ESCAPE && popup) {
            hidePopup();
            hoverUnderRestingPointer(*screen);
            requestUpdate();
            return;
        }
        if (dialogkeys::handle(*screen, sym)) {
            requestUpdate();
            return;
        }
    }
    if (e.type == SDL_KEYDOWN && e.repeat == 0 && !cancelled) {
        SDL_Keysym keysym = e.keysym;
        keysym.mod = mods;
        if (!chooseShortcut(keysym) && shortcutHandler)
            shortcutHandler(e.keysym.sym, mods);
    }
}

void Engine::handleText(const SDL_Event& e)
{
    uint32_t windowId = e.type == SDL_TEXTINPUT ? e.text.windowID : e.edit.windowID;
    if (!modalFrames.empty())
        return;
    Screen* screen = screenOf(windowId, true);
    if (!screen || screen != currentScreen.get() || screen != keyboardFocusScreen.get())
        return;
    std::shared_ptr<Widget> target = keyTargetOf(*screen);
    if (e.type == SDL_TEXTINPUT) {
        TextEvent ev(EventCode::TextInput, e.text.text);
        target->dispatch(ev, Event::AtTarget);
    } else {
        TextEvent ev(EventCode::TextEditing, e.edit.text, e.edit.start, e.edit.length);
        target->dispatch(ev, Event::AtTarget);
    }
}

// ---- windows ----

bool Engine::takeSystemEnd()
{
    const int signal = systemend::requested();
    if (signal == 0 || systemEndSeen)
        return false;
    systemEndSeen = true;
    SDL_Log("The desktop asked the application to end (signal %d): nothing is asked, unsaved work is kept for recovery",
            signal);
    if (systemEndHandler)
        systemEndHandler();
    // No question may hold the end up: the main window's close handler keeps what is unsaved.
    quitInsisting = true;
    requestQuit();
    return true;
}

void Engine::requestQuit()
{
    // A quit request (the session ending, SIGTERM) closes the application's main window the way
    // its close box does, so the window's owner can ask to save first. A screen that does not
    // listen for closing (a splash window) has nothing to ask: the engine ends at once. While
    // dialogs wait, they are answered first (as their Escape key would) and the request waits.
    if (!modalFrames.empty()) {
        quitPending = true;
        quitInsisting = true;
        return;
    }
    for (auto& [id, screen] : screens) {
        if (!screen || screen->getParentScreen())
            continue;
        EventDispatcher* d = screen->peekEventDispatcher();
        if (!d || !d->hasListener(EventCode::WindowClose))
            continue;
        SDL_Event e {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        e.window.windowID = id;
        SDL_PushEvent(&e);
        return;
    }
    quit = true;
}

void Engine::handleWindow(const SDL_WindowEvent& e)
{
    Screen* screen = screenOf(e.windowID, false);
    if (!screen)
        return;
    std::shared_ptr<Screen> keep = currentScreen;
    SDLwindow* window = screen->getWindow();
    switch (e.event) {
    case SDL_WINDOWEVENT_RESIZED:
        window->setDrawableSize(e.data1, e.data2);
        adjust();
        keep->invalidate();
        return;
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        setKeyboardFocusScreen(keep);
        if (!window->isEnabled())
            bringModalChildForward(*screen);
        window->onEvent(e);
        return;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST:
        window->onEvent(e);
        toolTipTime = 0;
        if (popup && popup->parent == screen)
            hidePopup();
        return;
    case SDL_WINDOWEVENT_CLOSE: {
        // Behind a waiting dialog, the close box of a window that asks before closing (the main
        // window) is a quit request; the other windows stay until the dialog is answered.
        if (!modalAccepts(e.windowID)) {
            EventDispatcher* d = screen->peekEventDispatcher();
            if (!screen->getParentScreen() && d && d->hasListener(EventCode::WindowClose)) {
                quitPending = true;
                quitInsisting = true;
            }
            return;
        }
        setKeyboardFocus(nullptr);
        if (popup && popup->parent == screen)
            hidePopup();
        WindowEvent ev(EventCode::WindowClose);
        keep->dispatch(ev, Event::AtTarget);
        if (!ev.cancel)
            removeScreen(keep);
        else if (!systemEndSeen)
            quitInsisting = false;  // the window stayed: a later quit may ask again
        return;
    }
    case SDL_WINDOWEVENT_LEAVE:
        // The pointer went to another window or off the window: nothing here is under it any
        // more. A drag holds on to its widget wherever the pointer goes.
        if (!hookWidget && !buttonHeld)
            endHover(screen);
        window->onEvent(e);
        return;
    case SDL_WINDOWEVENT_EXPOSED:
        // Uncovered by a window that closed (a file chooser, a dialog): the window system kept
        // nothing of what lay beneath, so the whole window is drawn again.
        redrawWanted = true;
        window->onEvent(e);
        return;
    default:
        window->onEvent(e);
        return;
    }
}

void Engine::bringModalChildForward(Screen& screen)
{
    // A modal child is open over a window that took the focus or a click: the innermost one comes
    // forward with the keyboard, as the window's own answer to the user.
    Screen* candidate = &screen;
    for (size_t step = 0; step < screens.size(); ++step) {
        Screen* child = nullptr;
        for (auto& [id, s] : screens)
            if (s->getParentScreen() == candidate && s->getWindow() && !s->isHidden())
                child = s.get();
        if (!child)
            break;
        if (child->isEnabled()) {
            child->restore();
            break;
        }
        if (child->getWindow()->getSDLWindow())
            SDL_RaiseWindow(child->getWindow()->getSDLWindow());
        candidate = child;
    }
}

void Engine::handleDropComplete(const SDL_DropEvent& e)
{
    if (!modalFrames.empty())
        return;  // a file dropped behind a waiting dialog is not opened
    if (e.windowID == 0) {
        fileDropEvent.x = -1;
        fileDropEvent.y = -1;
        std::vector<std::shared_ptr<Screen>> targets;
        for (auto& [id, s] : screens)
            if (s->getWindow())
                targets.push_back(s);
        for (auto& s : targets) {
            fileDropEvent.level = 0;
            fileDropEvent.source = nullptr;
            s->dispatch(fileDropEvent, Event::AtTarget);
        }
        return;
    }
    Screen* screen = screenOf(e.windowID, true);
    if (!screen)
        return;
    int x = 0, y = 0;
    if (wmutils::GetRelativeCursorPosition(screen->getWindow()->getSDLWindow(), &x, &y)) {
        fileDropEvent.x = x;
        fileDropEvent.y = y;
        fileDropEvent.level = 0;
        fileDropEvent.source = nullptr;
        currentScreen->dispatch(fileDropEvent, Event::AtTarget);
    }
}

// ---- drawing ----

void Engine::resetGl()
{
    SR3D::SetOrtho();
    glViewport(0, 0, SR3D::GetScreenWidth(), SR3D::GetScreenHeight());
    // The widgets draw flat colours: a 3D drawing between frames (a model's thumbnail) may have
    // left the lights on, which wash every light shade out to white.
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
}

bool Engine::drawOverKeptPicture(Screen& screen, bool whole, bool laidOut, bool animating)
{
    Container* layer = topDialogLayer(screen);
    const uint32_t id = screen.windowId();
    if (!layer || !screen.getWindow()) {
        keptUnderDialogs.erase(id);
        return false;
    }
    KeptUnderDialog& kept = keptUnderDialogs[id];
    // An animation's frames (or a held button's) come at the fast rate, each changing the
    // picture: they are drawn whole, and none is kept, so that an animating window pays no
    // read-back at each of its frames.
    if (animating) {
        kept.picture.drop();
        return false;
    }
    // A frame for input or a timer may change what lies under the dialog unseen by any
    // signature: it draws the window under the dialog again, and keeps that picture for the
    // dialog's next frames rather than drawing it once more at the next of them.
    const int width = screen.getWindow()->getWidth(), height = screen.getWindow()->getHeight();
    const uint64_t signature = signatureUnderDialog(screen, *layer, width, height);
    if (!whole && !laidOut && kept.picture.valid() && kept.signature == signature) {
        kept.picture.draw();
        ++framesOverKeptPicture;
        drawDialogContent(screen, *layer);
        return true;
    }
    // A change under the dialog that no one announced (a label, an icon), or a layout that moved
    // a few widgets (a printer's card grown by a line): the boxes around them are drawn again
    // over the kept picture, clipped to them, and read into it. A layout asked for with nothing
    // under the dialog changed stands for a change no signature holds (a picture whose file
    // arrived, a window that lay over this one): the window is drawn whole.
    SDL_Rect part {};
    const bool inPart = !whole && kept.picture.valid() && !kept.marks.empty()
                        && !SDL_RectEmpty(&(part = damageUnderDialog(screen, *layer, kept.marks, width, height)));
    if (inPart) {
        kept.picture.draw();
        setClippingRegion(part.x, part.y, part.w, part.h);
    }
    // The window without the dialog's content, kept; then the content over it.
    std::vector<std::pair<Widget*, int>> hidden;
    for (const auto& child : layer->children)
        if (child) {
            hidden.emplace_back(child.get(), child->visibility);
            child->visibility = Hidden;
        }
    screen.Widget::draw(CIwFVec2(0.0f, 0.0f), 1.0f);
    for (const auto& [child, visibility] : hidden)
        child->visibility = visibility;
    if (inPart) {
        clearClippingRegion();
        const int rect[4] = { part.x, height - part.y - part.h, part.w, part.h };
        if (kept.picture.refresh(rect))
            ++framesRedrawnInPart;
    } else {
        const int rect[4] = { 0, 0, width, height };
        kept.picture.keep(rect);
    }
    kept.signature = signature;
    if (kept.picture.valid())
        markUnderDialog(screen, *layer, kept.marks);
    drawDialogContent(screen, *layer);
    return true;
}

void Engine::render(bool noSwap)
{
    // A frame asked for by input, a timer, a tween or a widget may show a change under a dialog
    // that no signature holds: only a frame wanted for a changed picture alone may draw the
    // window under the dialog from its kept picture.
    const bool whole = redrawWanted || highFps || forceHighFpsFlag;
    const bool animating = highFps || forceHighFpsFlag;
    // Cleared before drawing, so that a widget asking for another frame from its draw gets one.
    redrawWanted = false;
    forceHighFpsFlag = false;
    lastFrameTime = clock().now();
    drawing = true;
    restReport.drawing();
    bool drawn = false;
    const uint64_t leftBefore = windowsLeftAsDrawn;
    // Screens whose window closed leave now, all of them: the ones after them are drawn in this
    // frame as well. The engine ends with the last window.
    std::vector<std::shared_ptr<Screen>> list;
    bool dropped = false;
    for (auto it = screens.begin(); it != screens.end();) {
        if (!it->second->getWindow()) {
            keptUnderDialogs.erase(it->first);
            drawnWindowSignatures.erase(it->first);
            it = screens.erase(it);
            dropped = true;
            continue;
        }
        list.push_back(it->second);
        ++it;
    }
    if (dropped && screens.empty())
        quit = true;
    for (auto& s : list) {
        const uint32_t id = s->windowId();
        // A hidden window's picture is gone from the screen: it is drawn again when it returns.
        if (s->isHidden()) {
            drawnWindowSignatures.erase(id);
            continue;
        }
        // A frame wanted only because some window's picture changed leaves a window whose own
        // picture is as it was on screen: a second window (the recovered designs, the
        // preferences) would otherwise be drawn whole again at every step of the first one's.
        const auto drawnBefore = drawnWindowSignatures.find(id);
        if (!noSwap && !whole && !s->needsLayout && drawnBefore != drawnWindowSignatures.end()
            && drawnBefore->second == windowSignature(id, *s)) {
            ++windowsLeftAsDrawn;
            continue;
        }
        setCurrentScreen(s);
        SR3D::SetCurrentWindow(s->getWindow());
        // Every frame starts from the flat state the widgets draw with, whatever drew in between.
        resetGl();
        bool laidOut = false;
        bool firstShown = false;
        if (s->needsLayout) {
            firstShown = !s->windowSized && !noSwap;
            s->layout();
            laidOut = true;
            firstShown = firstShown && s->windowSized && !s->isHidden();
        }
        // A frame read back is drawn whole: its reader wants every widget's picture of now.
        if (noSwap || !drawOverKeptPicture(*s, whole, laidOut, animating))
            s->Widget::draw(CIwFVec2(0.0f, 0.0f), 1.0f);
        finishDrawing();
        if (!noSwap) {
            SR3D::SwapBuffers();
            if (firstShown)
                ++firstFramesShown;
            // Taken after drawing: layout and drawing place the widgets the picture shows.
            drawnWindowSignatures[id] = windowSignature(id, *s);
        }
        drawn = true;
    }
    // A frame on screen is shown before the next one starts: with frames slower than the input,
    // pictures would otherwise queue up in the window system and the view would go on catching
    // up long after the pointer stopped. The input that came meanwhile is taken together by the
    // next pass, so the next frame shows the latest camera.
    if (drawn && !noSwap) {
        glFinish();
        wmutils::WaitForWindowSystem(SDL_GL_GetCurrentWindow());
    }
    drawing = false;
    if (drawn)
        ++framesDrawn;
    // Taken after drawing: layout and drawing place the widgets the picture shows.
    drawnSignature = pictureSignature();
    if (!drawn && windowsLeftAsDrawn == leftBefore)
        clock().delay(20);
}

namespace {

// Containers this near the window are prepared child by child; deeper ones whole, with all they
// hold. The main window then comes to a few dozen parts, the largest (the 3D view, the
// orientation cube) some tens of milliseconds on a loaded machine.
constexpr int kFirstFramePartDepth = 4;

// The parts of a window for its first frame, in drawing order: each the chain of widgets from a
// child of the window down to the widget drawn with everything below it.
void collectFirstFrameParts(const Container& container, int depth, std::vector<Widget*>& chain,
                            std::vector<std::vector<Widget*>>& parts)
{
    for (const auto& child : container.children) {
        if (!child || !child->isDrawn())
            continue;
        chain.push_back(child.get());
        const auto* inner = dynamic_cast<const Container*>(child.get());
        const bool split = inner && depth < kFirstFramePartDepth
                           && std::any_of(inner->children.begin(), inner->children.end(),
                                          [](const auto& c) { return c && c->isDrawn(); });
        if (split)
            collectFirstFrameParts(*inner, depth + 1, chain, parts);
        else
            parts.push_back(chain);
        chain.pop_back();
    }
}

}  // namespace

bool Engine::prepareFirstFrame(const std::shared_ptr<Screen>& prepared)
{
    Screen& screen = *prepared;
    SDLwindow* window = screen.getWindow();
    const bool done = firstFrameScreen == &screen && firstFrameNextPart == ~size_t(0);
    if (!window || screen.windowSized || !screen.isHidden() || done)
        return false;
    const bool before = redrawWanted, fastBefore = forceHighFpsFlag;
    // The window is the current screen meanwhile: what its widgets lay out again or invalidate
    // is theirs, not the splash screen's.
    std::shared_ptr<Screen> shown = std::move(currentScreen);
    currentScreen = prepared;
    if (firstFrameScreen != &screen) {
        // The window's buffers, made as the GL driver makes them current, and a layout as the
        // first one: the widgets take the places they are drawn at. The layout neither sizes nor
        // shows the window for good: the first frame lays it out again, and shows it.
        firstFrameScreen = &screen;
        firstFrameNextPart = 0;
        SR3D::SetCurrentWindow(window);
        const bool showLater = screen.showPending;
        screen.showPending = false;
        screen.layout();
        screen.windowSized = false;
        screen.needsLayout = true;
        screen.showPending = showLater;
        ++firstFramePartsPrepared;
    } else {
        std::vector<std::vector<Widget*>> parts;
        std::vector<Widget*> chain;
        collectFirstFrameParts(screen, 1, chain, parts);
        if (firstFrameNextPart >= parts.size()) {
            firstFrameNextPart = ~size_t(0);
            currentScreen = std::move(shown);
            return false;
        }
        // The part with its chain of containers, all else hidden for the draw: the containers
        // draw their own background and border, the part all it holds.
        const std::vector<Widget*>& part = parts[firstFrameNextPart++];
        std::vector<std::pair<Widget*, int>> hidden;
        const Container* level = &screen;
        for (Widget* link : part) {
            for (const auto& child : level->children)
                if (child && child.get() != link && child->isDrawn()) {
                    hidden.emplace_back(child.get(), child->visibility);
                    child->visibility = Hidden;
                }
            level = dynamic_cast<const Container*>(link);
            if (!level)
                break;
        }
        SR3D::SetCurrentWindow(window);
        resetGl();
        drawing = true;
        screen.Widget::draw(CIwFVec2(0.0f, 0.0f), 1.0f);
        drawing = false;
        finishDrawing();
        // Drawn to the end in this pass: a later frame of another window would otherwise wait
        // for this part's pixels as well.
        glFinish();
        for (const auto& [widget, visibility] : hidden)
            widget->visibility = visibility;
        ++firstFramePartsPrepared;
    }
    // What the hidden window's draws asked for (a frame, the fast rate) concerns no window on the
    // screen: the splash screen is not drawn again for it.
    redrawWanted = before;
    forceHighFpsFlag = fastBefore;
    currentScreen = std::move(shown);
    return true;
}

void Engine::keepPreparedWindowCurrent(Screen& screen)
{
    SDLwindow* window = screen.getWindow();
    if (firstFrameScreen != &screen || !window || screen.windowSized)
        return;
    SR3D::SetCurrentWindow(window);
    // Buffers made again are cleared now, which brings their memory in: the first frame's
    // drawing would otherwise wait for that.
    glViewport(0, 0, window->getWidth(), window->getHeight());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
}

void Engine::update()
{
    if (currentScreen)
        currentScreen->invalidate();
}

// ---- clipping ----

void Engine::setClippingRegion(int x, int y, int w, int h)
{
    clip = { x, y, w, h };
    if (w == -32768) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, SR3D::GetScreenHeight() - y - h, w, h);
}

void Engine::intersectClippingRegion(int x, int y, int w, int h)
{
    if (clip.w == -32768) {
        setClippingRegion(x, y, w, h);
        return;
    }
    SDL_Rect a { clip.x, clip.y, clip.w, clip.h };
    SDL_Rect b { x, y, w, h };
    SDL_Rect r {};
    if (!SDL_IntersectRect(&a, &b, &r))
        r = { x, y, 0, 0 };
    setClippingRegion(r.x, r.y, r.w, r.h);
}

bool Engine::clipCovers(const CIwFVec2& position, const CIwFVec2& size)
{
    if (clip.w == -32768)
        return true;
    const float right = position.x + size.x, bottom = position.y + size.y;
    return position.x >= float(clip.x) && position.y >= float(clip.y) && right <= float(clip.x + clip.w)
           && bottom <= float(clip.y + clip.h);
}

void Engine::clearClippingRegion()
{
    glDisable(GL_SCISSOR_TEST);
    clip.w = -32768;
}

void Engine::finishDrawing()
{
    if (clip.w != -32768)
        setClippingRegion(clip.x, clip.y, clip.w, clip.h);
    glFlush();
}

}  // namespace sui
