/*
 * Checks the window helpers and a Screen where no window exists: calls must still succeed, give
 * defined results and leave nothing open.
 */
#include <gtest/gtest.h>

#include "sui/Screen.h"
#include "sui/platform/WmUtils.h"

namespace {

TEST(sui_wmutils, keyboardLayoutsMapToLanguages)
{
    struct Case {
        const char* layout;
        const char* language;
    };
    // Layouts other than the four East Asian ones here, the empty name included, fall back to
    // "en".
    for (const Case& c : { Case { "jp", "jp" }, Case { "kr", "ko" }, Case { "cn", "chs" }, Case { "tw", "cht" },
             Case { "us", "en" }, Case { "de", "en" }, Case { "", "en" } })
        EXPECT_EQ(sui::wmutils::languageOfLayout(c.layout), c.language) << c.layout;
}

TEST(sui_wmutils, frameWithoutOutputsOrWindowIsHarmless)
{
    EXPECT_TRUE(sui::wmutils::GetWindowsFrame(nullptr, nullptr, nullptr, nullptr, nullptr));
    // Starting from -1 shows that the zeros were written by the call.
    int w = -1, h = -1;
    EXPECT_TRUE(sui::wmutils::GetWindowsFrame(nullptr, nullptr, nullptr, &w, &h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Clearing a callback that was never installed changes nothing.
    sui::wmutils::SetInputLanguageChangeCallback(nullptr, nullptr);
    sui::wmutils::KeymapChanged();
}

TEST(sui_wmutils, screenLaidOutWithoutAWindowDoesNotTouchOne)
{
    sui::Screen s;
    s.show();
    s.hide();
    s.enable(false);
    EXPECT_TRUE(s.isHidden());
    // Layout completes even on a hidden, disabled screen, and doing so must not open it.
    s.layout();
    EXPECT_TRUE(s.windowSized);
    EXPECT_FALSE(s.needsLayout);
    EXPECT_FALSE(s.IsOpen());
}

}  // namespace
