/*
 * Edits text in place: typing, selection, clipboard, undo, input-method composition and pointer
 * selection. text holds UTF-8 bytes, while caretPos, selectionAnchor and textLength count
 * characters; byteOffset converts between them, and the selection is the span between caret and
 * anchor. The static handlers receive the field as event data and pass work to methods that store
 * the old state with rememberEdit, change text, drop cache and call onChange. draw and hitTest
 * both place the text through placeText, so a click lands on the character that is seen.
 */
#include "sui/TextField.h"

#include <SDL.h>

#include <algorithm>

#include "core/strutil.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Keys.h"
#include "sui/Screen.h"
#include "sui/SuiReader.h"
#include "sui/Tween.h"

namespace sui {

namespace {

constexpr int PrimaryButton = 1;
constexpr int SecondaryButton = 4;

// Characters and bytes differ outside ASCII: "né" has 2 characters in 3 bytes, and the byte offset
// of character 2 is 3.
int charCount(const std::string& s) { return strutil::u8_strlen(s.c_str()); }
int byteOffset(const std::string& s, int chars) { return strutil::u8_offset(s.c_str(), chars); }

void callEditMenuAction(EventTemplate<PopupMenuItem>& event)
{
    if (auto* field = static_cast<TextField*>(event.data))
        field->onEditTextMenuAction(event);
}

}  // namespace

const std::string TextField::g_CR = "\n";
// A replaceable hook. The constructor reads it when it registers the menu listener, so a new value
// reaches fields default-constructed afterwards.
void (*TextField::s_onEditTextMenuAction)(EventTemplate<PopupMenuItem>&) = &callEditMenuAction;

TextField::TextField()
{
    // Carets need the outline font: it answers caret positions and draws selections.
    if (Font* outline = Engine::outlineFont())
        font = outline;
    addListener(EventCode::Press, &TextField::onTouchStart, this);
    addListener(EventCode::Release, &TextField::onTouchEnd, this);
    addListener(EventCode::Move, &TextField::onTouchHover, this);
    addListener(EventCode::FocusGained, &TextField::onFocusIn, this);
    addListener(EventCode::FocusLost, &TextField::onFocusOut, this);
    addListener(EventCode::TextInput, &TextField::onTextInput, this);
    addListener(EventCode::TextEditing, &TextField::onTextEditing, this);
    addListener(EventCode::KeyDown, &TextField::onKeyDown, this);
    editMenuDispatcher.addListener(EventCode::MenuChosen, s_onEditTextMenuAction, this);
}

// The members are listed by hand, so a new one has to be added here and in _copyTo. The undo
// history and scrollX are left out and start fresh in the copy.
TextField::TextField(const TextField& other)
    : TextButton(other), hint(other.hint), hintText(other.hintText), hintColor(other.hintColor),
      multiline(other.multiline), maxLength(other.maxLength), readOnly(other.readOnly),
      inputFilter(other.inputFilter), inputType(other.inputType), focused(other.focused),
      caretPos(other.caretPos), selectionAnchor(other.selectionAnchor),
      selectAllOnRelease(other.selectAllOnRelease), caretColor(other.caretColor),
      selectionColor(other.selectionColor), textLength(other.textLength), caretMoved(other.caretMoved),
      caretPoint(other.caretPoint), composing(other.composing), composingCancel(other.composingCancel)
{
    // The blink tween animates the source's own caret colour, so a copy starts without one.
    editMenuDispatcher.copyRecordsFrom(other.editMenuDispatcher);
}

// The blink tween writes to caretColor.a, so it has to be cancelled before that memory goes.
TextField::~TextField() { stopBlinking(); }

// ---- text changes ----

int TextField::insertText(std::string t)
{
    // A read-only field takes nothing.
    if (readOnly)
        return 0;
    // The input filter may change or refuse the text.
    if (inputFilter && (!inputFilter(t) || t.empty()))
        return 0;
    // A number field takes digits only.
    if (inputType == Number && !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    // Typing replaces the selection.
    rememberEdit(typing);
    // Removing the selection first frees its characters for the length limit below. It also calls
    // onChange, so replacing a selection tells listeners twice; the undo state is stored once,
    // because rememberEdit skips a text it already has on top.
    editSelection(false, true);
    // A field with a maximum length takes what fits, cut at a character.
    int n = charCount(t);
    if (maxLength != 0) {
        // With maxLength 10 and textLength 8, room is 2 and "abc" goes in as "ab"; a maxLength of
        // 0 sets no limit.
        int room = static_cast<int>(maxLength) - textLength;
        if (room <= 0)
            return 0;
        if (n > room) {
            t.resize(static_cast<size_t>(byteOffset(t, room)));
            n = room;
        }
    }
    // The text goes in at the caret.
    if (caretPos >= textLength)
        text += t;
    else
        text.insert(static_cast<size_t>(byteOffset(text, std::max(caretPos, 0))), t);
    cache.reset();
    // The caret follows it and the selection collapses there.
    textLength += n;
    caretPos += n;
    selectionAnchor = caretPos;
    caretMoved = true;
    selectAllOnRelease = false;
    // Listeners hear of the change.
    onChange();
    // onTextEditing uses this count to put the caret back before the inserted text; refused text
    // gives 0.
    return n;
}

// Returns true when there was a selection, even if readOnly kept it from being removed. The range
// is lo to hi whichever side the caret is on.
bool TextField::editSelection(bool copy, bool remove)
{
    const int lo = std::min(caretPos, selectionAnchor);
    const int hi = std::max(caretPos, selectionAnchor);
    if (lo == hi || text.empty())
        return false;
    const int start = byteOffset(text, lo);
    const int end = byteOffset(text, hi);
    if (copy) {
        // Leaving here also keeps a cut from removing password text that was not copied.
        if (inputType == Password)
            return false;
        SDL_SetClipboardText(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)).c_str());
    }
    if (remove && !readOnly) {
        rememberEdit(typing);
        text.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
        cache.reset();
        // Caret, anchor and length are brought into line with the text before onChange, because
        // listeners may read them.
        caretPos = selectionAnchor = lo;
        caretMoved = true;
        selectAllOnRelease = composing = false;
        textLength -= hi - lo;
        onChange();
    }
    return true;
}

