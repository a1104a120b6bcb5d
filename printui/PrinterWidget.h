#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panels/DrawerWidget.h"
#include "printing/PSAPrinter.h"
#include "printing/PrinterManager.h"
#include "printing/PrintBedButtonThumbnail.h"
#include "sui/Event.h"

class NotificationManager;
class PanelBar;
class PSAPrintJob;

namespace sui {
class Image;
class TextLabel;
class Texture;
}

// The event a printer card raises for one of its actions; the print panel listens for it on the
// card list. The record points to the card's copy of the printer and is valid during the
// dispatch only.
class PrinterWidgetEvent : public sui::EventTemplate<sui::Widget> {
public:
    PrinterWidgetEvent(int type_, std::string key, PSAPrinter* record)
        : sui::EventTemplate<sui::Widget>(type_), printerKey(std::move(key)), printer(record) {}
    ~PrinterWidgetEvent() override;

    std::string printerKey;
    PSAPrinter* printer { nullptr };
};

// The action codes of the card's buttons: "PRWI" and the codes after it.
namespace PrinterAction {
constexpr int Select = sui::EventCode::PrinterCard + 0;
constexpr int ShowJob = sui::EventCode::PrinterCard + 1;
constexpr int Remove = sui::EventCode::PrinterCard + 2;
constexpr int GoHome = sui::EventCode::PrinterCard + 3;
constexpr int Manual = sui::EventCode::PrinterCard + 4;
constexpr int Calibrate = sui::EventCode::PrinterCard + 5;
constexpr int ChangeFilament = sui::EventCode::PrinterCard + 6;
constexpr int Print = sui::EventCode::PrinterCard + 7;
constexpr int Resume = sui::EventCode::PrinterCard + 8;
constexpr int Done = sui::EventCode::PrinterCard + 9;
constexpr int ExportGcode = sui::EventCode::PrinterCard + 10;
constexpr int Stop = sui::EventCode::PrinterCard + 11;
constexpr int Pause = sui::EventCode::PrinterCard + 12;
constexpr int Finished = sui::EventCode::PrinterCard + 13;
}  // namespace PrinterAction

// One printer in the print panel's card list: its title, its status word as a coloured text
// (with the remaining time while it prints), its nozzle temperature and the buttons its status
// allows. A collapsible drawer whose header's arrow folds the body away.
class PrinterWidget : public DrawerWidget {
public:
    enum CardState : int { Idle = 0, PrintStarted = 1, PrintRunning = 2 };

    PrinterWidget() = default;
    PrinterWidget(const PrinterWidget&) = default;
    PrinterWidget& operator=(const PrinterWidget&) = default;
    ~PrinterWidget() override;

    void init(sui::WidgetsMap& map, PrinterManager* manager, std::string key);
    // A copy of this card (the template) with widgets of its own, bound to one printer.
    std::shared_ptr<PrinterWidget> clone(PrinterManager* manager, std::string key);
    using sui::Container::clone;

    // Re-reads the printer and shows its status. bedList is the print-bed list (its selected bed
    // allows printing); either argument may be null.
    void updateStatus(sui::Widget* bedList, NotificationManager* notifications);
    void printStart(PSAPrintJob* job);
    std::string getRemainingPrintTime() const;
    void determineTemperatureRange(float celsius);
    void updateFields();
    void highlightJobPreview(bool on);
    void registerPrinterEvent(const std::shared_ptr<sui::Widget>& button, unsigned long code);
    static void onButtonPress(sui::Event& event);
    void setStatus(std::string key, unsigned int colour, bool printEnabled, bool removable, bool idleTools,
        bool pausable, bool resumable);

    // The job this card shows: the one started from it while that start is pending, otherwise
    // the job the printer reports.
    std::string shownJobId() const;
    const PSAPrinter& printer() const { return record; }
    const std::string& printerKey() const { return key; }
    int cardState() const { return state; }
    bool printFinishedNoticeShown() const { return printFinishedNotice; }
    // The status line as shown: the status word, the remaining time, or how the last job ended.
    std::string statusText() const;
    // Why the last job started here ended early, as the card shows it; empty when it did not.
    std::string endReasonText() const;
    // The time the started print began, in milliseconds of the system clock; tests set it.
    void setStartTime(int64_t millis) { startTime = millis; }

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;
    // Lays the card out; after a theme change its status word and temperature first take the
    // new theme's shades.
    void update() override;

    static sui::EventDispatcher::Listener s_onButtonPress;

