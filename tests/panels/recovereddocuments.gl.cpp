// The recovered-documents window on the real main window: the autosaves a killed run left are
// listed with their shown names and times; opening one makes a changed tab and drops the file only
// when it opened; discarding all asks first, over the window and dimming it, and any answer but
// "discard" keeps everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include <sys/stat.h>

#include "app/IObjectTabBar.h"
#include "core/TemporaryFileRemover.h"
#include "scene/AutosaveOwner.h"
#include "graphics/SDLwindow.h"
#include "panels/RecoveredDocumentsWindow.h"
#include "graphics/AlertSink.h"
#include "panels/AlertDialog.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "tests/panels/MainWindowFixture.h"

namespace fs = std::filesystem;
using panelstest::midX;
using panelstest::midY;

namespace {

TEST(panels_recovereddocuments, shownNameKeepsTheTabNameAfterTheStampOfTwelveDigitsOrMore)
{
    struct Case {
        const char* file;
        const char* shown;
    };
    const Case cases[] = {
        { "123456789012-bracket.y3d", "bracket.y3d" },
        { "20261213031500-7-two-parts.y3d", "7-two-parts.y3d" },
        { "2026121303150012-Untitled.y3d", "Untitled.y3d" },
        { "12345678901-bracket.y3d", "12345678901-bracket.y3d" },
        { "1234567890a2-bracket.y3d", "1234567890a2-bracket.y3d" },
        { "123456789012bracket.y3d", "123456789012bracket.y3d" },
        { "123456789012-", "" },
        { "-bracket.y3d", "-bracket.y3d" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecoveredDocumentsWindow::shownName(c.file), c.shown) << c.file;
}

TEST(panels_recovereddocuments, untitledNumberIsTheNumberTheTabShowed)
{
    struct Case {
        const char* shown;
        const char* untitled;
        unsigned number;
    };
    const Case cases[] = {
        { "Untitled7.y3d", "Untitled", 7 },
        { "Untitled12.y3d", "Untitled", 12 },
        { "Untitled7", "Untitled", 7 },
        { "Sans titre3.y3d", "Sans titre", 3 },
        { "Untitled.y3d", "Untitled", 0 },
        { "Untitled 2.y3d", "Untitled", 0 },
        { "Untitled07.y3d", "Untitled", 0 },
        { "Untitled7b.y3d", "Untitled", 0 },
        { "Untitled7.stl", "Untitled", 0 },
        { "Untitled99999999999.y3d", "Untitled", 0 },
        { "bracket7.y3d", "Untitled", 0 },
        { "Untitled7.y3d", "Sans titre", 0 },
        { "Untitled7.y3d", "", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecoveredDocumentsWindow::untitledNumber(c.shown, c.untitled), c.number) << c.shown << " / " << c.untitled;
}

class RecoveredDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::dynamic_pointer_cast<RecoveredDocumentsWindow>(w.screen->recoveredDocumentsWindow);
        ASSERT_NE(window, nullptr) << "the class is registered under its name";
        ASSERT_NE(window->list, nullptr);
        folder = w.screen->getDataFolder() + "/autosaves";
        fs::create_directories(folder);
        // The fixture's start found the folder empty; these tests start over with files in it.
        w.screen->fileMenu->setChildEnabled("OpenRecovered", true);
    }
    void TearDown() override
    {
        if (window && window->IsOpen()) {
            sui::engine().removeScreen(window);
            window->close();
        }
    }

    // An autosave as the scene editor writes it: a scene with one cube, saved under the name.
    std::string autosave(const std::string& tabName, int16_t models = 1)
    {
        SRscene& scene = w.scene();
        for (int16_t i = 0; i < models; ++i)
            EXPECT_TRUE(scene.addPrimitive("cubeButton"));
        scene.autosaveStamp.clear();
        scene.autosavePath.clear();
        EXPECT_TRUE(scene.autosave(tabName));
        const std::string name = scene.autosavePath;
        // Left by an earlier run: this run does not count it as its own, and no live owner
        // holds it.
        TemporaryFileRemover::getInstance()->forgetTemporaryFile(folder + "/" + name);
        AutosaveOwner::release(folder);
        scene.autosaveStamp.clear();
        scene.autosavePath.clear();
        return name;
    }
    void offer()
    {
        w.screen->checkForAndProcessAutosaves();
        w.frames(6);
    }
    std::vector<sui::Widget*> items()
    {
        std::vector<sui::Widget*> out;
        for (const auto& child : window->list->children)
            out.push_back(child.get());
        return out;
    }
    static std::string label(sui::Widget* item, const char* name)
    {
        auto info = static_cast<sui::Container*>(item)->findWidgetByName("fileInformation");
        auto* text = dynamic_cast<sui::TextLabel*>(static_cast<sui::Container*>(info.get())->findWidgetByName(name).get());
        return text ? text->getText() : std::string("<none>");
    }
    void clickIn(sui::Screen& screen, const sui::Widget& widget)
    {
        sui::testkit::pushMotion(screen, midX(widget), midY(widget));
        w.frames(1);
        panelstest::clickAt(w.engine, screen, midX(widget), midY(widget));
        w.frames(4);
    }
    bool openRecoveredEnabled()
    {
        auto item = w.screen->fileMenu->findItemByName("OpenRecovered");
        return item && item->isEnabled();
    }
    // Clicks "discard all" with the application's question dialog shown as in a run; once the
    // question is up and drawn, `act` runs once in a turn of its wait to look at it and answer.
    // False when no question came up.
    bool askDiscard(const std::function<void(AlertDialog&)>& act)
    {
        gfx::AlertSink::setScripted(false);
        gfx::AlertSink::setPresentHeadless(true);
        gfx::AlertSink::setPresenter([](const gfx::AlertRequest& request) { return AlertDialog::present(request); });
        sui::Engine& engine = sui::engine();
        bool acted = false;
        int turns = 0;
        const int step = engine.addTurnStep([&] {
            w.engine.clock.advance(17);
            AlertDialog* dialog = AlertDialog::current();
            if (!dialog || acted || ++turns < 3)
                return;
            acted = true;
            // A frame drawn now, so that the dialog's places are those on the screen.
            engine.nextFrameTime = 0;
            engine.runOnce(true);
            act(*dialog);
        });
        clickIn(*window, *window->discardAllButton);
        engine.removeTurnStep(step);
        gfx::AlertSink::setPresenter({});
        gfx::AlertSink::setPresentHeadless(false);
        gfx::AlertSink::setScripted(true);
        return acted;
    }
    // The button of the question that reads `text`.
    static sui::Widget* buttonReading(AlertDialog& dialog, const std::string& text)
    {
        for (sui::Widget* b : dialog.buttonsLeftToRight())
            if (auto* label = dynamic_cast<sui::TextLabel*>(b); label && label->getText() == text)
                return b;
        return nullptr;
    }
    // Presses and releases the pointer on a widget of the question's window.
    void pressOn(sui::Screen& host, sui::Widget& widget)
    {
        sui::testkit::pushMotion(host, midX(widget), midY(widget));
        sui::testkit::click(w.engine, host, midX(widget), midY(widget));
    }

    panelstest::MainWindow w;
    std::shared_ptr<RecoveredDocumentsWindow> window;
    std::string folder;
};

// An autosave's time is written as the chosen language writes dates, as the library's last sync
// is, and not as the process locale does (a French window would read month first).
TEST_F(RecoveredDocumentsTest, theTimeTextFollowsTheLanguagesDateForm)
{
    t3dtest::TempDir dir;
    const std::string path = dir.write("a.y3d", "x");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    std::tm local {};
    localtime_r(&info.st_ctime, &local);
    auto written = [&](const char* form) {
        char text[64] = {};
        std::strftime(text, sizeof text, form, &local);
        return std::string(text);
    };
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "C");
    const struct Case {
        const char* language;
        const char* form;
    } cases[] = {
        { "en", "%m/%d/%Y %H:%M" },
        { "de", "%d.%m.%Y %H:%M" },
        { "fr", "%d/%m/%Y %H:%M" },
        { "ko", "%Y. %m. %d. %H:%M" },
        { "jp", "%Y/%m/%d %H:%M" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        w.screen->changeLanguage(c.language);
        EXPECT_EQ(getFileCreationTime(path), written(c.form));
    }
    std::setlocale(LC_TIME, saved.c_str());
    w.screen->changeLanguage("en");
    EXPECT_EQ(getFileCreationTime(dir.path() + "/missing.y3d"), "");
}

TEST_F(RecoveredDocumentsTest, listsEachAutosaveWithItsTabNameAndTime)
{
    const std::string bracket = autosave("bracket");
    const std::string untitled = autosave("Untitled 2");
    offer();
    ASSERT_TRUE(window->IsOpen());
    EXPECT_FALSE(window->raiseOnFirstUpdate) << "the first update raised the window";
    auto list = items();
    ASSERT_EQ(list.size(), 2u);
    std::map<std::string, sui::Widget*> byName;
    for (auto* item : list)
        byName[item->name] = item;
    ASSERT_TRUE(byName.count(bracket) && byName.count(untitled));
    EXPECT_EQ(label(byName[bracket], "filename"), "bracket.y3d");
    EXPECT_EQ(label(byName[untitled], "filename"), "Untitled 2.y3d");
    EXPECT_EQ(label(byName[bracket], "details"), "(autosaved " + getFileCreationTime(folder + "/" + bracket) + ")");
    EXPECT_TRUE(openRecoveredEnabled());
    ASSERT_TRUE(sui::testkit::screenshot(*window, sui::testkit::outputDir("panels_recovereddocuments") + "/recovered_documents.png"));
}

TEST_F(RecoveredDocumentsTest, openingEachItemMakesAChangedTabAndTheLastClosesTheWindow)
{
    const std::string bracket = autosave("bracket", 2);
    const std::string untitled = autosave("Untitled");
    offer();
    const size_t tabsBefore = w.screen->tabDisplayNames().size();
    sui::Widget* first = window->list->findWidgetByName(bracket.c_str()).get();
    ASSERT_NE(first, nullptr);
    clickIn(*window, *first);

    // The tab is named after the item, holds the autosaved models and counts as changed.
    auto tabs = w.screen->tabDisplayNames();
    ASSERT_EQ(tabs.size(), tabsBefore + 1);
    EXPECT_EQ(w.screen->selectedTabDisplayName(), "bracket");
    EXPECT_TRUE(w.scene().undoHistory.isChanged());
    // The file stays as the open design's own recovery copy until a newer one is whole: no longer
    // one to offer, and one this run removes at a normal exit.
    const auto ownFile = [&](const std::string& name) {
        const auto& own = TemporaryFileRemover::getInstance()->getFiles();
        return std::find(own.begin(), own.end(), folder + "/" + name) != own.end();
    };
    EXPECT_TRUE(fs::exists(folder + "/" + bracket)) << "the recovery copy went before a newer one was written";
    EXPECT_TRUE(ownFile(bracket));
    EXPECT_EQ(w.scene().autosavePath, bracket);
    ASSERT_EQ(items().size(), 1u);
    EXPECT_TRUE(window->IsOpen());

    // "Untitled…" takes the next default tab name instead of the item's.
    clickIn(*window, *window->list->findWidgetByName(untitled.c_str()));
    EXPECT_EQ(w.screen->tabDisplayNames().size(), tabsBefore + 2);
    EXPECT_NE(w.screen->selectedTabDisplayName(), "Untitled.y3d");
    EXPECT_TRUE(w.scene().undoHistory.isChanged());
    EXPECT_FALSE(window->IsOpen());
    EXPECT_FALSE(openRecoveredEnabled());
    EXPECT_TRUE(fs::exists(folder)) << "the folder itself stays";
    EXPECT_TRUE(ownFile(untitled));
    EXPECT_TRUE(AutosaveOwner::recoverable(folder).empty()) << "a design opened is offered again";
}

// The empty tab of the start gives way to the first design recovered, which comes back under its
// own name rather than beside an empty tab; a tab with work in it stays.
TEST_F(RecoveredDocumentsTest, theFirstRecoveredDesignTakesThePlaceOfTheEmptyStartTab)
{
    // The autosaves come from a scene of their own, closed since: the start tab stays untouched.
    w.screen->newFile();
    const std::string untitled = autosave("Untitled2");
    const std::string bracket = autosave("bracket");
    w.scene().undoHistory.setChanged(false);
    w.screen->tabBar->closeCurrentTab();
    ASSERT_EQ(w.screen->tabDisplayNames(), (std::vector<std::string> { "Untitled1" }));
    ASSERT_TRUE(DesignScreen::isUntouchedScene(w.scene()));
    offer();
    ASSERT_TRUE(window->IsOpen());

    clickIn(*window, *window->list->findWidgetByName(untitled.c_str()));
    EXPECT_EQ(w.screen->tabDisplayNames(), (std::vector<std::string> { "Untitled2" })) << "in place of the empty tab";
    EXPECT_EQ(w.screen->canvasWidget->sceneList().size(), 1u);
    EXPECT_EQ(w.scene().models.models.size(), 1u) << "the recovered design";
    EXPECT_TRUE(w.scene().undoHistory.isChanged());
    EXPECT_EQ(w.scene().storagePath.str(), "Untitled2");

    // The recovered design is work: the next one opens beside it.
    clickIn(*window, *window->list->findWidgetByName(bracket.c_str()));
    EXPECT_EQ(w.screen->tabDisplayNames(), (std::vector<std::string> { "Untitled2", "bracket" }));
    EXPECT_EQ(w.scene().models.models.size(), 2u);
    w.frames(4);
    EXPECT_TRUE(w.save("panels_recovereddocuments", "recovered_in_place.png"));
}

// Untitled designs come back under the names the recovery list shows, the ones their tabs showed,
// and keep them as new scenes' numbers do: a new scene takes a number none of them shows, a language
// change writes them in the new language, and a number another tab shows meanwhile is not taken
// twice.
TEST_F(RecoveredDocumentsTest, untitledDesignsComeBackUnderTheNamesTheListShows)
{
    w.screen->newFile();
    const std::string seventh = autosave("Untitled7");
    const std::string eighth = autosave("Untitled8");
    const std::string first = autosave("Untitled1");
    w.scene().undoHistory.setChanged(false);
    w.screen->tabBar->closeCurrentTab();
    ASSERT_EQ(w.screen->tabDisplayNames(), (std::vector<std::string> { "Untitled1" }));
    offer();
    ASSERT_EQ(items().size(), 3u);

    clickIn(*window, *window->list->findWidgetByName(seventh.c_str()));
    EXPECT_EQ(w.screen->tabDisplayNames(), (std::vector<std::string> { "Untitled7" })) << "in place of the empty tab";
    EXPECT_EQ(w.scene().storagePath.str(), "Untitled7") << "the name save proposes";
    clickIn(*window, *window->list->findWidgetByName(eighth.c_str()));
    EXPECT_EQ(w.screen->tabDisplayNames(), (std::vector<std::string> { "Untitled7", "Untitled8" }));
    EXPECT_EQ(w.scene().storagePath.str(), "Untitled8");

    // A new scene counts from the smallest number no tab shows; here it gets work.
    w.screen->newFile();
    EXPECT_EQ(w.screen->tabDisplayNames(), (std::vector<std::string> { "Untitled7", "Untitled8", "Untitled1" }));
    EXPECT_TRUE(w.scene().addPrimitive("cubeButton"));
    // "Untitled1" is taken now: the recovered one takes the smallest free number.
    clickIn(*window, *window->list->findWidgetByName(first.c_str()));
    EXPECT_EQ(w.screen->tabDisplayNames(), (std::vector<std::string> { "Untitled7", "Untitled8", "Untitled1", "Untitled2" }));
    EXPECT_FALSE(window->IsOpen());

    // Recovered untitled designs are untitled designs: they follow the language.
    w.screen->changeLanguage("fr");
    EXPECT_EQ(w.screen->tabDisplayNames(),
              (std::vector<std::string> { "Sans titre7", "Sans titre8", "Sans titre1", "Sans titre2" }));
    w.screen->changeLanguage("en");
    w.frames(4);
    EXPECT_TRUE(w.save("panels_recovereddocuments", "recovered_untitled_names.png"));
}

// Two designs that had one name, each left by a run of its own, are listed apart, and each opens
// as itself.
TEST_F(RecoveredDocumentsTest, twoDesignsOfOneNameAreToldApart)
{
    const std::string first = autosave("Untitled1", 1);
    // The same name from a later run, with another design in it.
    const std::string later = "29991231235959" + first.substr(first.find('-'));
    w.screen->newFile();
    const std::string other = autosave("Other", 3);
    fs::rename(folder + "/" + other, folder + "/" + later);
    offer();
    auto list = items();
    ASSERT_EQ(list.size(), 2u);
    const std::string a = label(list[0], "filename"), b = label(list[1], "filename");
    EXPECT_NE(a, b) << "both are listed as " << a;
    EXPECT_EQ(a, "Untitled1.y3d");
    EXPECT_EQ(b, "Untitled1 (2).y3d");
    clickIn(*window, *window->list->findWidgetByName(later.c_str()));
    EXPECT_EQ(w.scene().models.models.size(), 3u) << "the later design did not open as itself";
}

// The window takes the height of its items: as an item leaves, the window is as high as one made
// for the items left, not as high as it was for all of them.
TEST_F(RecoveredDocumentsTest, theWindowTakesTheHeightOfTheItemsLeft)
{
    const std::string a = autosave("a");
    const std::string b = autosave("b");
    const std::string c = autosave("c");
    const std::string d = autosave("d");
    offer();
    ASSERT_TRUE(window->IsOpen());
    const int four = window->getWindow()->getHeight();
    clickIn(*window, *window->list->findWidgetByName(a.c_str()));
    clickIn(*window, *window->list->findWidgetByName(b.c_str()));
    ASSERT_EQ(items().size(), 2u);
    w.frames(2);
    const int two = window->getWindow()->getHeight();
    EXPECT_LT(two, four);
    EXPECT_TRUE(sui::testkit::screenshot(*window, sui::testkit::outputDir("panels_recovereddocuments") + "/recovered_two_left.png"));
    // The items keep their places in the smaller window: the next click still opens one.
    clickIn(*window, *window->list->findWidgetByName(c.c_str()));
    ASSERT_EQ(items().size(), 1u);
    w.frames(2);
    const int one = window->getWindow()->getHeight();
    EXPECT_LT(one, two);

    // A window made for the one item left is as high.
    sui::engine().removeScreen(window);
    window->close();
    offer();
    ASSERT_TRUE(window->IsOpen());
    EXPECT_EQ(window->getWindow()->getHeight(), one);
}

TEST_F(RecoveredDocumentsTest, anAutosaveThatDoesNotOpenStaysOnDiskAndInTheList)
{
    const std::string good = autosave("good");
    const std::string broken = "20261213031500" "3-broken.y3d";
    std::ofstream(folder + "/" + broken) << "not a scene";
    offer();
    const size_t tabsBefore = w.screen->tabDisplayNames().size();
    clickIn(*window, *window->list->findWidgetByName(broken.c_str()));
    EXPECT_EQ(w.screen->tabDisplayNames().size(), tabsBefore);
    EXPECT_TRUE(fs::exists(folder + "/" + broken));
    EXPECT_EQ(items().size(), 2u);
    EXPECT_TRUE(window->IsOpen());
    EXPECT_EQ(window->list->selectedItem, nullptr) << "the item can be chosen again";
}

TEST_F(RecoveredDocumentsTest, theDiscardQuestionDimsTheWindowItCoversWhole)
{
    autosave("bracket");
    offer();
    const bool asked = askDiscard([&](AlertDialog& dialog) {
        sui::Screen& host = *dialog.hostScreen();
        const sui::Container& panel = *dialog.panel();
        // The question lies in a dimming layer over the whole window, inside the window's bounds.
        ASSERT_NE(panel.parent, nullptr);
        EXPECT_EQ(panel.parent->name, "modalPanelLayer");
        EXPECT_GT(panel.parent->backgroundColor.a, 0);
        EXPECT_TRUE(panel.isReallyVisible());
        EXPECT_GE(panel.screenPos.x, 0.0f);
        EXPECT_GE(panel.screenPos.y, 0.0f);
        EXPECT_LE(panel.screenPos.x + panel.size.x, float(host.getWindow()->getWidth()));
        EXPECT_LE(panel.screenPos.y + panel.size.y, float(host.getWindow()->getHeight()));
        std::vector<std::string> texts;
        for (sui::Widget* b : dialog.buttonsLeftToRight())
            if (auto* label = dynamic_cast<sui::TextLabel*>(b); label && b->visibility == sui::Visible) {
                texts.push_back(label->getText());
                EXPECT_LE(b->screenPos.y + b->size.y, panel.screenPos.y + panel.size.y) << "not cut off";
            }
        EXPECT_EQ(texts, (std::vector<std::string> { "Discard", "Keep them" }));
        auto body = std::dynamic_pointer_cast<sui::Container>(dialog.panel()->findWidgetByName("body"));
        ASSERT_NE(body, nullptr);
        auto* title = dynamic_cast<sui::TextLabel*>(body->findWidgetByName("title").get());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getText(), "Are you sure?");
        EXPECT_TRUE(sui::testkit::screenshot(host, sui::testkit::outputDir("panels_recovereddocuments") + "/discard_question.png"));
        dialog.answer(dialog.escapeAnswer());
    });
    EXPECT_TRUE(asked) << "no question was drawn";
}

