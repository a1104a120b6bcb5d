#include "printui/MultiPrintPanel.h"

#include <SDL.h>

#include "app/DesignScreen.h"
#include "app/IManualPrinterControls.h"
#include "core/CIwFVec3.h"
#include "panels/SlicingBarDialog.h"
#include "printing/AdvancedPrintProfile.h"
#include "printing/FailureMessage.h"
#include "printing/PrintProfileManager.h"
#include "printing/PrinterManager.h"
#include "printui/GCODEModelsWidget.h"
#include "printui/PrintBedLayoutPanel.h"
#include "printui/PrintPanelPrinterActions.h"
#include "printui/PrinterInfoList.h"
#include "scene/OrientationCube.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/BackStack.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/Screen.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"

namespace {

const std::shared_ptr<sui::Widget>& childOf(const sui::Widget* parent, const char* name)
{
    auto* container = dynamic_cast<const sui::Container*>(parent);
    return container ? container->findWidgetByName(name) : sui::NullWidgetPtr;
}

// A widget of the main screen's map; an absent name is logged and answers null.
const std::shared_ptr<sui::Widget>& mapped(DesignScreen* screen, const char* name)
{
    auto it = screen->widgets.find(name);
    if (it == screen->widgets.end() || !it->second) {
        SDL_Log("MultiPrintPanel: the main UI file has no widget \"%s\"", name);
        return sui::NullWidgetPtr;
    }
    return it->second;
}

void setVisibility(sui::Widget* widget, int visibility)
{
    if (widget)
        widget->visibility = visibility;
}

}  // namespace

MultiPrintPanel::~MultiPrintPanel()
{
    if (refreshStep.id >= 0 && sui::Engine::running())
        sui::engine().removeTurnStep(refreshStep.id);
}

void MultiPrintPanel::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return;
    textsLanguage = sui::Engine::languageCode();
    const auto& settings = childOf(this, "printSettingsContainer");
    const auto& selection = childOf(settings.get(), "printProfileSelectionContainer");
    profileDropDown = dynamic_cast<sui::DropDown*>(childOf(selection.get(), "profileDropDown").get());
    if (profileDropDown) {
        profileDropDown->init();
        // The settings editor owns the profile store; the panel fills its list from it.
        populateProfileDropDown(screen, screen->printProfileStore(), profileDropDown, userProfilesHeader);
        if (profileDropDown->popupList)
            profileDropDown->popupList->addListener(sui::EventCode::Action,
                                                    &MultiPrintPanel::onPrintProfileDropDownListPtrAction, this);
    } else {
        SDL_Log("MultiPrintPanel: the panel has no profile drop-down");
    }
    advancedPrintSettingsIcon = childOf(selection.get(), "advancedPrintSettingsIcon");
    if (advancedPrintSettingsIcon)
        advancedPrintSettingsIcon->addListener(sui::EventCode::Click, &MultiPrintPanel::onAdvancedPrintSettingsIconPress,
                                               this);
    const auto& estimates = childOf(settings.get(), "printEstimatesContainer");
    requiredPrintTimeText = childOf(estimates.get(), "requiredPrintTimeText").get();
    filamentRequiredText = childOf(estimates.get(), "filamentRequiredText").get();
    bedFailureText = childOf(estimates.get(), "bedFailureText").get();
    // Until a sliced bed is chosen there is no estimate: a dash, not the caption's bare placeholder.
    showBedEstimates(nullptr);
    printersPreferencesButton = mapped(screen, "printersPreferencesButton");
    if (printersPreferencesButton)
        printersPreferencesButton->addListener(sui::EventCode::Click, &MultiPrintPanel::onAddCustomPrinterButtonPress, this);
    printerInfoList = dynamic_cast<sui::Container*>(mapped(screen, "printerInfoList").get());
    if (auto* part = dynamic_cast<MainScreenPart*>(printerInfoList))
        part->init(screen);
    wirePrinterActions();

    slicingFailedDialog = mapped(screen, "slicingFailedDialog");
    slicingFailedDialogOKButton = mapped(screen, "slicingFailedDialogOKButton");
    modelNotSlicedDialog = mapped(screen, "modelNotSlicedDialog");
    modelNotSlicedDialogOKButton = mapped(screen, "modelNotSlicedDialogOKButton");
    stoppedPrintingDialog = mapped(screen, "stoppedPrintingDialog");
    stoppedPrintingDialogOKButton = mapped(screen, "stoppedPrintingDialogOKButton");
    stopPrintingFailedDialog = mapped(screen, "stopPrintingFailedDialog");
    failedStopPrintButton = mapped(screen, "failedStopPrintButton");
    printerDisconnectedDialog = mapped(screen, "printerDisconnectedDialog");
    printerDisconnectedDialogOKButton = mapped(screen, "printerDisconnectedDialogOKButton");
    gcodePreview = dynamic_cast<GCODEModelsWidget*>(mapped(screen, "GCODEpreviewWidget").get());
    auto onRelease = [this](const std::shared_ptr<sui::Widget>& button, sui::EventDispatcher::Listener handler) {
        if (button)
            button->addListener(sui::EventCode::Release, handler, this);
    };
    onRelease(modelNotSlicedDialogOKButton, &MultiPrintPanel::onModelNotSlicedDialogOKButtonPress);
    onRelease(slicingFailedDialogOKButton, &MultiPrintPanel::onSlicingFailedDialogOKButtonPress);
    onRelease(stoppedPrintingDialogOKButton, &MultiPrintPanel::onStoppedPrintingDialogOKButtonPress);
    onRelease(printerDisconnectedDialogOKButton, &MultiPrintPanel::onPrinterDisconnectedDialogOKButtonPress);

    visibility = sui::Visible;
    fullCardRefresh();
    // The printer chosen in an earlier run is back: its bed and its profile with it.
    followSelectedPrinter();
    addListener(kTimerEvent, &MultiPrintPanel::onTimer, this);
    startRefreshStep();
    sui::engine().update();
}

