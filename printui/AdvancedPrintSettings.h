#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/IAdvancedPrintSettings.h"
#include "app/MainScreenPart.h"
#include "graphics/CIwColour.h"
#include "panels/SWindow.h"
#include "printing/PrintProfileManager.h"
#include "sui/Event.h"

class DesignScreen;

namespace sui {
class Container;
class DropDown;
class MultiStateButton;
class NumberField;
class PagesContainer;
class SelectionList;
class TextField;
class TextLabel;
}  // namespace sui

// The print-settings window: one print profile at a time as four tab pages of fields, a
// drop-down of every profile (the shipped ones, then the user's own) and the buttons that
// reset, save, rename, duplicate and delete. It owns the application's profile store; every
// change of the profile set goes to the store, this window's drop-down and the active print
// panel's drop-down, in that order.
class AdvancedPrintSettings : public SWindow, public MainScreenPart, public IAdvancedPrintSettings {
public:
    static constexpr const char* kBuiltInProfiles[] = { "Draft (PLA)", "Standard (PLA)", "High Quality (PLA)" };

    AdvancedPrintSettings();
    ~AdvancedPrintSettings() override;

    void init(DesignScreen* screen) override;
    void open() override;
    // The main window waits behind the settings dimmed, as behind every other window of ours.
    void onShow() override;
    void reloadTexts() override;

    PrintProfileManager& profileStore() override { return profileManager; }
    void importPrintProfile(const std::string& name, const std::string& text) override;

    void selectPrintProfile(bool quiet);
    void populateProfileDropDown(sui::DropDown* dropDown, std::shared_ptr<sui::Widget>& userHeader);
    void SelectAdhestion(std::string name);
    void addNewPrintProfile(const char* key, const char* text);
    bool SaveIni(std::string& name, std::string& text);

    // Built-in profiles are never saved over, renamed or deleted here.
    static bool isBuiltInProfile(const std::string& name);
    // Not empty, no leading "_", none of the characters a file name or the slicer's settings
    // text could take for something else.
    static bool isValidProfileName(const std::string& name);

    // The binding of the fields to the shown profile's settings.
    void readAndDisplaySettingsFromSelectedTemplate();
    void updateAdvancedProfile(std::string profileName);
    void writeFieldsInto(AdvancedPrintProfile& profile);
    // What the fields show, in a form to compare.
    std::string fieldsSnapshot();
    // The fields differ from what they showed when the profile was last read into them.
    bool hasUnsavedEdits();
    // Whether every number field holds a value its bounds allow. A field typed out of them keeps
    // the typed value and says beside it what is allowed; nothing is saved until it is mended.
    bool fieldsInRange();
    static void onNumberFieldAction(sui::Event& event);
    // Save is offered only for a profile it can save into, once something changed (or its last
    // write failed), while every field is in its bounds.
    void showSaveState();
    // The fields differ from the profile as it was read into them; a value typed but not yet
    // taken (Enter, Tab or leaving the field takes it) counts, since the press on Save takes it.
    bool shownFieldsEdited();
    // Records whether the profile's last write reached its file.
    void noteWriteOf(const std::string& name);
    // Writes the fields into the shown user profile and the profile to its file. A file that
    // cannot be written is told (which profile, and why); Save then stays offered. True when written.
    bool saveShownProfile();
    // The shown profile holds changes the user saved that its file could not take.
    bool shownProfileUnwritten() const;
    // Before such changes would be dropped (closing, choosing another profile), asks whether to
    // save them again, discard them (the profile as its file holds it) or keep editing. True
    // when they may go: written now, or discarded.
    bool mayDropUnwrittenChanges();
    // Tells in the theme's alert what the store's last write or delete could not do and why, for
    // `profile` when it is among the failures; `afterKey`, when given, adds what that leaves (its
    // "%1" is `afterName`).
    void tellProfileFailure(bool deleting, const char* afterKey = nullptr, const std::string& afterName = {},
                            const std::string& profile = {});
    // Any edit of a field, switch or list: Save follows it.
    static void onFieldEdited(sui::Event& event);
    // Brings the first field out of its bounds into view, its page chosen and the field focused,
    // so that its note says what it allows; false when every field is in its bounds.
    bool showFirstFieldOutOfRange();
    // Tab and Shift+Tab in a field move the keyboard focus to the next or the previous field the
    // user can reach on the shown page, round from the last to the first.
    static void onFieldKeyDown(sui::Event& event);
    bool moveFieldFocus(const sui::Widget* from, bool backwards);
    // Gives the field's text the keyboard focus, its whole value selected, as typing replaces it.
    static void focusField(sui::NumberField* field);
    // Edits that cannot be saved into the shown profile (a built-in or other shipped one).
    bool hasEditsOnlySaveAsKeeps();
    // Before such edits would be dropped (closing, choosing another profile), asks whether to save
    // them as a new profile, discard them or keep editing. True when they may go: there were none,
    // or the user discarded them (the fields then show the stored values).
    bool mayDropEdits();
    static float getValue(std::string text);

