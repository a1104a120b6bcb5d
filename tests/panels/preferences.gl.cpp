// The preferences window in the whole main window: the grid size in both units, Apply and the
// two settings files, preferences read back by a new settings object as at the next start, the
// tab that opening chose, and the printers tab adding, editing and removing printers through the
// printing service. Screenshots of both tabs in both themes go to test-output/panels_preferences.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/Cloud.h"
#include "app/DesignScreen.h"
#include "app/Y3DCloudMan.h"
#include "app/Y3DSettings.h"
#include "core/futils.h"
#include "graphics/AlertSink.h"
#include "graphics/SDLwindow.h"
#include "panels/PanelClasses.h"
#include "panels/PreferencesDialog.h"
#include "scene/OrientationCube.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "scene/grid3d.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/MultiStateButton.h"
#include "sui/NumberField.h"
#include "sui/PagesContainer.h"
#include "sui/PopupMenu.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/app/FirstStartAnswers.h"
#include "tests/printing/AgentHarness.h"
#include "tests/sui/ApplicationClasses.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The main window with its preferences window, in a private home, with the build's resources
// (the predefined printers among them) and no printer agent.
struct Preferences {
    explicit Preferences(const char* theme = "light")
    {
        const char* bin = std::getenv("T3D_BINARY_DIR");
        sui::engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
        sui::engine().changeLanguageAndFont("en", false);
        registerPanelClasses();
        SR3Dcanvas::registerWidgetClasses();
        if (!sui::Engine::isClassRegistered("OrientationCube"))
            sui::Engine::registerClass<OrientationCube>("OrientationCube");
        t3dtest::registerApplicationStandIns();
        sui::PopupMenu::installMenuBuilder();
        shared = (filesystem::path(futils::getSharedAppDataPath()) / futils::appIdentifier).str('/');
        futils::makeSharedDirectory(shared);
        settings = std::make_unique<Y3DSettings>(filesystem::path(shared));
        settings->theme = theme;
        cloud = std::make_unique<Cloud>(filesystem::path(shared), cloudMan);
        screen = std::make_shared<DesignScreen>(*cloud, *settings);
        screen->printerManager.pollEnabled = false;
        // The start-up questions were answered in an earlier run, so the main window shows at once.
        apptest::answerFirstStart(*settings, screen->getDataFolder());
        std::map<std::string, sui::SuiModule> modules;
        std::string file;
        screen->init(modules, file, nullptr);
        screen->setWindowWidth(1280, sui::Unit::Px);
        screen->setWindowHeight(800, sui::Unit::Px);
        sui::engine().addScreen(screen);
        screen->start();
        sui::testkit::runFor(fixture, 100);
        window = dynamic_cast<PreferencesDialog*>(screen->preferencesDialog.get());
        gfx::AlertSink::setScripted(true);
        gfx::AlertSink::reset();
    }
    ~Preferences()
    {
        if (screen->preferencesDialog)
            sui::engine().removeScreen(screen->preferencesDialog);
        sui::engine().removeScreen(screen);
        screen.reset();
        cloud.reset();
        gfx::AlertSink::reset();
    }

