#include "app/Application.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_net.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <utility>

#include "app/AutoTestFile.h"
#include "cloud/Cloud.h"
#include "cloud/CloudTaskQueue.h"
#include "app/CommandLine.h"
#include "app/DesignScreen.h"
#include "app/LogOutput.h"
#include "app/PrintPanelsManager.h"
#include "app/SplashScreen.h"
#include "app/Y3DCloudMan.h"
#include "app/Y3DSettings.h"
#include "core/LongWork.h"
#include "core/ResourceLocator.h"
#include "core/TemporaryFileRemover.h"
#include "core/filesystem.h"
#include "core/futils.h"
#include "geometry2d/ContourStyle.h"
#include "graphics/AlertSink.h"
#include "graphics/r3a.h"
#include "platform/HttpClient.h"
#include "platform/Locale.h"
#include "platform/ProcessSignals.h"
#include "printing/PSAPrintJob.h"
#include "printing/PrinterManager.h"
#include "scene/AutosaveOwner.h"
#include "scene/SR3Dcanvas.h"
#include "sui/Engine.h"
#include "sui/Event.h"
#include "sui/SystemEnd.h"
#include "sui/platform/WmUtils.h"
#include "telemetry/Logger.h"

namespace {

constexpr uint64_t kSplashMs = 2000;
constexpr int kFailed = 1;
constexpr int kKeepGoing = -1;
// How long a run whose display was lost waits for its last command to the printer agent to go out.
constexpr std::chrono::milliseconds kAgentQuitGrace { 1500 };
// The desktop kills a program that has not ended a few seconds after asking it to: the run ends by
// itself within this time of the request, keeping what it can.
constexpr uint64_t kDesktopEndBudgetMs = 2500;
// How long the last resort of a late end waits for the agent's end command to go out.
constexpr std::chrono::milliseconds kLastResortAgentGrace { 300 };

// How often the main loop's cloud and printer steps run: at the frame period while their work is
// under way, once a second at rest. Both rest paces are equal, so the two steps share one wake.
constexpr uint64_t kBusyStepPaceMs = 66;
constexpr uint64_t kRestStepPaceMs = 1000;
// How soon a sync that waits for its writer (a disk's pace, not the processor's) looks again.
constexpr uint64_t kSyncWriterWaitPaceMs = 5;
// How long after the last web transfer the cloud's results may still be on their way.
constexpr std::chrono::milliseconds kTransferResultGrace { 2000 };

// Whether a print job is on its way (exported, sliced, or sent and not yet answered): the
// printer step advances one job a turn, so it then runs at the frame period.
bool printJobsUnderWay(PrinterManager& printers)
{
    for (const std::string& id : printers.getPrintJobList()) {
        const std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(id);
        if (!job)
            continue;
        const uint32_t state = job->state;
        if (state == PSAPrintJob::kCreated || state == PSAPrintJob::kPreparing || state == PSAPrintJob::kSlicing
            || state == PSAPrintJob::kSliced || (state == PSAPrintJob::kPrinting && !job->sendAnswered))
            return true;
    }
    return false;
}

// Lets a loop that waits for a time of its own (the splash minimum) turn when it comes: the
// resting loop otherwise sleeps until something else happens. The timer polls, so it draws
// nothing by itself.
void wakeLoopIn(uint64_t ms)
{
    auto wake = std::make_shared<sui::TimerEvent>();
    wake->poll = true;
    sui::engine().addTimerEvent(ms, nullptr, wake);
}

uint64_t wallMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Start-up failures that leave nothing to run: told in an alert when the main window's dialog
// can already be shown, and always on the console, before the process ends.
int failStart(const std::string& message)
{
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "%s", message.c_str());
    gfx::AlertSink::show(gfx::AlertKind::Error, DesignScreen::kTitle, message);
    return kFailed;
}

// The resource folder the UI engine will use: the "-d" folder (relative ones from the program's
// folder) or "resources" beside the program.
std::string resourceFolderFor(const std::string& dataFolder)
{
    return dataFolder.empty() ? resources::resourceFolder()
                              : resources::combinePath(resources::programFolder(), dataFolder);
}

// A file dropped on the splash screen replaces the file from the command line.
void onFileDrop(sui::Event& event)
{
    auto& drop = static_cast<sui::FileDropEvent&>(event);
    if (!drop.files.empty() && drop.data)
        *static_cast<std::string*>(drop.data) = drop.files.back();
}

