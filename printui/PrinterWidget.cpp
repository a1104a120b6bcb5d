#include "printui/PrinterWidget.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <SDL.h>

#include "app/NotificationManager.h"
#include "panels/PanelBar.h"
#include "printing/PrinterManager.h"
#include "printui/PrintBedLayoutPanel.h"
#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/Lang.h"
#include "sui/SelectionList.h"
#include "sui/Screen.h"
#include "sui/TextLabel.h"
#include "sui/Texture.h"

namespace {

// A label sized to its text keeps the width it was laid out with until its screen lays out
// again: a reading that grows ("21 °C" to "210 °C") would be cut. The card's screen is asked to.
void setCardText(sui::TextLabel& label, const std::string& text)
{
    if (label.getText() == text)
        return;
    label.setText(text);
    for (sui::Widget* w = label.parent; w; w = w->parent)
        if (auto* screen = dynamic_cast<sui::Screen*>(w)) {
            screen->invalidate();
            break;
        }
}

// Which of the card's palette colours a status word takes.
enum Shade : uint32_t { kGreen, kRed, kGrey };

// Beyond this a reported temperature is garbage, and its integer conversion would overflow.
constexpr float kTemperatureLimit = 10000.0f;

// What each status word shows. Visibility values: 0 Collapsed, 1 Hidden, 3 Visible; -1 in
// pause and stop: shown or not by the printing-update counter. The live buttons are Visible:
// in this toolkit an overlapping widget takes no room, and the row's buttons would be drawn
// over one another.
struct StatusRow {
    const char* word;
    const char* textKey;  // null: the word itself
    uint32_t colour;
    int remove;
    int idleControls;
    int liveControls;
    int jobPreview;
    int pause;
    int resume;
    int stop;
    int tools;
    bool toolsEnabled;
    int print;
};

constexpr int kByCounter = -1;

constexpr StatusRow kStatusRows[] = {
    { "error", "error", kRed, 3, 3, 0, 0, 0, 0, 0, 0, false, 0 },
    { "disconnected", "disconnected", kGrey, 3, 3, 0, 0, 0, 0, 0, 0, false, 0 },
    { "connecting", "connecting", kGreen, 0, 3, 0, 0, 0, 0, 0, 0, false, 0 },
    { "connected", "connected", kGreen, 0, 3, 0, 0, 0, 0, 0, 0, false, 0 },
    { "ready", nullptr, kGreen, 0, 3, 0, 0, 0, 0, 0, 3, true, 3 },
    { "finished", nullptr, kGreen, 0, 3, 0, 0, 0, 0, 0, 3, true, 3 },
    { "printing", nullptr, kGreen, 0, 0, 3, 3, kByCounter, 0, kByCounter, 0, false, 0 },
    { "stopping", "stopping", kRed, 0, 3, 0, 0, 0, 0, 0, 0, false, 0 },
    { "paused", "paused", kGreen, 0, 0, 3, 3, 0, 3, 3, 0, false, 0 },
};

const StatusRow* findRow(const std::string& word)
{
    for (const StatusRow& row : kStatusRows)
        if (word == row.word)
            return &row;
    return nullptr;
}

int64_t nowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string formatted(const char* key, const std::string& a, const std::string& b)
{
    const Lang* lang = sui::Engine::language();
    if (lang)
        return lang->format(key, a, b);
    return a + " " + b;
}

std::string formatted1(const char* key, const std::string& a)
{
    const Lang* lang = sui::Engine::language();
    return lang ? lang->format(key, a) : std::string(key) + " " + a;
}

sui::Widget* findDescendant(sui::Widget* root, const char* name)
{
    auto* c = dynamic_cast<sui::Container*>(root);
    if (!c)
        return nullptr;
    for (const auto& child : c->children) {
        if (!child)
            continue;
        if (child->name == name)
            return child.get();
        if (sui::Widget* found = findDescendant(child.get(), name))
            return found;
    }
    return nullptr;
}

// A picture that shows a GL texture owned by someone else (a job's bed thumbnail).
std::shared_ptr<sui::Texture> borrowedTexture(unsigned name, const PrintBedButtonThumbnail& thumbnail)
{
    SDL_Surface* surface = thumbnail.surface();
    auto* texture = new sui::Texture(name, surface ? static_cast<uint32_t>(surface->w) : 0,
        surface ? static_cast<uint32_t>(surface->h) : 0);
    return std::shared_ptr<sui::Texture>(texture, [](sui::Texture* t) {
        t->name = 0;  // the thumbnail releases the GL name
        delete t;
    });
}

}  // namespace