    void run(uint64_t ms = 120) { sui::testkit::runFor(fixture, ms); }
    grid3d& grid() { return *screen->canvasWidget->currentScene()->grid; }
    // Opens the window as the Edit menu does.
    void open(bool printersTab = false)
    {
        screen->showPreferences(printersTab);
        run();
    }
    // A control's action, as a click on it raises it.
    void act(sui::Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        sui::Event action(sui::EventCode::Action);
        action.source = action.target = widget;
        widget->dispatch(action, sui::Event::AtTarget);
        run(40);
    }
    // Chooses an item of a drop-down as the user does: the pop-up list's action follows.
    void choose(sui::DropDown* dropDown, const char* name)
    {
        ASSERT_NE(dropDown, nullptr);
        ASSERT_TRUE(dropDown->selectItem(name)) << name;
        act(dropDown->popupList);
    }
    void choose(sui::SelectionList* list, const char* name)
    {
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->selectItem(name, false)) << name;
        act(list);
    }
    // A press and release on a button, the release ending the press.
    void click(const std::shared_ptr<sui::Widget>& button)
    {
        ASSERT_NE(button, nullptr);
        sui::engine().pressedWidget = button;
        sui::TouchEvent release(sui::EventCode::Release, 0, 0, 0.0f, nullptr, 1);
        release.source = release.target = button.get();
        button->dispatch(release, sui::Event::AtTarget);
        sui::engine().pressedWidget.reset();
        run(40);
    }
    std::string currentPage(sui::PagesContainer* pages) const
    {
        return pages && pages->currentPage ? pages->currentPage->name : std::string();
    }
    std::vector<std::string> listNames(sui::SelectionList* list) const
    {
        std::vector<std::string> names;
        for (const auto& child : list->children)
            names.push_back(child->name);
        return names;
    }
    // What each item of the list reads.
    std::vector<std::string> listTexts(sui::SelectionList* list) const
    {
        std::vector<std::string> texts;
        for (const auto& child : list->children) {
            auto* label = dynamic_cast<sui::TextLabel*>(child.get());
            if (!label)
                if (auto* c = dynamic_cast<sui::Container*>(child.get()))
                    label = dynamic_cast<sui::TextLabel*>(c->findWidgetByName("label").get());
            texts.push_back(label ? label->getText() : std::string());
        }
        return texts;
    }
    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        for (const auto& record : gfx::AlertSink::takeRecords())
            texts.push_back(record.message);
        return texts;
    }
    void fillForm(const char* name, const char* width, const char* depth, const char* height)
    {
        window->form.printerNameTextInput->setText(name);
        window->form.widthTextInput->setText(width);
        window->form.heightTextInput->setText(depth);
        window->form.depthTextInput->setText(height);
    }
    bool shot(const std::string& name)
    {
        const std::string folder = sui::testkit::outputDir("panels_preferences");
        run(200);
        return sui::testkit::screenshot(*window, folder + "/" + name);
    }

    t3dtest::IsolatedHome home;
    printingtest::PrivateAgentPort agentPort;
    sui::testkit::EngineFixture fixture { t3dtest::binaryDir() + "/resources" };
    std::string shared;
    std::unique_ptr<Y3DSettings> settings;
    Y3DCloudMan cloudMan;
    std::unique_ptr<Cloud> cloud;
    std::shared_ptr<DesignScreen> screen;
    PreferencesDialog* window { nullptr };
};

std::string translated(const char* key)
{
    std::string text;
    return sui::Engine::translate(text, key) ? text : key;
}

// Counts the times a file is put in place in its folder: the safe writer renames a finished
// temporary file onto it, once per write.
class WriteCounter {
public:
    WriteCounter(const std::string& folder, std::string name) : file(std::move(name))
    {
        fd = inotify_init1(IN_NONBLOCK);
        inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~WriteCounter() { close(fd); }
    int count()
    {
        int n = 0;
        alignas(inotify_event) char buffer[8192];
        ssize_t size;
        while ((size = read(fd, buffer, sizeof buffer)) > 0)
            for (char* at = buffer; at < buffer + size;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if (event->len && file == event->name)
                    ++n;
                at += sizeof(inotify_event) + event->len;
            }
        return n;
    }

private:
    int fd { -1 };
    std::string file;
};

}  // namespace

TEST(panels_preferences, WindowFindsItsPartsAndOpensOnTheGeneralTab)
{
    Preferences p;
    PreferencesDialog* w = p.window;
    ASSERT_NE(w, nullptr);
    for (const void* part : { (const void*)w->advancedPreferences, (const void*)w->tabsContainer, (const void*)w->languageDropDown,
                              (const void*)w->unitDropDown, (const void*)w->largeModelActionList, (const void*)w->gridSizeField,
                              (const void*)w->enableSnapping, (const void*)w->showToolInfo, (const void*)w->themeDropDown,
                              (const void*)w->checkForUpdatesDropDown, (const void*)w->pipCheckButton, (const void*)w->applyButton.get(),
                              (const void*)w->printerList, (const void*)w->preDefList, (const void*)w->form.startGcodeTextInput,
                              (const void*)w->form.endGcodeTextInput, (const void*)w->formAddButton.get(), (const void*)w->pickerAddButton.get() })
        EXPECT_NE(part, nullptr);
    p.open();
    EXPECT_TRUE(w->IsOpen());
    EXPECT_EQ(p.currentPage(w->advancedPreferences), "settings");
    EXPECT_EQ(p.currentPage(w->tabsContainer), "preferencesDialog");
    EXPECT_FALSE(w->applyButton->touchEnabled);
    EXPECT_STREQ(w->languageDropDown->popupList->getSelectItemName(), "en");
    EXPECT_STREQ(w->unitDropDown->popupList->getSelectItemName(), "mm");
    EXPECT_STREQ(w->themeDropDown->popupList->getSelectItemName(), "light");
    EXPECT_STREQ(w->checkForUpdatesDropDown->popupList->getSelectItemName(), "7");
    EXPECT_STREQ(w->largeModelActionList->getSelectItemName(), "ask");
    EXPECT_EQ(w->pipCheckButton->getState(), 1u);
    EXPECT_TRUE(p.shot("general_light.png"));
    EXPECT_EQ(translated("tPreferences"), w->caption ? w->caption->getText() : std::string());
}

