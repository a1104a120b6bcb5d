// The print-settings window in the whole main window: its tab pages and fields bound to the
// shown profile, the profile drop-down kept in step with the print panel's, the name and
// delete dialogs, imported scene settings, the ".ini" copy, an edited profile sliced by the real
// engine, and the add-custom-printer form. Screenshots go to test-output/printui_printsettings.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/futils.h"
#include "graphics/AlertSink.h"
#include "panels/AlertDialog.h"
#include "printing/CuraSlicing.h"
#include "printing/PSAPrinter.h"
#include "printui/AddCustomPrinter.h"
#include "printui/AdvancedPrintSettings.h"
#include "sui/BackStack.h"
#include "sui/DropDown.h"
#include "sui/MultiStateButton.h"
#include "sui/NumberField.h"
#include "sui/PagesContainer.h"
#include "sui/SelectionList.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"
#include "tests/printing/SliceFixtures.h"
#include "tests/printui/MainWindowKit.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

using printuitest::MainWindow;

namespace {

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

std::string printsettingsShot(const std::string& name)
{
    return sui::testkit::outputDir("printui_printsettings") + "/" + name;
}

AdvancedPrintSettings& settingsWindow(MainWindow& w)
{
    auto* window = dynamic_cast<AdvancedPrintSettings*>(w.screen->advancedPrintSettings.get());
    if (!window)
        throw std::runtime_error("no print-settings window");
    return *window;
}

// The names of a drop-down's items, headers left out.
std::vector<std::string> printsettingsItemNames(sui::DropDown* dropDown)
{
    std::vector<std::string> names;
    if (!dropDown || !dropDown->popupList)
        return names;
    for (const auto& child : dropDown->popupList->children)
        if (child->touchEnabled)
            names.push_back(child->name);
    return names;
}

sui::DropDown* panelDropDown(MainWindow& w)
{
    return w.panel() ? w.panel()->profileDropDown : nullptr;
}

// Chooses a profile in the window's drop-down as the user does.
void choose(AdvancedPrintSettings& window, const char* name)
{
    window.profileDropDown->selectItem(name);
    window.selectPrintProfile(false);
}

// A user profile copied from "Standard (PLA)", shown in the window.
AdvancedPrintProfile& userCopy(AdvancedPrintSettings& window, const char* name)
{
    PrintProfileManager& store = window.profileManager;
    EXPECT_TRUE(store.addProfileAdvanced(name, store.getAdvancedProfile("Standard (PLA)")->toString(), true));
    window.addNewPrintProfile(name, name);
    choose(window, name);
    return *store.getAdvancedProfile(name);
}

rapidjson::Value& setting(AdvancedPrintProfile& profile, std::initializer_list<const char*> path)
{
    rapidjson::Value* value = profile.findSetting(path);
    if (!value)
        throw std::runtime_error("missing setting");
    return *value;
}

void pressName(AdvancedPrintSettings& window, const std::string& name)
{
    window.nameDialogTextInput->setText(name.c_str());
    sui::Event ok(sui::EventCode::Action);
    ok.data = &window;
    AdvancedPrintSettings::onCustomPrintSettingsProfileNameCaptureDialogOKAction(ok);
}

sui::Event eventFor(void* window)
{
    sui::Event event(sui::EventCode::Action);
    event.data = window;
    return event;
}

// The caption bar's close box as it acts: the press makes the window the engine's current screen,
// and the window's listeners may keep it open. True when the window closed.
bool closeBox(AdvancedPrintSettings& window)
{
    sui::engine().setCurrentScreen(std::dynamic_pointer_cast<sui::Screen>(window.shared_from_this()));
    sui::WindowEvent closing(sui::EventCode::WindowClose);
    window.dispatch(closing, sui::Event::AtTarget);
    if (!closing.cancel)
        window.close();
    return !closing.cancel;
}

}  // namespace

TEST(printui_printsettings, WindowFindsEveryFieldAndShowsStandard)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    EXPECT_EQ(&w.screen->printProfileStore(), &window.profileManager) << "one store for the whole run";
    sui::Widget* fields[] = {
        window.layerTemperature, window.layerHeight, window.firstLayerHeight, window.firstLayerTemperature,
        window.perimeterShells, window.topLayerShells, window.bottomLayerShells, window.infillDensity,
        window.infillOverlap, window.infillStyleList, window.supportSelector, window.overHangAngle,
        window.supportInfill, window.supportGap, window.supportMinDistance, window.adhestionSelector,
        window.skirtWidth, window.skirtDist, window.brimWidth, window.raftThickness, window.margin, window.raftDist,
        window.topLayersSpeed, window.bottomLayersSpeed, window.shellPerimetersSpeed, window.infillSpeed,
        window.supportsSpeed, window.travelSpeed, window.extrusionWidth, window.firstLayerWidthMult,
        window.lastLayerWidth, window.infillextrusionWidth, window.coolingCheckBox, window.minLayerTime,
        window.minPrintSpeed, window.enableFan, window.minFanSpeed, window.maxFanSpeed, window.layerBeforeFan,
        window.retraction, window.retractionSpeed, window.zhop, window.bedTemp, window.activeHeadList,
        window.filamentDim, window.feedRate,
    };
    int index = 0;
    for (sui::Widget* field : fields)
        EXPECT_NE(field, nullptr) << "field " << ++index;
    for (auto* part : { window.skirtGroup, window.brimGroup, window.raftGroup })
        EXPECT_NE(part, nullptr);
    for (const auto& part : { window.resetToDefaultsButton, window.cancelButton, window.saveButton,
                              window.deleteProfileButton, window.editProfileNameButton, window.duiplicateProfileButton,
                              window.nameDialog, window.invalidNameDialog, window.nameExistsDialog, window.deleteDialog,
                              window.nameDialogOKButton, window.deleteDialogYesButton })
        EXPECT_NE(part, nullptr);
    EXPECT_NE(window.nameDialogTextInput, nullptr);
    EXPECT_NE(window.deleteDialogCaption, nullptr);

    // Built by init: "Standard (PLA)" shown, the window closed again.
    EXPECT_EQ(window.selectedProfileName, "Standard (PLA)");
    EXPECT_FALSE(window.IsOpen());
    EXPECT_FLOAT_EQ(window.layerHeight->getValue(), 0.2f);
    // The shipped profiles follow the tree the fields read: no field of theirs reads a missing 0.
    for (const char* builtIn : AdvancedPrintSettings::kBuiltInProfiles) {
        AdvancedPrintProfile* profile = window.profileManager.getAdvancedProfile(builtIn);
        ASSERT_NE(profile, nullptr) << builtIn;
        for (auto path : std::vector<std::vector<const char*>> {
                 { "shell", "top_bottom_thickness", "top_thickness", "top_layers" },
                 { "shell", "top_bottom_thickness", "bottom_thickness", "bottom_layers" },
                 { "resolution", "line_width", "initial_layer_line_width_factor" },
                 { "material", "retraction_amount" },
                 { "material", "retraction_speed", "retraction_retract_speed" },
                 { "travel", "retraction_hop_enabled" },
                 { "speed", "speed_print", "speed_wall", "speed_wall_x" },
                 { "speed", "skirt_brim_speed" } })
            EXPECT_NE(profile->findSetting(std::span<const char* const>(path.data(), path.size())), nullptr)
                << builtIn << " " << path.back();
    }

    // Built-ins: save, rename and delete off, duplicate on.
    for (const char* builtIn : AdvancedPrintSettings::kBuiltInProfiles) {
        choose(window, builtIn);
        EXPECT_FALSE(window.saveButton->touchEnabled) << builtIn;
        EXPECT_FALSE(window.deleteProfileButton->touchEnabled);
        EXPECT_FALSE(window.editProfileNameButton->touchEnabled);
        EXPECT_TRUE(window.duiplicateProfileButton->touchEnabled);
    }
    userCopy(window, "Mine");
    // Save waits for a change; rename and delete are there at once.
    EXPECT_FALSE(window.saveButton->touchEnabled);
    EXPECT_TRUE(window.deleteProfileButton->touchEnabled);
    EXPECT_TRUE(window.editProfileNameButton->touchEnabled);

    // Each tab page, in its own window.
    w.screen->showAdvancedPrintSettings();
    w.run(100);
    ASSERT_TRUE(window.IsOpen());
    auto* tabs = dynamic_cast<sui::SelectionList*>(AdvancedPrintSettings::widgetAt(
        w.screen->widgets["advancedPrintSettings"].get(), { "settings", "tabs" }).get());
    ASSERT_NE(tabs, nullptr);
    for (const char* page : { "layersAndInfill", "supportMaterialandAdhesion", "speedAndExtrusion", "fpOpt" }) {
        ASSERT_TRUE(tabs->selectItem(page, false));
        sui::Event action(sui::EventCode::Action);
        action.source = tabs;
        action.data = &window;
        AdvancedPrintSettings::onTabsAction(action);
        w.run(60);
        ASSERT_NE(window.tabsContainer->getCurrentPage(), nullptr);
        EXPECT_EQ(window.tabsContainer->getCurrentPage()->name, page);
        EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot(std::string("tab_") + page + ".png")));
    }
    window.close();
}

