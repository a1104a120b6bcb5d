/*
 * Types and moves through an address field made of four number fields, checking when the focus
 * hops from one part to the next. The fixture builds the parts in code, sends the Opening event
 * and lays the window out. Tests then focus a part with a press, push keys, and compare the
 * engine's keyboard focus with the expected part.
 */
#include <gtest/gtest.h>

#include "sui/IpAddressField.h"
#include "sui/TextField.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

class sui_ipaddress : public ::testing::Test, public ScreenTest {
protected:
    sui_ipaddress()
    {
        ip->layout = Horizontal;
        ip->widthUnit = ip->heightUnit = Unit::Content;
        for (int i = 1; i <= 4; ++i) {
            auto f = std::make_shared<TextField>();
            f->setFont(&font);
            // Names count from 1 to 4, while the fields vector and the tests count from 0.
            f->name = "ip_address_field_" + std::to_string(i);
            f->width = 40;
            f->height = 20;
            f->maxLength = 3;
            f->inputType = TextField::Number;
            ip->addChild(f);
            fields.push_back(f.get());
            auto sep = std::make_shared<Widget>();
            sep->width = 5;
            sep->height = 20;
            if (i < 4)
                ip->addChild(sep);
        }
        auto invalid = std::make_shared<Widget>();
        invalid->name = "invalid_ip_text";
        ip->addChild(invalid);
        screen->addChild(ip);
        // Opening is sent once the parts are all in place, as the field works with children it has
        // to find.
        Event opening(EventCode::Opening);
        ip->dispatchToBranch(opening);
        relayout();
    }
    void typeDigit(char d)
    {
        // SDL key codes for digits equal their characters, so one value serves for the key press,
        // the text and the release.
        const SDL_Keycode k = d;
        testkit::pushKey(*screen, k);
        testkit::pushText(*screen, std::string(1, d));
        testkit::pushKey(*screen, k, 0, false);
        testkit::runFor(fixture, 17, 17);
    }
    Widget* focused() { return engine().getKeyboardFocus().get(); }
    void focus(int i)
    {
        TouchEvent press(EventCode::Press, 0, 0, 0, nullptr, 1);
        fields[i]->dispatch(press, Event::AtTarget);
    }

    MonoFont font;
    std::shared_ptr<IpAddressField> ip = std::make_shared<IpAddressField>();
    // Plain pointers: the address field's children keep these alive.
    std::vector<TextField*> fields;
};

TEST_F(sui_ipaddress, theThirdDigitHopsToTheNextPartWithItsTextSelected)
{
    fields[1]->setText("168");
    focus(0);
    for (char d : std::string("192"))
        typeDigit(d);
    EXPECT_EQ(fields[0]->getText(), "192");
    EXPECT_EQ(focused(), fields[1]);
    EXPECT_EQ(fields[1]->getSelectionAnchor(), 0);
    EXPECT_EQ(fields[1]->getCaretPos(), 3);
    EXPECT_EQ(ip->invalidIpText, ip->children.back().get());
}

TEST_F(sui_ipaddress, movingPastEitherEndHops)
{
    for (auto* f : fields)
        f->setText("10");
    // With "10" in every part the ends are carets 0 and 2. Equal from and to mean no hop, as for
    // Right in the last part or Shift+Tab in the first.
    struct Case { int from; SDL_Keycode key; uint16_t mod; int caret; int to; };
    for (Case c : { Case { 2, SDLK_BACKSPACE, 0, 0, 1 }, Case { 2, SDLK_LEFT, 0, 0, 1 }, Case { 1, SDLK_RIGHT, 0, 2, 2 },
             Case { 3, SDLK_RIGHT, 0, 2, 3 }, Case { 3, SDLK_RETURN, 0, 0, 3 }, Case { 1, SDLK_KP_ENTER, 0, 0, 2 }, Case { 3, SDLK_TAB, 0, 0, 3 },
             Case { 0, SDLK_TAB, KMOD_LSHIFT, 0, 0 }, Case { 1, SDLK_TAB, 0, 0, 2 }, Case { 1, SDLK_TAB, KMOD_LSHIFT, 0, 0 } }) {
        focus(c.from);
        fields[c.from]->setCaretPos(c.caret);
        // Anchor and caret are made equal to drop any selection, and lastCaret is set to match
        // before the key arrives.
        fields[c.from]->selectionAnchor = c.caret;
        ip->lastCaret = c.caret;
        key(c.key, c.mod);
        EXPECT_EQ(focused(), fields[c.to]) << c.from << " key " << c.key;
        if (c.to != c.from) {
            EXPECT_EQ(fields[c.to]->getSelectionAnchor(), 0);
            EXPECT_EQ(fields[c.to]->getCaretPos(), 2);
        }
    }
}

}  // namespace
