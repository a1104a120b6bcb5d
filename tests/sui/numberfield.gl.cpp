/*
 * Drives a number field made of a text input and two arrows, plus a bare slider, and checks the
 * value, the shown text and how many actions were reported. Most tests build the field with one
 * helper that puts it on a screen, then hand it events directly: text is set and confirmed with
 * Return, or an arrow is pressed. Value and text have to agree after each step, whichever of them
 * changed first. A counter shared by the tests records the actions, and repetition while an arrow
 * is held is driven by a fake clock and explicit draws.
 */
#include <gtest/gtest.h>

#include "sui/NumberField.h"
#include "sui/Slider.h"
#include "sui/TextField.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

int g_numberfieldActions = 0;
void numberfieldCountAction(Event&) { ++g_numberfieldActions; }

// The constructor zeroes the global counter, so a test can compare it with absolute numbers
// whatever ran before.
class sui_numberfield : public ::testing::Test, public ScreenTest {
protected:
    sui_numberfield() { g_numberfieldActions = 0; }

    // Builds a field on the screen, already laid out. Without items it keeps its own default range
    // and step; with items the range is taken from the list, so { 1, 2, 5, 10 } gives 1 to 10.
    std::shared_ptr<NumberField> field(std::vector<float> items = {})
    {
        auto f = std::make_shared<NumberField>();
        f->layout = Horizontal;
        f->widthUnit = f->heightUnit = Unit::Content;
        auto in = std::make_shared<TextField>();
        in->setFont(&font);
        in->name = "input";
        in->width = 80;
        in->height = 20;
        f->addChild(in);
        auto arrows = std::make_shared<Container>();  // arrows one level down are found too
        arrows->widthUnit = arrows->heightUnit = Unit::Content;
        for (const char* n : { "arrowUp", "arrowDown" }) {
            auto a = std::make_shared<Widget>();
            a->name = n;
            a->width = a->height = 10;
            arrows->addChild(a);
        }
        f->addChild(arrows);
        if (!items.empty()) {
            f->items = items;
            // The smallest and largest entries are searched for, so the list need not be sorted
            // for the range to be right.
            f->minValue = *std::min_element(items.begin(), items.end());
            f->maxValue = *std::max_element(items.begin(), items.end());
        }
        f->addListener(EventCode::Action, &numberfieldCountAction, nullptr);
        screen->addChild(f);
        relayout();
        return f;
    }
    // Hands the press straight to the field, with no hit test and no release. The arrow is
    // recorded as the engine's pressed widget, which is what a held button looks like to later
    // draws, and the event's source tells the field which arrow it was.
    void press(NumberField& f, Widget* arrow)
    {
        // The parent is the inner container and not the field, because the arrows sit one level
        // down.
        engine().pressedWidget = static_cast<Container*>(arrow->parent)->getChildPtr(arrow);
        TouchEvent e(EventCode::Press, 0, 0, 0, nullptr, 1);
        e.source = arrow;
        f.onTouch(e);
    }
    // Setting the text alone commits nothing; the Return key sent to the input does. The key goes
    // to the input itself, so no keyboard focus is needed.
    void commit(NumberField& f, const char* text)
    {
        f.input->setText(text);
        KeyboardEvent ret(EventCode::KeyDown, SDLK_RETURN, 0, false);
        f.input->dispatch(ret, Event::AtTarget);
    }

    MonoFont font;
};

