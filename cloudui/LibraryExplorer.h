#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ILibraryExplorer.h"
#include "app/MainScreenPart.h"
#include "model/SR3DsceneModelDisplayObject.h"
#include "sui/Event.h"
#include "sui/PagesContainer.h"

class CloudEntry;
class CloudLibraryPanel;
class CloudLoginPanel;
class CloudProgressPanel;
class DesignScreen;
class SRscene;

namespace sui {
class Container;
class Image;
class PopupMenuItem;
}  // namespace sui

// Stands in the 3D view for a library file dragged in while it still downloads: the model's box
// as wire edges, filled from the bottom with translucent water as the download goes on. Owned by
// the scene models that show it; the explorer keeps only weak references.
class WaterClockDisplayObject : public SR3DsceneModelDisplayObject {
public:
    void render(SR3DsceneModel& model, SR3DmeshPool* pool, CIwFMat& local, CIwFMat& parent, bool shaded,
                CIwMaterial* material, IwGxPrimType prim, unsigned depth) override;
    // The water level's box (centre and half extents) for a model box at the current progress.
    void waterBox(const CIwFVec3& min, const CIwFVec3& max, CIwFVec3& centre, CIwFVec3& half) const;

    float progress { 0.0f };
};

// The collapsible library side panel of the main screen, in design mode at the right of the 3D
// view: a pages container whose pages are the sign-in page ("cloudLogin"), the progress page
// ("cloudProgress") and the library page ("cloudLibrary"). The cloud glue switches between them;
// the chevron at the edge of the 3D view expands and collapses the panel, and the choice is kept
// in the per-user settings. Main thread only.
class LibraryExplorer : public sui::PagesContainer, public MainScreenPart, public ILibraryExplorer {
public:
    LibraryExplorer() = default;
    LibraryExplorer(const LibraryExplorer&) = default;
    LibraryExplorer& operator=(const LibraryExplorer&) = default;
    ~LibraryExplorer() override;

    // Finds the chevron and its two icons, initialises the three pages (sign-in page current),
    // applies the remembered expanded state and wires the chevron and the offline sign-in link.
    void init(DesignScreen* screen) override;

    void showLoginPage();
    void showProgressPage();
    void showLibraryPage();
    bool libraryPageShown() const override;
    bool loginPageShown() const;
    bool progressPageShown() const;

    // Expands or collapses the panel, remembering the choice.
    void setExpanded(bool value);
    bool isExpanded() const { return expanded; }
    void onExpandLibraryExplorerButtonRelease(sui::Event& event);
    void onTouchNavUpButton(sui::Event& event);
    void onOfflineSignInTouch(sui::Event& event);

    // Opening library files. The library page's action: opens its selected entry, or, while the
    // item is dragged out of the page, adds it to the current scene and drags it (a water clock
    // stands in while the file downloads).
    void onCloudLibraryPanelAction(sui::Event& event);
    // Opens the selected file at once when it is cached, else queues its download and shows the
    // loading dialog, which opens it when it arrives.
    void queueDownloadOrOpenSelectedFile(bool merge);
    // A cached file: a font opens the text tool, any other file a new tab (or joins the current
    // scene with `merge`).
    void openCloudFile(const std::shared_ptr<CloudEntry>& entry, bool merge);
    void queueBackgroundDownload(bool download, bool wanted);
    // The model kit's context menu: its selected scene joins the current scene ("merge_file") or
    // opens in a new tab.
    void onLinkoraContextMenuAction(sui::EventTemplate<sui::PopupMenuItem>& event);

    // Download reports of the library's files (from the cloud glue).
    // `error` is the download's result code: it tells the user why an awaited file did not come.
    void onCloudFileDownloaded(const std::shared_ptr<CloudEntry>& entry, bool success, int error = 0);
    // Says in a message box why the file did not come (nothing for a cancelled download).
    void tellDownloadFailure(const std::shared_ptr<CloudEntry>& entry, int error) const;
    void onCloudFileDownloadProgress(const std::shared_ptr<CloudEntry>& entry, float fraction, bool& cancel);

    // ILibraryExplorer: the library page for the main screen's saves into the library.
    std::shared_ptr<CloudEntry> libraryFolder() const override;
    bool checkBeforeWriting(const std::string& name, const char* titleKey) override;
    void refreshLibraryFolder() override;
    void updateUploadAndSyncProgress() override;

    // The live water clock shown for an entry id, or null.
    std::shared_ptr<WaterClockDisplayObject> placeholderOf(const std::string& id) const;

    CloudLoginPanel* loginPanel() const { return loginPage; }
    CloudLibraryPanel* getLibraryPanel() const { return libraryPanel; }
    CloudProgressPanel* progressPanel() const { return progressPage; }

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    DesignScreen* screen { nullptr };
    sui::Container* expandButton { nullptr };
    sui::Image* openIcon { nullptr };
    sui::Image* closeIcon { nullptr };
    bool expanded { true };
    CloudLibraryPanel* libraryPanel { nullptr };
    CloudLoginPanel* loginPage { nullptr };
    CloudProgressPanel* progressPage { nullptr };
    std::shared_ptr<CloudEntry> pendingEntry;
    bool pendingMerge { false };
    // A placeholder and the scenes it was dragged into: the user may switch tabs before the
    // file arrives, and each of those scenes gets its file.
    struct Placeholder {
        std::weak_ptr<WaterClockDisplayObject> clock;
        std::vector<int16_t> scenes;
    };
    std::map<std::string, Placeholder> placeholders;

private:
    void dragIntoScene(const std::shared_ptr<CloudEntry>& entry);
    // The model kit's choice: an environment for the current scene, or a scene to add or drag.
    void useKitItem();
    void replacePlaceholders(SRscene& scene, WaterClockDisplayObject* clock, const std::shared_ptr<CloudEntry>& entry,
                             bool success);
    SRscene* openScene(int16_t id) const;
    void applyExpanded();
    void showPage(sui::Widget* page);
};
