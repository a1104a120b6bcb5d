// The library side panel against the loopback stand-in of the cloud services: the sign-in form's
// checks, a sign-in that goes through the progress page to the library page, a wrong password,
// a cancelled sign-in, a sign-out that forgets the password, and an automatic sign-in at start-up
// without a connection, which still lands on the library saved on this computer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "cloud/CloudIndex.h"
#include "cloud/CloudLibrary.h"
#include "core/CloudUtils.h"
#include "cloudui/CloudProgressPanel.h"
#include "sui/PagesContainer.h"
#include "sui/TextLabel.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/cloudui/CloudUiWindow.h"
#include "tests/cloudui/StandinRoad.h"
#include "tests/support/Contrast.h"

namespace {

using clouduitest::CloudUiWindow;
namespace states = CloudLibraryStates;

using clouduitest::kEmail;
using clouduitest::kPassword;
constexpr const char* kSigninSuite = "cloudui_signin";

std::string signinEnglish(const char* key)
{
    return sui::Engine::language()->key(key);
}

std::string shownStatus(const CloudLibraryPanel& panel)
{
    return panel.status && panel.status->getCurrentPage() ? panel.status->getCurrentPage()->name : std::string();
}

// ---- the form alone ----

class SignInForm : public ::testing::Test {
protected:
    // Presses "Sign in" with the given texts; true when the panel reported the press.
    bool press(const std::string& email, const std::string& password)
    {
        window.formChild<sui::TextField>("email")->setText(email);
        window.formChild<sui::TextField>("password")->setText(password);
        window.frames(2);
        reported = 0;
        window.click(*window.formChild<sui::Widget>("signInButton"));
        return reported > 0;
    }
    void SetUp() override
    {
        // Counts the panel's action events, beside the glue's listener.
        window.login().addListener(
            sui::EventCode::Action, [](sui::Event& e) { ++*static_cast<int*>(e.data); }, &reported);
        // The network is never asked: every press of these tests is refused by the form.
        window.cloud->SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret);
    }

    CloudUiWindow window;
    int reported { 0 };
};

// The contrast of two colours as the web's accessibility guidelines measure it (1 to 21).
double contrast(const CIwColour& a, const CIwColour& b)
{
    return t3dtest::contrastRatio({ a.r, a.g, a.b }, { b.r, b.g, b.b });
}

// The placeholders of the sign-in form (its only labels) and of the properties window stay
// readable on their fields in either theme, also after a switch from the other one.
TEST_F(SignInForm, placeholdersKeepTheirContrastInBothThemes)
{
    const auto propertiesField = [&](const char* row) {
        auto* holder = window.screen->widgets.findWidget<sui::Container>(row);
        return holder ? dynamic_cast<sui::TextField*>(holder->findWidgetByName("field").get()) : nullptr;
    };
    const std::vector<std::pair<const char*, sui::TextField*>> fields = {
        { "email", window.formChild<sui::TextField>("email") },
        { "password", window.formChild<sui::TextField>("password") },
        { "artist", propertiesField("cPropArtist") },
        { "description", window.screen->widgets.findWidget<sui::TextField>("cPropDescriptionField") },
    };
    for (const char* theme : { "dark", "light", "dark" }) {
        window.settings->theme = theme;
        window.screen->changeTheme();
        window.frames(3);
        for (const auto& [name, field] : fields) {
            SCOPED_TRACE(std::string(name) + " in the " + theme + " theme");
            ASSERT_TRUE(field);
            ASSERT_FALSE(field->hintText.empty());
            EXPECT_GE(contrast(field->hintColor, field->backgroundColor), 4.5);
        }
        EXPECT_TRUE(window.save(kSigninSuite, std::string("signin_placeholders_") + theme + ".png"));
    }
}

TEST_F(SignInForm, refusesWhatCannotBeSentAndSaysWhy)
{
    struct Case {
        const char* email;
        const char* password;
        const char* error;  // empty when the press goes through
        const char* marked;
    };
    const Case cases[] = {
        { "two@at@example.org", kPassword, "msgInvalidEmailError", "email" },
        { "no-at-sign.example.org", kPassword, "msgInvalidEmailError", "email" },
        { kEmail, "", "msgFieldRequiredError", "password" },
        { "", kPassword, "msgFieldRequiredError", "email" },
        { "   ", kPassword, "msgFieldRequiredError", "email" },
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(press(c.email, c.password)) << c.email;
        EXPECT_EQ(window.login().errorText(), signinEnglish(c.error)) << c.email;
        EXPECT_TRUE(window.login().errorShown()) << c.email;
        EXPECT_EQ(window.login().markedField(), window.formChild<sui::TextField>(c.marked)) << c.email;
        // The sign-in page stays: nothing was sent.
        EXPECT_TRUE(window.explorer().loginPageShown()) << c.email;
    }
    EXPECT_TRUE(window.save(kSigninSuite, "signin_form_error.png"));
}

