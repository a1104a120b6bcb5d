// The folder picker of the save-to-library window: at the top of the library every folder shows
// whole with its caption, in icons and in the list, without scrolling; in the user's library the
// recent downloads' name shows whole on two lines. Saved in both themes as
// test-output/cloudui_savepicker/top_<view>-<theme>.png and my_designs-<theme>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cloud/CloudLibrary.h"
#include "cloudui/CloudDataView.h"
#include "cloudui/CloudSaveDialog.h"
#include "sui/Lang.h"
#include "sui/TextLabel.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"
#include "tests/cloudui/StandinRoad.h"

namespace {

using clouduitest::CloudUiWindow;

// The save window opened as the File menu opens it, over a library kept on this computer.
std::shared_ptr<sui::Screen> openSaveWindow(CloudUiWindow& window)
{
    auto held = std::dynamic_pointer_cast<sui::Screen>(window.screen->cloudSaveDialog);
    auto* dialog = dynamic_cast<CloudSaveDialog*>(held.get());
    if (!dialog)
        return nullptr;
    held->visibility = sui::Visible;
    held->open();
    sui::engine().addScreen(held);
    dialog->onShow("Bracket", false);
    window.frames(4);
    return held;
}

// A caption drawn unshortened, its lines inside its box.
bool showsWhole(sui::TextLabel& caption)
{
    std::string text = caption.getText();
    if (caption.getShownText() != text)
        return false;
    sui::Font* font = caption.getFont();
    const CIwFVec2 unbounded(1000000.0f, 1000000.0f);
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        // Ideographic scripts break inside a word on purpose (their characters take three bytes
        // and more in UTF-8); others break at spaces only.
        const bool ideographic = std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xE2; });
        if (!ideographic && font->calculateSize(word, caption.getFontSize(), unbounded, 0).x > caption.size.x + 0.5f)
            return false;
    }
    return font->calculateSize(text, caption.getFontSize(), CIwFVec2(caption.size.x, 1000000.0f), 0).y <= caption.size.y + 0.5f;
}

// A window over a library of this computer whose service refuses every request: the page and the
// save window show the library's own folders.
class cloudui_savepicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = window.cloud->AddLibrary(clouduitest::kEmail, 1);
        ASSERT_TRUE(library);
        window.library().setLibrary(library);
        window.library().resetFolder(false);
    }

    CloudUiWindow window { [](Cloud& cloud) { cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret); } };
    std::shared_ptr<CloudLibrary> library;
};

// The top of the library in every language: the special folders' names show whole.
TEST_F(cloudui_savepicker, theTopFoldersShowTheirWholeNamesInEveryLanguage)
{
    std::shared_ptr<sui::Screen> shown = openSaveWindow(window);
    ASSERT_TRUE(shown);
    CloudLibraryPanel& picker = *static_cast<CloudSaveDialog*>(shown.get())->dialogLibraryPanel;
    const std::string shots = sui::testkit::outputDir("cloudui_savepicker");
    std::filesystem::create_directories(shots);
    const std::vector<std::string> languages = sui::Engine::language()->getLanguages();
    ASSERT_EQ(languages.size(), 8u);
    for (const std::string& code : languages) {
        SCOPED_TRACE(code);
        window.screen->changeLanguage(code.c_str());
        for (const char* level : { "top", "my_designs" }) {
            // The top as a person reaches it from "My designs": the back arrow, which keeps the
            // crumbs in step with the folder shown.
            if (std::string(level) == "top")
                picker.goBack();
            else
                picker.openUserLibrary();
            window.frames(6);
            ASSERT_FALSE(picker.listedEntries().empty());
            for (size_t i = 0; i < picker.listedEntries().size(); ++i) {
                auto* item = dynamic_cast<sui::Container*>(picker.dataView->getChildAt(int(i)).get());
                auto* caption = item ? dynamic_cast<sui::TextLabel*>(item->findWidgetByName("caption").get()) : nullptr;
                ASSERT_TRUE(caption);
                EXPECT_TRUE(showsWhole(*caption)) << level << ": " << caption->getText();
            }
            EXPECT_TRUE(sui::testkit::screenshot(*shown, shots + "/" + level + "_" + code + ".png"));
        }
    }
    // The library page's own grid, in the user's library.
    shown->close();
    sui::engine().removeScreen(shown);
    CloudLibraryPanel& page = window.library();
    window.explorer().showLibraryPage();
    page.openUserLibrary();
    for (const std::string& code : languages) {
        SCOPED_TRACE(code);
        window.screen->changeLanguage(code.c_str());
        window.frames(6);
        ASSERT_FALSE(page.listedEntries().empty());
        for (size_t i = 0; i < page.listedEntries().size(); ++i) {
            auto* item = dynamic_cast<sui::Container*>(page.dataView->getChildAt(int(i)).get());
            auto* caption = item ? dynamic_cast<sui::TextLabel*>(item->findWidgetByName("caption").get()) : nullptr;
            ASSERT_TRUE(caption);
            EXPECT_TRUE(showsWhole(*caption)) << "library page: " << caption->getText();
        }
    }
    EXPECT_TRUE(window.save("cloudui_savepicker", "library_page_my_designs_jp.png"));
    window.screen->changeLanguage("en");
}

