/*
 * Leads the user through adjusting a print bed at three points: print a test, take an easy, normal
 * or hard answer for each point, say which way to turn its screw, and test again. init collects
 * the pages and registers the handlers, and has to run before start, which picks the first page by
 * whether the printer is usable. Test buttons go through sendTest, which shows a progress page and
 * restarts the printer check; the check's event arrives in onPrinterFinished, which moves on to
 * the remembered page. Each point's answer is held in two lists that mirrorAnswer keeps equal and
 * applyAnswer turns into buttons and texts.
 */
#include "printui/CalibrationSlideShow.h"

#include <SDL_log.h>

#include <cstring>

#include "app/DesignScreen.h"
#include "panels/PressRelease.h"
#include "printui/GuideGcode.h"
#include "sui/BackStack.h"
#include "sui/Engine.h"
#include "sui/PagesContainer.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "panels/ModalPanel.h"

namespace {

// The cast is unchecked, so each listener that uses these handlers must be registered with the
// guide itself as its data, as init does.
CalibrationSlideShow* guideOf(sui::Event& event) { return static_cast<CalibrationSlideShow*>(event.data); }

// A button handler that acts on a completed click only.
CalibrationSlideShow* clicked(sui::Event& event)
{
    // A null result tells the handler to return without touching the guide or the event.
    return panels::completesPress(event) ? guideOf(event) : nullptr;
}

void setVisibility(const std::shared_ptr<sui::Widget>& widget, int visibility)
{
    if (widget)
        widget->visibility = visibility;
}

std::string answerOf(const sui::SelectionList* list)
{
    // A missing list and a list with nothing selected both give an empty string, which the callers
    // read as "not answered". The null check is needed because a std::string cannot be built from
    // a null pointer.
    const char* name = list ? list->getSelectItemName() : nullptr;
    return name ? name : "";
}

}  // namespace

CalibrationSlideShow::~CalibrationSlideShow()
{
    // Stops a check that is still running, since it was started with this object as the receiver
    // of its events.
    destroy();
}