// Profile to fields and back, one row of the binding per case.
TEST(printui_printsettings, RoundTripTable)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    AdvancedPrintProfile& profile = userCopy(window, "Table");

    // A value read and written back without edits: single precision widened.
    setting(profile, { "resolution", "layer_height" }).SetDouble(0.1);
    setting(profile, { "infill", "infill_sparse_density", "infill_line_distance" }).SetDouble(2);
    setting(profile, { "infill", "infill_overlap", "infill_overlap_mm" }).SetDouble(0.04);
    setting(profile, { "cooling", "cool_fan_full_at_height", "cool_fan_full_layer" }).SetInt(1);
    setting(profile, { "shell", "wall_thickness", "wall_line_count" }).SetInt(3);
    setting(profile, { "infill", "infill_pattern" }).SetString("gyroid");
    setting(profile, { "support", "support_enable" }).SetBool(false);
    setting(profile, { "support", "support_type" }).SetString("everywhere");
    window.readAndDisplaySettingsFromSelectedTemplate();
    EXPECT_FLOAT_EQ(window.infillDensity->getValue(), 40.0f);
    EXPECT_FLOAT_EQ(window.infillOverlap->getValue(), 10.0f);
    EXPECT_FLOAT_EQ(window.layerBeforeFan->getValue(), 0.0f);
    EXPECT_STREQ(window.infillStyleList->getSelectItemName(), "gyriod");
    EXPECT_STREQ(window.supportSelector->getSelectItemName(), "noSupports");
    EXPECT_STREQ(window.activeHeadList->getSelectItemName(), "A");
    EXPECT_STREQ(window.filamentDim->getSelectItemName(), "175");

    struct NumberCase {
        const char* what;
        sui::NumberField* field;
        float fieldValue;
        std::vector<const char*> path;
        double stored;
    };
    const std::vector<NumberCase> numbers = {
        { "density 10", window.infillDensity, 10, { "infill", "infill_sparse_density", "infill_line_distance" }, 8 },
        { "density 0", window.supportInfill, 0, { "support", "support_infill_rate", "support_line_distance" }, 0 },
        { "overlap 10", window.infillOverlap, 10, { "infill", "infill_overlap", "infill_overlap_mm" }, 0.03999999910593033 },
        { "fan layer 3", window.layerBeforeFan, 3, { "cooling", "cool_fan_full_at_height", "cool_fan_full_layer" }, 4 },
        { "outer wall 30", window.shellPerimetersSpeed, 30, { "speed", "speed_print", "speed_wall", "speed_wall_0" }, 30 },
        { "infill 50", window.infillSpeed, 50, { "speed", "speed_print", "speed_infill" }, 50 },
        { "first layer 20", window.bottomLayersSpeed, 20, { "speed", "speed_layer_0", "speed_print_layer_0" }, 20 },
        { "retraction", window.retraction, 3.5f, { "material", "retraction_amount" }, 3.5 },
        { "first width", window.firstLayerWidthMult, 120, { "resolution", "line_width", "initial_layer_line_width_factor" }, 120 },
    };
    for (const NumberCase& c : numbers)
        c.field->setValue(c.fieldValue);
    window.zhop->setValue(0.2f);
    window.updateAdvancedProfile("Table");
    for (const NumberCase& c : numbers) {
        const rapidjson::Value* value = profile.findSetting(std::span<const char* const>(c.path.data(), c.path.size()));
        ASSERT_NE(value, nullptr) << c.what;
        EXPECT_TRUE(value->IsDouble()) << c.what;
        EXPECT_DOUBLE_EQ(value->GetDouble(), c.stored) << c.what;
    }
    EXPECT_DOUBLE_EQ(setting(profile, { "resolution", "layer_height" }).GetDouble(), 0.10000000149011612);
    EXPECT_TRUE(setting(profile, { "shell", "wall_thickness", "wall_line_count" }).IsDouble());
    EXPECT_DOUBLE_EQ(setting(profile, { "speed", "speed_print", "speed_wall", "speed_wall_x" }).GetDouble(), 40);
    EXPECT_DOUBLE_EQ(setting(profile, { "speed", "skirt_brim_speed" }).GetDouble(), 20);
    EXPECT_TRUE(setting(profile, { "travel", "retraction_hop_enabled" }).IsTrue());
    EXPECT_STREQ(setting(profile, { "infill", "infill_pattern" }).GetString(), "gyroid");
    EXPECT_TRUE(setting(profile, { "support", "support_enable" }).IsFalse());
    EXPECT_STREQ(setting(profile, { "support", "support_type" }).GetString(), "everywhere");
    window.zhop->setValue(0);
    window.updateAdvancedProfile("Table");
    EXPECT_TRUE(setting(profile, { "travel", "retraction_hop_enabled" }).IsFalse());

    // The brim count is a whole number: the field holds the nearest one, and the profile stores
    // what the field shows, as an integer.
    for (auto [field, stored] : { std::pair { 7.9f, 8 }, std::pair { 3.2f, 3 }, std::pair { -1.0f, -1 } }) {
        window.brimWidth->setValue(field);
        EXPECT_EQ(window.brimWidth->input->getText(), std::to_string(stored)) << field;
        window.updateAdvancedProfile("Table");
        const rapidjson::Value& brim = setting(profile, { "platform_adhesion", "brim_width", "brim_line_count" });
        EXPECT_TRUE(brim.IsInt()) << field;
        EXPECT_EQ(brim.GetInt(), stored) << field;
    }

    // "gyriod" chosen stores "gyroid"; a pattern the list lacks clears the list and is kept.
    setting(profile, { "infill", "infill_pattern" }).SetString("lines");
    window.readAndDisplaySettingsFromSelectedTemplate();
    EXPECT_STREQ(window.infillStyleList->getSelectItemName(), "lines");
    setting(profile, { "infill", "infill_pattern" }).SetString("honeycomb");
    window.readAndDisplaySettingsFromSelectedTemplate();
    EXPECT_STREQ(window.infillStyleList->getSelectItemName(), "");
    window.updateAdvancedProfile("Table");
    EXPECT_STREQ(setting(profile, { "infill", "infill_pattern" }).GetString(), "honeycomb");

    // Adhesion "none" shows the skirt group; a save keeps "none" unless the user picks a kind.
    setting(profile, { "platform_adhesion", "adhesion_type" }).SetString("none");
    window.readAndDisplaySettingsFromSelectedTemplate();
    EXPECT_STREQ(window.adhestionSelector->getSelectItemName(), "skirt");
    EXPECT_EQ(window.skirtGroup->visibility, sui::Visible);
    EXPECT_EQ(window.raftGroup->visibility, sui::Collapsed);
    window.updateAdvancedProfile("Table");
    EXPECT_STREQ(setting(profile, { "platform_adhesion", "adhesion_type" }).GetString(), "none");
    window.adhestionSelector->selectItem("brim", false);
    sui::Event picked = eventFor(&window);
    AdvancedPrintSettings::onAdhestionAction(picked);
    EXPECT_EQ(window.brimGroup->visibility, sui::Visible);
    window.updateAdvancedProfile("Table");
    EXPECT_STREQ(setting(profile, { "platform_adhesion", "adhesion_type" }).GetString(), "brim");

    // Supports: an enabled type other than "everywhere" reads as from the bed.
    setting(profile, { "support", "support_enable" }).SetBool(true);
    setting(profile, { "support", "support_type" }).SetString("buildplate");
    window.readAndDisplaySettingsFromSelectedTemplate();
    EXPECT_STREQ(window.supportSelector->getSelectItemName(), "supportsBed");
}