sui::EventDispatcher::Listener PrinterWidget::s_onButtonPress = nullptr;

PrinterWidgetEvent::~PrinterWidgetEvent() = default;

PrinterWidget::~PrinterWidget() = default;

namespace {

void stopPropagation(sui::Event& event)
{
    event.level = 102;
}

template <class T>
T* typed(sui::WidgetsMap& map, const char* name)
{
    auto it = map.find(name);
    return it == map.end() ? nullptr : dynamic_cast<T*>(it->second.get());
}

std::shared_ptr<sui::Widget> shared(sui::WidgetsMap& map, const char* name)
{
    auto it = map.find(name);
    if (it == map.end() || !it->second) {
        SDL_Log("PrinterWidget: the card has no '%s'", name);
        return nullptr;
    }
    return it->second;
}

}  // namespace

void PrinterWidget::init(sui::WidgetsMap& map, PrinterManager* manager, std::string printerKey_)
{
    content = shared(map, "printerInfoBody").get();
    if (!s_onButtonPress)
        s_onButtonPress = &PrinterWidget::onButtonPress;
    state = Idle;
    key = std::move(printerKey_);
    printerManager = manager;

    // Presses inside the control areas stay there and never select the card.
    printerInfoControls = shared(map, "printerInfoControls");
    printerInfoLiveControls = shared(map, "printerInfoLiveControls");
    for (const auto& area : { printerInfoControls, printerInfoLiveControls })
        if (area)
            area->addListener(sui::EventCode::Press, &stopPropagation, this);

    printerTemperatureText = typed<sui::TextLabel>(map, "printerTemperatureText");
    printerStatusText = typed<sui::TextLabel>(map, "printerStatusText");
    printerNameText = typed<sui::TextLabel>(map, "printerNameText");
    printerEndNoteText = typed<sui::TextLabel>(map, "printerEndNoteText");
    // The theme's shades, from the swatches of the card's description; they stay bound, so a
    // theme change that restyles them reaches the card too.
    swatches.ready = typed<sui::TextLabel>(map, "printerColourReady");
    swatches.error = typed<sui::TextLabel>(map, "printerColourError");
    swatches.idle = typed<sui::TextLabel>(map, "printerColourIdle");
    swatches.cool = typed<sui::TextLabel>(map, "printerColourCool");
    swatches.warm = typed<sui::TextLabel>(map, "printerColourWarm");
    swatches.hot = typed<sui::TextLabel>(map, "printerColourHot");
    palette = swatchPalette();
    statusShade = Shade::None;
    temperatureShade = Shade::None;
    header = dynamic_cast<PanelBar*>(findWidgetByName("header").get());
    printerInfoRemovePrinter = shared(map, "printerInfoRemovePrinter").get();

    if (printerManager)
        record = printerManager->getPrinter(key);
    if (printerNameText)
        printerNameText->setText(record.displayName());
    printerJobPreview = typed<sui::Image>(map, "printerJobPreview");

    printerJobPreviewContainer = shared(map, "printerJobPreviewContainer");
    registerPrinterEvent(printerJobPreviewContainer, PrinterAction::ShowJob);
    auto remove = shared(map, "printerInfoRemovePrinter");
    registerPrinterEvent(remove, PrinterAction::Remove);
    if (remove)
        remove->addListener(sui::EventCode::Press, &stopPropagation, this);
    printerHomeIcon = shared(map, "printerHomeIcon");
    printerManualIcon = shared(map, "printerManualIcon");
    printerMaintenanceIcon = shared(map, "printerMaintenanceIcon");
    changeFilamentButton = shared(map, "changeFilamentButton");
    printButton = shared(map, "printButton");
    doneButton = shared(map, "doneButton");
    stopPrinterTextButton = shared(map, "stopPrinterTextButton");
    exportGcodeButton = shared(map, "exportGcodeButton");
    registerPrinterEvent(printerHomeIcon, PrinterAction::GoHome);
    registerPrinterEvent(printerManualIcon, PrinterAction::Manual);
    registerPrinterEvent(printerMaintenanceIcon, PrinterAction::Calibrate);
    registerPrinterEvent(changeFilamentButton, PrinterAction::ChangeFilament);
    registerPrinterEvent(printButton, PrinterAction::Print);
    registerPrinterEvent(doneButton, PrinterAction::Done);
    registerPrinterEvent(stopPrinterTextButton, PrinterAction::Stop);
    registerPrinterEvent(exportGcodeButton, PrinterAction::ExportGcode);

    stopPrintButton = shared(map, "stopPrintButton");
    startPrintButton = shared(map, "startPrintButton");
    pausePrintButton = shared(map, "pausePrintButton");
    if (printerJobPreviewContainer && printerJobPreviewContainer->styles) {
        jobPreviewNormalStyle = printerJobPreviewContainer->styles->normal;
        jobPreviewOverStyle = printerJobPreviewContainer->styles->over;
    }
    registerPrinterEvent(stopPrintButton, PrinterAction::Stop);
    registerPrinterEvent(startPrintButton, PrinterAction::Resume);
    registerPrinterEvent(pausePrintButton, PrinterAction::Pause);

    // Printers the agent drives start open, and so does the selected printer, whose card saves
    // the bed's G-code; the others start folded.
    if (header)
        header->expandPanel(record.availability == PSAPrinter::kAgentPrinter
                            || (printerManager && printerManager->getSelectedPrinterKey() == key));

    for (const auto& w : { printButton, doneButton, stopPrinterTextButton, exportGcodeButton, printerInfoLiveControls })
        setVisibility(w, sui::Collapsed);
    update();
}