bool TextField::paste()
{
    if (readOnly)
        return false;
    char* clip = SDL_GetClipboardText();
    if (!clip)
        return false;
    std::string t = clip;
    SDL_free(clip);
    // A one-line field takes the first line: "ab\ncd" gives "ab". Without a line break
    // find_first_of returns npos and the whole text stays.
    if (!multiline)
        t = t.substr(0, t.find_first_of("\r\n"));
    insertText(t);
    return true;
}

// Must be called before the text changes. A run goes on while typed edits follow each other; a
// move with Left or Right, a click, a deletion, an undo or setText sets typingRun to false, and
// the next character starts a new undo step.
void TextField::rememberEdit(bool typed)
{
    // A run of typing is taken back at once: its first character remembers the text before it.
    const bool continuesRun = typed && typingRun;
    typingRun = typed;
    if (continuesRun)
        return;
    EditState before = currentEdit();
    // Replacing a selection removes it and then inserts: one edit, remembered once.
    if (!undoStates.empty() && undoStates.back().text == before.text)
        return;
    // A long session keeps its recent edits only.
    constexpr size_t kMostEdits = 100;
    if (undoStates.size() >= kMostEdits)
        undoStates.erase(undoStates.begin());
    undoStates.push_back(std::move(before));
    redoStates.clear();
}

// Serves both directions: undo passes the two stacks one way round, redo the other. from must not
// be empty, which the callers check. The current state goes onto to first, so the step can be
// reversed.
void TextField::restoreEdit(std::vector<EditState>& from, std::vector<EditState>& to)
{
    to.push_back(currentEdit());
    EditState state = std::move(from.back());
    from.pop_back();
    text = std::move(state.text);
    cache.reset();
    textLength = charCount(text);
    caretPos = std::clamp(state.caret, 0, textLength);
    selectionAnchor = std::clamp(state.anchor, 0, textLength);
    caretMoved = true;
    selectAllOnRelease = composing = typingRun = false;
    onChange();
}

bool TextField::undo()
{
    if (readOnly || composing || undoStates.empty())
        return false;
    restoreEdit(undoStates, redoStates);
    return true;
}