void MultiPrintPanel::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<MultiPrintPanel*>(target);
    if (!t || t == this)
        return;
    sui::Container::_copyTo(t);
    // Every member: a clone refers to this panel's parts until its own init runs.
    t->requiredPrintTimeText = requiredPrintTimeText;
    t->filamentRequiredText = filamentRequiredText;
    t->bedFailureText = bedFailureText;
    t->profileDropDown = profileDropDown;
    t->printerInfoList = printerInfoList;
    t->designScreen = designScreen;
    t->brimWidth = brimWidth;
    t->currentPrintingBed = currentPrintingBed;
    t->userProfilesHeader = userProfilesHeader;
    t->advancedPrintSettingsIcon = advancedPrintSettingsIcon;
    t->printersPreferencesButton = printersPreferencesButton;
    t->lastStatusStamp = lastStatusStamp;
    t->lastListChangeStamp = lastListChangeStamp;
    t->lastStatusRefresh = lastStatusRefresh;
    t->textsLanguage = textsLanguage;
    t->slicingFailedDialog = slicingFailedDialog;
    t->slicingFailedDialogOKButton = slicingFailedDialogOKButton;
    t->modelNotSlicedDialog = modelNotSlicedDialog;
    t->modelNotSlicedDialogOKButton = modelNotSlicedDialogOKButton;
    t->stoppedPrintingDialog = stoppedPrintingDialog;
    t->stoppedPrintingDialogOKButton = stoppedPrintingDialogOKButton;
    t->stopPrintingFailedDialog = stopPrintingFailedDialog;
    t->failedStopPrintButton = failedStopPrintButton;
    t->printerDisconnectedDialog = printerDisconnectedDialog;
    t->printerDisconnectedDialogOKButton = printerDisconnectedDialogOKButton;
    t->gcodePreview = gcodePreview;
}

std::shared_ptr<sui::Widget> MultiPrintPanel::_clone() const
{
    return std::make_shared<MultiPrintPanel>(*this);
}

// ---- refresh ----

void MultiPrintPanel::update()
{
    sui::Container::update();
    // Laid out shown, the panel refreshes in the loop's turns (a clone made from the file's panel
    // starts its own step here).
    if (isDrawn() && size.x > 0 && size.y > 0)
        startRefreshStep();
}

uint64_t MultiPrintPanel::refreshPace() const
{
    const bool shown = isDrawn() && size.x > 0 && size.y > 0;
    const bool active = hasActivePrinter();
    if (shown)
        return active ? kShownRefreshMs : kRestRefreshMs;
    return active ? kHiddenRefreshMs : sui::Engine::kNoPace;
}