TEST(printui_printsettings, MissingCoolingCategoryReadsZeroAndStaysAbsent)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    AdvancedPrintProfile& profile = userCopy(window, "NoCooling");
    profile.document["settings"].RemoveMember("cooling");
    window.coolingCheckBox->setState(1);
    window.enableFan->setState(1);
    window.readAndDisplaySettingsFromSelectedTemplate();
    EXPECT_EQ(window.coolingCheckBox->getState(), 0u);
    EXPECT_EQ(window.enableFan->getState(), 0u);
    EXPECT_FLOAT_EQ(window.minLayerTime->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(window.maxFanSpeed->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(window.layerBeforeFan->getValue(), -1.0f);
    EXPECT_FLOAT_EQ(window.layerHeight->getValue(), 0.2f) << "other rows are unaffected";
    window.updateAdvancedProfile("NoCooling");
    EXPECT_FALSE(profile.document["settings"].HasMember("cooling"));
}

TEST(printui_printsettings, NameRule)
{
    for (const char* bad : { "", "_lead", "a.b", "a/b", "50%", "#1", "why?", "say \"hi\"", "a\\b", "x~", "a|b" })
        EXPECT_FALSE(AdvancedPrintSettings::isValidProfileName(bad)) << bad;
    for (const char* good : { "My Profile (fine): [v2] - a_b", "Draft (PLA)", "Profil für Döner", "プロファイル", "a_", "100$!" })
        EXPECT_TRUE(AdvancedPrintSettings::isValidProfileName(good)) << good;
}

TEST(printui_printsettings, DuplicateRenameDeleteKeepBothDropDownsInStep)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    PrintProfileManager& store = window.profileManager;
    sui::DropDown* panelList = panelDropDown(w);
    ASSERT_NE(panelList, nullptr);
    EXPECT_EQ(printsettingsItemNames(window.profileDropDown), printsettingsItemNames(panelList));
    EXPECT_EQ(window.userProfilesHeader->visibility, sui::Collapsed);

    // Duplicate "Standard (PLA)" after an edit: the copy holds the edit, the original not.
    choose(window, "Standard (PLA)");
    window.layerHeight->setValue(0.3f);
    window.openNameDialog(AdvancedPrintSettings::kDuplicate);
    w.run(50);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, printsettingsShot("name_dialog.png")));
    pressName(window, "Coarse");
    ASSERT_TRUE(store.hasProfile("Coarse"));
    EXPECT_TRUE(store.getAdvancedProfile("Coarse")->isUser);
    EXPECT_DOUBLE_EQ(store.getAdvancedProfile("Coarse")->findSetting({ "resolution", "layer_height" })->GetDouble(),
                     static_cast<double>(0.3f));
    EXPECT_DOUBLE_EQ(store.getAdvancedProfile("Standard (PLA)")->findSetting({ "resolution", "layer_height" })->GetDouble(), 0.2);
    EXPECT_TRUE(exists(store.userFolder() + "Coarse.json"));
    EXPECT_EQ(printsettingsItemNames(window.profileDropDown).back(), "Coarse");
    EXPECT_EQ(printsettingsItemNames(panelList).back(), "Coarse");
    EXPECT_EQ(window.selectedProfileName, "Coarse");
    EXPECT_EQ(w.panel()->getSelectedPrintProfileName(), "Coarse");
    EXPECT_EQ(window.userProfilesHeader->visibility, sui::Visible);
    EXPECT_TRUE(window.nameDialogTextInput->getText().empty());

    // Its own name again: the name-exists dialog, nothing changed.
    window.openNameDialog(AdvancedPrintSettings::kRename);
    pressName(window, "Coarse");
    w.run(50);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, printsettingsShot("name_exists.png")));
    sui::Screen::getBackStack().goBack();
    sui::Screen::getBackStack().goBack();
    EXPECT_TRUE(store.hasProfile("Coarse"));

    // A refused name: the invalid-name dialog and an empty field.
    window.openNameDialog(AdvancedPrintSettings::kRename);
    pressName(window, "_hidden");
    w.run(50);
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, printsettingsShot("invalid_name.png")));
    EXPECT_TRUE(window.nameDialogTextInput->getText().empty());
    EXPECT_FALSE(store.hasProfile("_hidden"));
    sui::Screen::getBackStack().goBack();
    sui::Screen::getBackStack().goBack();

    // Rename a user profile: only the new name is left, in the store, on disk and in both lists.
    window.openNameDialog(AdvancedPrintSettings::kRename);
    pressName(window, "Coarse 2");
    EXPECT_FALSE(store.hasProfile("Coarse"));
    EXPECT_TRUE(store.hasProfile("Coarse 2"));
    EXPECT_FALSE(exists(store.userFolder() + "Coarse.json"));
    EXPECT_TRUE(exists(store.userFolder() + "Coarse 2.json"));
    EXPECT_EQ(printsettingsItemNames(window.profileDropDown), printsettingsItemNames(panelList));
    EXPECT_EQ(w.panel()->getSelectedPrintProfileName(), "Coarse 2");

    // Renaming a built-in keeps it and adds a user copy.
    choose(window, "Draft (PLA)");
    window.openNameDialog(AdvancedPrintSettings::kRename);
    pressName(window, "My Draft");
    EXPECT_TRUE(store.hasProfile("Draft (PLA)"));
    EXPECT_TRUE(store.hasProfile("My Draft"));

    // Delete one of two: the header stays; the last: it collapses; "Standard (PLA)" shown.
    sui::Event del = eventFor(&window);
    AdvancedPrintSettings::onDeleteProfileButtonPress(del);
    w.run(50);
    EXPECT_EQ(window.deleteDialogCaption->getText(), "Delete \"My Draft\"?");
    EXPECT_TRUE(sui::testkit::screenshot(*w.screen, printsettingsShot("delete_dialog.png")));
    sui::Event yes = eventFor(&window);
    AdvancedPrintSettings::onAreYouSureYouWantToDeleteThisPrintProfileDialogYesButtonPress(yes);
    EXPECT_FALSE(store.hasProfile("My Draft"));
    EXPECT_EQ(window.userProfilesHeader->visibility, sui::Visible);
    EXPECT_EQ(window.selectedProfileName, "Standard (PLA)");
    EXPECT_EQ(w.panel()->getSelectedPrintProfileName(), "Standard (PLA)");
    choose(window, "Coarse 2");
    AdvancedPrintSettings::onAreYouSureYouWantToDeleteThisPrintProfileDialogYesButtonPress(yes);
    EXPECT_EQ(window.userProfilesHeader->visibility, sui::Collapsed);
    EXPECT_EQ(w.panel()->userProfilesHeader->visibility, sui::Collapsed);
    EXPECT_EQ(printsettingsItemNames(window.profileDropDown), printsettingsItemNames(panelList));

    // A built-in is never deleted, even when asked directly.
    choose(window, "High Quality (PLA)");
    AdvancedPrintSettings::onAreYouSureYouWantToDeleteThisPrintProfileDialogYesButtonPress(yes);
    EXPECT_TRUE(store.hasProfile("High Quality (PLA)"));

    // Opening shows the profile the panel slices with, not the window's last choice.
    w.panel()->selectPrintProfile("Draft (PLA)", false);
    w.screen->showAdvancedPrintSettings();
    EXPECT_EQ(window.selectedProfileName, "Draft (PLA)");
    window.close();
}

TEST(printui_printsettings, OpensOnTheProfileThePrintPanelSlicesWith)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    MultiPrintPanel* panel = w.panel();
    ASSERT_NE(panel, nullptr);
    // Each time the settings icon opens the window, it shows the profile chosen in the panel,
    // whatever the window showed when it was last closed.
    for (const char* inUse : { "High Quality (PLA)", "Draft (PLA)", "Standard (PLA)" }) {
        SCOPED_TRACE(inUse);
        ASSERT_TRUE(panel->profileDropDown->selectItem(inUse));
        sui::Event press = eventFor(panel);
        MultiPrintPanel::onAdvancedPrintSettingsIconPress(press);
        w.run(50);
        EXPECT_EQ(window.selectedProfileName, inUse);
        ASSERT_TRUE(window.profileDropDown->GetSelectedItem());
        EXPECT_EQ(window.profileDropDown->GetSelectedItem()->name, inUse);
        EXPECT_EQ(panel->getSelectedPrintProfileName(), inUse);
        if (std::string(inUse) == "High Quality (PLA)") {
            EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("opened_on_profile_in_use.png")));
        }
        ASSERT_TRUE(closeBox(window));
    }
}

TEST(printui_printsettings, SaveWritesTheFieldsAndResetDiscardsEdits)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    AdvancedPrintProfile& profile = userCopy(window, "Edited");
    const float stored = static_cast<float>(setting(profile, { "material", "material_print_temperature" }).GetDouble());
    ASSERT_NE(stored, 222.0f);
    window.layerTemperature->setValue(222);
    sui::Event reset = eventFor(&window);
    AdvancedPrintSettings::onResetToDefaultsButtonPress(reset);
    EXPECT_FLOAT_EQ(window.layerTemperature->getValue(), stored);
    window.layerTemperature->setValue(222);
    sui::Event save = eventFor(&window);
    AdvancedPrintSettings::onSaveButtonPress(save);
    const std::string file = futils::loadFileString((window.profileManager.userFolder() + "Edited.json").c_str());
    EXPECT_NE(file.find("\"default_value\": 222.0"), std::string::npos);
    EXPECT_EQ(w.panel()->getSelectedPrintProfileName(), "Edited");
}

// A value typed outside a field's bounds is neither moved to the nearer bound nor saved: the field
// keeps it and says beside it what it allows, until the user types an allowed value.
TEST(printui_printsettings, AValueOutOfItsBoundsStaysAndTheFieldSaysWhatItAllows)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    AdvancedPrintProfile& profile = userCopy(window, "Bounded");
    auto type = [](sui::NumberField* field, const char* text) {
        field->input->setText(text);
        sui::Event left(sui::EventCode::FocusLost);
        field->input->dispatch(left, sui::Event::AtTarget);
    };
    auto note = [](sui::NumberField* field) {
        auto* unit = dynamic_cast<sui::TextLabel*>(field->unitLabel);
        return unit ? unit->getText() : std::string("(no unit label)");
    };
    auto colourOf = [](sui::NumberField* field) {
        auto* unit = dynamic_cast<sui::TextLabel*>(field->unitLabel);
        return unit ? unit->getColor().Get() : 0u;
    };
    const uint32_t unitColour = colourOf(window.layerHeight);
    struct Case {
        sui::NumberField* field;
        const char* typed;
        float kept;
        const char* shown;
        std::string said;
    };
    const Case cases[] = {
        { window.layerHeight, "0.9", 0.9f, "0.90", "0.05\u20130.40" },
        { window.layerHeight, "0.01", 0.01f, "0.01", "0.05\u20130.40" },
        { window.layerTemperature, "400", 400.0f, "400", "150\u2013300" },
        { window.perimeterShells, "0", 0.0f, "0", "1\u201310" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(c.field && c.field->input);
        type(c.field, c.typed);
        EXPECT_FLOAT_EQ(c.field->getValue(), c.kept);
        EXPECT_EQ(c.field->input->getText(), c.shown);
        EXPECT_EQ(note(c.field), c.said);
        EXPECT_NE(colourOf(c.field), unitColour) << "the range is shown in the colour of errors";
        EXPECT_FALSE(window.fieldsInRange());
        // Mended, the note goes and the unit alone is left.
        type(c.field, c.field == window.layerHeight ? "0.3" : c.field == window.layerTemperature ? "210" : "3");
        EXPECT_TRUE(window.fieldsInRange());
    }
    EXPECT_EQ(note(window.layerHeight), "mm");
    EXPECT_EQ(colourOf(window.layerHeight), unitColour);
    EXPECT_EQ(note(window.perimeterShells), "");

    // Saved while a field holds what it does not allow: nothing is written, and the field keeps it.
    const std::string file = window.profileManager.userFolder() + "Bounded.json";
    const std::string before = futils::loadFileString(file.c_str());
    w.screen->showAdvancedPrintSettings();
    w.run(100);
    type(window.layerHeight, "0.9");
    type(window.layerTemperature, "400");
    w.run(100);
    EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("out_of_bounds.png")));
    type(window.layerTemperature, "210");
    sui::Event save = eventFor(&window);
    AdvancedPrintSettings::onSaveButtonPress(save);
    EXPECT_EQ(futils::loadFileString(file.c_str()), before);
    EXPECT_FLOAT_EQ(static_cast<float>(setting(profile, { "resolution", "layer_height" }).GetDouble()), 0.2f);
    EXPECT_FLOAT_EQ(window.layerHeight->getValue(), 0.9f);
    type(window.layerHeight, "0.35");
    AdvancedPrintSettings::onSaveButtonPress(save);
    EXPECT_FLOAT_EQ(static_cast<float>(setting(profile, { "resolution", "layer_height" }).GetDouble()), 0.35f);
    window.close();
}

