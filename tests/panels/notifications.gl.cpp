// Slide-in notification cards: the slide from one card height above, the delayed and immediate
// fades that end in removal, and closing by the close icon or the first button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/Y3DNotification.h"
#include "sui/Image.h"
#include "sui/TextButton.h"
#include "sui/TextLabel.h"
#include "sui/Tween.h"
#include "tests/panels/PanelsTestKit.h"

using namespace sui;
using namespace sui::testkit;
using panelstest::midX;
using panelstest::midY;

namespace {

// Never dereferenced: it only has to arrive as the slide-in callback's user data.
DesignScreen* const kMainScreen = reinterpret_cast<DesignScreen*>(static_cast<uintptr_t>(0x5100));

struct SlideEnd {
    int count { 0 };
    void* data { nullptr };
    Widget* source { nullptr };
};
SlideEnd g_slideEnd;

void onSlideEnd(Event& e)
{
    ++g_slideEnd.count;
    g_slideEnd.data = e.data;
    g_slideEnd.source = e.source;
}

class NotificationTest : public ::testing::Test {
protected:
    NotificationTest()
    {
        g_slideEnd = {};
        screen->setWindowWidth(800, Unit::Px);
        screen->setWindowHeight(480, Unit::Px);
        screen->backgroundColor = CIwColour { 0xF4, 0xF5, 0xF7, 0xFF };
        main->name = "mainContainer";
        // Laid out like the 3D view's column that the cards join.
        main->layout = Vertical;
        main->widthUnit = main->heightUnit = Unit::Percent;
        main->width = main->height = 1.0f;
        screen->addChild(main);
        panelstest::show(fixture, screen);
    }
    template <class T = Y3DNotification>
    std::shared_ptr<T> card(const char* templateName, const char* title, const char* message)
    {
        auto c = std::dynamic_pointer_cast<T>(file.widgets[templateName]->clone());
        if (!c)
            return nullptr;
        c->init(kMainScreen);
        c->title->setText(title);
        c->firstMessage->setText(message);
        c->secondMessage->visibility = Collapsed;
        return c;
    }
    void add(const std::shared_ptr<Y3DNotification>& c)
    {
        main->addChild(c);
        screen->invalidate();
    }
    static void countAction(Event& e) { ++*static_cast<int*>(e.data); }