bool TextField::redo()
{
    if (readOnly || composing || redoStates.empty())
        return false;
    restoreEdit(redoStates, undoStates);
    return true;
}

// Masking comes first, so that the parent's layout measures the new asterisks. The event carries
// an empty string; listeners reach the field through source. Restarting the blink shows the caret
// at full strength after an edit.
void TextField::onChange()
{
    passwordMasking();
    if (auto* p = dynamic_cast<Container*>(parent)) {
        p->autoSize();
        p->update();
    }
    TextEvent changed(EventCode::TextChanged, "");
    changed.source = this;
    dispatch(changed, Event::AtTarget);
    startCaretBlinking();
}

void TextField::passwordMasking()
{
    if (inputType != Password)
        return;
    // With a line limit TextButton::calculateSize copies text into displayText, which would
    // replace the mask by the password.
    maxLines = 0;
    // One asterisk per character, not per byte, so caret positions fit the mask as well as the
    // text.
    displayText.assign(static_cast<size_t>(charCount(text)), '*');
}

void TextField::stopBlinking()
{
    if (blinkTween) {
        blinkTween->Cancel();
        blinkTween.reset();
    }
}

void TextField::startCaretBlinking()
{
    // Two tweens must not animate the same alpha. It starts at 255 and swings to 0 and back, after
    // a delay of half a second; without a tween manager the caret stays solid.
    stopBlinking();
    caretColor.a = 255;
    if (IwTween::CTweenManager* tweens = Engine::tweens())
        blinkTween = tweens->Tween(0.4f, IwTween::UCHAR, &caretColor.a, 0,
            IwTween::YOYO, IwTween::DELAY, 0.5, IwTween::END);
    // The fade is slow: the idle frame rate draws it, a quarter of the frames of the fast one.
    if (blinkTween)
        blinkTween->idleRate = true;
}

// ---- programmatic operations ----

void TextField::setText(const char* s)
{
    // Edits of the text that was there cannot be taken back into the new one.
    undoStates.clear();
    redoStates.clear();
    typingRun = false;
    TextButton::setText(s);
    textLength = charCount(text);
    // A caret inside the new text stays where it was; otherwise it moves to the end: at 5 with a
    // new text "abc" it becomes 3.
    if (caretPos >= textLength) {
        caretPos = textLength;
        caretMoved = true;
        selectAllOnRelease = composing = false;
    }
    selectionAnchor = caretPos;
}

void TextField::reloadText()
{
    TextButton::reloadText();
    const Lang* table = Engine::language();
    if (!hint.empty() && table)
        hintText = table->key(hint);
}

void TextField::selectAll()
{
    typingRun = false;
    selectionAnchor = 0;
    caretPos = textLength;
    caretMoved = true;
    selectAllOnRelease = composing = false;
}

void TextField::setCaretPos(int p)
{
    typingRun = false;
    caretPos = p;
    caretMoved = true;
    selectAllOnRelease = composing = false;
}

// Returns false when an end stopped the move: from 3 by 2 in a text of 4 characters the caret
// reaches 4. Without extend the anchor follows and the selection collapses.
bool TextField::moveCaret(int delta, bool extend)
{
    typingRun = false;
    caretPos += delta;
    caretMoved = true;
    selectAllOnRelease = false;
    bool inside = true;
    if (caretPos < 0) {
        caretPos = 0;
        inside = false;
    } else if (caretPos > textLength) {
        caretPos = textLength;
        inside = false;
    }
    if (inside)
        startCaretBlinking();
    if (!extend)
        selectionAnchor = caretPos;
    return inside;
}

// ---- measuring and drawing ----

bool TextField::calculateSize(int flags)
{
    if (!text.empty()) {
        passwordMasking();
        return TextButton::calculateSize(flags);
    }
    // An empty field takes the size of its hint.
    text = hintText;
    // TextButton::calculateSize measures text, so the hint stands in it for the length of this
    // call. It is assigned directly, because setText would clear the undo history and touch the
    // caret; both strings must be empty again before returning.
    bool ok = TextButton::calculateSize(flags);
    text.clear();
    displayText.clear();
    return ok;
}

