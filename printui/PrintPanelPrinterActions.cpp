#include "printui/PrintPanelPrinterActions.h"

#include <SDL.h>

#include "app/DesignScreen.h"
#include "graphics/AlertSink.h"
#include "panels/PrinterRemoval.h"
#include "panels/SlicingBarDialog.h"
#include "printing/PrinterManager.h"
#include "printui/PrintBedLayoutPanel.h"
#include "printui/PrinterInfoList.h"
#include "printui/PrinterWidget.h"
#include "sui/BackStack.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/Screen.h"
#include "sui/TextLabel.h"

namespace {

// The toolkit's message box with one OK button.
constexpr int kMessageBoxOk = 32;
// The answers of the question before a stop.
constexpr int kStopCancelled = 0;
constexpr int kStopConfirmed = 1;

bool isAgentPrinter(const PSAPrinter* printer)
{
    return printer && printer->availability == PSAPrinter::kAgentPrinter;
}

// Only a job with G-code can go to a printer: sliced, ready, or printed before.
bool hasGcode(std::uint32_t state)
{
    return state == PSAPrintJob::kSliced || state == PSAPrintJob::kReady || PSAPrintJob::endedOnPrinter(state);
}

}  // namespace

void PrintPanelPrinterActions::wire(Hooks hooks)
{
    h = std::move(hooks);
    if (!h.list)
        return;
    for (int code = PrinterAction::Select; code <= PrinterAction::Finished; ++code)
        h.list->addListener(code, &PrintPanelPrinterActions::dispatchAction, this);
}

void PrintPanelPrinterActions::dispatchAction(sui::Event& event)
{
    auto* self = static_cast<PrintPanelPrinterActions*>(event.data);
    auto* e = dynamic_cast<PrinterWidgetEvent*>(&event);
    if (!self || !e)
        return;
    switch (event.type) {
    case PrinterAction::Select: self->onPrinterSelect(*e); break;
    case PrinterAction::ShowJob: self->onPrinterPreviewSelect(*e); break;
    case PrinterAction::Remove: self->onPrinterRemove(*e); break;
    case PrinterAction::GoHome: self->onPrinterGoHome(*e); break;
    case PrinterAction::Manual: self->onPrinterManual(*e); break;
    case PrinterAction::Calibrate: self->onPrinterMaintain(*e); break;
    case PrinterAction::ChangeFilament: self->onPrinterChangeFilament(*e); break;
    case PrinterAction::Print: self->onPrinterPrint(*e); break;
    case PrinterAction::Resume: self->onPrinterPlay(*e); break;
    case PrinterAction::Done: self->onPrinterDone(*e); break;
    case PrinterAction::ExportGcode: self->onPrinterExportGCode(*e); break;
    case PrinterAction::Stop: self->onPrinterStop(*e); break;
    case PrinterAction::Pause: self->onPrinterPause(*e); break;
    case PrinterAction::Finished: self->onPrinterFinished(*e); break;
    default: break;
    }
}

void PrintPanelPrinterActions::refresh()
{
    if (h.fullRefresh)
        h.fullRefresh();
    else if (h.list)
        h.list->refresh();
}

void PrintPanelPrinterActions::showMessagePanel(const char* name, const std::string& detail)
{
    // The panel itself is not shown: a collapsed template added as a modal layer drew nothing and
    // left the window deaf behind its dimming. Its texts go into the application's alert, which
    // is always drawn and always answerable.
    std::string title;
    std::string text;
    std::shared_ptr<sui::Widget> panelWidget;
    if (h.screen) {
        auto it = h.screen->widgets.find(name);
        if (it != h.screen->widgets.end())
            panelWidget = it->second;
    }
    if (auto* panel = dynamic_cast<sui::Container*>(panelWidget.get())) {
        if (auto* caption = dynamic_cast<sui::TextLabel*>(panel->findWidgetByName("caption").get()))
            title = caption->getText();
        if (auto* body = dynamic_cast<sui::TextLabel*>(panel->findWidgetByName("text").get()))
            text = body->getText();
    }
    if (text.empty()) {
        SDL_Log("The message panel '%s' is missing or has no text", name);
        text = name;
    }
    if (!detail.empty())
        text += "\n\n" + detail;
    const Lang* lang = sui::Engine::language();
    const std::string ok = lang ? lang->key("OK") : std::string("OK");
    gfx::AlertSink::show(gfx::AlertKind::Error, title, text, { { 0, ok, true, true } });
}