std::shared_ptr<PrinterWidget> PrinterWidget::clone(PrinterManager* manager, std::string printerKey_)
{
    sui::WidgetsMap map;
    auto card = std::dynamic_pointer_cast<PrinterWidget>(sui::Container::clone(map));
    if (!card)
        return nullptr;
    // Every named widget of the copy, found by its name; the first of a name wins.
    std::vector<sui::Widget*> pending { card.get() };
    while (!pending.empty()) {
        auto* c = dynamic_cast<sui::Container*>(pending.back());
        pending.pop_back();
        if (!c)
            continue;
        for (const auto& child : c->children) {
            if (!child)
                continue;
            if (!child->name.empty())
                map.emplace(child->name, child);
            pending.push_back(child.get());
        }
    }
    card->init(map, manager, std::move(printerKey_));
    return card;
}

void PrinterWidget::setVisibility(const std::shared_ptr<sui::Widget>& w, int visibility)
{
    if (w)
        w->visibility = visibility;
}

void PrinterWidget::registerPrinterEvent(const std::shared_ptr<sui::Widget>& button, unsigned long code)
{
    if (!button)
        return;
    button->userData = reinterpret_cast<void*>(static_cast<uintptr_t>(code));
    button->addListener(sui::EventCode::Click, s_onButtonPress ? s_onButtonPress : &PrinterWidget::onButtonPress, this);
}

void PrinterWidget::onButtonPress(sui::Event& event)
{
    auto* self = static_cast<PrinterWidget*>(event.data);
    if (!self || !event.target)
        return;
    int code = static_cast<int>(reinterpret_cast<uintptr_t>(event.target->userData));
    // The card sits in "printersContainer", which sits in the card list.
    sui::Widget* list = self->parent ? self->parent->parent : nullptr;
    PrinterWidgetEvent action(code, self->key, &self->record);
    action.source = self;
    if (list)
        list->dispatch(action, sui::Event::AtTarget);
    if (code == PrinterAction::Done) {
        self->setVisibility(self->doneButton, sui::Collapsed);
    } else if (code == PrinterAction::Print) {
        if (!action.cancel) {
            for (const auto& w : { self->startPrintButton, self->pausePrintButton, self->stopPrintButton })
                self->setVisibility(w, sui::Collapsed);
        }
    } else if (code == PrinterAction::GoHome) {
        self->updateStatus(nullptr, nullptr);
    }
    sui::Engine::requestUpdate();
}