// Answers where the text stands, in which box, how aligned and whether it must be clipped, and
// updates scrollX on the way. Multi-line fields and text that fits keep the plain layout with
// scrollX at 0.
TextField::TextPlace TextField::placeText(std::string& shown)
{
    TextPlace place { CIwFVec2(screenPos.x + textOffset.x, screenPos.y + textOffset.y), textSize, textAlignment, false };
    if (multiline || !font || textSize.x <= 0) {
        scrollX = 0;
        return place;
    }
    // A one-line field never wraps: text wider than its room is laid out on one line as wide as
    // the text, clipped to the room and scrolled so that the caret stays in view.
    constexpr float kOneLine = 1000000.0f;
    std::string whole = shown;
    const float wide = font->calculateSize(whole, fontSize, CIwFVec2(kOneLine, textSize.y), 0).x;
    if (wide <= textSize.x) {
        scrollX = 0;
        return place;
    }
    place.box.x = wide;
    place.align = AlignLeft;
    place.clipped = true;
    if (!focused) {
        // A field left shows the start of its text, as it is read.
        scrollX = 0;
        return place;
    }
    // The caret stands after the text before it; the measure's own margin is taken off.
    std::string none;
    const float margin = font->calculateSize(none, fontSize, CIwFVec2(kOneLine, textSize.y), 0).x;
    std::string before = shown.substr(0, static_cast<size_t>(byteOffset(shown, std::clamp(caretPos, 0, textLength))));
    const float caretX
        = before.empty() ? 0.0f : std::max(0.0f, font->calculateSize(before, fontSize, CIwFVec2(kOneLine, textSize.y), 0).x - margin);
    // Room for the caret's own width at the right edge.
    const float room = std::max(1.0f, textSize.x - 2.0f);
    // Scrolls just far enough to bring the caret back. With a width of 100, room is 98: a caret at
    // 150 with scrollX 0 gives 52, and a move back to 30 gives 30.
    if (caretX - scrollX > room)
        scrollX = caretX - room;
    if (caretX < scrollX)
        scrollX = caretX;
    // After a deletion the old offset may lie past the end of the shorter line; the clamp keeps
    // the right edge filled.
    scrollX = std::clamp(scrollX, 0.0f, std::max(0.0f, wide - textSize.x));
    place.at.x -= scrollX;
    return place;
}

void TextField::drawText(std::string& shown, const TextPlace& place, CIwColour colour, int caret, CIwColour caretColour,
    int selectionEnd, CIwFVec2* caretOut)
{
    const CIwColour black { 0, 0, 0, 255 };
    // The clipping region is shared by the engine, so it is saved here, narrowed by an
    // intersection that respects the one in force, and put back at the end.
    const ClipRect saved = Engine::getClippingRegion();
    if (place.clipped)
        Engine::intersectClippingRegion(static_cast<int>(screenPos.x + textOffset.x), static_cast<int>(screenPos.y),
            static_cast<int>(textSize.x), static_cast<int>(size.y));
    const bool wrap = widthUnit != Unit::Content && !place.clipped;
    const bool hadCache = static_cast<bool>(cache);
    font->draw(shown, fontSize, place.at, place.box, colour, place.align, verticalTextAlignment, cache, wrap, caret,
        caretColour, selectionEnd, caret >= 0 ? selectionColor : black, caretOut);
    noteRendered(hadCache, textBox());
    if (place.clipped)
        Engine::setClippingRegion(saved.x, saved.y, saved.w, saved.h);
}

