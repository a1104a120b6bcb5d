// The main screen's first start: the short sequence of start-up questions (usage-data consent,
// licence agreement, update check) before the main window shows, the start-up slide show, the
// recovery of the autosaves a run that did not end normally left behind.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "app/DesignScreen.h"
#include "app/IEULADialog.h"
#include "app/IObjectTabBar.h"
#include "app/IRecoveredDocumentsWindow.h"
#include "app/IStartupSlideShow.h"
#include "app/IY3DDialog.h"
#include "app/Y3DSettings.h"
#include "core/TemporaryFileRemover.h"
#include "scene/AutosaveOwner.h"
#include "core/futils.h"
#include "core/strutil.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "cloud/Cloud.h"
#include "sui/Lang.h"
#include "sui/MultiStateButton.h"
#include "sui/PopupMenu.h"
#include "sui/TextLabel.h"
#include "telemetry/Logger.h"

namespace {

constexpr int kMessageOk = 32;
constexpr int kSecondsPerDay = 86400;
// A query value with every character outside the unreserved set of URIs percent-encoded, so a
// language code cannot add parameters or change the address.
std::string queryValue(const std::string& value)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The first widget of that name in the tree under `widget`, depth first; null when none.
sui::Widget* descendantNamed(sui::Widget* widget, const std::string& name)
{
    auto* container = dynamic_cast<sui::Container*>(widget);
    if (!container)
        return nullptr;
    for (const auto& child : container->children) {
        if (!child)
            continue;
        if (child->name == name)
            return child.get();
        if (sui::Widget* found = descendantNamed(child.get(), name))
            return found;
    }
    return nullptr;
}

// A marker file counts when it can be opened for reading.
bool markerPresent(const std::string& path)
{
    return std::ifstream(path).is_open();
}

}  // namespace

void DesignScreen::start()
{
    // The windows of the sequence call start again when they are done; once the main window has
    // shown, the sequence is over.
    if (!starting)
        return;
    // A step that opens a window waits for it; the update step goes on at once when no check is due.
    switch (startStep++) {
    case 0:
        showPIPOptOutDialog();
        return;
    case 1:
        showEulaFirst();
        return;
    case 2:
        if (openUpdateWindowWhenDue())
            return;
        break;
    default:
        break;
    }
    show();
    watchFrameFit();
    if (startupFilePending && startupFileStep < 0 && sui::Engine::running()) {
        framesBeforeShown = sui::engine().framesDrawn;
        // Every turn runs the step, and the main window's first frame is a turn of its own, as is
        // the end of a question that holds the file back: the step needs no clock to wake for it.
        startupFileStep = sui::engine().addTurnStep([this] { openStartupFileWhenDrawn(); },
                                                    [] { return sui::Engine::kNoPace; });
    }
    // The slide show is laid out over the main window in this turn, before a window manager has
    // framed and placed it: it follows the main window until the user moves it.
    if (auto* slides = dynamic_cast<IStartupSlideShow*>(startupSlideShow.get()); slides && slides->startFirstTime())
        if (auto screen = std::dynamic_pointer_cast<sui::Screen>(startupSlideShow)) {
            sui::engine().addScreen(screen);
            slideShowFollow.start(screen, this);
        }
    if (startupFileStep >= 0)
        recoveryOfferWaits = true;
    else
        checkForAndProcessAutosaves();
    starting = false;
}

void DesignScreen::openStartupFileWhenDrawn()
{
    // Once a frame has put the main window on screen, and no question waits for its answer (the
    // read would ask its own inside that question's wait).
    sui::Engine& engine = sui::engine();
    if (isHidden() || engine.framesDrawn == framesBeforeShown || engine.modalDepth() > 0)
        return;
    engine.removeTurnStep(startupFileStep);
    startupFileStep = -1;
    startupFilePending = false;
    // A quit asked for before the window came leaves the file unread.
    if (engine.quit || engine.systemEndTaken())
        return;
    // A design or picture opens its import-as window; the first frame may have come before the
    // window manager's placing of the main window did, so that window follows the main window
    // until the user moves it, as the windows the start opened before it do.
    std::vector<std::shared_ptr<sui::Screen>> closedBefore;
    for (const auto& window : { trazioFileImportWizard, lithophaneImportWizard })
        if (window && !window->IsOpen())
            closedBefore.push_back(window);
    openStartupFile(startupFile, startupImportTypeGiven ? startupImportType.c_str() : nullptr);
    for (const auto& window : closedBefore)
        if (window->IsOpen())
            startupFileWindowFollow.start(window, this);
    if (recoveryOfferWaits && !engine.quit && !engine.systemEndTaken()) {
        recoveryOfferWaits = false;
        checkForAndProcessAutosaves();
    }
}

