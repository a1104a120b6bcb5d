// The first-start sequence on the real main window: the usage-data consent, the licence agreement
// (through a stand-in window that plays the user's answer), the update-check rule and the
// developer marker. An answered run passes every question in one call and shows the window.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <limits>

#include "app/IEULADialog.h"
#include "app/IY3DDialog.h"
#include "graphics/AlertSink.h"
#include "sui/Lang.h"
#include "sui/MultiStateButton.h"
#include "sui/TextLabel.h"
#include "telemetry/Logger.h"
#include "tests/app/MainWindowKit.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/panels/PanelsTestKit.h"

namespace {

// The licence-agreement window as the sequence sees it: it records how it was opened and answers
// as the user would.
class StandInEula : public sui::Screen, public IEULADialog {
public:
    void init(DesignScreen* s, bool firstStart) override
    {
        screen = s;
        opened.push_back(firstStart);
    }
    // Agreeing leaves the marker and continues the sequence; declining quits.
    void agree()
    {
        std::ofstream(screen->getDataFolder() + "/ViewEULA.txt");
        screen->start();
    }
    void decline() { sui::engine().close(); }

    static inline std::vector<bool> opened;
    DesignScreen* screen { nullptr };
};

class FirstStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered before the panels' classes: the registry answers with the first of a name.
        if (!sui::Engine::isClassRegistered("EULADialog"))
            sui::Engine::registerClass<StandInEula>("EULADialog");
        StandInEula::opened.clear();
    }
    void TearDown() override
    {
        if (w && w->screen->pipDialog && w->screen->pipDialog->IsOpen())
            w->screen->pipDialog->close();
        sui::engine().quit = false;
    }
    // One main window (and engine) at a time: the previous one goes first.
    void startFresh()
    {
        w.reset();
        w = std::make_unique<apptest::MainWindow>(std::string(), nullptr, false);
    }
    void startAnswered()
    {
        w.reset();
        w = std::make_unique<apptest::MainWindow>();
    }

    IY3DDialog* consent() { return dynamic_cast<IY3DDialog*>(w->screen->pipDialog.get()); }
    sui::TextLabel* consentLabel(const char* part)
    {
        auto* content = static_cast<sui::Container*>(w->screen->pipDialog->children.front().get());
        auto* holder = static_cast<sui::Container*>(content->findWidgetByName(
            std::string(part) == "title" || std::string(part) == "message" ? "body" : "buttons").get());
        return dynamic_cast<sui::TextLabel*>(holder->findWidgetByName(part).get());
    }
    // The tick box's caption.
    sui::TextLabel* consentCaption()
    {
        auto* box = w->screen->pipOptOutCheckBox;
        return box ? dynamic_cast<sui::TextLabel*>(box->findWidgetByName("label").get()) : nullptr;
    }
    void press(const char* button)
    {
        sui::TextLabel* target = consentLabel(button);
        ASSERT_NE(target, nullptr);
        auto& dialog = *w->screen->pipDialog;
        sui::testkit::pushMotion(dialog, panelstest::midX(*target), panelstest::midY(*target));
        sui::testkit::runFor(w->fixture, 17);
        panelstest::clickAt(w->fixture, dialog, panelstest::midX(*target), panelstest::midY(*target));
        sui::testkit::runFor(w->fixture, 68);
    }
    std::string sharedSettings() { return t3dtest::TempDir::read(w->shared + "/settings.json"); }

    std::unique_ptr<apptest::MainWindow> w;
};