void TextField::draw()
{
    if (!font)
        return;
    if (text.empty() && !hintText.empty()) {
        std::string h = hintText;
        const TextPlace place = placeText(h);
        drawText(h, place, hintColor, focused ? 0 : -1, caretColor, -1, nullptr);
        return;
    }
    std::string shown = getDisplayText();
    if (!focused) {
        const TextPlace place = placeText(shown);
        // Unfocused text that fits is drawn like a button's. Text that overflows needs the clipped
        // path, so the border and the faded colour are repeated for it below.
        if (!place.clipped) {
            TextButton::draw();
            return;
        }
        drawBorder();
        CIwColour c = color;
        c.a = static_cast<uint8_t>(static_cast<float>(color.a) * drawAlpha);
        drawText(shown, place, c, -1, CIwColour { 0, 0, 0, 255 }, -1, nullptr);
        return;
    }
    const bool caretVisible = caretPos == selectionAnchor || composing;
    // While a selection stands in for the caret the blink changes nothing on the screen: it waits,
    // so the loop can rest. The frame that shows the caret again lets it go on.
    if (blinkTween)
        blinkTween->paused = !caretVisible;
    const TextPlace place = placeText(shown);
    // While a selection stands, the caret is made transparent but its position is still passed: it
    // is one end of the selection, and the call fills caretPoint.
    drawText(shown, place, color, caretPos, caretVisible ? caretColor : CIwColour { 0, 0, 0, 0 }, selectionAnchor,
        &caretPoint);
    // Scrolling and the input rectangle need the caretPoint just filled, so they come after the
    // text is drawn, and they wait for a caret move.
    if (!caretMoved)
        return;
    caretMoved = false;
    auto* p = dynamic_cast<Container*>(parent);
    if (p && p->scrollableY) {
        const float h = static_cast<float>(font->getHeight(fontSize, 1));
        p->scrollToY(pos.y + textOffset.y + caretPoint.y + static_cast<float>(static_cast<int>(h) / 2), h);
        SDL_Rect r { static_cast<int>(screenPos.x), static_cast<int>(p->screenPos.y), static_cast<int>(size.x),
            static_cast<int>(2 * h + textOffset.y + caretPoint.y + p->scroll.y) };
        SDL_SetTextInputRect(&r);
    } else {
        SDL_Rect r { static_cast<int>(screenPos.x), static_cast<int>(screenPos.y), static_cast<int>(size.x),
            static_cast<int>(size.y) };
        SDL_SetTextInputRect(&r);
    }
}

// ---- keyboard ----

void TextField::onKeyDown(Event& event)
{
    if (auto* self = static_cast<TextField*>(event.data))
        self->handleKey(static_cast<KeyboardEvent&>(event));
}

bool TextField::handleCtrlKey(int key)
{
    switch (key) {
    case 'a':
        selectionAnchor = 0;
        caretPos = textLength;
        caretMoved = true;
        composing = false;
        return true;
    case 'c': editSelection(true, false); return true;
    case 'v': paste(); return true;
    case 'x': editSelection(true, true); return true;
    // Taken even with nothing to take back: the application's undo must not act behind the field.
    case 'z': undo(); return true;
    case 'y': redo(); return true;
    default: return false;
    }
}

void TextField::afterCaretMove(bool extend, bool endComposition)
{
    typingRun = false;
    if (!extend)
        selectionAnchor = caretPos;
    caretMoved = true;
    selectAllOnRelease = false;
    if (endComposition)
        composing = false;
}

void TextField::handleKey(KeyboardEvent& key)
{
    // Each key overwrites composingCancel, so the last one before the composition ends decides
    // whether onTextEditing removes it.
    if (composing) {
        // The input method owns these keys; remember a cancel for the composition's end.
        composingCancel = key.key == keys::Backspace || key.key == keys::Escape;
        return;
    }
    const uint16_t mods = key.modifiers & keys::ModMask;
    // Exactly one Ctrl key and no Alt or Gui; both Ctrl keys together go on to the test further
    // down.
    if ((mods & keys::ModCtrlAltGui) == 0x40 || (mods & keys::ModCtrlAltGui) == 0x80) {
        if ((mods & keys::ModShift) == 0) {
            key.cancel = handleCtrlKey(key.key);
            return;
        }
        // Ctrl+Shift+Z makes again what Ctrl+Z took back, as it does for the application.
        const uint16_t shift = mods & keys::ModShift;
        if (key.key == 'z' && (shift == KMOD_LSHIFT || shift == KMOD_RSHIFT))
            redo();
    }
    // Swallows the remaining combinations without acting on them; the redo above ends here too. A
    // single Shift passes, since it equals one part of the mask, and serves as extend below.
    if ((mods & keys::ModCtrlAltGui) != 0 || mods == keys::ModShift) {
        key.cancel = true;
        return;
    }
    const bool extend = mods != 0;
    bool consumed = true;
    switch (key.key) {
    case keys::Home: caretPos = 0; afterCaretMove(extend, true); break;
    case keys::End: caretPos = textLength; afterCaretMove(extend, true); break;
    case keys::Right:
        if (caretPos < textLength) {
            ++caretPos;
            startCaretBlinking();
        } else {
            caretPos = textLength;
        }
        afterCaretMove(extend, false);
        break;
    case keys::Left:
        if (caretPos <= 0) {
            caretPos = 0;
        } else {
            --caretPos;
            startCaretBlinking();
        }
        afterCaretMove(extend, false);
        break;
    case keys::Down:
    case keys::Up:
        moveVertically(key.key == keys::Down);
        if (!extend)
            selectionAnchor = caretPos;
        break;
    case keys::Backspace: deleteBackwards(); break;
    case keys::Delete: deleteForwards(); break;
    case keys::Return:
    case keys::KeypadEnter:
        // A one-line field leaves Return to its dialog, whose confirming button it presses.
        if (multiline)
            insertText(g_CR);
        else
            consumed = false;
        break;
    default: consumed = false; break;
    }
    if (consumed)
        key.cancel = true;
}

