#include "cloudui/CloudGlue.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>

#include "app/DesignScreen.h"
#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudTask.h"
#include "cloud/CloudTaskQueue.h"
#include "cloud/DownloadFontsCloudTaskGroup.h"
#include "cloudui/CloudLibraryPanel.h"
#include "cloudui/CloudLoginPanel.h"
#include "cloudui/CloudProgressPanel.h"
#include "cloudui/CloudThumbnail.h"
#include "cloudui/LibraryExplorer.h"
#include "core/file_types.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/TextLabel.h"

namespace {

using State = StateMachine<CloudLibrary>::State;

// Codes of a library's last result that the browser tells apart.
constexpr int kNothingToDo = 1;
constexpr int kSignedIn = 0;
constexpr int kWrongCredentials = -1;
constexpr int kServerRefused = -2;
constexpr int kUnusableReply = -3;
constexpr int kTransportFailed = -4;
constexpr int kTooManyDevices = -5;
constexpr int kTooManyActiveDevices = -6;
constexpr int kNoConnection = -12;
constexpr int kInsufficientStorage = -14;
constexpr int kCancelled = -15;
constexpr int kServiceUnavailable = CloudLibrary::kResultServiceUnavailable;
constexpr int kNotSaved = CloudLibrary::kResultNotSaved;
constexpr int kTlsFailed = _StateMachine::kTlsFailed;

// Results after which the library goes on offline with what this computer holds: the service
// cannot be reached, or only over a connection that cannot be trusted.
bool isOfflineResult(int result)
{
    // A server that answers too slowly or breaks off its reply counts as one that cannot be
    // reached: the library saved here stays browsable meanwhile.
    return result == kNoConnection || result == kTlsFailed || result == kTransportFailed;
}

// Why the library is offline, when there is more to say than that it is (a language key): a
// refused certificate, a server that did not answer in time, or one whose answer broke off.
const char* offlineReasonKey(const CloudLibrary& library)
{
    if (library.lastResult == kTlsFailed)
        return "msgServerNotTrusted";
    if (library.lastResult == kTransportFailed)
        return library.lastResultTimedOut ? "msgServerTimedOut" : "msgHttpError";
    return nullptr;
}

// Why the library is not saved here, and when it tries again by itself: said to the second, the
// second rounded up, so the try is never said to come before it is due.
std::string notSavedWords(const CloudLibrary& library)
{
    if (!library.retryArmed || !library.retryForSave)
        return sui::Engine::translated("msgLibraryNotSaved");
    const auto wait = std::max(library.retryDue - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero());
    const auto due = std::chrono::ceil<std::chrono::seconds>(std::chrono::system_clock::now()
                                                              + std::chrono::duration_cast<std::chrono::system_clock::duration>(wait));
    const std::time_t when = std::chrono::system_clock::to_time_t(due);
    std::tm local {};
    localtime_r(&when, &local);
    std::string pattern;
    if (!sui::Engine::translate(pattern, "fmtTime"))
        pattern = "%H:%M:%S";
    char time[64];
    const size_t length = std::strftime(time, sizeof time, pattern.c_str(), &local);
    const Lang* lang = sui::Engine::language();
    const std::string at(time, length);
    return lang ? lang->format("msgLibraryNotSavedRetryAt", at) : at;
}

void onLoginActionThunk(sui::Event& event)
{
    if (auto* glue = static_cast<CloudGlue*>(event.data))
        glue->onCloudLoginPanelAction(event);
}

void onProgressActionThunk(sui::Event& event)
{
    if (auto* glue = static_cast<CloudGlue*>(event.data))
        glue->onCloudProgressPanelAction(event);
}

}  // namespace

CloudGlue::~CloudGlue() = default;