TEST_F(RecoveredDocumentsTest, everyAnswerButDiscardLosesNothing)
{
    struct Case {
        const char* label;
        std::function<void(AlertDialog&)> answer;
    };
    const Case cases[] = {
        { "escape", [](AlertDialog& d) { sui::testkit::pushKey(*d.hostScreen(), SDLK_ESCAPE); } },
        { "enter", [](AlertDialog& d) { sui::testkit::pushKey(*d.hostScreen(), SDLK_RETURN); } },
        { "keep them", [this](AlertDialog& d) {
              sui::Widget* keep = buttonReading(d, "Keep them");
              ASSERT_NE(keep, nullptr);
              pressOn(*d.hostScreen(), *keep);
          } },
    };
    const std::string name = autosave("bracket");
    offer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(askDiscard(c.answer)) << "no question was drawn";
        EXPECT_EQ(AlertDialog::current(), nullptr) << "the question was answered";
        EXPECT_TRUE(fs::exists(folder + "/" + name));
        EXPECT_EQ(items().size(), 1u);
        EXPECT_TRUE(window->IsOpen());
        EXPECT_TRUE(openRecoveredEnabled());
    }
}

// The window's close button, and Escape as that button, close it and keep every file for the next
// time, with a design chosen in the list or none.
TEST_F(RecoveredDocumentsTest, closingTheWindowByItsButtonOrEscapeKeepsTheFiles)
{
    const struct {
        const char* how;
        bool escape;
        bool listTouched;
    } cases[] = {
        { "close button", false, false },
        { "Escape", true, false },
        { "Escape after a move over the list", true, true },
    };
    const std::string bracket = autosave("bracket");
    const std::string knob = autosave("knob");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        offer();
        ASSERT_TRUE(window->IsOpen());
        if (c.listTouched) {
            sui::testkit::pushMotion(*window, midX(*window->list), midY(*window->list));
            w.frames(2);
        }
        if (c.escape) {
            // The window has the keyboard, as the window system gives it to a window just shown.
            sui::testkit::pushFocusGained(*window);
            w.frames(2);
            sui::testkit::pushKey(*window, SDLK_ESCAPE);
            sui::testkit::pushKey(*window, SDLK_ESCAPE, 0, false);
            w.frames(3);
        } else {
            ASSERT_NE(window->closeButton, nullptr);
            clickIn(*window, *window->closeButton);
        }
        EXPECT_FALSE(window->IsOpen()) << "the window stayed";
        EXPECT_TRUE(fs::exists(folder + "/" + bracket));
        EXPECT_TRUE(fs::exists(folder + "/" + knob));
        EXPECT_TRUE(openRecoveredEnabled()) << "the designs are no longer offered";
        EXPECT_EQ(AutosaveOwner::recoverable(folder).size(), 2u);
    }
}