void TextField::moveVertically(bool down)
{
    caretMoved = true;
    selectAllOnRelease = false;
    composing = false;
    if (!font)
        return;
    // Starts from the caretPoint of the last draw. Up probes that point itself, Down two line
    // heights and 1 further: at y 15 with a height of 20 it probes 15 + 41 = 56. A point above the
    // top or below textSize.y leaves the caret where it is.
    CIwFVec2 point = caretPoint;
    if (down) {
        point.y += 2.0f * static_cast<float>(font->getHeight(fontSize, 1)) + 1.0f;
        if (point.y > textSize.y)
            return;
    } else if (point.y < 0) {
        return;
    }
    std::string shown = getDisplayText();
    int p = font->calcuateCaretPos(shown, fontSize, CIwFVec2(screenPos.x + textOffset.x, screenPos.y + textOffset.y),
        textSize, textAlignment, verticalTextAlignment, point);
    if (p >= 0)
        caretPos = p;
}

void TextField::deleteBackwards()
{
    if (readOnly)
        return;
    if (caretPos != selectionAnchor) {
        editSelection(false, true);
        return;
    }
    if (text.empty() || caretPos <= 0)
        return;
    // Passing false ends a typing run, so a deletion is an undo step of its own.
    rememberEdit(false);
    int at = caretPos >= textLength ? static_cast<int>(text.size()) : byteOffset(text, caretPos);
    int before = at;
    // Steps back over the bytes of one character: in "aé" with the caret at 2, at is 3, before
    // becomes 1, and two bytes go.
    strutil::u8_dec(text.c_str(), &before);
    text.erase(static_cast<size_t>(before), static_cast<size_t>(at - before));
    cache.reset();
    --textLength;
    onChange();
    // onChange may have let a listener set a shorter text, so the caret is clamped to the length
    // as it is now.
    caretPos = std::clamp(caretPos - 1, 0, textLength);
    selectionAnchor = caretPos;
    caretMoved = true;
}

void TextField::deleteForwards()
{
    if (readOnly)
        return;
    if (caretPos != selectionAnchor) {
        editSelection(false, true);
        return;
    }
    if (caretPos < 0 || caretPos >= textLength)
        return;
    rememberEdit(false);
    int at = byteOffset(text, caretPos);
    int len = strutil::u8_seqlen(text.c_str() + at);
    text.erase(static_cast<size_t>(at), static_cast<size_t>(std::max(len, 1)));
    cache.reset();
    --textLength;
    onChange();
}

// ---- text input and composition ----

void TextField::onTextInput(Event& event)
{
    auto* self = static_cast<TextField*>(event.data);
    if (!self)
        return;
    // The flag makes rememberEdit join this text to the typing run; it is lowered again so that a
    // paste counts as its own edit.
    self->typing = true;
    self->insertText(static_cast<TextEvent&>(event).text);
    self->typing = false;
    self->composing = false;
}