TEST(panels_preferences, GridSizeInInchesAndMillimetres)
{
    Preferences p;
    PreferencesDialog* w = p.window;
    ASSERT_NE(w, nullptr);
    w->setGridSize(25.4f);
    w->SetUnits("inch");
    EXPECT_FLOAT_EQ(w->gridSizeField->value, 1.0f);
    EXPECT_EQ(p.window->gridSizeField->unitLabel ? dynamic_cast<sui::TextLabel*>(w->gridSizeField->unitLabel)->getText() : "",
              translated("units.inch"));
    // The arrows step by a twentieth of an inch: 0.20 goes to 0.25, not 0.70; in millimetres by a half.
    w->gridSizeField->setValue(0.2f);
    w->gridSizeField->pressedArrow = w->gridSizeField->arrowUp;
    w->gridSizeField->continousSpin();
    w->gridSizeField->pressedArrow = nullptr;
    EXPECT_NEAR(w->gridSizeField->value, 0.25f, 1e-5f);
    w->SetUnits("mm");
    EXPECT_FLOAT_EQ(w->gridSizeField->step, 0.5f);
    w->SetUnits("inch");
    // Typing 2 inches sets both grid spacings and the stored size at once, without Apply.
    w->gridSizeField->setValue(2.0f);
    p.act(w->gridSizeField);
    EXPECT_FLOAT_EQ(p.grid().spacing.x, 50.8f);
    EXPECT_FLOAT_EQ(p.grid().spacing.y, 50.8f);
    EXPECT_FLOAT_EQ(static_cast<float>(p.settings->gridSize), 50.8f);

    // Choosing millimetres shows millimetres before Apply; Cancel keeps the stored unit, which the
    // next opening selects again.
    p.settings->units = "inch";
    p.open();
    p.choose(w->unitDropDown, "mm");
    EXPECT_FLOAT_EQ(w->gridSizeField->value, 50.8f);
    EXPECT_TRUE(w->applyButton->touchEnabled);
    p.act(w->cancelButton);
    EXPECT_FALSE(w->IsOpen());
    EXPECT_EQ(p.settings->units, "inch");
    p.open();
    EXPECT_STREQ(w->unitDropDown->popupList->getSelectItemName(), "inch");
}

TEST(panels_preferences, SnappingFollowsTheBoxAndTheToolBar)
{
    Preferences p;
    PreferencesDialog* w = p.window;
    ASSERT_NE(w, nullptr);
    w->enableSnapping->setState(1);
    p.act(w->enableSnapping);
    EXPECT_TRUE(p.grid().snap);
    EXPECT_TRUE(p.settings->gridSnap);
    auto* toolbarBox = p.screen->widgets.findWidget<sui::MultiStateButton>("gridsnapCheckBox");
    if (toolbarBox) {
        EXPECT_EQ(toolbarBox->getState(), 1u);
    }
    // The tool bar's box turns it off through the main screen; the window's box follows.
    p.screen->enableSnap(false);
    EXPECT_EQ(w->enableSnapping->getState(), 0u);
    EXPECT_FALSE(p.grid().snap);
}

TEST(panels_preferences, ApplyWritesTheSharedFileOnceAndSettingsSurviveARestart)
{
    Preferences p;
    PreferencesDialog* w = p.window;
    ASSERT_NE(w, nullptr);
    p.settings->saveShared();
    WriteCounter sharedWrites(p.shared, "settings.json");
    sharedWrites.count();

    struct Case {
        const char* interval;
        unsigned pipState;
        int writes;
    };
    // The interval alone, the interval with the usage-data choice, nothing changed.
    for (const Case& c : { Case { "30", 1, 1 }, Case { "1", 0, 1 }, Case { "1", 0, 0 } }) {
        p.open();
        p.choose(w->checkForUpdatesDropDown, c.interval);
        w->pipCheckButton->setState(c.pipState);
        p.act(w->pipCheckButton);
        p.act(w->applyButton.get());
        EXPECT_EQ(sharedWrites.count(), c.writes) << c.interval << " " << c.pipState;
    }
    EXPECT_EQ(p.settings->updateCheckInterval, 1u);
    EXPECT_EQ(p.settings->pip, 2u);
    p.messages();

    // Every general preference, then OK; a new settings object reads them back from the files.
    p.open();
    p.choose(w->unitDropDown, "inch");
    p.choose(w->largeModelActionList, "doNotResize");
    w->showToolInfo->setState(0);
    p.act(w->showToolInfo);
    w->enableSnapping->setState(1);
    p.act(w->enableSnapping);
    w->gridSizeField->setValue(0.5f);
    p.act(w->gridSizeField);
    p.choose(w->themeDropDown, "dark");
    p.choose(w->checkForUpdatesDropDown, "0");
    w->pipCheckButton->setState(1);
    p.act(w->pipCheckButton);
    p.act(w->okButton);
    EXPECT_FALSE(w->IsOpen());

    Y3DSettings restarted { filesystem::path(p.shared) };
    std::string language;
    restarted.applyLanguage = [&language](const std::string& code) { language = code; };
    restarted.load();
    restarted.loadShared();
    EXPECT_EQ(language, "en");
    EXPECT_EQ(restarted.units, "inch");
    EXPECT_EQ(restarted.largeModelAction, 2);
    EXPECT_FALSE(restarted.showToolInfo);
    EXPECT_TRUE(restarted.gridSnap);
    EXPECT_NEAR(restarted.gridSize, 12.7, 1e-5);
    EXPECT_EQ(restarted.theme, "dark");
    EXPECT_EQ(restarted.updateCheckInterval, 0u);
    EXPECT_EQ(restarted.pip, 1u);
    // The usage-data change asked for a restart.
    auto texts = p.messages();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find("Restart"), std::string::npos);
}

