#include <gtest/gtest.h>

#include <cstring>

#include <rapidjson/document.h>

#include "sui/SuiFile.h"
#include "sui/SuiReader.h"
#include "sui/TextField.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

class sui_textfield : public ::testing::Test, public ScreenTest {
protected:
    std::shared_ptr<TextField> addField(const char* text, int type = TextField::Normal)
    {
        auto f = std::make_shared<TextField>();
        f->setFont(&font);
        f->width = 200;
        f->height = 30;
        f->inputType = static_cast<TextField::InputType>(type);
        f->setText(text);
        screen->addChild(f);
        relayout();
        return f;
    }
    void focus(const std::shared_ptr<TextField>& f)
    {
        engine().setKeyboardFocus(f);
        testkit::runFor(fixture, 17, 17);
    }
    void compose(const char* text, int start, int length)
    {
        SDL_Event e {};
        e.type = SDL_TEXTEDITING;
        e.edit.windowID = screen->windowId();
        std::strncpy(e.edit.text, text, sizeof e.edit.text - 1);
        e.edit.start = start;
        e.edit.length = length;
        SDL_PushEvent(&e);
        testkit::runFor(fixture, 17, 17);
    }
    std::string clipboard()
    {
        char* c = SDL_GetClipboardText();
        std::string s = c ? c : "";
        SDL_free(c);
        return s;
    }

    MonoFont font;
};

TEST_F(sui_textfield, maxLengthCutsTypedTextAndSelectionIsReplaced)
{
    auto f = addField("abc");
    f->maxLength = 5;
    focus(f);
    key(SDLK_END);
    type("defg");
    EXPECT_EQ(f->getText(), "abcde");
    type("x");
    EXPECT_EQ(f->getText(), "abcde");
    key(SDLK_HOME);
    key(SDLK_RIGHT, KMOD_LSHIFT);
    key(SDLK_RIGHT, KMOD_LSHIFT);
    type("Z");
    EXPECT_EQ(f->getText(), "Zcde");
    EXPECT_EQ(f->getCaretPos(), 1);
}

TEST_F(sui_textfield, numberFieldsRefuseAnyInsertionWithANonDigit)
{
    auto f = addField("", TextField::Number);
    focus(f);
    for (const char* refused : { "1a", "-1", "1.5", "+" })
        EXPECT_EQ(f->insertText(refused), 0) << refused;
    type("2024");
    EXPECT_EQ(f->getText(), "2024");
}

TEST_F(sui_textfield, passwordsShowAMaskAndKeepTheClearTextOffTheClipboard)
{
    auto f = addField("ab\xC3\xA9" "12", TextField::Password);  // five characters, six bytes
    focus(f);
    EXPECT_EQ(f->getDisplayText(), "*****");
    SDL_SetClipboardText("before");
    key(SDLK_a, KMOD_LCTRL);
    key(SDLK_c, KMOD_LCTRL);
    key(SDLK_x, KMOD_LCTRL);
    EXPECT_EQ(clipboard(), "before");
    EXPECT_EQ(f->getText(), "ab\xC3\xA9" "12");
    f->setCaretPos(5);
    f->selectionAnchor = 5;
    key(SDLK_BACKSPACE);
    EXPECT_EQ(f->getText(), "ab\xC3\xA9" "1");
    EXPECT_EQ(f->getDisplayText(), "****");
}

TEST_F(sui_textfield, passwordCaretIsHitTestedOnTheMaskItShows)
{
    // 'W' is three times as wide as '*': 23 px in lands after two asterisks but after one 'W'.
    auto f = addField("WWa", TextField::Password);
    focus(f);
    click(static_cast<int>(f->screenPos.x + f->textOffset.x) + 23, static_cast<int>(f->screenPos.y) + 10);
    EXPECT_EQ(f->getCaretPos(), 2);
}