TEST_F(SignInForm, trimsTheAddressAndIgnoresTheHiddenRepeat)
{
    // The repeated password is collapsed on the sign-in page, so it is not required.
    EXPECT_FALSE(window.formChild<sui::Widget>("confirmPassword")->isDrawn());
    EXPECT_TRUE(press("  " + std::string(kEmail) + "  ", kPassword));
    EXPECT_EQ(window.formChild<sui::TextField>("email")->getText(), kEmail);
    // The refused connection brings the sign-in page back with its message.
    ASSERT_TRUE(window.turnUntil([&] { return window.login().errorShown(); }));
    EXPECT_EQ(window.login().errorText(), signinEnglish("msgConnectionError"));
    EXPECT_TRUE(window.explorer().loginPageShown());
}

TEST_F(SignInForm, leavingAValidFieldClearsAnEarlierError)
{
    EXPECT_FALSE(press(kEmail, ""));
    ASSERT_TRUE(window.login().errorShown());
    ASSERT_EQ(window.login().markedField(), window.formChild<sui::TextField>("password"));
    // Focus into the e-mail field and out again, to the password field.
    window.click(*window.formChild<sui::Widget>("email"));
    window.click(*window.formChild<sui::Widget>("password"));
    EXPECT_FALSE(window.login().errorShown());
    EXPECT_EQ(window.login().markedField(), nullptr);
}

TEST_F(SignInForm, aMessageWithALinkLastsUntilTheNextPageChange)
{
    CloudLoginPanel& login = window.login();
    // Showing the message is itself a page change that keeps it.
    const std::string address = "https://shop.example.invalid/cloud-library/devices";
    login.showError("Too many computers", "cloud.devicesLink", std::string(address).c_str());
    EXPECT_TRUE(login.errorShown());
    // The address is kept, not the caller's text.
    EXPECT_EQ(login.devicesLinkAddress(), address);
    EXPECT_TRUE(login.devicesLink->isDrawn());
    EXPECT_EQ(login.devicesLink->getText(), signinEnglish("cloud.devicesLink"));
    login.onPageChange();
    EXPECT_FALSE(login.errorShown());
    EXPECT_FALSE(login.devicesLink->isDrawn());
}

// A deployment names its own web sites: the form's links and the account menu's page follow.
TEST(cloudui_signin, theWebPagesFollowTheConfiguredSites)
{
    CloudUiWindow window([](Cloud& cloud) {
        CloudConfig config = cloud.GetConfig();
        config.storeUrl = "https://shop.example.invalid";
        config.webSiteUrl = "https://maker.example.invalid/";
        cloud.Configure(config);
    });
    EXPECT_EQ(window.login().webSitePage(CloudLoginPanel::kSignUpPath), "https://maker.example.invalid/account/sign-up");
    EXPECT_EQ(window.login().webSitePage(CloudLoginPanel::kForgotPasswordPath),
              "https://maker.example.invalid/account/forgot-password");
    auto library = window.cloud->AddLibrary("maker@example.org", 0);
    ASSERT_TRUE(library);
    library->token = "t0k";
    window.library().setLibrary(library);
    EXPECT_EQ(window.library().manageDevicesUrl(),
              "https://shop.example.invalid/api-sign-in/?token=t0k&redir=https%3A%2F%2Fshop.example.invalid%2Fcloud-library");
}

