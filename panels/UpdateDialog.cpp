#include "panels/UpdateDialog.h"

#include "panels/StartupSlideShow.h"

#include <SDL_log.h>

#include <ctime>

#include "app/DesignScreen.h"
#include "cloud/SoftwareUpdate.h"
#include "app/Y3DSettings.h"
#include "core/futils.h"
#include "core/strutil.h"
#include "panels/ModalPanel.h"
#include "platform/Launcher.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/TextButton.h"
#include "sui/TextLabel.h"

namespace {

// What the update check tells the web API about this build.
constexpr const char* kSoftwareType = "3D";
constexpr char kStability = 'R';

UpdateDialog* self(sui::Event& event) { return static_cast<UpdateDialog*>(event.data); }

void setVisibility(const std::shared_ptr<sui::Widget>& widget, int visibility)
{
    if (widget)
        widget->visibility = visibility;
}

void setButtonKey(const std::shared_ptr<sui::Widget>& widget, const char* key)
{
    if (auto* button = dynamic_cast<sui::TextLabel*>(widget.get()))
        button->setTextKey(key);
}

// The offer names the version offered and the one installed, so the user can tell what changes.
std::string newVersionText(const std::string& name, const std::string& latest)
{
    const Lang* lang = sui::Engine::language();
    if (!lang)
        return "AutoUpdateNewVersion";
    if (latest.empty())
        return lang->format("AutoUpdateNewVersion", name);
    std::string text = lang->key("AutoUpdateVersions");
    strutil::replaceAll(text, "%1", name);
    strutil::replaceAll(text, "%2", latest);
    strutil::replaceAll(text, "%3", StartupSlideShow::kVersion);
    return text;
}

}  // namespace

UpdateDialog::~UpdateDialog()
{
    // Cancels a running check and waits for its thread before the widgets go.
    checker.reset();
    progress.reset();
    downloadButton.reset();
    cancelButton.reset();
    okButton.reset();
}

void UpdateDialog::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return;
    settings = &screen->settings;
    continueStartup = [screen] { screen->start(); };
    addListener(sui::EventCode::WindowClose, &UpdateDialog::onWindowClose, this);

    sui::WidgetsMap& widgets = screen->widgets;
    progress = widgets["updateDialogProgress"];
    message = widgets.findWidget<sui::TextLabel>("updateDialogMessage");
    downloadButton = widgets["updateDialogDownloadButton"];
    if (downloadButton)
        downloadButton->addListener(sui::EventCode::Action, &UpdateDialog::onDownloadButtonAction, this);
    cancelButton = widgets["updateDialogCancelButton"];
    if (cancelButton)
        cancelButton->addListener(sui::EventCode::Action, &UpdateDialog::onCancelButtonAction, this);
    // OK leaves the window exactly as Cancel does.
    okButton = widgets["updateDialogOkButton"];
    if (okButton)
        okButton->addListener(sui::EventCode::Action, &UpdateDialog::onCancelButtonAction, this);
    addListener(sui::EventCode::Timer, &UpdateDialog::onCheckCompleted, this);
    setWindowTitleKey("AutoUpdateBar");

    // The frame and body come before the first open: the native window that open makes is sized
    // from the content it measures then, and some video drivers (the off-screen one among them)
    // keep the drawing surface of that first size, so an empty window would draw nothing later.
    SWindow::init(widgets, "updateDialogBody");

    // The first open only creates the checker; the native window it makes stays hidden, and the
    // next open finds it.
    visibility = sui::Hidden;
    open();
    visibility = sui::Visible;
}

void UpdateDialog::open()
{
    SWindow::open();
    if (!checker) {
        if (!makeChecker) {
            makeChecker = [](DesignScreen& screen) -> std::unique_ptr<ISoftwareUpdate> {
                return std::make_unique<SoftwareUpdate>(screen.cloud, kSoftwareType, StartupSlideShow::kVersion, kStability);
            };
        }
        if (designScreen)
            checker = makeChecker(*designScreen);
        if (checker) {
            checker->callback = &UpdateDialog::onCheckerDone;
            checker->callbackData = this;
        }
        return;
    }
    left = false;
    setVisibility(progress, sui::Visible);
    setVisibility(downloadButton, sui::Collapsed);
    setVisibility(okButton, sui::Collapsed);
    setVisibility(cancelButton, sui::Visible);
    setMessageKey("tAutoUpdateChecking");
    checker->Check();
}

