// The drawer chest with the printer cards of the main UI file as its drawers: an arrow click folds
// or unfolds a card's body over 0.3 s while the cards below follow it, the states the drawer goes
// through (animating, clipped, body shown, at rest), refused requests, a body never shown before,
// the column after a window resize, and the chest in the UI file's printer list.
#include <gtest/gtest.h>

#include "panels/DrawerChestWidget.h"
#include "panels/DrawerWidget.h"
#include "graphics/SDLwindow.h"
#include "panels/PanelBar.h"
#include "sui/TextLabel.h"
#include "tests/panels/PanelsTestKit.h"

using namespace sui;
using namespace sui::testkit;

namespace {

// The printer card names its class for the printing folder, which comes later; here the card is
// the drawer it derives from, so the card template of the UI file is a real drawer.
struct CardsAsDrawers {
    CardsAsDrawers()
    {
        if (!Engine::isClassRegistered("PrinterWidget"))
            Engine::registerClass<DrawerWidget>("PrinterWidget");
    }
};

struct Card {
    std::shared_ptr<DrawerWidget> drawer;
    Widget* body { nullptr };
    Widget* arrow { nullptr };
};

class DrawerChest {
public:
    explicit DrawerChest(const char* theme)
        : file(theme)
    {
        // The themes' window backgrounds, behind the cards as in the print panel.
        screen->backgroundColor = std::string(theme) == "dark" ? CIwColour { 0x1E, 0x21, 0x26, 0xFF } : CIwColour { 0xF4, 0xF5, 0xF7, 0xFF };
        screen->setWindowWidth(360, Unit::Px);
        screen->setWindowHeight(420, Unit::Px);
        screen->Container::layout = Vertical;
        screen->padding.top = screen->padding.right = screen->padding.bottom = screen->padding.left = 12.0f;
        chest->widthUnit = Unit::Weight;
        chest->width = 1.0f;
        chest->heightUnit = Unit::Content;
        screen->addChild(chest);
        const char* names[] = { "Kovo KV-1", "Bench printer", "Workshop" };
        const char* states[] = { "Ready", "Printing 42%", "Offline" };
        for (int i = 0; i < 3; ++i)
            cards.push_back(addCard(names[i], states[i]));
        panelstest::show(fixture, screen);
    }

    Card addCard(const char* name, const char* state)
    {
        Card card;
        auto templ = std::dynamic_pointer_cast<DrawerWidget>(file.widgets["printerInfoWidget"]);
        if (!templ)
            return card;
        card.drawer = std::dynamic_pointer_cast<DrawerWidget>(templ->clone());
        card.drawer->name = name;
        card.body = card.drawer->findWidgetByName("printerInfoBody").get();
        card.drawer->content = card.body;
        auto* header = dynamic_cast<Container*>(card.drawer->findWidgetByName("header").get());
        if (header) {
            card.arrow = header->findWidgetByName("arrow").get();
            if (auto* texts = dynamic_cast<Container*>(header->children.front().get())) {
                if (auto* label = dynamic_cast<TextLabel*>(texts->findWidgetByName("printerNameText").get()))
                    label->setText(name);
                if (auto* label = dynamic_cast<TextLabel*>(texts->findWidgetByName("printerStatusText").get()))
                    label->setText(state);
            }
            if (auto* bar = dynamic_cast<PanelBar*>(header))
                bar->expandPanel(true);
        }
        chest->addChild(card.drawer);
        return card;
    }

    void clickArrow(const Card& card) { panelstest::clickAt(fixture, *screen, panelstest::midX(*card.arrow), panelstest::midY(*card.arrow)); }
    void draw() { runFor(fixture, 17); }
    std::string shot(const std::string& name) { return outputDir("panels_drawerchest") + "/" + name + ".png"; }