void CloudGlue::init(DesignScreen* screen)
{
    Y3DCloudMan::init(screen);
    sui::WidgetsMap& widgets = screen->widgets;
    libraryExplorer = widgets.findWidget<LibraryExplorer>("libraryExplorer");
    cloudLoginPanel = widgets.findWidget<CloudLoginPanel>("cloudLogin");
    cloudProgressPanel = widgets.findWidget<CloudProgressPanel>("cloudProgress");
    cloudLibraryPanel = widgets.findWidget<CloudLibraryPanel>("cloudLibrary");
    cloudLibraryPanelInDialog = widgets.findWidget<CloudLibraryPanel>("cloudLibraryInDialog");
    if (cloudLoginPanel)
        cloudLoginPanel->addListener(sui::EventCode::Action, &onLoginActionThunk, this);
    if (cloudProgressPanel)
        cloudProgressPanel->addListener(sui::EventCode::Action, &onProgressActionThunk, this);

    // A configuration that would send the password in the clear reaches no peer: the sign-in
    // page says so from the start.
    if (!screen->cloud.IsConfiguredSafely() && cloudLoginPanel)
        cloudLoginPanel->showError("msgCloudNotConfiguredSafely");
    std::shared_ptr<CloudLibrary> last = screen->cloud.GetDefaultLibrary();
    if (!last)
        return;
    if (last->IsLoading()) {
        // A big library is still being read: the panel says so, and what follows a start (the
        // form's password, the automatic sign-in) waits until it is read.
        if (cloudLoginPanel)
            cloudLoginPanel->setCredentials(last->typedEmail.c_str(), "");
        waitForLoad(last, true);
        return;
    }
    startWith(last);
}

void CloudGlue::waitForLoad(const std::shared_ptr<CloudLibrary>& loading, bool atStart)
{
    loadingLibrary = loading;
    startWhenLoaded = atStart;
    setProgressMessage("LoadingLibrary");
    if (libraryExplorer)
        libraryExplorer->showProgressPage();
    SDL_Log("The library page waits for the library saved on this computer to be read");
}

void CloudGlue::OnLibrarySetNotSaved(CloudLibrary& notSaved)
{
    if (notSaved.lastResult == kNotSaved && notSaved.retryArmed && notSaved.retryForSave) {
        // Said as a sync that could not be saved says it, with the time it is tried again.
        const std::weak_ptr<CloudLibrary> shown = notSaved.GetCloud().FindLibrary(notSaved.GetFolderName());
        if (cloudLibraryPanel)
            cloudLibraryPanel->setWarning([shown] {
                const std::shared_ptr<CloudLibrary> held = shown.lock();
                return held ? notSavedWords(*held) : sui::Engine::translated("msgLibraryNotSaved");
            });
        return;
    }
    // Signing out: the sign-in page that follows says it.
    signOutNotSaved = true;
}

void CloudGlue::OnLibraryLoaded(CloudLibrary& loaded)
{
    if (!loadingLibrary || loadingLibrary.get() != &loaded)
        return;
    const std::shared_ptr<CloudLibrary> last = std::move(loadingLibrary);
    SDL_Log("The library saved on this computer is read");
    if (!startWhenLoaded) {
        // A sign-in waited for it: it goes on now.
        setProgressMessage("SigningIn");
        return;
    }
    setProgressMessage("PleaseWait");
    showLoginPage();
    startWith(last);
}

