/*
 * Turns cloud entries into the contents of item widgets and keeps selection, cut and visibility
 * marks as flags on the entries themselves. An item is filled once by initChild and brought up to
 * date by refreshChild; both end in the same private overload, which writes caption and picture
 * only on a full fill, then the changing parts, then the style. Because state lives in the
 * entries, the selection methods only set flags, and the widgets show the change at their next
 * refresh. Scrolling moves a remembered range of rows, whose Visible flags are rewritten before
 * listeners are told.
 */
#include "cloudui/CloudDataView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloudui/CloudThumbnail.h"
#include "cloudui/CloudUiText.h"
#include "core/NumberText.h"
#include "core/strutil.h"
#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/ProgressBar.h"
#include "sui/SuiReader.h"
#include "sui/TextLabel.h"

namespace {

// The low 16 bits of a folder's flags are read as its number of children; the mask drops the state
// bits above them.
constexpr uint32_t kChildCountMask = 0xffff;

// Gives null when no engine runs, so a view can be constructed without one and simply has no
// icons.
sui::Texture* image(const char* name)
{
    return sui::Engine::running() ? sui::engine().getImage(name) : nullptr;
}

// One null result covers a null item, a name that is not found and a widget of another type, so
// callers need a single test. The raw pointer does not keep the widget alive.
template <class W>
W* part(sui::Container* item, const char* name)
{
    return item ? dynamic_cast<W*>(item->findWidgetByName(name).get()) : nullptr;
}

}  // namespace

CloudDataView::CloudDataView()
    : folderIcon(image("images/cloud_folder"))
    , fontsFolderIcon(image("images/cloud_folder_fonts"))
    , patternsFolderIcon(image("images/cloud_folder_patterns"))
    , designsFolderIcon(image("images/cloud_folder_3d"))
    , binFolderIcon(image("images/cloud_folder_bin"))
    , fileIcon(image("images/cloud_file"))
{
}

CloudDataView::~CloudDataView() = default;

void CloudDataView::registerWidgetClass()
{
    if (!sui::Engine::isClassRegistered("CloudDataView"))
        sui::Engine::registerClass<CloudDataView>("CloudDataView");
}

bool CloudDataView::readProperties(sui::SuiReader& reader)
{
    sui::Container::readProperties(reader);
    reader.readRefWidget(gridItemTemplate, "gridItemTemplate", nullptr);
    reader.readRefWidget(listItemTemplate, "listItemTemplate", nullptr);
    reader.readRefWidget(emptyContent, "emptyContent", nullptr);
    reader.readRefWidget(selectedItemStyle, "selectedItemStyle", nullptr);
    reader.readRefWidget(disabledItemStyle, "disabledItemStyle", nullptr);
    reader.readRefWidget(disabledSelectedItemStyle, "disabledSelectedItemStyle", nullptr);
    return true;
}

void CloudDataView::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<CloudDataView*>(target);
    // A target of another class, or the view itself, is left as it is.
    if (!t || t == this)
        return;
    *t = *this;
    // The target's children must name the target as their parent, whatever they named before the
    // assignment.
    for (auto& c : t->children)
        if (c)
            c->parent = t;
    t->ownTemplateClone();
}

std::shared_ptr<sui::Widget> CloudDataView::_clone() const
{
    auto copy = std::make_shared<CloudDataView>(*this);
    copy->ownTemplateClone();
    return copy;
}

// ---- filling the item widgets ----

void CloudDataView::initChild(sui::Widget* item, std::shared_ptr<CloudEntry> entry, int index)
{
    // The index itself is stored in the pointer-sized field, not an address; indexOf reads it
    // back, so nothing may dereference userData.
    item->userData = reinterpret_cast<void*>(static_cast<intptr_t>(index));
    // Set before the fill because applyLooks picks the style from this flag. It is written both
    // ways: an entry that is not highlighted loses its mark here unless allSelected holds.
    entry->SetFlag(Selected, allSelected || index == highlighted);
    refreshChild(dynamic_cast<sui::Container*>(item), entry, true);
}

// The index is not needed, as the item keeps the one initChild gave it. Caption and folder icon
// stay as the full fill left them.
void CloudDataView::refreshChild(sui::Widget* item, std::shared_ptr<CloudEntry> entry, int)
{
    refreshChild(dynamic_cast<sui::Container*>(item), entry, false);
}