bool PrinterWidget::printPossible(sui::Widget* bedList) const
{
    if (!bedList || !printerManager)
        return false;
    auto* beds = dynamic_cast<sui::SelectionList*>(findDescendant(bedList, "bedSelectionList"));
    if (!beds)
        beds = dynamic_cast<sui::SelectionList*>(bedList);
    const char* selected = beds ? beds->getSelectItemName() : nullptr;
    if (!selected || !*selected || !printerManager->hasPrintJobs())
        return false;
    // A printer with a job under way takes no other; a bed that failed or is still being
    // sliced has nothing to print. A bed the service does not know (a list built by hand)
    // is left to the print action to refuse.
    if (printerManager->printerHasRunningJob(key))
        return false;
    std::shared_ptr<PSAPrintJob> job = printerManager->getPrintJob(selected);
    if (!job)
        return true;
    const std::uint32_t s = job->state;
    // A bed whose slicing the user cancelled is prepared again by Print.
    return s == PSAPrintJob::kSliced || s == PSAPrintJob::kReady || PSAPrintJob::endedOnPrinter(s)
        || (s == PSAPrintJob::kError && job->cancelled);
}

std::shared_ptr<PSAPrintJob> PrinterWidget::selectedBedJob(sui::Widget* bedList) const
{
    if (!bedList || !printerManager)
        return nullptr;
    auto* beds = dynamic_cast<sui::SelectionList*>(findDescendant(bedList, "bedSelectionList"));
    if (!beds)
        beds = dynamic_cast<sui::SelectionList*>(bedList);
    const char* selected = beds ? beds->getSelectItemName() : nullptr;
    return selected && *selected ? printerManager->getPrintJob(selected) : nullptr;
}

bool PrinterWidget::gcodeSavable(sui::Widget* bedList) const
{
    if (!printerManager || printerManager->getSelectedPrinterKey() != key)
        return false;
    std::shared_ptr<PSAPrintJob> job = selectedBedJob(bedList);
    if (!job || job->gcodePath.empty())
        return false;
    const std::uint32_t s = job->state;
    return s == PSAPrintJob::kReady || s == PSAPrintJob::kPrinting || PSAPrintJob::endedOnPrinter(s);
}

void PrinterWidget::updateStatus(sui::Widget* bedList, NotificationManager* notifications)
{
    // The started job's end and the printer's word come from one reading: read apart, a job
    // the lost agent had just ended could meet the word "printing" from before, which takes
    // the printer for busy again and wipes the end off the card.
    PrinterManager::JobEnd end;
    if (printerManager)
        record = printerManager->printerWithJobEnd(key, state == Idle ? std::string() : startedJobId, end);
    bool possible = printPossible(bedList);
    if (printButton)
        printButton->enable(possible);

    const std::string& word = record.printerstatus;
    guideWork = word == "printing" && printerManager ? printerManager->runningGcodeWork(key) : std::string();
    const std::uint64_t lastText = word == "printing" && printerManager ? printerManager->lastGcodeSend(key) : 0;
    gcodeTextRuns = lastText != 0 && printerManager->gcodeSendEnd(key, lastText) == PrinterManager::SendEnd::Running;
    if (word == "printing") {
        if (state == PrintStarted && printerManager && printerManager->getPrintJob(record.jobuuid))
            state = PrintRunning;
        if (printerStatusText) {
            std::string remaining = getRemainingPrintTime();
            // A job the agent has not taken yet is only being sent: no time is left of a print
            // that has not begun, and the send may still fail.
            if (printerManager && printerManager->printerAwaitsSend(key))
                printerStatusText->setTextKey("mSending");
            else if (!guideWork.empty())
                printerStatusText->setTextKey(guideWork.c_str());
            else if (!remaining.empty())
                printerStatusText->setText(formatted("printerStatusRemainingTime", sui::Engine::translated(word), remaining));
            else
                printerStatusText->setTextKey(word.empty() ? "disconnected" : word.c_str());
        }
    }
    // The job started here ends only as the printing service saw it end: finished when the
    // printer said so, otherwise interrupted, stopped or never sent, with the reason.
    settleStartedJob(end, notifications);

    applyStatusWord(possible);
    if (word == "ready" || word == "finished")
        printingUpdateCounter = 0;
    showEndNote();
    // The selected printer's card saves the selected bed's G-code, whatever the printer: a
    // custom printer's user takes the file to the printer.
    setVisibility(exportGcodeButton, gcodeSavable(bedList) ? sui::Visible : sui::Collapsed);

    updateFields();

    // A temperature the printer did not give stays off the notice: no placeholder after its title.
    if (notifications && printFinishedNotice && printerTemperatureText)
        printFinishedNotice = notifications->updatePrintFinishedNotifications(key,
            temperatureKnown ? printerTemperatureText->getText() : std::string(), printerTemperatureText->getColor());
}