void CloudGlue::startWith(const std::shared_ptr<CloudLibrary>& last)
{
    DesignScreen* screen = getDesignScreen();
    if (!screen)
        return;
    if (cloudLoginPanel)
        cloudLoginPanel->setCredentials(last->typedEmail.c_str(), last->GetPassword().c_str());
    if (last->IsOpenElsewhere()) {
        showOpenElsewhere(last);
        return;
    }
    // Without a kept password the account cannot sign in by itself: the form asks for it, and
    // says why when no keyring could keep it.
    if (last->GetPassword().empty()) {
        if (last->GetAutoLogin() && last->IsKeyringUnavailable() && cloudLoginPanel
            && screen->cloud.IsConfiguredSafely())
            cloudLoginPanel->showError("msgPasswordNotKept");
        return;
    }
    if (last->GetAutoLogin() && screen->cloud.IsConfiguredSafely()) {
        autoLogin = last.get();
        if (last->lastSyncTime != 0 && cloudLibraryPanel && libraryExplorer) {
            // A library synchronised here before is browsable at once, however long the server
            // takes to answer the sign-in: the status says it is connecting.
            library = last;
            cloudLibraryPanel->setLibrary(last);
            cloudLibraryPanel->resetFolder(false);
            cloudLibraryPanel->setStatus(CloudLibraryPanel::Connecting);
            libraryExplorer->showLibraryPage();
            SDL_Log("The library page shows the library saved on this computer while it signs in");
        } else if (libraryExplorer) {
            libraryExplorer->showProgressPage();
        }
        SDL_Log("The library of the last account signs in by itself");
        last->Login();
    }
}

Thumbnail* CloudGlue::CreateThumbnail()
{
    return new CloudThumbnail();
}

bool CloudGlue::IsFileTypeSupported(CloudEntry* entry, const char* extension)
{
    if (!extension || !*extension)
        return true;
    if (entry && entry->IsFont())
        return true;
    return file_types::getFileExtensionType(extension) != file_types::FT_UNKNOWN;
}

bool CloudGlue::libraryPageShown() const
{
    return libraryExplorer && libraryExplorer->libraryPageShown();
}

void CloudGlue::showLoginPage()
{
    if (libraryExplorer)
        libraryExplorer->showLoginPage();
    if (DesignScreen* screen = getDesignScreen())
        screen->invalidate();
}

void CloudGlue::showOpenElsewhere(const std::shared_ptr<CloudLibrary>& held)
{
    // Another window holds the library: this one shows it as saved, and says why it neither
    // signs in nor keeps changes.
    library = held;
    if (cloudLibraryPanel) {
        cloudLibraryPanel->setLibrary(held);
        cloudLibraryPanel->resetFolder(false);
        cloudLibraryPanel->setWarning([] { return sui::Engine::translated("msgLibraryOpenElsewhere"); });
    }
    if (libraryExplorer)
        libraryExplorer->showLibraryPage();
    SDL_Log("The library page shows the library another window holds");
}

void CloudGlue::setProgressMessage(const char* key)
{
    if (cloudProgressPanel)
        cloudProgressPanel->setTextMessage(key);
}

