/*
 * Drives forms and text buttons through simulated keys and clicks. The fixture makes widgets under
 * a container, Form::initForm links them into a Tab ring, and relayout gives them positions before
 * input is pushed. Outcomes are read from the engine's keyboard focus or from two globals filled
 * by the Action listener, which the fixture's constructor clears so that tests do not see one
 * another's counts. The last test skips the input and reads button properties and sizes directly.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "sui/Form.h"
#include "sui/SuiFile.h"
#include "sui/SuiReader.h"
#include "sui/TextButton.h"
#include "sui/TextField.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

int g_formActions = 0;
std::vector<std::string> g_formFired;
// Listeners here are registered with null user data, so the action is recorded in globals; an
// event without a target is recorded as an empty name.
void formCountAction(Event& e)
{
    ++g_formActions;
    g_formFired.push_back(e.target ? e.target->name : "");
}

class sui_form : public ::testing::Test, public ScreenTest {
protected:
    sui_form() { g_formActions = 0; g_formFired.clear(); }

    // The name doubles as the text, so a field called "a" holds one character, which the selection
    // checks rely on.
    template <class T>
    std::shared_ptr<T> make(const char* name, Container& into)
    {
        auto w = std::make_shared<T>();
        w->setFont(&font);
        w->name = name;
        w->width = 100;
        w->height = 24;
        w->setText(name);
        into.addChild(w);
        return w;
    }
    std::shared_ptr<TextButton> button(const char* name, Container& into)
    {
        auto b = make<TextButton>(name, into);
        b->initTextButtonEvents();
        b->addListener(EventCode::Action, &formCountAction, nullptr);
        return b;
    }
    Widget* focused() { return engine().getKeyboardFocus().get(); }

    MonoFont font;
};

// A form of a field, a nested box with two more fields, and a default OK button.
struct FormTree {
    // The box and nested containers come from member initializers, which run before this body, so
    // both pointers are already set here.
    FormTree()
    {
        for (auto* c : { box.get(), nested.get() })
            c->widthUnit = c->heightUnit = Unit::Content;
    }
    std::shared_ptr<Container> box = std::make_shared<Container>();
    std::shared_ptr<Container> nested = std::make_shared<Container>();
    std::shared_ptr<TextField> a, b, c;
    std::shared_ptr<TextButton> ok;
};

TEST_F(sui_form, tabRingVisitsItemsDepthFirstAndSelectsFieldText)
{
    FormTree t;
    screen->addChild(t.box);
    t.a = make<TextField>("a", *t.box);
    t.box->addChild(t.nested);
    t.b = make<TextField>("b", *t.nested);
    t.c = make<TextField>("c", *t.nested);
    t.ok = button("ok", *t.box);
    t.ok->isDefault = true;
    Form::initForm(t.box.get());
    relayout();
    engine().setKeyboardFocus(t.a);
    std::vector<Widget*> order;
    for (int i = 0; i < 5; ++i) {
        key(SDLK_TAB);
        order.push_back(focused());
    }
    // The ring is a, b, c, ok. Five Tabs from a give b, c, ok, then wrap to a and end on b.
    EXPECT_EQ(order, (std::vector<Widget*> { t.b.get(), t.c.get(), t.ok.get(), t.a.get(), t.b.get() }));
    EXPECT_EQ(t.b->getSelectionAnchor(), 0);
    EXPECT_EQ(t.b->getCaretPos(), 1);  // whole text selected
    key(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(focused(), t.a.get());
    // Ctrl, Alt, or both Shift keys held together make Tab leave the focus where it is.
    for (int mods : { int(KMOD_LCTRL), int(KMOD_LALT), KMOD_LSHIFT | KMOD_RSHIFT }) {
        key(SDLK_TAB, static_cast<uint16_t>(mods));
        EXPECT_EQ(focused(), t.a.get()) << mods;
    }
}

TEST_F(sui_form, hiddenAndDisabledItemsAreSkipped)
{
    FormTree t;
    screen->addChild(t.box);
    t.a = make<TextField>("a", *t.box);
    t.box->addChild(t.nested);
    t.b = make<TextField>("b", *t.nested);
    t.c = make<TextField>("c", *t.box);
    t.ok = button("ok", *t.box);
    // Hiding the container must also take b out of the ring, though b itself is not marked hidden.
    t.nested->visibility = Hidden;
    t.c->touchEnabled = false;
    Form::initForm(t.box.get());
    relayout();
    engine().setKeyboardFocus(t.a);
    key(SDLK_TAB);
    EXPECT_EQ(focused(), t.ok.get());
}

TEST_F(sui_form, returnFiresTheDefaultButtonOnceAndSpaceFiresTheFocusedOne)
{
    FormTree t;
    screen->addChild(t.box);
    t.a = make<TextField>("a", *t.box);
    auto other = button("other", *t.box);
    t.ok = button("ok", *t.box);
    t.ok->isDefault = true;
    Form::initForm(t.box.get());
    relayout();
    engine().setKeyboardFocus(t.a);
    key(SDLK_RETURN);
    EXPECT_EQ(g_formFired, std::vector<std::string> { "ok" });
    // With the default button itself focused, one Return must add one action, 1 to 2, not two.
    engine().setKeyboardFocus(t.ok);
    key(SDLK_RETURN);
    EXPECT_EQ(g_formActions, 2);  // its own key handler, not the default a second time
    engine().setKeyboardFocus(other);
    key(SDLK_SPACE);
    EXPECT_EQ(g_formFired.back(), "other");
    EXPECT_EQ(g_formActions, 3);
}

TEST_F(sui_form, aSingleItemFormHasNoRing)
{
    auto box = std::make_shared<Container>();
    screen->addChild(box);
    auto only = make<TextField>("only", *box);
    Form::initForm(box.get());
    EXPECT_EQ(only->getNextFormItem(), nullptr);
    EXPECT_EQ(only->getPrevFormItem(), nullptr);
    // A cloned container builds its own form over its own children.
    auto copy = std::dynamic_pointer_cast<Container>(box->clone());
    ASSERT_TRUE(copy && copy->getForm());
    // The copy's form must start at the copy's own child, not at the original field.
    EXPECT_EQ(copy->getForm()->firstItem, copy->children[0]);
}

TEST_F(sui_form, clickFiresOnlyWhenPressedAndReleasedOnTheButtonWithThePrimaryButton)
{
    auto b = button("go", *screen);
    auto other = button("other", *screen);
    relayout();
    const int x = static_cast<int>(b->screenPos.x) + 5, y = static_cast<int>(b->screenPos.y) + 5;
    click(x, y);
    EXPECT_EQ(g_formActions, 1);
    click(x, y, SDL_BUTTON_RIGHT);
    EXPECT_EQ(g_formActions, 1);
    // Press on one button, release on the other: the loop runs in between so that the press is
    // handled first, and the count must stay at 1.
    testkit::pushButton(fixture, *screen, true, x, y);
    testkit::runFor(fixture, 17, 17);
    testkit::pushMotion(*screen, x, static_cast<int>(other->screenPos.y) + 5);
    testkit::pushButton(fixture, *screen, false, x, static_cast<int>(other->screenPos.y) + 5);
    testkit::runFor(fixture, 17, 17);
    EXPECT_EQ(g_formActions, 1);
}

// Holds what SuiFileReader is built from, so it has to outlive the reader. Parse copies its input,
// so a temporary string may be passed.
struct Doc {
    explicit Doc(const char* json) { doc.Parse(json); }
    rapidjson::Document doc;
    SuiModule module;
    SuiModulesContext context;
};

TEST_F(sui_form, buttonPropertiesRotationMinimumSizeAndNameAsText)
{
    struct Case { unsigned degrees; uint32_t stored; };
    // Degrees are stored as quarter turns: 90 gives 1 and 270 gives 3, while 89 falls short of a
    // quarter and 360 is a full turn, so both give 0.
    for (Case c : { Case { 90, 1 }, Case { 270, 3 }, Case { 89, 0 }, Case { 360, 0 } }) {
        Doc d(("{\"rotation\":" + std::to_string(c.degrees) + "}").c_str());
        SuiFileReader r(d.doc, d.module, d.context);
        TextButton b;
        b.readProperties(r);
        EXPECT_EQ(b.rotation, c.stored) << c.degrees;
    }
    Doc named("{\"name\":\"someName\"}");
    SuiFileReader r(named.doc, named.module, named.context);
    TextButton b;
    b.readProperties(r);
    EXPECT_EQ(b.getText(), "someName");

    // Content-sized, 60 px of text, 100 px minimum: the area grows; a quarter turn ignores it.
    for (uint32_t rotation : { 0u, 1u }) {
        // Six characters take 60 px, which the minimum raises to 100. Turned by a quarter, the x
        // side is the 20 px line height and minWidth does not apply.
        TextButton m;
        m.setFont(&font);
        m.setText("sixsix");
        m.widthUnit = m.heightUnit = Unit::Content;
        m.minWidth = 100;
        m.rotation = rotation;
        m.size = CIwFVec2(-1, -1);
        m.calculateSize(Recurse);
        EXPECT_FLOAT_EQ(m.size.x, rotation ? 20.0f : 100.0f) << rotation;
        EXPECT_FLOAT_EQ(m.textSize.x, rotation ? 20.0f : 100.0f) << rotation;
    }
}

}  // namespace
