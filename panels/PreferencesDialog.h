#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/IPreferencesDialog.h"
#include "app/MainScreenPart.h"
#include "panels/CustomPrinterForm.h"
#include "panels/SWindow.h"
#include "sui/Event.h"

class DesignScreen;
class Y3DSettings;
class grid3d;

namespace sui {
class Container;
class DropDown;
class MultiStateButton;
class NumberField;
class PagesContainer;
class SelectionList;
class TextLabel;
}  // namespace sui

// The preferences window. The general tab sets the interface language, the length unit, what to
// do with models too large for the bed, the grid size and snapping, the tool hints, the colour
// theme, how often to look for software updates and taking part in the usage-data programme;
// the printers tab lists the printing service's printers and adds, edits and removes them. Grid
// size and snapping act at once; the rest on Apply or OK, which also write the settings files.
// The main screen creates it by its class name, initialises it once and reuses it for every
// opening.
class PreferencesDialog : public SWindow, public MainScreenPart, public IPreferencesDialog {
public:
    static constexpr const char* kBodyName = "advancedPreferences";
    // Names of the two tabs in "tabs".
    static constexpr const char* kGeneralTab = "general";
    static constexpr const char* kPrintersTab = "printers";

    // The registry makes the window without arguments; the settings come from the main screen.
    PreferencesDialog();
    ~PreferencesDialog() override;

    void init(DesignScreen* screen) override;
    void open() override;
    using sui::Screen::show;
    void show(bool unused, bool printersTab) override;
    void showTab(bool printersTab);
    void SetUnits(std::string unit) override;
    void setGridSize(float millimetres);
    void enableSnap(bool on) override;
    bool calculateSize(int flags) override;
    void update() override;
    void reloadTexts() override;

    // ---- general tab ----
    static void onControlAction(sui::Event& event);
    static void onGridSize(sui::Event& event);
    static void onEnableSnapping(sui::Event& event);
    static void onTabsAction(sui::Event& event);
    static void onApplyButtonTouchEnd(sui::Event& event);
    static void onApplyButtonAction(sui::Event& event);
    static void onOkButtonAction(sui::Event& event);
    static void onCancelButtonAction(sui::Event& event);
    static void onPIPInfoLinkAction(sui::Event& event);
    // Applies every control of the general tab and writes the settings files (Apply and OK).
    void apply();

    // ---- printers tab (PreferencesPrinters.cpp) ----
    // Rebuilds the printer list when the printers changed since it was last built.
    void refreshPrinterList();
    static void onPrinterListAction(sui::Event& event);
    static void onPrinterAddButtonTouchEnd(sui::Event& event);
    static void onPredefinedPrinterAddButtonTouchEnd(sui::Event& event);
    static void onPredefinedCancelButtonAction(sui::Event& event);
    static void onPrinterRemoveButtonTouchEnd(sui::Event& event);
    static void onPrinterEditButtonTouchEnd(sui::Event& event);
    static void onCustomAddButtonAction(sui::Event& event);
    static void onCustomCancelButtonAction(sui::Event& event);
    static void onSquareButtonPress(sui::Event& event);
    static void onCircleButtonPress(sui::Event& event);
    // The picker: "mAddCustom", then the registry's keys, then the predefined models.
    void fillPicker();
    // Stores the form as a custom printer; the translation key of what was wrong, or null.
    const char* storeCustomPrinter();

    DesignScreen* designScreen { nullptr };
    Y3DSettings* settings { nullptr };

    sui::PagesContainer* advancedPreferences { nullptr };
    sui::Container* settingsPage { nullptr };
    sui::PagesContainer* tabsContainer { nullptr };
    sui::Container* preferencesPage { nullptr };
    sui::Container* printerManagerPage { nullptr };
    sui::Container* addCustomPrinterPage { nullptr };
    sui::Container* addPrinterPage { nullptr };
    sui::Container* buttons { nullptr };
    sui::SelectionList* tabs { nullptr };

    sui::DropDown* languageDropDown { nullptr };
    sui::DropDown* unitDropDown { nullptr };
    sui::SelectionList* largeModelActionList { nullptr };
    sui::NumberField* gridSizeField { nullptr };
    sui::MultiStateButton* enableSnapping { nullptr };
    sui::MultiStateButton* showToolInfo { nullptr };
    sui::DropDown* themeDropDown { nullptr };
    sui::DropDown* checkForUpdatesDropDown { nullptr };
    sui::MultiStateButton* pipCheckButton { nullptr };
    sui::Widget* pipInfoLink { nullptr };
    std::shared_ptr<sui::Widget> applyButton;
    sui::Widget* okButton { nullptr };
    sui::Widget* cancelButton { nullptr };

    sui::SelectionList* printerList { nullptr };
    std::shared_ptr<sui::Widget> printerAddButton;
    std::shared_ptr<sui::Widget> printerRemoveButton;
    std::shared_ptr<sui::Widget> printerEditButton;
    sui::SelectionList* preDefList { nullptr };
    std::shared_ptr<sui::Widget> pickerAddButton;
    std::shared_ptr<sui::Widget> pickerCancelButton;
    CustomPrinterForm form;
    std::shared_ptr<sui::Widget> formAddButton;
    std::shared_ptr<sui::Widget> formCancelButton;

    // The unit the grid-size field shows: "inch" or "mm".
    std::string currentUnit { "mm" };
    // The keys of the printers the list was last built from.
    std::vector<std::string> printerKeys;
    // Over the main window while this window stands, as behind every question; it goes with
    // this window however it closes.
    std::shared_ptr<sui::Container> dimming;

    // The languages the drop-down offers: those with texts in the translation file, in a fixed order.
    static std::vector<std::pair<const char*, const char*>> offeredLanguages();

private:
    // The name of a list's or drop-down's selected item; empty when none is selected.
    static std::string selectedName(const sui::SelectionList* list);
    static std::string selectedName(const sui::DropDown* dropDown);
    void fillDropDown(sui::DropDown* dropDown, const std::vector<std::pair<const char*, const char*>>& items);
    void listenToPopup(sui::DropDown* dropDown);
    void showPage(sui::PagesContainer* pages, sui::Widget* page);
    // The shared grid of the 3D view; null before the view has a scene.
    grid3d* grid() const;
    void setGridSpacing(float millimetres);
    void setEnabled(const std::shared_ptr<sui::Widget>& widget, bool enabled);
    void showMessage(const char* key);
};