void PrintPanelPrinterActions::onPrinterSelect(PrinterWidgetEvent&)
{
    if (h.selectedPrinterChanged)
        h.selectedPrinterChanged();
    refresh();
}

void PrintPanelPrinterActions::onPrinterPreviewSelect(PrinterWidgetEvent& event)
{
    if (!event.printer || !h.screen)
        return;
    PrinterManager& printers = h.screen->printerManager;
    std::string jobId = event.printer->jobuuid;
    if (!printers.getPrintJob(jobId))
        return;
    if (h.showJobOnBedList)
        h.showJobOnBedList(jobId, event);
    if (h.profileDropDown)
        h.profileDropDown->enable(false);
    if (auto* card = dynamic_cast<PrinterWidget*>(event.source))
        card->highlightJobPreview(true);
    refresh();
}

void PrintPanelPrinterActions::onPrinterRemove(PrinterWidgetEvent& event)
{
    if (!h.screen)
        return;
    PrinterManager& printers = h.screen->printerManager;
    if (!panels::removePrinterAsked(printers, event.printerKey))
        return;
    if (h.list && printers.getSelectedPrinterKey() != h.list->getSelectedPrinterName()) {
        refresh();
        if (h.selectedPrinterChanged)
            h.selectedPrinterChanged();
    }
    refresh();
}

void PrintPanelPrinterActions::onPrinterGoHome(PrinterWidgetEvent& event)
{
    // Only the agent drives a printer; the placeholder and custom printers have nobody to hear.
    if (!h.screen || !isAgentPrinter(event.printer))
        return;
    h.screen->printerManager.sendPrintJob(PSAPrinter(*event.printer), std::string("G28"));
}

void PrintPanelPrinterActions::onPrinterManual(PrinterWidgetEvent& event)
{
    sui::Screen::getBackStack().goBack();
    event.level = 102;
    if (h.showManualControls)
        h.showManualControls(event.printerKey);
    else
        SDL_Log("The manual printer controls are not available");
}

void PrintPanelPrinterActions::onPrinterMaintain(PrinterWidgetEvent& event)
{
    if (event.printer && event.printer->extruder0temp > kCalibrationMaxTemperature) {
        const Lang* lang = sui::Engine::language();
        std::string text = lang ? lang->key("calibTempError") : std::string("calibTempError");
        if (sui::Engine::instance)
            sui::engine().showMessageBox(kMessageBoxOk, text.c_str(), nullptr);
        return;
    }
    if (h.startCalibration)
        h.startCalibration(event.printerKey);
    else
        SDL_Log("The bed-calibration guide is not available");
}

void PrintPanelPrinterActions::onPrinterChangeFilament(PrinterWidgetEvent& event)
{
    if (h.startChangeFilament)
        h.startChangeFilament(event.printerKey);
    else
        SDL_Log("The filament-change guide is not available");
}

void PrintPanelPrinterActions::onPrinterPrint(PrinterWidgetEvent& event)
{
    if (!h.screen || !isAgentPrinter(event.printer)) {
        event.cancel = true;
        return;
    }
    PrinterManager& printers = h.screen->printerManager;
    std::string currentId = h.currentJobId ? h.currentJobId() : std::string();
    std::shared_ptr<PSAPrintJob> current = printers.getPrintJob(currentId);
    if (!current) {
        event.cancel = true;
        return;
    }
    // The printer as the registry holds it now: the card's copy may predate an edit.
    const PSAPrinter printer = printers.hasPrinter(event.printerKey) ? printers.getPrinter(event.printerKey)
                                                                     : PSAPrinter(*event.printer);
    // The bed was made for another printer (the one chosen last, or this one before an edit):
    // its G-code would run off this printer's bed. It is made again for this printer first, as
    // is a bed whose slicing the user cancelled.
    if (!current->madeFor(printer) || (current->state == PSAPrintJob::kError && current->cancelled)) {
        prepareThenPrint(event, printer, currentId);
        return;
    }
    // A job still being prepared, or one whose slicing failed, has no G-code to send.
    std::uint32_t state = current->state;
    if (!hasGcode(state)) {
        if (state == PSAPrintJob::kError)
            // The reason in words, as the bed's tile gives it, never its bare message key.
            showMessagePanel("slicingFailedDialog", failureReason(*current, printers, lengthUnitOf(h.screen)));
        else
            showMessagePanel("modelNotSlicedDialog");
        event.cancel = true;
        return;
    }
    if (!sendCopy(printer, currentId, dynamic_cast<PrinterWidget*>(event.source)))
        event.cancel = true;
}