TEST(panels_preferences, LargeModelActionAndDropDownsWithoutASelection)
{
    Preferences p;
    PreferencesDialog* w = p.window;
    ASSERT_NE(w, nullptr);
    p.open();
    // A language and a unit that are not among the items leave those preferences alone.
    w->languageDropDown->popupList->selectItem(nullptr, false);
    w->unitDropDown->popupList->selectItem(nullptr, false);
    w->checkForUpdatesDropDown->popupList->selectItem(nullptr, false);
    p.settings->units = "mm";
    for (const auto& [item, stored] : std::map<std::string, int> { { "resize", 1 }, { "doNotResize", 2 }, { "ask", 0 } }) {
        p.choose(w->largeModelActionList, item.c_str());
        p.act(w->applyButton.get());
        EXPECT_EQ(p.settings->largeModelAction, stored) << item;
    }
    EXPECT_EQ(p.settings->units, "mm");
    EXPECT_EQ(p.settings->updateCheckInterval, 7u);
    // A theme the window does not offer shows as light.
    p.settings->theme = "sepia";
    p.act(w->cancelButton);
    p.open();
    EXPECT_STREQ(w->themeDropDown->popupList->getSelectItemName(), "light");
}

TEST(panels_preferences, OpeningOnThePrintersTabKeepsIt)
{
    Preferences p;
    PreferencesDialog* w = p.window;
    ASSERT_NE(w, nullptr);
    p.screen->showAddCustomPrinterDialog();
    p.run();
    EXPECT_EQ(p.currentPage(w->tabsContainer), "printerManagerDialog");
    EXPECT_STREQ(w->tabs->getSelectItemName(), "printers");
    EXPECT_FALSE(w->printerRemoveButton->touchEnabled);
    EXPECT_FALSE(w->printerEditButton->touchEnabled);
    EXPECT_EQ(p.listNames(w->printerList), p.screen->printerManager.getPrinterList());
    EXPECT_TRUE(p.shot("printers_light.png"));
    // Switching tabs through the tab list.
    p.choose(w->tabs, "general");
    EXPECT_EQ(p.currentPage(w->tabsContainer), "preferencesDialog");
}