TEST_F(sui_textfield, clipboardCutCopyPasteAndReadOnly)
{
    auto f = addField("hello");
    focus(f);
    key(SDLK_a, KMOD_LCTRL);
    key(SDLK_c, KMOD_RCTRL);
    EXPECT_EQ(clipboard(), "hello");
    key(SDLK_x, KMOD_LCTRL);
    EXPECT_EQ(f->getText(), "");
    SDL_SetClipboardText("one\ntwo");
    key(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(f->getText(), "one");  // a single-line field takes the first line
    key(SDLK_RETURN);
    EXPECT_EQ(f->getText(), "one");

    f->readOnly = true;
    key(SDLK_a, KMOD_LCTRL);
    key(SDLK_x, KMOD_LCTRL);
    EXPECT_EQ(clipboard(), "one");  // copied, not removed
    key(SDLK_BACKSPACE);
    key(SDLK_DELETE);
    key(SDLK_v, KMOD_LCTRL);
    type("zz");
    EXPECT_EQ(f->getText(), "one");
}

TEST_F(sui_textfield, multilineReturnInsertsALineBreak)
{
    auto f = addField("ab");
    f->multiline = true;
    focus(f);
    f->setCaretPos(1);
    f->selectionAnchor = 1;
    key(SDLK_RETURN);
    EXPECT_EQ(f->getText(), "a\nb");
    SDL_SetClipboardText("x\ny");
    key(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(f->getText(), "a\nx\nyb");
}

TEST_F(sui_textfield, shiftArrowsSelectAndPlainArrowsCollapse)
{
    auto f = addField("abcd");
    focus(f);
    key(SDLK_END);
    key(SDLK_LEFT, KMOD_LSHIFT);
    EXPECT_EQ(f->getCaretPos(), 3);
    EXPECT_EQ(f->getSelectionAnchor(), 4);
    key(SDLK_LEFT);
    EXPECT_EQ(f->getCaretPos(), 2);
    EXPECT_EQ(f->getSelectionAnchor(), 2);
    key(SDLK_HOME, KMOD_LSHIFT);
    EXPECT_EQ(f->getCaretPos(), 0);
    EXPECT_EQ(f->getSelectionAnchor(), 2);
}

TEST_F(sui_textfield, consumedKeysStayAwayFromShortcuts)
{
    auto f = addField("abcd");
    focus(f);
    std::vector<int> reached;
    engine().shortcutHandler = [&](int k, uint16_t) { reached.push_back(k); return false; };
    key(SDLK_s, KMOD_LCTRL);       // not the field's: reaches the shortcuts
    key(SDLK_q, KMOD_LALT);        // consumed, does nothing
    key(SDLK_a, KMOD_LCTRL | KMOD_LSHIFT);  // any other Ctrl combination is consumed
    key(SDLK_LEFT);
    // The field's undo and redo, with nothing to take back: the application's do not run.
    key(SDLK_z, KMOD_LCTRL);
    key(SDLK_y, KMOD_LCTRL);
    key(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
    engine().shortcutHandler = nullptr;
    EXPECT_EQ(reached, std::vector<int> { SDLK_s });
    EXPECT_EQ(f->getText(), "abcd");
}

// Ctrl+Z takes edits back one by one (a run of typing at once), Ctrl+Shift+Z and Ctrl+Y make
// them again, a new edit drops what was taken back, and text set by the program starts afresh.
TEST_F(sui_textfield, ctrlZTakesEditsBackAndCtrlShiftZMakesThemAgain)
{
    auto f = addField("name");
    focus(f);
    key(SDLK_END);
    type("a");
    type("b");
    type("c");
    key(SDLK_BACKSPACE);
    key(SDLK_a, KMOD_LCTRL);
    key(SDLK_x, KMOD_LCTRL);
    SDL_SetClipboardText("pasted");
    key(SDLK_v, KMOD_LCTRL);
    ASSERT_EQ(f->getText(), "pasted");

    struct Step { SDL_Keycode key; uint16_t mods; const char* text; };
    const Step steps[] = {
        { SDLK_z, KMOD_LCTRL, "" },                      // the paste
        { SDLK_z, KMOD_RCTRL, "nameab" },                // the cut
        { SDLK_z, KMOD_LCTRL, "nameabc" },               // the Backspace
        { SDLK_z, KMOD_LCTRL, "name" },                  // the typing, at once
        { SDLK_z, KMOD_LCTRL, "name" },                  // nothing more to take back
        { SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, "nameabc" },
        { SDLK_y, KMOD_LCTRL, "nameab" },
    };
    for (const Step& s : steps) {
        key(s.key, s.mods);
        EXPECT_EQ(f->getText(), s.text) << SDL_GetKeyName(s.key) << " " << s.mods;
        EXPECT_EQ(f->getTextLength(), static_cast<int>(std::strlen(s.text)));
    }
    // The cut had the whole text selected; typing now replaces it and drops the redo.
    type("q");
    EXPECT_EQ(f->getText(), "q");
    key(SDLK_y, KMOD_LCTRL);
    EXPECT_EQ(f->getText(), "q");
    key(SDLK_z, KMOD_LCTRL);
    EXPECT_EQ(f->getText(), "nameab");

    f->setText("fresh");
    key(SDLK_z, KMOD_LCTRL);
    EXPECT_EQ(f->getText(), "fresh");
    f->readOnly = true;
    type("x");
    key(SDLK_z, KMOD_LCTRL);
    EXPECT_EQ(f->getText(), "fresh");
}

TEST_F(sui_textfield, inputMethodCompositionIsReplacedByTheCommittedText)
{
    auto f = addField("");
    focus(f);
    compose("k", 1, 1);
    compose("ka", 2, 2);
    EXPECT_TRUE(f->isComposing());
    EXPECT_EQ(f->getText(), "ka");
    EXPECT_EQ(f->getCaretPos(), 0);  // the composition stays selected
    type("\xE6\xBC\xA2");
    EXPECT_EQ(f->getText(), "\xE6\xBC\xA2");
    EXPECT_FALSE(f->isComposing());

    // Escape during a composition, then its empty end, takes the composed text away.
    compose("zz", 2, 2);
    key(SDLK_ESCAPE);
    compose("", 0, 0);
    EXPECT_EQ(f->getText(), "\xE6\xBC\xA2");
    EXPECT_FALSE(f->isComposing());
}

TEST_F(sui_textfield, clickSelectsAllWhileADragSelectsTheDraggedRange)
{
    auto f = addField("abcdefgh");
    auto other = addField("x");
    const int y = static_cast<int>(f->screenPos.y) + 10;
    const int x0 = static_cast<int>(f->screenPos.x + f->textOffset.x);
    click(x0 + 20, y);
    EXPECT_EQ(f->getSelectionAnchor(), 0);
    EXPECT_EQ(f->getCaretPos(), 8);
    click(x0 + 30, y);  // already focused: places the caret
    EXPECT_EQ(f->getCaretPos(), 3);
    EXPECT_EQ(f->getSelectionAnchor(), 3);

    engine().setKeyboardFocus(other);
    testkit::pushButton(fixture, *screen, true, x0 + 10, y);
    testkit::runFor(fixture, 17, 17);
    testkit::pushMotion(*screen, x0 + 50, y);
    testkit::runFor(fixture, 17, 17);
    testkit::pushButton(fixture, *screen, false, x0 + 50, y);
    testkit::runFor(fixture, 17, 17);
    EXPECT_EQ(f->getSelectionAnchor(), 1);
    EXPECT_EQ(f->getCaretPos(), 5);
}

// A blinking caret keeps the frames coming at the idle rate (its fade is slow); a selection in its
// place has nothing that blinks, and the loop rests until the caret shows again.
TEST_F(sui_textfield, theCaretBlinksOnlyWhileItIsShown)
{
    auto f = addField("abcdefgh");
    const int y = static_cast<int>(f->screenPos.y) + 10;
    const int x0 = static_cast<int>(f->screenPos.x + f->textOffset.x);
    // Frames the loop draws of its own accord over a second, on the test's clock.
    const auto framesOverASecond = [&] {
        const uint64_t before = engine().framesDrawn;
        for (int t = 0; t < 1000; t += 2) {
            engine().runOnce(false);
            fixture.clock.advance(2);
        }
        return engine().framesDrawn - before;
    };
    click(x0 + 20, y);  // focuses the field and selects all of it
    ASSERT_NE(f->getSelectionAnchor(), f->getCaretPos());
    framesOverASecond();
    EXPECT_EQ(framesOverASecond(), 0u) << "frames drawn for a caret that is not shown";
    click(x0 + 30, y);  // places the caret
    ASSERT_EQ(f->getSelectionAnchor(), f->getCaretPos());
    const uint64_t blinking = framesOverASecond();
    EXPECT_GT(blinking, 4u) << "the caret does not blink";
    EXPECT_LE(blinking, 16u) << "the caret's slow fade is drawn at the fast frame rate";
}

TEST_F(sui_textfield, emptyFieldShowsAndIsSizedByItsHint)
{
    auto f = addField("");
    f->widthUnit = Unit::Content;
    f->hintText = "four";
    f->hintColor = CIwColour { 1, 2, 3, 255 };
    relayout();
    EXPECT_FLOAT_EQ(f->size.x, 40.0f);
    EXPECT_EQ(f->getText(), "");
    focus(f);
    testkit::runFor(fixture, 70);
    EXPECT_EQ(font.lastText, "four");
    EXPECT_EQ(font.lastColour.r, 1);
    EXPECT_EQ(font.lastCaret, 0);
}

TEST_F(sui_textfield, editMenuChoicesActOnTheSelection)
{
    auto f = addField("copy me");
    focus(f);
    auto choose = [&](const char* name) {
        PopupMenuItem item(name);
        EventTemplate<PopupMenuItem> chosen(EventCode::MenuChosen);
        chosen.source = &item;
        f->editMenuDispatcher.run(chosen);
    };
    choose("SelectAll");
    EXPECT_EQ(f->getCaretPos(), 7);
    choose("Copy");
    EXPECT_EQ(clipboard(), "copy me");
    choose("Delete");
    EXPECT_EQ(f->getText(), "");
    EXPECT_EQ(clipboard(), "copy me");
    choose("Paste");
    choose("Paste");
    EXPECT_EQ(f->getText(), "copy mecopy me");
    f->selectionAnchor = 0;
    choose("Cut");
    EXPECT_EQ(f->getText(), "");
    choose("Unknown");
    EXPECT_EQ(clipboard(), "copy mecopy me");
}

TEST_F(sui_textfield, upAndDownMoveBetweenLinesAndStopAtTheEdges)
{
    auto f = addField("abc\ndef");
    f->multiline = true;
    f->height = 60;
    relayout();
    focus(f);
    f->setCaretPos(1);
    f->selectionAnchor = 1;
    testkit::runFor(fixture, 70);  // a focused draw reports where the caret is
    key(SDLK_DOWN);
    EXPECT_EQ(f->getCaretPos(), 5);
    testkit::runFor(fixture, 70);
    key(SDLK_DOWN);  // past the text area: stays
    EXPECT_EQ(f->getCaretPos(), 5);
    testkit::runFor(fixture, 70);
    key(SDLK_UP);
    EXPECT_EQ(f->getCaretPos(), 1);
    testkit::runFor(fixture, 70);
    key(SDLK_UP);  // already on the first line: stays
    EXPECT_EQ(f->getCaretPos(), 1);
}

}  // namespace

namespace {

// Read from a description file, a multi-line field starts its lines at the top (a G-code box with
// a few lines shows them under its edge, not floating in the middle); a one-line field stays
// centred, and a file's own placement is kept.
TEST(sui_textfield_read, multiLineFieldsStartAtTheTop)
{
    widgetkit::ScreenTest screenTest;
    engine().registerClass<TextField>("TextField");
    struct Case {
        const char* json;
        TextVerticalAlignment expected;
    };
    const Case cases[] = {
        { R"({"class":"TextField","multiline":true})", AlignTop },
        { R"({"class":"TextField"})", AlignMiddle },
        { R"({"class":"TextField","multiline":false})", AlignMiddle },
        { R"({"class":"TextField","multiline":true,"verticalTextAlignment":"Bottom"})", AlignBottom },
    };
    for (const Case& c : cases) {
        rapidjson::Document doc;
        doc.Parse(c.json);
        SuiModule module;
        SuiModulesContext context;
        SuiFileReader reader(doc, module, context);
        auto field = std::dynamic_pointer_cast<TextField>(reader.createWidget(nullptr));
        ASSERT_TRUE(field) << c.json;
        EXPECT_EQ(field->getVerticalTextAlignment(), c.expected) << c.json;
    }
}

}  // namespace

// A one-line field never wraps a value wider than itself onto a second line: the value stays on
// one line, clipped to the field and scrolled so that the caret is always in view; a click finds
// the character under it in the scrolled text, and a field left shows its value from the start.
TEST_F(sui_textfield, aValueWiderThanAOneLineFieldScrollsInsteadOfWrapping)
{
    auto f = addField("0");
    f->width = 60;
    relayout();
    focus(f);
    key(SDLK_END);
    type("200.12");  // "0200.12" is 70 px in a 60 px field
    testkit::runFor(fixture, 70);
    const float left = f->screenPos.x + f->textOffset.x;
    const float room = f->textSize.x;
    ASSERT_LT(room, font.width(f->getText()));
    EXPECT_GE(font.lastBox.x, font.width(f->getText())) << "laid out on one line as wide as the text";
    EXPECT_LE(font.lastBox.y, f->textSize.y);
    // The caret at the end is inside the field: the text starts left of it by the overflow.
    const float caretX = font.lastPos.x + font.width(f->getText());
    EXPECT_LE(caretX, left + room);
    EXPECT_GE(caretX, left + room - 10.0f);
    EXPECT_LT(font.lastPos.x, left);
    // A click at the field's right end puts the caret after the last character, in the scrolled text.
    const int y = static_cast<int>(f->screenPos.y) + 10;
    click(static_cast<int>(left + room) - 2, y);
    EXPECT_EQ(f->getCaretPos(), 7);
    // Home scrolls back to the start.
    key(SDLK_HOME);
    testkit::runFor(fixture, 70);
    EXPECT_EQ(font.lastPos.x, left);
    key(SDLK_END);
    testkit::runFor(fixture, 70);
    EXPECT_LT(font.lastPos.x, left);
    // A field left shows the start of its value, still on one line.
    engine().setKeyboardFocus(nullptr);
    testkit::runFor(fixture, 70);
    EXPECT_EQ(font.lastText, "0200.12");
    EXPECT_EQ(font.lastPos.x, left);
    EXPECT_GE(font.lastBox.x, font.width(f->getText()));
}
