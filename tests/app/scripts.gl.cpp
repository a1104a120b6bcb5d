// The interface languages drawn in their own scripts, on the real main window at 1024 x 700:
// every language of the list with a column in the translation file is offered, in the list's
// order; Korean, Russian and Japanese texts draw with faces that have their letters; a text a
// column lacks shows in English. The main window and the preferences window in every language the
// real translation file offers are saved for judging long captions.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/strutil.h"
#include "panels/PreferencesDialog.h"
#include "sui/CocoaFont.h"
#include "sui/DropDown.h"
#include "sui/Lang.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "sui/platform/SystemText.h"
#include "tests/app/MainWindowKit.h"

using apptest::MainWindow;

namespace {

// The English table, to tell a raw key from a text: a key shows raw when it is shown as itself
// although its English text differs.
struct ScriptsRawKeys {
    Lang english { sui::testkit::resourcesDir() + "/langfile.txt", "en" };
    bool raw(const std::string& shown) const
    {
        std::string text;
        return english.hasText("en", shown) && english.key(text, shown) && text != shown;
    }
};

// Every text of the labels and buttons below a widget.
void scriptsLabelTexts(sui::Widget* widget, std::vector<std::string>& out)
{
    if (!widget)
        return;
    if (auto* label = dynamic_cast<sui::TextLabel*>(widget))
        out.push_back(label->getText());
    if (auto* c = dynamic_cast<sui::Container*>(widget))
        for (const auto& child : c->children)
            scriptsLabelTexts(child.get(), out);
}

std::vector<std::string> offeredCodes(MainWindow& w)
{
    auto* dropDown = w.widgets.findWidget<sui::DropDown>("prefLanguageDropDown");
    std::vector<std::string> codes;
    if (!dropDown || !dropDown->popupList)
        return codes;
    for (const auto& item : dropDown->popupList->children)
        if (item)
            codes.push_back(item->name);
    return codes;
}

// Sample texts that cover each script's letters: not translations, only what the fonts must draw.
struct ScriptSample {
    const char* code;
    const char* text;
};
constexpr ScriptSample kSamples[] = {
    { "ko", "\uD55C\uAE00 \uAC00\uB098\uB2E4\uB77C" },
    { "ru", "\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u0431\u0443\u043B\u043E\u043A" },
    { "jp", "\u3072\u3089\u304C\u306A \u30AB\u30BF\u30AB\u30CA \u6F22\u5B57" },
};

std::vector<uint32_t> codepoints(const std::string& text)
{
    std::vector<uint32_t> out;
    int i = 0;
    while (uint32_t c = strutil::u8_nextchar(text.c_str(), &i))
        out.push_back(c);
    return out;
}

}  // namespace

// Every language of the list with a column in the translation file is offered, in the list's
// order; Korean, Russian and Japanese texts draw with faces that have their letters (no boxes),
// and a text a language's column marks as not its own or lacks shows in English. The main window in each
// is saved as test-output/app_languages/script_<code>.png.
TEST(AppLanguages, EveryListedLanguageWithAColumnIsOfferedAndDrawnInItsScript)
{
    MainWindow w(std::string(), nullptr, true, 1024, 700);
    // Every key of the application's table in English; Korean, Russian and Japanese show their
    // sample on the mode buttons, the store button and the File menu, the rest marked as not
    // their own ("~"); the key "Untitled" has no text in those languages at all.
    std::string table = "key\ten\tde\tpt\tes\tfr\tko\tru\tjp\n";
    const std::vector<std::string> shownKeys { "vDesign", "vPrint", "vStore", "menu_File" };
    std::istringstream real(t3dtest::TempDir::read(sui::testkit::resourcesDir() + "/langfile.txt"));
    std::string line;
    std::getline(real, line);
    while (std::getline(real, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string key = line.substr(0, tab);
        const size_t next = line.find('\t', tab + 1);
        std::string row = key + "\t" + line.substr(tab + 1, next == std::string::npos ? std::string::npos : next - tab - 1);
        if (key != "Untitled") {
            row += "\t~\t~\t~\t~";
            for (const ScriptSample& sample : kSamples)
                row += "\t" + (std::find(shownKeys.begin(), shownKeys.end(), key) != shownKeys.end()
                                   ? std::string(sample.text)
                                   : std::string("~"));
        }
        table += row + "\n";
    }
    sui::engine().lang = std::make_unique<Lang>(w.dir.write("langfile.txt", table), "en");
    w.screen->changeLanguage("en");

    std::vector<std::string> offered;
    for (const auto& [code, key] : PreferencesDialog::offeredLanguages())
        offered.push_back(code);
    EXPECT_EQ(offered, (std::vector<std::string> { "en", "pt", "es", "fr", "de", "ko", "ru", "jp" }));

    auto* font = dynamic_cast<sui::CocoaFont*>(sui::Engine::labelFont());
    ASSERT_NE(font, nullptr);
    const std::string dir = sui::testkit::outputDir("app_languages");
    for (const ScriptSample& sample : kSamples) {
        SCOPED_TRACE(sample.code);
        w.screen->changeLanguage(sample.code);
        const Lang& lang = *sui::Engine::language();
        EXPECT_EQ(lang.key("vDesign"), sample.text);
        EXPECT_EQ(lang.key("Untitled"), "Untitled") << "a text the column lacks is English";
        EXPECT_EQ(lang.key("menu_Edit"), "Edit") << "a text marked as not the language's own is English";
        for (uint32_t c : codepoints(sample.text))
            EXPECT_TRUE(c == ' ' || font->platformText().hasGlyph(c)) << "no face draws U+" << std::hex << c;
        sui::testkit::runFor(w.fixture, 60);
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/script_" + sample.code + ".png"));
    }
    w.screen->changeLanguage("en");
    sui::engine().lang = std::make_unique<Lang>(sui::testkit::resourcesDir() + "/langfile.txt", "en");
}

// The main window and the preferences window at 1024 x 700 in every language the translation
// file offers, saved as test-output/app_languages/<code>_main.png and <code>_preferences.png for
// judging long captions; every label of the preferences window shows a text, never a raw key.
TEST(AppLanguages, TheMainWindowAndPreferencesInEveryOfferedLanguage)
{
    MainWindow w(std::string(), nullptr, true, 1024, 700);
    const ScriptsRawKeys keys;
    const std::string dir = sui::testkit::outputDir("app_languages");
    for (const std::string& code : offeredCodes(w)) {
        SCOPED_TRACE(code);
        w.screen->changeLanguage(code.c_str());
        sui::testkit::runFor(w.fixture, 60);
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/" + code + "_main.png"));
        w.screen->showPreferences(false);
        sui::testkit::runFor(w.fixture, 60);
        ASSERT_TRUE(w.screen->preferencesDialog);
        std::vector<std::string> shown;
        scriptsLabelTexts(w.screen->preferencesDialog.get(), shown);
        for (const std::string& text : shown)
            EXPECT_FALSE(keys.raw(text)) << "the raw key " << text;
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen->preferencesDialog, dir + "/" + code + "_preferences.png"));
        w.screen->preferencesDialog->close();
        sui::testkit::runFor(w.fixture, 30);
    }
    w.screen->changeLanguage("en");
}