void CalibrationSlideShow::init(DesignScreen* screen)
{
    // The guide opens over the main screen.
    designScreen = screen;
    // Without a screen there is no widget map, so nothing is looked up and no listener is added.
    // start needs the screen and must not be called in that state.
    if (!screen)
        return;
    setParentScreen(screen);

    // The window around the pages container.
    sui::WidgetsMap& map = screen->widgets;
    std::shared_ptr<sui::Widget> body = map["calibrationDialog"];
    SWindow::init(map, body);
    // The window's body doubles as the pages container. If it is something else, pages stays null
    // and showPage changes no page, but the lookups below still run.
    pages = dynamic_cast<sui::PagesContainer*>(body.get());
    if (!pages)
        SDL_Log("CalibrationSlideShow: \"calibrationDialog\" is missing or not a pages container");

    // The pages in their order, with their buttons.
    auto page = [&](const char* name) {
        // The lookup also adds the page to the container, so the order of these calls is the order
        // of the pages. A missing widget is returned empty and not added.
        std::shared_ptr<sui::Widget> found = map[name];
        if (pages && found)
            pages->addChild(found);
        return found;
    };
    connectDialog = page("calibrationConnectTarnivelleKOVODialog");
    connectNextButton = map["calibrationConnectTarnivelleKOVODialogNextButton"];
    startDialog = page("startCalibrationDialog");
    startButton = map["startCalibrationDialogStartCalibrationButton"];
    troubleshootDialog = page("troubleshootCalibrationDialog");
    troubleshootButtonsContainer = map["troubleshootCalibrationDialogButtonsContainer"];
    troubleshootBackButton = map["troubleshootCalibrationDialogBackButton"];
    troubleshootTestAgainButton = map["troubleshootCalibrationDialogTestAgainButton"];
    troubleshootNextButton = map["troubleshootCalibrationDialogNextButton"];
    troubleshootFinishButton = map["troubleshootCalibrationDialogFinishButton"];
    frontLeft.page = page("adjustFrontLeftDialog");
    frontLeft.testAgainButton = map["adjustFrontLeftDialogTestAgainButton"];
    frontLeft.nextButton = map["adjustFrontLeftDialogNextButton"];
    frontRight.page = page("adjustFrontRightDialog");
    frontRight.testAgainButton = map["adjustFrontRightDialogTestAgainButton"];
    frontRight.nextButton = map["adjustFrontRightDialogNextButton"];
    back.page = page("adjustBackDialog");
    back.testAgainButton = map["adjustBackDialogTestAgainButton"];
    back.nextButton = map["adjustBackDialogNextButton"];
    completeDialog = page("calibrationCompleteDialog");
    completeRetestButton = map["calibrationCompleteDialogRetestButton"];
    completeNextButton = map["calibrationCompleteDialogNextButton"];
    // These two dialogs are taken straight from the map and not through page(), so they do not
    // become pages of the guide; the "please select" one is shown over it through the back stack.
    pleaseSelectDialog = map["pleaseSelectFromTheOptionsDialog"];
    pleaseSelectOKButton = map["pleaseSelectFromTheOptionsDialogOKButton"];
    printerDisconnectedDialog = map["calibrationPrinterDisconnectedDialog"];
    printerDisconnectedOKButton = map["calibrationPrinterDisconnectedDialogOKButton"];
    // The test's progress page follows the guide's seven pages.
    testPrintingDialog = page("calibrationTestPrintingDialog");
    testCancelButton = map["calibrationTestPrintingDialogCancelButton"];
    testCancelledNote = map["startCalibrationDialogCancelledText"];

    // The lists and texts of the three points.
    auto lists = [&map](Point& point, const char* question, const char* prefix) {
        // The names are built from the page's prefix: "adjustBackDialog" gives
        // "adjustBackDialogSelectionList", "adjustBackDialogTurnText" and
        // "adjustBackDialogUseAllenKeyText". The question list sits on the troubleshooting page,
        // so its name is passed whole.
        const std::string p(prefix);
        point.question = map.findWidget<sui::SelectionList>(question);
        point.list = map.findWidget<sui::SelectionList>((p + "SelectionList").c_str());
        point.turnText = map.findWidget<sui::TextLabel>((p + "TurnText").c_str());
        point.allenKeyText = map.findWidget<sui::TextLabel>((p + "UseAllenKeyText").c_str());
    };
    lists(frontLeft, "troubleshootCalibrationDialogLeftSelectionList", "adjustFrontLeftDialog");
    lists(frontRight, "troubleshootCalibrationDialogRightSelectionList", "adjustFrontRightDialog");
    lists(back, "troubleshootCalibrationDialogBackSelectionList", "adjustBackDialog");

    // Buttons act on the release, lists on their action, the window on its close.
    auto release = [this](const std::shared_ptr<sui::Widget>& button, void (*handler)(sui::Event&)) {
        // A button missing from the layout is skipped, so the rest of the guide keeps its
        // handlers.
        if (button)
            button->addListener(sui::EventCode::Release, handler, this);
    };
    auto action = [this](sui::SelectionList* list, void (*handler)(sui::Event&)) {
        if (list)
            list->addListener(sui::EventCode::Action, handler, this);
    };
    using C = CalibrationSlideShow;
    release(connectNextButton, &C::onCalibrationConnectTarnivelleKOVODialogNextButtonPress);
    release(startButton, &C::onStartCalibrationDialogStartCalibrationButtonPress);
    release(troubleshootBackButton, &C::onTroubleshootCalibrationDialogBackButtonPress);
    release(troubleshootTestAgainButton, &C::onTroubleshootCalibrationDialogTestAgainButtonPress);
    release(troubleshootNextButton, &C::onTroubleshootCalibrationDialogNextButtonPress);
    release(troubleshootFinishButton, &C::onTroubleshootCalibrationDialogFinishButtonPress);
    action(frontLeft.question, &C::onTroubleshootCalibrationDialogLeftSelectionListAction);
    action(frontRight.question, &C::onTroubleshootCalibrationDialogRightSelectionListAction);
    action(back.question, &C::onTroubleshootCalibrationDialogBackSelectionListAction);
    action(frontLeft.list, &C::onAdjustFrontLeftDialogSelectionListAction);
    release(frontLeft.testAgainButton, &C::onAdjustFrontLeftDialogTestAgainButtonPress);
    release(frontLeft.nextButton, &C::onAdjustFrontLeftDialogNextButtonPress);
    action(frontRight.list, &C::onAdjustFrontRightDialogSelectionListAction);
    release(frontRight.testAgainButton, &C::onAdjustFrontRightDialogTestAgainButtonPress);
    release(frontRight.nextButton, &C::onAdjustFrontRightDialogNextButtonPress);
    action(back.list, &C::onAdjustBackDialogSelectionListAction);
    release(back.testAgainButton, &C::onAdjustBackDialogTestAgainButtonPress);
    release(back.nextButton, &C::onAdjustBackDialogNextButtonPress);
    release(completeRetestButton, &C::onCalibrationCompleteDialogRetestButtonPress);
    release(completeNextButton, &C::onCalibrationCompleteDialogNextButtonPress);
    release(pleaseSelectOKButton, &C::onPleaseSelectFromTheOptionsDialogOKButtonPress);
    release(printerDisconnectedOKButton, &C::onCalibrationPrinterDisconnectedDialogOKButtonPress);
    release(testCancelButton, &C::onTestPrintingCancelButtonPress);
    addListener(sui::EventCode::WindowClose, &C::onWindowClose, this);
    // The printer check reports through the timer event, so the handler has to sort its own
    // reports out from other timer events.
    addListener(sui::EventCode::Timer, &C::onPrinterFinished, this);
}