TEST_F(SignInForm, theSignUpLayoutAsksForTheRepeatAndALongerPassword)
{
    CloudLoginPanel& login = window.login();
    login.setPage(CloudLoginPanel::kSignUp);
    login.onPageChange();
    window.frames(2);
    window.formChild<sui::TextField>("username")->setText("Maker");
    window.formChild<sui::TextField>("email")->setText(kEmail);
    window.formChild<sui::TextField>("password")->setText("12345");
    window.formChild<sui::TextField>("confirmPassword")->setText("12345");
    window.frames(2);
    EXPECT_FALSE(login.validation(nullptr));
    EXPECT_EQ(login.errorText(), signinEnglish("msgPasswordTooShortError"));
    window.formChild<sui::TextField>("password")->setText("123456");
    EXPECT_TRUE(login.validation(window.formChild<sui::TextField>("password")));
    EXPECT_FALSE(login.validation(nullptr));
    EXPECT_EQ(login.errorText(), signinEnglish("msgPasswordDoesNotMatchError"));
    EXPECT_EQ(login.markedField(), window.formChild<sui::TextField>("confirmPassword"));
    window.formChild<sui::TextField>("confirmPassword")->setText("123456");
    EXPECT_TRUE(login.validation(nullptr));
}

TEST_F(SignInForm, theChevronClosesAndOpensThePanelAndTheChoiceIsKept)
{
    LibraryExplorer& explorer = window.explorer();
    auto* chevron = window.widget<sui::Widget>("expandLibraryExplorerButton");
    ASSERT_TRUE(chevron);
    ASSERT_TRUE(explorer.isReallyVisible());
    window.click(*chevron);
    EXPECT_FALSE(explorer.isExpanded());
    EXPECT_EQ(explorer.visibility, sui::Collapsed);
    EXPECT_FALSE(window.settings->libraryPanelExpanded);
    EXPECT_TRUE(window.widget<sui::Widget>("expandLibraryExplorerOpenIcon")->isDrawn());
    EXPECT_FALSE(window.widget<sui::Widget>("expandLibraryExplorerCloseIcon")->isDrawn());
    EXPECT_TRUE(window.save(kSigninSuite, "panel_collapsed.png"));
    // The shell's design mode follows the kept choice.
    window.screen->setSceneMode();
    window.frames(2);
    EXPECT_EQ(explorer.visibility, sui::Collapsed);
    window.click(*chevron);
    EXPECT_TRUE(explorer.isExpanded());
    EXPECT_TRUE(explorer.isReallyVisible());
    EXPECT_TRUE(window.settings->libraryPanelExpanded);
}

TEST_F(SignInForm, cancelWithNoAccountSigningInDoesNothing)
{
    ASSERT_EQ(window.glue.currentLibrary(), nullptr);
    window.explorer().showProgressPage();
    window.frames(2);
    auto* progress = window.widget<CloudProgressPanel>("cloudProgress");
    ASSERT_TRUE(progress);
    window.click(*progress->findWidgetByName("cancelButton"));
    EXPECT_TRUE(window.explorer().progressPageShown());
    EXPECT_EQ(window.glue.currentLibrary(), nullptr);
}

// ---- against the stand-in ----

class SignInRoad : public clouduitest::StandinRoad {
protected:
    CloudLibrary* account() const
    {
        auto found = window->cloud->FindLibraryByEmail(kEmail);
        return found.get();
    }
};

TEST_F(SignInRoad, signsInThroughTheProgressPageAndLandsOnTheLibrary)
{
    // The sign-in request waits at the stand-in until the progress page has been seen.
    ASSERT_TRUE(standin.setFault("hang", "authenticate_user"));
    typeSignIn(kPassword);
    ASSERT_TRUE(window->explorer().progressPageShown());
    EXPECT_EQ(window->widget<CloudProgressPanel>("cloudProgress")->message->getText(), signinEnglish("SigningIn"));
    EXPECT_TRUE(window->save("cloudui_signin", "signin_progress.png"));
    ASSERT_TRUE(standin.setFault("", "authenticate_user"));
    // The hung request is cancelled from the progress page; the form comes back as it was.
    window->click(*window->widget<CloudProgressPanel>("cloudProgress")->findWidgetByName("cancelButton"));
    ASSERT_TRUE(window->turnUntil([&] { return window->explorer().loginPageShown(); }));
    EXPECT_FALSE(window->login().errorShown());

    window->click(*window->formChild<sui::Widget>("signInButton"));
    ASSERT_TRUE(window->turnUntil([&] { return window->explorer().libraryPageShown(); }));
    CloudLibrary* library = account();
    ASSERT_TRUE(library);
    EXPECT_EQ(library->GetCurrentState(), &states::synced);
    EXPECT_EQ(window->glue.currentLibrary().get(), library);
    CloudLibraryPanel& page = window->library();
    EXPECT_EQ(page.getStatus(), CloudLibraryPanel::Connected);
    EXPECT_EQ(shownStatus(page), "connected");
    EXPECT_EQ(page.cloudUserName->getText(), kEmail);
    // The root folder is listed: the library's fixed folders.
    ASSERT_TRUE(page.currentFolder);
    EXPECT_EQ(page.currentFolder->GetId(), std::string(CLOUD_ID_ROOT));
    EXPECT_FALSE(page.listedEntries().empty());
    EXPECT_TRUE(page.lastSyncTime->isDrawn());
    EXPECT_TRUE(window->save("cloudui_signin", "signin_library.png"));

    // An explicit sign-out forgets the password, in the library, its saved state and the form.
    library->LogOut(false);
    ASSERT_TRUE(window->turnUntil([&] { return window->explorer().loginPageShown(); }));
    EXPECT_TRUE(library->GetPassword().empty());
    EXPECT_STREQ(window->login().getPassword(), "");
    EXPECT_STREQ(window->login().getEmail(), kEmail);
    EXPECT_EQ(window->glue.currentLibrary(), nullptr);
    window->cloud->Save(true);
    {
        CloudGlue nextGlue;
        Cloud next(filesystem::path(window->home.home() + "/shared"), nextGlue);
        next.Load();
        auto restored = next.FindLibraryByEmail(kEmail);
        ASSERT_TRUE(restored);
        EXPECT_TRUE(restored->GetPassword().empty()) << "the next start would offer the old password";
    }
}