void MultiPrintPanel::startRefreshStep()
{
    // Every step runs in every turn: whatever woke the loop (input, the application's own steps)
    // brings the refresh along, and the pace only bounds how long a resting loop may leave it.
    // Between two refreshes a turn looks at the clock alone.
    sui::startOwnTurnStep(
        *this, &MultiPrintPanel::refreshStep,
        [](MultiPrintPanel& self) {
            const uint64_t pace = self.refreshPace();
            const uint64_t now = sui::Engine::clock().now();
            // A turn a little early for the pace still counts: the steps that share the wake may
            // have run a millisecond before this one's time, and waiting a whole round more
            // would halve the refresh.
            if (pace == sui::Engine::kNoPace || now - self.lastStepRefresh + pace / 4 < pace)
                return;
            self.lastStepRefresh = now;
            self.updateMe(false);
        },
        [](MultiPrintPanel& self) { return self.refreshPace(); });
}

void MultiPrintPanel::onTimer(sui::Event& event)
{
    if (auto* self = static_cast<MultiPrintPanel*>(event.data))
        self->updateMe(false);
}

void MultiPrintPanel::updateMe(bool force)
{
    if (!designScreen)
        return;
    if (sui::Engine::languageCode() != textsLanguage) {
        reloadTexts();
        designScreen->invalidate();
    }
    refreshManualControls();
    // A print asked for on a printer the bed was being made again for goes once it is ready.
    if (printerActions)
        printerActions->printWhenPrepared();
    // The status poll may move the selection from the placeholder to the agent's printer.
    if (designScreen->printerManager.getSelectedPrinterKey() != bedPrinterKey)
        showBedOf(designScreen->printerManager.getSelectedPrinterKey());
    if (followPrinterProfile())
        onPrintProfileChanged(nullptr);
    PrinterManager& printers = designScreen->printerManager;
    const bool collapsed = visibility == sui::Collapsed;
    // Rebuilding the cards is the costly step: only when the printer list moved, or asked to.
    if (force || (!collapsed && printers.listChangeStamp.load() != lastListChangeStamp)) {
        fullCardRefresh();
        return;
    }
    // Status updates run at most once per two seconds of wall clock while the printing
    // service reports no change.
    const std::time_t now = std::time(nullptr);
    if (printers.statusStamp.load() == lastStatusStamp && lastStatusRefresh >= now - 1)
        return;
    lastStatusRefresh = now;
    lastStatusStamp = printers.statusStamp.load();
    // A card whose status changed changes the drawn picture's signature, which brings a frame;
    // asking for one here would redraw the whole scene every two seconds at rest.
    refreshCardStatus();
}

void MultiPrintPanel::refreshManualControls()
{
    // The open manual controls show the temperature the printers report on this panel's clock.
    if (designScreen && designScreen->manualControls)
        designScreen->manualControls->updatePrinterTemp();
}

void MultiPrintPanel::fullCardRefresh()
{
    ++fullRefreshCount;
    refreshManualControls();
    if (designScreen)
        lastListChangeStamp = designScreen->printerManager.listChangeStamp.load();
    if (auto* list = dynamic_cast<PrinterInfoList*>(printerInfoList))
        list->refresh();
    if (designScreen)
        designScreen->invalidate();
}

void MultiPrintPanel::refreshCardStatus()
{
    ++statusRefreshCount;
    if (auto* list = dynamic_cast<PrinterInfoList*>(printerInfoList))
        list->refreshStatus();
}

bool MultiPrintPanel::hasActivePrinter() const
{
    auto* list = dynamic_cast<PrinterInfoList*>(printerInfoList);
    return list && list->anyPrinterActive();
}

void MultiPrintPanel::onSelectedPrinterChanged()
{
    auto* list = dynamic_cast<PrinterInfoList*>(printerInfoList);
    if (list && !list->getSelectedPrinterName().empty())
        adoptSelectedPrinter(list->getSelectedPrinterName());
}

void MultiPrintPanel::wirePrinterActions()
{
    PrintPanelPrinterActions::Hooks hooks;
    hooks.screen = designScreen;
    hooks.list = dynamic_cast<PrinterInfoList*>(printerInfoList);
    hooks.profileDropDown = profileDropDown;
    hooks.currentJobId = [this] { return designScreen ? designScreen->printerManager.selectedPrintJobId : std::string(); };
    hooks.fullRefresh = [this] { fullCardRefresh(); };
    hooks.selectedPrinterChanged = [this] { onSelectedPrinterChanged(); };
    if (DesignScreen* screen = designScreen) {
        hooks.showManualControls = [screen](const std::string& key) { screen->showManualPrinterControls(key, nullptr); };
        hooks.startCalibration = [screen](const std::string& key) { screen->startCalibrationSlideShow(key); };
        hooks.startChangeFilament = [screen](const std::string& key) { screen->startChangeFilamentSlideShow(key); };
        hooks.saveGcodeAs = [screen](const std::string& path) { screen->showSaveDialogGcode(path); };
    }
    printerActions = std::make_shared<PrintPanelPrinterActions>();
    printerActions->wire(std::move(hooks));
}

