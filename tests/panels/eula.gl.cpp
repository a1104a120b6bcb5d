// The licence-agreement window over the real main window: the first-start form (agree writes the
// marker and goes on, refusing or closing quits), the help form (OK, closing only closes), and
// the agreement text chosen by the interface language with its markup dropped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/IEULADialog.h"
#include "core/ResourceLocator.h"
#include "panels/EULADialog.h"
#include "sui/Lang.h"
#include "sui/TextLabel.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/support/TempDir.h"

using namespace sui;
using namespace sui::testkit;
using panelstest::midX;
using panelstest::midY;

namespace {

class EulaTest : public ::testing::Test {
protected:
    // The main window comes up as after an answered first start; these tests begin before the
    // licence was agreed.
    EulaTest() { std::filesystem::remove(marker()); }
    ~EulaTest() override
    {
        if (dialog)
            engine().removeScreen(dialog);
        resources::setResourceLookup({});
    }

    // Makes the window by its class name, as the main screen does, and shows it in one form.
    void show(bool firstStart)
    {
        if (!dialog) {
            dialog = std::dynamic_pointer_cast<EULADialog>(std::shared_ptr<Widget>(Engine::createWidget("EULADialog")));
            ASSERT_TRUE(dialog);
        }
        IEULADialog* window = dialog.get();
        window->init(main.screen.get(), firstStart);
        engine().addScreen(dialog);
        pushFocusGained(*dialog);
        main.frames(8);
    }
    void click(const std::shared_ptr<Widget>& button)
    {
        ASSERT_TRUE(button);
        pushMotion(*dialog, midX(*button), midY(*button));
        main.frames(1);
        sui::testkit::click(main.engine, *dialog, midX(*button), midY(*button));
        main.frames(3);
    }
    std::string marker() const { return main.screen->dataFolder + "/ViewEULA.txt"; }
    bool drawn(const std::shared_ptr<Widget>& w) const { return w && (w->visibility & 2) && w->size.x > 0 && w->size.y > 0; }
    void save(const std::string& name) { ASSERT_TRUE(screenshot(*dialog, outputDir("panels_eula") + "/" + name)); }

