// A second window on the same home: the account's library is held by the first one (here a
// forked copy of this program), so the second shows it as it was saved, says why, and neither
// signs in nor writes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "cloud/CloudLibrary.h"
#include "cloudui/CloudSaveDialog.h"
#include "graphics/AlertSink.h"
#include "sui/TextLabel.h"
#include "tests/cloud/CloudStandin.h"
#include "sui/TextField.h"
#include "tests/cloudui/CloudUiWindow.h"

namespace {

using clouduitest::CloudUiWindow;

constexpr const char* kOpenElsewhereEmail = "maker@example.org";
constexpr const char* kOpenElsewherePassword = "cut-and-print-42";

class SilentCloudMan : public ICloudMan {};

// The first window's hold on the library: a child that saved the account and keeps it open
// until released.
class FirstWindow {
public:
    // With `named`, the account is in "ident" as well; without, only its library is saved (a
    // first run that signed in has not written "ident" yet).
    void open(const std::string& shared, bool named = true)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            SilentCloudMan man;
            Cloud cloud { filesystem::path(shared), man };
            auto library = cloud.AddLibrary(kOpenElsewhereEmail, 1);
            auto* designs = static_cast<CloudFolderEntry*>(
                library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY)).get());
            library->index.Add(designs->CreateFolderChildEntry("Boxes"));
            library->SetPassword(kOpenElsewherePassword);
            library->SetSignedInOnce();
            const char saved = library->Save(false) && (!named || cloud.Save(false)) ? 'y' : 'n';
            if (::write(ready[1], &saved, 1) != 1)
                ::_exit(1);
            char byte;
            while (::read(release[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char saved = 'n';
        held = ::read(ready[0], &saved, 1) == 1 && saved == 'y';
        ::close(ready[0]);
    }
    ~FirstWindow()
    {
        if (pid <= 0)
            return;
        ::close(release[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    bool held { false };

private:
    pid_t pid { -1 };
    int release[2] { -1, -1 };
};

TEST(cloudui_openelsewhere, aLibraryHeldByAnotherWindowIsShownAsSavedAndSaysSo)
{
    for (const std::string theme : { "light", "dark" }) {
        FirstWindow first;
        CloudUiWindow window([&](Cloud& cloud) {
            cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret);
            std::string shared = cloud.GetCloudFolder().str('/');
            shared.resize(shared.size() - std::string("/cloud").size());
            first.open(shared);
            // The start reads "ident", as the application's does.
            cloud.Load();
        }, theme);
        ASSERT_TRUE(first.held) << theme;
        auto library = window.cloud->FindLibraryByEmail(kOpenElsewhereEmail);
        ASSERT_TRUE(library) << theme;
        ASSERT_TRUE(library->IsOpenElsewhere()) << theme;
        EXPECT_TRUE(library->IsSignedInOnce()) << theme << ": read as the first window saved it";
        ASSERT_TRUE(window.turnUntil([&] { return window.explorer().libraryPageShown(); })) << theme;
        EXPECT_EQ(window.library().getStatus(), CloudLibraryPanel::Warning) << theme;
        auto* page = dynamic_cast<sui::Container*>(window.library().status->getCurrentPage().get());
        ASSERT_TRUE(page) << theme;
        auto* words = dynamic_cast<sui::TextLabel*>(page->findWidgetByName("statusText").get());
        ASSERT_TRUE(words) << theme;
        EXPECT_NE(words->getText().find("open in another window"), std::string::npos) << words->getText();
        EXPECT_EQ(library->GetCurrentState(), &CloudLibraryStates::disconnected) << theme << ": no sign-in";
        EXPECT_TRUE(window.save(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                                "open-elsewhere-" + theme + ".png"));
    }
}

// The account is not named in "ident" yet, so the second window starts with the sign-in form; a
// sign-in there shows the library as saved, read-only, rather than the form again.
TEST(cloudui_openelsewhere, aSignInToALibraryHeldElsewhereShowsItAsSaved)
{
    FirstWindow first;
    CloudUiWindow window([&](Cloud& cloud) {
        cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret);
        std::string shared = cloud.GetCloudFolder().str('/');
        shared.resize(shared.size() - std::string("/cloud").size());
        first.open(shared, false);
        cloud.Load();
    });
    ASSERT_TRUE(first.held);
    EXPECT_FALSE(window.cloud->FindLibraryByEmail(kOpenElsewhereEmail)) << "not named in ident";
    window.frames(2);
    EXPECT_FALSE(window.explorer().libraryPageShown());
    window.type(*window.formChild<sui::TextField>("email"), kOpenElsewhereEmail);
    window.type(*window.formChild<sui::TextField>("password"), kOpenElsewherePassword);
    window.click(*window.formChild<sui::Widget>("signInButton"));
    ASSERT_TRUE(window.turnUntil([&] { return window.explorer().libraryPageShown(); }));
    auto library = window.cloud->FindLibraryByEmail(kOpenElsewhereEmail);
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->IsOpenElsewhere());
    EXPECT_EQ(library->GetCurrentState(), &CloudLibraryStates::disconnected) << "no sign-in";
    EXPECT_EQ(window.library().getStatus(), CloudLibraryPanel::Warning);
    auto boxes = library->index.GetChildEntryByName(
        library->index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_LIBRARY)), "Boxes");
    EXPECT_TRUE(boxes) << "the library as the first window saved it";
    EXPECT_TRUE(window.save(::testing::UnitTest::GetInstance()->current_test_info()->name(), "signed-in-elsewhere.png"));
}

// File > Save to library in the second window: the library there takes nothing, so the window
// stays closed and a message says why, rather than nothing happening at all.
TEST(cloudui_openelsewhere, saveToLibrarySaysTheLibraryIsOpenInAnotherWindow)
{
    FirstWindow first;
    CloudUiWindow window([&](Cloud& cloud) {
        cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret);
        std::string shared = cloud.GetCloudFolder().str('/');
        shared.resize(shared.size() - std::string("/cloud").size());
        first.open(shared);
        cloud.Load();
    });
    ASSERT_TRUE(first.held);
    ASSERT_TRUE(window.turnUntil([&] { return window.explorer().libraryPageShown(); }));
    gfx::AlertSink::takeRecords();
    window.screen->showSaveToCloudDialog(false);
    auto* dialog = window.widget<CloudSaveDialog>("cloudSaveDialog");
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->IsOpen());
    const auto said = gfx::AlertSink::takeRecords();
    ASSERT_EQ(said.size(), 1u) << "nothing said why";
    EXPECT_EQ(said[0].title, "Save to library");
    EXPECT_NE(said[0].message.find("open in another window"), std::string::npos) << said[0].message;
}

}  // namespace
