// The library page's hosting of the model-kit viewer: showing and leaving a kit, downloading it
// when it is not on this computer, passing the download's progress on and forwarding the
// viewer's choice as the page's own action.
#include <SDL.h>

#include "app/DesignScreen.h"
#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloudui/CloudUiText.h"
#include "cloudui/CloudDataView.h"
#include "cloudui/CloudLibraryPanel.h"
#include "cloudui/ModelKitViewer.h"
#include "formats3d/archive/LinkoraData.h"
#include "graphics/AlertSink.h"
#include "panels/ChildLookup.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/MultiStateButton.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"

using cloudui::formatted;
using cloudui::kRightButton;
using cloudui::text;

namespace {


void onLinkoraTouchEndThunk(sui::Event& event)
{
    static_cast<CloudLibraryPanel*>(event.data)->onLinkoraTouchEnd(static_cast<sui::TouchEvent&>(event));
}

void onLinkoraTouchHoverThunk(sui::Event& event)
{
    static_cast<CloudLibraryPanel*>(event.data)->onLinkoraViewerTouchHover(static_cast<sui::TouchEvent&>(event));
}

// The bar's search, sort and view buttons make no sense inside a kit.
void setBarButtonsVisibility(CloudLibraryPanel& panel, int visibility)
{
    sui::Widget* const buttons[] = { panel.searchButton.get(), panel.orderButton.get(), panel.viewButton };
    for (sui::Widget* button : buttons)
        if (button)
            button->visibility = visibility;
}

}  // namespace

void CloudLibraryPanel::initKitViewer()
{
    linkoraViewer = dynamic_cast<LinkoraViewer*>(findWidgetByName("linkoraViewer").get());
    if (!linkoraViewer)
        return;
    linkoraViewer->init(designScreen);
    linkoraViewer->addListener(sui::EventCode::Action, &CloudLibraryPanel::onLinkoraAction, this);
    linkoraViewer->addListener(sui::EventCode::Move, &onLinkoraTouchHoverThunk, this);
    linkoraViewer->addListener(sui::EventCode::Release, &onLinkoraTouchEndThunk, this);
    if (designScreen)
        linkoraContextMenu = designScreen->findMenu("linkoraContextMenu");
}

bool CloudLibraryPanel::showKitViewer(std::shared_ptr<CloudEntry> kit)
{
    if (!kit || !library || !linkoraViewer)
        return false;
    // The kit's id names its unpack folder: only digits stay inside the kits folder.
    if (!CloudEntry::IsValidId(kit->GetId())) {
        SDL_Log("Kit '%s' refused: its id is not a library id\n", kit->GetName().c_str());
        gfx::AlertSink::show(gfx::AlertKind::Error, text("vKitTitle"), text("msgKitRefused"));
        return false;
    }
    setBarButtonsVisibility(*this, sui::Hidden);
    kitEntry = kit;
    linkoraViewer->visibility = sui::Visible;
    if (scrollPanel)
        scrollPanel->visibility = sui::Collapsed;

    const filesystem::path archive = library->GetCacheEntryPath(kit.get(), false);
    const filesystem::path folder = library->GetCloud().GetKitsFolder() / kit->GetId();
    auto data = std::make_shared<LinkoraData>(kit->GetId(), archive, folder);
    if (!linkoraViewer->initItems(data)) {
        library->DownloadData(kit, true);
        linkoraViewer->showDownloading();
    }
    kitData->emplace(kit->GetId(), data);
    linkoraViewer->setParentKeyControl(nullptr);
    updateEngine();
    return true;
}

void CloudLibraryPanel::hideKitViewer()
{
    setBarButtonsVisibility(*this, sui::Visible);
    if (linkoraViewer) {
        linkoraViewer->close();
        linkoraViewer->visibility = sui::Collapsed;
    }
    if (scrollPanel)
        scrollPanel->visibility = sui::Visible;
    updateEngine();
}

void CloudLibraryPanel::refreshKit(const std::shared_ptr<CloudEntry>& entry)
{
    // A sync may have replaced the entry object meanwhile: the id tells the kit.
    if (!entry || !kitEntry || entry->GetId() != kitEntry->GetId() || !linkoraViewer)
        return;
    auto found = kitData->find(entry->GetId());
    if (found == kitData->end())
        return;
    // The download has ended; when the kit is still not on this computer it failed, and the
    // viewer says so rather than showing the download as under way.
    if (!linkoraViewer->initItems(found->second))
        linkoraViewer->showError("msgKitDownloadFailed");
}

void CloudLibraryPanel::onCloudFileDownloadProgress(const std::shared_ptr<CloudEntry>& entry, float fraction)
{
    if (!entry)
        return;
    if (dataView)
        dataView->updateDownloadProgress(entry.get(), fraction);
    if (kitEntry && entry->GetId() == kitEntry->GetId() && linkoraViewer)
        linkoraViewer->updateDownloadProgress(fraction);
}

filesystem::path CloudLibraryPanel::getSelectedSnapObjectPath() const
{
    return linkoraViewer ? linkoraViewer->getSelectedPath() : filesystem::path();
}

void CloudLibraryPanel::onLinkoraAction(sui::EventTemplate<sui::Widget>& event)
{
    auto* panel = static_cast<CloudLibraryPanel*>(event.data);
    if (!panel)
        return;
    // The page's listeners see the kit's choice as the page's own action, with `kitEntry` set.
    sui::Event action(sui::EventCode::Action);
    panel->dispatch(action, sui::Event::AtTarget);
}

void CloudLibraryPanel::onLinkoraViewerTouchHover(sui::TouchEvent& event)
{
    if (!linkoraViewer || event.buttons == 0)
        return;
    auto* item = dynamic_cast<sui::Container*>(linkoraViewer->getSelectedItem());
    if (ownerScreen && ownerScreen->dragging) {
        // Only the drag leaving the page is watched for.
        onViewerTouchHover(event, item, false);
        return;
    }
    sui::Widget* pressed = sui::Engine::running() ? sui::engine().pressedWidget.get() : nullptr;
    onViewerTouchHover(event, item, item && pressed == item);
}

void CloudLibraryPanel::onLinkoraTouchEnd(sui::TouchEvent& event)
{
    if (!linkoraViewer || !linkoraContextMenu)
        return;
    sui::Widget* item = linkoraViewer->getSelectedItem();
    // While the release bubbles up to the viewer, the released widget is the event's source. The
    // engine keeps the pressed widget for the left button only, so the viewer's own record of
    // the last pressed item tells that the press began on this item too.
    if (event.buttons != kRightButton || !item || event.phase != sui::Event::Bubbling || event.source != item
        || (ownerScreen && ownerScreen->dragging) || linkoraViewer->getPressedItem() != item)
        return;
    const filesystem::path path = getSelectedSnapObjectPath();
    const std::string name = path.empty() ? std::string() : path.filename();
    if (auto open = linkoraContextMenu->findItemByName("open_file"))
        open->setText(formatted("explorer.open_file", name).c_str());
    if (auto merge = linkoraContextMenu->findItemByName("merge_file"))
        merge->setText(formatted("explorer.merge_file", name).c_str());
    linkoraContextMenu->update(false);
    linkoraContextMenu->show(event.x, event.y, false, false);
}