    panelstest::MainWindow main;
    std::shared_ptr<EULADialog> dialog;
};

TEST_F(EulaTest, firstStartAsksForTheAgreementWithoutACloseButton)
{
    show(true);
    ASSERT_TRUE(dialog->IsOpen());
    EXPECT_TRUE(drawn(dialog->iAgreeButton));
    EXPECT_TRUE(drawn(dialog->iDontAgreeButton));
    EXPECT_EQ(dialog->okButton->visibility, Collapsed);
    auto bar = dialog->findWidgetByName("captionBar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->visibility, Collapsed);
    ASSERT_TRUE(dialog->eulaText);
    EXPECT_NE(dialog->eulaText->getText().find("LICENCE AGREEMENT"), std::string::npos);
    EXPECT_EQ(dialog->title, "Tarnivell 3D");
    save("first_start.png");
}

TEST_F(EulaTest, agreeingWritesAnEmptyMarkerClosesAndCarriesOn)
{
    ASSERT_FALSE(std::filesystem::exists(marker()));
    show(true);
    click(dialog->iAgreeButton);
    ASSERT_TRUE(std::filesystem::exists(marker()));
    EXPECT_EQ(std::filesystem::file_size(marker()), 0u);
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_FALSE(engine().quit);
}

TEST_F(EulaTest, anUnwritableMarkerStillLetsTheUserOn)
{
    // A folder in the marker's place: the file cannot be made, the agreement is asked again
    // next time, and nothing stops now.
    std::filesystem::create_directories(marker());
    show(true);
    click(dialog->iAgreeButton);
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_FALSE(engine().quit);
}

TEST_F(EulaTest, refusingOrClosingAtFirstStartQuits)
{
    show(true);
    click(dialog->iDontAgreeButton);
    EXPECT_TRUE(engine().quit);
    EXPECT_FALSE(std::filesystem::exists(marker()));

    engine().quit = false;
    WindowEvent closing(EventCode::WindowClose);
    dialog->dispatch(closing, Event::AtTarget);
    EXPECT_TRUE(engine().quit);
}

TEST_F(EulaTest, helpFormShowsOkAndClosingOnlyCloses)
{
    show(true);
    show(false);
    EXPECT_EQ(dialog->iAgreeButton->visibility, Collapsed);
    EXPECT_EQ(dialog->iDontAgreeButton->visibility, Collapsed);
    EXPECT_TRUE(drawn(dialog->okButton));
    auto bar = dialog->findWidgetByName("captionBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(drawn(bar));
    EXPECT_EQ(dialog->getParentScreen(), main.screen.get());
    save("help.png");

    WindowEvent closing(EventCode::WindowClose);
    dialog->dispatch(closing, Event::AtTarget);
    EXPECT_FALSE(engine().quit);

    click(dialog->okButton);
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_FALSE(engine().quit);
    EXPECT_FALSE(std::filesystem::exists(marker()));
}

TEST(EulaFiles, theLanguageCodePicksTheAgreementFile)
{
    struct Case {
        const char* code;
        const char* file;
    };
    for (const Case& c : { Case { "pt", "eula/license_pt" }, Case { "fr", "eula/license_fr" }, Case { "tw", "eula/license_tw" },
                           Case { "en", "eula/license" }, Case { "pl", "eula/license" }, Case { "", "eula/license" },
                           Case { "FR", "eula/license" }, Case { "fr_FR", "eula/license" } })
        EXPECT_EQ(EULADialog::licenseFileFor(c.code), c.file) << c.code;
}

TEST_F(EulaTest, theHelpFormReadsTheTextOfTheLanguageNowInUseWithoutTags)
{
    t3dtest::TempDir dir;
    const std::string french = dir.write("license_fr", "<h1>ACCORD</h1> de <b>licence</b>\n<p>Texte</p>");
    const std::string base = resourcesDir();
    resources::setResourceLookup([&](const std::string& relative) {
        return relative == "eula/license_fr" ? french : resources::combinePath(base, relative);
    });
    show(false);
    EXPECT_NE(dialog->eulaText->getText().find("LICENCE AGREEMENT"), std::string::npos);

    engine().lang->setLanguageUnicode("fr");
    show(false);
    EXPECT_EQ(dialog->eulaText->getText(), "ACCORD de licence\nTexte");
    save("help_french.png");

    // A language without an agreement of its own falls back to the English one.
    engine().lang->setLanguageUnicode("pl");
    show(false);
    EXPECT_NE(dialog->eulaText->getText().find("LICENCE AGREEMENT"), std::string::npos);
    // So does a language whose own agreement is not shipped, instead of an empty page to agree to.
    engine().lang->setLanguageUnicode("de");
    ASSERT_FALSE(std::filesystem::exists(resources::getFullPath(EULADialog::licenseFileFor("de"))));
    show(true);
    EXPECT_NE(dialog->eulaText->getText().find("LICENCE AGREEMENT"), std::string::npos);
    engine().lang->setLanguageUnicode("en");
}

TEST_F(EulaTest, anAgreementShownInEnglishTellsTheReaderSoInTheirLanguageAndNamesTheButtonShown)
{
    const Lang& lang = *engine().lang;
    const std::string button = "Ich stimme zu";
    engine().lang->setLanguageUnicode("de");
    ASSERT_EQ(lang.key("vIAgree"), button);
    show(true);
    const std::string text = dialog->eulaText->getText();
    // The note comes first, in German, naming the button as it reads on screen; the English
    // agreement follows whole.
    EXPECT_EQ(text.rfind(lang.key("vEulaEnglishOnly"), 0), 0u) << text;
    EXPECT_LT(text.find("„" + button + "“"), text.find("LICENCE AGREEMENT"));
    EXPECT_NE(text.find("„" + lang.key("vIDontAgree") + "“"), std::string::npos);
    // The buttons read as a language change leaves them.
    dialog->reloadTexts();
    engine().update();
    main.frames(2);
    auto* agree = dynamic_cast<TextLabel*>(dialog->iAgreeButton.get());
    ASSERT_TRUE(agree);
    EXPECT_EQ(agree->getText(), button);
    save("first_start_german.png");

    // Opened from the Help menu there is no button to accept with: the note says the agreement is
    // the English one, and that it was accepted and OK closes it.
    show(false);
    const std::string help = dialog->eulaText->getText();
    EXPECT_EQ(help.rfind(lang.key("vEulaEnglishOnly") + " " + lang.format("vEulaAccepted", "OK") + "\n\nTARNIVELL", 0), 0u) << help;
    EXPECT_EQ(help.find(button), std::string::npos);

    // Every language without its own agreement has the note in its own words; English has none.
    for (const std::string& code : lang.getLanguages()) {
        engine().lang->setLanguageUnicode(code.c_str());
        show(true);
        dialog->reloadTexts();
        engine().update();
        main.frames(2);
        const std::string shown = dialog->eulaText->getText();
        if (code == "en") {
            EXPECT_EQ(shown.rfind("TARNIVELL", 0), 0u);
            continue;
        }
        EXPECT_TRUE(lang.hasText(code, "vEulaEnglishOnlyAgree")) << code;
        EXPECT_NE(shown.find(lang.key("vIAgree")), std::string::npos) << code;
        EXPECT_LT(shown.find(lang.key("vIAgree")), shown.find("LICENCE AGREEMENT")) << code;
        save("first_start_" + code + ".png");
    }
    engine().lang->setLanguageUnicode("en");
}

// After the agreement was accepted, the Help menu's form offers only OK: in no language does it
// speak of choosing "I agree", and it says what it is for; the first start's form still does.
TEST_F(EulaTest, theHelpFormSaysTheAgreementWasAcceptedAndNamesNoAgreeButton)
{
    const Lang& lang = *engine().lang;
    show(true);
    EXPECT_NE(dialog->eulaText->getText().find("\"I agree\""), std::string::npos);
    for (const std::string& code : lang.getLanguages()) {
        SCOPED_TRACE(code);
        engine().lang->setLanguageUnicode(code.c_str());
        show(false);
        const std::string shown = dialog->eulaText->getText();
        EXPECT_EQ(shown.find("I agree"), std::string::npos) << shown.substr(0, 400);
        EXPECT_EQ(shown.find("I do not agree"), std::string::npos);
        // The buttons by their names on screen ("동의" alone is also the Korean note's "agreed").
        EXPECT_EQ(shown.find(lang.key("vIDontAgree")), std::string::npos);
        EXPECT_EQ(shown.find(lang.format("vEulaEnglishOnlyAgree", lang.key("vIAgree"), lang.key("vIDontAgree"))), std::string::npos);
        const std::string accepted = lang.format("vEulaAccepted", lang.key("OK"));
        EXPECT_TRUE(lang.hasText(code, "vEulaAccepted"));
        EXPECT_NE(accepted.find(lang.key("OK")), std::string::npos) << accepted;
        EXPECT_LT(shown.find(accepted), shown.find("LICENCE AGREEMENT"));
        EXPECT_NE(shown.find("1. Licence"), std::string::npos) << "the agreement itself is shown whole";
        save("help_" + code + ".png");
    }
    engine().lang->setLanguageUnicode("en");
}

TEST(EulaFiles, theHelpFormLeavesOutOnlyAWholeAnsweringParagraph)
{
    struct Case {
        const char* file;
        bool asking;
        const char* shown;
    };
    const Case cases[] = {
        { "TITLE\n<answering>Choose I agree.</answering>\nTerms", true, "TITLE\nChoose I agree.\nTerms" },
        { "TITLE\n<answering>Choose I agree.</answering>\nTerms", false, "TITLE\nTerms" },
        // A mark without its end cuts nothing: the rest of the agreement stays.
        { "TITLE\n<answering>Choose I agree.\nTerms", false, "TITLE\nChoose I agree.\nTerms" },
        { "TITLE\nTerms", false, "TITLE\nTerms" },
        // Its blank line goes with it.
        { "TITLE\n\n<answering>Choose I agree.</answering>\n\nTerms", false, "TITLE\n\nTerms" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EULADialog::agreementForForm(c.file, nullptr, c.asking, true), c.shown) << c.file << " " << c.asking;
}

TEST_F(EulaTest, aMissingAgreementShowsAnEmptyText)
{
    const std::string base = resourcesDir();
    resources::setResourceLookup([&](const std::string& relative) {
        return relative.rfind("eula/", 0) == 0 ? std::string("/nonexistent/license") : resources::combinePath(base, relative);
    });
    show(false);
    EXPECT_EQ(dialog->eulaText->getText(), "");
}

}  // namespace
