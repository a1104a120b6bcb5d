// A font of the library opened from the library page starts a new 3D text in it: the text tool's
// dialog comes (not the one that edits the selected text, which makes nothing when no text is
// selected), and its OK makes the text in the library's face. The screen with the dialog is saved
// as test-output/cloudui_fonttext/font_text_dialog.png.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "cloud/CloudLibrary.h"
#include "cloud/DownloadFontsCloudTaskGroup.h"
#include "panels/TextEditDialog.h"
#include "sui/TextField.h"
#include "tests/cloud/FontFixtures.h"
#include "tests/cloudui/CloudUiWindow.h"

namespace {

using clouduitest::CloudUiWindow;

// Whether the widget is shown in the screen's dialog layer.
bool shownAsDialog(const sui::Widget& widget, const DesignScreen& screen)
{
    for (const sui::Widget* w = &widget; w; w = w->parent)
        if (screen.modalLayer && w == screen.modalLayer.get())
            return true;
    return false;
}

TEST(cloudui_fonttext, aLibraryFontOpenedStartsANewTextInIt)
{
    CloudUiWindow window;
    Cloud& cloud = *window.cloud;
    auto library = cloud.AddLibrary("letters@example.org", 0);
    ASSERT_TRUE(library);
    auto fontsFolder = std::dynamic_pointer_cast<CloudFolderEntry>(
        library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_FONTS)));
    ASSERT_TRUE(fontsFolder);
    std::shared_ptr<CloudEntry> pack = fontsFolder->CreateChildEntry("78", "Lantern.font.zip");
    ASSERT_TRUE(library->index.Add(pack));
    writeZip(cloud.GetCloudFolder().str('/') + "/cache/78", { { "ttf/Regular.ttf", renamedFont("Lantern Hand", "Regular") } });

    // The font pass unpacks the pack and offers its face to the text tool.
    DesignScreen& screen = *window.screen;
    auto group = std::make_shared<DownloadFontsCloudTaskGroup>(*library, screen, screen.cloudFontsDirectory,
                                                               screen.fontsInstallation);
    group->Prepare();
    cloud.AddTaskGroup(group);
    ASSERT_TRUE(window.turnUntil([&] { return !group->running; }, std::chrono::seconds(60)));

    auto toolDialog = std::dynamic_pointer_cast<TextEditDialog>(screen.widgets["textToolDialog"]);
    auto editDialog = screen.textEditDialog;
    ASSERT_TRUE(toolDialog && editDialog && toolDialog->textInput && toolDialog->okButton);
    SRscene* scene = screen.currentScene();
    ASSERT_TRUE(scene);
    const size_t before = scene->models.models.size();

    window.explorer().openCloudFile(pack, false);
    window.frames(4);
    EXPECT_TRUE(shownAsDialog(*toolDialog, screen)) << "the text tool's dialog did not come";
    EXPECT_FALSE(shownAsDialog(*editDialog, screen));
    EXPECT_TRUE(window.save("cloudui_fonttext", "font_text_dialog.png"));

    toolDialog->textInput->setText("Ab");
    sui::Event ok(sui::EventCode::Action);
    toolDialog->okButton->dispatch(ok, sui::Event::AtTarget);
    window.frames(4);
    ASSERT_EQ(scene->models.models.size(), before + 1) << "no text was made";
    EXPECT_EQ(scene->models.models.back().text.text, "Ab");
    EXPECT_EQ(scene->models.models.back().text.font, "Lantern Hand");
    EXPECT_FALSE(shownAsDialog(*toolDialog, screen));
    group.reset();
}

}  // namespace