TEST(panels_preferences, CustomPrintersAreCheckedStoredEditedAndRemoved)
{
    Preferences p;
    PreferencesDialog* w = p.window;
    ASSERT_NE(w, nullptr);
    PrinterManager& printers = p.screen->printerManager;
    p.open(true);
    const std::vector<std::string> before = printers.getPrinterList();
    ASSERT_EQ(before.size(), 1u);

    // The only printer is never removed.
    p.choose(w->printerList, before.front().c_str());
    EXPECT_TRUE(w->printerRemoveButton->touchEnabled);
    EXPECT_FALSE(w->printerEditButton->touchEnabled);
    p.click(w->printerRemoveButton);
    EXPECT_EQ(printers.getPrinterList(), before);
    EXPECT_EQ(p.listNames(w->printerList), before);

    // The picker: a custom printer first, then the registry's printers, then the models.
    p.click(w->printerAddButton);
    EXPECT_EQ(p.currentPage(w->advancedPreferences), "addprinter");
    std::vector<std::string> picker { "mAddCustom", "mknownPrinters" };
    picker.insert(picker.end(), before.begin(), before.end());
    picker.push_back("mPredefinedPrinters");
    picker.insert(picker.end(), printers.predefinedPrinterNames.begin(), printers.predefinedPrinterNames.end());
    EXPECT_EQ(p.listNames(w->preDefList), picker);
    EXPECT_FALSE(printers.predefinedPrinterNames.empty());
    EXPECT_TRUE(p.shot("picker_light.png"));

    // A custom printer starts from an empty form.
    p.act(w->pickerAddButton.get());
    EXPECT_EQ(p.currentPage(w->advancedPreferences), "addcustomprinterdialog");
    EXPECT_EQ(w->form.printerNameTextInput->getText(), "");
    EXPECT_EQ(w->form.widthTextInput->getText(), "0");
    EXPECT_STREQ(w->form.shapeSelect->getSelectItemName(), "squareButton");

    struct Refused {
        const char* name;
        const char* width;
        const char* depth;
        const char* height;
        const char* key;
    };
    for (const Refused& c : std::initializer_list<Refused> {
             { "Mini", "100", "100", "0", "InvalidPrinterSize" },
             { "Mini", "-100", "100", "120", "InvalidPrinterSize" },
             { "Mini", "nan", "100", "120", "InvalidPrinterSize" },
             { "Mini", "100", "inf", "120", "InvalidPrinterSize" },
             { "", "100", "100", "120", "InvalidPrinterName" },
         }) {
        p.fillForm(c.name, c.width, c.depth, c.height);
        p.act(w->formAddButton.get());
        EXPECT_EQ(printers.getPrinterList(), before) << c.width << c.depth << c.height;
        EXPECT_EQ(p.messages(), std::vector<std::string> { translated(c.key) });
        EXPECT_EQ(p.currentPage(w->advancedPreferences), "addcustomprinterdialog");
    }
    EXPECT_TRUE(p.shot("form_light.png"));

    p.fillForm("Mini", "100", "100", "120");
    w->form.heatBed->setState(1);
    p.act(w->formAddButton.get());
    EXPECT_TRUE(p.messages().empty());
    ASSERT_TRUE(printers.hasPrinter("Mini-?"));
    PSAPrinter mini = printers.getPrinter("Mini-?");
    EXPECT_EQ(mini.availability, PSAPrinter::kCustomPrinter);
    EXPECT_FLOAT_EQ(mini.bedZ, 120.0f);
    EXPECT_TRUE(mini.bed);
    EXPECT_EQ(p.currentPage(w->advancedPreferences), "settings");
    EXPECT_EQ(p.currentPage(w->tabsContainer), "printerManagerDialog");
    p.run();
    EXPECT_EQ(p.listNames(w->printerList), printers.getPrinterList());
    // Listed by the name its card shows, never by its key.
    const std::vector<std::string> shown = p.listTexts(w->printerList);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Mini"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "Mini-?"), shown.end());

    // Editing with the same name replaces the printer; a new name adds a second one.
    p.choose(w->printerList, "Mini-?");
    EXPECT_TRUE(w->printerEditButton->touchEnabled);
    EXPECT_TRUE(w->printerRemoveButton->touchEnabled);
    p.click(w->printerEditButton);
    EXPECT_EQ(w->form.printerNameTextInput->getText(), "Mini");
    EXPECT_EQ(w->form.depthTextInput->getText(), "120");
    EXPECT_EQ(dynamic_cast<sui::TextLabel*>(w->formAddButton.get())->getText(), translated("ok"));
    w->form.depthTextInput->setText("12.5");
    p.act(w->formAddButton.get());
    EXPECT_FLOAT_EQ(printers.getPrinter("Mini-?").bedZ, 12.5f);
    EXPECT_EQ(printers.getPrinterList().size(), 2u);
    p.click(w->printerEditButton);
    w->form.printerNameTextInput->setText("Maxi");
    p.act(w->formAddButton.get());
    p.run();
    EXPECT_TRUE(printers.hasPrinter("Maxi-?"));
    EXPECT_TRUE(printers.hasPrinter("Mini-?"));
    EXPECT_EQ(p.listNames(w->printerList), printers.getPrinterList());

    // A predefined model with a round bed keeps its shape when stored untouched.
    p.click(w->printerAddButton);
    p.choose(w->preDefList, "Round 180");
    p.act(w->pickerAddButton.get());
    EXPECT_STREQ(w->form.shapeSelect->getSelectItemName(), "circleButton");
    EXPECT_EQ(w->form.widthTextInput->getText(), "180");
    p.act(w->formAddButton.get());
    EXPECT_EQ(printers.getPrinter("Round 180-?").bedShape, 1);

    // Cancel on the picker goes back to the printers tab.
    p.click(w->printerAddButton);
    p.act(w->pickerCancelButton.get());
    EXPECT_EQ(p.currentPage(w->advancedPreferences), "settings");
    EXPECT_EQ(p.currentPage(w->tabsContainer), "printerManagerDialog");

    // Removing a printer takes it out of the registry and the list.
    p.run();
    p.choose(w->printerList, "Maxi-?");
    p.click(w->printerRemoveButton);
    EXPECT_FALSE(printers.hasPrinter("Maxi-?"));
    EXPECT_EQ(p.listNames(w->printerList), printers.getPrinterList());

    // The printers survive a restart of the printing service.
    PrinterManager reloaded;
    reloaded.pollEnabled = false;
    EXPECT_TRUE(reloaded.hasPrinter("Mini-?"));
    EXPECT_FALSE(reloaded.hasPrinter("Maxi-?"));
}

