// The main screen's notification manager over the real main UI file: tool hints that replace
// one another and fade by themselves, message and print-finished cards that stack and restack,
// and the temperature updates of print cards.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/NotificationManager.h"
#include "panels/Y3DNotification.h"
#include "sui/Image.h"
#include "sui/TextLabel.h"
#include "sui/Texture.h"
#include "tests/printui/MainScreenKit.h"

using namespace sui;

namespace {

TextLabel* label(Widget* card, const char* part)
{
    auto* notice = dynamic_cast<Y3DNotification*>(card);
    if (!notice)
        return nullptr;
    std::string wanted = part;
    for (TextLabel* l : { notice->title, notice->firstMessage, notice->secondMessage })
        if (l && l->name == wanted)
            return l;
    if (auto* print = dynamic_cast<Y3DPrintNotification*>(card); print && wanted == "temperature")
        return print->temperature;
    return nullptr;
}

class NotificationManagerTest : public ::testing::Test {
protected:
    NotificationManagerTest()
    {
        kit.printers().pollEnabled = false;
        // The 3D view's column, over which the cards sit, fills the window.
        auto column = std::make_shared<sui::Container>();
        column->layout = sui::Vertical;
        column->widthUnit = column->heightUnit = sui::Unit::Percent;
        column->width = column->height = 1.0f;
        kit.main->addChild(column);
        kit.design->leftMainScreenContainer = column;
        kit.show();
    }
    NotificationManager& manager() { return *kit.design->notificationManager; }
    // Lets every slide-in finish.
    void settle() { kit.run(700); }