bool PrintPanelPrinterActions::sendCopy(const PSAPrinter& printer, const std::string& jobId, PrinterWidget* card)
{
    PrinterManager& printers = h.screen->printerManager;
    const std::string copyId = printers.clonePrintJob(jobId);
    std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(copyId);
    if (!job)
        return false;
    if (printers.sendPrintJob(printer, job.get()) < 0 && !job->wasSentToPrinter()) {
        // Refused before anything was queued: the copy goes, and the card keeps its buttons.
        printers.removePrintJob(copyId);
        return false;
    }
    if (card)
        card->printStart(job.get());
    refresh();
    return true;
}

void PrintPanelPrinterActions::prepareThenPrint(PrinterWidgetEvent& event, const PSAPrinter& printer,
                                                const std::string& jobId, bool save)
{
    // As a press on the card itself: the printer becomes the chosen one, and the bed shown is
    // made again for it. The card keeps its buttons until the print goes.
    event.cancel = true;
    waiting = {};
    if (h.list)
        h.list->selectItem(event.printerKey.c_str(), false);
    if (h.selectedPrinterChanged)
        h.selectedPrinterChanged();
    refresh();
    PrinterManager& printers = h.screen->printerManager;
    std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(jobId);
    if (!job || !job->madeFor(printer) || (!PSAPrintJob::slicingUnderWay(job->state) && !hasGcode(job->state))) {
        // Nothing made the bed again for this printer: say so rather than wait for nothing.
        SDL_Log("%s on %s: the bed could not be prepared again for it", save ? "Save G-code" : "Print",
                event.printerKey.c_str());
        showMessagePanel("modelNotSlicedDialog");
        return;
    }
    waiting.printerKey = event.printerKey;
    waiting.jobId = jobId;
    waiting.save = save;
    SDL_Log("%s on %s: the bed is prepared for it first", save ? "Save G-code" : "Print", event.printerKey.c_str());
    // The slicing dialog of a save says only that the bed is being prepared; that of a print
    // names the printer the print goes to.
    if (save) {
        printWhenPrepared();
        return;
    }
    if (auto* dialog = dynamic_cast<SlicingBarDialog*>(h.screen->slicingBarDialog.get()); dialog && dialog->displayText) {
        const Lang* lang = sui::Engine::language();
        const std::string name = printer.displayName();
        dialog->displayText->setText(lang ? lang->format("vPreparingPrintFor", name) : name);
        sui::Engine::requestUpdate();
    }
    // A bed already made for this printer by another road goes at once.
    printWhenPrepared();
}

void PrintPanelPrinterActions::printWhenPrepared()
{
    if (waiting.printerKey.empty() || !h.screen)
        return;
    PrinterManager& printers = h.screen->printerManager;
    const Waiting asked = waiting;
    std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(asked.jobId);
    const std::string currentId = h.currentJobId ? h.currentJobId() : std::string();
    const PSAPrinter printer = printers.getPrinter(asked.printerKey);
    // The user moved on (another bed, the bed made for yet another printer, the printer gone or
    // busy, print mode left): the print asked for no longer stands, and nothing is sent. A save
    // needs neither the agent nor an idle printer.
    if (!job || currentId != asked.jobId || !printers.hasPrinter(asked.printerKey) || !job->madeFor(printer)
        || (!asked.save && (!isAgentPrinter(&printer) || printers.printerHasRunningJob(asked.printerKey)))) {
        SDL_Log("%s on %s: no longer asked for once the bed is prepared", asked.save ? "Save G-code" : "Print",
                asked.printerKey.c_str());
        waiting = {};
        return;
    }
    const std::uint32_t state = job->state;
    if (state == PSAPrintJob::kError) {
        waiting = {};
        // Cancelled in the slicing dialog by the user: nothing to tell.
        if (!job->cancelled)
            showMessagePanel("slicingFailedDialog", failureReason(*job, printers, lengthUnitOf(h.screen)));
        return;
    }
    if (!hasGcode(state))
        return;
    // The file window opens once the slicing dialog has gone: closed under it, the dialog would
    // take the window with it.
    if (asked.save)
        if (auto* dialog = dynamic_cast<SlicingBarDialog*>(h.screen->slicingBarDialog.get()); dialog && dialog->isShown)
            return;
    waiting = {};
    if (asked.save) {
        if (h.saveGcodeAs)
            h.saveGcodeAs(job->gcodePath);
        return;
    }
    if (!sendCopy(printer, asked.jobId, h.list ? h.list->card(asked.printerKey) : nullptr))
        SDL_Log("Print on %s: the prepared bed could not be sent", asked.printerKey.c_str());
}