// 3 lies 1 away from 2 and 2 away from 5, so it becomes 2. The arrows then move along the entries,
// 2 to 5 and back, and at the first entry a step down changes nothing.
TEST_F(sui_numberfield, valueListSnapsTypedValuesAndStepsBetweenEntries)
{
    auto f = field({ 1, 2, 5, 10 });
    commit(*f, "3");
    EXPECT_FLOAT_EQ(f->getValue(), 2.0f);
    EXPECT_EQ(f->input->getText(), "2.0");
    EXPECT_EQ(g_numberfieldActions, 1);
    press(*f, f->arrowUp);
    EXPECT_FLOAT_EQ(f->getValue(), 5.0f);
    press(*f, f->arrowDown);
    EXPECT_FLOAT_EQ(f->getValue(), 2.0f);
    f->setValue(1);
    press(*f, f->arrowDown);
    EXPECT_FLOAT_EQ(f->getValue(), 1.0f);
    EXPECT_EQ(g_numberfieldActions, 3);  // setValue and the blocked step report nothing
}

// The typed 9.95 was never confirmed, yet the arrow starts from it and ends at the upper bound,
// 10.0. Taking in the text and stepping count as one action.
TEST_F(sui_numberfield, typedTextCountsBeforeAStepAndTheBoundStopsIt)
{
    auto f = field();
    f->input->setText("9.95");
    press(*f, f->arrowUp);
    EXPECT_EQ(f->input->getText(), "10.0");
    EXPECT_EQ(g_numberfieldActions, 1);
    EXPECT_EQ(f->nextSpinTime, 0u);  // the bound was reached: no repetition
    // Confirming text that equals the current value is no change, so the count stays at 1.
    commit(*f, "10.0");
    EXPECT_EQ(g_numberfieldActions, 1);
    commit(*f, "abc");  // unparsable text is rewritten from the value
    EXPECT_EQ(f->input->getText(), "10.0");
}

// An ordinary key leaves the text pending. Losing the focus commits it, rounded to the one decimal
// shown: 4.44 becomes 4.4.
TEST_F(sui_numberfield, focusLossCommitsOtherKeysDoNot)
{
    auto f = field();
    f->input->setText("4.44");
    KeyboardEvent other(EventCode::KeyDown, SDLK_a, 0, false);
    f->input->dispatch(other, Event::AtTarget);
    EXPECT_EQ(g_numberfieldActions, 0);
    Event lost(EventCode::FocusLost);
    f->input->dispatch(lost, Event::AtTarget);
    EXPECT_FLOAT_EQ(f->getValue(), 4.4f);
    EXPECT_EQ(g_numberfieldActions, 1);
}

// The first repeat comes 500 ms after the press, the next after 100, 95 and 90 ms, each gap 5 ms
// shorter than the one before. That gives changes at 0, 500, 600, 695 and 785.
TEST_F(sui_numberfield, holdingAnArrowRepeatsFasterAndFaster)
{
    auto f = field();
    f->step = 0.1f;
    const uint64_t start = Engine::clock().now();
    press(*f, f->arrowUp);
    std::vector<uint64_t> changes { 0 };
    float last = f->getValue();
    // The clock moves 1 ms per draw because repeats happen in draw; a coarser walk would find the
    // changes late and blur the expected times.
    for (uint64_t t = 1; t <= 800; ++t) {
        fixture.clock.set(start + t);
        f->draw();
        if (f->getValue() != last) {
            changes.push_back(t);
            last = f->getValue();
        }
    }
    // Must stop the test here when there are too few changes, since the next check reads five
    // entries from the start.
    ASSERT_GE(changes.size(), 5u);
    EXPECT_EQ(std::vector<uint64_t>(changes.begin(), changes.begin() + 5),
        (std::vector<uint64_t> { 0, 500, 600, 695, 785 }));
    // With no pressed widget the next draw has to cancel the pending repeat, although at 2000 ms
    // one would be long overdue.
    engine().pressedWidget.reset();  // the press ended
    fixture.clock.set(start + 2000);
    f->draw();
    EXPECT_EQ(f->nextSpinTime, 0u);
}