    EngineFixture fixture { resourcesDir() };
    CardsAsDrawers cardsAsDrawers;
    panelstest::MainFile file;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<DrawerChestWidget> chest = std::make_shared<DrawerChestWidget>();
    std::vector<Card> cards;
};

bool ready(const DrawerChest& c)
{
    if (!c.file.loaded || c.cards.size() != 3)
        return false;
    for (const Card& card : c.cards)
        if (!card.drawer || !card.body || !card.arrow)
            return false;
    return true;
}

TEST(panels_drawerchest, foldingACardSlidesItsBodyAwayAndTheCardsBelowFollow)
{
    DrawerChest c("light");
    ASSERT_TRUE(ready(c));
    Card& first = c.cards[0];
    Card& second = c.cards[1];
    const float bodyHeight = first.body->size.y;
    const float cardHeight = first.drawer->size.y;
    const float secondTop = second.drawer->screenPos.y;
    ASSERT_GT(bodyHeight, 20.0f);
    ASSERT_GT(cardHeight, bodyHeight);

    c.clickArrow(first);
    EXPECT_TRUE(first.drawer->isAnimating());
    EXPECT_FALSE(first.drawer->isExpanded());
    EXPECT_EQ(first.drawer->visibility, Clipped);
    EXPECT_EQ(first.body->visibility, sui::Visible);

    // Half way the card is shorter and the card below has moved up by as much, but not all the way.
    runFor(c.fixture, 140);
    ASSERT_TRUE(first.drawer->isAnimating());
    const float shift = first.drawer->animationShift();
    EXPECT_LT(shift, -2.0f);
    EXPECT_GT(shift, -bodyHeight + 2.0f);
    EXPECT_NEAR(first.drawer->size.y, cardHeight + shift, 0.5f);
    EXPECT_NEAR(second.drawer->screenPos.y, std::round(secondTop + shift), 1.0f);
    ASSERT_TRUE(screenshot(*c.screen, c.shot("folding-light")));

    // At the end the body is folded away and the column is laid out without it.
    runFor(c.fixture, 300);
    EXPECT_FALSE(first.drawer->isAnimating());
    EXPECT_EQ(first.drawer->animationShift(), 0.0f);
    EXPECT_EQ(first.drawer->visibility, sui::Visible);
    EXPECT_EQ(first.body->visibility, Collapsed);
    EXPECT_NEAR(first.drawer->size.y, cardHeight - bodyHeight, 0.5f);
    EXPECT_NEAR(second.drawer->screenPos.y, secondTop - bodyHeight, 1.0f);
    EXPECT_EQ(dynamic_cast<PanelBar*>(first.arrow->parent)->arrowState(), 0);
}

TEST(panels_drawerchest, unfoldingStartsFromTheFoldedPlacesAndEndsLaidOutUnfolded)
{
    DrawerChest c("light");
    ASSERT_TRUE(ready(c));
    Card& first = c.cards[0];
    Card& third = c.cards[2];
    const float unfoldedThirdTop = third.drawer->screenPos.y;
    const float cardHeight = first.drawer->size.y;
    c.clickArrow(first);
    runFor(c.fixture, 400);
    ASSERT_FALSE(first.drawer->isAnimating());
    const float foldedThirdTop = third.drawer->screenPos.y;
    ASSERT_LT(foldedThirdTop, unfoldedThirdTop - 20.0f);

    c.clickArrow(first);
    ASSERT_TRUE(first.drawer->isAnimating());
    EXPECT_TRUE(first.drawer->isExpanded());
    EXPECT_EQ(first.body->visibility, sui::Visible);
    // The column is laid out unfolded at once, yet drawn where it was: nothing jumps.
    c.draw();
    EXPECT_NEAR(third.drawer->pos.y, unfoldedThirdTop, 1.0f);
    EXPECT_LT(third.drawer->screenPos.y, foldedThirdTop + (unfoldedThirdTop - foldedThirdTop) * 0.3f);
    runFor(c.fixture, 120);
    EXPECT_GT(third.drawer->screenPos.y, foldedThirdTop + 1.0f);
    EXPECT_LT(third.drawer->screenPos.y, unfoldedThirdTop - 1.0f);

    runFor(c.fixture, 300);
    EXPECT_FALSE(first.drawer->isAnimating());
    EXPECT_EQ(first.body->visibility, sui::Visible);
    EXPECT_NEAR(first.drawer->size.y, cardHeight, 0.5f);
    EXPECT_NEAR(third.drawer->screenPos.y, unfoldedThirdTop, 1.0f);
}

TEST(panels_drawerchest, requestsDuringAnAnimationAndFoldsOfAHiddenBodyChangeNothing)
{
    DrawerChest c("light");
    ASSERT_TRUE(ready(c));
    DrawerWidget& drawer = *c.cards[1].drawer;
    ASSERT_TRUE(drawer.expand(false, true));
    auto* running = drawer.tween.get();
    EXPECT_FALSE(drawer.expand(true, true));
    EXPECT_FALSE(drawer.expand(false, true));
    EXPECT_EQ(drawer.tween.get(), running);
    EXPECT_FALSE(drawer.isExpanded());
    // The arrow is not answered while the drawer moves.
    const int arrowState = dynamic_cast<PanelBar*>(c.cards[1].arrow->parent)->arrowState();
    c.clickArrow(c.cards[1]);
    EXPECT_EQ(dynamic_cast<PanelBar*>(c.cards[1].arrow->parent)->arrowState(), arrowState);
    runFor(c.fixture, 400);
    ASSERT_FALSE(drawer.isAnimating());
    ASSERT_EQ(drawer.content->visibility, Collapsed);

    // Folding a body that is already folded starts nothing.
    const float height = drawer.size.y;
    EXPECT_FALSE(drawer.expand(false, true));
    EXPECT_FALSE(drawer.isAnimating());
    EXPECT_EQ(drawer.size.y, height);

    // Reset ends an animation without its completion: the body stays as it was.
    ASSERT_TRUE(drawer.expand(true, true));
    drawer.reset();
    EXPECT_FALSE(drawer.isAnimating());
    EXPECT_FALSE(drawer.measured);
    EXPECT_EQ(drawer.content->visibility, sui::Visible);
    EXPECT_EQ(drawer.animationShift(), 0.0f);
}

TEST(panels_drawerchest, aDrawerNotHeldBySharedPointerSwitchesAtOnce)
{
    EngineFixture fixture { resourcesDir() };
    Container holder;
    DrawerWidget drawer;
    auto body = std::make_shared<Container>();
    body->widthUnit = body->heightUnit = Unit::Px;
    body->width = 200.0f;
    body->height = 40.0f;
    drawer.addChild(body);
    drawer.content = body.get();
    drawer.parent = &holder;
    drawer.layoutBranch(Recurse | ResetContent);
    ASSERT_GT(body->size.y, 0.0f);
    // A tween would lose a target it cannot hold and never complete; the body folds at once instead.
    EXPECT_FALSE(drawer.expand(false, true));
    EXPECT_FALSE(drawer.isAnimating());
    EXPECT_EQ(body->visibility, Collapsed);
    EXPECT_FALSE(drawer.expand(true, true));
    EXPECT_FALSE(drawer.isAnimating());
    EXPECT_EQ(body->visibility, sui::Visible);
}

TEST(panels_drawerchest, aBodyNeverShownIsMeasuredAndGrowsToItsHeight)
{
    DrawerChest c("light");
    ASSERT_TRUE(ready(c));
    Card card = c.addCard("New printer", "Connecting");
    ASSERT_TRUE(card.drawer);
    dynamic_cast<PanelBar*>(card.arrow->parent)->expandPanel(false);
    c.screen->invalidate();
    runFor(c.fixture, 100);
    ASSERT_EQ(card.body->visibility, Collapsed);
    const float foldedHeight = card.drawer->size.y;
    EXPECT_FALSE(card.drawer->measured);

    ASSERT_TRUE(card.drawer->expand(true, true));
    EXPECT_TRUE(card.drawer->measured);
    EXPECT_GT(card.drawer->contentHeight, 20.0f);
    EXPECT_NEAR(card.drawer->fullHeight, foldedHeight + card.drawer->contentHeight, 0.5f);
    runFor(c.fixture, 20);
    EXPECT_NEAR(card.drawer->size.y, foldedHeight, 5.0f);
    runFor(c.fixture, 150);
    EXPECT_GT(card.drawer->size.y, foldedHeight + 2.0f);
    EXPECT_LT(card.drawer->size.y, card.drawer->fullHeight - 2.0f);
    runFor(c.fixture, 300);
    EXPECT_FALSE(card.drawer->isAnimating());
    EXPECT_EQ(card.body->visibility, sui::Visible);
    EXPECT_NEAR(card.drawer->size.y, card.drawer->fullHeight, 0.5f);
}

TEST(panels_drawerchest, aResizedWindowLaysTheColumnOutAgainEvenDuringAnAnimation)
{
    DrawerChest c("light");
    ASSERT_TRUE(ready(c));
    c.clickArrow(c.cards[0]);
    runFor(c.fixture, 100);
    ASSERT_TRUE(c.cards[0].drawer->isAnimating());

    c.screen->getWindow()->resize(520, 420);
    pushWindowEvent(*c.screen, SDL_WINDOWEVENT_RESIZED, 520, 420);
    runFor(c.fixture, 400);
    ASSERT_FALSE(c.cards[0].drawer->isAnimating());
    EXPECT_NEAR(c.chest->size.x, 520.0f - 24.0f, 1.0f);
    // Full width, one below the other with the same gap, nothing overlapping.
    for (const Card& card : c.cards)
        EXPECT_NEAR(card.drawer->size.x, c.chest->size.x, 1.0f);
    auto gapAfter = [&](int i) { return c.cards[i + 1].drawer->pos.y - (c.cards[i].drawer->pos.y + c.cards[i].drawer->size.y); };
    EXPECT_GE(gapAfter(0), 0.0f);
    EXPECT_NEAR(gapAfter(0), gapAfter(1), 0.5f);
    EXPECT_NEAR(c.chest->size.y, c.cards[2].drawer->pos.y + c.cards[2].drawer->size.y + gapAfter(0) - c.chest->pos.y, 1.0f);
    EXPECT_EQ(c.cards[0].body->visibility, Collapsed);
    EXPECT_EQ(c.cards[1].body->visibility, sui::Visible);
}

TEST(panels_drawerchest, theFoldedAndUnfoldedCardsReadWellInBothThemes)
{
    for (const char* theme : { "light", "dark" }) {
        DrawerChest c(theme);
        ASSERT_TRUE(ready(c));
        c.clickArrow(c.cards[1]);
        runFor(c.fixture, 400);
        ASSERT_EQ(c.cards[1].body->visibility, Collapsed);
        ASSERT_TRUE(screenshot(*c.screen, c.shot(std::string("cards-") + theme)));
    }
}

TEST(panels_drawerchest, thePrinterListHoldsItsCardsInAChest)
{
    EngineFixture fixture { resourcesDir() };
    panelstest::MainFile file;
    ASSERT_TRUE(file.loaded);
    auto list = std::dynamic_pointer_cast<Container>(file.widgets["printerInfoList"]);
    ASSERT_TRUE(list);
    EXPECT_TRUE(dynamic_cast<DrawerChestWidget*>(list->findWidgetByName("printersContainer").get()));
    auto copy = std::dynamic_pointer_cast<DrawerChestWidget>(list->findWidgetByName("printersContainer")->clone());
    EXPECT_TRUE(copy);
}

}  // namespace