// The full flag separates what is fixed for an entry from what changes while it is shown, such as
// thumbnail, date and download bar. Without a cloud no file is drawn as unsupported.
void CloudDataView::refreshChild(sui::Container* item, const std::shared_ptr<CloudEntry>& entry, bool full)
{
    if (!item || !entry)
        return;
    const bool folder = entry->IsFolderPlaceholder();
    if (full) {
        std::string text = folder ? fillFolder(item, *entry) : fillFile(item, *entry);
        if (auto* caption = part<sui::TextLabel>(item, "caption")) {
            caption->setText(text);
            // A special folder's caption is the system's own name for it: it wraps onto the
            // caption's second line instead of being shortened. A name the user gave may be any
            // length: it keeps one line, shortened with dots.
            caption->setEllipsis(entry->GetType() != SpecialFolder);
        }
    }
    // A folder is never unsupported.
    const bool disabled = !folder && cloud && !cloud->IsFileTypeSupported(entry.get());
    if (!folder) {
        refreshFile(item, *entry);
        // A greyed file says why when the pointer rests on it; the item widget may have shown
        // another entry before, so a supported file clears what it said.
        item->toolTip = disabled ? unsupportedToolTip(*entry) : std::string();
    }
    applyLooks(item, *entry, disabled);
}

std::string CloudDataView::unsupportedToolTip(const CloudEntry& entry)
{
    // A font pack the text tool cannot take (its name does not end in ".font.zip"), or any other
    // file kept among the fonts, is told apart from a design of a kind the application cannot open.
    const std::vector<std::string> path = entry.GetPathItems();
    // The first path item is the topmost folder, so a file in a subfolder of the fonts counts as
    // well.
    const bool amongFonts = !path.empty() && strutil::stringEndsWith(path.front(), CLOUD_ID_FONTS);
    if (amongFonts || strutil::stringEndsWithCI(entry.GetName(), "font.zip"))
        return "ttt_unusableFontFile";
    return "ttt_unsupportedCloudFile";
}

std::string CloudDataView::fillFolder(sui::Container* item, const CloudEntry& entry)
{
    std::string text = entry.GetName();
    // A special folder whose id matches none of those below keeps this plain icon.
    sui::Texture* icon = folderIcon;
    // Only the patterns folder explains itself; an item widget that showed it before forgets it.
    item->toolTip.clear();
    if (entry.GetType() == SpecialFolder) {
        text = getSpecialFolderDisplayName(text);
        const std::string& id = entry.GetId();
        if (id == CLOUD_ID_FONTS) {
            icon = fontsFolderIcon;
        } else if (id == CLOUD_ID_3D) {
            icon = designsFolderIcon;
        } else if (id == CLOUD_ID_RECYCLE_BIN) {
            icon = binFolderIcon;
        } else if (id == CLOUD_ID_PATTERNS) {
            icon = patternsFolderIcon;
            item->toolTip = "ttt_disabledCloudFolder";
        }
    }
    const uint32_t childCount = entry.GetFlags() & kChildCountMask;
    // A count of 12 gives "Name (12)"; an empty folder shows its name alone.
    if (childCount != 0)
        text += " (" + std::to_string(childCount) + ")";
    if (auto* thumbnail = part<sui::Image>(item, "thumbnail"))
        thumbnail->setImage(icon);
    // A folder has no size or date of its own: its name takes their room in the list.
    if (!gridMode)
        for (const char* column : { "size", "date" })
            if (auto* label = part<sui::TextLabel>(item, column))
                label->visibility = sui::Collapsed;
    return text;
}

std::string CloudDataView::fillFile(sui::Container* item, const CloudEntry& entry)
{
    // Going back to the file picture also drops the thumbnail of an entry shown here before;
    // refreshFile takes this very picture as the sign that a thumbnail may be put in.
    if (auto* thumbnail = part<sui::Image>(item, "thumbnail"))
        thumbnail->setImage(fileIcon);
    // The caption is the name without its last extension.
    std::string text = entry.GetName();
    // "part.v2.stl" becomes "part.v2"; a name without a dot stays whole.
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos)
        text.erase(dot);
    if (!gridMode) {
        float bytes = 0.0f;
        if (strutil::convertFromString<float>(bytes, entry.GetVariable("file_size").c_str()))
            if (auto* sizeLabel = part<sui::TextLabel>(item, "size"))
                sizeLabel->setText(formatReadableSize(bytes));
    }
    return text;
}