void TextField::onTextEditing(Event& event)
{
    auto* self = static_cast<TextField*>(event.data);
    auto& te = static_cast<TextEvent&>(event);
    if (!self)
        return;
    // An empty event ends the composition. After Backspace or Escape the provisional text, still
    // selected, is removed; otherwise it stays for the committed text to replace.
    if (te.text.empty() && te.length == 0) {
        if (self->composing && self->composingCancel)
            self->editSelection(false, true);
        self->composing = false;
        return;
    }
    // The composition stays selected (caret at its start) until the committed text replaces it.
    self->typing = true;
    int n = self->insertText(te.text);
    self->typing = false;
    // The anchor stays after the new text: inserting 3 characters at 4 leaves the anchor at 7 and
    // the caret at 4, so the next insertText replaces exactly this span.
    self->caretPos -= n;
    self->composing = true;
}

// ---- focus ----

void TextField::onFocusIn(Event& event)
{
    if (auto* self = static_cast<TextField*>(event.data)) {
        self->focused = true;
        self->startCaretBlinking();
    }
}

void TextField::onFocusOut(Event& event)
{
    if (auto* self = static_cast<TextField*>(event.data)) {
        self->focused = false;
        self->composing = false;
        self->stopBlinking();
    }
}

// ---- pointer ----

int TextField::hitTest(int x, int y)
{
    if (!font)
        return -1;
    // Passwords are hit-tested on the mask they show, not on the hidden text.
    std::string shown = getDisplayText();
    // Where the text stands as drawn, scrolled in a one-line field.
    const TextPlace place = placeText(shown);
    // The point is taken relative to place.at, which includes the scroll: text starting at 100 and
    // scrolled by 52 has at.x 48, so a click at 150 lies 102 into the line.
    return font->calcuateCaretPos(shown, fontSize, place.at, place.box, place.align, verticalTextAlignment,
        CIwFVec2(static_cast<float>(x) - place.at.x, static_cast<float>(y) - place.at.y));
}

void TextField::onTouchStart(Event& event)
{
    auto* self = static_cast<TextField*>(event.data);
    auto& touch = static_cast<TouchEvent&>(event);
    if (!self || !self->parent)
        return;
    self->typingRun = false;  // typing after a click is an edit of its own
    bool selectOnRelease = false;
    // The first primary click focuses the field and asks for everything to be selected on release;
    // a secondary click selects at once, so the menu has text to act on.
    if (engine().getKeyboardFocus().get() != self) {
        if (auto* p = dynamic_cast<Container*>(self->parent))
            engine().setKeyboardFocus(p->getChildPtr(self));
        if (touch.buttons & SecondaryButton)
            self->selectAll();
        else
            selectOnRelease = (touch.buttons & PrimaryButton) != 0;
    }
    if (!self->text.empty() && (touch.buttons & PrimaryButton)) {
        int p = self->hitTest(touch.x, touch.y);
        if (p >= 0) {
            self->caretPos = self->selectionAnchor = p;
            self->caretMoved = true;
            touch.hookPointer();
        }
    }
    self->selectAllOnRelease = selectOnRelease;
    if (touch.buttons & SecondaryButton)
        self->showEditMenu(touch.x, touch.y);
}

void TextField::showEditMenu(int x, int y)
{
    PopupMenu* menu = engine().getEditTextMenu();
    if (!menu)
        return;
    std::shared_ptr<Screen> current = engine().currentScreen;
    engine().render(false);
    engine().currentScreen = current;
    // Copies of a field share these records until they first open the menu themselves.
    for (auto& r : editMenuDispatcher.records)
        r.data = this;
    const bool selection = caretPos != selectionAnchor;
    menu->setChildEnabled("Cut", selection);
    menu->setChildEnabled("Copy", selection);
    menu->setChildEnabled("Paste", SDL_HasClipboardText() == SDL_TRUE);
    // Off for an empty text and when everything is selected: with 5 characters, caret 5 and anchor
    // 0 the distance is 5.
    menu->setChildEnabled("SelectAll", textLength > 0 && std::abs(caretPos - selectionAnchor) != textLength);
    menu->setEventDispatcher(&editMenuDispatcher);
    menu->show(x, y, false, false);
}

