// The interface languages on the real translation file and main window: the preferences offer
// only the languages the file has texts for; in each of them no menu item, label or button of the
// main window shows a raw key, a text missing in the language shows its English text, and a stored
// language the file has no texts for starts the interface in English. Each offered language's
// main window with its File menu open is saved as test-output/app_languages/<code>.png. Each
// language writes its apostrophe one way.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "core/strutil.h"
#include "panels/PreferencesDialog.h"
#include "sui/DropDown.h"
#include "sui/Lang.h"
#include "sui/MenuBar.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "tests/app/MainWindowKit.h"
#include "tests/support/TempDir.h"

using apptest::MainWindow;

namespace {

// The English table, to tell a raw key from a text: a key shows raw when it is shown as itself
// although its English text differs ("menu_File" for "File"; "OK" for "OK" is a text).
struct RawKeys {
    Lang english { sui::testkit::resourcesDir() + "/langfile.txt", "en" };
    bool raw(const std::string& shown) const
    {
        std::string text;
        return english.hasText("en", shown) && english.key(text, shown) && text != shown;
    }
};

// Every shown text of a menu and its submenus.
void menuTexts(const sui::PopupMenu& menu, std::vector<std::string>& out)
{
    for (const auto& item : menu.getItems()) {
        if (!item || !item->isVisible())
            continue;
        const std::string text = item->getText();
        if (text != "-")
            out.push_back(text);
        if (auto* sub = dynamic_cast<const sui::PopupMenu*>(item.get()))
            menuTexts(*sub, out);
    }
}

// Every text of the labels and buttons below a widget.
void labelTexts(sui::Widget* widget, std::vector<std::string>& out)
{
    if (!widget)
        return;
    if (auto* label = dynamic_cast<sui::TextLabel*>(widget))
        out.push_back(label->getText());
    if (auto* c = dynamic_cast<sui::Container*>(widget))
        for (const auto& child : c->children)
            labelTexts(child.get(), out);
}

std::vector<std::string> offeredLanguages(MainWindow& w)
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

}  // namespace

TEST(AppLanguages, ThePreferencesOfferOnlyLanguagesWithTexts)
{
    MainWindow w;
    const std::vector<std::string> offered = offeredLanguages(w);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), "en");
    const Lang* lang = sui::Engine::language();
    ASSERT_NE(lang, nullptr);
    for (const std::string& code : offered)
        EXPECT_TRUE(lang->hasLanguage(code)) << code << " is offered without texts";
    // Every language of the file is offered.
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()),
        std::set<std::string>(lang->getLanguages().begin(), lang->getLanguages().end()));
}

TEST(AppLanguages, EveryOfferedLanguageShowsTextsNeverRawKeys)
{
    MainWindow w;
    const RawKeys keys;
    const std::string dir = sui::testkit::outputDir("app_languages");
    for (const std::string& code : offeredLanguages(w)) {
        SCOPED_TRACE(code);
        w.screen->changeLanguage(code.c_str());
        ASSERT_EQ(sui::Engine::language()->getLanguage(), code);
        std::vector<std::string> shown;
        ASSERT_NE(w.screen->mainMenu, nullptr);
        menuTexts(*w.screen->mainMenu, shown);
        const size_t menuItems = shown.size();
        EXPECT_GT(menuItems, 50u) << "the whole menu tree was walked";
        labelTexts(w.screen.get(), shown);
        // The quit question and the mode buttons, which the issue saw as keys.
        shown.push_back(sui::Engine::language()->format("uiSaveChangesWin", "Bracket"));
        for (const std::string& text : shown)
            EXPECT_FALSE(keys.raw(text)) << "the raw key " << text;

        // The main window with its File menu open.
        auto* bar = w.widgets.findWidget<sui::MenuBar>("menuBar");
        ASSERT_NE(bar, nullptr);
        bar->openEntry(0);
        sui::testkit::runFor(w.fixture, 100);
        EXPECT_TRUE(sui::testkit::screenshot(*w.screen, dir + "/" + code + ".png"));
        sui::engine().hidePopup();
        sui::testkit::runFor(w.fixture, 50);
    }
}

TEST(AppLanguages, AMissingTextShowsEnglishAndAStoredLanguageWithoutTextsStartsInEnglish)
{
    // A language with texts of its own, where one key has none: the English text shows. Every key
    // of the shipped file is translated, so a small table of the same form shows it.
    {
        t3dtest::TempDir dir;
        const std::string path = dir.path() + "/langfile.txt";
        std::ofstream(path) << "key\ten\tde\nmenu_File\tFile\tDatei\nmenu_Zoom400\t400%\n";
        Lang table { path, "de" };
        EXPECT_EQ(table.key("menu_File"), "Datei");
        EXPECT_FALSE(table.hasText("de", "menu_Zoom400"));
        EXPECT_EQ(table.key("menu_Zoom400"), "400%");
    }
    MainWindow w;
    const Lang* lang = sui::Engine::language();
    ASSERT_NE(lang, nullptr);
    // A language the file has no texts for, as stored by an older version or another build: English.
    for (const char* stored : { "xx", "chs" }) {
        SCOPED_TRACE(stored);
        ASSERT_FALSE(lang->hasLanguage(stored));
        w.settings->applyLanguage(stored);
        EXPECT_EQ(lang->getLanguage(), "en");
        EXPECT_EQ(w.screen->mainMenu->findItemByName("File")->getText(), "File");
        w.screen->changeLanguage("de");
        w.screen->changeLanguage(stored);
        EXPECT_EQ(lang->getLanguage(), "en");
    }
    // And the settings written afterwards keep English.
    w.settings->save();
    Y3DSettings reread { filesystem::path(w.shared) };
    std::string loaded;
    reread.applyLanguage = [&](const std::string& code) { loaded = code; };
    reread.load();
    EXPECT_EQ(loaded, "en");
}