// A field that counts (lines, layers, shells) shows whole numbers: "20", never "20.0".
TEST(printui_printsettings, CountsShowNoDecimals)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    AdvancedPrintProfile& profile = userCopy(window, "Counts");
    setting(profile, { "platform_adhesion", "brim_width", "brim_line_count" }).SetInt(20);
    setting(profile, { "platform_adhesion", "skirt_line_count" }).SetInt(3);
    window.readAndDisplaySettingsFromSelectedTemplate();
    struct Case {
        const char* what;
        sui::NumberField* field;
    };
    const Case cases[] = {
        { "perimeter shells", window.perimeterShells }, { "top layers", window.topLayerShells },
        { "bottom layers", window.bottomLayerShells }, { "skirt lines", window.skirtWidth },
        { "brim lines", window.brimWidth }, { "raft top layers", window.raftThickness },
        { "layers before full fan", window.layerBeforeFan },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.field && c.field->input);
        const std::string shown = c.field->input->getText();
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(shown.find_first_of(".,"), std::string::npos) << shown;
    }
    EXPECT_EQ(window.brimWidth->input->getText(), "20");

    // The adhesion page with the brim chosen, as the user reads it.
    w.screen->showAdvancedPrintSettings();
    w.run(100);
    auto* tabs = dynamic_cast<sui::SelectionList*>(AdvancedPrintSettings::widgetAt(
        w.screen->widgets["advancedPrintSettings"].get(), { "settings", "tabs" }).get());
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->selectItem("supportMaterialandAdhesion", false));
    sui::Event action(sui::EventCode::Action);
    action.source = tabs;
    action.data = &window;
    AdvancedPrintSettings::onTabsAction(action);
    window.SelectAdhestion("brim");
    w.run(100);
    EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("brim_lines.png")));
    window.close();
}

// A built-in profile is never saved over, so closing with edits of it asks whether to keep them
// as a new profile; each answer does what it says and no edit goes without a question.
TEST(printui_printsettings, ClosingWithEditsOfABuiltInAsksFirst)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    PrintProfileManager& store = window.profileManager;
    gfx::ScopedAlertScript script;
    const auto builtInHeight = [&] {
        return store.getAdvancedProfile("Standard (PLA)")->findSetting({ "resolution", "layer_height" })->GetDouble();
    };

    // Untouched fields are no edits, whatever a field rounds.
    for (const char* builtIn : AdvancedPrintSettings::kBuiltInProfiles) {
        SCOPED_TRACE(builtIn);
        w.screen->showAdvancedPrintSettings();
        choose(window, builtIn);
        gfx::AlertSink::takeRecords();
        EXPECT_TRUE(closeBox(window));
        EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    }

    struct Case {
        const char* label;
        int answer;
        bool closes;
        bool keepsEdit;
    };
    const Case cases[] = {
        { "cancel keeps the window and the edit", AdvancedPrintSettings::kKeepEditing, false, true },
        { "discard closes and drops the edit", AdvancedPrintSettings::kDiscardEdits, true, false },
        { "save as keeps the edit for a new profile", AdvancedPrintSettings::kSaveAsNewProfile, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        w.screen->showAdvancedPrintSettings();
        choose(window, "Standard (PLA)");
        const float stored = window.layerHeight->getValue();
        window.layerHeight->setValue(0.3f);
        gfx::AlertSink::takeRecords();
        gfx::AlertSink::pushAnswer(c.answer);
        EXPECT_EQ(closeBox(window), c.closes);
        const std::vector<gfx::AlertRecord> asked = gfx::AlertSink::takeRecords();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].message.find("Standard (PLA)"), std::string::npos) << asked[0].message;
        EXPECT_FLOAT_EQ(window.layerHeight->getValue(), c.keepsEdit ? 0.3f : stored);
        EXPECT_DOUBLE_EQ(builtInHeight(), 0.2);
        if (c.answer == AdvancedPrintSettings::kKeepEditing) {
            w.run(60);
            EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("builtin_edited.png")));
        }
        if (c.answer == AdvancedPrintSettings::kSaveAsNewProfile) {
            EXPECT_EQ(window.nameDialogMode, AdvancedPrintSettings::kSaveAs);
            w.run(60);
            EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("builtin_save_as.png")));
            // The question is asked in the settings window, and the name dialog is seen there.
            EXPECT_TRUE(window.nameDialog->isReallyVisible());
            pressName(window, "Kept edits");
            ASSERT_TRUE(store.hasProfile("Kept edits"));
            EXPECT_TRUE(store.getAdvancedProfile("Kept edits")->isUser);
            EXPECT_DOUBLE_EQ(store.getAdvancedProfile("Kept edits")->findSetting({ "resolution", "layer_height" })->GetDouble(),
                             static_cast<double>(0.3f));
            EXPECT_TRUE(exists(store.userFolder() + "Kept edits.json"));
            EXPECT_EQ(window.selectedProfileName, "Kept edits");
            EXPECT_DOUBLE_EQ(builtInHeight(), 0.2);
            // Saved: nothing is left to ask about.
            EXPECT_TRUE(closeBox(window));
            EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
        }
        window.close();
    }

    // The question as drawn in the theme over the settings window; Escape keeps the edits.
    {
        gfx::AlertSink::setScripted(false);
        gfx::AlertSink::setPresentHeadless(true);
        gfx::AlertSink::setPresenter([](const gfx::AlertRequest& request) { return AlertDialog::present(request); });
        w.screen->showAdvancedPrintSettings();
        choose(window, "Draft (PLA)");
        const float edited = window.layerHeight->getValue() + 0.05f;
        window.layerHeight->setValue(edited);
        bool looked = false;
        int turns = 0;
        const int step = sui::engine().addTurnStep([&] {
            AlertDialog* dialog = AlertDialog::current();
            if (!dialog || looked || ++turns < 3)
                return;
            looked = true;
            sui::Screen& host = *dialog->hostScreen();
            EXPECT_EQ(&host, static_cast<sui::Screen*>(&window));
            EXPECT_TRUE(sui::testkit::screenshot(host, printsettingsShot("builtin_close_question.png")));
            EXPECT_TRUE(dialog->panel()->isReallyVisible());
            sui::testkit::pushKey(host, SDLK_ESCAPE);
        });
        EXPECT_FALSE(closeBox(window));
        sui::engine().removeTurnStep(step);
        gfx::AlertSink::setPresenter({});
        gfx::AlertSink::setPresentHeadless(false);
        gfx::AlertSink::setScripted(true);
        EXPECT_TRUE(looked) << "no question was drawn";
        EXPECT_FLOAT_EQ(window.layerHeight->getValue(), edited);
        window.close();
    }

    // A user profile's edits are saved in place with Save; its close box does not ask.
    userCopy(window, "Own");
    window.layerHeight->setValue(0.3f);
    EXPECT_TRUE(closeBox(window));
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
}

// Choosing another profile in the drop-down would drop the edits of a built-in in the same way:
// it asks the same question, and only a discard moves on to the chosen profile.
TEST(printui_printsettings, ChoosingAnotherProfileWithEditsOfABuiltInAsksFirst)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    PrintProfileManager& store = window.profileManager;
    gfx::ScopedAlertScript script;
    struct Case {
        const char* label;
        int answer;
        const char* shownAfter;
        bool keepsEdit;
    };
    const Case cases[] = {
        { "cancel stays on the edited profile", AdvancedPrintSettings::kKeepEditing, "Standard (PLA)", true },
        { "discard shows the chosen profile", AdvancedPrintSettings::kDiscardEdits, "Draft (PLA)", false },
        { "save as copies the edited profile", AdvancedPrintSettings::kSaveAsNewProfile, "Standard (PLA)", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        choose(window, "Standard (PLA)");
        window.layerTemperature->setValue(222);
        gfx::AlertSink::takeRecords();
        gfx::AlertSink::pushAnswer(c.answer);
        window.profileDropDown->selectItem("Draft (PLA)");
        sui::Event picked = eventFor(&window);
        AdvancedPrintSettings::onProfileDropDownListAction(picked);
        EXPECT_EQ(gfx::AlertSink::takeRecords().size(), 1u);
        EXPECT_EQ(window.selectedProfileName, c.shownAfter);
        EXPECT_EQ(window.profileDropDown->GetSelectedItem()->name, c.shownAfter);
        EXPECT_EQ(window.layerTemperature->getValue() == 222.0f, c.keepsEdit);
        if (c.answer == AdvancedPrintSettings::kSaveAsNewProfile) {
            pressName(window, "Warmer");
            ASSERT_TRUE(store.hasProfile("Warmer"));
            EXPECT_DOUBLE_EQ(store.getAdvancedProfile("Warmer")->findSetting({ "material", "material_print_temperature" })->GetDouble(), 222.0);
        }
    }
    EXPECT_NE(store.getAdvancedProfile("Standard (PLA)")->findSetting({ "material", "material_print_temperature" })->GetDouble(), 222.0);

    // Without edits the choice is taken at once.
    choose(window, "Standard (PLA)");
    window.profileDropDown->selectItem("High Quality (PLA)");
    sui::Event picked = eventFor(&window);
    AdvancedPrintSettings::onProfileDropDownListAction(picked);
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    EXPECT_EQ(window.selectedProfileName, "High Quality (PLA)");
}

TEST(printui_printsettings, ImportedSceneSettingsBecomeAProfileOrStayInert)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    PrintProfileManager& store = window.profileManager;

    // Old "key = value" settings: a copy of the standard profile with those values.
    window.importPrintProfile("cube print profile", "layerThickness = 150\n");
    ASSERT_TRUE(store.hasProfile("cube print profile"));
    EXPECT_TRUE(store.getAdvancedProfile("cube print profile")->isUser);
    EXPECT_EQ(printsettingsItemNames(window.profileDropDown).back(), "cube print profile");
    EXPECT_EQ(printsettingsItemNames(panelDropDown(w)).back(), "cube print profile");
    const std::string ini = futils::loadFileString(
        (w.screen->getUserDataFolder() + "/slicer ini files/custom/cube print profile.ini").c_str());
    EXPECT_EQ(ini, "layerThickness = 150\n");
    // A second import of the same scene keeps one item.
    window.importPrintProfile("cube print profile", "layerThickness = 150\n");
    const std::vector<std::string> names = printsettingsItemNames(window.profileDropDown);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("cube print profile")), 1);

    // Text that is no profile: an item with nothing behind it; choosing it changes nothing.
    window.importPrintProfile("junk print profile", "\x01\x02 not settings");
    EXPECT_FALSE(store.hasProfile("junk print profile"));
    choose(window, "Standard (PLA)");
    const float before = window.layerHeight->getValue();
    choose(window, "junk print profile");
    EXPECT_FALSE(store.hasProfile("junk print profile")) << "a lookup never inserts";
    EXPECT_FLOAT_EQ(window.layerHeight->getValue(), before);
    EXPECT_FALSE(window.saveButton->touchEnabled);
    EXPECT_FALSE(window.deleteProfileButton->touchEnabled);
    EXPECT_FALSE(window.editProfileNameButton->touchEnabled);
    sui::Event save = eventFor(&window);
    AdvancedPrintSettings::onSaveButtonPress(save);
    window.updateAdvancedProfile("junk print profile");
    EXPECT_FALSE(store.hasProfile("junk print profile"));
}