// A sign-out goes on when the library's set cannot be written, and the sign-in page says so, as
// a save that fails does.
TEST_F(SignInRoad, aSignOutThatCannotSaveTheLibrarySaysSo)
{
    typeSignIn(kPassword);
    ASSERT_TRUE(window->turnUntil([&] { return window->explorer().libraryPageShown(); }));
    CloudLibrary* library = account();
    ASSERT_TRUE(library);
    const std::string state = library->SavedFilePath("state").str('/');
    ASSERT_EQ(::chmod(state.c_str(), 0400), 0);
    library->LogOut(false);
    ASSERT_TRUE(window->turnUntil([&] { return window->explorer().loginPageShown(); }));
    EXPECT_EQ(window->login().errorText(), signinEnglish("msgSignOutNotSaved"));
    EXPECT_TRUE(window->save("cloudui_signin", "signout_not_saved.png"));
    EXPECT_EQ(::chmod(state.c_str(), 0600), 0);
}

TEST_F(SignInRoad, aSignInWaitingBehindAStuckSignOutIsCancelledAtOnce)
{
    typeSignIn(kPassword);
    ASSERT_TRUE(window->turnUntil([&] { return window->explorer().libraryPageShown(); }));
    CloudLibrary* library = account();
    ASSERT_TRUE(library);
    // The server takes the deactivation of this computer and never answers.
    ASSERT_TRUE(standin.setFault("hang", "flush_user_library_data"));
    library->LogOut(true);
    ASSERT_TRUE(window->turnUntil([&] { return window->explorer().loginPageShown(); }));
    ASSERT_EQ(library->GetCurrentState(), &states::deactivatingDevice);

    // Signing in again waits behind it on the progress page; Cancel brings the form back
    // without waiting for the server, and the deactivation goes on.
    window->type(*window->formChild<sui::TextField>("password"), kPassword);
    window->click(*window->formChild<sui::Widget>("signInButton"));
    ASSERT_TRUE(window->turnUntil([&] { return window->explorer().progressPageShown(); }));
    window->frames(3);
    EXPECT_EQ(library->GetCurrentState(), &states::deactivatingDevice);
    window->click(*window->widget<CloudProgressPanel>("cloudProgress")->findWidgetByName("cancelButton"));
    window->frames(3);
    EXPECT_TRUE(window->explorer().loginPageShown());
    EXPECT_EQ(library->GetCurrentState(), &states::deactivatingDevice);
    EXPECT_TRUE(window->save("cloudui_signin", "signin_cancelled_while_waiting.png"));

    // Once the server is gone, the account ends signed out: the cancelled sign-in never runs.
    standin.stop();
    ASSERT_TRUE(window->turnUntil([&] { return library->GetCurrentState() == &states::disconnected; }));
    window->frames(5);
    EXPECT_EQ(library->GetCurrentState(), &states::disconnected);
    EXPECT_TRUE(window->explorer().loginPageShown());
}

