#pragma once

#include <list>
#include <memory>
#include <string>

#include "cloud/CloudEntry.h"
#include "sui/DataView.h"

class Cloud;

namespace sui {
class Texture;
}

// Dispatched at a cloud data view for its own listeners: "CLDV" when the rows in view changed
// (the thumbnails of visible entries are wanted first), "CLDV" + 1 when the keyboard moved the
// highlighted item.
class CloudDataViewEvent : public sui::EventTemplate<sui::Widget> {
public:
    static constexpr int VisibleRowsChanged = sui::EventCode::DataView;
    static constexpr int HighlightChanged = sui::EventCode::DataView + 1;

    explicit CloudDataViewEvent(int type_) : sui::EventTemplate<sui::Widget>(type_) {}
};

// The grid or list of the entries of one library folder. Fills each item widget from its entry
// (caption, folder icon or thumbnail, size and date in list mode, download progress, the looks
// of selected and unsupported entries) and keeps the selection in the entries' flags. The item
// templates have the direct children "thumbnail" (image), "caption" (label) and
// "downloadProgress" (progress bar); the list template also "size" and "date" (labels).
// UI thread only.
class CloudDataView : public sui::DataView<std::shared_ptr<CloudEntry>> {
public:
    using Base = sui::DataView<std::shared_ptr<CloudEntry>>;

    CloudDataView();
    CloudDataView(const CloudDataView&) = default;
    CloudDataView& operator=(const CloudDataView&) = default;
    ~CloudDataView() override;

    // Registers the class with the toolkit under "CloudDataView", unless a class has the name.
    static void registerWidgetClass();

    bool readProperties(sui::SuiReader& reader) override;
    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    void setCloud(Cloud* c) { cloud = c; }

    void initChild(sui::Widget* item, std::shared_ptr<CloudEntry> entry, int index) override;
    void refreshChild(sui::Widget* item, std::shared_ptr<CloudEntry> entry, int index) override;
    void refreshChild(sui::Container* item, const std::shared_ptr<CloudEntry>& entry, bool full);
    void onVisibleRowsChanged() override;
    void onHighlightedItemChanged() override;

    static std::string getSpecialFolderDisplayName(const std::string& name);
    // The tool-tip key of a file drawn greyed (the application cannot use it): a font file or pack
    // the text tool cannot take, or a file of a kind the application cannot open.
    static std::string unsupportedToolTip(const CloudEntry& entry);
    static std::string formatReadableSize(float bytes);

    // Marks the entries in view as Visible (and those scrolled out as not) and announces it.
    void updateThumbsPriority();
    void onParentTouchEnd(sui::TouchEvent& event);

    std::shared_ptr<CloudEntry> getCloudEntry(sui::Widget* item, int& index);
    int findCloudEntry(CloudEntry* entry) const;
    std::shared_ptr<sui::Widget> getChildAt(int index) const;
    std::shared_ptr<CloudEntry> getCloudEntryAt(int index) const;
    void updateDownloadProgress(CloudEntry* entry, float fraction);

    void selectAll();
    void deselectAll();
    void setBookmark(sui::Widget* item);
    void selectionFromBookmark(sui::Widget* item, bool select);
    int getSelectionCount() const;
    std::list<std::shared_ptr<CloudEntry>> getItemsWithFlags(CloudEntryFlag flags) const;
    std::list<std::shared_ptr<CloudEntry>> cut();
    std::list<std::shared_ptr<CloudEntry>> copy();
    void resetItemsFlags(int flags);

    // The item index a widget of this view carries.
    static int indexOf(const sui::Widget* item);

    bool allSelected { false };
    sui::Texture* folderIcon { nullptr };
    sui::Texture* fontsFolderIcon { nullptr };
    sui::Texture* patternsFolderIcon { nullptr };
    sui::Texture* designsFolderIcon { nullptr };
    sui::Texture* binFolderIcon { nullptr };
    // Shown for a file until its thumbnail arrives (and for files that have none).
    sui::Texture* fileIcon { nullptr };
    bool thumbsPending { false };
    int thumbsFirst { -1 };
    int thumbsEnd { -1 };
    std::shared_ptr<sui::Widget> selectedItemStyle;
    std::shared_ptr<sui::Widget> disabledItemStyle;
    std::shared_ptr<sui::Widget> disabledSelectedItemStyle;
    int bookmark { -1 };
    Cloud* cloud { nullptr };

private:
    // The parts of filling an item: a folder's or a file's caption and picture (returning the
    // caption), a file's thumbnail, date and download bar, and the looks of the entry's state.
    std::string fillFolder(sui::Container* item, const CloudEntry& entry);
    std::string fillFile(sui::Container* item, const CloudEntry& entry);
    void refreshFile(sui::Container* item, const CloudEntry& entry);
    void applyLooks(sui::Container* item, const CloudEntry& entry, bool disabled);

    static void onParentTouchEndEvent(sui::Event& event);
};