void CalibrationSlideShow::start(std::string key)
{
    // The printer to calibrate, as the registry knows it; Back returns to the first page.
    printerKey = std::move(key);
    PrinterManager& manager = designScreen->printerManager;
    // An unknown key gives a default printer instead of a lookup, and its availability then
    // decides the branch below like that of a known one.
    PSAPrinter printer = manager.hasPrinter(printerKey) ? manager.getPrinter(printerKey) : PSAPrinter();
    // Set before the branch, so that Next on the connect page leads to the start page when the
    // guide opens without a usable printer.
    returnPage = startDialog;

    // A usable printer starts clean, and its test prints are watched for their end.
    if (printer.availability == PSAPrinter::kAgentPrinter) {
        // The order matters: the send number is read after the clearing and remembered as already
        // cleared. A report that carries this same number then does not clear the printer a second
        // time.
        manager.clearPrinter(printer);
        clearedSend = manager.lastGcodeSend(printerKey);
        showPage(startDialog);
        timerId = check.start(manager, printerKey, this, true, clearedSend);
    } else {
        // No check is started here; the first one begins when a test is sent to a usable printer.
        showPage(connectDialog);
    }

    // Show the window under its title.
    setWindowTitleKey("calibration");
    if (caption)
        caption->setTextKey("calibration");
    autoSize();
    open();
    ModalPanel::dimBehind(dimming, designScreen, *this, "calibrationDimming");
    invalidate();
}

void CalibrationSlideShow::destroy()
{
    // A timerId of 0 means no check is running. Resetting it below makes repeated calls harmless,
    // which matters because the window's close, the last page's Next button and the destructor all
    // come here.
    if (timerId != 0)
        check.stop();
    timerId = 0;
}