    PrinterManager* printerManager { nullptr };
    std::string key;
    std::shared_ptr<sui::Widget> printerInfoControls;
    std::shared_ptr<sui::Widget> printerInfoLiveControls;
    sui::TextLabel* printerNameText { nullptr };
    sui::TextLabel* printerTemperatureText { nullptr };
    sui::TextLabel* printerStatusText { nullptr };
    std::shared_ptr<sui::Widget> printerHomeIcon;
    std::shared_ptr<sui::Widget> printerManualIcon;
    std::shared_ptr<sui::Widget> printerMaintenanceIcon;
    std::shared_ptr<sui::Widget> changeFilamentButton;
    std::shared_ptr<sui::Widget> printButton;
    std::shared_ptr<sui::Widget> doneButton;
    std::shared_ptr<sui::Widget> stopPrinterTextButton;
    std::shared_ptr<sui::Widget> exportGcodeButton;
    std::shared_ptr<sui::Widget> stopPrintButton;
    std::shared_ptr<sui::Widget> startPrintButton;
    std::shared_ptr<sui::Widget> pausePrintButton;
    std::shared_ptr<sui::Widget> printerJobPreviewContainer;
    sui::Image* printerJobPreview { nullptr };
    std::shared_ptr<sui::Widget> jobPreviewNormalStyle;
    std::shared_ptr<sui::Widget> jobPreviewOverStyle;
    sui::Widget* printerInfoRemovePrinter { nullptr };
    PanelBar* header { nullptr };
    bool printFinishedNotice { false };
    // The last temperature shown was a reading, not the placeholder.
    bool temperatureKnown { false };
    PSAPrinter record;
    int state { Idle };
    std::string startedJobId;
    // The job whose picture the card shows beside its live controls; empty: none.
    std::string pictureJobId;
    int64_t startTime { 0 };
    double estimatedPrintTime { 0.0 };
    int printingUpdateCounter { 5 };
    // How the last job started here ended, when not finished: the key of a word in place of the
    // status word ("mInterrupted", "mStopped") and the reason (a packed message key and its
    // arguments) for a line under the title ("Print interrupted: ..."), until the printer is
    // busy again. Both are put into words when shown, in the language of the moment.
    std::string endNote;
    std::string endReason;
    // The line under the title in the user's language; empty when there is none.
    std::string endReasonLine() const;
    sui::TextLabel* printerEndNoteText { nullptr };
    // The text key of the guide's work the printer runs (a filament load, a bed test print), as
    // the printing service names it; empty while it runs none. The card names the work and
    // offers only Stop: the guide has no pause, and the work has no picture nor time left.
    std::string guideWork;
    // Whether the printer runs G-code text sent from here (a guide's step, a manual move, a
    // heater-off): a card that says the printer works offers Stop for it at once, not only
    // after the first status updates of a print.
    bool gcodeTextRuns { false };
    // The colours of the status word and the temperature, in the theme's shades: the card
    // description holds one swatch of each, so both themes keep their text readable. A theme
    // change restyles the swatches, and the card takes their new colours at its next layout.
    struct Palette {
        CIwColour ready { CIwColour::fromPacked(0xff538f05) };
        CIwColour error { CIwColour::fromPacked(0xff1d1dff) };
        CIwColour idle { CIwColour::fromPacked(0xff8c8a88) };
        CIwColour cool { CIwColour::fromPacked(0xffe8a200) };
        CIwColour warm { CIwColour::fromPacked(0xff277fff) };
        CIwColour hot { CIwColour::fromPacked(0xff241ced) };
    };
    Palette palette;
    // Which palette shade the status word and the temperature show; None for a colour given
    // from outside (setStatus), which no theme change touches.
    enum class Shade : uint8_t { None, Ready, Error, Idle, Cool, Warm, Hot };
    Shade statusShade { Shade::None };
    Shade temperatureShade { Shade::None };

private:
    void applyStatusWord(bool printPossible);
    // Shows the job's bed picture; false when it has none to show.
    bool showJobPicture(PSAPrintJob& job);
    // The picture beside the live controls is of the job the printer works on, or there is none.
    void followJobPicture();
    void settleStartedJob(const PrinterManager::JobEnd& end, NotificationManager* notifications);
    std::shared_ptr<PSAPrintJob> selectedBedJob(sui::Widget* bedList) const;
    bool gcodeSavable(sui::Widget* bedList) const;
    void showEndNote();
    bool printPossible(sui::Widget* bedList) const;
    void setVisibility(const std::shared_ptr<sui::Widget>& w, int visibility);
    // The palette as the swatches show it now.
    Palette swatchPalette() const;
    CIwColour shadeColour(Shade shade) const;
    void paintStatus(Shade shade);
    void paintTemperature(Shade shade);

    struct Swatches {
        sui::TextLabel* ready { nullptr };
        sui::TextLabel* error { nullptr };
        sui::TextLabel* idle { nullptr };
        sui::TextLabel* cool { nullptr };
        sui::TextLabel* warm { nullptr };
        sui::TextLabel* hot { nullptr };
    };
    Swatches swatches;

    // The job thumbnails this card has shown: the GL texture belongs to the job's thumbnail,
    // which the card keeps, and earlier pictures stay valid for print notices still up.
    std::vector<PrintBedButtonThumbnail> jobThumbnails;
    std::vector<std::shared_ptr<sui::Texture>> jobTextures;
};
