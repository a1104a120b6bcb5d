#include "printui/PrintPanelPrinterActions.h"

#include <SDL.h>

#include "app/DesignScreen.h"
#include "graphics/AlertSink.h"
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
    printers.removePrinter(event.printerKey);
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
    std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(printers.clonePrintJob(currentId));
    if (!job) {
        event.cancel = true;
        return;
    }
    printers.sendPrintJob(PSAPrinter(*event.printer), job.get());
    if (auto* card = dynamic_cast<PrinterWidget*>(event.source))
        card->printStart(job.get());
    refresh();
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
    // The bed the bed list shows, else the job the card shows.
    PrinterManager& printers = h.screen->printerManager;
    std::shared_ptr<PSAPrintJob> job;
    if (h.currentJobId)
        job = printers.getPrintJob(h.currentJobId());
    if (!job)
        if (auto* card = dynamic_cast<PrinterWidget*>(event.source))
            job = printers.getPrintJob(card->shownJobId());
    if (!job || job->gcodePath.empty() || (!hasGcode(job->state) && job->state != PSAPrintJob::kPrinting)) {
        event.cancel = true;
        return;
    }
    if (h.saveGcodeAs)
        h.saveGcodeAs(job->gcodePath);
}

void PrintPanelPrinterActions::onPrinterFinished(PrinterWidgetEvent&)
{
}