    EngineFixture fixture { resourcesDir() };
    panelstest::MainFile file;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<Container> main = std::make_shared<Container>();
};

TEST_F(NotificationTest, slidesDownFromOneCardHeightAboveAndCallsBackWithTheMainScreen)
{
    ASSERT_TRUE(file.loaded);
    auto c = card("y3dNotification", "Saved", "Your design is in the library.");
    ASSERT_TRUE(c);
    c->slideIn(&onSlideEnd);
    EXPECT_EQ(c->slideState, Y3DNotification::Armed);
    // Not laid out yet: nothing moves.
    EXPECT_FLOAT_EQ(c->drawOffset.y, 0.0f);
    add(c);
    runFor(fixture, 100);
    ASSERT_GT(c->size.y, 0.0f);
    EXPECT_EQ(c->slideState, Y3DNotification::Sliding);
    EXPECT_LT(c->drawOffset.y, 0.0f);
    EXPECT_GE(c->drawOffset.y, -c->size.y);
    runFor(fixture, 600);
    EXPECT_FLOAT_EQ(c->drawOffset.y, 0.0f);
    EXPECT_EQ(c->slideState, Y3DNotification::Idle);
    EXPECT_EQ(g_slideEnd.count, 1);
    EXPECT_EQ(g_slideEnd.data, kMainScreen);
    EXPECT_EQ(g_slideEnd.source, c.get());
}

TEST_F(NotificationTest, withoutACallbackTheEndOfTheSlideChangesNothing)
{
    auto c = card("toolInfoNotification", "Move", "Drag a model to move it.");
    ASSERT_TRUE(c);
    c->slideIn(nullptr);
    add(c);
    runFor(fixture, 700);
    EXPECT_FLOAT_EQ(c->drawOffset.y, 0.0f);
    EXPECT_EQ(c->slideState, Y3DNotification::Sliding);
    EXPECT_EQ(g_slideEnd.count, 0);
}

TEST_F(NotificationTest, aDelayedFadeWaitsTenSecondsThenRemovesTheCard)
{
    auto c = card("y3dNotification", "Saved", "Your design is in the library.");
    add(c);
    runFor(fixture, 100);
    c->fadeOut(true);
    runFor(fixture, 9800);
    EXPECT_FLOAT_EQ(c->alpha, 1.0f);
    EXPECT_EQ(c->parent, main.get());
    runFor(fixture, 800);
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_EQ(c->closeReason, Y3DNotification::Open);
}

TEST_F(NotificationTest, fadingAtOnceReplacesADelayedFade)
{
    auto c = card("y3dNotification", "Saved", "Your design is in the library.");
    add(c);
    runFor(fixture, 100);
    c->fadeOut(true);
    auto delayed = c->fadeTween;
    c->fadeOut(false);
    EXPECT_TRUE(delayed->isCancelled());
    runFor(fixture, 250);
    EXPECT_GT(c->alpha, 0.0f);
    EXPECT_LT(c->alpha, 1.0f);
    runFor(fixture, 400);
    EXPECT_EQ(c->parent, nullptr);
}

TEST_F(NotificationTest, aCardOutsideAnyContainerDoesNotFade)
{
    auto c = card("y3dNotification", "Saved", "Your design is in the library.");
    c->fadeOut(false);
    EXPECT_FALSE(c->fadeTween);
    EXPECT_FLOAT_EQ(c->alpha, 1.0f);
}

TEST_F(NotificationTest, theCloseIconReportsReasonOneAndRemovesTheCardAtOnceEvenWhileFading)
{
    auto c = card("y3dNotification", "Saved", "Your design is in the library.");
    ASSERT_FALSE(c->buttons);  // the message card has no buttons
    int actions = 0;
    c->addListener(EventCode::Action, &NotificationTest::countAction, &actions);
    add(c);
    runFor(fixture, 100);
    c->fadeOut(false);
    runFor(fixture, 100);
    auto fade = c->fadeTween;
    panelstest::clickAt(fixture, *screen, midX(*c->closeIcon), midY(*c->closeIcon));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(c->closeReason, Y3DNotification::ClosedByIcon);
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_TRUE(fade->isCancelled());
}

TEST_F(NotificationTest, theFirstButtonReportsReasonTwoWithoutAFade)
{
    auto c = card("y3dNotification", "Update", "A new version is ready.");
    // A card with buttons: only the first closes it.
    auto buttons = std::make_shared<Container>();
    buttons->name = "buttons";
    buttons->layout = Horizontal;
    buttons->widthUnit = buttons->heightUnit = Unit::Content;
    for (const char* n : { "firstButton", "secondButton" }) {
        auto b = std::make_shared<Widget>();
        b->name = n;
        b->width = 80;
        b->height = 28;
        buttons->addChild(b);
    }
    c->addChild(buttons);
    c->init(kMainScreen);
    ASSERT_TRUE(c->firstButton && c->secondButton);
    EXPECT_FALSE(c->thirdButton);
    int actions = 0;
    c->addListener(EventCode::Action, &NotificationTest::countAction, &actions);
    add(c);
    runFor(fixture, 100);
    panelstest::clickAt(fixture, *screen, midX(*c->secondButton), midY(*c->secondButton));
    EXPECT_EQ(actions, 0);
    panelstest::clickAt(fixture, *screen, midX(*c->firstButton), midY(*c->firstButton));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(c->closeReason, Y3DNotification::ClosedByButton);
    EXPECT_EQ(c->parent, nullptr);
    EXPECT_FALSE(c->fadeTween);
}

TEST_F(NotificationTest, aPrintCardFindsItsThumbnailAndTemperatureAndCardsAreSaved)
{
    auto print = card<Y3DPrintNotification>("printNotification", "Kovo 1 - ", "Your print has finished.");
    ASSERT_TRUE(print);
    ASSERT_TRUE(print->thumbnail);
    ASSERT_TRUE(print->temperature);
    print->temperature->setText("32 \xC2\xB0" "C");
    print->temperature->setColor(CIwColour { 0x2E, 0x9E, 0x5B, 0xFF });
    print->thumbnail->backgroundColor = CIwColour { 0x1F, 0xA0, 0xFC, 0xFF };
    auto message = card("y3dNotification", "Saved", "Your design is in the library.");
    // The manager stacks cards; here the second simply sits below the first.
    message->margins.top = 280;
    add(print);
    add(message);
    runFor(fixture, 100);
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_notifications") + "/cards.png"));
}

// A notice stays as long as a person needs to read it, then fades and goes: a short one six
// seconds, a long one two seconds and 60 ms a character of its title and messages.
TEST_F(NotificationTest, aNoticeStaysForItsReadingTimeThenGoes)
{
    struct Case {
        const char* name;
        const char* title;
        std::string message;
        uint64_t stayMs;
    };
    const std::string longReason(100, 'x');
    const std::vector<Case> cases = {
        { "short", "Kovo 1", "Done.", 6000 },
        { "at the floor", "", std::string(66, 'y'), 6000 },
        { "long", "Kovo 1", "Could not be sent: " + longReason, 2000 + 60 * (6 + 19 + 100) },
        { "characters, not bytes", "", std::string(50, 'x') + std::string(30, ' ') + "\xC3\xA9\xC3\xA9", 2000 + 60 * 82 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto notice = card("y3dNotification", c.title, c.message.c_str());
        ASSERT_TRUE(notice);
        add(notice);
        notice->stayToBeRead();
        runFor(fixture, c.stayMs - 300);
        EXPECT_EQ(notice->parent, main.get()) << "gone before it could be read";
        EXPECT_FLOAT_EQ(notice->alpha, 1.0f);
        // The fade takes half a second after the stay.
        runFor(fixture, 300 + 800);
        EXPECT_EQ(notice->parent, nullptr) << "left over the view";
        EXPECT_EQ(notice->closeReason, Y3DNotification::Open);
    }
}

// The pointer resting on a notice holds it: its time runs on only once the pointer has left.
TEST_F(NotificationTest, aNoticeUnderThePointerStaysUntilThePointerLeaves)
{
    auto notice = card("y3dNotification", "Kovo 1", "Print interrupted: the printer stopped answering.");
    add(notice);
    notice->stayToBeRead();
    runFor(fixture, 1000);
    const uint64_t left = notice->readingTimeLeftMs();
    ASSERT_GT(left, 0u);
    pushMotion(*screen, midX(*notice->firstMessage), midY(*notice->firstMessage));
    runFor(fixture, 60000);
    EXPECT_EQ(notice->parent, main.get()) << "went while being read";
    EXPECT_FLOAT_EQ(notice->alpha, 1.0f);
    EXPECT_GE(notice->readingTimeLeftMs() + 300, left);
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_notifications") + "/notice-held.png"));
    pushMotion(*screen, 5, 470);
    runFor(fixture, notice->readingTimeLeftMs() + 800);
    EXPECT_EQ(notice->parent, nullptr);
}

}  // namespace

namespace {

// How a card is filled: the parts a caller leaves empty or hides must not leave a blank band.
struct EmptyPartCase {
    const char* name;
    const char* templateName;
    bool hideSecond;  // hidden as the cloud notices hide it, rather than left empty
};

class NotificationEmptyPartsTest : public NotificationTest, public ::testing::WithParamInterface<EmptyPartCase> {};

TEST_P(NotificationEmptyPartsTest, aCardEndsAfterItsLastShownText)
{
    const EmptyPartCase& c = GetParam();
    // The reference: the same card with the unused parts taken out of the layout by hand.
    auto reference = card(c.templateName, "Move", "Drag a model to move it.");
    ASSERT_TRUE(reference);
    if (auto* print = dynamic_cast<Y3DPrintNotification*>(reference.get()))
        print->thumbnail->visibility = Collapsed;
    // The card as callers fill it: the second line empty or hidden, no picture for a print.
    auto filled = std::dynamic_pointer_cast<Y3DNotification>(file.widgets[c.templateName]->clone());
    ASSERT_TRUE(filled);
    filled->init(kMainScreen);
    filled->title->setText("Move");
    filled->firstMessage->setText("Drag a model to move it.");
    filled->secondMessage->setText("");
    if (c.hideSecond)
        filled->secondMessage->visibility = Hidden;
    reference->margins.top = 20;
    filled->margins.top = 240;
    add(reference);
    add(filled);
    runFor(fixture, 100);
    ASSERT_GT(reference->size.y, 0.0f);
    EXPECT_FLOAT_EQ(filled->size.y, reference->size.y);
    EXPECT_FALSE(filled->secondMessage->takesSpace());
    ASSERT_TRUE(screenshot(*screen, outputDir("panels_notifications") + "/empty-" + c.name + ".png"));

    // A text given later shows the line again.
    filled->secondMessage->setText("Hold Shift to move along one axis.");
    filled->secondMessage->visibility = sui::Visible;
    screen->invalidate();
    runFor(fixture, 100);
    EXPECT_GT(filled->size.y, reference->size.y);
}

INSTANTIATE_TEST_SUITE_P(Cards, NotificationEmptyPartsTest,
    ::testing::Values(EmptyPartCase { "toolinfo", "toolInfoNotification", false },
        EmptyPartCase { "cloud", "y3dNotification", true },
        EmptyPartCase { "print", "printNotification", false }),
    [](const ::testing::TestParamInfo<EmptyPartCase>& info) { return std::string(info.param.name); });

}  // namespace