// Takes the screen out of the engine with every reference the engine keeps to it or its widgets
// (current and focus screen, hovered, pressed and focused widgets), so that releasing the last
// pointer of the application destroys it there and then.
void releaseFromEngine(const std::shared_ptr<sui::Screen>& screen)
{
    sui::Engine& engine = sui::engine();
    if (engine.screens.count(screen->windowId()) && engine.screens[screen->windowId()] == screen)
        engine.removeScreen(screen);
    engine.hidePopup();
    engine.releaseFocus();
    engine.setKeyboardFocus(nullptr);
    if (engine.currentScreen == screen)
        engine.currentScreen.reset();
    if (engine.keyboardFocusScreen == screen)
        engine.keyboardFocusScreen.reset();
    engine.hoverWidget.reset();
    engine.hookWidget.reset();
    engine.pressedWidget.reset();
}

}  // namespace

Application::Application(std::function<void()> registerLaterClasses_,
                         std::function<std::unique_ptr<Y3DCloudMan>()> makeCloudMan_)
    : registerLaterClasses(std::move(registerLaterClasses_))
    , makeCloudMan(std::move(makeCloudMan_))
{
}

Application::~Application() = default;

std::string Application::caBundlePath(const std::string& dataFolder)
{
    // The bundle the application once shipped is a snapshot of its day; the system's store is
    // kept current by the distribution, so it serves unless a bundle is given.
    if (dataFolder.empty())
        return std::string();
    std::string bundle = resources::combinePath(resourceFolderFor(dataFolder), "cacert-2017-06-07.pem");
    return isFile(bundle) ? bundle : std::string();
}

void Application::stepDone(const char* step)
{
    const uint64_t now = wallMs();
    SDL_Log("Start-up step \"%s\": %llu ms (%llu ms since the start)", step,
            static_cast<unsigned long long>(now - lastStepEnd), static_cast<unsigned long long>(now - processStart));
    lastStepEnd = now;
}

