#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/MainScreenPart.h"
#include "app/PrintPanelsManager.h"
#include "sui/Event.h"
#include "sui/OwnTurnStep.h"

class DesignScreen;
class GCODEModelsWidget;
class PrintPanelPrinterActions;
class PrintProfileManager;
class PSAPrintJob;
struct PSAPrinter;

namespace sui {
class DropDown;
}

// The print panel of print mode: the profile drop-down with the estimates of the selected bed,
// the printer cards and the switch between the 3D view and the G-code preview. It re-slices the
// current print job when the profile or the printer's bed changes, and refreshes the printer
// cards in the main loop's turns: twice a second while a printer is active and the panel shown,
// once a second while it is shown at rest or hidden with a printer active, never while it is
// hidden at rest. Main thread only.
class MultiPrintPanel : public PrintPanel, public MainScreenPart {
public:
    // The panel's own timer event ("TIME"): a refresh at once, whatever the pace.
    static constexpr int kTimerEvent = 0x454D4954;
    // Shown while a printer prints, the cards follow the printing service's status, which the
    // printer manager asks for twice a second: looking more often only wakes the loop to find
    // nothing new.
    static constexpr uint64_t kShownRefreshMs = 500;
    static constexpr uint64_t kHiddenRefreshMs = 1000;
    // At rest the cards look once a second, the pace of the application's own steps (the cloud's
    // and the printers' supervision): every step runs in every turn, so steps of one pace share
    // their wake, and the shown panel adds none of its own.
    static constexpr uint64_t kRestRefreshMs = 1000;

    MultiPrintPanel() = default;
    MultiPrintPanel(const MultiPrintPanel&) = default;
    MultiPrintPanel& operator=(const MultiPrintPanel&) = default;
    ~MultiPrintPanel() override;

    // Finds its parts, fills the profile drop-down, wires the listeners, shows itself and arms
    // the refresh. Called once, by the print-panels manager.
    void init(DesignScreen* screen) override;
    void update() override;
    // The estimates are captions filled in from the selected bed's job: a new language fills them
    // again instead of showing the caption's bare placeholder.
    void reloadTexts() override;
    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    // One refresh step of the printer cards; `force` rebuilds them whatever changed.
    void updateMe(bool force);
    static void onTimer(sui::Event& event);
    // How long the refresh may wait now: kShownRefreshMs, kHiddenRefreshMs, kRestRefreshMs, or
    // sui::Engine::kNoPace when hidden with no printer active (nothing to follow).
    uint64_t refreshPace() const;
    // The refresh, as a step of every turn of the main loop, paced by refreshPace.
    void startRefreshStep();
    sui::OwnTurnStep refreshStep;
    // When the step last refreshed, by the engine's clock.
    uint64_t lastStepRefresh { 0 };

    float getBrimWidth() override { return brimWidth; }
    void addNewPrintProfile(const char* name, const char* text) override;
    void removePrintProfile(const char* name) override;
    void selectPrintProfile(const char* name, bool notify) override;
    void viewGCODEPreview() override;
    void determineMode() override;
    void showChosenBedEstimates() override;
    void showPreviewButton() override {}
    std::string getSelectedPrintProfileName() override;
    void followSelectedPrinter() override;

    // Slices the current print job again with the drop-down's profile for the selected printer.
    // The argument is not used: the drop-down's choice counts.
    void onPrintProfileChanged(const char* name);
    static void onPrintProfileDropDownListPtrAction(sui::Event& event);
    // Makes `printerKey` the selected printer: both bed grids follow its bed, and the current
    // job is sliced again when its bed or start/end G-code differ from the previous printer's.
    void adoptSelectedPrinter(const std::string& printerKey);
    // Adopts the card list's selected printer.
    void onSelectedPrinterChanged();
    // Whether the bed shown must be made (again) for the selected printer before it is shown as
    // ready or printed: its G-code was made for another printer, or its slicing was cancelled.
    // A bed on its way, failed, or sent to a printer is left as it is.
    bool shownBedNeedsPreparing() const;
    // Makes the bed shown again for the selected printer when it needs it; true when it did.
    bool prepareShownBed();

    static void onAdvancedPrintSettingsIconPress(sui::Event& event);
    // Opens the preferences window on its printers tab.
    static void onAddCustomPrinterButtonPress(sui::Event& event);
    static void onModelNotSlicedDialogOKButtonPress(sui::Event& event);
    static void onSlicingFailedDialogOKButtonPress(sui::Event& event);
    static void onStoppedPrintingDialogOKButtonPress(sui::Event& event);
    static void onPrinterDisconnectedDialogOKButtonPress(sui::Event& event);