TEST_F(sui_numberfield, wholeNumberFieldsGiveTheSliderAWholeStep)
{
    auto f = std::make_shared<NumberField>();
    auto in = std::make_shared<TextField>();
    in->name = "input";
    auto s = std::make_shared<Slider>();
    s->name = "slider";
    f->addChild(in);
    f->addChild(s);
    f->decimalPlaces = 0;
    f->step = 0.5f;
    // Comes after the children and the settings, because the slider's whole step is derived from
    // them: no decimals turn a step of 0.5 into 1.
    f->init();
    EXPECT_TRUE(s->integer);
    EXPECT_FLOAT_EQ(s->step, 1.0f);
    f->setValue(2.5f);
    // A half goes up, so 2.5 is shown as 3.
    EXPECT_EQ(in->getText(), "3");
}

// The track is 200 px wide. At x 60 the value is 0.3, nearest to 0.25; at x 80 it is 0.4, nearest
// to 0.5. With a range of 10 and a step of 4, x 110 means 5.5 and snaps to 4, while the far end
// gives 10 although 10 is no multiple of 4.
TEST(sui_numberfield_slider, sliderSnapsToStepsAndNeverPassesItsMaximum)
{
    struct Case { float min, max, step; int x; float expected; };
    for (Case c : { Case { 0, 1, 0.25f, 60, 0.25f }, Case { 0, 1, 0.25f, 80, 0.5f },
             Case { 0, 10, 4, 200, 10 }, Case { 0, 10, 4, 110, 4 } }) {
        Slider s;
        s.size = CIwFVec2(200, 20);
        s.minValue = c.min;
        s.maxValue = c.max;
        s.step = c.step;
        // Outside every range used here, so a press that did nothing cannot pass for a result.
        s.value = -1;
        TouchEvent press(EventCode::Press, c.x, 10, 0, nullptr, 1);
        press.target = &s;
        s.onTouch(press);
        EXPECT_FLOAT_EQ(s.value, c.expected) << c.max << " " << c.x;
    }
}

// Values are shown in the interface language's form and typed in it: a decimal comma in German,
// where a point is read as the mark too; a point in English, where a comma is no mark at all. A
// language chosen meanwhile rewrites the shown value.
TEST_F(sui_numberfield, showsAndReadsNumbersInTheLanguagesForm)
{
    auto f = field();
    f->decimalPlaces = 2;
    f->minValue = 0;
    f->maxValue = 10;
    engine().lang->setLanguageUnicode("de");
    f->setValue(0.2f);
    EXPECT_EQ(f->input->getText(), "0,20");
    struct Case {
        const char* code;
        const char* typed;
        float value;
        const char* shown;
    };
    // The cases share one field and their order matters: the two rejected texts at the end expect
    // the 3.5 left by the case before them. Spaces around a number and a mark with no digits after
    // it are accepted.
    for (const Case& c : { Case { "de", "1,75", 1.75f, "1,75" }, Case { "de", "2.5", 2.5f, "2,50" }, Case { "fr", " 0,3 ", 0.3f, "0,30" },
                           Case { "ru", "4,", 4.0f, "4,00" }, Case { "en", "1.25", 1.25f, "1.25" }, Case { "jp", "3.5", 3.5f, "3.50" },
                           // Not a number in this language's form: the field keeps its value.
                           Case { "en", "1,5", 3.5f, "3.50" }, Case { "de", "1,5,0", 3.5f, "3,50" } }) {
        // The language is set before the text is committed, because the same text can be a number
        // in one language and not in another.
        engine().lang->setLanguageUnicode(c.code);
        commit(*f, c.typed);
        EXPECT_FLOAT_EQ(f->getValue(), c.value) << c.code << " " << c.typed;
        EXPECT_EQ(f->input->getText(), c.shown) << c.code << " " << c.typed;
    }
    // The language changes while the field shows a value: the next frame writes it anew.
    engine().lang->setLanguageUnicode("pt");
    relayout();
    EXPECT_EQ(f->input->getText(), "3,50");
    engine().lang->setLanguageUnicode("en");
    relayout();
    EXPECT_EQ(f->input->getText(), "3.50");
}

}  // namespace