    // The name and delete dialogs.
    void openNameDialog(int mode);
    // False, with every list unchanged, when the profile's file could not be deleted.
    bool removeProfileFromAllLists(std::string name);
    // The profile's items go from the print panel's drop-down and the window's.
    void removeFromLists(const std::string& name);

    static void onTabsAction(sui::Event& event);
    static void onSupportsAction(sui::Event& event);
    static void onAdhestionAction(sui::Event& event);
    static void onResetToDefaultsButtonPress(sui::Event& event);
    static void onCancelButtonPress(sui::Event& event);
    // The close box or the window system closing the window: edits that only a new profile can
    // keep are not dropped without asking. The drop-down's choice asks the same.
    static void onWindowClosing(sui::Event& event);
    static void onSaveButtonPress(sui::Event& event);
    static void onProfileDropDownListAction(sui::Event& event);
    static void onDuiplicateProfileButtonPress(sui::Event& event);
    static void onEditProfileNameButtonPress(sui::Event& event);
    static void onCustomPrintSettingsProfileNameCaptureDialogOKAction(sui::Event& event);
    static void onCustomPrintSettingsProfileNameCaptureDialogCancelButtonPress(sui::Event& event);
    static void onPleaseEnterValidFileNameDialogOKButtonPress(sui::Event& event);
    static void onProfileAlreadyExistsDialogOKButton(sui::Event& event);
    static void onDeleteProfileButtonPress(sui::Event& event);
    static void onAreYouSureYouWantToDeleteThisPrintProfileDialogYesButtonPress(sui::Event& event);
    static void onAreYouSureYouWantToDeleteThisPrintProfileDialogNoButtonPress(sui::Event& event);

    // The widget at a path of names below a container, each a direct child of the one before;
    // null when any is missing.
    static std::shared_ptr<sui::Widget> widgetAt(const sui::Widget* from, std::initializer_list<const char*> path);

    // Name dialog modes.
    static constexpr int kDuplicate = 0;
    static constexpr int kRename = 1;
    static constexpr int kSaveAs = 2;

    // Answers of the question before closing with edits of a shipped profile.
    static constexpr int kKeepEditing = 0;
    static constexpr int kDiscardEdits = 1;
    static constexpr int kSaveAsNewProfile = 2;
    // Answer of the question before dropping changes whose write failed.
    static constexpr int kSaveAgain = 3;

    PrintProfileManager profileManager;
    int nameDialogMode { kDuplicate };
    DesignScreen* designScreen { nullptr };
    // The dimming over the main window while the settings are shown; it goes with their window.
    std::shared_ptr<sui::Container> dimming;
    sui::PagesContainer* tabsContainer { nullptr };
    sui::Container* skirtGroup { nullptr };
    sui::Container* brimGroup { nullptr };
    sui::Container* raftGroup { nullptr };
    sui::DropDown* profileDropDown { nullptr };
    std::string selectedProfileName;
    std::shared_ptr<sui::Widget> userProfilesHeader;