void PrinterWidget::settleStartedJob(const PrinterManager::JobEnd& end, NotificationManager* notifications)
{
    // Without the notification manager the end waits for a refresh that can report it.
    if (state == Idle || startedJobId.empty() || !printerManager || !notifications)
        return;
    if (!PSAPrintJob::endedOnPrinter(end.state)) {
        // A job the service no longer holds cannot end any more.
        if (end.state == 0)
            state = Idle;
        return;
    }
    state = Idle;
    std::string headline;
    switch (end.state) {
    case PSAPrintJob::kFinished:
        endNote.clear();
        endReason.clear();
        headline = sui::Engine::translated("printFinishedText");
        break;
    case PSAPrintJob::kStopped:
        endNote = "mStopped";
        endReason.clear();
        break;
    case PSAPrintJob::kNotSent:
        endNote = "mNotSent";
        endReason = end.reason;
        headline = endReasonLine();
        break;
    default:
        endNote = "mInterrupted";
        endReason = end.reason;
        headline = endReasonLine();
        break;
    }
    // A stop the user asked for needs no notice; every other end gets one, with its text.
    if (headline.empty())
        return;
    sui::Texture* picture = printerJobPreview ? printerJobPreview->getImage() : nullptr;
    sui::Widget* notice = notifications->showPrintFinishedNotification(key, picture);
    if (notice) {
        if (auto* text = dynamic_cast<sui::TextLabel*>(findDescendant(notice, "firstMessage")))
            text->setText(headline);
        if (auto* text = dynamic_cast<sui::TextLabel*>(findDescendant(notice, "secondMessage")))
            text->setText(end.state == PSAPrintJob::kInterrupted ? sui::Engine::translated("printEndedEarlyHint") : std::string());
    }
    printFinishedNotice = true;
}

std::string PrinterWidget::statusText() const
{
    return printerStatusText ? printerStatusText->getText() : std::string();
}

void PrinterWidget::showEndNote()
{
    const std::string& word = record.printerstatus;
    // A new job, or the printer busy again, replaces the note.
    if (state != Idle || word == "printing" || word == "paused" || word == "stopping") {
        endNote.clear();
        endReason.clear();
    }
    // The status line says how the job ended in a word; the line under it says why.
    if (printerEndNoteText) {
        // Put into words each time, so a change of language reaches the line at once.
        const std::string line = endReasonLine();
        printerEndNoteText->setText(line);
        const int shown = line.empty() ? sui::Collapsed : sui::Visible;
        if (printerEndNoteText->visibility != shown) {
            printerEndNoteText->visibility = shown;
            sui::Engine::requestUpdate();
        }
    }
    if (endNote.empty() || !printerStatusText)
        return;
    printerStatusText->setText(sui::Engine::translated(endNote.c_str()));
    paintStatus(Shade::Error);
}

std::string PrinterWidget::endReasonLine() const
{
    if (endNote.empty() || endNote == "mStopped")
        return "";
    return formatted1(endNote == "mNotSent" ? "printNotSent" : "printInterrupted", printEndReason(endReason));
}

std::string PrinterWidget::endReasonText() const
{
    return printerEndNoteText && printerEndNoteText->visibility != sui::Collapsed ? printerEndNoteText->getText()
                                                                                   : std::string();
}

