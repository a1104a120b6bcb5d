// Keys in a dialog laid over a screen: typing and Return reach the dialog, never a field or a
// default button behind it; keypad Enter acts as Return; Escape answers the topmost dialog only;
// Tab goes round the dialog's own controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sui/Form.h"
#include "sui/TextButton.h"
#include "sui/TextField.h"
#include "tests/sui/WidgetKit.h"

using namespace sui;
using namespace widgetkit;

namespace {

std::vector<std::string> g_fired;
void noteAction(Event& e) { g_fired.push_back(e.target ? e.target->name : ""); }
void collapseData(Event& e) { static_cast<Widget*>(e.data)->visibility = Collapsed; }

class sui_dialogkeys : public ::testing::Test, public ScreenTest {
protected:
    sui_dialogkeys() { g_fired.clear(); }

    template <class T>
    std::shared_ptr<T> add(const char* name, Container& into)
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
        auto b = add<TextButton>(name, into);
        b->initTextButtonEvents();
        b->addListener(EventCode::Action, &noteAction, nullptr);
        return b;
    }
    static std::shared_ptr<Container> box(int visibility = Visible)
    {
        auto c = std::make_shared<Container>();
        c->widthUnit = c->heightUnit = Unit::Content;
        c->gravity = c->alignment = Center;
        c->visibility = visibility;
        return c;
    }
    Widget* focused() { return engine().getKeyboardFocus().get(); }

    MonoFont font;
};

TEST_F(sui_dialogkeys, returnAndKeypadEnterAnswerTheDialogAndNothingBehindIt)
{
    // Behind: a form whose field has the focus and whose default button Return would press.
    auto behind = box();
    screen->addChild(behind);
    auto field = add<TextField>("behindField", *behind);
    field->setText("");
    auto behindDefault = button("behindOk", *behind);
    behindDefault->isDefault = true;
    Form::initForm(behind.get());
    relayout();
    engine().setKeyboardFocus(field);

    // The dialog: a name field, Cancel and OK, in a form of its own.
    auto dialog = box();
    auto name = add<TextField>("name", *dialog);
    auto cancel = button("cancelButton", *dialog);
    auto ok = button("okButton", *dialog);
    ok->isDefault = true;
    Form::initForm(dialog.get());
    screen->addModalDialog(dialog, true);
    relayout();

    for (SDL_Keycode enter : { SDLK_RETURN, SDLK_KP_ENTER }) {
        SCOPED_TRACE(SDL_GetKeyName(enter));
        g_fired.clear();
        engine().setKeyboardFocus(field);
        type("x");
        EXPECT_EQ(field->getText(), "") << "typing reached the field behind the dialog";
        key(enter);
        EXPECT_EQ(g_fired, std::vector<std::string> { "okButton" });

        // In the dialog's own field, the dialog's default answers once; on a focused button,
        // that button.
        g_fired.clear();
        engine().setKeyboardFocus(name);
        key(enter);
        engine().setKeyboardFocus(cancel);
        key(enter);
        EXPECT_EQ(g_fired, (std::vector<std::string> { "okButton", "cancelButton" }));
    }

    // Tab goes round the dialog's controls in order.
    engine().setKeyboardFocus(name);
    std::vector<Widget*> order;
    for (int i = 0; i < 3; ++i) {
        key(SDLK_TAB);
        order.push_back(focused());
    }
    EXPECT_EQ(order, (std::vector<Widget*> { cancel.get(), ok.get(), name.get() }));

    // Without the dialog the form behind answers again, to either key.
    screen->closeCurrentDialog();
    relayout();
    for (SDL_Keycode enter : { SDLK_RETURN, SDLK_KP_ENTER }) {
        g_fired.clear();
        engine().setKeyboardFocus(field);
        key(enter);
        EXPECT_EQ(g_fired, std::vector<std::string> { "behindOk" }) << SDL_GetKeyName(enter);
    }
    type("y");
    EXPECT_EQ(field->getText(), "y");
}

TEST_F(sui_dialogkeys, escapeAnswersTheTopmostDialogOnly)
{
    // A dialog with its Cancel, and over it a question with a Cancel of its own that hides it.
    auto dialog = box();
    button("okButton", *dialog);
    button("cancelButton", *dialog);
    auto question = box(Overlapping);
    dialog->addChild(question);
    button("questionOkButton", *question);
    auto questionCancel = button("questionCancelButton", *question);
    questionCancel->addListener(EventCode::Action, &collapseData, question.get());
    screen->addModalDialog(dialog, true);
    relayout();

    key(SDLK_ESCAPE);
    EXPECT_EQ(g_fired, std::vector<std::string> { "questionCancelButton" });
    key(SDLK_KP_ENTER);
    EXPECT_EQ(g_fired.back(), "okButton") << "the question is gone: its dialog answers";
    relayout();
    key(SDLK_ESCAPE);
    EXPECT_EQ(g_fired, (std::vector<std::string> { "questionCancelButton", "okButton", "cancelButton" }));

    // Shown again, the question answers Return with its own OK.
    question->visibility = Overlapping;
    relayout();
    key(SDLK_RETURN);
    EXPECT_EQ(g_fired.back(), "questionOkButton");
}

}  // namespace