    printuitest::MainScreenKit kit { 900, 600 };
};

TEST_F(NotificationManagerTest, aHintReplacesTheOneBeforeAndFadesOutByItself)
{
    Widget* first = manager().showToolInfoNotification("support");
    ASSERT_TRUE(first);
    // The hint text's "%1" marks a line break; the title is the tool's tip with a capital.
    EXPECT_EQ(label(first, "firstMessage")->getText(),
        "Click under an overhang to add a support pillar.\nClick a pillar again to remove it.");
    EXPECT_EQ(label(first, "title")->getText(), "Supports");
    std::shared_ptr<Widget> keepFirst = first->shared_from_this();
    EXPECT_EQ(first->parent, kit.design->leftMainScreenContainer.get());
    kit.run(300);

    Widget* second = manager().showToolInfoNotification("align");
    ASSERT_TRUE(second);
    EXPECT_EQ(label(second, "title")->getText(), "Align");
    kit.run(700);
    EXPECT_EQ(keepFirst->parent, nullptr) << "the old hint fades out at once";
    EXPECT_EQ(second->parent, kit.design->leftMainScreenContainer.get());
    // Hints are not stacked, and a tool without a hint text shows nothing.
    EXPECT_TRUE(manager().stackedCards().empty());
    EXPECT_EQ(manager().showToolInfoNotification("lasso"), nullptr);
    EXPECT_EQ(second->parent, kit.design->leftMainScreenContainer.get());

    // Ten seconds, then half a second of fading.
    kit.run(9500);
    EXPECT_EQ(second->parent, kit.design->leftMainScreenContainer.get());
    kit.run(1500);
    EXPECT_EQ(second->parent, nullptr);
}

TEST_F(NotificationManagerTest, hidingTheHintRemovesItAndTheSettingTurnsHintsOff)
{
    ASSERT_TRUE(kit.design->showToolInfoNotification("knife"));
    Widget* hint = manager().toolInfoCard().get();
    ASSERT_TRUE(hint && hint->parent);
    kit.design->hideToolInfoNotification();
    EXPECT_EQ(hint->parent, nullptr);
    kit.settings.showToolInfo = false;
    EXPECT_FALSE(kit.design->showToolInfoNotification("knife"));
}

TEST_F(NotificationManagerTest, printCardsStackNewestAtTheBaseAndRestackWhenOneCloses)
{
    Widget* older = manager().showPrintFinishedNotification("Kovo-KV0001", nullptr);
    ASSERT_TRUE(older);
    settle();
    Widget* newer = manager().showPrintFinishedNotification("Kovo-KV0002", nullptr);
    ASSERT_TRUE(newer);
    settle();
    EXPECT_EQ(label(newer, "title")->getText(), "Kovo-KV0002");
    EXPECT_EQ(newer->name, "Kovo-KV0002");
    float baseTop = newer->margins.top;
    float baseLeft = newer->margins.left;
    // The older card below the newer one, whole, at the same left edge.
    EXPECT_GE(older->screenPos.y, newer->screenPos.y + newer->size.y);
    EXPECT_FLOAT_EQ(older->screenPos.x, newer->screenPos.x);
    EXPECT_FLOAT_EQ(older->margins.left, baseLeft);
    ASSERT_EQ(manager().stackedCards().size(), 2u);
    EXPECT_EQ(manager().stackedCards().front().get(), newer);

    // The newer card's close icon: the older one moves to the base position. The card leaves
    // its container, which held it; the test keeps it to look at it.
    std::shared_ptr<Widget> keepNewer = newer->shared_from_this();
    auto* icon = dynamic_cast<Y3DNotification*>(newer)->closeIcon.get();
    ASSERT_TRUE(icon);
    panelstest::clickAt(kit.fixture, *kit.window, panelstest::midX(*icon), panelstest::midY(*icon));
    kit.run(100);
    EXPECT_EQ(newer->parent, nullptr);
    EXPECT_FLOAT_EQ(older->margins.top, baseTop);
    EXPECT_FLOAT_EQ(older->margins.left, baseLeft);

    // When every card is gone, the next one starts a fresh stack.
    auto* olderIcon = dynamic_cast<Y3DNotification*>(older)->closeIcon.get();
    panelstest::clickAt(kit.fixture, *kit.window, panelstest::midX(*olderIcon), panelstest::midY(*olderIcon));
    kit.run(100);
    EXPECT_TRUE(manager().stackedCards().empty());
    Widget* fresh = manager().showCloudNotification("vModelNotSlicedText", "vModelNotSlicedTitle");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(manager().stackedCards().size(), 1u);
    EXPECT_EQ(label(fresh, "title")->getText(), "Not ready to print");
    EXPECT_EQ(label(fresh, "secondMessage")->visibility, Hidden);
}

// Notices that come together (two printers ending at once) are each laid out whole: none hides
// another's text, and when one goes the others move up into its place.
TEST_F(NotificationManagerTest, noticesArrivingTogetherAreAllReadable)
{
    std::vector<std::shared_ptr<Widget>> cards;
    for (const char* printer : { "Kovo-KV0001", "Kovo-KV0002", "Square 200" }) {
        Widget* card = manager().showPrintFinishedNotification(printer, nullptr);
        ASSERT_TRUE(card);
        label(card, "firstMessage")->setText("The print is finished.");
        cards.push_back(card->shared_from_this());
    }
    settle();
    kit.run(100);
    ASSERT_TRUE(sui::testkit::screenshot(*kit.window, sui::testkit::outputDir("app_notifications") + "/together.png"));
    auto overlap = [](const Widget& a, const Widget& b) {
        return a.screenPos.y < b.screenPos.y + b.size.y && b.screenPos.y < a.screenPos.y + a.size.y
            && a.screenPos.x < b.screenPos.x + b.size.x && b.screenPos.x < a.screenPos.x + a.size.x;
    };
    for (size_t i = 0; i < cards.size(); ++i)
        for (size_t j = i + 1; j < cards.size(); ++j)
            EXPECT_FALSE(overlap(*cards[i], *cards[j])) << cards[i]->name << " and " << cards[j]->name << " overlap";
    // Newest at the top.
    EXPECT_LT(cards[2]->screenPos.y, cards[1]->screenPos.y);
    EXPECT_LT(cards[1]->screenPos.y, cards[0]->screenPos.y);

    // The newest closed, the middle one takes its place and the oldest follows it up.
    const float top = cards[2]->screenPos.y;
    auto* icon = dynamic_cast<Y3DNotification*>(cards[2].get())->closeIcon.get();
    panelstest::clickAt(kit.fixture, *kit.window, panelstest::midX(*icon), panelstest::midY(*icon));
    kit.run(100);
    EXPECT_EQ(cards[2]->parent, nullptr);
    EXPECT_FLOAT_EQ(cards[1]->screenPos.y, top);
    EXPECT_FALSE(overlap(*cards[0], *cards[1]));
    EXPECT_LT(cards[0]->screenPos.y, top + cards[1]->size.y + 40.0f) << "a gap is left where the closed card was";
}

// Every card over the view goes once it could be read: a message, and a print's end of every kind
// (finished, interrupted, not sent), stacked, however long a text they say.
TEST_F(NotificationManagerTest, everyCardGoesAfterItsReadingTime)
{
    struct Case {
        const char* name;
        std::function<Widget*()> show;
    };
    const std::vector<Case> cases {
        { "message", [&] { return manager().showCloudNotification("vModelNotSlicedText", "vModelNotSlicedTitle"); } },
        { "print finished", [&] { return manager().showPrintFinishedNotification("Kovo-KV0001", nullptr); } },
        { "print interrupted", [&] {
             Widget* card = manager().showPrintFinishedNotification("Kovo-KV0002", nullptr);
             if (card) {
                 label(card, "firstMessage")->setText("The print on Kovo-KV0002 was interrupted: the printer was switched off.");
                 label(card, "secondMessage")->setText("Check the print on the bed before printing again.");
             }
             return card;
         } },
        { "print not sent", [&] {
             Widget* card = manager().showPrintFinishedNotification("Kovo-KV0003", nullptr);
             if (card)
                 label(card, "firstMessage")->setText("The print could not be sent to Kovo-KV0003: the printer is busy.");
             return card;
         } },
    };
    std::vector<std::shared_ptr<Widget>> cards;
    for (const Case& c : cases) {
        Widget* card = c.show();
        ASSERT_TRUE(card) << c.name;
        cards.push_back(card->shared_from_this());
    }
    settle();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_NE(cards[i]->parent, nullptr) << cases[i].name << " went before it could be read";
    kit.run(120000);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cards[i]->parent, nullptr) << cases[i].name << " stayed over the view";
}