TEST_F(FirstStartTest, aFirstStartAsksForConsentThenTheLicenceThenShowsTheMainWindow)
{
    startFresh();
    DesignScreen& screen = *w->screen;
    ASSERT_NE(consent(), nullptr) << "the consent dialog opened";
    EXPECT_TRUE(screen.starting);
    EXPECT_TRUE(screen.isHidden()) << "the main window waits for the answers";
    EXPECT_EQ(consentLabel("title")->getText(), "Help improve Tarnivell 3D");
    EXPECT_NE(consentLabel("message")->getText().find("Tarnivell 3D can send usage data"), std::string::npos);
    EXPECT_EQ(consentLabel("continueButton")->getText(), "Continue");
    EXPECT_EQ(consentLabel("cancelButton")->visibility, sui::Collapsed);
    EXPECT_EQ(screen.pipOptOutCheckBox->getState(), 0u) << "unticked until the user ticks it";
    ASSERT_TRUE(sui::testkit::screenshot(*screen.pipDialog, sui::testkit::outputDir("app_firststart") + "/consent.png"));

    screen.pipOptOutCheckBox->setState(1);
    press("continueButton");
    EXPECT_EQ(w->settings->pip, 1u);
    EXPECT_NE(sharedSettings().find("\"pip\":1"), std::string::npos) << sharedSettings();
    ASSERT_EQ(StandInEula::opened, std::vector<bool> { true }) << "the licence follows, in first-start mode";
    EXPECT_TRUE(screen.isHidden());

    auto* eula = dynamic_cast<StandInEula*>(screen.eulaDialog.get());
    ASSERT_NE(eula, nullptr);
    eula->agree();
    EXPECT_FALSE(screen.starting);
    EXPECT_FALSE(screen.isHidden());
    EXPECT_FALSE(sui::engine().quit);
}

TEST_F(FirstStartTest, closingTheConsentDialogOrDecliningTheLicenceQuits)
{
    startFresh();
    ASSERT_NE(consent(), nullptr);
    sui::testkit::pushClose(*w->screen->pipDialog);
    sui::testkit::runFor(w->fixture, 68);
    EXPECT_TRUE(sui::engine().quit);
    EXPECT_EQ(w->settings->pip, 0u) << "nothing answered, nothing stored";
    EXPECT_TRUE(StandInEula::opened.empty());
    EXPECT_TRUE(w->screen->isHidden());

    sui::engine().quit = false;
    startFresh();
    press("continueButton");
    auto* eula = dynamic_cast<StandInEula*>(w->screen->eulaDialog.get());
    ASSERT_NE(eula, nullptr);
    eula->decline();
    EXPECT_TRUE(sui::engine().quit);
    EXPECT_TRUE(w->screen->isHidden());
    EXPECT_FALSE(std::filesystem::exists(w->screen->getDataFolder() + "/ViewEULA.txt"));
}

TEST_F(FirstStartTest, continuingWithoutTickingDeclinesAndTheNextStartDoesNotAskAgain)
{
    startFresh();
    press("continueButton");
    EXPECT_EQ(w->settings->pip, 2u);
    EXPECT_NE(sharedSettings().find("\"pip\":2"), std::string::npos);
    dynamic_cast<StandInEula*>(w->screen->eulaDialog.get())->agree();

    // The next start: the answer and the marker are there, so start passes every question.
    w->screen->starting = true;
    w->screen->startStep = 0;
    w->screen->pipDialog.reset();
    StandInEula::opened.clear();
    w->settings->lastVersionCheck = static_cast<uint64_t>(std::time(nullptr));
    w->screen->start();
    EXPECT_EQ(w->screen->pipDialog, nullptr);
    EXPECT_TRUE(StandInEula::opened.empty());
    EXPECT_FALSE(w->screen->starting);
}

TEST_F(FirstStartTest, anAnsweredRunPassesEveryQuestionInOneCall)
{
    startAnswered();
    EXPECT_FALSE(w->screen->starting);
    EXPECT_EQ(w->screen->pipDialog, nullptr);
    EXPECT_TRUE(StandInEula::opened.empty());
    EXPECT_FALSE(w->screen->isHidden());
}