void CloudDataView::refreshFile(sui::Container* item, const CloudEntry& entry)
{
    // The thumbnail, once it has arrived, in place of the file's picture.
    auto* thumbnail = part<sui::Image>(item, "thumbnail");
    const auto* file = dynamic_cast<const CloudFileEntry*>(&entry);
    // Once a thumbnail is in place this is false, so later refreshes do not upload it again.
    const bool noPicture = thumbnail && (!thumbnail->getImage() || thumbnail->getImage() == fileIcon);
    if (file && file->GetThumbnail() && noPicture)
        if (auto* picture = dynamic_cast<CloudThumbnail*>(file->GetThumbnail()))
            thumbnail->setImage(picture->Upload());

    // The date in the pattern of the language shown now: a language change rewrites it.
    auto* date = part<sui::TextLabel>(item, "date");
    if (!gridMode && date && file) {
        std::tm modified = file->GetModificationDate();
        // tm_year counts from 1900, so 0 is what a zeroed date holds; it is taken as no date and
        // the label is left alone.
        if (modified.tm_year != 0) {
            const std::string text = cloudui::localDate(modified, false);
            if (date->getText() != text)
                date->setText(text);
        }
    }

    // The download bar: over the picture in the grid, in the date's place in the list. An item
    // whose bar appears or goes is laid out again (width 0).
    auto* bar = part<sui::ProgressBar>(item, "downloadProgress");
    if (!bar)
        return;
    // A bar made visible but not yet laid out has no size and does not count as shown, so the
    // starting branch below runs again until the layout has given it one.
    const bool shown = bar->isDrawn() && bar->size.x > 0.0f && bar->size.y > 0.0f;
    if (entry.HasFlag(DownloadRequested)) {
        // A bar already on screen keeps its value; resetting it here would wipe out what
        // updateDownloadProgress reported.
        if (shown) {
            bar->visibility = gridMode ? sui::Overlapping : sui::Visible;
            return;
        }
        bar->setValue(0.0f);
        bar->setIndeterminate(false);
        item->size.x = 0.0f;
        if (gridMode) {
            bar->visibility = sui::Overlapping;
        } else {
            if (date)
                date->visibility = sui::Collapsed;
            bar->visibility = sui::Visible;
        }
        return;
    }
    // Only the list gives the date its place back. In the grid the bar lay over the picture, so
    // collapsing it is enough.
    if (!gridMode && shown) {
        item->size.x = 0.0f;
        if (date)
            date->visibility = sui::Visible;
    }
    bar->visibility = sui::Collapsed;
}

// Selected and disabled choose one of four styles. The plain case copies from the item template,
// which is how an item loses the look of a state its entry has left.
void CloudDataView::applyLooks(sui::Container* item, const CloudEntry& entry, bool disabled)
{
    sui::Widget* style = nullptr;
    if (entry.HasFlag(Selected))
        style = disabled ? disabledSelectedItemStyle.get() : selectedItemStyle.get();
    else
        style = disabled ? disabledItemStyle.get() : itemTemplate.get();
    if (style)
        item->copyStyleFrom(style);
    // The style has just set the picture's alpha: a cut entry shows at half of it.
    auto* thumbnail = part<sui::Image>(item, "thumbnail");
    if (entry.HasFlag(Cut) && thumbnail) {
        CIwColour c = thumbnail->getColor();
        // Integer halving: an alpha of 255 becomes 127.
        c.a = static_cast<uint8_t>(c.a / 2);
        thumbnail->setColor(c);
    }
}

// A name starting with "CLOUD_ID_" is a language key itself; others are looked up under "CLOUD:"
// plus the name. A name with no such entry is shown unchanged.
std::string CloudDataView::getSpecialFolderDisplayName(const std::string& name)
{
    if (strutil::stringStartsWith(name, "CLOUD_ID_"))
        return sui::Engine::translated(name);
    const Lang* lang = sui::Engine::language();
    std::string text;
    if (lang && lang->key(text, "CLOUD:" + name))
        return text;
    return name;
}