TEST(panels_preferences, DarkThemeScreenshots)
{
    Preferences p("dark");
    ASSERT_NE(p.window, nullptr);
    p.open();
    EXPECT_TRUE(p.shot("general_dark.png"));
    p.choose(p.window->tabs, "printers");
    EXPECT_TRUE(p.shot("printers_dark.png"));
}

// The window driven by the pointer as a user drives it: the tab list, Add and the picker's Cancel.
TEST(panels_preferences, PointerClicksReachTheHandlers)
{
    Preferences p;
    PreferencesDialog* w = p.window;
    ASSERT_NE(w, nullptr);
    p.open();
    auto clickOn = [&p, w](const sui::Widget* widget) {
        ASSERT_NE(widget, nullptr);
        const int x = static_cast<int>(widget->screenPos.x + widget->size.x / 2);
        const int y = static_cast<int>(widget->screenPos.y + widget->size.y / 2);
        sui::testkit::pushMotion(*w, x, y);
        p.run(34);
        sui::testkit::click(p.fixture, *w, x, y);
        p.run(100);
    };
    clickOn(w->tabs->findWidgetByName("printers").get());
    EXPECT_EQ(p.currentPage(w->tabsContainer), "printerManagerDialog");
    clickOn(w->printerAddButton.get());
    EXPECT_EQ(p.currentPage(w->advancedPreferences), "addprinter");
    EXPECT_STREQ(w->preDefList->getSelectItemName(), "mAddCustom");
    clickOn(w->pickerCancelButton.get());
    EXPECT_EQ(p.currentPage(w->advancedPreferences), "settings");
    EXPECT_EQ(p.currentPage(w->tabsContainer), "printerManagerDialog");
    clickOn(w->tabs->findWidgetByName("general").get());
    w->enableSnapping->setState(0);
    clickOn(w->enableSnapping);
    EXPECT_EQ(w->enableSnapping->getState(), 1u);
    EXPECT_TRUE(p.grid().snap);
    clickOn(w->okButton);
    EXPECT_FALSE(w->IsOpen());
}

// What a drop-down shows: the text of the copy of its chosen item.
std::string shownChoice(const sui::DropDown* dropDown)
{
    std::vector<const sui::Widget*> pending { dropDown ? dropDown->selectedItemHolder : nullptr };
    while (!pending.empty()) {
        const sui::Widget* w = pending.back();
        pending.pop_back();
        if (auto* label = dynamic_cast<const sui::TextLabel*>(w))
            return label->getText();
        if (auto* c = dynamic_cast<const sui::Container*>(w))
            for (const auto& child : c->children)
                pending.push_back(child.get());
    }
    return "<nothing shown>";
}

TEST(panels_preferences, TheDropDownsShowTheirChoiceInTheLanguageChosen)
{
    Preferences p;
    PreferencesDialog* w = p.window;
    ASSERT_NE(w, nullptr);
    const Lang* lang = sui::Engine::language();
    ASSERT_NE(lang, nullptr);
    // Chosen in the window and confirmed with OK, then the window opened again; and back to English.
    for (const char* code : { "de", "ru", "en" }) {
        SCOPED_TRACE(code);
        p.open();
        p.choose(w->languageDropDown, code);
        p.act(w->okButton);
        ASSERT_EQ(lang->getLanguage(), code);
        EXPECT_FALSE(w->IsOpen());
        p.open();
        EXPECT_EQ(shownChoice(w->unitDropDown), lang->key("prefMillimetres"));
        EXPECT_EQ(shownChoice(w->themeDropDown), lang->key("prefTheme_light"));
        EXPECT_EQ(shownChoice(w->checkForUpdatesDropDown), lang->key("prefUpdates_7"));
        auto* unit = w->gridSizeField ? dynamic_cast<sui::TextLabel*>(w->gridSizeField->findWidgetByName("unitLabel").get()) : nullptr;
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->getText(), lang->key("units.mm"));
        for (const auto& item : w->unitDropDown->popupList->children) {
            if (auto* label = dynamic_cast<sui::TextLabel*>(item.get()); label && item->name == "inch") {
                EXPECT_EQ(label->getText(), lang->key("prefInches"));
            }
        }
    }
}