int Application::run(int argc, char** argv)
{
    processStart = wallMs();
    lastStepEnd = processStart;
    // A file-size limit (ulimit -f) would end the run at the first write past it, an autosave of
    // a big design or a save, with every unsaved tab: that write fails instead, as on a full disk.
    if (!platform::letWritesFailPastFileSizeLimit())
        SDL_Log("Writes past the file-size limit cannot be made to fail: such a write ends the run");
    // From here on a signal of the desktop (logout, shutdown, a closed terminal) ends the run
    // without a question, at any moment of it; SDL's own handlers would turn it into a quit
    // request that asks to save first.
    if (!sui::systemend::install())
        SDL_Log("The requests of the desktop to end cannot be watched: they end the run at once");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A step that takes longer than the desktop waits (reading the main window's description on
    // a loaded machine, writing a huge scene) is not waited for: the agent is told to end and the
    // process ends there.
    sui::systemend::setLastResort(kDesktopEndBudgetMs, [this] {
        std::lock_guard lock(agentEndMutex);
        if (agentEndHandled || !designScreen)
            return;
        agentEndHandled = true;
        if (!AutosaveOwner::otherOwnerAlive(designScreen->printerManager.jobFolder())) {
            designScreen->printerManager.closeAgent();
            designScreen->printerManager.waitForAgentCommands(kLastResortAgentGrace);
        }
    });
    int status = startUp(argc, argv);
    if (status != kKeepGoing) {
        if (sdlStarted)
            SDL_Quit();
        logoutput::restore();
        sui::systemend::ended();
        return status;
    }
    splashPeriod();
    mainLoop();
    shutDown();
    // Work the user cancelled may still be finishing on a worker; its result is dropped anyway,
    // and waiting for it would hold the quit up. Everything of the run has been saved by now. The
    // same holds after a request of the desktop, which waits for nothing more.
    if (LongWork::running() > 0 || endRequested()) {
        if (LongWork::running() > 0)
            SDL_Log("Leaving cancelled work unfinished");
        std::fflush(nullptr);
        std::_Exit(0);
    }
    sui::systemend::ended();
    return 0;
}

bool Application::endRequested() { return sui::systemend::requested() != 0; }

void Application::endAtDesktopsRequest()
{
    if (designScreen && designScreenReady)
        designScreen->noteUnsavedForRecovery();
    tellAgentToEnd();
}

void Application::tellAgentToEnd()
{
    std::lock_guard lock(agentEndMutex);
    if (agentEndHandled || !designScreen)
        return;
    agentEndHandled = true;
    // Another copy of the application still running goes on using the agent: the last copy to
    // end tells it.
    if (!AutosaveOwner::otherOwnerAlive(designScreen->printerManager.jobFolder()))
        designScreen->printerManager.closeAgent();
}

int Application::startUp(int argc, char** argv)
{
    platform::setProcessLocale();
    // There is no install location to check on this platform: the program runs where it is.

    // The per-user and shared data folders both live under the home folder; without one there
    // is nowhere to keep settings, and a folder is never made from an empty path.
    if (futils::getAppDataPath().empty() || futils::getSharedAppDataPath().empty())
        return failStart("Tarnivell 3D cannot find your home folder. Set HOME to a folder you can write to.");
    // Settings kept under the name earlier versions spelled differently move to the present name
    // before anything reads them.
    futils::moveEarlierUserDataFolder();
    sharedFolder = (filesystem::path(futils::getSharedAppDataPath()) / futils::appIdentifier).str('/');
    futils::makeSharedDirectory(sharedFolder);

    CommandLine commandLine = CommandLine::parse(argc, argv);
    if (commandLine.logToFile)
        logoutput::redirectToFile(sharedFolder);
    fileToOpen = commandLine.fileToOpen;
    // Asked to end before anything was made: there is nothing to keep or take down.
    if (endRequested())
        return 0;

    SDL_SetHint("SDL_VIDEO_ALLOW_SCREENSAVER", "1");
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Unable to initialize SDL: %s", SDL_GetError());
        return kFailed;
    }
    sdlStarted = true;
    if (SDLNet_Init() == -1)
        SDL_Log("Unable to initialize SDL_net");
    SDL_DisableScreenSaver();
    IMG_Init(IMG_INIT_PNG);
    stepDone("SDL");

    const std::string resourceFolder = resourceFolderFor(commandLine.dataFolder);
    if (!isFolder(resourceFolder + "/ui"))
        return failStart("Tarnivell 3D cannot find its resource folder " + resourceFolder + ".");
    // What saves killed mid-way in an earlier run left behind goes before anything reads.
    futils::removeStaleTemporaryFiles();

    sui::Engine::init(commandLine.dataFolder.c_str());
    engineStarted = true;
    sui::engine().systemEndHandler = [this] { endAtDesktopsRequest(); };
    sui::Engine::registerClass<SR3Dcanvas>("SR3Dcanvas");
    if (registerLaterClasses)
        registerLaterClasses();
    sui::engine().combineBaseFontDir("fonts");
    stepDone("UI engine");
    // From here on a request of the desktop is taken by the engine, which ends the run; start-up
    // makes nothing more of it, and the shutdown takes down what was made.
    if (sui::engine().takeSystemEnd())
        return kKeepGoing;
    // Images stay relative to the resource folder itself: the UI files name them by their path
    // below it ("ui/images/...").

    settings = std::make_unique<Y3DSettings>(filesystem::path(sharedFolder));
    cloudMan = makeCloudMan ? makeCloudMan() : std::make_unique<Y3DCloudMan>();
    cloud = std::make_unique<Cloud>(filesystem::path(sharedFolder), *cloudMan);
    cloud->SetCAPath(caBundlePath(commandLine.dataFolder));

    {
        // The last resort of a late end looks at the main screen from the watcher's thread.
        auto made = std::make_shared<DesignScreen>(*cloud, *settings);
        std::lock_guard lock(agentEndMutex);
        designScreen = std::move(made);
    }
    designScreen->printerManager.startAgent();
    // A lost display ends the process inside Xlib and never reaches shutDown(): the agent is
    // still told to end once its jobs are done, as on every other way the run ends, unless another
    // copy of the application still uses it.
    sui::wmutils::OnDisplayLost([this] {
        if (!designScreen)
            return;
        if (!AutosaveOwner::otherOwnerAlive(designScreen->printerManager.jobFolder())) {
            designScreen->printerManager.closeAgent();
            designScreen->printerManager.waitForAgentCommands(kAgentQuitGrace);
        }
        std::fflush(nullptr);
    });
    if (commandLine.recorderWanted)
        recorder = std::make_unique<AutoTestFile>(designScreen.get());
    stepDone("main screen and printer agent");
    if (sui::engine().takeSystemEnd())
        return kKeepGoing;

    std::map<std::string, sui::SuiModule> modules;
    splash = std::make_shared<SplashScreen>();
    splash->init(modules);
    splash->open();
    sui::engine().addScreen(splash);
    splashStart = r3aTimerGetUST();
    SDL_Log("Splash screen shown");
    splash->addListener(sui::EventCode::FileDrop, &onFileDrop, &fileToOpen);
    sui::engine().runOnce(false);
    designScreen->printerManager.Poll();
    stepDone("splash screen");
    if (sui::engine().quit)
        return kKeepGoing;

    SDL_Log("Loading settings...");
    settings->load();
    settings->loadShared();
    settingsLoaded = true;
    stepDone("settings");
    SDL_Log("Setting GUI language and font...");
    if (sui::engine().lang && sui::engine().lang->getLanguage().empty())
        sui::engine().changeLanguageAndFont(Lang::getDeviceLanguage(), true);
    stepDone("language and font");
    SDL_Log("Initialising Zureze Logging ...");
    if (!Logger::getInstance()->init(sharedFolder, &settings->pip, cloud.get()))
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Unable to initialize Zureze Logger");
    // A big library is read on a worker while the window goes on.
    cloud->Load(true);
    stepDone("logging and cloud");
    if (sui::engine().takeSystemEnd() || sui::engine().quit)
        return kKeepGoing;

    const char* importType = commandLine.importType ? commandLine.importType->c_str() : nullptr;
    designScreen->init(modules, fileToOpen, importType);
    designScreenReady = true;
    if (!designScreen->uiLoaded()) {
        failStart(std::string("Tarnivell 3D cannot read its main window description ") + DesignScreen::kUiFile + ".");
        shutDown();
        return kFailed;
    }
    stepDone("main window description");
    if (sui::engine().takeSystemEnd())
        return kKeepGoing;
    PrintPanelsManager::getInstance()->init(designScreen.get());
    stepDone("print panels");
    designScreen->setSceneMode();
    cloudMan->init(designScreen.get());
    stepDone("scene mode");
    return kKeepGoing;
}