// ---- usage-data consent ----

void DesignScreen::showPIPOptOutDialog()
{
    // Answered in an earlier run: the sequence goes on without asking.
    if (starting && settings.pip != 0) {
        start();
        return;
    }
    std::string message = sui::Engine::translated("pip_text");
    strutil::replaceAll(message, "%1", kTitle);
    const std::string title = sui::Engine::language() ? sui::Engine::language()->format("pip_title", kTitle) : std::string(kTitle);
    // The extra content is one widget of the main UI file: it leaves the previous dialog first.
    if (pipOptOutDialogExt && pipOptOutDialogExt->parent)
        if (auto* old = dynamic_cast<sui::Container*>(pipOptOutDialogExt->parent))
            old->removeChild(pipOptOutDialogExt);
    if (pipOptOutDialogExt)
        pipOptOutDialogExt->visibility = sui::Visible;
    std::shared_ptr<sui::Widget> content = dialogContainer ? dialogContainer->clone() : nullptr;
    if (auto* box = dynamic_cast<sui::Container*>(content.get())) {
        box->visibility = sui::Visible;
        // The title needs the application name filled in: it goes into the copy as plain text.
        auto* body = dynamic_cast<sui::Container*>(box->findWidgetByName("body").get());
        if (auto* label = body ? dynamic_cast<sui::TextLabel*>(body->findWidgetByName("title").get()) : nullptr)
            label->setText(title);
    }
    // Usage data is sent only on the user's own choice: the box is ticked only when the user
    // ticked it before, never on a first start.
    if (pipOptOutCheckBox) {
        pipOptOutCheckBox->setState(settings.pip == 1 ? 1 : 0);
        // The box's caption names the application: filled in here, as plain text, so no reload
        // of the language brings back its bare placeholder. It is filled before the dialog is
        // made, which sizes itself to its content: the caption's height is that of its wrapped
        // text in the chosen language, not of the text it held when the dialog was last shown.
        if (auto* label = dynamic_cast<sui::TextLabel*>(pipOptOutCheckBox->findWidgetByName("label").get());
            label && sui::Engine::language()) {
            label->setTextKey(nullptr);
            label->setText(sui::Engine::language()->format("vPipCheckBox", kTitle));
        }
    }
    pipDialog = IY3DDialog::create(content, nullptr, message.c_str(), starting ? "continue" : "ok", nullptr, pipOptOutDialogExt);
    if (!pipDialog) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The usage-data question cannot be shown");
        // Without the question the user cannot answer it: the sequence goes on, asking again
        // at the next start.
        if (starting)
            start();
        return;
    }
    pipDialog->addListener(sui::EventCode::Action, &DesignScreen::onPIPOptOutDialogAction, this);
    // Opened from the Help menu the window closes on Escape, as every other window does, and
    // changes nothing; at the start the question needs its answer.
    if (!starting)
        if (auto* dialog = dynamic_cast<IY3DDialog*>(pipDialog.get()))
            dialog->closeOnEscape();
}

void DesignScreen::onPIPOptOutDialogAction(sui::Event& event)
{
    auto* screen = static_cast<DesignScreen*>(event.data);
    event.level = 102;
    auto* dialog = dynamic_cast<IY3DDialog*>(event.source);
    if (!screen || !dialog)
        return;
    // The dialog has no cancel button: "cancelButton" means its window was closed.
    if (dialog->pressedButton() == "cancelButton") {
        if (screen->starting)
            sui::engine().close();
        return;
    }
    screen->applyPipOptOutChange(screen->pipOptOutCheckBox);
    if (screen->starting) {
        Logger::getInstance()->send();
        screen->start();
    }
}

bool DesignScreen::applyPipOptOutChange(sui::MultiStateButton* button)
{
    if (!button)
        return false;
    settings.pip = button->getState() == 1 ? 1 : 2;
    // A withdrawn consent holds at once: a sender still posting this run's records stops, and
    // what usage data left on this computer goes with it.
    if (settings.pip != Logger::kConsentGiven)
        Logger::getInstance()->forgetRecords();
    if (!settings.pipNotSaved())
        return false;
    settings.saveShared();
    if (!starting) {
        sui::engine().changeCurrentScreen(this);
        std::string text = sui::Engine::translated("restartRequiredMessage");
        strutil::replaceAll(text, "%1", kTitle);
        sui::engine().showMessageBox(kMessageOk, text.c_str(), kTitle);
    }
    return true;
}