// Divides by 1024 until the rounded value is below 1024 or gigabytes are reached, so 1536 gives
// 1.5 kilobytes and larger sizes stay in gigabytes, such as 5120.0.
std::string CloudDataView::formatReadableSize(float bytes)
{
    int unit = 0;
    // Rounding comes before the comparison so that no unit shows 1024: 1048575 bytes are 1023.999
    // kilobytes, which round to 1024 and move on to 1.0 megabytes.
    if (std::llroundf(bytes) >= 1024) {
        do {
            bytes = bytes * (1.0f / 1024.0f);
            ++unit;
        } while (unit <= 2 && std::llroundf(bytes) > 1023);
    }
    static const char* const units[] = { "explorer.bytes", "explorer.kilobytes", "explorer.megabytes", "explorer.gigabytes" };
    const Lang* lang = sui::Engine::language();
    // In the reader's form: "1,0 GB" in German.
    const std::string number = numtext::fixed(bytes, unit == 0 ? 0 : 1, lang ? lang->getLanguage() : std::string());
    // Without a language the key stands in for the unit.
    if (!lang) {
        std::string text = units[unit];
        return number + " " + text;
    }
    return lang->format(units[unit], number);
}

// ---- thumbnail priority ----

void CloudDataView::onVisibleRowsChanged()
{
    // During a drag the rows change constantly, so the priority update is put off until the parent
    // reports the release.
    if (dragScrolling && parent) {
        thumbsPending = true;
        parent->addListener(sui::EventCode::Release, &CloudDataView::onParentTouchEndEvent, this);
    } else {
        updateThumbsPriority();
    }
    refreshAll = true;
}

// A static listener: event.data carries the view that was passed to addListener.
void CloudDataView::onParentTouchEndEvent(sui::Event& event)
{
    auto* view = static_cast<CloudDataView*>(event.data);
    auto* touch = dynamic_cast<sui::TouchEvent*>(&event);
    if (view && touch)
        view->onParentTouchEnd(*touch);
}

void CloudDataView::onParentTouchEnd(sui::TouchEvent&)
{
    // Releases with nothing pending are ignored, and one that comes while dragScrolling is still
    // set leaves the update pending.
    if (thumbsPending && !dragScrolling) {
        updateThumbsPriority();
        thumbsPending = false;
    }
}

// Covers the old and the new range together, so rows that left the view are unmarked in the same
// pass. With 0 to 10 before and 4 to 14 now, ends exclusive, rows 0 to 3 lose Visible and 4 to 13
// get it.
void CloudDataView::updateThumbsPriority()
{
    const int count = static_cast<int>(items.size());
    int from = 0;
    // A negative first row means there is no such range, so the other one alone gives the start.
    if (thumbsFirst < 0)
        from = std::max(firstVisible, 0);
    else if (firstVisible < 0)
        from = thumbsFirst;
    else
        from = std::min(thumbsFirst, firstVisible);
    // The remembered end may lie beyond a list that has since become shorter, hence the limit to
    // the item count.
    const int to = std::min(std::max(endVisible, thumbsEnd), count);
    if (to <= from)
        return;
    for (int i = from; i < to; ++i)
        items[static_cast<size_t>(i)]->SetFlag(Visible, firstVisible <= i && i < endVisible);
    // Sent after the flags are written, so that listeners can read them from the entries.
    CloudDataViewEvent event(CloudDataViewEvent::VisibleRowsChanged);
    dispatch(event, sui::Event::AtTarget);
    thumbsFirst = firstVisible;
    thumbsEnd = endVisible;
}

void CloudDataView::onHighlightedItemChanged()
{
    CloudDataViewEvent event(CloudDataViewEvent::HighlightChanged);
    dispatch(event, sui::Event::AtTarget);
}

// ---- queries ----

int CloudDataView::indexOf(const sui::Widget* item)
{
    // Only a null widget gives -1; a null userData is index 0, the first item.
    return item ? static_cast<int>(reinterpret_cast<intptr_t>(item->userData)) : -1;
}

// The index is set even when no entry is returned, and is -1 for a null widget.
std::shared_ptr<CloudEntry> CloudDataView::getCloudEntry(sui::Widget* item, int& index)
{
    index = indexOf(item);
    return getCloudEntryAt(index);
}