void CalibrationSlideShow::showPage(const std::shared_ptr<sui::Widget>& page)
{
    // The note of a cancelled test belongs to the moment of the Cancel only.
    setVisibility(testCancelledNote, sui::Collapsed);
    // A null page leaves the current one standing, so callers can pass a page that the layout does
    // not have.
    if (pages && page)
        pages->changeCurrentPage(page.get());
    invalidate();
}

// Sends a test print and shows the progress page. The callback holds the caller's own page and
// button changes and runs only once the printer is usable and the file is loaded, so a failed
// attempt hides no button. Returns whether the test was handed to the printer manager.
bool CalibrationSlideShow::sendTest(const char* gcodeFile, const std::function<void()>& changes)
{
    // Without a usable printer the user is asked to connect one first.
    PrinterManager& manager = designScreen->printerManager;
    // The printer is looked up again for each test, as it may have gone away or become usable
    // since the guide was opened.
    PSAPrinter printer = manager.hasPrinter(printerKey) ? manager.getPrinter(printerKey) : PSAPrinter();
    if (printer.availability != PSAPrinter::kAgentPrinter) {
        // Remembers the page the user came from. Next on the connect page returns there without
        // sending the test, so the user presses the test button again and the printer is checked
        // anew.
        returnPage = pages ? pages->currentPage : nullptr;
        showPage(connectDialog);
        return false;
    }
    // A test file that cannot be read leaves the page as it is.
    std::string text;
    if (!guidegcode::load(gcodeFile, text))
        return false;
    // Has to be read before the callback, which may change the page. From the start page, this is
    // the start page and the page after the callback is the troubleshooting one; from an adjust
    // page both are the same, as the callback only hides a button.
    const std::shared_ptr<sui::Widget> asked = pages ? pages->currentPage : nullptr;
    changes();
    manager.sendPrintJob(printer, text, kTestWork);
    // The progress page stands until the printer has printed the test; then the page the
    // handler chose follows.
    if (testPrintingDialog) {
        // Both pages are stored before the progress page replaces the current one: the first is
        // for a cancelled test, the second for a printed one. Without a progress page the page
        // chosen by the callback simply stays.
        beforeTestPage = asked;
        afterTestPage = pages ? pages->currentPage : nullptr;
        showPage(testPrintingDialog);
    }
    // The check now waits for this test: a "ready" the printer gave before it took the test is
    // not its end.
    timerId = check.start(manager, printerKey, this, true, manager.lastGcodeSend(printerKey));
    return true;
}

// Shows what a point's answer calls for. "easy" and "hard" offer another test in place of Next,
// while "normal" offers Next. With buttonsOnly the texts are left as they were when the answer was
// chosen.
void CalibrationSlideShow::applyAnswer(Point& point, bool buttonsOnly)
{
    // The question list is the one that counts, even when the user changed the list on the adjust
    // page; mirrorAnswer copies the choice across before calling this.
    const std::string answer = answerOf(point.question);
    const bool adjust = answer == "easy" || answer == "hard";
    // No answer, or a name other than these three, leaves buttons and texts untouched.
    if (!adjust && answer != "normal")
        return;
    // The two buttons exclude each other. Collapsed also differs on purpose from the Hidden that a
    // running test sets: onPrinterFinished brings back Hidden widgets only.
    setVisibility(point.testAgainButton, adjust ? sui::Visible : sui::Collapsed);
    setVisibility(point.nextButton, adjust ? sui::Collapsed : sui::Visible);
    if (!buttonsOnly) {
        // Too easy a skirt means the nozzle sits too high: the screw turns the bed up.
        const char* turn = answer == "easy" ? "turnAntiClockwiseThirty"
            : answer == "hard"               ? "turnClockwiseThirty"
                                             : "perfectNoAdjustmentNeeded";
        if (point.turnText)
            point.turnText->setTextKey(turn);
        if (point.allenKeyText)
            point.allenKeyText->visibility = adjust ? sui::Visible : sui::Hidden;
    }
    invalidate();
    // The engine is asked for an update only when it is running, so the answer can also be applied
    // without one.
    if (sui::Engine::running())
        sui::engine().update();
}