void CloudGlue::OnLibraryStateChanged(CloudLibrary& changed, const State* previous)
{
    const State* current = changed.GetCurrentState();
    if (current == &CloudLibraryStates::loginState) {
        // A sign-in starts: its account becomes the one the browser shows.
        const char* email = cloudLoginPanel ? cloudLoginPanel->getEmail() : "";
        std::shared_ptr<CloudLibrary> found = changed.GetCloud().FindLibraryByEmail(email);
        // A sign-in the form did not start (a sync timer's) names its own library.
        if (!found || found.get() != &changed)
            found = changed.GetCloud().FindLibraryByEmail(changed.typedEmail);
        library = found;
        // Each sign-in walks the fonts of its own library.
        if (DesignScreen* screen = getDesignScreen())
            fonts = std::make_shared<DownloadFontsCloudTaskGroup>(changed, *screen, screen->cloudFontsDirectory,
                                                                  screen->fontsInstallation);
        if (cloudLibraryPanel)
            cloudLibraryPanel->setLibrary(library);
        if (libraryPageShown() && cloudLibraryPanel)
            cloudLibraryPanel->setStatus(CloudLibraryPanel::Connecting);
    } else if (!library || changed.typedEmail != library->typedEmail) {
        return;
    }

    // Sync progress.
    const State* syncing = &CloudLibraryStates::syncing;
    if (previous == syncing || current == syncing) {
        if (current == syncing && cloudLibraryPanel)
            cloudLibraryPanel->setStatus(CloudLibraryPanel::Connecting);
        if (cloudLibraryPanel)
            cloudLibraryPanel->updateUploadAndSyncProgress();
    }

    // The connection was lost while the user browses: keep the cached library and try again later.
    const bool signedOutState = current == &CloudLibraryStates::syncFailed || current == &CloudLibraryStates::disconnected;
    if (library && isOfflineResult(library->lastResult) && libraryPageShown() && signedOutState) {
        if (cloudLibraryPanel)
            cloudLibraryPanel->setOffline(offlineReasonKey(*library));
        changed.ScheduleSync();
        // A sign-in of start-up that showed the saved library meanwhile is over as well.
        if (previous == &CloudLibraryStates::loginState)
            autoLogin = nullptr;
        return;
    }

    if (previous == &CloudLibraryStates::loginState) {
        leaveLogin(changed);
        return;
    }

    if (previous && (current == &CloudLibraryStates::disconnected || current == &CloudLibraryStates::deactivatingDevice)) {
        onSignedOut(changed, current == &CloudLibraryStates::deactivatingDevice);
        return;
    }

    if (current == &CloudLibraryStates::synced) {
        // Every sync may have brought fonts: the walk fetches the missing ones and lists them all.
        if (fonts && library) {
            fonts->Prepare();
            library->GetCloud().AddTaskGroup(fonts);
        }
        if (cloudLibraryPanel) {
            cloudLibraryPanel->setStatus(CloudLibraryPanel::Connected);
            cloudLibraryPanel->resetFolder(library->hasRemoteChanges);
        }
        if (cloudLoginPanel)
            cloudLoginPanel->showError(nullptr, nullptr, nullptr);
        if (libraryExplorer)
            libraryExplorer->showLibraryPage();
        if (cloudLibraryPanel)
            cloudLibraryPanel->updateLastSyncTime();
        SDL_Log("The library page shows the synchronised library");
        return;
    }

    if (current == &CloudLibraryStates::syncFailed) {
        // A sync this computer could not save still brought the service's changes: the library
        // page shows them, and says why the library is not called synchronised.
        const bool notSaved = library->lastResult == kNotSaved;
        if ((library->lastResult == kInsufficientStorage || notSaved) && libraryExplorer)
            libraryExplorer->showLibraryPage();
        const std::string message = getSyncErrorMessage();
        if (libraryPageShown()) {
            if (cloudLibraryPanel) {
                cloudLibraryPanel->setWarning([this] { return getSyncErrorMessage(); });
                cloudLibraryPanel->resetFolder(notSaved && library->hasRemoteChanges);
            }
        } else {
            showLoginPage();
            if (cloudLoginPanel)
                cloudLoginPanel->showError(message.c_str(), nullptr, nullptr);
        }
    }
}