TEST_F(cloudui_savepicker, everyFolderShowsWholeWithItsCaption)
{
    window.explorer().showLibraryPage();
    window.frames(4);
    const std::string shots = sui::testkit::outputDir("cloudui_savepicker");
    std::filesystem::create_directories(shots);

    for (const char* theme : { "light", "dark" }) {
        window.settings->theme = theme;
        window.screen->changeTheme();
        window.frames(4);
        std::shared_ptr<sui::Screen> shown = openSaveWindow(window);
        ASSERT_TRUE(shown);
        CloudLibraryPanel& picker = *static_cast<CloudSaveDialog*>(shown.get())->dialogLibraryPanel;
        picker.goBack();
        window.frames(4);
        for (bool list : { false, true }) {
            const std::string view = list ? "list" : "icons";
            SCOPED_TRACE(std::string(theme) + " " + view);
            picker.setViewMode(!list);
            window.frames(6);
            const std::vector<std::shared_ptr<CloudEntry>>& entries = picker.listedEntries();
            ASSERT_EQ(entries.size(), 4u) << "fonts, the user's library, patterns and the recycle bin";
            bool bin = false;
            const sui::Widget& box = *picker.dataView;
            for (size_t i = 0; i < entries.size(); ++i) {
                const std::string name = CloudDataView::getSpecialFolderDisplayName(entries[i]->GetName());
                bin = bin || entries[i]->GetId() == CLOUD_ID_RECYCLE_BIN;
                auto* item = dynamic_cast<sui::Container*>(picker.dataView->getChildAt(int(i)).get());
                ASSERT_TRUE(item) << name;
                auto* caption = dynamic_cast<sui::TextLabel*>(item->findWidgetByName("caption").get());
                ASSERT_TRUE(caption) << name;
                EXPECT_TRUE(caption->isDrawn()) << name;
                EXPECT_EQ(caption->getText(), name);
                EXPECT_TRUE(showsWhole(*caption)) << name;
                // Seen whole in the view as it opens, not below its bottom edge.
                EXPECT_GE(caption->screenPos.y, box.screenPos.y - 0.5f) << name;
                EXPECT_LE(caption->screenPos.y + caption->size.y, box.screenPos.y + box.size.y + 0.5f) << name;
                EXPECT_LE(item->screenPos.y + item->size.y, box.screenPos.y + box.size.y + 0.5f) << name;
            }
            EXPECT_TRUE(bin) << "the recycle bin is offered";
            EXPECT_TRUE(sui::testkit::screenshot(*shown, shots + "/top_" + view + "-" + theme + ".png"));
        }
        picker.setViewMode(true);

        // In the user's library, the recent downloads' name wraps onto the caption's second
        // line instead of being shortened.
        picker.openUserLibrary();
        window.frames(6);
        bool recent = false;
        for (size_t i = 0; i < picker.listedEntries().size(); ++i) {
            if (picker.listedEntries()[i]->GetId() != CLOUD_ID_RECENT_DOWNLOADS)
                continue;
            recent = true;
            auto* item = dynamic_cast<sui::Container*>(picker.dataView->getChildAt(int(i)).get());
            auto* caption = item ? dynamic_cast<sui::TextLabel*>(item->findWidgetByName("caption").get()) : nullptr;
            ASSERT_TRUE(caption);
            EXPECT_EQ(caption->getText(), "Recent downloads");
            EXPECT_TRUE(showsWhole(*caption));
        }
        EXPECT_TRUE(recent);
        EXPECT_TRUE(sui::testkit::screenshot(*shown, shots + "/my_designs-" + std::string(theme) + ".png"));
        shown->close();
        sui::engine().removeScreen(shown);
        window.frames(4);
    }
    window.settings->theme = "light";
    window.screen->changeTheme();
}

// The main window waits behind the save window, dimmed as behind every question, and is itself
// again once the save window closes, by Cancel or by its caption's close box.
TEST_F(cloudui_savepicker, theMainWindowWaitsDimmedBehindTheSaveWindow)
{
    window.explorer().showLibraryPage();
    window.frames(4);
    for (const char* theme : { "light", "dark" }) {
        for (const char* closer : { "cloudSaveDialogCancelButton", "closeButton" }) {
            SCOPED_TRACE(std::string(theme) + " " + closer);
            window.settings->theme = theme;
            window.screen->changeTheme();
            window.frames(4);
            const double undimmed = sui::testkit::meanBrightness(*window.screen);
            ASSERT_GT(undimmed, 0);
            std::shared_ptr<sui::Screen> shown = openSaveWindow(window);
            ASSERT_TRUE(shown);
            window.frames(2);
            EXPECT_NE(window.screen->findWidgetByName("saveToLibraryDimming"), nullptr);
            EXPECT_LT(sui::testkit::meanBrightness(*window.screen), undimmed * 0.8);
            EXPECT_TRUE(window.save("cloudui_savepicker", std::string("save_dims_window-") + theme + ".png"));
            std::shared_ptr<sui::Widget> button = std::string(closer) == "closeButton"
                ? static_cast<SWindow*>(shown.get())->closeButton
                : window.screen->widgets.find(closer)->second;
            ASSERT_TRUE(button);
            sui::testkit::pushMotion(*shown, CloudUiWindow::midX(*button), CloudUiWindow::midY(*button));
            window.frames(1);
            sui::testkit::click(window.engine, *shown, CloudUiWindow::midX(*button), CloudUiWindow::midY(*button));
            window.frames(4);
            EXPECT_FALSE(shown->IsOpen());
            EXPECT_EQ(window.screen->findWidgetByName("saveToLibraryDimming"), nullptr);
            EXPECT_NEAR(sui::testkit::meanBrightness(*window.screen), undimmed, undimmed * 0.05) << "closing lifts the dimming";
            sui::engine().removeScreen(shown);
        }
    }
    window.settings->theme = "light";
    window.screen->changeTheme();
}

}  // namespace