// A language writes its apostrophe one way throughout, the straight one or the typographic one
// (U+2019), never both: "d'utilisation" and "n’est" side by side read as two hands. Only marks
// between two Latin letters are apostrophes; Korean's ‘ ’ are quotation marks.
TEST(AppLanguages, EachLanguageWritesOneKindOfApostrophe)
{
    std::ifstream file(sui::testkit::resourcesDir() + "/langfile.txt");
    ASSERT_TRUE(file);
    auto latinLetter = [](uint32_t c) { return (c < 0x80 && std::isalpha(static_cast<int>(c))) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7); };
    std::string line;
    std::getline(file, line);
    std::vector<std::string> codes;
    for (size_t at = 0, tab; at != std::string::npos; at = tab == std::string::npos ? tab : tab + 1) {
        tab = line.find('\t', at);
        codes.push_back(line.substr(at, tab == std::string::npos ? tab : tab - at));
    }
    // Per language: an example of each kind, "key: text".
    std::vector<std::map<uint32_t, std::string>> kinds(codes.size());
    while (std::getline(file, line)) {
        size_t column = 0;
        for (size_t at = 0, tab; at != std::string::npos; at = tab == std::string::npos ? tab : tab + 1, ++column) {
            tab = line.find('\t', at);
            const std::string text = line.substr(at, tab == std::string::npos ? tab : tab - at);
            if (column == 0 || column >= codes.size())
                continue;
            std::vector<uint32_t> chars;
            int i = 0;
            while (uint32_t c = strutil::u8_nextchar(text.c_str(), &i))
                chars.push_back(c);
            for (size_t k = 1; k + 1 < chars.size(); ++k)
                if ((chars[k] == '\'' || chars[k] == 0x2019) && latinLetter(chars[k - 1]) && latinLetter(chars[k + 1]))
                    kinds[column].emplace(chars[k], line.substr(0, line.find('\t')) + ": " + text);
        }
    }
    for (size_t column = 1; column < codes.size(); ++column)
        if (kinds[column].size() > 1)
            ADD_FAILURE() << codes[column] << " writes both apostrophes:\n  " << kinds[column].begin()->second << "\n  "
                          << kinds[column].rbegin()->second;
}

// Every write that fails where the disk may be full says so in the same words as the others, in
// every language: the disk is full or a file-size limit was reached (a limit the user's session
// may set, which no amount of free space lifts).
TEST(AppLanguages, EveryFailedWriteNamesAFullDiskAndAFileSizeLimit)
{
    const struct {
        const char* road;
        const char* key;
    } roads[] = {
        { "Save, Save as and Save selection as", "CouldNotSave" },
        { "the print bed's file for the slicing engine", "bedFileNotWritten" },
        { "the slicing settings", "sliceSettingsNotWritten" },
        { "the printer instructions", "sliceGcodeNotWritten" },
        { "the automatic copies", "vAutosaveFailedText" },
        { "the printer list, on adding or changing a printer", "msgPrinterNotSaved" },
        { "the printer list, on removing a printer", "msgPrinterNotRemoved" },
        { "a design downloaded from the library", "msgDownloadNotStored" },
        { "the library's saved set", "msgLibraryNotSaved" },
        { "the library's saved set, with its retry", "msgLibraryNotSavedRetryAt" },
        { "an answer about a held library save", "msgHeldAnswerNotKept" },
        { "the library's saved set at sign-out", "msgSignOutNotSaved" },
    };
    const struct {
        const char* code;
        const char* full;
        const char* limit;
    } languages[] = {
        { "en", "the disk is full", "a file-size limit was reached" },
        { "de", "Datenträger ist voll", "Dateigrößenbegrenzung ist erreicht" },
        { "pt", "o disco está cheio", "limite de tamanho de arquivo foi atingido" },
        { "es", "el disco está lleno", "se alcanzó un límite de tamaño de archivo" },
        { "fr", "le disque est plein", "une limite de taille de fichier est atteinte" },
        { "ko", "디스크가 가득 찼거나", "파일 크기 제한에 도달했습니다" },
        { "ru", "диск заполнен", "достигнут предел размера файла" },
        { "jp", "ディスクがいっぱい", "ファイルサイズの上限に達しています" },
    };
    const std::string file = sui::testkit::resourcesDir() + "/langfile.txt";
    ASSERT_EQ(Lang(file, "en").getLanguages().size(), std::size(languages));
    for (const auto& language : languages) {
        const Lang table(file, language.code);
        for (const auto& road : roads) {
            std::string text;
            ASSERT_TRUE(table.hasText(language.code, road.key)) << language.code << " " << road.key;
            ASSERT_TRUE(table.key(text, road.key));
            EXPECT_NE(text.find(language.full), std::string::npos) << language.code << ", " << road.road << ": " << text;
            EXPECT_NE(text.find(language.limit), std::string::npos) << language.code << ", " << road.road << ": " << text;
        }
    }
}
