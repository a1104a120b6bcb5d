#pragma once

#include <functional>
#include <string>

#include "sui/Event.h"

class DesignScreen;
class PrinterInfoList;
class PrinterWidget;
class PrinterWidgetEvent;
struct PSAPrinter;


// What the print panel does for each action of a printer card. The cards raise their events at
// the card list; wire() listens there for every code. The print panel hands over what the
// handlers need of it: the card list, the profile drop-down, the job the bed list shows, its
// full card refresh and its reaction to a new printer. The guides, the manual controls and the
// G-code export are reached through the main screen's windows, handed over the same way.
class PrintPanelPrinterActions {
public:
    struct Hooks {
        DesignScreen* screen { nullptr };
        PrinterInfoList* list { nullptr };
        sui::Widget* profileDropDown { nullptr };
        // The id of the print job whose G-code the bed list shows; "" without one.
        std::function<std::string()> currentJobId;
        std::function<void()> fullRefresh;
        std::function<void()> selectedPrinterChanged;
        // Selects the job's bed in the bed list and shows its preview, estimates and profile.
        std::function<void(const std::string& jobId, PrinterWidgetEvent& event)> showJobOnBedList;
        std::function<void(const std::string& key)> showManualControls;
        std::function<void(const std::string& key)> startCalibration;
        std::function<void(const std::string& key)> startChangeFilament;
        // The native save dialog that copies a G-code file.
        std::function<void(const std::string& gcodePath)> saveGcodeAs;
    };

    void wire(Hooks hooks);
    const Hooks& hooks() const { return h; }

    void onPrinterSelect(PrinterWidgetEvent& event);
    void onPrinterPreviewSelect(PrinterWidgetEvent& event);
    void onPrinterRemove(PrinterWidgetEvent& event);
    void onPrinterGoHome(PrinterWidgetEvent& event);
    void onPrinterManual(PrinterWidgetEvent& event);
    void onPrinterMaintain(PrinterWidgetEvent& event);
    void onPrinterChangeFilament(PrinterWidgetEvent& event);
    void onPrinterPrint(PrinterWidgetEvent& event);
    void onPrinterPlay(PrinterWidgetEvent& event);
    void onPrinterPause(PrinterWidgetEvent& event);
    void onPrinterStop(PrinterWidgetEvent& event);
    void onPrinterDone(PrinterWidgetEvent& event);
    void onPrinterExportGCode(PrinterWidgetEvent& event);
    void onPrinterFinished(PrinterWidgetEvent& event);

    // Sends the print (or opens the G-code's file window) asked for on a card whose printer the
    // bed was being made again for, once the bed is ready; forgets it when the user has moved on.
    // The print panel calls it on each of its refreshes.
    void printWhenPrepared();
    // The printer a print or a G-code save waits for, and the bed it waits on; empty keys when
    // none waits.
    struct Waiting {
        std::string printerKey;
        std::string jobId;
        // The G-code is saved rather than printed.
        bool save { false };
    };
    const Waiting& waitingPrint() const { return waiting; }

    // Tells the user what a message panel of the main UI file says (its caption as the title, its
    // text as the message, and `detail` below it), as an alert that waits for its OK. The panel
    // only lends its texts: a panel that is missing still leaves a message naming it.
    void showMessagePanel(const char* name, const std::string& detail = std::string());

    // The nozzle temperature above which the bed is not calibrated (degrees Celsius).
    static constexpr float kCalibrationMaxTemperature = 50.0f;

private:
    static void dispatchAction(sui::Event& event);
    void refresh();
    // Copies the job under a new id and sends the copy to the printer; false when nothing went.
    bool sendCopy(const PSAPrinter& printer, const std::string& jobId, PrinterWidget* card);
    // Makes the bed again for the card's printer (chosen as a press on the card would), then
    // prints it or saves its G-code once it is ready.
    void prepareThenPrint(PrinterWidgetEvent& event, const PSAPrinter& printer, const std::string& jobId,
                          bool save = false);

    Hooks h;
    Waiting waiting;
};
