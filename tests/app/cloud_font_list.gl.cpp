// The fonts of the account's cloud library in the real main window: a pass over the library's
// fonts folder unpacks a font pack, its faces join the text tool's font list as user fonts, and
// a 3D text made in one of them is shaped from the unpacked file. The bar showing the cloud font
// is saved as test-output/app/cloud_font_list.png.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "cloud/CloudLibrary.h"
#include "cloud/CloudTaskQueue.h"
#include "cloud/DownloadFontsCloudTaskGroup.h"
#include "panels/DynamicToolbar.h"
#include "panels/FontName.h"
#include "sui/DropDown.h"
#include "sui/SelectionList.h"
#include "tests/cloud/FontFixtures.h"
#include "tests/panels/MainWindowFixture.h"

namespace {

TEST(app_cloud_font_list, aDownloadedPacksFacesAreOfferedToTheTextTool)
{
    panelstest::MainWindow w;
    auto* bar = w.widget<DynamicToolbar>("dynamicToolbar");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->fontDropDown, nullptr);
    auto* list = dynamic_cast<sui::FontNameList*>(bar->fontDropDown->popupList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->findWidgetByName("Cloudy Hand"), nullptr);

    // The signed-in library's fonts folder holds a downloaded pack.
    Cloud& cloud = *w.cloud;
    auto library = std::make_shared<CloudLibrary>(cloud, "fonts@example.com", false);
    library->index.AddSpecialFolders();
    auto fontsFolder = std::dynamic_pointer_cast<CloudFolderEntry>(
        library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_FONTS)));
    ASSERT_TRUE(fontsFolder);
    ASSERT_TRUE(library->index.Add(fontsFolder->CreateChildEntry("77", "Cloudy.font.zip")));
    writeZip(cloud.GetCloudFolder().str('/') + "/cache/77",
             { { "ttf/Regular.ttf", renamedFont("Cloudy Hand", "Regular") },
               { "ttf/Bold.ttf", renamedFont("Cloudy Hand", "Bold") } });

    auto group = std::make_shared<DownloadFontsCloudTaskGroup>(*library, *w.screen, w.screen->cloudFontsDirectory,
                                                               w.screen->fontsInstallation);
    group->Prepare();
    cloud.AddTaskGroup(group);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (group->running && std::chrono::steady_clock::now() < deadline) {
        cloud.ProcessEvents();
        w.frames(1);
    }
    ASSERT_FALSE(group->running);

    // Both faces are in the tool's list, as user fonts (the main screen provides their files).
    for (const char* face : { "Cloudy Hand", "Cloudy Hand Bold" }) {
        auto item = list->findWidgetByName(face);
        ASSERT_NE(item, nullptr) << face;
        EXPECT_EQ(item->userData, w.screen.get()) << face;
    }
    EXPECT_EQ(w.screen->getFontPath("Cloudy Hand Bold", ""),
              cloud.GetCloudFolder().str('/') + "/cache/fonts/77/ttf/Bold.ttf");

    // A text in the cloud face takes it, and the bar shows it.
    w.scene().useEngineFont = false;
    w.scene().textFont = w.screen->findFontFile("Cloudy Hand Bold");
    EXPECT_EQ(w.scene().textFont.path, "fonts/77/ttf/Bold.ttf");
    const size_t before = w.scene().models.models.size();
    w.scene().createText3D("Ab", 0, nullptr);
    ASSERT_EQ(w.scene().models.models.size(), before + 1);
    EXPECT_EQ(w.scene().models.models.back().text.font, "Cloudy Hand Bold");
    bar->Update(true);
    w.frames(3);
    auto selected = bar->fontDropDown->GetSelectedItem();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->name, "Cloudy Hand Bold");
    EXPECT_TRUE(w.save("app", "cloud_font_list.png"));
    group.reset();
}

}  // namespace