void PrintPanelPrinterActions::onPrinterPlay(PrinterWidgetEvent& event)
{
    if (!h.screen || !event.printer)
        return;
    h.screen->printerManager.unPausePrinter(PSAPrinter(*event.printer));
    refresh();
}

void PrintPanelPrinterActions::onPrinterPause(PrinterWidgetEvent& event)
{
    if (!h.screen || !event.printer)
        return;
    h.screen->printerManager.pausePrinter(PSAPrinter(*event.printer));
    refresh();
}

void PrintPanelPrinterActions::onPrinterStop(PrinterWidgetEvent& event)
{
    if (!h.screen || !event.printer)
        return;
    // A stop cannot be taken back: it is asked for first, Cancel on the left, Stop on the right.
    std::vector<gfx::AlertButton> buttons(2);
    buttons[0].id = kStopCancelled;
    buttons[0].text = sui::Engine::translated("Cancel");
    buttons[0].escapeDefault = true;
    buttons[1].id = kStopConfirmed;
    buttons[1].text = sui::Engine::translated("vStop");
    buttons[1].returnDefault = true;
    // A guide's work (unloading or loading filament, the bed test) is named as the card shows it:
    // the printer may not be printing anything the user would call a print.
    std::string title = sui::Engine::translated("vStopPrintTitle");
    std::string text = sui::Engine::translated("vStopPrintText");
    const std::string work = h.screen->printerManager.runningGcodeWork(event.printerKey);
    if (!work.empty()) {
        title = sui::Engine::translated("vStopWorkTitle");
        const Lang* lang = sui::Engine::language();
        const std::string workName = sui::Engine::translated(work.c_str());
        text = lang ? lang->format("vStopWorkText", workName) : workName;
    }
    const int answer = gfx::AlertSink::show(gfx::AlertKind::Warning, title, text, buttons);
    if (answer != kStopConfirmed) {
        event.cancel = true;
        return;
    }
    // The record the event points to may have gone with a refresh while the question was up.
    PrinterManager& printers = h.screen->printerManager;
    if (!printers.hasPrinter(event.printerKey))
        return;
    printers.stopPrinter(printers.getPrinter(event.printerKey));
    refresh();
}

void PrintPanelPrinterActions::onPrinterDone(PrinterWidgetEvent& event)
{
    // The card hides its button itself; the next status refresh shows the new state.
    if (h.screen && event.printer)
        h.screen->printerManager.clearPrinter(PSAPrinter(*event.printer));
}

void PrintPanelPrinterActions::onPrinterExportGCode(PrinterWidgetEvent& event)
{
    if (!h.screen)
        return;
    // The bed the bed list shows, else the job the card shows. A card saves only G-code made for
    // its own printer: a bed made for another printer (or whose slicing was cancelled) is made
    // again for it first, as for a print, and the file window opens once it is ready.
    PrinterManager& printers = h.screen->printerManager;
    const std::string currentId = h.currentJobId ? h.currentJobId() : std::string();
    std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(currentId);
    if (job && printers.hasPrinter(event.printerKey) && !job->wasSentToPrinter()
        && !PSAPrintJob::endedOnPrinter(job->state)) {
        const PSAPrinter printer = printers.getPrinter(event.printerKey);
        if (!job->madeFor(printer) || (job->state == PSAPrintJob::kError && job->cancelled)) {
            prepareThenPrint(event, printer, currentId, true);
            return;
        }
    }
    if (!job)
        if (auto* card = dynamic_cast<PrinterWidget*>(event.source))
            job = printers.getPrintJob(card->shownJobId());
    if (!job || job->gcodePath.empty() || (!hasGcode(job->state) && job->state != PSAPrintJob::kPrinting)) {
        // Nothing to save yet (the bed is still being prepared, or it failed): said, never a
        // button that does nothing.
        SDL_Log("Save G-code on %s: the bed has no G-code to save", event.printerKey.c_str());
        if (job && job->state == PSAPrintJob::kError)
            showMessagePanel("slicingFailedDialog", failureReason(*job, printers, lengthUnitOf(h.screen)));
        else
            showMessagePanel("modelNotSlicedDialog");
        event.cancel = true;
        return;
    }
    if (h.saveGcodeAs)
        h.saveGcodeAs(job->gcodePath);
}

void PrintPanelPrinterActions::onPrinterFinished(PrinterWidgetEvent&)
{
}
