// The library page in the user's language and the user's own library, in the real main window
// against the loopback stand-in of the cloud services: a new language re-captions the page's
// folders, orders the special folders by their new names and re-translates the crumbs and the
// sync line; the user's library reads as theirs, apart from the maker's store, in every language
// of the translation file (the page in each is saved); and the save-to-library window opens where
// a design can be saved, never at the top.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloudui/CloudDataView.h"
#include "cloudui/CloudSaveDialog.h"
#include "sui/Breadcrumbs.h"
#include "sui/Lang.h"
#include "sui/TextField.h"
#include "tests/app/BoxObj.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"
#include "tests/cloudui/StandinRoad.h"

namespace {

using clouduitest::CloudUiWindow;

using clouduitest::kEmail;
using clouduitest::kPassword;

// The special folders of the library's top, with a second language whose names order them
// differently from English.
constexpr const char* kTable =
    "key\ten\tde\n"
    "vLibraryRoot\tAll designs\tAlle Designs\n"
    "LastSyncedTime\tLast synchronised %1\tZuletzt synchronisiert: %1\n"
    "CLOUD_ID_FONTS\tFonts\tSchriften\n"
    "CLOUD_ID_PATTERNS\tPatterns\tMuster\n"
    "CLOUD_ID_LIBRARY\tMy designs\tMeine Designs\n"
    "CLOUD_ID_RECENT_DOWNLOADS\tRecent downloads\tLetzte Downloads\n"
    "CLOUD_ID_RECYCLE_BIN\tRecycle bin\tPapierkorb\n"
    "CLOUD_ID_3D\t3D\t3D\n"
    "explorer.bytes\t%1\u00a0bytes\t%1\u00a0Byte\n"
    "explorer.gigabytes\t%1\u00a0GB\t%1\u00a0GB\n";

class LibraryLanguage : public clouduitest::StandinRoad {
protected:
    void SetUp() override
    {
        StandinRoad::SetUp();
        if (!setUpDone())
            return;
        ASSERT_TRUE(signIn());
        ASSERT_TRUE(window->turnUntil([&] { return page().getLibrary()->lastSyncTime != 0; }));
    }
    void TearDown() override
    {
        // The next test's window starts on the application's own table.
        sui::engine().lang = std::make_unique<Lang>(sui::testkit::resourcesDir() + "/langfile.txt", "en");
    }

    CloudLibraryPanel& page() const { return window->library(); }

    // The captions of the listed items, in order.
    std::vector<std::string> captions() const
    {
        std::vector<std::string> texts;
        CloudDataView* view = page().dataView;
        for (size_t i = 0; view && i < page().listedEntries().size(); ++i) {
            auto* item = dynamic_cast<sui::Container*>(view->getChildAt(int(i)).get());
            auto* caption = item ? dynamic_cast<sui::TextLabel*>(item->findWidgetByName("caption").get()) : nullptr;
            texts.push_back(caption ? caption->getText() : "(none)");
        }
        return texts;
    }

    // The shown names of the listed special folders, in order.
    std::vector<std::string> specialNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : page().listedEntries())
            if (entry->GetType() == SpecialFolder)
                names.push_back(CloudDataView::getSpecialFolderDisplayName(entry->GetName()));
        return names;
    }

    std::vector<std::string> crumbTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& crumb : page().crumbs->children)
            if (auto* label = dynamic_cast<sui::TextLabel*>(crumb.get()); label && crumb->userData != nullptr)
                texts.push_back(label->getText());
        return texts;
    }

    std::string rootCrumb() const
    {
        auto* label = dynamic_cast<sui::TextLabel*>(page().crumbs->root().get());
        return label ? label->getText() : "(none)";
    }

};

