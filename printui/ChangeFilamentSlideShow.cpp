#include "printui/ChangeFilamentSlideShow.h"

#include <SDL_log.h>

#include "app/DesignScreen.h"
#include "panels/PressRelease.h"
#include "printui/GuideGcode.h"
#include "sui/PagesContainer.h"
#include "sui/TextLabel.h"
#include "panels/ModalPanel.h"

namespace {

ChangeFilamentSlideShow* guideOf(sui::Event& event) { return static_cast<ChangeFilamentSlideShow*>(event.data); }

// A handler that acts on a completed click of its button only.
ChangeFilamentSlideShow* clicked(sui::Event& event)
{
    return panels::completesPress(event) ? guideOf(event) : nullptr;
}

void setVisibility(const std::shared_ptr<sui::Widget>& widget, int visibility)
{
    if (widget)
        widget->visibility = visibility;
}

}  // namespace

ChangeFilamentSlideShow::~ChangeFilamentSlideShow()
{
    // Only the check: the pages may already be gone with the main screen's widget map.
    check.stop();
}

void ChangeFilamentSlideShow::init(DesignScreen* screen)
{
    // Over the main window, with the frame its description holds.
    designScreen = screen;
    if (!screen)
        return;
    setParentScreen(screen);
    SWindow::init();
    showTitleInCaption();

    // The guide's pages.
    sui::WidgetsMap& map = screen->widgets;
    pages = map.findWidget<sui::PagesContainer>("changeFilamentPages");

    // Back and Next walk the pages on a click.
    backButton = map["changeFilamentBackButton"];
    nextButton = map["changeFilamentNextButton"];
    if (backButton)
        backButton->addListener(sui::EventCode::Click, &ChangeFilamentSlideShow::onBackButtonClick, this);
    if (nextButton)
        nextButton->addListener(sui::EventCode::Click, &ChangeFilamentSlideShow::onNextButtonClick, this);

    // The pages and the buttons on them; the page buttons act on the release.
    auto wire = [this](const std::shared_ptr<sui::Widget>& button, void (*handler)(sui::Event&)) {
        if (button)
            button->addListener(sui::EventCode::Release, handler, this);
    };
    navigationDialog = map["changeFilamentNavigationDialog"];
    navigationUnloadFilamentButton = map["changeFilamentNavigationDialogUnloadFilamentButton"];
    navigationLoadFilamentButton = map["changeFilamentNavigationDialogLoadFilamentButton"];
    navigationManualPrinterControlsButton = map["changeFilamentNavigationDialogManualPrinterControlsButton"];
    wire(navigationUnloadFilamentButton, &ChangeFilamentSlideShow::onChangeFilamentNavigationDialogUnloadFilamentButtonPress);
    wire(navigationLoadFilamentButton, &ChangeFilamentSlideShow::onChangeFilamentNavigationDialogLoadFilamentButtonPress);
    wire(navigationManualPrinterControlsButton,
         &ChangeFilamentSlideShow::onChangeFilamentNavigationDialogManualPrinterControlsButtonPress);
    removeFilamentDialog = map["changeFilamentRemoveFilamentDialog"];
    removeFilamentUnloadButton = map["changeFilamentRemoveFilamentDialogUnloadButton"];
    wire(removeFilamentUnloadButton, &ChangeFilamentSlideShow::onChangeFilamentRemoveFilamentDialogUnloadButtonPress);
    removingFilamentDialog = map["changeFilamentRemovingFilamentDialog"];
    placeSpoolDialog = map["changeFilamentPlaceSpoolDialog"];
    threadFilamentDialog = map["changeFilamentThreadFilamentDialog"];
    insertTubeDialog = map["changeFilamentInsertTubeDialog"];
    loadFilamentDialog = map["changeFilamentLoadFilamentDialog"];
    loadFilamentLoadButton = map["changeFilamentLoadFilamentDialogLoadButton"];
    wire(loadFilamentLoadButton, &ChangeFilamentSlideShow::onChangeFilamentLoadFilamentDialogLoadButtonPress);
    loadingFilamentDialog = map["changeFilamentLoadingFilamentDialog"];
    loadedDialog = map["changeFilamentLoadedDialog"];
    loadAgainButton = map["changeFilamentLoadedDialogLoadAgainButton"];
    loadedDoneButton = map["changeFilamentLoadedDialogDoneButton"];
    unloadCancelButton = map["changeFilamentRemovingFilamentDialogCancelButton"];
    loadCancelButton = map["changeFilamentLoadingFilamentDialogCancelButton"];
    wire(loadAgainButton, &ChangeFilamentSlideShow::onLoadedDialogLoadAgainButtonPress);
    wire(loadedDoneButton, &ChangeFilamentSlideShow::onLoadedDialogDoneButtonPress);
    wire(unloadCancelButton, &ChangeFilamentSlideShow::onProgressCancelButtonPress);
    wire(loadCancelButton, &ChangeFilamentSlideShow::onProgressCancelButtonPress);
    connectDialog = map["changeFilamentConnectTarnivelleKOVODialog"];

    // Closing the window stops the wait; the checks report here on the main thread.
    addListener(sui::EventCode::WindowClose, &ChangeFilamentSlideShow::onWindowClose, this);
    addListener(sui::EventCode::Timer, &ChangeFilamentSlideShow::onPrinterFinished, this);

    // The pages in the order Back and Next walk them.
    if (!pages) {
        SDL_Log("ChangeFilamentSlideShow: \"changeFilamentPages\" is missing or not a pages container");
        return;
    }
    for (const auto& page : { navigationDialog, connectDialog, removeFilamentDialog, removingFilamentDialog, placeSpoolDialog,
                              threadFilamentDialog, insertTubeDialog, loadFilamentDialog, loadingFilamentDialog, loadedDialog })
        if (page)
            pages->addChild(page);
}