void TextField::onTouchHover(Event& event)
{
    auto* self = static_cast<TextField*>(event.data);
    auto& touch = static_cast<TouchEvent&>(event);
    if (!self || !touch.isHookedBy(self))
        return;
    int p = self->hitTest(touch.x, touch.y);
    if (p < 0)
        return;
    // The anchor set by the press stays, so the drag selects; clearing selectAllOnRelease keeps
    // the release from selecting everything instead.
    self->caretPos = p;
    self->caretMoved = true;
    self->selectAllOnRelease = self->composing = false;
}

void TextField::onTouchEnd(Event& event)
{
    auto* self = static_cast<TextField*>(event.data);
    auto& touch = static_cast<TouchEvent&>(event);
    if (!self || !self->selectAllOnRelease)
        return;
    self->selectAllOnRelease = false;
    if (touch.buttons == PrimaryButton)
        self->selectAll();
}

void TextField::onEditTextMenuAction(EventTemplate<PopupMenuItem>& event)
{
    PopupMenuItem* item = event.source ? event.source : event.target;
    if (!item)
        return;
    const std::string& n = item->getName();
    if (n == "Cut")
        editSelection(true, true);
    else if (n == "Copy")
        editSelection(true, false);
    else if (n == "Paste")
        paste();
    else if (n == "Delete")
        editSelection(false, true);
    else if (n == "SelectAll")
        selectAll();
}

// ---- reading and copying ----

bool TextField::readProperties(SuiReader& reader)
{
    // Calls TextLabel's version and passes over TextButton's, so rotation, maxLines, wordWrap, the
    // default flag and the name shown as text are not read for a field, and the button's press
    // listeners are not added by this route.
    TextLabel::readProperties(reader);
    reader.readSpaces(padding, "padding");
    // A field that grows with its text (a multi-line one) keeps at least this room.
    reader.readAndResolveLenght(minWidth, "minWidth");
    reader.readAndResolveLenght(minHeight, "minHeight");
    if (reader.readString(hint, "hint")) {
        hintText = hint;
        Engine::translate(hintText, hint);
    }
    reader.readColor(hintColor, "hintColor", "hintColorAlpha");
    reader.readColor(caretColor, "caretColor", "caretAlpha");
    reader.readColor(selectionColor, "selectionColor", "selectionAlpha");
    int type = inputType;
    if (reader.readEnum(type, "inputType", inputTypeEnum))
        inputType = static_cast<InputType>(type);
    if (reader.readBool(multiline, "multiline") && multiline) {
        // The lines of a multi-line field run down from its top, unless the file places them.
        int valign = 0;
        if (!reader.readEnum(valign, "verticalTextAlignment", textVertAlignEnum))
            verticalTextAlignment = AlignTop;
    }
    reader.readUint(maxLength, "maxLength");
    reader.readBool(readOnly, "readOnly");
    // The base class may have set text without this class's setText, so the count is taken again.
    textLength = charCount(text);
    return true;
}

// Mirrors the copy constructor's list. The target keeps its own undo history, blink tween and menu
// listeners.
void TextField::_copyTo(Widget* target) const
{
    auto* t = dynamic_cast<TextField*>(target);
    if (!t || t == this)
        return;
    TextButton::_copyTo(t);
    t->hint = hint;
    t->hintText = hintText;
    t->hintColor = hintColor;
    t->multiline = multiline;
    t->maxLength = maxLength;
    t->readOnly = readOnly;
    t->inputFilter = inputFilter;
    t->inputType = inputType;
    t->focused = focused;
    t->caretPos = caretPos;
    t->selectionAnchor = selectionAnchor;
    t->selectAllOnRelease = selectAllOnRelease;
    t->caretColor = caretColor;
    t->selectionColor = selectionColor;
    t->textLength = textLength;
    t->caretMoved = caretMoved;
    t->caretPoint = caretPoint;
    t->composing = composing;
    t->composingCancel = composingCancel;
}

std::shared_ptr<Widget> TextField::_clone() const { return std::make_shared<TextField>(*this); }

// Focus, caret, anchor and composition change what draw shows while the text stays the same.
void TextField::addToSignature(PictureSignature& signature) const
{
    TextButton::addToSignature(signature);
    signature.add(hintText);
    signature.add(hintColor);
    signature.add(focused);
    signature.add(caretPos);
    signature.add(selectionAnchor);
    signature.add(composing);
}

}  // namespace sui