TEST_F(LibraryLanguage, aNewLanguageRecaptionsAndReordersThePageAndItsCrumbsAndSyncLine)
{
    t3dtest::TempDir dir;
    sui::engine().lang = std::make_unique<Lang>(dir.write("langfile.txt", kTable), "en");
    window->screen->changeLanguage("en");
    // A library of 1 GB holding 358 bytes.
    page().getLibrary()->totalSpaceAllowedBytes = 1024ull * 1024 * 1024;
    page().getLibrary()->totalSpaceUsedBytes = 358;
    page().resetFolder(false);
    page().changeFolder(page().getLibrary()->index.GetRoot());
    window->frames(4);
    ASSERT_TRUE(page().usageText);
    EXPECT_EQ(page().usageText->getText(), "358\u00a0bytes / 1.0\u00a0GB");

    const std::vector<std::string> english = specialNames();
    ASSERT_GE(english.size(), 3u);
    EXPECT_TRUE(std::is_sorted(english.begin(), english.end())) << "the special folders go by their shown names";
    EXPECT_NE(std::find(english.begin(), english.end(), "My designs"), english.end());

    // A special folder opened, so that its crumb shows.
    std::shared_ptr<CloudEntry> bin = page().getLibrary()->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_RECYCLE_BIN));
    ASSERT_TRUE(bin);
    page().enterFolder(bin);
    window->frames(2);
    EXPECT_EQ(crumbTexts(), std::vector<std::string> { "Recycle bin" });
    page().goBack();
    window->frames(2);

    for (const char* code : { "de", "en", "de" }) {
        SCOPED_TRACE(code);
        window->screen->changeLanguage(code);
        window->frames(4);
        const Lang& lang = *sui::engine().lang;
        const std::vector<std::string> names = specialNames();
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << "ordered by the names in the new language";
        // Every caption of a special folder is its name in the language (with its count).
        const std::vector<std::string> shown = captions();
        for (size_t i = 0; i < page().listedEntries().size(); ++i) {
            const auto& entry = page().listedEntries()[i];
            if (entry->GetType() == SpecialFolder) {
                EXPECT_EQ(shown[i].rfind(lang.key(entry->GetName()), 0), 0u) << shown[i];
            }
        }
        EXPECT_EQ(rootCrumb(), lang.key("vLibraryRoot"));
        ASSERT_TRUE(page().lastSyncTime);
        EXPECT_EQ(page().lastSyncTime->getText().rfind(lang.key("LastSyncedTime").substr(0, 10), 0), 0u)
            << page().lastSyncTime->getText();
        // The crumb ahead, kept for going forward again, reads in the language too.
        EXPECT_EQ(crumbTexts(), std::vector<std::string> { lang.key("CLOUD_ID_RECYCLE_BIN") });
        // So does the storage line, with the language's decimal mark.
        EXPECT_EQ(page().usageText->getText(),
            std::string(code) == "de" ? "358\u00a0Byte / 1,0\u00a0GB" : "358\u00a0bytes / 1.0\u00a0GB");
    }
    EXPECT_NE(specialNames(), english) << "German orders the special folders differently";
    EXPECT_TRUE(window->save("cloudui_librarylanguage", "page_de.png"));
    window->screen->changeLanguage("en");
}

TEST_F(LibraryLanguage, theUsersLibraryIsNotTheStoreAndTheSaveWindowOpensWhereDesignsGo)
{
    // In the application's own table the user's library and the maker's store never share words.
    const Lang& lang = *sui::engine().lang;
    for (const std::string& code : lang.getLanguages()) {
        SCOPED_TRACE(code);
        const Lang table(sui::testkit::resourcesDir() + "/langfile.txt", code);
        EXPECT_NE(table.key("CLOUD_ID_LIBRARY"), table.key("menu_Show3DStore"));
    }

    // The library page in every language of the table, for judging long captions:
    // test-output/cloudui_librarylanguage/page_<code>.png.
    page().changeFolder(page().getLibrary()->index.GetRoot());
    for (const std::string& code : std::vector<std::string>(lang.getLanguages())) {
        window->screen->changeLanguage(code.c_str());
        EXPECT_TRUE(window->save("cloudui_librarylanguage", "page_" + code + ".png")) << code;
    }
    window->screen->changeLanguage("en");

    // A box to save.
    t3dtest::TempDir dir;
    const std::string obj = dir.write("box.obj", apptest::boxObj(20.0f));
    ASSERT_TRUE(window->screen->importFile(obj, "box.obj", 8));
    // The page shows the top, which takes no designs: the save window opens in the user's library.
    page().changeFolder(page().getLibrary()->index.GetRoot());
    window->screen->showSaveToCloudDialog(false);
    auto* dialog = window->widget<CloudSaveDialog>("cloudSaveDialog");
    ASSERT_TRUE(dialog && dialog->IsOpen());
    ASSERT_TRUE(dialog->dialogLibraryPanel->currentFolder);
    EXPECT_EQ(dialog->dialogLibraryPanel->currentFolder->GetId(), std::string(CLOUD_ID_LIBRARY));
    EXPECT_TRUE(dialog->dialogLibraryPanel->isCurrentFolderWritable(true, nullptr));
    window->frames(4);
    const std::string shots = sui::testkit::outputDir("cloudui_librarylanguage");
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(sui::testkit::screenshot(*dialog, shots + "/save_window.png"));

    // Saved into a folder of the library: the next save window opens there again.
    std::shared_ptr<CloudEntry> designs;
    for (const auto& entry : dialog->dialogLibraryPanel->listedEntries())
        if (entry->GetId() == CLOUD_ID_3D)
            designs = entry;
    ASSERT_TRUE(designs) << "the library holds its 3D folder";
    dialog->dialogLibraryPanel->enterFolder(designs);
    dialog->fileNameField->setText("bracelet");
    sui::Event ok(sui::EventCode::Action);
    window->widget("cloudSaveDialogOkButton")->dispatch(ok, sui::Event::AtTarget);
    EXPECT_FALSE(dialog->IsOpen());
    window->frames(2);
    window->screen->showSaveToCloudDialog(false);
    ASSERT_TRUE(dialog->IsOpen());
    EXPECT_EQ(dialog->dialogLibraryPanel->currentFolder->GetId(), designs->GetId());
    dialog->close();
    window->frames(2);
}

}  // namespace
