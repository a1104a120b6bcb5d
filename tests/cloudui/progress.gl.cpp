// The progress page of the library side panel: its message, its bar, the cancel press reported as
// the page's own action, and the fraction a design download's progress report tells.
#include <gtest/gtest.h>

#include "sui/ProgressBar.h"
#include "sui/TextLabel.h"
#include "tests/cloudui/CloudUiKit.h"

namespace {

// Shows a copy of the UI file's progress page in a window of its own and checks its text, its bar
// and its cancel press, then checks the download arithmetic without any window. Two Action
// listeners, one on the panel and one on the window around it, count into the fixture's two
// counters, so a press handled at the panel can be told from one that travels up. If the copy is
// not a CloudProgressPanel, the constructor returns early with no listeners and no window, so a
// test must assert `panel` before it uses anything else.
struct ProgressPage {
    explicit ProgressPage(const char* theme = "light") : ui(theme)
    {
        panel = ui.cloneOf<CloudProgressPanel>("cloudProgressPage");
        if (!panel)
            return;
        panel->height = 240.0f;
        panel->heightUnit = sui::Unit::Px;
        panel->init(nullptr);
        panel->addListener(sui::EventCode::Action, [](sui::Event& e) { ++*static_cast<int*>(e.data); }, &actions);
        window = ui.show(panel, 288, 272);
        window->addListener(sui::EventCode::Action, [](sui::Event& e) { ++*static_cast<int*>(e.data); }, &bubbled);
    }

    // Declared first, so it is ready when the constructor body copies the page from it and is
    // destroyed after the panel and window pointers are released.
    clouduitest::ThemedUi ui;
    std::shared_ptr<CloudProgressPanel> panel;
    std::shared_ptr<sui::Screen> window;
    // The listeners hold the addresses of these two counters, so a ProgressPage must stay where it
    // was built and not be copied or moved.
    int actions { 0 };
    int bubbled { 0 };
};

}  // namespace

TEST(CloudUiProgress, showsTheMessageAndTheProgressInBothThemes)
{
    for (const char* theme : { "light", "dark" }) {
        ProgressPage page(theme);
        ASSERT_NE(page.panel, nullptr) << "the UI file's progress page is a CloudProgressPanel";
        ASSERT_NE(page.panel->message, nullptr);
        ASSERT_NE(page.panel->progress, nullptr);
        page.panel->setTextMessage("Synchronization");
        EXPECT_EQ(page.panel->message->getText(), "Synchronising your library…");
        page.panel->setProgress(0.4f);
        page.ui.frames(4);
        EXPECT_TRUE(page.ui.save(*page.window, "cloudui_progress", "progress"));
    }
}

TEST(CloudUiProgress, aKeyMissingFromTheTableShowsAsItself)
{
    ProgressPage page;
    ASSERT_NE(page.panel, nullptr);
    page.panel->setTextMessage("SigningIn");
    EXPECT_EQ(page.panel->message->getText(), "Signing in…");
    // Set after a known key on purpose: a failed lookup that left the label alone would still read
    // "Signing in…" and be caught.
    page.panel->setTextMessage("noSuchMessageKey");
    EXPECT_EQ(page.panel->message->getText(), "noSuchMessageKey");
}

TEST(CloudUiProgress, theBarIsDeterminateOnlyForAKnownFraction)
{
    ProgressPage page;
    ASSERT_NE(page.panel, nullptr);
    EXPECT_TRUE(page.panel->progress->isIndeterminate()) << "signing in has no known length";
    page.panel->setProgress(0.5f);
    EXPECT_FALSE(page.panel->progress->isIndeterminate());
    EXPECT_FLOAT_EQ(page.panel->progress->getValue(), 0.5f);
    page.panel->setProgress(3.0f);
    EXPECT_FLOAT_EQ(page.panel->progress->getValue(), 1.0f);
    // Values above 1 are clamped, but a negative one is not raised to 0: it means "unknown" and
    // turns the bar back to indeterminate.
    page.panel->setProgress(-1.0f);
    EXPECT_TRUE(page.panel->progress->isIndeterminate());
}

TEST(CloudUiProgress, cancelIsReportedAtThePanelOnly)
{
    ProgressPage page;
    ASSERT_NE(page.panel, nullptr);
    auto cancel = page.panel->findWidgetByName("cancelButton");
    ASSERT_NE(cancel, nullptr);
    panelstest::clickAt(page.ui.engine, *page.window, panelstest::midX(*cancel), panelstest::midY(*cancel));
    EXPECT_EQ(page.actions, 1);
    EXPECT_EQ(page.bubbled, 0) << "the action does not bubble";
    // Wiring again keeps one listener.
    page.panel->init(nullptr);
    panelstest::clickAt(page.ui.engine, *page.window, panelstest::midX(*cancel), panelstest::midY(*cancel));
    // One more press takes the count from 1 to 2; a second listener on the button would have made
    // it 3.
    EXPECT_EQ(page.actions, 2);
}

TEST(CloudUiProgress, aDownloadReportGivesTheFractionDone)
{
    CloudRootEntry root;
    auto userFile = clouduitest::makeFile(&root, 1, "Box.y3d", "300");
    auto storeDesign = clouduitest::makeEntry(&root, "12345", "Store design.trazio");
    storeDesign->SetVariable("file_size", "300");
    auto unsized = clouduitest::makeFile(&root, 2, "Unsized.y3d", nullptr);
    auto garbled = clouduitest::makeFile(&root, 3, "Garbled.y3d", "big");
    struct Case {
        const char* what;
        CloudEntry* entry;
        uint64_t now;
        uint64_t total;
        bool told;
        float fraction;
        // The size left in the caller's variable, which stays 0 when a reported total is used or
        // no fraction can be told.
        long long expected;
    };
    const Case cases[] = {
        // A user file travels encoded, four bytes for three: 200 of 300 is half of 400.
        { "user file", userFile.get(), 200, 0, true, 0.5f, 300 },
        { "store design", storeDesign.get(), 150, 0, true, 0.5f, 300 },
        { "reported total", unsized.get(), 250, 1000, true, 0.25f, 0 },
        { "more than the total", userFile.get(), 900, 0, true, 1.0f, 300 },
        { "nothing done yet", userFile.get(), 0, 0, false, 0.0f, 0 },
        { "no size and no total", unsized.get(), 100, 0, false, 0.0f, 0 },
        { "a size that does not parse", garbled.get(), 100, 0, false, 0.0f, 0 },
    };
    for (const Case& c : cases) {
        // Starts at 0 for each row, so the size has to be read from that row's entry and nothing
        // carries over from the row before.
        long long expected = 0;
        float fraction = -1.0f;
        EXPECT_EQ(CloudProgressPanel::transferFraction(*c.entry, c.now, c.total, expected, fraction), c.told) << c.what;
        // The fraction counts only when the function returns true; the size above is compared in
        // either case.
        if (c.told) {
            EXPECT_FLOAT_EQ(fraction, c.fraction) << c.what;
        }
        EXPECT_EQ(expected, c.expected) << c.what;
    }
    // The expected size is read once and kept by the caller.
    long long expected = 600;
    float fraction = 0.0f;
    // The entry says 300, yet the 600 passed in wins: encoded it is 800, and 200 of 800 is 0.25.
    // Reading the entry again would give 0.5.
    ASSERT_TRUE(CloudProgressPanel::transferFraction(*userFile, 200, 0, expected, fraction));
    EXPECT_FLOAT_EQ(fraction, 0.25f);
}