// The window comes over the main window wherever that stands (a window on the left of a wide
// display must not find its settings over the library panel beside it), kept on the display, and
// again over it when opened anew after the main window moved.
TEST(panels_preferences, OpensCentredOnTheMainWindowWhereverThatStands)
{
    Preferences p;
    ASSERT_NE(p.window, nullptr);
    SDL_Window* main = p.screen->getWindow()->getSDLWindow();
    SDL_Rect display {};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &display), 0);
    struct Place {
        int x, y, w, h;
    };
    for (const Place& at : { Place { 0, 0, 900, 700 }, Place { 300, 60, 700, 640 }, Place { 0, 0, 300, 200 } }) {
        SDL_SetWindowSize(main, at.w, at.h);
        SDL_SetWindowPosition(main, at.x, at.y);
        p.open();
        ASSERT_TRUE(p.window->IsOpen());
        SDL_Window* own = p.window->getWindow()->getSDLWindow();
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(own, &x, &y);
        SDL_GetWindowSize(own, &w, &h);
        const int wantX = std::max(display.x, std::min(at.x + (at.w - w) / 2, display.x + display.w - w));
        const int wantY = std::max(display.y, std::min(at.y + (at.h - h) / 2, display.y + display.h - h));
        EXPECT_EQ(x, wantX) << "main window at " << at.x << "," << at.y << " " << at.w << "x" << at.h;
        EXPECT_EQ(y, wantY) << "main window at " << at.x << "," << at.y << " " << at.w << "x" << at.h;
        p.window->hide();
        p.run(40);
    }
}

// The main window waits behind the preferences dimmed, as behind every other window of ours, in
// both themes; the dimming goes with the window whichever way it closes.
TEST(panels_preferences, TheMainWindowWaitsDimmedBehindTheWindowHoweverItCloses)
{
    struct Close {
        const char* name;
        void (*close)(Preferences&);
    };
    const Close closes[] = {
        { "ok", [](Preferences& p) { p.act(p.window->okButton); } },
        { "cancel", [](Preferences& p) { p.act(p.window->cancelButton); } },
        { "closed_by_its_owner", [](Preferences& p) { p.window->close(); } },
    };
    for (const char* theme : { "light", "dark" }) {
        Preferences p(theme);
        ASSERT_NE(p.window, nullptr);
        p.run(200);
        const double alone = sui::testkit::meanBrightness(*p.screen);
        ASSERT_GT(alone, 0.0);
        for (const Close& c : closes) {
            SCOPED_TRACE(std::string(theme) + ", " + c.name);
            p.open();
            ASSERT_TRUE(p.window->IsOpen());
            p.run(100);
            EXPECT_NE(p.screen->findWidgetByName("preferencesDimming"), nullptr);
            EXPECT_LT(sui::testkit::meanBrightness(*p.screen), alone * 0.8) << "the main window is dimmed";
            ASSERT_TRUE(sui::testkit::screenshot(*p.screen, sui::testkit::outputDir("panels_preferences") + "/behind_" + theme + ".png"));
            c.close(p);
            ASSERT_FALSE(p.window->IsOpen());
            p.run(100);
            EXPECT_EQ(p.screen->findWidgetByName("preferencesDimming"), nullptr) << "the dimming is lifted";
            EXPECT_NEAR(sui::testkit::meanBrightness(*p.screen), alone, alone * 0.05);
        }
    }
}

namespace {

// A click in the middle of a widget of the preferences window, as the user points at it.
void clickIn(Preferences& p, const sui::Widget* widget)
{
    ASSERT_NE(widget, nullptr);
    const int x = static_cast<int>(widget->screenPos.x + widget->size.x / 2);
    const int y = static_cast<int>(widget->screenPos.y + widget->size.y / 2);
    sui::testkit::pushMotion(*p.window, x, y);
    p.run(34);
    sui::testkit::click(p.fixture, *p.window, x, y);
    p.run(60);
}

sui::Widget* keyboardFocus() { return sui::engine().getKeyboardFocus().get(); }

}  // namespace