void Application::splashPeriod()
{
    // A start-up the desktop ended goes to the shutdown: no question of the first start is asked.
    if (!engineStarted || sui::engine().systemEndTaken() || !designScreenReady) {
        if (splash && engineStarted) {
            sui::engine().removeScreen(splash);
            splash.reset();
        }
        if (engineStarted)
            sui::engine().close();
        return;
    }
    // The time start-up itself took, the splash wait aside.
    SDL_Log("Start-up took %llu ms", static_cast<unsigned long long>(wallMs() - processStart));
    const uint64_t shownFor = r3aTimerGetUST() - splashStart;
    if (shownFor < kSplashMs)
        wakeLoopIn(kSplashMs - shownFor);
    // While the splash screen waits, the main window is prepared for its first frame, a part per
    // pass, so that the pass that shows it draws it as any later frame: a part left when the
    // wait ends is the first frame's to draw.
    bool preparing = true;
    while (r3aTimerGetUST() - splashStart < kSplashMs && !sui::engine().quit) {
        if (preparing && (preparing = sui::engine().prepareFirstFrame(designScreen)))
            wakeLoopIn(0);
        sui::engine().runOnce(false);
    }
    if (sui::engine().systemEndTaken()) {
        sui::engine().removeScreen(splash);
        splash.reset();
        return;
    }
    SDL_Log("The main window's first frame was prepared in %llu parts%s",
            static_cast<unsigned long long>(sui::engine().firstFramePartsPrepared), preparing ? ", not all of them" : "");
    // In a pass of its own: were the splash screen drawn since, the main window's buffers are
    // made again here rather than in its first frame.
    sui::engine().keepPreparedWindowCurrent(*designScreen);
    designScreen->printerManager.Poll();
    stepDone("splash minimum");
    splash->hide();
    watchForFirstFrame();
    designScreen->start();
    designScreen->showDeveloperWindow();
    sui::engine().removeScreen(splash);
    splash.reset();
    stepDone("main window start");
    SDL_Log("Splash screen removed after %llu ms", static_cast<unsigned long long>(r3aTimerGetUST() - splashStart));
}

void Application::mainLoop()
{
    if (!engineStarted || sui::engine().quit)
        return;
    sui::Engine& engine = sui::engine();
    engine.addScreen(designScreen);
    SDL_Log("Main window shown");
    // Each turn runs one engine pass, then applies what the cloud's workers produced and advances
    // the printers; a dialog that waits for its answer runs the same turns. At rest the cloud
    // only has its retry timers and the sync socket's messages to look at, and the printers
    // their agent to supervise (their status requests run on a timer thread of their own): a
    // wake a second serves both.
    // Open library designs are looked at after the cloud's step, when a sync brought changes.
    const int cloudStep = engine.addTurnStep([this] {
        cloud->ProcessEvents();
        designScreen->watchOpenLibraryDesigns();
    }, [this] {
        // A sync made ready or applied a part per turn takes every turn until it is done; while
        // it waits for the writer of the new set, the loop looks again shortly rather than spin.
        for (const auto& library : cloud->GetLibraries()) {
            if (library->IsApplyingSync() || library->IsPreparingSyncRequest())
                return library->IsSyncWaitingForWriter() ? kSyncWriterWaitPaceMs : uint64_t { 0 };
        }
        const bool busy = cloud->GetTaskQueue().queuedCount() > 0 || platform::transfersRecentlyActive(kTransferResultGrace);
        return busy ? kBusyStepPaceMs : kRestStepPaceMs;
    });
    const int printerStep = engine.addTurnStep([this] { designScreen->printerManager.Poll(); }, [this] {
        return printJobsUnderWay(designScreen->printerManager) ? kBusyStepPaceMs : kRestStepPaceMs;
    });
    while (!engine.quit)
        engine.step();
    engine.removeTurnStep(printerStep);
    engine.removeTurnStep(cloudStep);
}