// ---- profiles ----

void populateProfileDropDown(DesignScreen* screen, PrintProfileManager& store, sui::DropDown* dropDown,
                             std::shared_ptr<sui::Widget>& userHeader)
{
    if (!dropDown || !dropDown->popupList)
        return;
    sui::SelectionList* list = dropDown->popupList;
    std::shared_ptr<sui::Widget> headerTemplate = screen ? screen->widgets["dropDownHeader"] : nullptr;
    auto header = [&headerTemplate](const char* key) -> std::shared_ptr<sui::Widget> {
        std::shared_ptr<sui::Widget> item;
        if (headerTemplate) {
            item = headerTemplate->clone();
        } else {
            item = std::make_shared<sui::TextLabel>();
        }
        if (auto* label = dynamic_cast<sui::TextLabel*>(item.get()))
            label->setTextKey(key);
        // A header is a caption of the list, never a choice.
        item->touchEnabled = false;
        return item;
    };
    const std::vector<std::string> names = store.getProfileList();
    list->addChild(header("printProfileDropDown_TarnivelleProfiles"));
    const Lang* lang = sui::Engine::language();
    bool anyUser = false;
    for (const std::string& name : names) {
        const AdvancedPrintProfile* profile = store.getAdvancedProfile(name);
        if (!profile || profile->isUser) {
            anyUser = anyUser || profile;
            continue;
        }
        // Shipped profiles are named in the reader's language, and again after a language change.
        list->addItem(name.c_str(), name.c_str(), lang != nullptr, nullptr);
    }
    userHeader = header("printProfileDropDown_UserDefinedProfiles");
    list->addChild(userHeader);
    for (const std::string& name : names) {
        const AdvancedPrintProfile* profile = store.getAdvancedProfile(name);
        if (profile && profile->isUser)
            list->addItem(name.c_str(), name.c_str(), false, nullptr);
    }
    if (!anyUser)
        userHeader->visibility = sui::Collapsed;
    dropDown->selectItem(PrintProfileManager::kStandardProfile);
}

void MultiPrintPanel::addNewPrintProfile(const char* name, const char* text)
{
    if (!profileDropDown || !profileDropDown->popupList || !name)
        return;
    profileDropDown->popupList->addItem(name, text ? text : name, false, nullptr);
    // A user profile is listed under its own header: while that header is collapsed (no user
    // profile yet, or the last one deleted), the new one would sit under the shipped profiles'.
    const AdvancedPrintProfile* profile = designScreen ? designScreen->printProfileStore().getAdvancedProfile(name) : nullptr;
    if (userProfilesHeader && profile && profile->isUser)
        userProfilesHeader->visibility = sui::Visible;
}

void MultiPrintPanel::removePrintProfile(const char* name)
{
    if (!profileDropDown || !profileDropDown->popupList || !name)
        return;
    sui::SelectionList* list = profileDropDown->popupList;
    if (const auto& item = list->findWidgetByName(name))
        list->removeChild(item);
    // The header of the user profiles goes with the last of them.
    if (userProfilesHeader && !list->childAfter(userProfilesHeader.get()))
        userProfilesHeader->visibility = sui::Collapsed;
}

void MultiPrintPanel::selectPrintProfile(const char* name, bool notify)
{
    if (!profileDropDown || !name)
        return;
    // A name the list does not hold (none, or a profile deleted meanwhile) would clear the
    // selection and leave the drop-down blank: the current choice stays instead.
    if (!*name || !profileDropDown->popupList || !profileDropDown->popupList->findWidgetByName(name))
        return;
    profileDropDown->selectItem(name);
    rememberProfileChoice();
    if (notify) {
        onPrintProfileChanged(name);
        if (designScreen)
            designScreen->invalidate();
    }
}