    void determinePreviewMode(void*) { viewGCODEPreview(); }
    static void disableStandby();
    static void enableStandby();
    // Keeps the first bed of a non-empty list as the bed being printed.
    void setCurrentPrintingBeds(const std::vector<unsigned int>& beds);
    bool currentPrintingBedIsPrintBedToRender() const;
    // The bed list of print mode, or null outside it.
    sui::Widget* getPrintBedLayoutPanel() const;

    // The bed grid of the 3D view and the G-code preview for a printer: kind 0 round (first the
    // centre, second the radii and height), kind 1 rectangular (first the origin, second the
    // full size).
    struct BedGrid {
        unsigned int kind;
        float first[3];
        float second[3];
    };
    static BedGrid bedGridFor(const PSAPrinter& printer);
    // Whether a job sliced for `before` must be sliced again for `after`.
    static bool needsReslice(const PSAPrinter& before, const PSAPrinter& after);

    // Shows the estimates of a bed's job, or dashes while it has none; a failed bed shows why
    // it failed instead. Null: no bed.
    void showBedEstimates(const PSAPrintJob* job);

    sui::Widget* requiredPrintTimeText { nullptr };
    sui::Widget* filamentRequiredText { nullptr };
    sui::Widget* bedFailureText { nullptr };
    sui::DropDown* profileDropDown { nullptr };
    sui::Container* printerInfoList { nullptr };
    DesignScreen* designScreen { nullptr };
    float brimWidth { 0.0f };
    uint32_t currentPrintingBed { 0 };
    std::shared_ptr<sui::Widget> userProfilesHeader;
    std::shared_ptr<sui::Widget> advancedPrintSettingsIcon;
    std::shared_ptr<sui::Widget> printersPreferencesButton;
    std::time_t lastStatusStamp { 0 };
    std::time_t lastListChangeStamp { 0 };
    std::time_t lastStatusRefresh { 0 };
    std::shared_ptr<sui::Widget> slicingFailedDialog;
    std::shared_ptr<sui::Widget> slicingFailedDialogOKButton;
    std::shared_ptr<sui::Widget> modelNotSlicedDialog;
    std::shared_ptr<sui::Widget> modelNotSlicedDialogOKButton;
    std::shared_ptr<sui::Widget> stoppedPrintingDialog;
    std::shared_ptr<sui::Widget> stoppedPrintingDialogOKButton;
    std::shared_ptr<sui::Widget> stopPrintingFailedDialog;
    std::shared_ptr<sui::Widget> failedStopPrintButton;
    std::shared_ptr<sui::Widget> printerDisconnectedDialog;
    std::shared_ptr<sui::Widget> printerDisconnectedDialogOKButton;
    GCODEModelsWidget* gcodePreview { nullptr };
    // What the panel does for the printer cards' buttons, listening on the card list.
    std::shared_ptr<PrintPanelPrinterActions> printerActions;

    // How many full card refreshes and status refreshes have run (read by tests).
    int fullRefreshCount { 0 };
    int statusRefreshCount { 0 };

    // The printer whose remembered profile the drop-down shows.
    std::string profilePrinterKey;
    // The printer whose bed the 3D view and the G-code preview show.
    std::string bedPrinterKey;
    // The language the panel's texts were last put in: a refresh step that finds another one
    // puts them into it, so the panel follows a language changed by any route.
    std::string textsLanguage;

private:
    // Remembers the drop-down's profile for the selected printer.
    void rememberProfileChoice();
    // Chooses the profile remembered for the selected printer when the selection has moved;
    // true when the bed shown must be sliced again for it.
    bool followPrinterProfile();
    // Gives both bed grids the printer's bed, and notes the printer as the one shown.
    void showBedOf(const std::string& printerKey);
    // Rebuilds the printer cards and notes the printer-list time they show.
    void fullCardRefresh();
    void refreshManualControls();
    void refreshCardStatus();
    // Whether a printer card shows a print started here or a print-finished notice.
    bool hasActivePrinter() const;
    void wirePrinterActions();
};

// Fills a profile drop-down from the store: a header, the shipped profiles by their translated
// names, a second header (kept in `userHeader`, collapsed without user profiles) and the user's
// own profiles; then selects "Standard (PLA)" without an event. Appends to what the list holds.
void populateProfileDropDown(DesignScreen* screen, PrintProfileManager& store, sui::DropDown* dropDown,
                             std::shared_ptr<sui::Widget>& userHeader);
