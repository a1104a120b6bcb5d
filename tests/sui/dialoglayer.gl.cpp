// Shares of a window that is as large as its content: a dialog layer laid over such a window, and
// any other child measured as a share of it, take their share of the size the content gives.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/SuiFile.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

class sui_dialoglayer : public ::testing::Test {
protected:
    sui_dialoglayer() : fixture(t3dtest::fixture("sui/screen")) {}

    // Loads the content-sized window and its question; with `questionFirst` the question is put
    // up before the window is first laid out (a window opened again while its question shows).
    std::shared_ptr<Screen> openHost(bool questionFirst)
    {
        engine().lang->setLanguageUnicode("en");
        SuiFile file("dialoghost.json");
        SuiModuleCache cache;
        EXPECT_TRUE(file.load(cache, &widgets));
        auto screen = std::dynamic_pointer_cast<Screen>(widgets["host"]);
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return screen;
        if (questionFirst)
            layer = screen->addModalDialog(widgets["question"], true);
        screen->open();
        engine().addScreen(screen);
        screen->show();
        pushFocusGained(*screen);
        runUntil(fixture, [&] { return !screen->needsLayout && screen->size.y > 0; });
        if (!questionFirst)
            layer = screen->addModalDialog(widgets["question"], true);
        runUntil(fixture, [&] { return !screen->needsLayout; });
        runFor(fixture, 70);  // one drawn frame
        return screen;
    }

    EngineFixture fixture;
    WidgetsMap widgets;
    std::shared_ptr<Container> layer;
};

TEST_F(sui_dialoglayer, aDialogLayerCoversAWindowSizedByItsContent)
{
    for (bool questionFirst : { false, true }) {
        SCOPED_TRACE(questionFirst ? "question before the first layout" : "question over a laid-out window");
        auto host = openHost(questionFirst);
        ASSERT_TRUE(host && layer);
        // 8 + 40 + 8 + 120 + 8: the header, the body with its top margin, and the paddings; the
        // layer takes no space of its own.
        EXPECT_FLOAT_EQ(host->size.y, 184.0f);
        EXPECT_FLOAT_EQ(host->size.x, 300.0f);

        // The layer covers the whole window, padding included, and its question is in the middle.
        EXPECT_FLOAT_EQ(layer->pos.x, 0.0f);
        EXPECT_FLOAT_EQ(layer->pos.y, 0.0f);
        EXPECT_FLOAT_EQ(layer->size.x, host->size.x);
        EXPECT_FLOAT_EQ(layer->size.y, host->size.y);
        auto question = widgets["question"];
        EXPECT_FLOAT_EQ(question->size.y, 90.0f);
        EXPECT_FLOAT_EQ(question->pos.x, std::floor((host->size.x - 200.0f) / 2));
        EXPECT_FLOAT_EQ(question->pos.y, std::floor((host->size.y - 90.0f) / 2));

        const std::string name = questionFirst ? "question_before_first_layout.png" : "question_over_window.png";
        ASSERT_TRUE(screenshot(*host, outputDir("sui_dialoglayer") + "/" + name));
        // The question's white in the middle; the dim over the window's corner, padding included.
        const uint32_t middle = pixelAt(*host, static_cast<int>(host->size.x / 2), static_cast<int>(host->size.y / 2));
        EXPECT_EQ(middle & 0xFFFFFFu, 0xFFFFFFu) << std::hex << middle;
        const uint32_t corner = pixelAt(*host, 2, 2);
        EXPECT_LT(corner & 0xFFu, 0x80u) << std::hex << corner;
        host->close();
        engine().removeScreen(host);
        widgets.clear();
    }
}

}  // namespace