std::string MultiPrintPanel::getSelectedPrintProfileName()
{
    if (!profileDropDown)
        return std::string();
    std::shared_ptr<sui::Widget> item = profileDropDown->GetSelectedItem();
    return item ? item->name : std::string();
}

void MultiPrintPanel::rememberProfileChoice()
{
    if (!designScreen)
        return;
    PrinterManager& printers = designScreen->printerManager;
    const std::string name = getSelectedPrintProfileName();
    if (!name.empty())
        printers.rememberProfile(printers.getSelectedPrinterKey(), name);
}

bool MultiPrintPanel::followPrinterProfile()
{
    if (!designScreen || !profileDropDown || !profileDropDown->popupList)
        return false;
    PrinterManager& printers = designScreen->printerManager;
    const std::string key = printers.getSelectedPrinterKey();
    if (key == profilePrinterKey)
        return false;
    profilePrinterKey = key;
    // The profile last used with this printer comes back with it; a printer without one keeps
    // the current choice (and remembers it from now on).
    const std::string remembered = printers.rememberedProfile(key);
    if (remembered.empty() || remembered == getSelectedPrintProfileName()
        || !profileDropDown->popupList->findWidgetByName(remembered.c_str())) {
        rememberProfileChoice();
        return false;
    }
    profileDropDown->selectItem(remembered.c_str());
    // The bed shown was sliced with another profile: it is sliced again with this one.
    std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(printers.selectedPrintJobId);
    return job && job->state != PSAPrintJob::kPrinting && job->profileName != remembered;
}

void MultiPrintPanel::onPrintProfileDropDownListPtrAction(sui::Event& event)
{
    auto* self = static_cast<MultiPrintPanel*>(event.data);
    self->rememberProfileChoice();
    const std::string name = self->getSelectedPrintProfileName();
    // The settings editor's own drop-down follows once it exists; the store is shared already.
    self->onPrintProfileChanged(name.c_str());
}

void MultiPrintPanel::onPrintProfileChanged(const char*)
{
    if (!designScreen || !getPrintBedLayoutPanel())
        return;
    PrinterManager& printers = designScreen->printerManager;
    std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(printers.selectedPrintJobId);
    if (!job)
        return;
    PSAPrinter printer = printers.getCurrentSelectedPrinter();
    job->xOffset = printer.originX;
    job->yOffset = printer.originY;
    job->buildVolume = BuildVolume::of(printer);
    job->preparedFor = printer.gcodeDefinition();
    const std::string profileName = getSelectedPrintProfileName();
    AdvancedPrintProfile* profile = designScreen->printProfileStore().getAdvancedProfile(profileName);
    if (!profile) {
        // A name the store does not know cannot be sliced: the bed shows the failure.
        SDL_Log("MultiPrintPanel: the print profile \"%s\" is not known", profileName.c_str());
        job->failureText = "unknownPrintProfile";
        job->state = PSAPrintJob::kError;
        return;
    }
    job->settingsText = profile->toString(&printer);
    job->profileName = profileName;
    printers.queReslice(job.get());
    printers.selectedPrintJobId = job->id;
    // The figures and the tool path of the slice before no longer hold: the preview shows the
    // bare bed, without the playback bar, until the new slice comes back.
    showBedEstimates(job.get());
    if (auto* row = dynamic_cast<PrintBedLayoutPanel*>(getPrintBedLayoutPanel()))
        row->ShowGcodeWigetForCurrentSelection();
    if (auto* dialog = dynamic_cast<SlicingBarDialog*>(designScreen->slicingBarDialog.get()))
        dialog->openWithText("slicingModel");
}

void MultiPrintPanel::reloadTexts()
{
    textsLanguage = sui::Engine::languageCode();
    PrintPanel::reloadTexts();
    showChosenBedEstimates();
}

