#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/filesystem.h"
#include "sui/Container.h"
#include "sui/Event.h"

class CloudDataView;
class CloudEntry;
class CloudLibrary;
class DesignScreen;
class LinkoraData;
class LinkoraViewer;

namespace sui {
class PagesContainer;
class ProgressBar;
class Screen;
class TextLabel;
}  // namespace sui

// The library page of the side panel: one folder of the signed-in account's library, with the
// account's name above it and a status bar below it (storage used, whether the library is
// synchronised, offline, synchronising or in trouble, and the time of the last sync). The cloud
// glue gives it its library and drives its status and refreshes. Main thread only.
class CloudLibraryPanel : public sui::Container {
public:
    enum Status : int { Connected = 0, Disconnected = 1, Connecting = 2, Warning = 3 };

    CloudLibraryPanel() = default;
    CloudLibraryPanel(const CloudLibraryPanel&) = default;
    CloudLibraryPanel& operator=(const CloudLibraryPanel&) = default;
    ~CloudLibraryPanel() override;

    // Wires the panel; `full` adds the user bar and the status bar (the library page), without
    // it the panel is a folder picker.
    void init(DesignScreen* screen, sui::Screen* owner, bool full);

    void setLibrary(std::shared_ptr<CloudLibrary> value);
    const std::shared_ptr<CloudLibrary>& getLibrary() const { return library; }
    // Refreshes the usage and, when the index changed or no folder is shown, returns to a valid
    // folder (the root when the shown one is gone).
    void resetFolder(bool indexChanged);
    void changeFolder(std::shared_ptr<CloudEntry> folder);
    void refreshFolder(bool reload, bool clearSelection, bool clearBookmark);

    void setStatus(Status value);
    // The status the bar shows; -1 before the first setStatus.
    int getStatus() const { return status_; }
    void setWarning(const char* text);
    void updateLastSyncTime();
    void updateUploadAndSyncProgress();
    void onSyncButtonClick(sui::Event& event);

    // Download reports of the files listed in the page.
    void onCloudFileDownloadProgress(const std::shared_ptr<CloudEntry>& entry, float fraction);
    void refreshKit(const std::shared_ptr<CloudEntry>& entry);

    // The entries the page lists for the current folder, in order.
    const std::vector<std::shared_ptr<CloudEntry>>& listedEntries() const { return listing; }

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    bool doubleClickAction { true };
    sui::Container* scrollPanel { nullptr };
    CloudDataView* dataView { nullptr };
    sui::TextLabel* folderName { nullptr };
    std::shared_ptr<CloudEntry> currentFolder;
    std::shared_ptr<CloudLibrary> library;
    std::vector<std::shared_ptr<CloudEntry>> crumbFolders;
    std::shared_ptr<CloudEntry> selectedEntry;
    int selectedIndex { -1 };
    sui::ProgressBar* usageBar { nullptr };
    sui::TextLabel* usageText { nullptr };
    sui::PagesContainer* status { nullptr };
    sui::TextLabel* cloudUserName { nullptr };
    std::list<std::shared_ptr<CloudEntry>> clipboard;
    sui::TextLabel* lastSyncTime { nullptr };
    DesignScreen* designScreen { nullptr };
    sui::Screen* ownerScreen { nullptr };

    // Model-kit viewer: a kit opens inside the page in place of the folder listing.
    // Finds the viewer below the page and wires its events; called once by init.
    void initKitViewer();
    // Shows the kit (downloading it first when it is neither cached nor unpacked); false, with
    // the listing left as it was, when the kit cannot be shown.
    bool showKitViewer(std::shared_ptr<CloudEntry> kit);
    void hideKitViewer();
    // The file of the object chosen in the viewer; empty when none.
    filesystem::path getSelectedSnapObjectPath() const;
    static void onLinkoraAction(sui::EventTemplate<sui::Widget>& event);
    LinkoraViewer* linkoraViewer { nullptr };
    std::shared_ptr<CloudEntry> kitEntry;
    std::shared_ptr<std::map<std::string, std::shared_ptr<LinkoraData>>> kitData {
        std::make_shared<std::map<std::string, std::shared_ptr<LinkoraData>>>()
    };
    // End of the model-kit viewer's members.

private:
    void invalidateOwner();
    void showListing();

    std::vector<std::shared_ptr<CloudEntry>> listing;
    int status_ { -1 };
};