void CalibrationSlideShow::mirrorAnswer(Point& point, sui::SelectionList* changed)
{
    // Picks the list the user did not touch: a change to the question goes to the adjust page's
    // list, and the other way round.
    sui::SelectionList* other = changed == point.question ? point.list : point.question;
    const std::string answer = answerOf(changed);
    // An empty answer is not copied, so clearing one list does not select a nameless item in the
    // other.
    if (other && !answer.empty())
        other->selectItem(answer.c_str(), false);
    applyAnswer(point, false);
}

// These three refresh the buttons and both texts of one point from its current answer.
void CalibrationSlideShow::updateButtonsAndTextOnFrontLeftDialog() { applyAnswer(frontLeft, false); }
void CalibrationSlideShow::updateButtonsAndTextOnFrontRightDialog() { applyAnswer(frontRight, false); }
void CalibrationSlideShow::updateButtonsAndTextOnBackDialog() { applyAnswer(back, false); }

void CalibrationSlideShow::onCalibrationConnectTarnivelleKOVODialogNextButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide)
        return;
    // Goes to the start page after opening without a printer, or to the page whose test could not
    // be sent. The printer is not checked here but at the next test.
    guide->showPage(guide->returnPage);
    event.level = 102;
}

void CalibrationSlideShow::onStartCalibrationDialogStartCalibrationButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide)
        return;
    // The callback runs inside sendTest, before this handler returns, so it may hold the event by
    // reference. It must not be stored for later.
    guide->sendTest(kFastTestGcode, [guide, &event] {
        sui::Screen::getBackStack().goBack();
        event.level = 102;
        // Hides the troubleshooting buttons until the test has ended, so the user cannot go on
        // before there is a print to judge; onPrinterFinished shows them again.
        setVisibility(guide->troubleshootButtonsContainer, sui::Hidden);
        guide->showPage(guide->troubleshootDialog);
    });
}

void CalibrationSlideShow::onTroubleshootCalibrationDialogBackButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide)
        return;
    event.level = 102;
    guide->showPage(guide->startDialog);
}

void CalibrationSlideShow::onTroubleshootCalibrationDialogTestAgainButtonPress(sui::Event& event)
{
    // Sends the same test as the start page. The click is checked there, so it is not checked here
    // as well.
    onStartCalibrationDialogStartCalibrationButtonPress(event);
}

void CalibrationSlideShow::onTroubleshootCalibrationDialogNextButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide)
        return;
    // All three questions must have an answer; a list missing from the layout counts as
    // unanswered.
    const bool answered = !answerOf(guide->frontLeft.question).empty() && !answerOf(guide->frontRight.question).empty()
        && !answerOf(guide->back.question).empty();
    if (!answered) {
        // Every point needs an answer before the guide can say how to adjust it.
        if (guide->pleaseSelectDialog)
            sui::Screen::getBackStack().showDialog(guide->pleaseSelectDialog, true);
        // The page stays and the event's level is not raised; the user answers the rest and
        // presses Next again.
        return;
    }
    sui::Screen::getBackStack().goBack();
    event.level = 102;
    // Brings the buttons in line with the answer before the page appears. The texts need no
    // change, as mirrorAnswer set them when the answer was chosen.
    guide->applyAnswer(guide->frontLeft, true);
    guide->showPage(guide->frontLeft.page);
}

void CalibrationSlideShow::onTroubleshootCalibrationDialogFinishButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide)
        return;
    event.level = 102;
    guide->showPage(guide->completeDialog);
}

void CalibrationSlideShow::onTroubleshootCalibrationDialogLeftSelectionListAction(sui::Event& event)
{
    // The six list handlers differ only in the point and in which of its two lists they name as
    // changed. Naming the wrong one would copy the old answer over the new.
    if (auto* guide = guideOf(event))
        guide->mirrorAnswer(guide->frontLeft, guide->frontLeft.question);
}

