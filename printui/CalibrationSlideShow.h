#pragma once

#include <SDL_timer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/ICalibrationSlideShow.h"
#include "app/MainScreenPart.h"
#include "panels/SWindow.h"
#include "printui/PrinterFinishedCheck.h"

class DesignScreen;

namespace sui {
class Container;
class PagesContainer;
class SelectionList;
class TextLabel;
}

// The guide that leads the user through levelling the bed of one agent printer. It prints a
// calibration test, asks how the skirt looked at each of the three bed points (front left, front
// right, back: "easy", "normal" or "hard"), tells for each point which way to turn its screw with
// the Allen key, prints a test of one point on request and ends on a completion page. While a
// test prints, a page says so, with a Cancel that stops it; the page the test leads to follows
// once the printer has finished it. While the guide is open a check every three seconds shows
// again the test buttons hidden while a test prints, once the printer has finished, and clears
// the printer.
class CalibrationSlideShow : public SWindow, public MainScreenPart, public ICalibrationSlideShow {
public:
    static constexpr const char* kFastTestGcode = "gcode files/calibrationFast.gcode";
    static constexpr const char* kFrontLeftGcode = "gcode files/CalibFrontLeft.gcode";
    static constexpr const char* kFrontRightGcode = "gcode files/CalibFrontRight.gcode";
    static constexpr const char* kBackGcode = "gcode files/CalibBackPoint.gcode";
    // What the printer's card says while a test prints.
    static constexpr const char* kTestWork = "mBedTestPrint";

    // The widgets of one bed point: its question on the troubleshoot page and its own page.
    struct Point {
        std::shared_ptr<sui::Widget> page;
        sui::SelectionList* question { nullptr };
        sui::SelectionList* list { nullptr };
        sui::TextLabel* turnText { nullptr };
        sui::TextLabel* allenKeyText { nullptr };
        std::shared_ptr<sui::Widget> testAgainButton;
        std::shared_ptr<sui::Widget> nextButton;
    };

    CalibrationSlideShow() = default;
    ~CalibrationSlideShow() override;

    void init(DesignScreen* screen) override;
    void start(std::string printerKey) override;
    void destroy();
    void updateButtonsAndTextOnFrontLeftDialog();
    void updateButtonsAndTextOnFrontRightDialog();
    void updateButtonsAndTextOnBackDialog();

    static void onCalibrationConnectTarnivelleKOVODialogNextButtonPress(sui::Event& event);
    static void onStartCalibrationDialogStartCalibrationButtonPress(sui::Event& event);
    static void onTroubleshootCalibrationDialogBackButtonPress(sui::Event& event);
    static void onTroubleshootCalibrationDialogTestAgainButtonPress(sui::Event& event);
    static void onTroubleshootCalibrationDialogNextButtonPress(sui::Event& event);
    static void onTroubleshootCalibrationDialogFinishButtonPress(sui::Event& event);
    static void onTroubleshootCalibrationDialogLeftSelectionListAction(sui::Event& event);
    static void onTroubleshootCalibrationDialogRightSelectionListAction(sui::Event& event);
    static void onTroubleshootCalibrationDialogBackSelectionListAction(sui::Event& event);
    static void onAdjustFrontLeftDialogSelectionListAction(sui::Event& event);
    static void onAdjustFrontLeftDialogTestAgainButtonPress(sui::Event& event);
    static void onAdjustFrontLeftDialogNextButtonPress(sui::Event& event);
    static void onAdjustFrontRightDialogSelectionListAction(sui::Event& event);
    static void onAdjustFrontRightDialogTestAgainButtonPress(sui::Event& event);
    static void onAdjustFrontRightDialogNextButtonPress(sui::Event& event);
    static void onAdjustBackDialogSelectionListAction(sui::Event& event);
    static void onAdjustBackDialogTestAgainButtonPress(sui::Event& event);
    static void onAdjustBackDialogNextButtonPress(sui::Event& event);
    static void onCalibrationCompleteDialogRetestButtonPress(sui::Event& event);
    static void onCalibrationCompleteDialogNextButtonPress(sui::Event& event);
    static void onPleaseSelectFromTheOptionsDialogOKButtonPress(sui::Event& event);
    static void onCalibrationPrinterDisconnectedDialogOKButtonPress(sui::Event& event);
    static void onTestPrintingCancelButtonPress(sui::Event& event);
    static void onWindowClose(sui::Event& event);
    // The completion check's posts, on the main thread.
    static void onPrinterFinished(sui::Event& event);

    SDL_TimerID timerId { 0 };
    DesignScreen* designScreen { nullptr };
    // The main window waits dimmed behind the window, as behind every other; the dimming goes
    // with the window however it closes.
    std::shared_ptr<sui::Container> dimming;
    std::string printerKey;
    std::shared_ptr<sui::Widget> connectDialog;
    std::shared_ptr<sui::Widget> connectNextButton;
    std::shared_ptr<sui::Widget> startDialog;
    std::shared_ptr<sui::Widget> startButton;
    std::shared_ptr<sui::Widget> troubleshootDialog;
    std::shared_ptr<sui::Widget> troubleshootButtonsContainer;
    std::shared_ptr<sui::Widget> troubleshootBackButton;
    std::shared_ptr<sui::Widget> troubleshootTestAgainButton;
    std::shared_ptr<sui::Widget> troubleshootNextButton;
    std::shared_ptr<sui::Widget> troubleshootFinishButton;
    Point frontLeft;
    Point frontRight;
    Point back;
    std::shared_ptr<sui::Widget> completeDialog;
    std::shared_ptr<sui::Widget> completeRetestButton;
    std::shared_ptr<sui::Widget> completeNextButton;
    std::shared_ptr<sui::Widget> pleaseSelectDialog;
    std::shared_ptr<sui::Widget> pleaseSelectOKButton;
    std::shared_ptr<sui::Widget> printerDisconnectedDialog;
    std::shared_ptr<sui::Widget> printerDisconnectedOKButton;
    // The page shown while a test prints, its Cancel, the page the test leads to once printed
    // and the page it was asked from (where Cancel returns).
    std::shared_ptr<sui::Widget> testPrintingDialog;
    std::shared_ptr<sui::Widget> testCancelButton;
    std::shared_ptr<sui::Widget> afterTestPage;
    std::shared_ptr<sui::Widget> beforeTestPage;
    // The start page's note that the last test print was cancelled; shown only after a Cancel.
    std::shared_ptr<sui::Widget> testCancelledNote;
    sui::PagesContainer* pages { nullptr };
    std::shared_ptr<sui::Widget> returnPage;

    // The check that waits for the guide's G-code to end on the printer.
    const PrinterFinishedCheck& finishedCheck() const { return check; }

private:
    void showPage(const std::shared_ptr<sui::Widget>& page);
    // Sends a test print when the printer is usable, after the handler's own changes; otherwise
    // sends the user to the connect page, to come back to the page shown.
    bool sendTest(const char* gcodeFile, const std::function<void()>& changes);
    // Leaves the progress page of a test that was stopped: back to where the test was asked for,
    // except to the question how the test came off (that test was not printed): then the start,
    // saying why.
    void showTestCancelled();
    // Applies a point's answer to its page: all of it, or only its buttons.
    void applyAnswer(Point& point, bool buttonsOnly);
    // Makes a point's two lists agree with the one the user changed, then applies the answer.
    void mirrorAnswer(Point& point, sui::SelectionList* changed);

    PrinterFinishedCheck check;
    // The G-code send whose end has had its clear: the printer is cleared once per test, not at
    // every tick of the check while it stands ready.
    std::uint64_t clearedSend { 0 };
};