void CloudGlue::leaveLogin(CloudLibrary& changed)
{
    const int result = changed.lastResult;
    const bool automatic = autoLogin == &changed;
    if (result == kSignedIn) {
        const bool deactivationPage = cloudLoginPanel && cloudLoginPanel->getPage() == CloudLoginPanel::kDeactivateDevice;
        if (automatic && changed.lastSyncTime != 0 && cloudLibraryPanel) {
            // Signed in by itself with a library synchronised here before: that library is
            // browsable while the sync runs, however long it takes.
            cloudLibraryPanel->resetFolder(false);
            cloudLibraryPanel->setStatus(CloudLibraryPanel::Connecting);
            if (libraryExplorer)
                libraryExplorer->showLibraryPage();
            SDL_Log("The library page shows the library saved on this computer while it synchronises");
        } else if (!deactivationPage) {
            setProgressMessage("Synchronization");
        }
    } else if (result == kNothingToDo || result == kCancelled) {
        showLoginPage();
    } else if (isOfflineResult(result) && automatic) {
        // Started offline: the cached library stays browsable, and says it is offline (and why,
        // when the server's certificate was refused).
        if (cloudLibraryPanel) {
            cloudLibraryPanel->resetFolder(false);
            cloudLibraryPanel->setOffline(offlineReasonKey(changed));
        }
        if (libraryExplorer)
            libraryExplorer->showLibraryPage();
        // As after a connection lost while browsing, the sign-in is tried again a little
        // later, so the library comes back by itself once the network does.
        changed.ScheduleSync();
        SDL_Log("The library page shows the library saved on this computer: %s",
                result == kTlsFailed             ? "the server's certificate was refused"
                : result != kTransportFailed    ? "no connection"
                : changed.lastResultTimedOut ? "the server did not answer in time"
                                               : "the server's answer broke off");
    } else {
        const char* key = !changed.GetCloud().IsConfiguredSafely() ? "msgCloudNotConfiguredSafely"
                        : result == kNoConnection                   ? "msgConnectionError"
                        : result == kTlsFailed                      ? "msgServerNotTrusted"
                        : result == kWrongCredentials               ? "msgAuthError"
                                                                    : "msgLoginError";
        if (cloudLoginPanel)
            cloudLoginPanel->showError(key);
        showLoginPage();
        SDL_Log("The sign-in failed (%d): the sign-in page says so", result);
    }
    autoLogin = nullptr;
}

void CloudGlue::onSignedOut(CloudLibrary& changed, bool deactivating)
{
    // A signed-out account never keeps its password, here or in the form: the next start must
    // not sign anybody in with it, nor offer it pre-filled.
    changed.SetPassword("");
    if (cloudLoginPanel)
        cloudLoginPanel->setCredentials(cloudLoginPanel->getEmail(), "");
    showLoginPage();
    // The sign-out could not write the library's set here: the form says so, as a save that
    // fails does.
    if (std::exchange(signOutNotSaved, false) && cloudLoginPanel)
        cloudLoginPanel->showError("msgSignOutNotSaved");
    if (library) {
        const int result = library->lastResult;
        if (result == kTooManyActiveDevices && cloudLoginPanel)
            cloudLoginPanel->showError(getSyncErrorMessage().c_str(), "cloud.devicesLink",
                                       changed.GetCloud().GetConfig().storePage(kDevicesPagePath).c_str());
        else if (result == kTooManyDevices && cloudLoginPanel)
            cloudLoginPanel->showError(getSyncErrorMessage().c_str(), "cloud.contactLink",
                                       changed.GetCloud().GetConfig().webSitePage(kContactPagePath).c_str());
    }
    // Asked for with the sign-out: this computer's copy of the library goes, unless designs saved
    // here still wait to be uploaded; then the form says it was kept.
    if (std::exchange(changed.removeLocalCopyAtSignOut, false)) {
        const CloudLibrary::LocalCopyRemoval removal = changed.RemoveLocalCopy();
        if (removal == CloudLibrary::LocalCopyRemoval::KeptForUploads) {
            if (cloudLoginPanel)
                cloudLoginPanel->showError("msgLocalCopyKept");
        } else if (removal != CloudLibrary::LocalCopyRemoval::Removed) {
            // Another window holds the library, or the disk refused some of its files.
            if (cloudLoginPanel)
                cloudLoginPanel->showError("msgLocalCopyNotRemoved");
        } else if (DesignScreen* screen = getDesignScreen()) {
            // The record of the font packs may be gone with the copy: the fonts it named are.
            screen->cloudFontsDirectory.Load();
            // Open designs from the gone copy are kept as designs of their own.
            screen->letGoOfRemovedLibrary();
        }
    }
    SDL_Log("The library is signed out%s", deactivating ? " and this device deactivated" : "");
    fonts.reset();
    library.reset();
}