void ChangeFilamentSlideShow::start(std::string key)
{
    // Show the window, then open on the guide's first page for a printer the agent drives, or on the
    // connect page for any other.
    open();
    show();
    ModalPanel::dimBehind(dimming, designScreen, *this, "filamentGuideDimming");
    printerKey = std::move(key);
    PSAPrinter printer = designScreen ? designScreen->printerManager.getPrinter(printerKey) : PSAPrinter();
    startSlideShow(printer.availability == PSAPrinter::kAgentPrinter);
}

void ChangeFilamentSlideShow::showPage(const std::shared_ptr<sui::Widget>& page)
{
    if (pages && page)
        pages->changeCurrentPage(page.get());
    invalidate();
}

bool ChangeFilamentSlideShow::isCurrent(const std::shared_ptr<sui::Widget>& page) const
{
    return pages && page && pages->currentPage == page;
}

void ChangeFilamentSlideShow::startSlideShow(bool usable)
{
    returnPage = navigationDialog;
    showPage(usable ? navigationDialog : connectDialog);
    updateButtons();
}

void ChangeFilamentSlideShow::startUnloadFilamentSlideShow()
{
    showFirstPage = removeFilamentDialog;
    showLastPage = removeFilamentDialog;
    showPage(removeFilamentDialog);
    updateButtons();
}

void ChangeFilamentSlideShow::startLoadFilamentSlideShow()
{
    showFirstPage = placeSpoolDialog;
    showLastPage = loadFilamentDialog;
    showPage(placeSpoolDialog);
    updateButtons();
}

void ChangeFilamentSlideShow::updateButtons()
{
    // The task choice, the progress pages and the end page carry their own buttons.
    const bool onNavigation = isCurrent(navigationDialog) || isCurrent(loadedDialog);
    const bool waiting = isCurrent(removingFilamentDialog) || isCurrent(loadingFilamentDialog);
    setVisibility(backButton, onNavigation || waiting ? sui::Hidden : sui::Visible);
    const bool lastOrConnect = isCurrent(connectDialog) || isCurrent(showLastPage);
    setVisibility(nextButton, onNavigation || waiting || lastOrConnect ? sui::Collapsed : sui::Visible);
    setVisibility(navigationManualPrinterControlsButton, isCurrent(navigationDialog) ? sui::Visible : sui::Collapsed);
    setVisibility(loadFilamentLoadButton, isCurrent(loadFilamentDialog) ? sui::Visible : sui::Collapsed);
    setVisibility(removeFilamentUnloadButton, isCurrent(removeFilamentDialog) ? sui::Visible : sui::Collapsed);
    invalidate();
}