// A sign-in that starts with the application, before the library page's first layout: the
// status bar shows one page and is as high as the page it shows, the offline page with its words
// and link too, so nothing in it overlaps the time of the last sync.
TEST_F(SignInRoad, aSignInBeforeTheFirstLayoutLeavesTheStatusBarItsFullHeight)
{
    CloudLibraryPanel& page = window->library();
    sui::PagesContainer& bar = *page.status;
    page.setStatus(CloudLibraryPanel::Disconnected);
    window->frames(3);
    const float tallest = bar.getCurrentPage()->size.y;
    ASSERT_GT(tallest, 0.0f);

    // The bar as the UI file makes it: every page shown, its height still to be fitted.
    for (const auto& child : bar.children)
        child->visibility = sui::Visible;
    bar.pagesHidden = false;
    bar.currentPage = nullptr;
    bar.heightUnit = sui::Unit::Content;
    ASSERT_TRUE(standin.setFault("hang", "authenticate_user"));
    typeSignIn(kPassword);
    ASSERT_TRUE(window->turnUntil([&] { return account() && account()->GetCurrentState() == &states::loginState; }));
    page.setLibrary(window->cloud->FindLibraryByEmail(kEmail));
    bar.calculateSize(sui::Recurse | sui::ResetContent | sui::FirstLayout);
    ASSERT_TRUE(bar.getCurrentPage());
    EXPECT_EQ(bar.getCurrentPage()->name, "connecting");
    for (const auto& child : bar.children)
        EXPECT_EQ(child->visibility == sui::Visible, child == bar.getCurrentPage()) << child->name;
    EXPECT_GE(bar.size.y + 0.5f, bar.getCurrentPage()->size.y);
    page.setStatus(CloudLibraryPanel::Disconnected);
    bar.calculateSize(sui::Recurse | sui::ResetContent);
    EXPECT_GE(bar.size.y + 0.5f, tallest);
}

TEST_F(SignInRoad, aWrongPasswordSaysSoOnTheForm)
{
    // Return in the password field presses the form's default button, "Sign in".
    window->type(*window->formChild<sui::TextField>("email"), kEmail);
    window->type(*window->formChild<sui::TextField>("password"), "not-the-password");
    sui::testkit::pushKey(*window->screen, SDLK_RETURN);
    sui::testkit::pushKey(*window->screen, SDLK_RETURN, 0, false);
    window->frames(3);
    ASSERT_TRUE(window->turnUntil([&] { return window->login().errorShown(); }));
    EXPECT_TRUE(window->explorer().loginPageShown());
    EXPECT_EQ(window->login().errorText(), signinEnglish("msgAuthError"));
    EXPECT_EQ(window->login().errorText(), "The email address or the password is wrong.");
    EXPECT_EQ(window->glue.autoLoginLibrary(), nullptr);
    EXPECT_TRUE(window->save("cloudui_signin", "signin_wrong_password.png"));
}

// Whether the page lists the entry of this id.
bool lists(CloudLibraryPanel& page, const std::string& id)
{
    for (const auto& entry : page.listedEntries())
        if (entry->GetId() == id)
            return true;
    return false;
}

// The words of the status bar's offline row, or null when the row is not there.
sui::TextLabel* offlineWords(CloudLibraryPanel& page)
{
    auto* row = dynamic_cast<sui::Container*>(
        static_cast<sui::Container*>(page.status->getCurrentPage().get())->findWidgetByName("disconnectedRow").get());
    return row ? dynamic_cast<sui::TextLabel*>(row->findWidgetByName("statusText").get()) : nullptr;
}

// An account of an earlier run that signs in by itself, with a folder "Boxes" of its own whose id
// is given back.
void addSavedAccount(Cloud& cloud, std::string& folderId)
{
    auto library = cloud.AddLibrary(kEmail, 1);
    ASSERT_TRUE(library);
    library->SetPassword(kPassword);
    library->SetSignedInOnce();
    auto root = library->index.GetRoot();
    auto folder = static_cast<CloudFolderEntry*>(root.get())->CreateFolderChildEntry("Boxes");
    folderId = folder->GetId();
    library->index.Add(folder);
    cloud.SetDefaultLibrary(library->GetFolderName());
}

// ---- start-up without a connection ----