TEST_F(NotificationManagerTest, temperatureUpdatesReachEveryCardOfThatPrinterOnly)
{
    Widget* a = manager().showPrintFinishedNotification("Kovo-KV0001", nullptr);
    Widget* b = manager().showPrintFinishedNotification("Kovo-KV0001", nullptr);
    Widget* other = manager().showPrintFinishedNotification("Kovo-KV0002", nullptr);
    ASSERT_TRUE(a && b && other);
    CIwColour red = CIwColour::fromPacked(0xff241ced);
    EXPECT_TRUE(manager().updatePrintFinishedNotifications("Kovo-KV0001", "180 °C / 356 °F", red));
    EXPECT_EQ(label(a, "temperature")->getText(), "180 °C / 356 °F");
    EXPECT_EQ(label(b, "temperature")->getText(), "180 °C / 356 °F");
    EXPECT_EQ(label(a, "temperature")->getColor().Get(), red.Get());
    EXPECT_EQ(label(other, "temperature")->getText(), "");
    EXPECT_FALSE(manager().updatePrintFinishedNotifications("Kovo-KV0009", "20 °C / 68 °F", red));
    // A kind without a template makes no card.
    EXPECT_EQ(manager().createNotification(1), nullptr);
}

TEST_F(NotificationManagerTest, screenshotOfStackedNotices)
{
    Widget* message = manager().showCloudNotification("vModelNotSlicedText", "vModelNotSlicedTitle");
    ASSERT_TRUE(message);
    settle();
    std::unique_ptr<Texture> picture(Texture::loadFile((sui::testkit::resourcesDir() + "/images/icons/cube@2x.png").c_str()));
    Widget* print = manager().showPrintFinishedNotification("Kovo-KV0001", picture.get());
    ASSERT_TRUE(print);
    manager().updatePrintFinishedNotifications("Kovo-KV0001", "182 °C / 360 °F", CIwColour::fromPacked(0xff241ced));
    kit.run(250);
    ASSERT_TRUE(sui::testkit::screenshot(*kit.window, sui::testkit::outputDir("app_notifications") + "/sliding.png"));
    settle();
    ASSERT_TRUE(sui::testkit::screenshot(*kit.window, sui::testkit::outputDir("app_notifications") + "/stacked.png"));
    // The card's picture must not outlive the texture it shows.
    dynamic_cast<Y3DPrintNotification*>(print)->thumbnail->setImage(nullptr);
}

}  // namespace