void UpdateDialog::show(bool startup)
{
    startupMode = startup;
    if (!startup) {
        if (designScreen)
            setParentScreen(designScreen);
        setButtonKey(okButton, "ok");
        setButtonKey(cancelButton, "cancel");
        dimMainWindow(true);
    }
    sui::Screen::show();
    invalidate();
}

void UpdateDialog::onCheckerDone(void* window)
{
    // The only thing done on the checker's thread: the engine's timer list is locked for it,
    // and the timer is dropped if the window is gone by the time it is due.
    auto* dialog = static_cast<UpdateDialog*>(window);
    sui::engine().addTimerEvent(0, dialog, std::make_shared<sui::TimerEvent>());
}

void UpdateDialog::onCheckCompleted(sui::Event& event)
{
    UpdateDialog* dialog = self(event);
    if (dialog && dialog->checker)
        dialog->showOutcome();
}

void UpdateDialog::showOutcome()
{
    setVisibility(progress, sui::Hidden);
    // Every attempt counts, reached or not: a machine without a reachable update server would
    // otherwise be asked again at every start instead of after the next interval.
    if (settings) {
        settings->lastVersionCheck = static_cast<uint64_t>(std::time(nullptr));
        settings->saveShared();
    }
    // The user already left this opening in start-up mode and the start sequence went on without
    // it: nothing is left to show or to continue.
    if (startupMode && left)
        return;

    bool downloadOffered = false;
    if (checker->IsConnectionError()) {
        setMessageKey("tAutoUpdateNoConnection");
    } else if (checker->IsFailed()) {
        setMessageKey("tAutoUpdateError");
    } else if (checker->NeedsUpdate()) {
        SDL_Log("The update window offers the newer version");
        const std::string name = designScreen ? designScreen->title : std::string(DesignScreen::kTitle);
        if (message)
            message->setText(newVersionText(name, checker->LatestVersion()));
        setVisibility(downloadButton, sui::Visible);
        downloadOffered = true;
    } else if (startupMode) {
        leave();
        return;
    } else {
        SDL_Log("The update window says this is the latest version");
        setMessageKey("tAutoUpdateNoneAvailable");
    }
    if (!downloadOffered) {
        setVisibility(okButton, sui::Visible);
        setVisibility(cancelButton, sui::Collapsed);
        setVisibility(downloadButton, sui::Collapsed);
    }
    invalidate();
}

void UpdateDialog::onDownloadButtonAction(sui::Event& event)
{
    UpdateDialog* dialog = self(event);
    if (!dialog)
        return;
    const std::string url = dialog->checker ? dialog->checker->ManualUpdateUrl() : std::string();
    // The address comes from the network: only a web page is handed to the desktop.
    if (platform::isWebUrl(url))
        futils::openURL(url);
    else if (!url.empty())
        SDL_Log("Not opening the download page %s: not an http or https address", url.c_str());
    dialog->leave();
}

void UpdateDialog::onCancelButtonAction(sui::Event& event)
{
    if (UpdateDialog* dialog = self(event))
        dialog->leave();
}

void UpdateDialog::onWindowClose(sui::Event& event)
{
    // The window closes after this (the event is not cancelled); only the sequence goes on.
    UpdateDialog* dialog = self(event);
    if (dialog)
        dialog->dimMainWindow(false);
    if (!dialog || !dialog->startupMode || dialog->left)
        return;
    dialog->left = true;
    if (dialog->continueStartup)
        dialog->continueStartup();
}

void UpdateDialog::leave()
{
    dimMainWindow(false);
    close();
    if (!startupMode || left)
        return;
    left = true;
    if (continueStartup)
        continueStartup();
}

void UpdateDialog::setMessageKey(const char* key)
{
    if (message)
        message->setTextKey(key);
}

void UpdateDialog::dimMainWindow(bool on)
{
    if (on && !dimming && designScreen) {
        auto window = std::dynamic_pointer_cast<sui::Screen>(designScreen->weak_from_this().lock());
        auto self = std::dynamic_pointer_cast<sui::Screen>(weak_from_this().lock());
        dimming = ModalPanel::dimWindow(window, self, "updateDialogDimming");
    } else if (!on) {
        ModalPanel::liftDimming(dimming);
    }
}
