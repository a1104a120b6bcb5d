#pragma once

#include <memory>

#include "app/MainScreenPart.h"
#include "sui/Event.h"
#include "sui/PagesContainer.h"

class CloudEntry;
class CloudLibraryPanel;
class CloudLoginPanel;
class CloudProgressPanel;
class DesignScreen;

namespace sui {
class Container;
class Image;
}  // namespace sui

// The collapsible library side panel of the main screen, in design mode at the right of the 3D
// view: a pages container whose pages are the sign-in page ("cloudLogin"), the progress page
// ("cloudProgress") and the library page ("cloudLibrary"). The cloud glue switches between them;
// the chevron at the edge of the 3D view expands and collapses the panel, and the choice is kept
// in the per-user settings. Main thread only.
class LibraryExplorer : public sui::PagesContainer, public MainScreenPart {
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
    bool libraryPageShown() const;
    bool loginPageShown() const;
    bool progressPageShown() const;

    // Expands or collapses the panel, remembering the choice.
    void setExpanded(bool value);
    bool isExpanded() const { return expanded; }
    void onExpandLibraryExplorerButtonRelease(sui::Event& event);
    void onTouchNavUpButton(sui::Event& event);
    void onOfflineSignInTouch(sui::Event& event);

    // Download reports of the library's files; nothing waits for them until files open from the
    // library page.
    void onCloudFileDownloaded(const std::shared_ptr<CloudEntry>& entry, bool success);
    void onCloudFileDownloadProgress(const std::shared_ptr<CloudEntry>& entry, float fraction, bool& cancel);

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

private:
    void applyExpanded();
    void showPage(sui::Widget* page);
};