TEST(printui_printsettings, SaveIniWritesExactBytesAndReportsAShortWrite)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    const std::string folder = w.screen->getUserDataFolder() + "/slicer ini files/custom/";
    std::string name = "part print profile";
    std::string text = std::string("a = 1\r\nb\0c", 11);
    ASSERT_TRUE(window.SaveIni(name, text));
    EXPECT_EQ(futils::loadFileString((folder + name + ".ini").c_str()), text);
    std::string shorter = "x";
    ASSERT_TRUE(window.SaveIni(name, shorter));
    EXPECT_EQ(futils::loadFileString((folder + name + ".ini").c_str()), "x") << "overwritten";

    // A full disk: the file opens but the bytes do not fit.
    if (access("/dev/full", W_OK) == 0) {
        std::string full = "full print profile";
        ASSERT_EQ(symlink("/dev/full", (folder + full + ".ini").c_str()), 0);
        std::string big(1 << 16, 'x');
        EXPECT_FALSE(window.SaveIni(full, big));
    }
}

TEST(printui_printsettings, EditedProfileChangesWhatTheEngineSlices)
{
    if (!t3dtest::haveProgram("CuraEngine"))
        T3D_SKIP_WITHOUT_TOOL("CuraEngine missing");
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    choose(window, "Standard (PLA)");
    window.layerHeight->setValue(0.3f);
    window.layerTemperature->setValue(203);
    window.openNameDialog(AdvancedPrintSettings::kDuplicate);
    pressName(window, "Thick");
    ASSERT_TRUE(window.profileManager.hasProfile("Thick"));

    t3dtest::TempDir dir;
    const std::string folder = dir.file("");
    const std::string stl = dir.file("cube.stl");
    PSAPrinter printer(std::string(), "Bench", false, { 200, 200, 180 }, true, 0, "", "", false);

    auto slice = [&](const char* profile) {
        std::string text;
        EXPECT_TRUE(window.profileManager.settingsTextFor(profile, &printer, text));
        const std::string settings = folder + profile + ".json";
        EXPECT_TRUE(futils::saveFileString(settings.c_str(), text));
        // A slicing run consumes its model file.
        EXPECT_TRUE(exportSTLToCura(stl, printingtest::cubeTriangles(), 100, 100));
        const std::string result = curaSlice(settings, stl);
        EXPECT_EQ(result.rfind("finished;", 0), 0u) << result.substr(0, 400);
        return t3dtest::TempDir::read(stl + ".gcode");
    };
    const std::string standard = slice("Standard (PLA)");
    const std::string thick = slice("Thick");
    auto layerCount = [](const std::string& gcode) {
        const size_t at = gcode.find(";LAYER_COUNT:");
        return at == std::string::npos ? -1 : std::atoi(gcode.c_str() + at + 13);
    };
    EXPECT_GT(layerCount(standard), layerCount(thick));
    EXPECT_NEAR(layerCount(thick), 20 / 0.3, 3);
    EXPECT_NE(thick.find("M104 S203"), std::string::npos);
    EXPECT_EQ(standard.find("M104 S203"), std::string::npos);
}

TEST(printui_printsettings, AddCustomPrinterForm)
{
    MainWindow w;
    gfx::AlertSink::setScripted(true);
    gfx::AlertSink::reset();
    auto form = std::make_shared<AddCustomPrinter>();
    EXPECT_EQ(form->form.bedShape, 0);
    form->init(w.screen.get());
    ASSERT_NE(form->form.printerNameTextInput, nullptr);
    ASSERT_NE(form->form.widthTextInput, nullptr);
    ASSERT_NE(form->form.startGcodeTextInput, nullptr);
    ASSERT_NE(form->okButton, nullptr);
    form->open();
    sui::engine().addScreen(form);
    form->show();
    w.run(80);
    EXPECT_TRUE(sui::testkit::screenshot(*form, printsettingsShot("add_custom_printer.png")));

    struct Case {
        const char* name;
        const char* width;
        const char* height;
        const char* depth;
        const char* problem;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "", "200", "150", "180", AddCustomPrinter::kInvalidName },
             { "  ", "200", "150", "180", AddCustomPrinter::kInvalidName },
             { "P", "-5", "150", "180", AddCustomPrinter::kInvalidSize },
             { "P", "nan", "150", "180", AddCustomPrinter::kInvalidSize },
             { "P", "200", "inf", "180", AddCustomPrinter::kInvalidSize },
             { "P", "200", "150", "0", AddCustomPrinter::kInvalidSize },
             { "P", "abc", "150", "180", AddCustomPrinter::kInvalidSize },
         }) {
        form->form.printerNameTextInput->setText(c.name);
        form->form.widthTextInput->setText(c.width);
        form->form.heightTextInput->setText(c.height);
        form->form.depthTextInput->setText(c.depth);
        const size_t before = w.screen->printerManager.getPrinterList().size();
        sui::Event ok = eventFor(form.get());
        AddCustomPrinter::onOKButtonAction(ok);
        EXPECT_EQ(w.screen->printerManager.getPrinterList().size(), before) << c.name << c.width << c.height << c.depth;
        auto records = gfx::AlertSink::takeRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NE(records.front().message.find(c.problem == AddCustomPrinter::kInvalidName ? "name" : "above 0"), std::string::npos);
    }

    // Width, height, depth with the circle and a centred origin.
    form->form.printerNameTextInput->setText("Round");
    form->form.widthTextInput->setText("200");
    form->form.heightTextInput->setText("150mm");
    form->form.depthTextInput->setText("180");
    form->form.centerOrigin->setState(1);
    form->form.heatBed->setState(1);
    sui::Event circle = eventFor(form.get());
    AddCustomPrinter::onCircleButtonPress(circle);
    sui::Event ok = eventFor(form.get());
    AddCustomPrinter::onOKButtonAction(ok);
    EXPECT_EQ(form->addedKey, "Round-?");
    ASSERT_TRUE(w.screen->printerManager.hasPrinter("Round-?"));
    PSAPrinter printer = w.screen->printerManager.getPrinter("Round-?");
    EXPECT_FLOAT_EQ(printer.bedX, 200);
    EXPECT_FLOAT_EQ(printer.bedY, 150);
    EXPECT_FLOAT_EQ(printer.bedZ, 180);
    EXPECT_EQ(printer.bedShape, 1);
    EXPECT_FLOAT_EQ(printer.originX, 0);
    EXPECT_EQ(printer.availability, 2);
    EXPECT_FALSE(form->IsOpen());
    sui::engine().removeScreen(form);
    gfx::AlertSink::reset();
}

// A range note shown, or shown again, after a theme chosen while the program runs takes the error
// colour of that theme, and the unit mended afterwards the unit colour of that theme, not the
// colours of the theme in which the window was made or the note first shown.
TEST(printui_printsettings, RangeNotesAndMendedUnitsTakeAThemeChosenMeanwhile)
{
    struct Switch {
        const char* first;
        const char* then;
    };
    for (const Switch& s : { Switch { "light", "dark" }, Switch { "dark", "light" } }) {
        SCOPED_TRACE(std::string(s.first) + " then " + s.then);
        MainWindow w;
        w.settings->theme = s.first;
        w.screen->changeTheme();
        AdvancedPrintSettings& window = settingsWindow(w);
        userCopy(window, "Themed");
        auto type = [](sui::NumberField* field, const char* text) {
            field->input->setText(text);
            sui::Event left(sui::EventCode::FocusLost);
            field->input->dispatch(left, sui::Event::AtTarget);
        };
        auto* unit = dynamic_cast<sui::TextLabel*>(window.layerHeight->unitLabel);
        auto* other = dynamic_cast<sui::TextLabel*>(window.layerTemperature->unitLabel);
        auto* error = w.screen->widgets.findWidget<sui::TextLabel>("errorMessage");
        ASSERT_TRUE(unit && other && error);
        type(window.layerHeight, "0.9");
        ASSERT_EQ(unit->getColor(), error->getColor()) << "the note in the first theme's error colour";

        w.settings->theme = s.then;
        w.screen->changeTheme();
        w.run(50);
        type(window.layerHeight, "0.95");
        EXPECT_EQ(unit->getColor().Get(), error->getColor().Get())
            << "the note in the error colour of the theme chosen";
        type(window.layerHeight, "0.3");
        EXPECT_EQ(unit->getText(), "mm");
        EXPECT_EQ(unit->getColor().Get(), other->getColor().Get())
            << "the mended unit in the unit colour of the theme chosen";
        w.screen->showAdvancedPrintSettings();
        w.run(100);
        type(window.layerTemperature, "400");
        w.run(100);
        EXPECT_TRUE(
            sui::testkit::screenshot(window, printsettingsShot(std::string("range_note_") + s.then + ".png")));
        window.close();
    }
}