TEST(SignInOffline, theAutomaticSignInEndsOnTheSavedLibraryAndOffersToSignIn)
{
    std::string folderId;
    CloudUiWindow window([&](Cloud& cloud) {
        cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret);
        addSavedAccount(cloud, folderId);
    });
    CloudLibrary* library = window.cloud->FindLibraryByEmail(kEmail).get();
    ASSERT_TRUE(library);
    // The form offers the account; the sign-in runs behind the progress page.
    EXPECT_STREQ(window.login().getEmail(), kEmail);
    ASSERT_TRUE(window.turnUntil([&] { return window.explorer().libraryPageShown(); }));
    CloudLibraryPanel& page = window.library();
    EXPECT_EQ(page.getStatus(), CloudLibraryPanel::Disconnected);
    EXPECT_EQ(shownStatus(page), "disconnected");
    EXPECT_EQ(window.glue.autoLoginLibrary(), nullptr);
    EXPECT_TRUE(lists(page, folderId)) << "the saved library is browsable offline";
    // Offline is said in words, and signing in is offered.
    sui::TextLabel* words = offlineWords(page);
    ASSERT_TRUE(words);
    EXPECT_EQ(words->getText(), signinEnglish("vCloudOffline"));
    EXPECT_TRUE(words->isReallyVisible());
    auto* link = window.widget<sui::Widget>("offlineSignInLink");
    ASSERT_TRUE(link && link->isReallyVisible());
    EXPECT_TRUE(window.save("cloudui_signin", "signin_offline_library.png"));

    // The sign-in is tried again a little later; still offline, the library stays browsable
    // and the next try is planned.
    ASSERT_TRUE(library->syncTimerArmed) << "an offline start never tries to connect again";
    library->timerDue = std::chrono::steady_clock::now();
    ASSERT_TRUE(window.turnUntil([&] { return !library->syncTimerArmed; }));
    ASSERT_TRUE(window.turnUntil([&] { return library->syncTimerArmed && library->GetCurrentState() == &states::disconnected; }))
        << library->GetCurrentState()->GetName() << " " << library->lastResult << " " << library->syncTimerArmed;
    EXPECT_TRUE(window.explorer().libraryPageShown());
    EXPECT_EQ(shownStatus(page), "disconnected");

    window.click(*link);
    EXPECT_TRUE(window.explorer().loginPageShown());
}

// A server whose certificate this computer does not trust is never signed in to: the automatic
// sign-in ends on the library saved here, offline as with a server that is down, and the page
// names the refused certificate. In both themes.
class SignInUntrusted : public ::testing::TestWithParam<const char*> {};

TEST_P(SignInUntrusted, theAutomaticSignInEndsOfflineOnTheSavedLibraryAndNamesTheCertificate)
{
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    // Served with a certificate of a CA of its own, which the window does not trust.
    cloudtest::Standin foreign({ "--account", std::string(kEmail) + ":" + kPassword },
                               cloudtest::certificates("", "foreign"));
    ASSERT_TRUE(foreign.ready());
    std::string folderId;
    CloudUiWindow window(
        [&](Cloud& cloud) {
            foreign.serve(cloud);
            cloud.SetCAPath(cloudtest::certificates() + "/ca.pem");
            addSavedAccount(cloud, folderId);
        },
        GetParam());
    CloudLibrary* library = window.cloud->FindLibraryByEmail(kEmail).get();
    ASSERT_TRUE(library);
    ASSERT_TRUE(window.turnUntil([&] { return window.explorer().libraryPageShown(); }))
        << "the sign-in form came back instead of the saved library";
    CloudLibraryPanel& page = window.library();
    EXPECT_EQ(shownStatus(page), "disconnected");
    EXPECT_EQ(page.offlineReason(), "msgServerNotTrusted");
    EXPECT_TRUE(lists(page, folderId)) << "the saved library is browsable offline";
    sui::TextLabel* words = offlineWords(page);
    ASSERT_TRUE(words);
    EXPECT_EQ(words->getText(), signinEnglish("msgServerNotTrusted") + " " + signinEnglish("vCloudOffline"));
    EXPECT_TRUE(words->isReallyVisible());
    EXPECT_TRUE(foreign.requests().empty()) << "a request reached the untrusted server";
    EXPECT_TRUE(window.save(kSigninSuite, std::string("signin_untrusted_certificate_") + GetParam() + ".png"));

    // Tried again later, still refused: the page stays offline and keeps saying why.
    ASSERT_TRUE(library->syncTimerArmed) << "an untrusted server is never tried again";
    library->timerDue = std::chrono::steady_clock::now();
    ASSERT_TRUE(window.turnUntil([&] { return !library->syncTimerArmed; }));
    ASSERT_TRUE(window.turnUntil([&] { return library->syncTimerArmed && library->GetCurrentState() == &states::disconnected; }));
    EXPECT_EQ(shownStatus(page), "disconnected");
    EXPECT_EQ(page.offlineReason(), "msgServerNotTrusted");
}