void PrinterWidget::applyStatusWord(bool possible)
{
    const StatusRow* row = findRow(record.printerstatus);
    if (!row)
        return;
    bool printing = record.printerstatus == "printing";
    if (printerStatusText) {
        if (!printing)
            printerStatusText->setTextKey(row->textKey ? row->textKey : row->word);
        paintStatus(row->colour == kGreen ? Shade::Ready : row->colour == kRed ? Shade::Error : Shade::Idle);
    }
    if (printerNameText)
        printerNameText->enable(false);
    setVisibility(exportGcodeButton, sui::Collapsed);
    setVisibility(printerHomeIcon, sui::Collapsed);
    if (printerHomeIcon)
        printerHomeIcon->enable(false);
    // A printer whose agent was lost with its print comes back with the agent: removing it is
    // not what the user needs right after the print was interrupted.
    if (printerInfoRemovePrinter)
        printerInfoRemovePrinter->visibility
            = printerManager && printerManager->printerLostWithAgent(key) ? sui::Collapsed : row->remove;
    setVisibility(printerInfoControls, row->idleControls);
    setVisibility(printerInfoLiveControls, row->liveControls);
    setVisibility(printerJobPreviewContainer, row->jobPreview);
    int counted = 0;
    if (printing) {
        counted = printingUpdateCounter > 1 ? sui::Visible : sui::Collapsed;
        ++printingUpdateCounter;
    }
    setVisibility(pausePrintButton, row->pause == kByCounter ? counted : row->pause);
    setVisibility(startPrintButton, row->resume);
    setVisibility(stopPrintButton, row->stop == kByCounter ? counted : row->stop);
    if (printing && (!guideWork.empty() || gcodeTextRuns)) {
        // A guide's work, or other G-code text sent from here (a manual move, a heater-off):
        // Stop at once, which a guide takes as its Cancel; no pause, and no job picture of an
        // earlier print.
        setVisibility(pausePrintButton, sui::Collapsed);
        setVisibility(stopPrintButton, sui::Visible);
        setVisibility(printerJobPreviewContainer, sui::Collapsed);
    }
    for (const auto& tool : { changeFilamentButton, printerManualIcon, printerMaintenanceIcon }) {
        setVisibility(tool, row->tools);
        if (tool)
            tool->enable(row->toolsEnabled);
    }
    setVisibility(printButton, row->print);
    if (printButton)
        printButton->enable(possible);
    followJobPicture();
}

bool PrinterWidget::showJobPicture(PSAPrintJob& job)
{
    if (!printerJobPreview)
        return false;
    PrintBedButtonThumbnail thumbnail = job.thumbnail;
    unsigned name = thumbnail.Upload();
    if (name == 0) {
        printerJobPreview->setImage(nullptr);
        pictureJobId.clear();
        return false;
    }
    jobTextures.push_back(borrowedTexture(name, thumbnail));
    jobThumbnails.push_back(thumbnail);
    printerJobPreview->setImage(jobTextures.back().get());
    pictureJobId = job.id;
    return true;
}

void PrinterWidget::followJobPicture()
{
    if (!printerJobPreviewContainer || printerJobPreviewContainer->visibility == sui::Collapsed)
        return;
    // The job started here while its send is pending, else the job the printer reports. A picture
    // of another job (ours, sent while the printer was busy with another, and refused) is not
    // this printer's work: the printer's own job's picture takes its place when it is one of
    // ours, otherwise the card shows none.
    const std::string job = shownJobId();
    if (job != pictureJobId) {
        std::shared_ptr<PSAPrintJob> known = printerManager && !job.empty() ? printerManager->getPrintJob(job) : nullptr;
        if (!known || !showJobPicture(*known)) {
            if (printerJobPreview)
                printerJobPreview->setImage(nullptr);
            pictureJobId.clear();
        }
    }
    if (pictureJobId.empty())
        setVisibility(printerJobPreviewContainer, sui::Collapsed);
}

void PrinterWidget::printStart(PSAPrintJob* job)
{
    if (!job)
        return;
    if (!showJobPicture(*job) && printerJobPreview)
        printerJobPreview->setImage(nullptr);
    // The picture stands for this job even without an image, while its send is pending.
    pictureJobId = job->id;
    state = PrintStarted;
    endNote.clear();
    endReason.clear();
    startedJobId = job->id;
    estimatedPrintTime = job->printTime;
    startTime = nowMillis();
}