namespace {

// The print-settings window opened and taking the keyboard, as a click on it gives it.
void openForKeys(MainWindow& w, AdvancedPrintSettings& window)
{
    w.screen->showAdvancedPrintSettings();
    w.run(100);
    sui::testkit::pushFocusGained(window);
    w.run(50);
}

// A click in the middle of a field's text, as the user gives it the keyboard.
void clickField(MainWindow& w, AdvancedPrintSettings& window, sui::NumberField* field)
{
    ASSERT_TRUE(field && field->input);
    const sui::TextField& input = *field->input;
    sui::testkit::click(w.fixture, window, int(input.screenPos.x + input.size.x / 2), int(input.screenPos.y + input.size.y / 2));
    w.run(50);
}

sui::Widget* keyboardFocus()
{
    return sui::engine().getKeyboardFocus().get();
}

sui::SelectionList* tabsOf(MainWindow& w)
{
    return dynamic_cast<sui::SelectionList*>(
        AdvancedPrintSettings::widgetAt(w.screen->widgets["advancedPrintSettings"].get(), { "settings", "tabs" }).get());
}

// A tab chosen as a click on it chooses it.
void showPage(MainWindow& w, AdvancedPrintSettings& window, const char* page)
{
    sui::SelectionList* tabs = tabsOf(w);
    ASSERT_TRUE(tabs && tabs->selectItem(page, false));
    sui::Event action(sui::EventCode::Action);
    action.source = tabs;
    action.data = &window;
    AdvancedPrintSettings::onTabsAction(action);
    // The page's first frame lays it out.
    w.run(100);
}

// The field clicked and its whole value chosen, so that typing replaces it.
void clickAndChooseAll(MainWindow& w, AdvancedPrintSettings& window, sui::NumberField* field)
{
    clickField(w, window, field);
    sui::testkit::pushKey(window, SDLK_a, KMOD_LCTRL);
    w.run(50);
}

}  // namespace

// Tab and Shift+Tab go from field to field of the shown page, as the page shows them, round from
// the last to the first; fields the user cannot reach (another page's, a collapsed adhesion
// group's, the support fields while supports are off) are passed over. A value typed before Tab
// is taken. Tab moved nothing before.
TEST(printui_printsettings, TabMovesBetweenTheFieldsOfTheShownPage)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    userCopy(window, "Tabbed");
    openForKeys(w, window);
    clickField(w, window, window.layerTemperature);
    ASSERT_EQ(keyboardFocus(), window.layerTemperature->input) << "a click gives the field the keyboard";

    struct Step {
        const char* what;
        uint16_t mod;
        sui::NumberField* before;  // given the focus first (null: where the last step left it)
        sui::NumberField* after;
    };
    const Step steps[] = {
        { "to the next field in the row", 0, nullptr, window.firstLayerTemperature },
        { "to the next group", 0, nullptr, window.layerHeight },
        { "back", KMOD_LSHIFT, nullptr, window.firstLayerTemperature },
        { "from the last field round to the first", 0, window.infillOverlap, window.layerTemperature },
        { "back from the first round to the last", KMOD_RSHIFT, nullptr, window.infillOverlap },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.before)
            clickField(w, window, s.before);
        sui::testkit::pushKey(window, SDLK_TAB, s.mod);
        w.run(50);
        EXPECT_EQ(keyboardFocus(), s.after->input);
    }

    // Typed, then Tab: the value is the field's, and the next field's text is chosen for typing.
    clickAndChooseAll(w, window, window.layerHeight);
    sui::testkit::pushText(window, "0.25");
    sui::testkit::pushKey(window, SDLK_TAB);
    w.run(50);
    EXPECT_FLOAT_EQ(window.layerHeight->getValue(), 0.25f);
    EXPECT_EQ(keyboardFocus(), window.firstLayerHeight->input);
    sui::testkit::pushText(window, "0.3");
    w.run(50);
    EXPECT_EQ(window.firstLayerHeight->input->getText(), "0.3") << "the typing replaced the whole value";
    EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("tab_next_field.png")));

    // The adhesion page with supports off and the skirt shown: skirt lines and distance only.
    showPage(w, window, "supportMaterialandAdhesion");
    ASSERT_TRUE(window.supportSelector->selectItem("noSupports", false));
    sui::Event noSupports(sui::EventCode::Action);
    noSupports.source = window.supportSelector;
    noSupports.data = &window;
    AdvancedPrintSettings::onSupportsAction(noSupports);
    w.run(100);
    ASSERT_FALSE(window.overHangAngle->touchEnabled);
    clickField(w, window, window.skirtWidth);
    sui::testkit::pushKey(window, SDLK_TAB);
    w.run(50);
    EXPECT_EQ(keyboardFocus(), window.skirtDist->input);
    sui::testkit::pushKey(window, SDLK_TAB);
    w.run(50);
    EXPECT_EQ(keyboardFocus(), window.skirtWidth->input) << "a field that cannot be reached took the focus";
    EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("tab_adhesion_page.png")));
    window.close();
}

// Save is not offered while a field holds a value out of its bounds: it looked enabled and did
// nothing. Pressed all the same (its press may come with the edit that puts the value out), the
// field that holds it is brought into view, its page chosen, with its note saying what it allows.
TEST(printui_printsettings, SaveIsOfferedOnlyWhileEveryFieldIsInItsBounds)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    AdvancedPrintProfile& profile = userCopy(window, "Offered");
    openForKeys(w, window);
    // Nothing changed yet: Save waits for the first edit.
    ASSERT_FALSE(window.saveButton->touchEnabled);

    struct Case {
        const char* page;
        sui::NumberField* field;
        const char* out;
        const char* mended;
    };
    const Case cases[] = {
        { "layersAndInfill", window.layerTemperature, "400", "210" },
        { "speedAndExtrusion", window.travelSpeed, "9000", "120" },
        { "fpOpt", window.retraction, "25", "2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        ASSERT_TRUE(c.field);
        showPage(w, window, c.page);
        clickAndChooseAll(w, window, c.field);
        sui::testkit::pushText(window, c.out);
        sui::testkit::pushKey(window, SDLK_TAB);
        w.run(50);
        ASSERT_TRUE(c.field->outOfRange());
        EXPECT_FALSE(window.saveButton->touchEnabled) << "Save is offered with a value out of bounds";
        if (c.field == window.layerTemperature) {
            EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("save_not_offered.png")));
        }

        // Another page shown, Save's press brings the field back into view and writes nothing.
        showPage(w, window, c.page == std::string("layersAndInfill") ? "fpOpt" : "layersAndInfill");
        const std::string before = profile.toString();
        sui::Event save = eventFor(&window);
        AdvancedPrintSettings::onSaveButtonPress(save);
        // The page's first frame lays it out.
        w.run(100);
        EXPECT_EQ(profile.toString(), before);
        ASSERT_TRUE(window.tabsContainer->currentPage);
        EXPECT_EQ(window.tabsContainer->currentPage->name, c.page) << "the field out of bounds was not shown";
        EXPECT_EQ(tabsOf(w)->getSelectItemName(), std::string(c.page));
        EXPECT_EQ(keyboardFocus(), c.field->input);
        if (c.field == window.travelSpeed) {
            EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("save_shows_the_field_out_of_bounds.png")));
        }

        // Mended: Save is offered again, and saves.
        sui::testkit::pushText(window, c.mended);
        sui::testkit::pushKey(window, SDLK_TAB);
        w.run(50);
        EXPECT_FALSE(c.field->outOfRange()) << c.field->input->getText();
        EXPECT_TRUE(window.saveButton->touchEnabled) << "Save is not offered again once mended";
    }
    sui::Event save = eventFor(&window);
    AdvancedPrintSettings::onSaveButtonPress(save);
    EXPECT_FLOAT_EQ(static_cast<float>(setting(profile, { "material", "material_print_temperature" }).GetDouble()), 210.0f);

    // A built-in profile is never offered Save, in bounds or not.
    choose(window, "Standard (PLA)");
    EXPECT_FALSE(window.saveButton->touchEnabled);
    window.close();
}

namespace {

// A click in the middle of a widget of the window, as the user's.
void clickOn(MainWindow& w, AdvancedPrintSettings& window, const sui::Widget* widget)
{
    ASSERT_TRUE(widget);
    sui::testkit::click(w.fixture, window, int(widget->screenPos.x + widget->size.x / 2),
                        int(widget->screenPos.y + widget->size.y / 2));
    w.run(50);
}

// An item of a list other than the chosen one.
const sui::Widget* otherItem(const sui::SelectionList* list)
{
    if (!list)
        return nullptr;
    for (const auto& item : list->children)
        if (item && item->name != list->getSelectItemName())
            return item.get();
    return nullptr;
}

}  // namespace