INSTANTIATE_TEST_SUITE_P(cloudui_signin, SignInUntrusted, ::testing::Values("light", "dark"));

// A server that takes too long to answer the automatic sign-in is treated as one that is down:
// the library saved here is shown offline, with words that say it did not answer in time, and
// the sign-in is tried again by itself. While such a sign-in still waits, and while a sync that
// follows a sign-in waits, that library is browsable: the panel never stands empty meanwhile.
TEST(SignInSlow, aSlowServerLeavesTheSavedLibraryBrowsable)
{
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    enum class Then { StillSigningIn, GivenUp, StillSyncing };
    struct Case {
        const char* slow;
        long stallSeconds;
        Then then;
        const char* screenshot;
    };
    const Case cases[] = {
        { "authenticate_user", 120, Then::StillSigningIn, "signin_slow_signing_in.png" },
        { "authenticate_user", 1, Then::GivenUp, "signin_slow_server.png" },
        { "library_compare_index_and_merge", 120, Then::StillSyncing, "signin_slow_sync.png" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot);
        cloudtest::Standin standin({ "--account", std::string(kEmail) + ":" + kPassword });
        ASSERT_TRUE(standin.ready());
        ASSERT_TRUE(standin.setFault("hang", c.slow));
        std::string folderId;
        CloudUiWindow window([&](Cloud& cloud) {
            standin.serve(cloud);
            cloud.SetTimeouts(5, c.stallSeconds);
            addSavedAccount(cloud, folderId);
            auto saved = cloud.FindLibraryByEmail(kEmail);
            saved->firstSyncDone = true;
            saved->lastSyncTime = 1700000000;
        });
        CloudLibrary* library = window.cloud->FindLibraryByEmail(kEmail).get();
        ASSERT_TRUE(library);
        CloudLibraryPanel& page = window.library();
        switch (c.then) {
        case Then::StillSigningIn:
            // The server holds the sign-in for minutes: the saved library shows all along.
            ASSERT_TRUE(window.turnUntil([&] { return library->GetCurrentState() == &states::loginState; }));
            window.frames(2);
            EXPECT_EQ(library->GetCurrentState(), &states::loginState);
            EXPECT_TRUE(window.explorer().libraryPageShown()) << "an empty progress page while signing in";
            EXPECT_EQ(shownStatus(page), "connecting");
            EXPECT_TRUE(lists(page, folderId));
            break;
        case Then::GivenUp: {
            ASSERT_TRUE(window.turnUntil([&] { return library->GetCurrentState() == &states::disconnected; }));
            ASSERT_TRUE(window.turnUntil([&] { return window.explorer().libraryPageShown() && shownStatus(page) == "disconnected"; }));
            EXPECT_TRUE(lists(page, folderId));
            EXPECT_EQ(page.offlineReason(), "msgServerTimedOut");
            sui::TextLabel* words = offlineWords(page);
            ASSERT_TRUE(words);
            EXPECT_EQ(words->getText(), signinEnglish("msgServerTimedOut") + " " + signinEnglish("vCloudOffline"));
            EXPECT_TRUE(library->syncTimerArmed) << "a slow server is never tried again";
            break;
        }
        case Then::StillSyncing:
            ASSERT_TRUE(window.turnUntil([&] { return library->GetCurrentState() == &states::syncing; }));
            window.frames(2);
            EXPECT_TRUE(window.explorer().libraryPageShown());
            EXPECT_FALSE(window.explorer().loginPageShown());
            EXPECT_TRUE(lists(page, folderId));
            break;
        }
        EXPECT_TRUE(window.save(kSigninSuite, c.screenshot));
    }
}