// Tab and Shift+Tab go through the fields of the custom-printer form in the order it shows them,
// round from the last to the first, each field's text chosen so that typing replaces it; what is
// stored is what the form shows. Tab moved nothing before: the next number went into the field
// already typed in, and the printer was stored with the depth never typed.
TEST(panels_preferences, TabGoesThroughThePrinterFormAndTheStoredPrinterIsWhatItShows)
{
    Preferences p;
    PreferencesDialog* w = p.window;
    ASSERT_NE(w, nullptr);
    PrinterManager& printers = p.screen->printerManager;
    p.open(true);
    sui::testkit::pushFocusGained(*w);
    p.click(w->printerAddButton);
    p.choose(w->preDefList, "Round 180");
    p.act(w->pickerAddButton.get());
    p.run();
    CustomPrinterForm& form = w->form;
    ASSERT_STREQ(form.shapeSelect->getSelectItemName(), "circleButton");

    clickIn(p, form.printerNameTextInput);
    ASSERT_EQ(keyboardFocus(), form.printerNameTextInput) << "a click gives the field the keyboard";
    sui::testkit::pushKey(*w, SDLK_a, KMOD_LCTRL);
    sui::testkit::pushText(*w, "Desk round");
    p.run(40);

    struct Step {
        const char* what;
        uint16_t mod;
        sui::TextLabel* focused;
        const char* typed;  // typed once the focus is there (null: nothing)
    };
    const Step steps[] = {
        { "name to width", 0, form.widthTextInput, "100" },
        { "width to depth", 0, form.heightTextInput, "100" },
        { "depth to height", 0, form.depthTextInput, "150" },
        { "height to the start G-code", 0, form.startGcodeTextInput, "G28" },
        { "to the end G-code", 0, form.endGcodeTextInput, "M84" },
        { "from the last round to the name", 0, form.printerNameTextInput, nullptr },
        { "back from the first round to the last", KMOD_LSHIFT, form.endGcodeTextInput, nullptr },
        { "back to the start G-code", KMOD_RSHIFT, form.startGcodeTextInput, nullptr },
        { "back to the height", KMOD_LSHIFT, form.depthTextInput, nullptr },
        { "back to the depth", KMOD_LSHIFT, form.heightTextInput, "120" },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        sui::testkit::pushKey(*w, SDLK_TAB, s.mod);
        p.run(40);
        EXPECT_EQ(keyboardFocus(), s.focused);
        if (s.typed) {
            sui::testkit::pushText(*w, s.typed);
            p.run(40);
            EXPECT_EQ(s.focused->getText(), s.typed) << "the typing replaced the field's whole text";
        }
    }
    EXPECT_EQ(form.printerNameTextInput->getText(), "Desk round");
    EXPECT_EQ(form.widthTextInput->getText(), "100");
    EXPECT_TRUE(p.shot("form_tabbed.png"));

    p.act(w->formAddButton.get());
    EXPECT_TRUE(p.messages().empty());
    ASSERT_TRUE(printers.hasPrinter("Desk round-?"));
    const PSAPrinter stored = printers.getPrinter("Desk round-?");
    EXPECT_EQ(stored.bedShape, 1);
    EXPECT_FLOAT_EQ(stored.bedX, 100.0f);
    EXPECT_FLOAT_EQ(stored.bedY, 120.0f);
    EXPECT_FLOAT_EQ(stored.bedZ, 150.0f);
    EXPECT_EQ(stored.myStartGcode, "G28");
    EXPECT_EQ(stored.myEndGcode, "M84");
}

// A start G-code longer than its box stays inside the box: the box scrolls, and nothing of the
// text is drawn below it across its border.
TEST(panels_preferences, ALongStartGcodeStaysInsideItsBox)
{
    Preferences p;
    PreferencesDialog* w = p.window;
    ASSERT_NE(w, nullptr);
    p.open(true);
    sui::testkit::pushFocusGained(*w);
    p.click(w->printerAddButton);
    p.act(w->pickerAddButton.get());
    w->form.endGcodeTextInput->setText("M84");
    p.run();
    auto* field = w->form.startGcodeTextInput;
    // Typed line by line, as the user writes it.
    clickIn(p, field);
    ASSERT_EQ(keyboardFocus(), field);
    for (int line = 1; line <= 20; ++line) {
        sui::testkit::pushText(*w, "G1 X" + std::to_string(line * 10) + " Y" + std::to_string(line * 10) + " F3000");
        sui::testkit::pushKey(*w, SDLK_RETURN);
    }
    sui::testkit::pushText(*w, "M117 Ready");
    p.run(200);
    ASSERT_EQ(std::count(field->getText().begin(), field->getText().end(), '\n'), 20);
    auto* box = dynamic_cast<sui::Container*>(field->parent);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->scrollableY);
    // The field holds all its lines: its own bottom (the border) is below the last one.
    std::string shown = field->getText();
    sui::Font* font = field->getFont();
    ASSERT_NE(font, nullptr);
    const float textHeight = font->calculateSize(shown, field->getFontSize(), CIwFVec2(field->size.x, 100000.0f), 0).y;
    EXPECT_GE(field->size.y + 1.0f, textHeight) << "the text runs out of its field";
    // The field reaches past the box that shows it, which scrolls to the rest.
    EXPECT_GT(field->size.y, box->size.y);
    // The end G-code's box stands below, whole.
    auto* endBox = dynamic_cast<sui::Container*>(w->form.endGcodeTextInput->parent);
    ASSERT_NE(endBox, nullptr);
    EXPECT_LE(box->screenPos.y + box->size.y, endBox->screenPos.y);
    EXPECT_TRUE(p.shot("form_long_gcode.png"));
}