void CalibrationSlideShow::onTroubleshootCalibrationDialogRightSelectionListAction(sui::Event& event)
{
    if (auto* guide = guideOf(event))
        guide->mirrorAnswer(guide->frontRight, guide->frontRight.question);
}

void CalibrationSlideShow::onTroubleshootCalibrationDialogBackSelectionListAction(sui::Event& event)
{
    if (auto* guide = guideOf(event))
        guide->mirrorAnswer(guide->back, guide->back.question);
}

void CalibrationSlideShow::onAdjustFrontLeftDialogSelectionListAction(sui::Event& event)
{
    // Here the adjust page's own list was changed, so its answer is written back to the question
    // that the rest of the guide reads.
    if (auto* guide = guideOf(event))
        guide->mirrorAnswer(guide->frontLeft, guide->frontLeft.list);
}

void CalibrationSlideShow::onAdjustFrontRightDialogSelectionListAction(sui::Event& event)
{
    if (auto* guide = guideOf(event))
        guide->mirrorAnswer(guide->frontRight, guide->frontRight.list);
}

void CalibrationSlideShow::onAdjustBackDialogSelectionListAction(sui::Event& event)
{
    if (auto* guide = guideOf(event))
        guide->mirrorAnswer(guide->back, guide->back.list);
}

void CalibrationSlideShow::onAdjustFrontLeftDialogTestAgainButtonPress(sui::Event& event)
{
    // Only this point's test button is hidden, and only if the test was really sent. Hidden marks
    // it as waiting, so the end of the test brings it back.
    if (auto* guide = clicked(event))
        guide->sendTest(kFrontLeftGcode, [guide] { setVisibility(guide->frontLeft.testAgainButton, sui::Hidden); });
}

void CalibrationSlideShow::onAdjustFrontRightDialogTestAgainButtonPress(sui::Event& event)
{
    if (auto* guide = clicked(event))
        guide->sendTest(kFrontRightGcode, [guide] { setVisibility(guide->frontRight.testAgainButton, sui::Hidden); });
}

void CalibrationSlideShow::onAdjustBackDialogTestAgainButtonPress(sui::Event& event)
{
    if (auto* guide = clicked(event))
        guide->sendTest(kBackGcode, [guide] { setVisibility(guide->back.testAgainButton, sui::Hidden); });
}

void CalibrationSlideShow::onAdjustFrontLeftDialogNextButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide)
        return;
    event.level = 102;
    // The next point's buttons are set before its page is shown, as its answer was given earlier
    // on the troubleshooting page. The points follow in the order front left, front right, back.
    guide->applyAnswer(guide->frontRight, true);
    guide->showPage(guide->frontRight.page);
}

void CalibrationSlideShow::onAdjustFrontRightDialogNextButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide)
        return;
    event.level = 102;
    guide->applyAnswer(guide->back, true);
    guide->showPage(guide->back.page);
}

void CalibrationSlideShow::onAdjustBackDialogNextButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide)
        return;
    event.level = 102;
    guide->showPage(guide->completeDialog);
}

void CalibrationSlideShow::onCalibrationCompleteDialogRetestButtonPress(sui::Event& event)
{
    if (auto* guide = clicked(event))
        guide->sendTest(kFastTestGcode, [guide] {
            // The earlier answers stay selected; only the buttons wait for the new print to end.
            setVisibility(guide->troubleshootButtonsContainer, sui::Hidden);
            guide->showPage(guide->troubleshootDialog);
        });
}

void CalibrationSlideShow::onCalibrationCompleteDialogNextButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide)
        return;
    // The check is stopped before the window closes, so it sends no more reports to a closed
    // guide.
    guide->destroy();
    guide->close();
}