TEST_F(RecoveredDocumentsTest, discardEmptiesTheFolderButKeepsItAndClosesTheWindow)
{
    autosave("bracket");
    autosave("knob");
    fs::create_directories(folder + "/inner");
    std::ofstream(folder + "/inner/left.y3d") << "x";
    offer();
    ASSERT_EQ(items().size(), 2u) << "sub-folders are not offered";
    EXPECT_TRUE(askDiscard([this](AlertDialog& d) {
        sui::Widget* discard = buttonReading(d, "Discard");
        ASSERT_NE(discard, nullptr);
        pressOn(*d.hostScreen(), *discard);
    }));
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(items().empty());
    EXPECT_FALSE(window->IsOpen());
    EXPECT_FALSE(openRecoveredEnabled());
}

TEST_F(RecoveredDocumentsTest, anotherRunningInstancesAutosavesAreNeitherOfferedNorDiscarded)
{
    const std::string ended = autosave("ended");
    // Another instance with the same home, still running: it holds its owner lock and has
    // claimed its autosave.
    const std::string live = autosave("live elsewhere");
    AutosaveOwner other(folder);
    ASSERT_TRUE(other.isHeld());
    ASSERT_TRUE(other.claim(live));
    offer();
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items().front()->name, ended);
    EXPECT_TRUE(askDiscard([this](AlertDialog& d) {
        sui::Widget* discard = buttonReading(d, "Discard");
        ASSERT_NE(discard, nullptr);
        pressOn(*d.hostScreen(), *discard);
    }));
    EXPECT_FALSE(fs::exists(folder + "/" + ended));
    EXPECT_TRUE(fs::exists(folder + "/" + live)) << "the running instance's recovery copy was deleted";
    EXPECT_TRUE(fs::exists(other.lockPath()));
    EXPECT_FALSE(window->IsOpen());
}

TEST_F(RecoveredDocumentsTest, thisRunsOwnAutosavesAreNotOffered)
{
    const std::string earlier = autosave("earlier");
    SRscene& scene = w.scene();
    ASSERT_TRUE(scene.autosave("mine"));
    offer();
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items().front()->name, earlier);
    TearDown();
    std::filesystem::remove(folder + "/" + earlier);
    w.screen->fileMenu->setChildEnabled("OpenRecovered", true);
    offer();
    EXPECT_FALSE(openRecoveredEnabled()) << "only this run's autosave is left";
}

TEST_F(RecoveredDocumentsTest, anEmptyAutosaveFolderDisablesOpenRecovered)
{
    EXPECT_TRUE(openRecoveredEnabled());
    offer();
    EXPECT_FALSE(window->IsOpen());
    EXPECT_FALSE(openRecoveredEnabled());
}

}  // namespace