std::string CloudGlue::getSyncErrorMessage() const
{
    if (!library || library->lastResult > 0)
        return std::string();
    switch (library->lastResult) {
    case kTlsFailed:
        return sui::Engine::translated("msgServerNotTrusted");
    case kServiceUnavailable:
        return sui::Engine::translated("msgServiceUnavailableError");
    case kInsufficientStorage:
        return sui::Engine::translated("msgInsufficientStorageError");
    case kNotSaved:
        return notSavedWords(*library);
    case kTooManyActiveDevices:
        return sui::Engine::translated("msgTooManyActiveDevicesError");
    case kTooManyDevices:
        return sui::Engine::translated("msgTooManyDevicesError");
    case kTransportFailed:
        if (!library->GetCloud().IsNewtorkAvailable())
            return sui::Engine::translated("msgConnectionError");
        return sui::Engine::translated(library->lastResultTimedOut ? "msgServerTimedOut" : "msgHttpError");
    case kUnusableReply:
        return sui::Engine::translated("msgUnexpectedResponseError");
    case kServerRefused: {
        const Lang* lang = sui::Engine::language();
        const std::string code = std::to_string(library->stateMachine.statusCode());
        return lang ? lang->format("msgServerError", code) : std::string("msgServerError");
    }
    default:
        return std::string();
    }
}

void CloudGlue::OnTaskCompleted(CloudTaskResult* result)
{
    if (!result)
        return;
    switch (result->jobType) {
    case CloudJobUploadFile:
    case CloudJobUploadThumbnail:
        if (cloudLibraryPanel)
            cloudLibraryPanel->updateUploadAndSyncProgress();
        break;
    case CloudJobThumbnail: {
        if (result->error != 0)
            break;
        auto* file = dynamic_cast<CloudFileEntry*>(result->entry.get());
        auto* decoded = dynamic_cast<CloudDownloadThumbnailTaskResult*>(result);
        // An entry that already shows a thumbnail keeps it.
        if (file && decoded && !file->GetThumbnail())
            file->SetThumbnail(decoded->ReleaseThumbnail());
        if (cloudLibraryPanelInDialog)
            cloudLibraryPanelInDialog->refreshFolder(false, false, false);
        if (cloudLibraryPanel)
            cloudLibraryPanel->refreshFolder(false, false, false);
        break;
    }
    case CloudJobDownload: {
        if (DesignScreen* screen = getDesignScreen())
            if (sui::Engine::instance)
                sui::Engine::instance->changeCurrentScreen(screen);
        std::shared_ptr<CloudEntry> entry = result->entry;
        if (!entry)
            break;
        if (entry->IsKit()) {
            if (cloudLibraryPanel)
                cloudLibraryPanel->refreshKit(entry);
            break;
        }
        // A store design listed without its size learns it from the download.
        bool repaired = false;
        const std::string size = entry->GetVariable("file_size");
        auto* design = dynamic_cast<CloudDownloadDesignTaskResult*>(result);
        auto file = std::dynamic_pointer_cast<CloudFileEntry>(entry);
        if ((size.empty() || size == "0") && design && design->size != 0 && file) {
            std::shared_ptr<CloudFileEntry> fixed = file->FixSize(static_cast<int>(design->size));
            if (fixed && result->library.index.Move(fixed)) {
                result->library.Save(true);
                entry = fixed;
                repaired = true;
            }
        }
        if (cloudLibraryPanel)
            cloudLibraryPanel->refreshFolder(repaired, false, false);
        if (libraryExplorer)
            libraryExplorer->onCloudFileDownloaded(entry, result->error == 0, result->error);
        break;
    }
    default:
        break;
    }
}