TEST_F(FirstStartTest, theHelpMenuAsksAgainWithOkAndAChangeNeedsARestart)
{
    startAnswered();
    gfx::AlertSink::takeRecords();
    const double undimmed = sui::testkit::meanBrightness(*w->screen);
    ASSERT_GT(undimmed, 0);
    w->choose(w->screen->helpMenu, "PerformanceImprovementProgram");
    ASSERT_NE(consent(), nullptr);
    EXPECT_EQ(consentLabel("continueButton")->getText(), "OK");
    EXPECT_EQ(w->screen->pipOptOutCheckBox->getState(), 1u);
    // The main window waits behind the question, dimmed as behind every other question.
    EXPECT_LT(sui::testkit::meanBrightness(*w->screen), undimmed * 0.8);
    ASSERT_TRUE(sui::testkit::screenshot(*w->screen, sui::testkit::outputDir("app_firststart") + "/consent_dims_window.png"));
    // Confirming without a change writes nothing and says nothing.
    std::filesystem::remove(w->shared + "/settings.json");
    press("continueButton");
    EXPECT_FALSE(std::filesystem::exists(w->shared + "/settings.json"));
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    EXPECT_NEAR(sui::testkit::meanBrightness(*w->screen), undimmed, undimmed * 0.05) << "the answer lifts the dimming";

    // Unticking stores the refusal and asks for a restart; closing the dialog after start-up
    // only closes it.
    w->choose(w->screen->helpMenu, "PerformanceImprovementProgram");
    w->screen->pipOptOutCheckBox->setState(0);
    press("continueButton");
    EXPECT_EQ(w->settings->pip, 2u);
    EXPECT_NE(sharedSettings().find("\"pip\":2"), std::string::npos);
    auto records = gfx::AlertSink::takeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().message, "Restart Tarnivell 3D for the change to take effect.");
    w->choose(w->screen->helpMenu, "PerformanceImprovementProgram");
    EXPECT_EQ(w->screen->pipOptOutCheckBox->getState(), 0u) << "a refusal shows unticked";
    sui::testkit::pushClose(*w->screen->pipDialog);
    sui::testkit::runFor(w->fixture, 68);
    EXPECT_FALSE(sui::engine().quit);

    // The licence from the Help menu opens in help mode.
    w->choose(w->screen->helpMenu, "SoftwareLicenseAgreement");
    EXPECT_EQ(StandInEula::opened, std::vector<bool> { false });
}

// The tick box's caption names the id kept on this computer, as the question's body does, and
// the question is sized to the caption in the language it is asked in: asked first in English,
// then in each language, the caption's box holds its wrapped text and nothing falls out of the
// window. Saved as test-output/app_firststart/consent-<language>-<theme>.png.
TEST_F(FirstStartTest, theTickBoxCaptionNamesTheKeptIdAndFitsInEveryLanguage)
{
    startAnswered();
    DesignScreen& screen = *w->screen;
    const Lang& lang = *sui::Engine::language();
    const std::vector<std::string> languages = lang.getLanguages();
    ASSERT_EQ(languages.size(), 8u);
    const std::string folder = sui::testkit::outputDir("app_firststart");
    std::filesystem::create_directories(folder);
    auto ask = [&] {
        if (screen.pipDialog && screen.pipDialog->IsOpen())
            screen.pipDialog->close();
        screen.showPIPOptOutDialog();
        sui::testkit::runFor(w->fixture, 68);
    };
    // Asked once in English, so that the caption holds the English text when the next language asks.
    ask();
    const std::string english = consentCaption()->getText();
    EXPECT_EQ(english.find("nonymous"), std::string::npos) << english;
    EXPECT_NE(english.find("an id kept on this computer"), std::string::npos) << english;

    for (const char* theme : { "light", "dark" }) {
        w->settings->theme = theme;
        screen.changeTheme();
        for (const std::string& code : languages) {
            SCOPED_TRACE(code + " " + theme);
            screen.changeLanguage(code.c_str());
            sui::testkit::runFor(w->fixture, 34);
            ask();
            ASSERT_NE(consent(), nullptr);
            sui::TextLabel* caption = consentCaption();
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(caption->getText(), lang.format("vPipCheckBox", "Tarnivell 3D"));
            // The caption's box is as tall as its text wrapped to the box's width.
            std::string text = caption->getText();
            const CIwFVec2 wrapped = caption->getFont()->calculateSize(text, caption->getFontSize(), CIwFVec2(caption->size.x, 1000000.0f), 0);
            EXPECT_GE(caption->size.y + 0.5f, wrapped.y) << text;
            // The caption and the buttons below it stay inside the window.
            sui::Screen& dialog = *screen.pipDialog;
            for (const sui::Widget* part : { static_cast<const sui::Widget*>(caption), static_cast<const sui::Widget*>(consentLabel("continueButton")) })
                EXPECT_LE(part->screenPos.y + part->size.y, dialog.size.y + 0.5f) << part->name;
            EXPECT_TRUE(sui::testkit::screenshot(dialog, folder + "/consent-" + code + "-" + theme + ".png"));
        }
    }
    screen.changeLanguage("en");
    w->settings->theme = "light";
    screen.changeTheme();
}