void Application::watchForFirstFrame()
{
    // A turn step of its own, added before the main window's steps: the step that opens a file
    // named on the command line runs in the turn after the window's first frame (the pass that
    // shows a window leaves its turn to the next) and asks its questions inside that turn, so the
    // frame is logged before any of them.
    sui::Engine& engine = sui::engine();
    const uint64_t framesBefore = engine.framesDrawn;
    firstFrameStep = engine.addTurnStep([this, framesBefore] {
        sui::Engine& running = sui::engine();
        if (running.framesDrawn == framesBefore)
            return;
        running.removeTurnStep(firstFrameStep);
        firstFrameStep = -1;
        stepDone("main window first frame");
        const uint64_t sinceSplash = r3aTimerGetUST() - splashStart;
        SDL_Log("Main window first frame %llu ms after the splash minimum",
                static_cast<unsigned long long>(sinceSplash > kSplashMs ? sinceSplash - kSplashMs : 0));
    }, [] { return sui::Engine::kNoPace; });
}

void Application::shutDown()
{
    Logger::getInstance()->stopSending();
    Logger::getInstance()->checkpoint("shutdownStart");
    // The printer agent ends once its jobs are done, however the run ends (the quit command, a
    // close request from the desktop, a quit during start-up); the request goes out before the
    // printer link is let go, which waits for it.
    tellAgentToEnd();
    // A request of the desktop that no main window's close handler took (it came during
    // start-up, or the window had gone): what the user has not saved is kept all the same.
    if (designScreen && designScreenReady && endRequested())
        designScreen->keepUnsavedForRecovery(true);
    // The window's size and place for the next start, while the window still exists.
    if (designScreen && engineStarted && designScreenReady)
        designScreen->rememberWindowPlace();
    // The main screen holds references into the cloud root and the settings: it goes first,
    // whichever way the run ended.
    if (designScreen && engineStarted && designScreenReady)
        releaseFromEngine(designScreen);
    splash.reset();
    const std::string jobFolder = designScreen ? designScreen->printerManager.jobFolder() : std::string();
    const std::string autosaveFolder =
        designScreen && designScreenReady ? designScreen->getDataFolder() + "/autosaves" : std::string();
    std::shared_ptr<DesignScreen> going;
    {
        // Taken from the last resort's sight first: it never looks at a main screen being destroyed.
        std::lock_guard lock(agentEndMutex);
        agentEndHandled = true;
        going = std::move(designScreen);
    }
    going.reset();
    cloud.reset();
    cloudMan.reset();
    recorder.reset();
    // Settings never read are not written: that would put the defaults over the user's.
    if (settings && settingsLoaded)
        settings->save();
    contourbuf::releaseFiller();
    if (engineStarted)
        sui::Engine::terminate();
    SDL_EnableScreenSaver();
    IMG_Quit();
    Logger::getInstance()->quit();
    // This run's own autosaves (those of a run that ended abnormally stay for recovery), then the
    // print jobs' files of this run and of ended runs.
    TemporaryFileRemover::getInstance()->removeTemporaryFiles();
    // A run that keeps nothing for recovery leaves no owner file behind, and tells the next start
    // that it ended in order: designs an earlier run kept are offered as that run's.
    if (!autosaveFolder.empty() && !AutosaveOwner::keptByProcess(autosaveFolder)) {
        AutosaveOwner::release(autosaveFolder);
        if (isFolder(autosaveFolder))
            AutosaveOwner::noteCleanEnd(autosaveFolder);
    }
    if (!jobFolder.empty())
        DesignScreen::removeJobFilesAtExit(jobFolder);
    SDLNet_Quit();
    SDL_Quit();
    sdlStarted = false;
    logoutput::restore();
}