void MultiPrintPanel::showBedEstimates(const PSAPrintJob* job)
{
    const Lang* lang = sui::Engine::language();
    auto caption = [lang](const char* key, const std::string& value) { return lang ? lang->format(key, value) : value; };
    auto set = [](sui::Widget* widget, const std::string& text) {
        if (auto* label = dynamic_cast<sui::TextLabel*>(widget))
            label->setText(text);
    };
    const std::uint32_t state = job ? job->state.load() : 0;
    // Only a sliced bed has estimates: a failed bed, or one still being sliced (again), shows
    // none rather than zeros or the figures of the slice before.
    const bool estimated = job
        && (state == PSAPrintJob::kSliced || state == PSAPrintJob::kReady || state == PSAPrintJob::kPrinting
            || PSAPrintJob::endedOnPrinter(state));
    set(requiredPrintTimeText, caption("vPrintTime", estimated ? printTime(job->printTime) : "\u2013"));
    set(filamentRequiredText, caption("vFilamentRequired", estimated ? filamentFigure(job->filamentVolume, job->filamentStock) : "\u2013"));
    if (!bedFailureText)
        return;
    const bool failed = state == PSAPrintJob::kError;
    std::string why;
    if (failed) {
        const std::string& key = job->failureText.empty() ? std::string("vSlicingFailedText") : job->failureText;
        why = lang ? failureMessage(key, job->failureArgs, lang->getLanguage(), [lang](const std::string& k) { return lang->key(k); },
                                    lengthUnitOf(designScreen))
                   : key;
    }
    set(bedFailureText, why);
    bedFailureText->visibility = failed ? sui::Visible : sui::Collapsed;
    sui::Engine::requestUpdate();
}

// ---- printers ----

MultiPrintPanel::BedGrid MultiPrintPanel::bedGridFor(const PSAPrinter& printer)
{
    if (printer.bedShape == 1)
        return { 0, { 0.0f, 0.0f, 0.0f }, { printer.bedX * 0.5f, printer.bedY * 0.5f, printer.bedZ } };
    return { 1, { printer.originX, printer.originY, 0.0f }, { printer.bedX, printer.bedY, printer.bedZ } };
}

bool MultiPrintPanel::needsReslice(const PSAPrinter& before, const PSAPrinter& after)
{
    return before.bedX != after.bedX || before.bedY != after.bedY || before.bedZ != after.bedZ
        || before.bedShape != after.bedShape || before.myStartGcode != after.myStartGcode
        || before.myEndGcode != after.myEndGcode;
}

void MultiPrintPanel::adoptSelectedPrinter(const std::string& printerKey)
{
    if (!designScreen)
        return;
    PrinterManager& printers = designScreen->printerManager;
    const PSAPrinter before = printers.getPrinter(printers.getSelectedPrinterKey());
    printers.setSelectedPrinterKey(printerKey);
    const PSAPrinter after = printers.getPrinter(printerKey);
    showBedOf(printerKey);
    const bool otherProfile = followPrinterProfile();
    // The bed shown was made for a printer unlike this one (another model, bed or origin, or
    // this printer before an edit), or its slicing was cancelled: it is made again for this one.
    // So a press on the chosen card prepares again what a press on another card would.
    if (otherProfile || shownBedNeedsPreparing() || needsReslice(before, after))
        onPrintProfileChanged(nullptr);
}

bool MultiPrintPanel::shownBedNeedsPreparing() const
{
    if (!designScreen)
        return false;
    PrinterManager& printers = designScreen->printerManager;
    std::shared_ptr<PSAPrintJob> shown = printers.getPrintJob(printers.selectedPrintJobId);
    if (!shown)
        return false;
    const std::uint32_t state = shown->state;
    if (state == PSAPrintJob::kError)
        return shown->cancelled;
    if (PSAPrintJob::slicingUnderWay(state) || shown->wasSentToPrinter() || PSAPrintJob::endedOnPrinter(state))
        return false;
    return !shown->madeFor(printers.getCurrentSelectedPrinter());
}

bool MultiPrintPanel::prepareShownBed()
{
    if (!shownBedNeedsPreparing())
        return false;
    SDL_Log("The bed shown is prepared again for the printer %s",
            designScreen->printerManager.getSelectedPrinterKey().c_str());
    onPrintProfileChanged(nullptr);
    return true;
}

void MultiPrintPanel::showBedOf(const std::string& printerKey)
{
    if (!designScreen)
        return;
    bedPrinterKey = printerKey;
    const BedGrid grid = bedGridFor(designScreen->printerManager.getPrinter(printerKey));
    const CIwFVec3 first(grid.first[0], grid.first[1], grid.first[2]);
    const CIwFVec3 second(grid.second[0], grid.second[1], grid.second[2]);
    if (gcodePreview)
        gcodePreview->newGrid(grid.kind, first, second);
    if (designScreen->canvasWidget)
        designScreen->canvasWidget->newGrid(grid.kind, first, second);
}