TEST(app_firststart, anUpdateCheckIsDueAfterTheIntervalOrMoreThanADayAhead)
{
    constexpr int64_t day = 86400;
    constexpr int64_t now = 1'800'000'000;
    struct Case {
        uint32_t interval;
        int64_t age;  // now minus the last check
        bool due;
    };
    const Case cases[] = {
        { 7, 8 * day, true },
        { 7, 6 * day, false },
        { 7, 7 * day, false },
        { 7, 7 * day + 1, true },
        { 7, -2 * day, true },
        { 7, -day, false },
        { 7, -day - 1, true },
        { 0, 400 * day, false },
        { 0, -400 * day, false },
        { 1, 0, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesignScreen::updateCheckDue(c.interval, static_cast<uint64_t>(now - c.age), now), c.due)
            << "interval " << c.interval << ", age " << c.age;
    // A last check beyond any signed time counts as far in the future; the product of a large
    // interval does not overflow.
    EXPECT_TRUE(DesignScreen::updateCheckDue(7, std::numeric_limits<uint64_t>::max(), now));
    EXPECT_FALSE(DesignScreen::updateCheckDue(std::numeric_limits<uint32_t>::max(), 0, now));
}

TEST_F(FirstStartTest, withdrawingConsentStopsTheSenderAtOnce)
{
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    // The web API takes the record and never answers.
    cloudtest::Standin standin({ "--fault", "hang@log_software_data" });
    ASSERT_TRUE(standin.ready());
    startAnswered();
    ASSERT_EQ(w->settings->pip, 1u);
    w->cloud->SetWebApi(standin.url(), cloudtest::kSecret);
    w->cloud->SetCAPath(standin.caFile());
    t3dtest::TempDir usage;
    const std::string waiting = usage.write("pipc/2021-01-01_00-00-00.json", R"({"key":"session.launch"})");
    Logger& logger = *Logger::getInstance();
    logger.setUserIdPath(usage.file("user.id"));
    logger.init(usage.path(), &w->settings->pip, w->cloud.get());
    ASSERT_TRUE(standin.waitForRequests(1));
    ASSERT_TRUE(logger.senderActive());

    // Help > the usage-data question, unticked: the transfer in flight ends, and what usage data
    // kept on this computer goes, the record in flight with the rest.
    w->choose(w->screen->helpMenu, "PerformanceImprovementProgram");
    w->screen->pipOptOutCheckBox->setState(0);
    press("continueButton");
    EXPECT_EQ(w->settings->pip, 2u);
    EXPECT_FALSE(logger.senderActive());
    EXPECT_FALSE(std::filesystem::exists(waiting));
    EXPECT_FALSE(std::filesystem::exists(usage.file("user.id")));
    EXPECT_EQ(standin.requests().size(), 1u);
    // The logger forgets this window's settings before they go.
    static const uint32_t declined = 2;
    logger.init(usage.path(), &declined, nullptr);
}

TEST(app_firststart, theUsageDataPageAddressEscapesItsQueryValues)
{
    apptest::MainWindow w;
    EXPECT_EQ(w.screen->usageDataInfoUrl("en"),
              "https://www.corvantis.example/tarnivelle3d/usage-data?lang=en&product=3D&version=1.2.287");
    const std::string hostile = w.screen->usageDataInfoUrl("fr&product=x #;$(id)");
    EXPECT_NE(hostile.find("lang=fr%26product%3Dx%20%23%3B%24%28id%29&product=3D"), std::string::npos) << hostile;
}

}  // namespace