// A sign-in from the form to such a server says why it failed, instead of a bare failure.
TEST(SignInUntrustedForm, aSignInFromTheFormNamesTheRefusedCertificate)
{
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin foreign({ "--account", std::string(kEmail) + ":" + kPassword },
                               cloudtest::certificates("", "foreign"));
    ASSERT_TRUE(foreign.ready());
    CloudUiWindow window([&](Cloud& cloud) {
        foreign.serve(cloud);
        cloud.SetCAPath(cloudtest::certificates() + "/ca.pem");
    });
    window.type(*window.formChild<sui::TextField>("email"), kEmail);
    window.type(*window.formChild<sui::TextField>("password"), kPassword);
    window.click(*window.formChild<sui::Widget>("signInButton"));
    ASSERT_TRUE(window.turnUntil([&] {
        CloudLibrary* library = window.cloud->FindLibraryByEmail(kEmail).get();
        return library && library->GetCurrentState() == &states::disconnected && window.explorer().loginPageShown();
    }));
    EXPECT_EQ(window.login().errorText(), signinEnglish("msgServerNotTrusted"));
    EXPECT_TRUE(window.save(kSigninSuite, "signin_untrusted_certificate_form.png"));
}

}  // namespace

// ---- what keeps the account safe ----

namespace {

// An account of an earlier run that signed in by itself, whose files lie in the shared folder.
void leaveEarlierAccount(Cloud& cloud)
{
    CloudIndex index;
    index.AddSpecialFolders();
    CloudIndex atSync;
    const std::string folder = cloud.GetCloudFolder().str('/') + "/" + kEmail;
    std::filesystem::create_directories(folder);
    const auto write = [&](const char* name, const std::string& text) { std::ofstream(folder + "/" + name) << text; };
    write("index", index.ToString(false));
    write("index_at_sync", atSync.ToString());
    write("state", "\n" + CloudUtils::GetHexSha1(index.ToString(false)) + "\n" + CloudUtils::GetHexSha1(atSync.ToString())
                       + "\n1\n");
    auto library = cloud.AddLibrary(kEmail, 1);
    ASSERT_TRUE(library);
    cloud.SetDefaultLibrary(library->GetFolderName());
}

}  // namespace

// A web API that would see the password in the clear is never reached: the sign-in page says
// the library is not configured safely, at start and after a press of "Sign in".
TEST(SignInSafety, aWebApiThatIsNotHttpsIsRefusedAndThePageSaysSo)
{
    for (const char* theme : { "light", "dark" }) {
        SCOPED_TRACE(theme);
        CloudUiWindow window([](Cloud& cloud) { cloud.SetWebApi("http://127.0.0.1:9", cloudtest::kSecret); }, theme);
        EXPECT_FALSE(window.cloud->IsConfiguredSafely());
        EXPECT_TRUE(window.login().errorShown());
        EXPECT_EQ(window.login().errorText(), signinEnglish("msgCloudNotConfiguredSafely"));
        window.type(*window.formChild<sui::TextField>("email"), kEmail);
        window.type(*window.formChild<sui::TextField>("password"), kPassword);
        window.click(*window.formChild<sui::Widget>("signInButton"));
        ASSERT_TRUE(window.turnUntil([&] { return window.explorer().loginPageShown() && window.login().errorShown(); }));
        EXPECT_EQ(window.login().errorText(), signinEnglish("msgCloudNotConfiguredSafely"));
        EXPECT_TRUE(window.save(kSigninSuite, std::string("signin_not_configured_safely_") + theme + ".png"));
    }
}

// The tests have no desktop keyring: an account that signed in by itself last time finds no
// kept password, does not try to sign in without one, and the form says why it asks again.
TEST(SignInSafety, withoutAKeyringTheNextStartAsksForThePasswordAndSaysWhy)
{
    CloudUiWindow window([](Cloud& cloud) {
        cloud.SetWebApi(clouduitest::refusedUrl(), cloudtest::kSecret);
        leaveEarlierAccount(cloud);
    });
    CloudLibrary* library = window.cloud->FindLibraryByEmail(kEmail).get();
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->IsKeyringUnavailable());
    EXPECT_EQ(window.glue.autoLoginLibrary(), nullptr) << "no sign-in without a password";
    EXPECT_EQ(library->GetCurrentState(), &states::disconnected);
    EXPECT_TRUE(window.explorer().loginPageShown());
    EXPECT_STREQ(window.login().getEmail(), kEmail);
    EXPECT_STREQ(window.login().getPassword(), "");
    EXPECT_TRUE(window.login().errorShown());
    EXPECT_EQ(window.login().errorText(), signinEnglish("msgPasswordNotKept"));
    EXPECT_TRUE(window.save(kSigninSuite, "signin_password_not_kept.png"));
}