void CalibrationSlideShow::onPleaseSelectFromTheOptionsDialogOKButtonPress(sui::Event& event)
{
    if (!clicked(event))
        return;
    sui::Screen::getBackStack().goBack();
    event.level = 102;
}

void CalibrationSlideShow::onCalibrationPrinterDisconnectedDialogOKButtonPress(sui::Event& event)
{
    onPleaseSelectFromTheOptionsDialogOKButtonPress(event);
}

void CalibrationSlideShow::onTestPrintingCancelButtonPress(sui::Event& event)
{
    auto* guide = clicked(event);
    if (!guide)
        return;
    // The check is left running after the stop, because its next report is what shows the hidden
    // buttons again.
    event.level = 102;
    // The test stops; the check goes on and brings the hidden buttons back once the printer
    // stands ready.
    PrinterManager& manager = guide->designScreen->printerManager;
    manager.stopPrinter(manager.getPrinter(guide->printerKey));
    guide->showTestCancelled();
}

void CalibrationSlideShow::showTestCancelled()
{
    // A test asked for on an adjust page returns there. One asked for on the troubleshooting page,
    // or with no page remembered, returns to the start page, since there is no new print to answer
    // the questions about.
    const std::shared_ptr<sui::Widget>& asked = beforeTestPage;
    showPage(asked && asked != troubleshootDialog ? asked : startDialog);
    // Has to come after showPage, which collapses this note on each page change.
    setVisibility(testCancelledNote, sui::Visible);
    invalidate();
}

void CalibrationSlideShow::onWindowClose(sui::Event& event)
{
    auto* guide = guideOf(event);
    if (!guide)
        return;
    sui::Screen::getBackStack().goBack();
    // Closing the window also ends the check; start begins a new one when the guide is opened
    // again.
    guide->destroy();
}

void CalibrationSlideShow::onPrinterFinished(sui::Event& event)
{
    auto* guide = guideOf(event);
    auto* finished = dynamic_cast<PrinterFinishedEvent*>(&event);
    // Each start of the check has its own generation. A report still under way from before the
    // latest test is dropped here, so it cannot end the progress page of a test that has just been
    // sent.
    if (!guide || !finished || finished->generation != guide->check.generation())
        return;
    // The test has printed, or never reached the printer: the buttons its print hid come back, so
    // the user can print it (again). The check repeats while the printer stands ready: a button
    // the user's answer collapsed meanwhile ("normal" needs no test again) stays collapsed.
    for (const auto& widget : { guide->troubleshootButtonsContainer, guide->frontLeft.testAgainButton,
                                guide->frontRight.testAgainButton, guide->back.testAgainButton })
        if (widget && widget->visibility == sui::Hidden)
            setVisibility(widget, sui::Visible);
    // The page the test leads to follows its print; a test stopped from elsewhere (the printer's
    // card) leaves the progress page as the guide's own Cancel does.
    if (guide->pages && guide->testPrintingDialog && guide->pages->currentPage == guide->testPrintingDialog) {
        // Reached only while the progress page is showing, so a repeated report does not pull the
        // user away from a page opened since. A printed test leads to the stored page, or to the
        // troubleshooting page if none was stored.
        if (finished->stopped)
            guide->showTestCancelled();
        else
            guide->showPage(guide->afterTestPage ? guide->afterTestPage : guide->troubleshootDialog);
    }
    PrinterManager& manager = guide->designScreen->printerManager;
    if (finished->sent) {
        // The printer is cleared for the next test, once for each test.
        if (finished->send != guide->clearedSend)
            manager.clearPrinter(finished->printer);
        guide->clearedSend = finished->send;
    } else {
        // A test the agent refused leaves nothing to wait for: the check goes on watching for
        // the printer to stand ready, as before any test.
        guide->timerId = guide->check.start(manager, guide->printerKey, guide, true, 0);
    }
    guide->invalidate();
}
