#include "printui/PrintBedLayoutPanel.h"

#include <SDL_log.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>

#include "app/DesignScreen.h"
#include "app/Y3DSettings.h"
#include "app/PrintPanelsManager.h"
#include "core/NumberText.h"
#include "core/strutil.h"
#include "panels/ChildLookup.h"
#include "panels/SlicingBarDialog.h"
#include "printing/FailureMessage.h"
#include "printing/GCODEModelsContainer.h"
#include "printing/GCODEReader.h"
#include "printing/PrintBedButtonThumbnail.h"
#include "printui/AnimatedGCODEPreviewControls.h"
#include "printui/GCODEModelsWidget.h"
#include "printui/MultiPrintPanel.h"
#include "printui/PrinterInfoList.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/Overlay.h"
#include "sui/RowScroll.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "sui/Texture.h"
#include "telemetry/Logger.h"

namespace {

constexpr uint32_t kRefreshMs = 50;

uint32_t nowMs() { return static_cast<uint32_t>(sui::Engine::clock().now()); }

SlicingBarDialog* slicingDialog(DesignScreen* screen)
{
    return screen ? dynamic_cast<SlicingBarDialog*>(screen->slicingBarDialog.get()) : nullptr;
}

GCODEModelsWidget* previewOf(DesignScreen* screen)
{
    return screen ? dynamic_cast<GCODEModelsWidget*>(screen->gcodePreviewWidget) : nullptr;
}

// Whether the job's slice has come back and the job is still on its last steps to ready (the
// estimates, the G-code's path): the bed is shown the moment they are taken.
bool finishing(PSAPrintJob& job)
{
    const uint32_t state = job.state;
    return state == PSAPrintJob::kSliced
           || (state == PSAPrintJob::kSlicing && job.slicingResult.valid()
               && job.slicingResult.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

// Whether the dialog offers OK: it shows the end of the work, no longer waits on it.
bool offersOk(const SlicingBarDialog& dialog)
{
    return dialog.okButton && dialog.okButton->visibility == sui::Visible;
}

bool anyJobFinishing(DesignScreen* screen)
{
    if (!screen)
        return false;
    PrinterManager& printers = screen->printerManager;
    for (const std::string& id : printers.getPrintJobList())
        if (std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(id); job && finishing(*job))
            return true;
    return false;
}

// What a bed's tile says: its job's state, or "Paused" while the printer holds the job's
// print paused, as the printer's card says. A bed whose G-code was made for another printer than
// the chosen one is not ready for it, and does not say "Sliced".
std::string tileMessageKey(const PSAPrintJob& job, PrinterManager& printers, const PSAPrinter& chosen)
{
    const uint32_t state = job.state;
    if (state == PSAPrintJob::kPrinting && job.sendAnswered && printers.hasPrinter(job.printerKey)
        && printers.getPrinter(job.printerKey).printerstatus == "paused")
        return "paused";
    if ((state == PSAPrintJob::kSliced || state == PSAPrintJob::kReady) && !job.madeFor(chosen))
        return "mOtherPrinter";
    return job.getCurrentStateMessage();
}

// The bed tile a pointer event inside the row happened on (its picture, its texts, its red dot),
// or null.
PrintBedButton* tileOf(sui::Widget* widget, const sui::SelectionList* list)
{
    for (; widget && widget != list; widget = widget->parent)
        if (widget->parent == list)
            return dynamic_cast<PrintBedButton*>(widget);
    return nullptr;
}


}  // namespace

std::string failureReason(const PSAPrintJob& job, PrinterManager& printers, LengthUnit unit)
{
    if (job.state == PSAPrintJob::kError) {
        const std::string key = job.failureText.empty() ? std::string("vSlicingFailedText") : job.failureText;
        const Lang* lang = sui::Engine::language();
        return lang ? failureMessage(key, job.failureArgs, lang->getLanguage(), [lang](const std::string& k) { return lang->key(k); },
                                     unit)
                    : key;
    }
    return printEndReason(printers.printJobEnd(job.id).reason);
}

LengthUnit lengthUnitOf(const DesignScreen* screen)
{
    return screen && screen->settings.units == "inch" ? LengthUnit::Inches : LengthUnit::Millimetres;
}

std::string printEndReason(const std::string& packed)
{
    if (packed.empty())
        return "";
    const Lang* lang = sui::Engine::language();
    return failureMessage(packed, lang ? lang->getLanguage() : "en", [lang](const std::string& k) {
        return lang ? lang->key(k) : std::string();
    });
}

std::string printTime(double seconds)
{
    // A negative or unknown estimate shows as no time rather than a wrapped-around one.
    return printTimeMs(seconds > 0.0 && std::isfinite(seconds) ? static_cast<uint64_t>(seconds * 1000.0) : 0);
}

std::string printTimeMs(uint64_t ms)
{
    char text[64];
    std::snprintf(text, sizeof text, "%llu:%02d:%02d", static_cast<unsigned long long>(ms / 3600000),
                  static_cast<int>((ms % 3600000) / 60000), static_cast<int>((ms % 60000) / 1000));
    return text;
}

std::string filamentFigure(float volume, const FilamentStock& stock)
{
    const double metres = filamentMetres(volume, stock);
    if (!(metres >= 0) || stock.diameter <= 0)
        return "\u2013";
    // Metres and grams in the reader's form and words: "1,81 м" in Russian.
    const Lang* lang = sui::Engine::language();
    const std::string code = lang ? lang->getLanguage() : std::string();
    std::string text = numtext::withUnit(numtext::fixed(metres, 2, code), lang ? lang->key("unit_metre") : std::string("m"));
    if (stock.density > 0)
        text += " (" + numtext::withUnit(numtext::fixed(filamentGrams(volume, stock), 1, code),
                                         lang ? lang->key("unit_gram") : std::string("g")) + ")";
    return text;
}

// ---- usage event ----

void GCodeDataLog::Serialize(rapidjson::Writer<StdStringBuffer>& writer)
{
    writer.StartObject();
    writer.Key("gcode_size");
    writer.Uint(static_cast<uint32_t>(gcodeSize));
    writer.EndObject();
}

// ---- tile ----

// The job's bed picture as the icon's texture: the copy keeps the GL texture alive, and the
// view, which does not own the texture name, lets it go without deleting it.
struct PrintBedButton::SharedThumbnail {
    explicit SharedThumbnail(const PrintBedButtonThumbnail& picture)
        : owner(picture)
        , view(picture.texture(), picture.surface() ? static_cast<uint32_t>(picture.surface()->w) : 0,
               picture.surface() ? static_cast<uint32_t>(picture.surface()->h) : 0)
    {
    }
    ~SharedThumbnail() { view.name = 0; }

    PrintBedButtonThumbnail owner;
    sui::Texture view;
};

PrintBedButton::~PrintBedButton() = default;

void PrintBedButton::init(DesignScreen* screen)
{
    designScreen = screen;
    icon = panels::child<sui::Image>(panels::child<sui::Container>(this, "pictureFrame"), "icon");
    messageLabel = panels::child<sui::TextLabel>(this, "printTimeText");
    printerIdLabel = panels::child<sui::TextLabel>(this, "printerID");
    errorIcon = panels::child(this, "errorIcon");
}

void PrintBedButton::setMessageKey(const char* key)
{
    if (messageLabel)
        messageLabel->setTextKey(key);
}

void PrintBedButton::setMessage(const char* text)
{
    if (messageLabel)
        messageLabel->setText(text);
}

std::string PrintBedButton::getMessage() const { return messageLabel ? messageLabel->getText() : std::string(); }

void PrintBedButton::setPrinterID(const char* text)
{
    if (printerIdLabel)
        printerIdLabel->setText(text);
}

std::string PrintBedButton::getPrinterID() const
{
    return printerIdLabel ? printerIdLabel->getText() : std::string();
}

void PrintBedButton::showErrorIcon()
{
    // The mark is placed by the layout: shown without one it would be drawn wherever it last
    // stood, or at the window's corner the first time.
    if (errorIcon && errorIcon->visibility != sui::Overlapping) {
        errorIcon->visibility = sui::Overlapping;
        sui::Engine::requestUpdate();
    }
}

void PrintBedButton::hideErrorIcon()
{
    if (errorIcon && errorIcon->visibility != sui::Collapsed) {
        errorIcon->visibility = sui::Collapsed;
        sui::Engine::requestUpdate();
    }
}

void PrintBedButton::showThumbnail(PrintBedButtonThumbnail& picture)
{
    picture.Upload();
    thumbnail = std::make_shared<SharedThumbnail>(picture);
    if (icon)
        icon->setImage(thumbnail->view.name != 0 ? &thumbnail->view : nullptr);
}

bool PrintBedButton::showsThumbnail(const PrintBedButtonThumbnail& picture) const
{
    return thumbnail ? thumbnail->owner.sharesImageWith(picture) : picture.IsEmpty();
}

void PrintBedButton::_copyTo(sui::Widget* target) const
{
    if (auto* t = dynamic_cast<PrintBedButton*>(target); t && t != this) {
        sui::Container::_copyTo(t);
        t->icon = icon;
        t->designScreen = designScreen;
        t->errorText = errorText;
        t->messageLabel = messageLabel;
        t->printerIdLabel = printerIdLabel;
        t->errorIcon = errorIcon;
        t->thumbnail = thumbnail;
    }
}

std::shared_ptr<sui::Widget> PrintBedButton::_clone() const { return std::make_shared<PrintBedButton>(*this); }

// ---- panel ----

PrintBedLayoutPanel::~PrintBedLayoutPanel() = default;

void PrintBedLayoutPanel::init(DesignScreen* screen)
{
    designScreen = screen;
    bedSelectionList = panels::child<sui::SelectionList>(panels::child<sui::Container>(this, "printBeds"),
                                                         "bedSelectionList");
    if (screen) {
        bedButtonTemplate = screen->widgets.findWidget<PrintBedButton>("printBedButton");
        closeIconTemplate = screen->widgets.findWidget<sui::Widget>("printBedCloseIcon");
    }
    if (bedSelectionList)
        bedSelectionList->addListener(sui::EventCode::Action, &PrintBedLayoutPanel::onListChange, this);
    addListener(sui::EventCode::Press, &PrintBedLayoutPanel::onPanelPress, this);
    addListener(sui::EventCode::Click, &PrintBedLayoutPanel::onPanelClick, this);
    startRefreshStep();
}

void PrintBedLayoutPanel::onListChange(sui::Event& event)
{
    auto* self = static_cast<PrintBedLayoutPanel*>(event.data);
    self->onPrintBedPressed(event);
    self->prepareChosenBed();
}

void PrintBedLayoutPanel::onPanelClick(sui::Event& event)
{
    // The list chooses a tile only when the click is on the tile itself and the tile is not the
    // chosen one already. A click on its picture or its red dot, or on the chosen tile again,
    // chooses it all the same: a cancelled bed is prepared again from where the user stands.
    auto* self = static_cast<PrintBedLayoutPanel*>(event.data);
    PrintBedButton* tile = self && self->bedSelectionList ? tileOf(event.source, self->bedSelectionList) : nullptr;
    if (!tile || !self->designScreen)
        return;
    if (self->bedSelectionList->selectedItem.get() != tile)
        self->showBed(tile->name);
    self->prepareChosenBed();
}

void PrintBedLayoutPanel::prepareChosenBed()
{
    if (auto* panel = dynamic_cast<MultiPrintPanel*>(PrintPanelsManager::getInstance()->getActivePrintPanel()))
        panel->prepareShownBed();
}

void PrintBedLayoutPanel::onPanelPress(sui::Event& event)
{
    static_cast<PrintBedLayoutPanel*>(event.data)->onScrollPress(static_cast<sui::TouchEvent&>(event));
}

void PrintBedLayoutPanel::onCloseIconPress(sui::Event& event)
{
    static_cast<PrintBedLayoutPanel*>(event.data)->onCloseBedPressed(static_cast<sui::TouchEvent&>(event));
}

void PrintBedLayoutPanel::draw()
{
    // A scroll button held since its press brings one more tile into view at each repeat.
    if (nextScrollTime != 0) {
        const uint32_t now = nowMs();
        if (!pressedScrollButton || !bedSelectionList || pressedScrollButton != sui::engine().pressedWidget.get())
            nextScrollTime = 0;
        else if (now >= nextScrollTime)
            nextScrollTime = scrollByTile() ? now + uint32_t(sui::kRowScrollRepeatMs) : 0;
        if (nextScrollTime != 0)
            sui::engine().update();
    }
    // A frame that has just scrolled leaves the refresh to a later one. While the loop's step
    // looks at the jobs, the frame leaves it to the step: a tile changed in the middle of a
    // frame would be drawn by it under a dialog whose kept picture says otherwise, and its
    // request for a frame would draw the whole window once more to show what is already there.
    if (!polledByStep())
        refreshWhenDue();
}

bool PrintBedLayoutPanel::polledByStep() const
{
    const SlicingBarDialog* dialog = slicingDialog(designScreen);
    return refreshStep.id >= 0 && parent && ((dialog && dialog->isShown) || thumbnailsPending);
}

void PrintBedLayoutPanel::refreshWhenDue()
{
    const uint32_t now = nowMs();
    if (now >= nextTickTime) {
        refresh();
        nextTickTime = now + kRefreshMs;
    }
}

void PrintBedLayoutPanel::startRefreshStep()
{
    // It refreshes only a panel shown in the window while the slicing dialog is up or a bed's
    // thumbnail is still to come: then the jobs change without input, and a frame is drawn only
    // when a tile changed (the dialog's own bar steps its frames).
    sui::startOwnTurnStep(
        *this, &PrintBedLayoutPanel::refreshStep,
        [](PrintBedLayoutPanel& self) {
            if (!self.polledByStep())
                return;
            // A slice that has come back woke the loop: the list looks at once, not at its next
            // look, and then every turn until the bed is shown.
            if (self.jobsFinishing || anyJobFinishing(self.designScreen))
                self.refresh();
            else
                self.refreshWhenDue();
        },
        [](PrintBedLayoutPanel& self) {
            if (!self.polledByStep())
                return sui::Engine::kNoPace;
            return self.jobsFinishing ? sui::Engine::kBusyFrameMs : uint64_t(kRefreshMs);
        });
}

void PrintBedLayoutPanel::refresh()
{
    if (!designScreen || !bedSelectionList)
        return;
    PrinterManager& printers = designScreen->printerManager;
    SlicingBarDialog* dialog = slicingDialog(designScreen);
    const bool dialogWasShown = dialog && dialog->isShown;
    bool added = false;
    bool changed = false;
    const PSAPrinter chosen = printers.getCurrentSelectedPrinter();
    thumbnailsPending = false;
    jobsFinishing = false;
    // Cancel stops the slicing engines before the tiles are looked at, so this look already
    // shows the beds as cancelled and nothing goes on writing G-code nobody wants. Left to a later
    // look, the frame that closes the dialog could come before that look is due, and the tiles
    // would go on saying "Slicing" with nothing left to draw another frame.
    if (dialog && dialog->isShown && dialog->closeRequested && dialog->cancelRequested) {
        printers.cancelSlicingJobs();
        dialog->cancelRequested = false;
    }
    // What the slicing dialog waits on: whether a bed is still being sliced, whether one came
    // back ready, and the beds that failed (the selected one, else the first in the row).
    bool slicingLeft = false;
    bool anyReady = false;
    std::string failedBed;
    // Each job is looked up under the job lock, so a job removed meanwhile is skipped, never
    // read after it has gone.
    for (const std::string& id : printers.getPrintJobList()) {
        std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(id);
        if (!job)
            continue;
        // A slice that has come back takes its last steps now (its estimates, its G-code's
        // path): the bed is shown in this look, not after its turns in the printers' poll.
        for (int steps = 0; steps < 2 && finishing(*job); ++steps)
            printers.advancePrintJob(id);
        {
            const uint32_t current = job->state;
            slicingLeft = slicingLeft || PSAPrintJob::slicingUnderWay(current);
            anyReady = anyReady || current == PSAPrintJob::kReady;
            if (current == PSAPrintJob::kError && (failedBed.empty() || id == printers.selectedPrintJobId))
                failedBed = id;
        }
        auto* tile = dynamic_cast<PrintBedButton*>(bedSelectionList->findWidgetByName(id.c_str()).get());
        if (!tile) {
            if (!bedButtonTemplate)
                continue;
            auto made = std::dynamic_pointer_cast<PrintBedButton>(bedButtonTemplate->clone());
            if (!made)
                continue;
            made->name = id;
            made->init(designScreen);
            made->showThumbnail(job->thumbnail);
            thumbnailsPending = thumbnailsPending || job->thumbnailBed >= 0;
            made->setMessageKey(tileMessageKey(*job, printers, chosen).c_str());
            made->setPrinterID(job->printerKey.c_str());
            bedSelectionList->addChild(made);
            added = true;
            continue;
        }
        // A bed's picture is drawn once the slicing is over, after its tile was made.
        if (!tile->showsThumbnail(job->thumbnail)) {
            tile->showThumbnail(job->thumbnail);
            changed = true;
        }
        thumbnailsPending = thumbnailsPending || job->thumbnailBed >= 0;
        jobsFinishing = jobsFinishing || finishing(*job);
        const std::string shownMessage = tile->getMessage();
        tile->setMessageKey(tileMessageKey(*job, printers, chosen).c_str());
        const uint32_t state = job->state;
        if (tile->getMessage() != shownMessage) {
            changed = true;
            // The selected bed's estimates follow its job; a bed that fails while selected
            // shows why and loses its preview at once.
            if (id == printers.selectedPrintJobId) {
                if (auto* panel = dynamic_cast<MultiPrintPanel*>(PrintPanelsManager::getInstance()->getActivePrintPanel()))
                    panel->showBedEstimates(job.get());
                if (state == PSAPrintJob::kError)
                    ShowGcodeWigetForCurrentSelection();
            }
        }
        // A bed that failed, or a print that ended early, is marked; its reason is the tip.
        if (state == PSAPrintJob::kError || state == PSAPrintJob::kInterrupted || state == PSAPrintJob::kNotSent) {
            tile->showErrorIcon();
            tile->toolTip = failureReason(*job, printers, lengthUnitOf(designScreen));
        } else {
            tile->hideErrorIcon();
            tile->toolTip.clear();
        }
        const std::string closeName = id + kCloseSuffix;
        if (PSAPrintJob::endedOnPrinter(state) && closeIconTemplate && !bedSelectionList->findWidgetByName(closeName.c_str())) {
            std::shared_ptr<sui::Widget> close = closeIconTemplate->clone();
            close->name = closeName;
            if (auto* overlay = dynamic_cast<sui::Overlay*>(close.get()))
                overlay->anchor = tile->shared_from_this();
            close->addListener(sui::EventCode::Press, &PrintBedLayoutPanel::onCloseIconPress, this);
            bedSelectionList->addChild(close);
            added = true;
        }
        if (state == PSAPrintJob::kReady && dialog && dialog->isShown) {
            const std::string selected = bedSelectionList->getSelectItemName();
            if (selected.empty() || selected == id) {
                showBed(id);
                if (dialog->isShown)
                    SlicingBarDialog::close(dialog);
            }
        }
    }
    // Every bed has come back and none is ready: the dialog must not go on waiting for a bed
    // that will never come. The failed bed is selected, and the dialog shows why it failed,
    // finished, with OK to dismiss it. Once it offers OK it waits no more, so this is done
    // once; a bed whose tile was only made in this look is left to the next one.
    if (dialog && dialog->isShown && !dialog->closeRequested && !offersOk(*dialog) && !added && !slicingLeft
        && !anyReady && !failedBed.empty() && bedSelectionList->findWidgetByName(failedBed.c_str())) {
        showBed(failedBed);
        changed = true;
    }
    if (dialog && dialog->isShown && dialog->closeRequested)
        SlicingBarDialog::close(dialog);
    if (added)
        sui::engine().update();
    // A tile that has just changed its message is drawn at once. While a bed is being sliced the
    // loop's step goes on polling the jobs without drawing a frame each time. Under the slicing
    // dialog the changed picture's signature brings that frame (the step's turn looks at it):
    // asked for here, the frame would draw the whole window rather than the picture kept under
    // the dialog, and drop that picture for the bar's next steps.
    else if ((changed && !(dialog && dialog->isShown)) || (dialogWasShown && !dialog->isShown))
        sui::engine().requestRedraw();
}

void PrintBedLayoutPanel::showBed(const std::string& id)
{
    bedSelectionList->selectItem(id.c_str(), false);
    designScreen->printerManager.selectedPrintJobId = id;
    sui::Event none(sui::EventCode::Action);
    onPrintBedPressed(none);
}

bool PrintBedLayoutPanel::chooseFirstFailedBed()
{
    if (!designScreen || !bedSelectionList || *bedSelectionList->getSelectItemName() != '\0')
        return false;
    PrinterManager& printers = designScreen->printerManager;
    std::string failed;
    for (const std::string& id : printers.getPrintJobList()) {
        std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(id);
        if (!job)
            continue;
        const uint32_t state = job->state;
        // A bed still being sliced may yet come back ready: the slicing dialog chooses then.
        if (PSAPrintJob::slicingUnderWay(state))
            return false;
        if (failed.empty() && state == PSAPrintJob::kError && bedSelectionList->findWidgetByName(id.c_str()))
            failed = id;
    }
    if (failed.empty())
        return false;
    showBed(failed);
    return true;
}

void PrintBedLayoutPanel::onPrintBedPressed(sui::EventTemplate<sui::Widget>&)
{
    if (!designScreen || !bedSelectionList)
        return;
    auto* tile = dynamic_cast<PrintBedButton*>(bedSelectionList->selectedItem.get());
    if (!tile)
        return;
    const std::string id = tile->name;
    PrinterManager& printers = designScreen->printerManager;
    printers.selectedPrintJobId = id;
    ShowGcodeWigetForCurrentSelection();

    auto* panel = dynamic_cast<MultiPrintPanel*>(PrintPanelsManager::getInstance()->getActivePrintPanel());
    if (!panel)
        return;
    std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(id);
    if (!job)
        return;
    panel->selectPrintProfile(job->profileName.c_str(), false);
    panel->showBedEstimates(job.get());
    // A printing job keeps the profile it was sliced with, and its printer's card is marked.
    const bool printing = job->state == PSAPrintJob::kPrinting;
    if (panel->profileDropDown)
        panel->profileDropDown->enable(!printing);
    if (auto* cards = dynamic_cast<PrinterInfoList*>(panel->printerInfoList)) {
        if (printing)
            cards->selectPrintJob(id);
        else
            cards->unSelectPrintJobs();
    }
}

void PrintBedLayoutPanel::ShowGcodeWigetForCurrentSelection()
{
    if (!designScreen)
        return;
    PrintPanel* panel = PrintPanelsManager::getInstance()->getActivePrintPanel();
    if (!panel)
        return;
    PrinterManager& printers = designScreen->printerManager;
    std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(printers.selectedPrintJobId);
    if (!job)
        return;
    SlicingBarDialog* dialog = slicingDialog(designScreen);
    const uint32_t state = job->state;
    if (state == PSAPrintJob::kReady || state == PSAPrintJob::kPrinting || PSAPrintJob::endedOnPrinter(state)) {
        std::shared_ptr<GCODEModelsContainer> models = job->previewModels.lock();
        if (!models) {
            // Read on the main thread: the frame waits for it. Only the preview will hold the
            // container; the job's weak reference sees it go.
            models = std::make_shared<GCODEModelsContainer>();
            job->previewModels = models;
            {
                GCODEReader reader(models);
                reader.readGCODEFile(job->gcodePath.c_str());
            }
            job->gcodeLineCount = models->lineCount;
            models->reportedTime = job->printTime;
            GCodeDataLog event(job->gcodeLineCount);
            Logger::getInstance()->logEvent(event);
        }
        panel->viewGCODEPreview();
        if (GCODEModelsWidget* preview = previewOf(designScreen)) {
            preview->gcodeContainer = models;
            if (preview->previewControls)
                preview->previewControls->visibility = sui::Visible;
        }
        if (dialog)
            SlicingBarDialog::close(dialog);
    } else if (state == PSAPrintJob::kError || PSAPrintJob::slicingUnderWay(state)) {
        // A failed bed has nothing to preview, and a bed being sliced (again) nothing yet: the
        // tool path of a slice before, this bed's or another's, must not stand in for it, nor
        // its playback bar offer that slice's time as the bed's.
        if (GCODEModelsWidget* preview = previewOf(designScreen)) {
            if (preview->gcodeContainer || (preview->previewControls && preview->previewControls->visibility != sui::Hidden))
                sui::Engine::requestUpdate();
            preview->gcodeContainer.reset();
            if (preview->previewControls)
                preview->previewControls->visibility = sui::Hidden;
        }
        if (dialog && state == PSAPrintJob::kError)
            SlicingBarDialog::showFailure(dialog, failureReason(*job, printers, lengthUnitOf(designScreen)));
    }
}

void PrintBedLayoutPanel::onCloseBedPressed(sui::TouchEvent& event)
{
    // The pressed widget is the event's source; the listener sits on the icon itself.
    if (!designScreen || !bedSelectionList || !event.source)
        return;
    std::string id = event.source->name;
    std::shared_ptr<sui::Widget> close = bedSelectionList->findWidgetByName(id.c_str());
    strutil::stringTrimEndCI(id, kCloseSuffix);
    PrinterManager& printers = designScreen->printerManager;
    std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(id);
    printers.removePrintJob(id);
    // The preview lets go of the removed job's tool path.
    if (GCODEModelsWidget* preview = previewOf(designScreen);
        preview && job && preview->gcodeContainer && preview->gcodeContainer == job->previewModels.lock())
        preview->gcodeContainer.reset();
    job.reset();
    std::shared_ptr<sui::Widget> tile = bedSelectionList->findWidgetByName(id.c_str());
    if (tile && bedSelectionList->selectedItem == tile)
        bedSelectionList->selectItem("", false);
    if (tile)
        bedSelectionList->removeChild(tile);
    if (close)
        bedSelectionList->removeChild(close);
    event.level = 102;
    sui::engine().update();
}

bool PrintBedLayoutPanel::onScrollPress(sui::TouchEvent& event)
{
    // The press bubbles up from the widget it began on, the event's source.
    // The press itself scrolls, so a click whose release comes before the next frame is a click
    // all the same; only the primary button's press is held for repeats.
    sui::Widget* pressed = event.source;
    if (pressed && (pressed->name == "scrollLeftButton" || pressed->name == "scrollRightButton")
        && (event.buttons & 1)) {
        pressedScrollButton = pressed;
        nextScrollTime = scrollByTile() ? nowMs() + uint32_t(sui::kRowScrollHoldMs) : 0;
        sui::engine().update();
    }
    return true;
}

bool PrintBedLayoutPanel::scrollByTile()
{
    if (!bedSelectionList || !pressedScrollButton)
        return false;
    return sui::scrollRowToNextChild(*bedSelectionList, pressedScrollButton->name == "scrollLeftButton");
}

void PrintBedLayoutPanel::_copyTo(sui::Widget* target) const
{
    if (auto* t = dynamic_cast<PrintBedLayoutPanel*>(target); t && t != this) {
        sui::Container::_copyTo(t);
        t->bedSelectionList = bedSelectionList;
        t->designScreen = designScreen;
        t->bedButtonTemplate = bedButtonTemplate;
        t->closeIconTemplate = closeIconTemplate;
        t->pressedScrollButton = pressedScrollButton;
        t->nextTickTime = nextTickTime;
        t->nextScrollTime = nextScrollTime;
        t->thumbnailsPending = thumbnailsPending;
    }
}

std::shared_ptr<sui::Widget> PrintBedLayoutPanel::_clone() const { return std::make_shared<PrintBedLayoutPanel>(*this); }