void ChangeFilamentSlideShow::sendSequence(const char* gcodeFile, const std::shared_ptr<sui::Widget>& progressPage,
                                           Waiting next)
{
    // Only a printer the agent drives gets the G-code.
    PrinterManager& manager = designScreen->printerManager;
    PSAPrinter printer = manager.getPrinter(printerKey);
    if (printer.availability == PSAPrinter::kAgentPrinter) {
        // The progress page waits for the printer; a file that cannot be read keeps the page.
        std::string text;
        if (guidegcode::load(gcodeFile, text)) {
            manager.sendPrintJob(printer, text, next == Waiting::Unload ? kUnloadWork : kLoadWork);
            showPage(progressPage);
            waiting = next;
            // The check waits for this send: a "ready" from before the printer took it is not its end.
            timerId = check.start(manager, printerKey, this, false, manager.lastGcodeSend(printerKey));
        }
    } else {
        // Any other printer: the connect page, with the way back to the page shown.
        returnPage = pages ? pages->currentPage : nullptr;
        showPage(connectDialog);
    }
    // The buttons follow the page shown.
    updateButtons();
}

void ChangeFilamentSlideShow::onBackButtonClick(sui::Event& event)
{
    auto* guide = guideOf(event);
    if (!guide || !guide->pages)
        return;
    event.level = 102;
    const std::shared_ptr<sui::Widget> current = guide->pages->currentPage;
    if (current && current == guide->showFirstPage)
        guide->showPage(guide->navigationDialog);
    else if (current && current == guide->connectDialog)
        guide->showPage(guide->returnPage);
    else if (const auto& before = guide->pages->childBefore(current.get()))
        guide->pages->changeCurrentPage(before.get());
    guide->updateButtons();
}

void ChangeFilamentSlideShow::onNextButtonClick(sui::Event& event)
{
    auto* guide = guideOf(event);
    if (!guide || !guide->pages)
        return;
    event.level = 102;
    if (const auto& after = guide->pages->childAfter(guide->pages->currentPage.get()))
        guide->pages->changeCurrentPage(after.get());
    guide->updateButtons();
}

void ChangeFilamentSlideShow::onChangeFilamentNavigationDialogUnloadFilamentButtonPress(sui::Event& event)
{
    if (auto* guide = clicked(event))
        guide->startUnloadFilamentSlideShow();
}

void ChangeFilamentSlideShow::onChangeFilamentNavigationDialogLoadFilamentButtonPress(sui::Event& event)
{
    if (auto* guide = clicked(event))
        guide->startLoadFilamentSlideShow();
}

void ChangeFilamentSlideShow::onChangeFilamentNavigationDialogManualPrinterControlsButtonPress(sui::Event& event)
{
    if (auto* guide = clicked(event); guide && guide->designScreen)
        guide->designScreen->showManualPrinterControls(guide->printerKey, guide);
}

void ChangeFilamentSlideShow::onChangeFilamentRemoveFilamentDialogUnloadButtonPress(sui::Event& event)
{
    if (auto* guide = clicked(event))
        guide->sendSequence(kUnloadGcode, guide->removingFilamentDialog, Waiting::Unload);
}

void ChangeFilamentSlideShow::onChangeFilamentLoadFilamentDialogLoadButtonPress(sui::Event& event)
{
    if (auto* guide = clicked(event))
        guide->sendSequence(kLoadGcode, guide->loadingFilamentDialog, Waiting::Load);
}

void ChangeFilamentSlideShow::onPrinterFinished(sui::Event& event)
{
    auto* guide = guideOf(event);
    auto* finished = dynamic_cast<PrinterFinishedEvent*>(&event);
    if (!guide || !finished || finished->generation != guide->check.generation())
        return;
    const Waiting was = guide->waiting;
    guide->waiting = Waiting::None;
    guide->timerId = 0;
    if (!finished->sent) {
        // The agent did not take the G-code: nothing ran, so the guide goes back to the page
        // whose button sent it, for the user to try again.
        guide->showPage(was == Waiting::Unload ? guide->removeFilamentDialog : guide->loadFilamentDialog);
        guide->updateButtons();
        return;
    }
    if (finished->stopped) {
        // Stopped from elsewhere (the printer's card): as the guide's own Cancel.
        guide->sequenceStopped(was);
    } else if (was == Waiting::Unload) {
        // The unloaded printer is ready for the new filament.
        guide->startLoadFilamentSlideShow();
    } else if (was == Waiting::Load) {
        // Loaded: the end page says so and offers to load again; the nozzle heated by the load
        // G-code cools. The heater-off is the load's last step: the printer's card goes on naming
        // the load, with its Stop, until the printer stands idle, instead of a print it never ran.
        guide->returnPage = guide->navigationDialog;
        guide->showPage(guide->loadedDialog);
        guide->updateButtons();
        guide->designScreen->printerManager.sendPrintJob(finished->printer, std::string("M104 S0"), kLoadWork);
    }
}

