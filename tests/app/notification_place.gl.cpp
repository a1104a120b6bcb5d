// Where the main window's notification cards sit: over the free part of the 3D view, clear of
// the open library panel (its sign-in fields), the orientation cube and the tool bars.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/NotificationManager.h"
#include "panels/Y3DNotification.h"
#include "sui/Texture.h"
#include "tests/panels/MainWindowFixture.h"

namespace {

// Edges instead of a corner and a size, so that overlap and inside can compare side with side. Y
// grows downwards: top is the smaller value, bottom is top plus the height.
struct Box {
    float left, top, right, bottom;
};

Box boxOf(const sui::Widget& w)
{
    return { w.screenPos.x, w.screenPos.y, w.screenPos.x + w.size.x, w.screenPos.y + w.size.y };
}

// The comparisons are strict, so boxes that only share an edge do not overlap: a card starting at
// x 300 is clear of a panel ending at x 300.
bool overlap(const Box& a, const Box& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Here equal edges pass: a card flush with the border of the view still counts as inside it.
bool inside(const Box& inner, const Box& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

}  // namespace

TEST(AppNotificationPlace, cardsSitOverTheViewClearOfTheLibraryPanelAndTheCube)
{
    panelstest::MainWindow w;
    NotificationManager& manager = *w.screen->notificationManager;
    w.frames(2);
    sui::Widget* library = w.screen->widgets.findWidget<sui::Widget>("libraryExplorer");
    sui::Widget* cube = w.screen->widgets.findWidget<sui::Widget>("orientationCube");
    sui::Widget* toolbar = w.screen->widgets.findWidget<sui::Widget>("leftToolbar");
    sui::Widget* canvas = w.screen->widgets.findWidget<sui::Widget>("canvas");
    ASSERT_TRUE(library && cube && toolbar && canvas);
    ASSERT_TRUE(library->isDrawn() && library->size.x > 0) << "the library panel is open";

    // The test owns this texture and the print card gets a plain pointer to it. Locals are
    // destroyed in reverse order, so the picture goes before the window and its cards do.
    std::unique_ptr<sui::Texture> picture(
        sui::Texture::loadFile((sui::testkit::resourcesDir() + "/images/icons/cube@2x.png").c_str()));
    struct Case {
        const char* kind;
        sui::Widget* card;
    };
    // All three cards are made before the first check, so each is judged where it ends up with the
    // others on screen.
    const Case cases[] = {
        { "hint", manager.showToolInfoNotification("align") },
        { "message", manager.showCloudNotification("vModelNotSlicedText", "vModelNotSlicedTitle") },
        { "print", manager.showPrintFinishedNotification("Kovo-KV0001", picture.get()) },
    };
    // Every slide-in and restack done.
    sui::testkit::runFor(w.engine, 800);
    for (const Case& c : cases) {
        ASSERT_NE(c.card, nullptr) << c.kind;
        const Box card = boxOf(*c.card);
        EXPECT_GT(card.right - card.left, 0.0f) << c.kind;
        EXPECT_FALSE(overlap(card, boxOf(*library))) << c.kind << " covers the library panel";
        EXPECT_FALSE(overlap(card, boxOf(*cube))) << c.kind << " covers the orientation cube";
        EXPECT_FALSE(overlap(card, boxOf(*toolbar))) << c.kind << " covers the tool bar";
        EXPECT_TRUE(inside(card, boxOf(*canvas))) << c.kind << " leaves the 3D view";
    }
    const std::string folder = sui::testkit::outputDir("app_notification_place");
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, folder + "/cards_beside_library.png"));
    // Takes the picture off the card while the texture still exists. The index 2 is the "print"
    // row, so it must follow any reordering of the cases.
    if (auto* print = dynamic_cast<Y3DPrintNotification*>(cases[2].card))
        print->thumbnail->setImage(nullptr);
}