// Save is offered on a user's profile only once something changed: a value typed (also before it
// is taken, as the press on Save takes it), a switch, a list's choice; not for a value typed back
// to what is stored, not after the save or a reset. A profile whose write failed is offered Save
// again, so that it can be written once there is room. Save looked enabled before any change.
TEST(printui_printsettings, SaveIsOfferedOnceSomethingChanged)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    AdvancedPrintProfile& profile = userCopy(window, "Changed");
    const std::string file = window.profileManager.userFolder() + "Changed.json";
    const float storedTemperature = static_cast<float>(setting(profile, { "material", "material_print_temperature" }).GetDouble());
    ASSERT_FLOAT_EQ(storedTemperature, 205.0f);
    openForKeys(w, window);
    EXPECT_FALSE(window.saveButton->touchEnabled) << "Save offered on a saved profile before anything changed";
    EXPECT_TRUE(window.resetToDefaultsButton->touchEnabled);
    EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("save_before_any_change.png")));

    auto typeTaken = [&](sui::NumberField* field, const char* text) {
        clickAndChooseAll(w, window, field);
        sui::testkit::pushText(window, text);
        sui::testkit::pushKey(window, SDLK_TAB);
        w.run(50);
    };
    struct Case {
        const char* what;
        const char* page;
        std::function<void()> edit;
        bool offered;
    };
    const Case cases[] = {
        { "a value typed and taken", "layersAndInfill", [&] { typeTaken(window.layerTemperature, "222"); }, true },
        { "the stored value typed again", "layersAndInfill", [&] { typeTaken(window.layerTemperature, "205"); }, false },
        { "an infill pattern", "layersAndInfill", [&] { clickOn(w, window, otherItem(window.infillStyleList)); }, true },
        { "supports", "supportMaterialandAdhesion", [&] { clickOn(w, window, otherItem(window.supportSelector)); }, true },
        { "adhesion", "supportMaterialandAdhesion", [&] { clickOn(w, window, otherItem(window.adhestionSelector)); }, true },
        { "a switch", "speedAndExtrusion", [&] { clickOn(w, window, window.coolingCheckBox); }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showPage(w, window, c.page);
        ASSERT_FALSE(window.saveButton->touchEnabled);
        const std::string before = window.fieldsSnapshot();
        c.edit();
        EXPECT_EQ(window.fieldsSnapshot() != before, c.offered) << "the edit was not made as the user makes it";
        EXPECT_EQ(window.saveButton->touchEnabled, c.offered);
        if (c.offered && c.page == std::string("speedAndExtrusion")) {
            EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("save_offered_after_a_change.png")));
        }
        // Reset shows the stored values again: nothing left to save.
        clickOn(w, window, window.resetToDefaultsButton.get());
        EXPECT_FALSE(window.saveButton->touchEnabled) << "after Reset";
    }

    // Typed and not yet taken: Save is offered, and its click takes the value and saves it.
    showPage(w, window, "layersAndInfill");
    clickAndChooseAll(w, window, window.layerTemperature);
    sui::testkit::pushText(window, "215");
    w.run(50);
    ASSERT_FLOAT_EQ(window.layerTemperature->getValue(), storedTemperature) << "the value was taken before Save";
    EXPECT_TRUE(window.saveButton->touchEnabled) << "Save not offered while a typed value waits to be taken";
    EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("save_offered_while_typing.png")));
    clickOn(w, window, window.saveButton.get());
    EXPECT_FLOAT_EQ(static_cast<float>(setting(profile, { "material", "material_print_temperature" }).GetDouble()), 215.0f);
    EXPECT_NE(futils::loadFileString(file.c_str()).find("\"default_value\": 215.0"), std::string::npos);
    EXPECT_FALSE(window.saveButton->touchEnabled) << "Save still offered after the save";

    // A write that fails (the file may grow no larger than a few bytes) leaves Save offered.
    {
        t3dtest::FileSizeLimit limit(64);
        typeTaken(window.layerTemperature, "230");
        clickOn(w, window, window.saveButton.get());
    }
    EXPECT_EQ(futils::loadFileString(file.c_str()).find("\"default_value\": 230.0"), std::string::npos);
    EXPECT_TRUE(window.saveButton->touchEnabled) << "a profile whose write failed is not offered Save";
    EXPECT_TRUE(sui::testkit::screenshot(window, printsettingsShot("save_offered_after_a_failed_write.png")));
    clickOn(w, window, window.saveButton.get());
    EXPECT_NE(futils::loadFileString(file.c_str()).find("\"default_value\": 230.0"), std::string::npos);
    EXPECT_FALSE(window.saveButton->touchEnabled);
    window.close();
}

namespace {

// A profile's path in the user-profile folder.
std::string profileFile(AdvancedPrintSettings& window, const std::string& name)
{
    return window.profileManager.userFolder() + name + ".json";
}

// The printing temperature of a profile as a restart finds it: a fresh store reading the folder.
// NaN when the restart finds no such profile.
double temperatureAfterRestart(const std::string& name)
{
    PrintProfileManager restarted;
    AdvancedPrintProfile* profile = restarted.getAdvancedProfile(name);
    if (!profile || !profile->isUser)
        return std::numeric_limits<double>::quiet_NaN();
    return setting(*profile, { "material", "material_print_temperature" }).GetDouble();
}

// The alert drawn in the theme while `act` runs: its screenshot is saved (with the file-size
// limit lifted for that write) and it is answered with Return. False when none was drawn.
bool withDrawnAlert(MainWindow& w, AdvancedPrintSettings& window, const std::string& shot, const std::function<void()>& act)
{
    gfx::AlertSink::setScripted(false);
    gfx::AlertSink::setPresentHeadless(true);
    gfx::AlertSink::setPresenter([](const gfx::AlertRequest& request) { return AlertDialog::present(request); });
    bool drawn = false;
    int turns = 0;
    const int step = sui::engine().addTurnStep([&] {
        AlertDialog* dialog = AlertDialog::current();
        if (!dialog || drawn || ++turns < 3)
            return;
        drawn = true;
        sui::Screen& host = *dialog->hostScreen();
        EXPECT_EQ(&host, static_cast<sui::Screen*>(&window)) << "the alert is not shown over the settings window";
        {
            t3dtest::FileSizeLimit lifted(RLIM_INFINITY);
            EXPECT_TRUE(sui::testkit::screenshot(host, printsettingsShot(shot)));
        }
        sui::testkit::pushKey(host, SDLK_RETURN);
    });
    act();
    w.run(50);
    sui::engine().removeTurnStep(step);
    gfx::AlertSink::setPresenter({});
    gfx::AlertSink::setPresentHeadless(false);
    gfx::AlertSink::setScripted(true);
    return drawn;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// A duplicate, a new name or a save as whose file cannot be written (the profiles folder refusing
// writes past a few bytes, as a full disk does) makes no profile and removes none: every profile
// and file stays as it was, no temporary is left, and the user is told which profile could not be
// written and why. A rename used to delete the old profile's file and keep the new one in memory
// only, so both were gone at the next start; a duplicate or save as listed a profile that the
// next start did not find.
TEST(printui_printsettings, ANewNameThatCannotBeWrittenKeepsEveryProfileAndFile)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    PrintProfileManager& store = window.profileManager;
    gfx::ScopedAlertScript script;
    userCopy(window, "Mine");
    const std::string folder = store.userFolder();
    const std::string mine = t3dtest::TempDir::read(profileFile(window, "Mine"));
    ASSERT_FALSE(mine.empty());
    const std::vector<std::string> files = t3dtest::TempDir::names(folder);
    ASSERT_EQ(files, std::vector<std::string> { "Mine.json" });

    struct Case {
        const char* what;
        const char* from;
        const char* name;
        std::function<void()> open;
        bool keepsName;
    };
    const Case cases[] = {
        { "rename", "Mine", "Mine PETG", [&] { clickOn(w, window, window.editProfileNameButton.get()); }, true },
        { "duplicate", "Mine", "Mine copy", [&] { clickOn(w, window, window.duiplicateProfileButton.get()); }, false },
        { "save as of a built-in", "Standard (PLA)", "Standard warmer",
          [&] { window.openNameDialog(AdvancedPrintSettings::kSaveAs); w.run(50); }, false },
    };
    openForKeys(w, window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        choose(window, c.from);
        window.layerTemperature->setValue(206);
        gfx::AlertSink::takeRecords();
        {
            t3dtest::FileSizeLimit limit(64);
            c.open();
            ASSERT_TRUE(window.nameDialog->isReallyVisible());
            sui::testkit::pushText(window, c.name);
            w.run(50);
            ASSERT_EQ(window.nameDialogTextInput->getText(), c.name);
            clickOn(w, window, window.nameDialogOKButton.get());
        }
        // Told: which profile, why, and what that leaves.
        const std::vector<gfx::AlertRecord> told = gfx::AlertSink::takeRecords();
        ASSERT_EQ(told.size(), 1u) << "the failed write was not told";
        EXPECT_EQ(told[0].kind, gfx::AlertKind::Error);
        EXPECT_EQ(told[0].title, "Print profile not saved");
        EXPECT_TRUE(contains(told[0].message, std::string("\"") + c.name + "\"")) << told[0].message;
        EXPECT_TRUE(contains(told[0].message, "the disk is full or a file-size limit was reached")) << told[0].message;
        EXPECT_EQ(contains(told[0].message, "\"Mine\" keeps its name."), c.keepsName) << told[0].message;
        EXPECT_FALSE(window.nameDialog->isReallyVisible());

        // Nothing made, nothing removed: in the store, both drop-downs and the folder.
        EXPECT_FALSE(store.hasProfile(c.name));
        EXPECT_TRUE(store.hasProfile("Mine"));
        for (sui::DropDown* list : { window.profileDropDown, panelDropDown(w) }) {
            const std::vector<std::string> names = printsettingsItemNames(list);
            EXPECT_EQ(std::count(names.begin(), names.end(), c.name), 0);
            EXPECT_EQ(std::count(names.begin(), names.end(), "Mine"), 1);
        }
        EXPECT_EQ(window.selectedProfileName, c.from);
        EXPECT_EQ(t3dtest::TempDir::names(folder), files) << "a file was removed, or a temporary left";
        EXPECT_EQ(t3dtest::TempDir::read(profileFile(window, "Mine")), mine);
        EXPECT_DOUBLE_EQ(temperatureAfterRestart("Mine"), 205.0);
        EXPECT_TRUE(std::isnan(temperatureAfterRestart(c.name)));
        window.readAndDisplaySettingsFromSelectedTemplate();
    }

    // The alert as drawn in the theme over the settings window.
    choose(window, "Mine");
    EXPECT_TRUE(withDrawnAlert(w, window, "rename_not_written.png", [&] {
        t3dtest::FileSizeLimit limit(64);
        clickOn(w, window, window.editProfileNameButton.get());
        sui::testkit::pushText(window, "Mine PETG");
        w.run(50);
        clickOn(w, window, window.nameDialogOKButton.get());
    })) << "no alert was drawn";
    EXPECT_TRUE(store.hasProfile("Mine"));
    EXPECT_EQ(t3dtest::TempDir::read(profileFile(window, "Mine")), mine);

    // With room again the same rename goes through: the new file holds what the fields show, and
    // the old one goes only then.
    window.layerTemperature->setValue(206);
    clickOn(w, window, window.editProfileNameButton.get());
    sui::testkit::pushText(window, "Mine PETG");
    w.run(50);
    clickOn(w, window, window.nameDialogOKButton.get());
    EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    EXPECT_EQ(window.selectedProfileName, "Mine PETG");
    EXPECT_EQ(t3dtest::TempDir::names(folder), std::vector<std::string> { "Mine PETG.json" });
    EXPECT_DOUBLE_EQ(temperatureAfterRestart("Mine PETG"), 206.0);
    window.close();
}

// A user profile whose Save cannot be written is told (which profile, and why), keeps Save
// offered and its file whole, and closing or choosing another profile asks before the changes go:
// save again, discard (the profile as its file holds it) or keep editing. The Save used to say
// nothing, and the changes were gone at the next start.
TEST(printui_printsettings, ASaveThatCannotBeWrittenIsToldAndAskedAboutBeforeItsChangesGo)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    PrintProfileManager& store = window.profileManager;
    gfx::ScopedAlertScript script;
    userCopy(window, "Mine");
    userCopy(window, "Other");
    choose(window, "Mine");
    const std::string folder = store.userFolder();
    const std::vector<std::string> files = t3dtest::TempDir::names(folder);
    const auto storedTemperature = [&] {
        return setting(*store.getAdvancedProfile("Mine"), { "material", "material_print_temperature" }).GetDouble();
    };

