// The fonts of the signed-in account's cloud library reach the text tool: a pass over the
// library's fonts folder puts the faces of a font pack and of a single font file into the main
// screen's user-font list, hands the list to the tool bar's font list, and the font provider
// opens the files in the cloud cache.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <thread>
#include <vector>

#include "app/DesignScreen.h"
#include "app/IDynamicToolbar.h"
#include "app/Y3DCloudMan.h"
#include "app/Y3DSettings.h"
#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudTaskQueue.h"
#include "cloud/DownloadFontsCloudTaskGroup.h"
#include "core/FontFileRef.h"
#include "tests/cloud/FontFixtures.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The tool bar's font list as the main screen fills it.
class FontListToolbar : public IDynamicToolbar {
public:
    void Update(bool) override {}
    void updateSoon() override {}
    void setUnits(const std::string&) override {}
    void updateFontListWithUserFonts(std::list<FontFileRef>& userFonts) override
    {
        names.clear();
        for (const FontFileRef& font : userFonts)
            names.push_back(font.name);
        ++refreshes;
    }
    void updateSelectedFont() override {}
    float sliderValue(const std::string&) override { return 0; }
    void setSliderValue(const std::string&, float) override {}

    std::vector<std::string> names;
    int refreshes { 0 };
};

bool isFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

TEST(app_cloud_fonts, downloadedFontsAppearInTheTextToolsFontList)
{
    t3dtest::IsolatedHome home;
    const std::string shared = home.home() + "/shared";
    std::filesystem::create_directories(shared);
    Y3DSettings settings { filesystem::path(shared) };
    Y3DCloudMan cloudMan;
    Cloud cloud(filesystem::path(shared), cloudMan);
    auto screen = std::make_unique<DesignScreen>(cloud, settings);
    FontListToolbar toolbar;
    screen->dynamicToolbarPart = &toolbar;

    // The library's fonts folder: a pack of two faces and a single font, both downloaded.
    auto library = std::make_shared<CloudLibrary>(cloud, "fonts@example.com", false);
    library->index.AddSpecialFolders();
    auto fontsFolder = std::dynamic_pointer_cast<CloudFolderEntry>(
        library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_FONTS)));
    ASSERT_TRUE(fontsFolder);
    ASSERT_TRUE(library->index.Add(fontsFolder->CreateChildEntry("77", "Foo.font.zip")));
    ASSERT_TRUE(library->index.Add(fontsFolder->CreateChildEntry("78", "Curly.ttf")));
    const std::string cache = cloud.GetCloudFolder().str('/') + "/cache/";
    writeZip(cache + "77", { { "ttf/Regular.ttf", renamedFont("Foo", "Regular") },
                             { "ttf/Bold.otf", renamedFont("Foo", "Bold") } });
    std::ofstream(cache + "78", std::ios::binary) << renamedFont("Curly Script", "Regular");

    auto group = std::make_shared<DownloadFontsCloudTaskGroup>(*library, *screen, screen->cloudFontsDirectory,
                                                               screen->fontsInstallation);
    group->Prepare();
    cloud.AddTaskGroup(group);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (group->running && std::chrono::steady_clock::now() < deadline) {
        cloud.ProcessEvents();
        std::this_thread::yield();
    }
    ASSERT_FALSE(group->running);

    EXPECT_EQ(toolbar.names, (std::vector<std::string> { "Curly Script", "Foo", "Foo Bold" }));
    EXPECT_EQ(toolbar.refreshes, 1) << "the first pass refreshes the tool bar once, at its end";
    EXPECT_EQ(screen->findFontFile("Foo Bold").path, "fonts/77/ttf/Bold.otf");
    for (const char* face : { "Foo", "Foo Bold", "Curly Script" }) {
        const std::string path = screen->getFontPath(face, "");
        EXPECT_TRUE(isFile(path)) << face << " opens " << path;
    }
    EXPECT_EQ(screen->getFontPath("Curly Script", ""), cache + "78");
    group.reset();
    screen->dynamicToolbarPart = nullptr;
}

}  // namespace