std::string DesignScreen::usageDataInfoUrl(const std::string& language) const
{
    return webPage(WebPage::UsageData) + "?lang=" + queryValue(language) + "&product=" + queryValue("3D")
        + "&version=" + queryValue(kVersion);
}

void DesignScreen::onPIPInfoHyperLinkAction(sui::Event& event)
{
    event.level = 102;
    // The link is the main screen's or the preferences window's: the page is the main screen's.
    const DesignScreen* screen = current();
    if (!screen)
        return;
    const Lang* language = sui::Engine::language();
    futils::openURL(screen->usageDataInfoUrl(language ? language->getLanguage() : std::string("en")));
}

std::string DesignScreen::webPage(WebPage page) const
{
    const CloudConfig& config = cloud.GetConfig();
    switch (page) {
    case WebPage::Home:
        return config.webSitePage("/tarnivelle3d/");
    case WebPage::Manual:
        return config.webSitePage("/tarnivelle3d/downloads/manual-en.pdf");
    case WebPage::Videos:
        return config.webSitePage("/tarnivelle3d/videos");
    case WebPage::UsageData:
        return config.webSitePage("/tarnivelle3d/usage-data");
    case WebPage::Store:
        return config.printStorePage("/3d-print");
    }
    return config.webSitePage("/tarnivelle3d/");
}

// ---- licence agreement ----

bool DesignScreen::showEulaFirst()
{
    // Agreed in an earlier run, or no agreement window in this build: the sequence goes on.
    if (markerPresent(dataFolder + "/ViewEULA.txt") || !sui::Engine::isClassRegistered("EULADialog")) {
        start();
        return false;
    }
    futils::SRTcreateDirectory(dataFolder.c_str());
    showEula(true);
    return true;
}

void DesignScreen::showEula(bool firstStart)
{
    if (!eulaDialog)
        eulaDialog = createWindow("EULADialog");
    auto* eula = dynamic_cast<IEULADialog*>(eulaDialog.get());
    if (!eula) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The licence agreement cannot be shown");
        if (firstStart && starting)
            start();
        return;
    }
    eula->init(this, firstStart);
    sui::engine().addScreen(eulaDialog);
}

// ---- update check ----

bool DesignScreen::updateCheckDue(uint32_t intervalDays, uint64_t lastCheck, int64_t now)
{
    if (intervalDays == 0)
        return false;
    const int64_t age = now - static_cast<int64_t>(lastCheck);
    return age < -kSecondsPerDay || age > static_cast<int64_t>(intervalDays) * kSecondsPerDay;
}

bool DesignScreen::openUpdateWindowWhenDue()
{
    const auto now = static_cast<int64_t>(std::time(nullptr));
    if (!updateCheckDue(settings.updateCheckInterval, settings.lastVersionCheck, now))
        return false;
    // The sequence may only wait for a window that calls start again on every way out, which the
    // update window does in its start-up mode. No web-API address is configured until the cloud
    // service exists, so a check could only report that the server cannot be reached: the due
    // check is noted and the sequence goes on; Help > "Check for updates…" runs it on request.
    SDL_Log("An update check is due; the update server is not configured");
    return false;
}

void DesignScreen::autoUpdate()
{
    if (!openUpdateWindowWhenDue())
        start();
}

// ---- autosave recovery ----

void DesignScreen::checkForAndProcessAutosaves()
{
    const std::string folder = dataFolder + "/autosaves";
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    // What ended runs kept and no longer name is gone: their owner files go with it.
    AutosaveOwner::removeSpentLockFiles(folder);
    // Autosaves that another running instance owns are alive, not left by a run that ended.
    std::vector<std::string> names = AutosaveOwner::recoverable(folder);
    // This run's own autosaves (a timer may fire before the sequence ends) are no recovery.
    const std::vector<std::string>& own = TemporaryFileRemover::getInstance()->getFiles();
    std::erase_if(names, [&](const std::string& name) {
        return std::find(own.begin(), own.end(), folder + "/" + name) != own.end();
    });
    if (names.empty()) {
        disableOpenRecovered();
        return;
    }
    if (!recoveredDocuments || !recoveredDocumentsWindow)
        return;
    // The introduction says how the run that left them ended.
    const char* introKey = recoveredIntroKey(names, AutosaveOwner::keptAtExit(folder), AutosaveOwner::lastEnd(folder));
    if (auto* intro = dynamic_cast<sui::TextLabel*>(descendantNamed(recoveredDocumentsWindow.get(), "intro")))
        intro->setTextKey(introKey);
    SDL_Log("Recovered designs offered with \"%s\"", introKey);
    recoveredDocuments->setup(names);
    recoveredDocumentsWindow->open();
    sui::engine().addScreen(recoveredDocumentsWindow);
    // It is centred over the main window at its first layout, which may come before the window
    // manager has placed the main window: it follows the main window until the user moves it.
    recoveryOfferFollow.start(recoveredDocumentsWindow, this);
}