// Compares addresses, not ids or names: another object for the same file is not found.
int CloudDataView::findCloudEntry(CloudEntry* entry) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == entry)
            return static_cast<int>(i);
    return -1;
}

// Checked against the children, not the entries, as an entry need not have a widget.
std::shared_ptr<sui::Widget> CloudDataView::getChildAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= children.size() || !itemTemplate)
        return nullptr;
    return children[static_cast<size_t>(index)];
}

std::shared_ptr<CloudEntry> CloudDataView::getCloudEntryAt(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return nullptr;
    return items[static_cast<size_t>(index)];
}

// Relies on child and entry sharing one index. An entry this view does not hold gives -1, which
// getChildAt turns into null, and nothing happens.
void CloudDataView::updateDownloadProgress(CloudEntry* entry, float fraction)
{
    const std::shared_ptr<sui::Widget> item = getChildAt(findCloudEntry(entry));
    if (auto* bar = part<sui::ProgressBar>(dynamic_cast<sui::Container*>(item.get()), "downloadProgress")) {
        bar->setIndeterminate(false);
        bar->setValue(fraction);
    }
}

// ---- selection and marks ----

void CloudDataView::selectAll()
{
    for (auto& e : items)
        e->SetFlag(Selected, true);
    // Kept beside the flags so that items filled later by initChild come up selected too.
    allSelected = true;
}

void CloudDataView::deselectAll()
{
    for (auto& e : items)
        e->SetFlag(Selected, false);
    allSelected = false;
}

// Remembers the fixed end of a range selection as an index; a null item forgets it.
void CloudDataView::setBookmark(sui::Widget* item) { bookmark = item ? indexOf(item) : -1; }

// Sets the flag on both ends and all between, in either direction: bookmark 7 and item 3 cover 3
// to 7. Without a bookmark only the item changes, and entries outside the range keep their state.
void CloudDataView::selectionFromBookmark(sui::Widget* item, bool select)
{
    const int i = indexOf(item);
    const int n = static_cast<int>(items.size());
    if (i < 0 || i >= n || bookmark >= n)
        return;
    const int from = bookmark < 0 ? i : std::min(i, bookmark);
    const int to = bookmark < 0 ? i : std::max(i, bookmark);
    for (int k = from; k <= to; ++k)
        items[static_cast<size_t>(k)]->SetFlag(Selected, select);
}

int CloudDataView::getSelectionCount() const
{
    // Special folders may carry the Selected flag, for instance after selectAll, but do not count,
    // in line with what cut and copy return.
    return static_cast<int>(std::count_if(items.begin(), items.end(),
        [](const auto& e) { return e->HasFlag(Selected) && e->GetType() != SpecialFolder; }));
}

// An entry must have all the given bits, not just one of them.
std::list<std::shared_ptr<CloudEntry>> CloudDataView::getItemsWithFlags(CloudEntryFlag flags) const
{
    std::list<std::shared_ptr<CloudEntry>> out;
    for (const auto& e : items)
        if ((e->GetFlags() & flags) == flags && e->GetType() != SpecialFolder)
            out.push_back(e);
    return out;
}

std::list<std::shared_ptr<CloudEntry>> CloudDataView::cut()
{
    std::list<std::shared_ptr<CloudEntry>> out;
    for (const auto& e : items) {
        const bool take = e->HasFlag(Selected) && e->GetType() != SpecialFolder;
        // Written for each entry, so a new cut replaces the marks of the previous one.
        e->SetFlag(Cut, take);
        if (take)
            out.push_back(e);
    }
    return out;
}

// Special folders cannot be copied and are deselected instead. Every Cut mark goes, as a copy
// takes the place of an earlier cut.
std::list<std::shared_ptr<CloudEntry>> CloudDataView::copy()
{
    std::list<std::shared_ptr<CloudEntry>> out;
    for (const auto& e : items) {
        if (e->HasFlag(Selected)) {
            if (e->GetType() == SpecialFolder)
                e->SetFlag(Selected, false);
            else
                out.push_back(e);
        }
        e->SetFlag(Cut, false);
    }
    return out;
}

void CloudDataView::resetItemsFlags(int flags)
{
    // The argument is a mask and may name several flags; bits outside it keep their value.
    for (const auto& e : items)
        e->flags &= ~static_cast<uint32_t>(flags);
}