void CloudGlue::OnTransferProgress(CloudTaskProgress& progress)
{
    const std::shared_ptr<CloudTask>& task = progress.task;
    if (!task || !task->entry || task->jobType != CloudJobDownload)
        return;
    const std::shared_ptr<CloudEntry>& entry = task->entry;
    long long expected = progress.expectedSize;
    float fraction = 0.0f;
    const bool told = CloudProgressPanel::transferFraction(*entry, static_cast<uint64_t>(progress.downloadNow.load()),
                                                           static_cast<uint64_t>(progress.downloadTotal.load()), expected, fraction);
    // The size taken from the entry is kept for the transfer's later reports.
    progress.expectedSize = expected;
    if (!told)
        return;
    if (entry->HasFlag(CloudEntryFlag::DownloadWanted) && libraryExplorer) {
        bool cancel = false;
        libraryExplorer->onCloudFileDownloadProgress(entry, fraction, cancel);
        if (cancel)
            task->abort = true;
    }
    if (cloudLibraryPanel)
        cloudLibraryPanel->onCloudFileDownloadProgress(entry, fraction);
}

void CloudGlue::onCloudLoginPanelAction(sui::Event&)
{
    DesignScreen* screen = getDesignScreen();
    if (!screen || !cloudLoginPanel)
        return;
    Cloud& cloud = screen->cloud;
    if (!cloud.IsNewtorkAvailable()) {
        cloudLoginPanel->showError("msgNetworkUnavailableError");
        return;
    }
    if (libraryExplorer)
        libraryExplorer->showProgressPage();
    switch (cloudLoginPanel->getPage()) {
    case CloudLoginPanel::kSignIn: {
        const std::string email = cloudLoginPanel->getEmail();
        std::shared_ptr<CloudLibrary> found = cloud.FindLibraryByEmail(email);
        if (!found)
            found = cloud.AddLibrary(email, 0, true);
        if (!found) {
            // An address that cannot name an account folder never reaches the server.
            cloudLoginPanel->showError("msgInvalidEmailError");
            showLoginPage();
            return;
        }
        setProgressMessage("SigningIn");
        found->SetPassword(cloudLoginPanel->getPassword());
        SDL_Log("Signing in to the library");
        if (!found->Login()) {
            // Held by another window (which may not have named the account in "ident" yet):
            // shown as saved, read-only, as at a start.
            if (found->IsOpenElsewhere()) {
                showOpenElsewhere(found);
                break;
            }
            cloudLoginPanel->showError("msgLoginError");
            showLoginPage();
        } else if (found->IsLoading()) {
            // The sign-in starts once the library saved on this computer is read.
            waitForLoad(found, false);
        }
        break;
    }
    case CloudLoginPanel::kSignUp:
    case CloudLoginPanel::kForgotPassword:
        setProgressMessage("PleaseWait");
        break;
    case CloudLoginPanel::kDeactivateDevice:
        setProgressMessage("DeactivatingDevice");
        break;
    default:
        break;
    }
}

void CloudGlue::onCloudProgressPanelAction(sui::Event&)
{
    if (loadingLibrary) {
        // The library goes on being read; only the sign-in that waited for it is dropped.
        SDL_Log("The sign-in is cancelled while the library is read");
        loadingLibrary->CancelQueuedLogin();
        loadingLibrary.reset();
        setProgressMessage("PleaseWait");
        showLoginPage();
        return;
    }
    if (library) {
        SDL_Log("The sign-in is cancelled");
        library->LogOut(false);
        return;
    }
    // The sign-in has not started yet: its account is still busy with earlier work, such as a
    // sign-out that deactivates this computer on a slow server. The sign-in is dropped, the
    // earlier work goes on, and the form comes back at once.
    DesignScreen* screen = getDesignScreen();
    if (!screen || !cloudLoginPanel)
        return;
    std::shared_ptr<CloudLibrary> waiting = screen->cloud.FindLibraryByEmail(cloudLoginPanel->getEmail());
    if (waiting && waiting->CancelQueuedLogin()) {
        SDL_Log("The sign-in is cancelled before it started");
        showLoginPage();
    }
}