const char* DesignScreen::recoveredIntroKey(const std::vector<std::string>& names,
                                           const std::map<std::string, std::string>& keptAtExit,
                                           const std::string& lastEnd)
{
    // The words say how the last run ended, whichever run kept the designs offered.
    if (lastEnd == "normal")
        return "vRecoveredIntroEarlier";
    if (lastEnd == "system")
        return "vRecoveredIntroSystemEnd";
    if (lastEnd == "quit")
        return "vRecoveredIntroQuit";
    if (lastEnd == "unexpected")
        return "vRecoveredIntro";
    // Nothing tells how the last run ended (designs left by earlier versions): the files' own
    // records speak.
    // One file left by a run that ended abnormally makes the end an unexpected one; otherwise the
    // desktop ended every run that kept them, or a quit while a question waited ended one.
    bool byDesktopAlone = true;
    for (const std::string& name : names) {
        const auto found = keptAtExit.find(name);
        if (found == keptAtExit.end())
            return "vRecoveredIntro";
        byDesktopAlone = byDesktopAlone && found->second == "system";
    }
    if (names.empty())
        return "vRecoveredIntro";
    return byDesktopAlone ? "vRecoveredIntroSystemEnd" : "vRecoveredIntroQuit";
}

void DesignScreen::disableOpenRecovered()
{
    if (fileMenu)
        fileMenu->setChildEnabled("OpenRecovered", false);
}

bool DesignScreen::isUntouchedScene(const SRscene& scene)
{
    return scene.models.models.empty() && !scene.undoHistory.isChanged() && !scene.undoHistory.canUndo()
        && !scene.undoHistory.canRedo() && scene.storageKind == SRscene::STORAGE_NONE && !scene.storagePath.is_absolute();
}

bool DesignScreen::openRecoveredScene(const std::string& path, const char* tabName, unsigned untitledNumber,
                                      bool* adopted)
{
    if (adopted)
        *adopted = false;
    const SRscene* shown = currentScene();
    const int16_t untouched = shown && isUntouchedScene(*shown) ? shown->sceneId : int16_t(-1);
    if (!openSceneFromHD(path.c_str(), false, tabName))
        return false;
    SRscene* scene = currentScene();
    if (!scene)
        return true;
    // The empty scene of the start gives way to the recovered one, rather than stay beside it.
    const SRscene* empty = untouched >= 0 && canvasWidget ? canvasWidget->findScene(untouched) : nullptr;
    if (tabBar && empty && empty != scene && isUntouchedScene(*empty)) {
        const std::string recovered = tabBar->getSelectedTabName();
        if (tabBar->selectTab(std::to_string(untouched), false)) {
            tabBar->closeCurrentTab();
            tabBar->selectTab(recovered, true);
        }
        scene = currentScene();
    }
    // A design that had no name comes back under the one the user knew it by, as the recovery
    // list showed it, while no other tab shows it.
    if (tabBar && scene && !tabName) {
        tabBar->renumberSelectedTab(untitledNumber);
        nameUntitledScene();
    }
    // The recovered work is in no saved file: closing its tab or quitting must ask first.
    if (scene) {
        scene->undoHistory.setChanged(true);
        // The copy it came from stays its recovery copy until a newer one is whole: a run that
        // ends before then (a big design's copy takes seconds) still leaves it to recover.
        const bool adoptedCopy = scene->adoptRecoveryCopy(filesystem::path(path).filename());
        if (adopted)
            *adopted = adoptedCopy;
        onCurrentSceneChanged();
        SDL_Log("Recovered design opened as %s", selectedTabDisplayName().c_str());
    }
    return true;
}