void MultiPrintPanel::followSelectedPrinter()
{
    if (!designScreen)
        return;
    const std::string key = designScreen->printerManager.getSelectedPrinterKey();
    if (key != bedPrinterKey)
        showBedOf(key);
    // The beds about to be made, or the bed shown, take the profile from here.
    followPrinterProfile();
}

// ---- views ----

void MultiPrintPanel::determineMode()
{
    if (!designScreen)
        return;
    // The printers' cards are brought up to date as the print side is shown, so that its first
    // frame shows them as they are: left to the panel's timer, their rebuilding laid the window
    // out and drew it whole once more a moment later, while a bed was being sliced.
    if (designScreen->printerManager.listChangeStamp.load() != lastListChangeStamp)
        fullCardRefresh();
    const bool noJobs = !designScreen->printerManager.hasPrintJobs();
    setVisibility(designScreen->canvasWidget, noJobs ? sui::Visible : sui::Collapsed);
    setVisibility(gcodePreview, noJobs ? sui::Collapsed : sui::Visible);
    sui::engine().update();
}

void MultiPrintPanel::showChosenBedEstimates()
{
    std::shared_ptr<PSAPrintJob> job;
    if (designScreen && !designScreen->printerManager.selectedPrintJobId.empty())
        job = designScreen->printerManager.getPrintJob(designScreen->printerManager.selectedPrintJobId);
    showBedEstimates(job.get());
}

void MultiPrintPanel::viewGCODEPreview()
{
    if (!designScreen)
        return;
    fullCardRefresh();
    setVisibility(designScreen->canvasWidget, sui::Collapsed);
    setVisibility(designScreen->orientationCube(), sui::Collapsed);
    setVisibility(designScreen->dynamicToolbar, sui::Collapsed);
    if (gcodePreview) {
        gcodePreview->pauseGCODEpreviewControls();
        gcodePreview->setGCODEpreviewControlsValue(1.0f);
        gcodePreview->visibility = sui::Visible;
    }
    setVisibility(designScreen->printPreviewEditModelButton.get(), sui::Collapsed);
    sui::engine().update();
}

// ---- buttons and dialogs ----

void MultiPrintPanel::onAdvancedPrintSettingsIconPress(sui::Event& event)
{
    if (auto* self = static_cast<MultiPrintPanel*>(event.data); self->designScreen)
        self->designScreen->showAdvancedPrintSettings();
}

void MultiPrintPanel::onAddCustomPrinterButtonPress(sui::Event& event)
{
    if (auto* self = static_cast<MultiPrintPanel*>(event.data); self->designScreen)
        self->designScreen->showAddCustomPrinterDialog();
}

void MultiPrintPanel::onModelNotSlicedDialogOKButtonPress(sui::Event& event)
{
    sui::Screen::getBackStack().goBack();
    event.level = 102;
}

void MultiPrintPanel::onSlicingFailedDialogOKButtonPress(sui::Event& event)
{
    auto* self = static_cast<MultiPrintPanel*>(event.data);
    sui::Screen::getBackStack().goBack();
    event.level = 102;
    if (self->designScreen)
        self->designScreen->setSceneMode();
}

void MultiPrintPanel::onStoppedPrintingDialogOKButtonPress(sui::Event& event)
{
    sui::Screen::getBackStack().goBack();
    event.level = 102;
}

void MultiPrintPanel::onPrinterDisconnectedDialogOKButtonPress(sui::Event& event)
{
    sui::Screen::getBackStack().goBack();
    event.level = 102;
}

// ---- beds ----

void MultiPrintPanel::disableStandby()
{
    SDL_DisableScreenSaver();
}

void MultiPrintPanel::enableStandby()
{
    SDL_EnableScreenSaver();
}

void MultiPrintPanel::setCurrentPrintingBeds(const std::vector<unsigned int>& beds)
{
    if (!beds.empty())
        currentPrintingBed = beds.front();
}

bool MultiPrintPanel::currentPrintingBedIsPrintBedToRender() const
{
    SRscene* scene = designScreen && designScreen->canvasWidget ? designScreen->canvasWidget->currentScene() : nullptr;
    return scene && static_cast<int64_t>(currentPrintingBed) == static_cast<int64_t>(scene->printBed);
}

sui::Widget* MultiPrintPanel::getPrintBedLayoutPanel() const
{
    if (!designScreen)
        return nullptr;
    return childOf(designScreen->printBedLayoutPanelPagesContainer, "printBedLayoutPanel").get();
}
