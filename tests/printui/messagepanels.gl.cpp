// The print panel's messages (a failed or unfinished slice, a stopped print, a lost printer): each
// must leave a dialog on the screen that shows its title and text and waits for its OK, whatever
// state the panel of the main UI file is in. A message that could not be drawn once left the
// window dimmed and deaf to every key and click.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/AlertSink.h"
#include "graphics/SDLwindow.h"
#include "panels/AlertDialog.h"
#include "printui/PrintPanelPrinterActions.h"
#include "sui/TextLabel.h"
#include "tests/printui/MainScreenKit.h"

namespace {

struct Shown {
    std::string title;
    std::string message;
    bool drawn { false };
    int answer { -2 };
};

class MessagePanelsTest : public ::testing::Test {
protected:
    MessagePanelsTest()
    {
        PrintPanelPrinterActions::Hooks hooks;
        hooks.screen = kit.design.get();
        actions.wire(hooks);
        kit.show();
        gfx::AlertSink::setScripted(false);
        gfx::AlertSink::reset();
        gfx::AlertSink::setPresentHeadless(true);
        gfx::AlertSink::setPresenter([this](const gfx::AlertRequest& request) {
            shown.push_back({ request.title, request.message });
            return AlertDialog::present(request);
        });
    }
    ~MessagePanelsTest() override
    {
        gfx::AlertSink::setPresenter({});
        gfx::AlertSink::setPresentHeadless(false);
    }

    printuitest::MainScreenKit kit;
    PrintPanelPrinterActions actions;
    std::vector<Shown> shown;
};

TEST_F(MessagePanelsTest, everyMessageIsDrawnWithItsTextsAndAnsweredByEnter)
{
    struct Case {
        const char* panel;
        const char* title;
    };
    const Case cases[] = {
        { "slicingFailedDialog", "The print could not be prepared" },
        { "modelNotSlicedDialog", "Not ready to print" },
        { "stoppedPrintingDialog", nullptr },
        { "stopPrintingFailedDialog", nullptr },
        { "printerDisconnectedDialog", nullptr },
        { "noSuchMessagePanel", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        shown.clear();
        bool looked = false;
        int turns = 0;
        const int step = sui::engine().addTurnStep([&] {
            kit.fixture.clock.advance(17);
            AlertDialog* dialog = AlertDialog::current();
            if (!dialog || looked || ++turns < 3)
                return;
            looked = true;
            sui::Screen& host = *dialog->hostScreen();
            const std::string folder = sui::testkit::outputDir("printui_messagepanels");
            std::filesystem::create_directories(folder);
            EXPECT_TRUE(sui::testkit::screenshot(host, folder + "/" + c.panel + ".png"));
            // The dialog's panel is on the screen, with its message and its OK in view.
            const sui::Container& panel = *dialog->panel();
            EXPECT_TRUE(panel.isReallyVisible());
            for (sui::Widget* b : dialog->buttonsLeftToRight()) {
                if (b->visibility != sui::Visible)
                    continue;
                EXPECT_TRUE(b->isReallyVisible());
                EXPECT_GE(b->screenPos.y, 0.0f);
                EXPECT_LE(b->screenPos.y + b->size.y, float(host.getWindow()->getHeight()));
            }
            sui::testkit::pushKey(host, SDLK_RETURN);
        });
        actions.showMessagePanel(c.panel, "");
        sui::engine().removeTurnStep(step);
        EXPECT_TRUE(looked) << "no dialog was drawn";
        ASSERT_EQ(shown.size(), 1u);
        if (c.title) {
            EXPECT_EQ(shown[0].title, c.title);
        }
        EXPECT_FALSE(shown[0].message.empty());
        EXPECT_EQ(AlertDialog::current(), nullptr) << "Enter answered it";
        EXPECT_EQ(sui::engine().modalDepth(), 0);
    }
}

TEST_F(MessagePanelsTest, theFailureReasonFollowsTheText)
{
    gfx::ScopedAlertScript script;
    actions.showMessagePanel("slicingFailedDialog", "The slice leaves the bed.");
    const auto records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message,
              "The model could not be turned into printer instructions. Check that it fits the bed and try again.\n\n"
              "The slice leaves the bed.");
    EXPECT_EQ(records[0].kind, gfx::AlertKind::Error);
}

}  // namespace