void ChangeFilamentSlideShow::onProgressCancelButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide || guide->waiting == Waiting::None)
        return;
    // The wait ends here: the printer stops the unload or load, its nozzle cools, and the guide
    // goes back to the page whose button started it.
    const Waiting was = guide->waiting;
    guide->destroy();
    PrinterManager& manager = guide->designScreen->printerManager;
    manager.stopPrinter(manager.getPrinter(guide->printerKey));
    guide->sequenceStopped(was);
}

void ChangeFilamentSlideShow::sequenceStopped(Waiting was)
{
    PrinterManager& manager = designScreen->printerManager;
    manager.sendPrintJob(manager.getPrinter(printerKey), std::string("M104 S0"));
    if (was == Waiting::Unload) {
        startUnloadFilamentSlideShow();
    } else {
        showFirstPage = placeSpoolDialog;
        showLastPage = loadFilamentDialog;
        showPage(loadFilamentDialog);
        updateButtons();
    }
}

void ChangeFilamentSlideShow::onLoadedDialogLoadAgainButtonPress(sui::Event& event)
{
    if (auto* guide = clicked(event))
        guide->sendSequence(kLoadGcode, guide->loadingFilamentDialog, Waiting::Load);
}

void ChangeFilamentSlideShow::onLoadedDialogDoneButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide)
        return;
    // Done: the guide closes as its close box closes it, ready to start on its task choice.
    guide->destroy();
    guide->close();
}

void ChangeFilamentSlideShow::onWindowClose(sui::Event& event)
{
    auto* guide = guideOf(event);
    if (!guide)
        return;
    guide->showPage(guide->navigationDialog);
    guide->destroy();
}

void ChangeFilamentSlideShow::destroy()
{
    if (pages && navigationDialog)
        pages->changeCurrentPage(navigationDialog.get());
    if (timerId != 0)
        check.stop();
    timerId = 0;
    waiting = Waiting::None;
}

void ChangeFilamentSlideShow::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<ChangeFilamentSlideShow*>(target);
    if (!t || t == this)
        return;
    SWindow::_copyTo(t);
    t->timerId = 0;  // the check watches for this guide only
    t->designScreen = designScreen;
    t->printerKey = printerKey;
    t->navigationDialog = navigationDialog;
    t->navigationUnloadFilamentButton = navigationUnloadFilamentButton;
    t->navigationLoadFilamentButton = navigationLoadFilamentButton;
    t->navigationManualPrinterControlsButton = navigationManualPrinterControlsButton;
    t->removeFilamentDialog = removeFilamentDialog;
    t->removeFilamentUnloadButton = removeFilamentUnloadButton;
    t->removingFilamentDialog = removingFilamentDialog;
    t->placeSpoolDialog = placeSpoolDialog;
    t->threadFilamentDialog = threadFilamentDialog;
    t->insertTubeDialog = insertTubeDialog;
    t->loadFilamentDialog = loadFilamentDialog;
    t->loadFilamentLoadButton = loadFilamentLoadButton;
    t->loadingFilamentDialog = loadingFilamentDialog;
    t->loadedDialog = loadedDialog;
    t->loadAgainButton = loadAgainButton;
    t->loadedDoneButton = loadedDoneButton;
    t->unloadCancelButton = unloadCancelButton;
    t->loadCancelButton = loadCancelButton;
    t->connectDialog = connectDialog;
    t->pages = pages;
    t->returnPage = returnPage;
    t->showFirstPage = showFirstPage;
    t->showLastPage = showLastPage;
    t->backButton = backButton;
    t->nextButton = nextButton;
}

std::shared_ptr<sui::Widget> ChangeFilamentSlideShow::_clone() const
{
    auto copy = std::make_shared<ChangeFilamentSlideShow>();
    _copyTo(copy.get());
    return copy;
}
