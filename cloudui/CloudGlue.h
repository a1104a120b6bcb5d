#pragma once

#include <memory>
#include <string>

#include "app/Y3DCloudMan.h"
#include "sui/Event.h"

class CloudLibrary;
class DownloadFontsCloudTaskGroup;
class CloudLibraryPanel;
class CloudLoginPanel;
class CloudProgressPanel;
class LibraryExplorer;

// The library browser's side of the cloud service: the application's ICloudMan. The cloud root
// reports library state changes, finished background tasks and transfer progress here on the
// main thread, and the glue turns them into the library side panel's page (sign-in, progress or
// library), the library page's status, the sign-in form's error line, thumbnails and refreshes.
// It also answers the sign-in page's continue buttons and the progress page's cancel button.
// Made by main before the cloud root and kept until after it.
class CloudGlue : public Y3DCloudMan {
public:
    CloudGlue() = default;
    ~CloudGlue() override;

    // Finds the side panel's pages in the main screen, listens to the sign-in and progress pages,
    // fills the sign-in form with the default account and, when that account signs in by itself,
    // starts its sign-in behind the progress page.
    void init(DesignScreen* screen) override;

    const char* GetSoftwareType() override { return "3D"; }
    Thumbnail* CreateThumbnail() override;
    // An extension the application imports; also a name without one and any font.
    bool IsFileTypeSupported(CloudEntry* entry, const char* extension) override;
    void OnLibraryStateChanged(CloudLibrary& library, const StateMachine<CloudLibrary>::State* previous) override;
    void OnTaskCompleted(CloudTaskResult* result) override;
    void OnTransferProgress(CloudTaskProgress& progress) override;
    // A library read on a worker: what waited for it (the start, a sign-in) goes on.
    void OnLibraryLoaded(CloudLibrary& library) override;
    // A set the library could not write outside a sync: the library page says so, and when it
    // tries again; a sign-out, after which no page shows the library, says it in a message.
    void OnLibrarySetNotSaved(CloudLibrary& library) override;

    // The translated text of the current library's last failure; empty when it has none to say.
    std::string getSyncErrorMessage() const;

    void onCloudLoginPanelAction(sui::Event& event);
    void onCloudProgressPanelAction(sui::Event& event);

    // Pages of the maker's web sites that the sign-in form's links open, below the configured
    // store and site addresses.
    static constexpr const char* kDevicesPagePath = "/cloud-library/devices";
    static constexpr const char* kContactPagePath = "/contact";

    const std::shared_ptr<CloudLibrary>& currentLibrary() const { return library; }
    CloudLibrary* autoLoginLibrary() const { return autoLogin; }
    // The walk of the signed-in library's fonts, made at its sign-in and offered to the task
    // queue after each sync; null while nobody is signed in.
    const std::shared_ptr<DownloadFontsCloudTaskGroup>& fontsGroup() const { return fonts; }

    LibraryExplorer* libraryExplorer { nullptr };
    CloudLoginPanel* cloudLoginPanel { nullptr };
    CloudProgressPanel* cloudProgressPanel { nullptr };
    CloudLibraryPanel* cloudLibraryPanel { nullptr };
    CloudLibraryPanel* cloudLibraryPanelInDialog { nullptr };

private:
    void showLoginPage();
    // What a start does with the default account's library once it is read: the form's
    // credentials, the page of a library another window holds, the automatic sign-in.
    void startWith(const std::shared_ptr<CloudLibrary>& last);
    // Shows the progress page until the library is read; `atStart` then goes on with startWith,
    // else with the sign-in already queued.
    void waitForLoad(const std::shared_ptr<CloudLibrary>& loading, bool atStart);
    void setProgressMessage(const char* key);
    // Shows a library another window holds: as saved, with a warning that says so.
    void showOpenElsewhere(const std::shared_ptr<CloudLibrary>& held);
    bool libraryPageShown() const;
    // A sign-out: the fonts are dropped, the password is forgotten, the sign-in page comes back.
    void onSignedOut(CloudLibrary& changed, bool deactivating);
    void leaveLogin(CloudLibrary& changed);

    std::shared_ptr<CloudLibrary> library;
    CloudLibrary* autoLogin { nullptr };
    std::shared_ptr<CloudLibrary> loadingLibrary;
    bool startWhenLoaded { false };
    // The sign-out under way could not save the library's set.
    bool signOutNotSaved { false };
    std::shared_ptr<DownloadFontsCloudTaskGroup> fonts;
};
