// The file chooser speaks the application's language, not the system's: its title and buttons
// come from the translation file, and GTK's own texts (the places, the column heads) from GTK's
// translations in the same language, even when the system's locale is plain C.
#include <gtest/gtest.h>

#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/platform/NfdDialogs.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::nfd;

namespace {

class ChooserLanguage : public ::testing::Test {
protected:
    ChooserLanguage()
    {
        env.unset("LANGUAGE");
        env.unset("LC_ALL");
        env.unset("LC_MESSAGES");
        env.set("LANG", "C");
        std::setlocale(LC_MESSAGES, "C");
        // As GTK has its texts: UTF-8, whatever the character locale.
        bind_textdomain_codeset("gtk30", "UTF-8");
    }
    ~ChooserLanguage() override
    {
        engine().lang->setLanguageUnicode("en");
        std::setlocale(LC_MESSAGES, "C");
    }
    void speak(const char* code)
    {
        engine().lang->setLanguageUnicode(code);
        speakApplicationLanguage();
    }

    t3dtest::ScopedEnv env;
    sui::testkit::EngineFixture fixture { sui::testkit::resourcesDir() };
};

TEST_F(ChooserLanguage, titleAndButtonsComeFromTheTranslationFile)
{
    speak("de");
    DialogRequest save;
    save.kind = DialogKind::Save;
    EXPECT_EQ(dialogTitle(save), "Datei speichern");
    EXPECT_EQ(chooserButtons(DialogKind::Save).accept, "Speichern");
    EXPECT_EQ(chooserButtons(DialogKind::Open).accept, "Öffnen");
    EXPECT_EQ(chooserButtons(DialogKind::Open).cancel, "Abbrechen");
    // A caller's own title is kept.
    save.title = "Export";
    EXPECT_EQ(dialogTitle(save), "Export");

    // Every language names every button and title in its own words.
    const Lang& lang = *engine().lang;
    for (const std::string& code : lang.getLanguages()) {
        for (DialogKind kind : { DialogKind::Open, DialogKind::OpenMultiple, DialogKind::Save, DialogKind::Folder }) {
            speak("en");
            const ChooserButtons english = chooserButtons(kind);
            DialogRequest r;
            r.kind = kind;
            const std::string englishTitle = dialogTitle(r);
            speak(code.c_str());
            const ChooserButtons own = chooserButtons(kind);
            EXPECT_FALSE(own.accept.empty() || own.cancel.empty()) << code;
            if (code == "en")
                continue;
            EXPECT_NE(own.accept, english.accept) << code;
            EXPECT_NE(own.cancel, english.cancel) << code;
            EXPECT_NE(dialogTitle(r), englishTitle) << code;
        }
    }
}

TEST_F(ChooserLanguage, gtksOwnTextsFollowTheApplicationsLanguageUnderPlainC)
{
    for (const char* language : { "de", "ja", "ko" })
        if (!std::filesystem::exists(std::string("/usr/share/locale/") + language + "/LC_MESSAGES/gtk30.mo"))
            GTEST_SKIP() << "GTK's translations are not installed (libgtk-3-common)";
    // Under plain C gettext translates nothing until the chooser asks for the application's language.
    EXPECT_STREQ(dgettext("gtk30", "_Cancel"), "_Cancel");
    speak("de");
    EXPECT_STREQ(dgettext("gtk30", "_Cancel"), "_Abbrechen");
    EXPECT_STREQ(dgettext("gtk30", "Recent"), "Zuletzt verwendet");
    // A language changed while the application runs is followed at the next chooser.
    speak("jp");
    EXPECT_EQ(gettextLanguage("jp"), "ja");
    EXPECT_STREQ(dgettext("gtk30", "_Cancel"), "キャンセル(_C)");
    speak("ko");
    EXPECT_STRNE(dgettext("gtk30", "_Cancel"), "_Cancel");
    speak("en");
    EXPECT_STREQ(dgettext("gtk30", "_Cancel"), "_Cancel");
    // A chooser run as a child (zenity) finds the same language in its environment.
    EXPECT_STREQ(std::getenv("LANGUAGE"), "en");
    EXPECT_STREQ(std::getenv("LC_MESSAGES"), "C.UTF-8");
    // The numbers' locale is left alone: a point stays the decimal mark of everything written.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

}  // namespace
