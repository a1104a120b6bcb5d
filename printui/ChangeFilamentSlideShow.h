#pragma once

#include <SDL_timer.h>

#include <memory>
#include <string>

#include "app/IChangeFilamentSlideShow.h"
#include "app/MainScreenPart.h"
#include "panels/SWindow.h"
#include "printui/PrinterFinishedCheck.h"

class DesignScreen;

namespace sui {
class Container;
class PagesContainer;
}

// The guide that leads the user through changing the filament of one agent printer. From its
// task choice the user unloads (one page, then a progress page until the printer has run the
// unload G-code, after which the guide goes on into loading by itself), loads (four pages walked
// with Back and Next, the last sending the load G-code and waiting on a progress page, after
// which the nozzle heater goes off and an end page says the filament is loaded, offering to load
// again) or opens the manual printer controls over the guide. The progress pages' Cancel stops
// the printer and returns to the page that sent the G-code; a stop from elsewhere (the printer's
// card) is taken the same way.
class ChangeFilamentSlideShow : public SWindow, public MainScreenPart, public IChangeFilamentSlideShow {
public:
    static constexpr const char* kUnloadGcode = "gcode files/UnloadFilament.gcode";
    static constexpr const char* kLoadGcode = "gcode files/LoadFilament.gcode";
    // What the printer's card says while each sequence runs.
    static constexpr const char* kUnloadWork = "mUnloadingFilament";
    static constexpr const char* kLoadWork = "mLoadingFilament";

    ChangeFilamentSlideShow() = default;
    ~ChangeFilamentSlideShow() override;

    void init(DesignScreen* screen) override;
    void start(std::string printerKey) override;
    void startSlideShow(bool usable);
    void startUnloadFilamentSlideShow();
    void startLoadFilamentSlideShow();
    void updateButtons();
    void destroy();

    static void onBackButtonClick(sui::Event& event);
    static void onNextButtonClick(sui::Event& event);
    static void onChangeFilamentNavigationDialogUnloadFilamentButtonPress(sui::Event& event);
    static void onChangeFilamentNavigationDialogLoadFilamentButtonPress(sui::Event& event);
    static void onChangeFilamentNavigationDialogManualPrinterControlsButtonPress(sui::Event& event);
    static void onChangeFilamentRemoveFilamentDialogUnloadButtonPress(sui::Event& event);
    static void onChangeFilamentLoadFilamentDialogLoadButtonPress(sui::Event& event);
    static void onProgressCancelButtonPress(sui::Event& event);
    static void onLoadedDialogLoadAgainButtonPress(sui::Event& event);
    static void onLoadedDialogDoneButtonPress(sui::Event& event);
    static void onWindowClose(sui::Event& event);
    // The completion checks' posts, on the main thread.
    static void onPrinterFinished(sui::Event& event);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    SDL_TimerID timerId { 0 };
    DesignScreen* designScreen { nullptr };
    // The main window waits dimmed behind the window, as behind every other; the dimming goes
    // with the window however it closes.
    std::shared_ptr<sui::Container> dimming;
    std::string printerKey;
    // Pages (N, RM, RG, PS, TF, IT, LF, LG, C) and the buttons on them.
    std::shared_ptr<sui::Widget> navigationDialog;
    std::shared_ptr<sui::Widget> navigationUnloadFilamentButton;
    std::shared_ptr<sui::Widget> navigationLoadFilamentButton;
    std::shared_ptr<sui::Widget> navigationManualPrinterControlsButton;
    std::shared_ptr<sui::Widget> removeFilamentDialog;
    std::shared_ptr<sui::Widget> removeFilamentUnloadButton;
    std::shared_ptr<sui::Widget> removingFilamentDialog;
    std::shared_ptr<sui::Widget> placeSpoolDialog;
    std::shared_ptr<sui::Widget> threadFilamentDialog;
    std::shared_ptr<sui::Widget> insertTubeDialog;
    std::shared_ptr<sui::Widget> loadFilamentDialog;
    std::shared_ptr<sui::Widget> loadFilamentLoadButton;
    std::shared_ptr<sui::Widget> loadingFilamentDialog;
    std::shared_ptr<sui::Widget> loadedDialog;
    std::shared_ptr<sui::Widget> loadAgainButton;
    std::shared_ptr<sui::Widget> loadedDoneButton;
    std::shared_ptr<sui::Widget> unloadCancelButton;
    std::shared_ptr<sui::Widget> loadCancelButton;
    std::shared_ptr<sui::Widget> connectDialog;
    sui::PagesContainer* pages { nullptr };
    std::shared_ptr<sui::Widget> returnPage;
    std::shared_ptr<sui::Widget> showFirstPage;
    std::shared_ptr<sui::Widget> showLastPage;
    std::shared_ptr<sui::Widget> backButton;
    std::shared_ptr<sui::Widget> nextButton;

    // The check that waits for the guide's G-code to end on the printer.
    const PrinterFinishedCheck& finishedCheck() const { return check; }

private:
    enum class Waiting { None, Unload, Load };
    void showPage(const std::shared_ptr<sui::Widget>& page);
    bool isCurrent(const std::shared_ptr<sui::Widget>& page) const;
    // Sends a sequence's G-code and waits on its progress page; false when it sent nothing.
    void sendSequence(const char* gcodeFile, const std::shared_ptr<sui::Widget>& progressPage, Waiting waiting);
    // Back to the page whose button sent the stopped sequence, with the nozzle heater off.
    void sequenceStopped(Waiting was);

    PrinterFinishedCheck check;
    Waiting waiting { Waiting::None };
};