std::string PrinterWidget::getRemainingPrintTime() const
{
    // Only the job started here counts down; once it has ended, a printer busy with anything
    // else (a heater command, a job of another run) has no remaining time of it.
    if (!(estimatedPrintTime > 0.0) || (state == Idle && !startedJobId.empty()))
        return "";
    // Signed: a print running past its estimate has a negative remainder, not a huge one.
    int64_t remaining = startTime + static_cast<int64_t>(estimatedPrintTime * 1000.0) - nowMillis();
    if (remaining <= 0)
        return "";
    return printTimeMs(static_cast<uint64_t>(remaining));
}

void PrinterWidget::determineTemperatureRange(float t)
{
    if (!printerTemperatureText)
        return;
    // A temperature the agent cannot report (not a number, or absurd) shows as a placeholder.
    temperatureKnown = std::isfinite(t) && std::fabs(t) <= kTemperatureLimit;
    if (!temperatureKnown) {
        setCardText(*printerTemperatureText, formatted("celsiusFarenheitDegrees", "--", "--"));
        paintTemperature(Shade::Hot);
        return;
    }
    int celsius = static_cast<int>(std::roundf(t));
    int fahrenheit = static_cast<int>(std::roundf(1.8f * t + 32.0f));
    setCardText(*printerTemperatureText, formatted("celsiusFarenheitDegrees", std::to_string(celsius), std::to_string(fahrenheit)));
    paintTemperature(t < 30.0f ? Shade::Cool : t < 55.0f ? Shade::Warm : Shade::Hot);
}

void PrinterWidget::updateFields()
{
    // A disconnected printer reports nothing: the last reading it gave is stale, so none shows.
    // A custom printer is never connected: it has no reading at all.
    if (record.printerstatus == "disconnected" || record.availability == PSAPrinter::kCustomPrinter) {
        temperatureKnown = false;
        if (printerTemperatureText)
            setCardText(*printerTemperatureText, "");
        return;
    }
    determineTemperatureRange(record.extruder0temp);
}

void PrinterWidget::highlightJobPreview(bool on)
{
    if (!printerJobPreviewContainer || !printerJobPreviewContainer->styles)
        return;
    std::shared_ptr<sui::Widget> look = on ? jobPreviewOverStyle : jobPreviewNormalStyle;
    printerJobPreviewContainer->styles->normal = look;
    printerJobPreviewContainer->copyStyleFrom(look.get());
}

std::string PrinterWidget::shownJobId() const
{
    return state == PrintStarted ? startedJobId : record.jobuuid;
}

void PrinterWidget::setStatus(std::string textKey, unsigned int colour, bool printEnabled, bool removable,
    bool idleTools, bool pausable, bool resumable)
{
    bool live = pausable || resumable;
    if (printerStatusText) {
        printerStatusText->setTextKey(textKey.c_str());
        printerStatusText->setColor(CIwColour::fromPacked(colour));
        statusShade = Shade::None;
    }
    if (printerInfoRemovePrinter)
        printerInfoRemovePrinter->visibility = removable ? sui::Visible : sui::Collapsed;
    if (printerNameText)
        printerNameText->enable(false);
    setVisibility(printerInfoControls, live ? sui::Collapsed : sui::Visible);
    setVisibility(printerInfoLiveControls, live ? sui::Visible : sui::Collapsed);
    setVisibility(printerJobPreviewContainer, live ? sui::Visible : sui::Collapsed);
    setVisibility(pausePrintButton, pausable ? sui::Visible : sui::Collapsed);
    setVisibility(startPrintButton, resumable ? sui::Visible : sui::Collapsed);
    setVisibility(stopPrintButton, live ? sui::Visible : sui::Collapsed);
    for (const auto& tool : { changeFilamentButton, printerManualIcon, printerMaintenanceIcon }) {
        setVisibility(tool, idleTools ? sui::Collapsed : sui::Visible);
        if (tool)
            tool->enable(idleTools);
    }
    setVisibility(printerHomeIcon, sui::Collapsed);
    if (printerHomeIcon)
        printerHomeIcon->enable(false);
    setVisibility(printButton, idleTools ? sui::Visible : sui::Collapsed);
    if (printButton)
        printButton->enable(printEnabled);
    setVisibility(exportGcodeButton, pausable ? sui::Visible : sui::Collapsed);
}