    // Leaving the window or the profile with changes whose write failed, as the user does.
    const std::function<bool()> closeByBox = [&] { return closeBox(window); };
    const std::function<bool()> closeByCancel = [&] {
        clickOn(w, window, window.cancelButton.get());
        return !window.IsOpen();
    };
    const std::function<bool()> chooseOther = [&] {
        window.profileDropDown->selectItem("Other");
        sui::Event chosen = eventFor(&window);
        AdvancedPrintSettings::onProfileDropDownListAction(chosen);
        return window.selectedProfileName == "Other";
    };
    struct Case {
        const char* what;
        const std::function<bool()>& leave;
        int answer;
        bool roomAgain;
        bool leaves;
        double kept;  // what "Mine" holds after, in memory and at the next start
    };
    const Case cases[] = {
        { "close box, keep editing", closeByBox, AdvancedPrintSettings::kKeepEditing, false, false, 206 },
        { "close box, save again still without room", closeByBox, AdvancedPrintSettings::kSaveAgain, false, false, 206 },
        { "Cancel, discard", closeByCancel, AdvancedPrintSettings::kDiscardEdits, false, true, 205 },
        { "another profile, discard", chooseOther, AdvancedPrintSettings::kDiscardEdits, false, true, 205 },
        { "close box, save again with room", closeByBox, AdvancedPrintSettings::kSaveAgain, true, true, 206 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openForKeys(w, window);
        choose(window, "Mine");
        const std::string mine = t3dtest::TempDir::read(profileFile(window, "Mine"));
        ASSERT_DOUBLE_EQ(temperatureAfterRestart("Mine"), 205.0);
        gfx::AlertSink::takeRecords();
        {
            t3dtest::FileSizeLimit limit(64);
            window.layerTemperature->setValue(206);
            window.showSaveState();
            clickOn(w, window, window.saveButton.get());
        }
        std::vector<gfx::AlertRecord> told = gfx::AlertSink::takeRecords();
        ASSERT_EQ(told.size(), 1u) << "the failed save was not told";
        EXPECT_EQ(told[0].kind, gfx::AlertKind::Error);
        EXPECT_EQ(told[0].title, "Print profile not saved");
        EXPECT_EQ(told[0].message, "The print profile \"Mine\" could not be written: the disk is full or a file-size limit "
                                   "was reached. Free some space and try again.");
        EXPECT_TRUE(window.saveButton->touchEnabled) << "Save is no longer offered as if saved";
        EXPECT_EQ(t3dtest::TempDir::read(profileFile(window, "Mine")), mine);
        EXPECT_EQ(t3dtest::TempDir::names(folder), files) << "a temporary was left";
        EXPECT_DOUBLE_EQ(temperatureAfterRestart("Mine"), 205.0);

        gfx::AlertSink::pushAnswer(c.answer);
        bool left = false;
        {
            std::unique_ptr<t3dtest::FileSizeLimit> limit;
            if (!c.roomAgain)
                limit = std::make_unique<t3dtest::FileSizeLimit>(64);
            left = c.leave();
        }
        told = gfx::AlertSink::takeRecords();
        ASSERT_GE(told.size(), 1u) << "leaving did not ask";
        EXPECT_EQ(told[0].kind, gfx::AlertKind::Warning);
        EXPECT_EQ(told[0].message, "Your changes to \"Mine\" are not saved: its file could not be written. Save them again, "
                                   "or discard them?");
        // A save that fails again is told again.
        EXPECT_EQ(told.size(), c.answer == AdvancedPrintSettings::kSaveAgain && !c.roomAgain ? 2u : 1u);
        EXPECT_EQ(left, c.leaves);
        EXPECT_DOUBLE_EQ(storedTemperature(), c.kept);
        EXPECT_DOUBLE_EQ(temperatureAfterRestart("Mine"), c.leaves ? c.kept : 205.0);
        EXPECT_EQ(t3dtest::TempDir::names(folder), files) << "a temporary was left";
        if (!c.leaves) {
            EXPECT_FLOAT_EQ(window.layerTemperature->getValue(), 206.0f) << "the changes were dropped";
            EXPECT_TRUE(window.saveButton->touchEnabled);
            // Discarded on the way out, for the next case.
            gfx::AlertSink::pushAnswer(AdvancedPrintSettings::kDiscardEdits);
            EXPECT_TRUE(closeBox(window));
            gfx::AlertSink::takeRecords();
        }
        window.close();
        EXPECT_DOUBLE_EQ(storedTemperature(), c.leaves ? c.kept : 205.0);
        if (c.roomAgain) {
            // Saved: closing asks nothing more.
            openForKeys(w, window);
            choose(window, "Mine");
            EXPECT_TRUE(closeBox(window));
            EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
        }
        // The next case starts from a profile of 205.
        setting(*store.getAdvancedProfile("Mine"), { "material", "material_print_temperature" }).SetDouble(205.0);
        ASSERT_TRUE(store.saveProfiles());
    }

    // The failure and the question as drawn in the theme over the settings window.
    openForKeys(w, window);
    choose(window, "Mine");
    EXPECT_TRUE(withDrawnAlert(w, window, "save_not_written.png", [&] {
        t3dtest::FileSizeLimit limit(64);
        window.layerTemperature->setValue(206);
        window.showSaveState();
        clickOn(w, window, window.saveButton.get());
    })) << "no alert was drawn";
    // Return saves again, now with room, and the window closes.
    EXPECT_TRUE(withDrawnAlert(w, window, "close_with_unwritten_changes.png", [&] { EXPECT_TRUE(closeBox(window)); }));
    EXPECT_DOUBLE_EQ(temperatureAfterRestart("Mine"), 206.0);
}

// The settings of an opened scene whose profile file cannot be written: the profile serves this
// run and the user is told; closing the window asks before it goes. A discard drops a profile of
// which nothing is on disk, or gives one imported again over its written self back what its file
// holds; a save with room keeps it for the next start. The import used to list a profile that
// the next start did not find, and said nothing.
TEST(printui_printsettings, ImportedSettingsThatCannotBeWrittenAreToldAndKeptUntilDiscarded)
{
    MainWindow w;
    AdvancedPrintSettings& window = settingsWindow(w);
    PrintProfileManager& store = window.profileManager;
    gfx::ScopedAlertScript script;
    const std::string name = "cube print profile";
    const std::string file = profileFile(window, name);
    struct Case {
        const char* what;
        int answer;
        bool roomAgain;
        bool kept;
    };
    const Case cases[] = {
        { "never written, discarded", AdvancedPrintSettings::kDiscardEdits, false, false },
        { "never written, saved with room", AdvancedPrintSettings::kSaveAgain, true, true },
        { "imported again over the written one, discarded", AdvancedPrintSettings::kDiscardEdits, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool written = exists(file);
        const std::string before = written ? t3dtest::TempDir::read(file) : std::string();
        gfx::AlertSink::takeRecords();
        {
            t3dtest::FileSizeLimit limit(64);
            window.importPrintProfile(name, c.kept && written ? "layerThickness = 250\n" : "layerThickness = 150\n");
        }
        std::vector<gfx::AlertRecord> told = gfx::AlertSink::takeRecords();
        ASSERT_EQ(told.size(), 1u) << "the failed write was not told";
        EXPECT_EQ(told[0].message, "The print profile \"cube print profile\" could not be written: the disk is full or a "
                                   "file-size limit was reached. Free some space and try again.");
        EXPECT_TRUE(store.hasProfile(name)) << "the scene's settings do not serve this run";
        EXPECT_EQ(printsettingsItemNames(panelDropDown(w)).back(), name);
        EXPECT_EQ(written ? t3dtest::TempDir::read(file) : std::string(), before);
        EXPECT_EQ(t3dtest::TempDir::names(store.userFolder()),
                  written ? std::vector<std::string> { name + ".json" } : std::vector<std::string> {});

        openForKeys(w, window);
        choose(window, name.c_str());
        EXPECT_TRUE(window.saveButton->touchEnabled);
        gfx::AlertSink::pushAnswer(c.answer);
        EXPECT_TRUE(closeBox(window));
        told = gfx::AlertSink::takeRecords();
        ASSERT_EQ(told.size(), 1u) << "closing did not ask";
        EXPECT_EQ(told[0].kind, gfx::AlertKind::Warning);

        EXPECT_EQ(store.hasProfile(name), c.kept);
        for (sui::DropDown* list : { window.profileDropDown, panelDropDown(w) }) {
            const std::vector<std::string> names = printsettingsItemNames(list);
            EXPECT_EQ(std::count(names.begin(), names.end(), name), c.kept ? 1 : 0);
        }
        EXPECT_EQ(exists(file), c.kept);
        if (written)
            EXPECT_EQ(t3dtest::TempDir::read(file), before) << "the written profile was not kept whole";
        EXPECT_EQ(PrintProfileManager().hasProfile(name), c.kept);
        if (c.kept)
            EXPECT_EQ(store.getAdvancedProfile(name)->toString(), t3dtest::TempDir::read(file));
        EXPECT_EQ(window.selectedProfileName, c.kept ? name : std::string("Standard (PLA)"));
    }
}
