#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

#include "core/filesystem.h"
#include "sui/Container.h"
#include "sui/Event.h"

class DesignScreen;
class LinkoraData;

namespace sui {
class ProgressBar;
class SuiReader;
}  // namespace sui

// The model-kit viewer of the library page: the folders of one opened kit, each a caption and a
// grid of its scenes' thumbnails, and a row of the kit's environment scenes above them. The kit
// is unpacked and read on its own worker thread; the viewer polls its state once a frame and
// swaps its progress area for the content when reading has finished. Choosing an item (Return,
// a double click) or an environment dispatches the viewer's action event (type 0) at itself;
// the library page forwards it and the library explorer opens `selectedPath`. UI thread only.
class LinkoraViewer : public sui::Container {
public:
    LinkoraViewer() = default;
    LinkoraViewer(const LinkoraViewer&) = default;
    LinkoraViewer& operator=(const LinkoraViewer&) = default;
    ~LinkoraViewer() override;

    static void registerWidgetClass();

    bool readProperties(sui::SuiReader& reader) override;
    void draw() override;
    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    // Takes the named children and wires the keys, the pointer and the environment row.
    void init(DesignScreen* screen);
    // Shows a kit: its content when it has already been read, else the progress area while its
    // worker unpacks and reads it. False when the kit is neither downloaded nor unpacked.
    bool initItems(std::shared_ptr<LinkoraData> data);
    void showDownloading();
    void updateDownloadProgress(float fraction);
    // The progress area with a message in place of the bar: the kit cannot be shown.
    void showError(const char* key);
    void close();
    void setParentKeyControl(std::shared_ptr<sui::Widget> widget) { parentKeyControl = widget; }

    void populate();
    // Gives the viewer the keyboard, with its first item selected when it shows items.
    void takeKeyboard();
    void select(sui::Widget* item);
    // Steps the selection to the next (or previous) item by a measure and a group key that the
    // metric writes; a key of 0 means "in no group".
    void selectNextItem(bool backward, const std::function<int(sui::Widget*, long&)>& metric);
    void showProgress(bool show);

    void onKeyDown(sui::KeyboardEvent& event);
    void onTouchEnd(sui::TouchEvent& event);
    void onEnviromentsFolderClick(sui::TouchEvent& event);
    void onItemHit();
    void onFolderTouchStart(sui::TouchEvent& event);
    void onFolderDoubleTap(sui::TouchEvent& event);

    const std::shared_ptr<LinkoraData>& getKit() const { return kit; }
    const std::list<std::shared_ptr<sui::Widget>>& getItems() const { return items; }
    sui::Widget* getSelectedItem() const { return selectedItem; }
    // The item the last press on a folder began on, whatever the button; null after a rebuild.
    sui::Widget* getPressedItem() const { return pressedItem; }
    const filesystem::path& getSelectedPath() const { return selectedPath; }

    std::weak_ptr<sui::Widget> parentKeyControl;
    sui::Widget* selectedItem { nullptr };
    std::list<std::shared_ptr<sui::Widget>> items;
    sui::Container* progress { nullptr };
    sui::ProgressBar* progressBar { nullptr };
    sui::Container* foldersContainer { nullptr };
    sui::Container* enviromentsFolder { nullptr };
    sui::Container* scrollPanel { nullptr };
    std::shared_ptr<sui::Widget> gridItemTemplate;
    std::shared_ptr<sui::Widget> listItemTemplate;
    std::shared_ptr<sui::Widget> selectedItemStyle;
    std::shared_ptr<sui::Widget> linkorasEnvironmentTemplate;
    std::shared_ptr<sui::Widget> linkorasFolderCaptionTemplate;
    std::shared_ptr<sui::Widget> linkorasFolderTemplate;
    std::shared_ptr<LinkoraData> kit;
    filesystem::path selectedPath;

private:
    sui::Widget* pressedItem { nullptr };
    // The progress area says the kit is empty (shown content, for the frame's poll).
    bool emptyShown { false };
    bool kitRead() const;
    bool kitHasEnvironments() const;
    // Read, and without a scene in any folder or an environment.
    bool kitIsEmpty() const;
    // Shows the content, or for an empty kit the words that say so in its place.
    void showContent();
    bool fitFolderHeights();
    // Lays out the window that shows the viewer again at the next frame.
    void invalidateWindow();
    void showProgressText(const char* key, bool barShown);
    void dispatchAction();
    // Removes the archive of a kit that could not be unpacked, so that opening the kit again
    // downloads it afresh instead of failing on the same damaged bytes.
    void discardDamagedArchive();
};