void PrinterWidget::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<PrinterWidget*>(target);
    if (!t || t == this)
        return;
    DrawerWidget::_copyTo(t);
    t->printerManager = printerManager;
    t->key = key;
    t->printerInfoControls = printerInfoControls;
    t->printerInfoLiveControls = printerInfoLiveControls;
    t->printerNameText = printerNameText;
    t->printerTemperatureText = printerTemperatureText;
    t->printerStatusText = printerStatusText;
    t->printerHomeIcon = printerHomeIcon;
    t->printerManualIcon = printerManualIcon;
    t->printerMaintenanceIcon = printerMaintenanceIcon;
    t->changeFilamentButton = changeFilamentButton;
    t->printButton = printButton;
    t->doneButton = doneButton;
    t->stopPrinterTextButton = stopPrinterTextButton;
    t->exportGcodeButton = exportGcodeButton;
    t->stopPrintButton = stopPrintButton;
    t->startPrintButton = startPrintButton;
    t->pausePrintButton = pausePrintButton;
    t->printerJobPreviewContainer = printerJobPreviewContainer;
    t->printerJobPreview = printerJobPreview;
    t->jobPreviewNormalStyle = jobPreviewNormalStyle;
    t->jobPreviewOverStyle = jobPreviewOverStyle;
    t->printerInfoRemovePrinter = printerInfoRemovePrinter;
    t->header = header;
    t->printFinishedNotice = printFinishedNotice;
    t->record = record;
    t->state = state;
    t->startedJobId = startedJobId;
    t->pictureJobId = pictureJobId;
    t->startTime = startTime;
    t->estimatedPrintTime = estimatedPrintTime;
    t->printingUpdateCounter = printingUpdateCounter;
    t->endNote = endNote;
    t->endReason = endReason;
    t->printerEndNoteText = printerEndNoteText;
    t->guideWork = guideWork;
    t->gcodeTextRuns = gcodeTextRuns;
    t->palette = palette;
    t->statusShade = statusShade;
    t->temperatureShade = temperatureShade;
    t->jobThumbnails = jobThumbnails;
    t->jobTextures = jobTextures;
}

std::shared_ptr<sui::Widget> PrinterWidget::_clone() const
{
    return std::make_shared<PrinterWidget>(*this);
}

PrinterWidget::Palette PrinterWidget::swatchPalette() const
{
    Palette shades = palette;
    auto take = [](const sui::TextLabel* swatch, CIwColour& colour) {
        if (swatch)
            colour = swatch->getColor();
    };
    take(swatches.ready, shades.ready);
    take(swatches.error, shades.error);
    take(swatches.idle, shades.idle);
    take(swatches.cool, shades.cool);
    take(swatches.warm, shades.warm);
    take(swatches.hot, shades.hot);
    return shades;
}

CIwColour PrinterWidget::shadeColour(Shade shade) const
{
    switch (shade) {
    case Shade::Ready:
        return palette.ready;
    case Shade::Error:
        return palette.error;
    case Shade::Idle:
        return palette.idle;
    case Shade::Cool:
        return palette.cool;
    case Shade::Warm:
        return palette.warm;
    case Shade::Hot:
    case Shade::None:
        break;
    }
    return palette.hot;
}

void PrinterWidget::paintStatus(Shade shade)
{
    statusShade = shade;
    if (printerStatusText)
        printerStatusText->setColor(shadeColour(shade));
}

void PrinterWidget::paintTemperature(Shade shade)
{
    temperatureShade = shade;
    if (printerTemperatureText)
        printerTemperatureText->setColor(shadeColour(shade));
}

void PrinterWidget::update()
{
    // A theme change restyles the whole card from its description, the swatches and the coloured
    // texts with it: the texts take their shades again from the restyled swatches before this
    // layout, so no frame shows the old theme's colours on the new background.
    palette = swatchPalette();
    if (statusShade != Shade::None && printerStatusText && printerStatusText->getColor() != shadeColour(statusShade))
        paintStatus(statusShade);
    if (temperatureShade != Shade::None && printerTemperatureText
        && printerTemperatureText->getColor() != shadeColour(temperatureShade))
        paintTemperature(temperatureShade);
    DrawerWidget::update();
}