    // The 46 fields, in the order of the binding table.
    sui::NumberField* layerTemperature { nullptr };
    sui::NumberField* layerHeight { nullptr };
    sui::NumberField* firstLayerHeight { nullptr };
    sui::NumberField* firstLayerTemperature { nullptr };
    sui::NumberField* perimeterShells { nullptr };
    sui::NumberField* topLayerShells { nullptr };
    sui::NumberField* bottomLayerShells { nullptr };
    sui::NumberField* infillDensity { nullptr };
    sui::NumberField* infillOverlap { nullptr };
    sui::SelectionList* infillStyleList { nullptr };
    sui::SelectionList* supportSelector { nullptr };
    sui::NumberField* overHangAngle { nullptr };
    sui::NumberField* supportInfill { nullptr };
    sui::NumberField* supportGap { nullptr };
    sui::NumberField* supportMinDistance { nullptr };
    sui::SelectionList* adhestionSelector { nullptr };
    sui::NumberField* skirtWidth { nullptr };
    sui::NumberField* skirtDist { nullptr };
    sui::NumberField* brimWidth { nullptr };
    sui::NumberField* raftThickness { nullptr };
    sui::NumberField* margin { nullptr };
    sui::NumberField* raftDist { nullptr };
    sui::NumberField* topLayersSpeed { nullptr };
    sui::NumberField* bottomLayersSpeed { nullptr };
    sui::NumberField* shellPerimetersSpeed { nullptr };
    sui::NumberField* infillSpeed { nullptr };
    sui::NumberField* supportsSpeed { nullptr };
    sui::NumberField* travelSpeed { nullptr };
    sui::NumberField* extrusionWidth { nullptr };
    sui::NumberField* firstLayerWidthMult { nullptr };
    sui::NumberField* lastLayerWidth { nullptr };
    sui::NumberField* infillextrusionWidth { nullptr };
    sui::MultiStateButton* coolingCheckBox { nullptr };
    sui::NumberField* minLayerTime { nullptr };
    sui::NumberField* minPrintSpeed { nullptr };
    sui::MultiStateButton* enableFan { nullptr };
    sui::NumberField* minFanSpeed { nullptr };
    sui::NumberField* maxFanSpeed { nullptr };
    sui::NumberField* layerBeforeFan { nullptr };
    sui::NumberField* retraction { nullptr };
    sui::NumberField* retractionSpeed { nullptr };
    sui::NumberField* zhop { nullptr };
    sui::NumberField* bedTemp { nullptr };
    sui::SelectionList* activeHeadList { nullptr };
    sui::SelectionList* filamentDim { nullptr };
    sui::NumberField* feedRate { nullptr };

    std::shared_ptr<sui::Widget> resetToDefaultsButton;
    std::shared_ptr<sui::Widget> cancelButton;
    std::shared_ptr<sui::Widget> saveButton;
    std::shared_ptr<sui::Widget> deleteProfileButton;
    std::shared_ptr<sui::Widget> editProfileNameButton;
    std::shared_ptr<sui::Widget> duiplicateProfileButton;

    std::shared_ptr<sui::Widget> nameDialog;
    sui::TextField* nameDialogTextInput { nullptr };
    std::shared_ptr<sui::Widget> nameDialogCancelButton;
    std::shared_ptr<sui::Widget> nameDialogOKButton;
    std::shared_ptr<sui::Widget> invalidNameDialog;
    std::shared_ptr<sui::Widget> invalidNameDialogOKButton;
    std::shared_ptr<sui::Widget> nameExistsDialog;
    std::shared_ptr<sui::Widget> nameExistsDialogOKButton;
    std::shared_ptr<sui::Widget> deleteDialog;
    sui::TextLabel* deleteDialogCaption { nullptr };
    std::shared_ptr<sui::Widget> deleteDialogYesButton;
    std::shared_ptr<sui::Widget> deleteDialogNoButton;

    // The list of tab pages.
    sui::SelectionList* tabsList { nullptr };
    // The number fields in the order the pages show them, for Tab.
    std::vector<sui::NumberField*> tabOrder;
    // The shown profile can be saved into (a user's own, not built in): Save is offered while
    // the fields are in their bounds.
    bool profileEditable { false };

    // Set when the user picks an adhesion item; a shown profile's own value (or one the list
    // could not show) is then never written over by a save.
    bool adhesionPicked { false };
    // What fieldsSnapshot() gave right after the shown profile was read into the fields.
    std::string shownFieldsText;
    // The user's profiles whose last write failed (a full disk): Save stays offered for them
    // though nothing was changed since, so that the user can write them again.
    std::set<std::string> unwrittenProfiles;
    // A unit label showing a range note: its own colour, and the colour of errors it was given.
    // A label whose colour is no longer the one given was restyled by a theme chosen meanwhile,
    // and the colour it has now is its own.
    struct UnitColours {
        CIwColour own;
        CIwColour given;
    };
    std::map<const sui::Widget*, UnitColours> unitColours;
    // The main file's error message, restyled with every theme: the range notes take its colour
    // as it is when they are shown. Without it, a fixed error red.
    sui::Widget* errorSwatch { nullptr };
    CIwColour errorColour() const;

private:
    // Says beside a number field what it allows while its value lies outside that: the range in
    // the error colour in the unit label's place ("0.05–0.40"), the unit again once mended.
    void showAllowedRange(sui::NumberField* field);
    void findFields(sui::Container* pages);
    void enableProfileButtons(bool enabled);
    // The labels before the fields, with the width the layout gives them.
    std::map<const sui::Widget*, float> labelLayoutWidths;
};
