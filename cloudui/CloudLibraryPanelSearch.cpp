// The library page's search below the shown folder, its sort menu and the order in which a
// listing is handed to the data view.
#include "cloudui/CloudLibraryPanel.h"

#include "cloud/CloudEntry.h"
#include "cloudui/CloudDataView.h"
#include "sui/Breadcrumbs.h"
#include "sui/Engine.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"

namespace {

using Entry = std::shared_ptr<CloudEntry>;

// Byte order of the sort names, a proper prefix first.
bool byName(const Entry& a, const Entry& b)
{
    return a->GetNameXfrm() < b->GetNameXfrm();
}

// The day of a file: its 16-bit day count since the cache epoch (folders have none).
unsigned dayOf(const Entry& e)
{
    return e->GetFlags() & 0xffffu;
}

// Leading and trailing spaces go; other white space is part of what is searched for.
std::string trimmedSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::shared_ptr<CloudEntry>> CloudLibraryPanel::orderListing(CloudIndex::EntryList& listing,
                                                                         const std::string& sortKey, bool searching)
{
    const bool reversed = sortKey == "za";
    if (searching && (sortKey == "az" || reversed)) {
        // Search results mix folders and files in one name order.
        listing.sort(byName);
    } else {
        // The folders that lead the listing; the special ones sort by their shown names.
        auto rest = listing.begin();
        for (; rest != listing.end() && (*rest)->IsFolderPlaceholder(); ++rest)
            if ((*rest)->GetType() == SpecialFolder)
                (*rest)->SetDisplayName(CloudDataView::getSpecialFolderDisplayName((*rest)->GetName()).c_str());
        if (rest == listing.end()) {
            listing.sort(byName);
        } else {
            CloudIndex::EntryList folders;
            folders.splice(folders.end(), listing, listing.begin(), rest);
            folders.sort(byName);
            // "za" turns the files round but keeps folders first, themselves turned round.
            if (reversed) {
                listing.reverse();
                folders.reverse();
            } else if (sortKey == "newestFirst") {
                listing.sort([](const Entry& a, const Entry& b) { return dayOf(a) > dayOf(b); });
            } else if (sortKey == "oldestFirst") {
                listing.sort([](const Entry& a, const Entry& b) { return dayOf(a) < dayOf(b); });
            }
            listing.splice(listing.begin(), folders);
            return std::vector<Entry>(listing.begin(), listing.end());
        }
    }
    if (reversed)
        return std::vector<Entry>(listing.rbegin(), listing.rend());
    return std::vector<Entry>(listing.begin(), listing.end());
}

// ---- search ----

sui::TextLabel* CloudLibraryPanel::emptyContentLabel()
{
    auto* content = dataView ? dynamic_cast<sui::Container*>(dataView->emptyContent.get()) : nullptr;
    if (!content)
        return dataView ? dynamic_cast<sui::TextLabel*>(dataView->emptyContent.get()) : nullptr;
    for (const auto& child : content->children)
        if (auto* label = dynamic_cast<sui::TextLabel*>(child.get()))
            return label;
    return nullptr;
}

void CloudLibraryPanel::setEmptyText(const std::string& text)
{
    if (sui::TextLabel* label = emptyContentLabel())
        label->setText(text);
}

void CloudLibraryPanel::leaveSearchMode()
{
    if (!searchMode)
        return;
    if (crumbs)
        crumbs->trim();
    searchMode = false;
    setEmptyText(savedEmptyText);
}

void CloudLibraryPanel::clearSearch()
{
    leaveSearchMode();
    if (searchField)
        searchField->setText("");
    searchText.clear();
}

void CloudLibraryPanel::onSearchButtonClick(sui::TouchEvent&)
{
    if (!searchField)
        return;
    if (crumbs)
        crumbs->visibility = sui::Collapsed;
    searchField->visibility = sui::Visible;
    if (sui::Engine::running())
        sui::engine().setKeyboardFocus(searchField);
    searchField->selectAll();
    updateEngine();
}

void CloudLibraryPanel::onSearchFieldTextChange(sui::TextEvent&)
{
    if (!currentFolder || !searchField)
        return;
    searchText = trimmedSpaces(searchField->getText());
    if (!searchText.empty())
        if (const Lang* lang = sui::Engine::language())
            setEmptyText(lang->key("NoMatches"));
    // Every keystroke lists again: the index is in memory and a folder's search is quick.
    refreshFolder(true, true, true);
    updateEngine();
}

void CloudLibraryPanel::onSearchFieldFocusOut(sui::KeyboardEvent&)
{
    if (crumbs)
        crumbs->visibility = sui::Clipped;
    if (searchField)
        searchField->visibility = sui::Collapsed;
    if (!searchText.empty()) {
        if (searchField)
            searchField->setText(searchText.c_str());
        const Lang* lang = sui::Engine::language();
        const std::string label = (lang ? lang->key("libSearchResultsFor") : std::string("Results for")) + " '"
            + searchText + "'";
        if (searchMode && crumbs) {
            if (auto* crumb = dynamic_cast<sui::TextLabel*>(crumbs->selectedCrumb().get()))
                crumb->setText(label);
        } else if (crumbs) {
            crumbs->goToSub(label.c_str(), nullptr);
            crumbs->selectedCrumb()->userData = nullptr;
            searchMode = true;
        }
    } else if (searchMode) {
        leaveSearchMode();
    }
    updateEngine();
}

// ---- sort menu ----

void CloudLibraryPanel::onOrderButtonClick(sui::TouchEvent&)
{
    if (!sortByMenu || !orderButton)
        return;
    // The menu is shared with the other panel: choices come back to the one that showed it.
    sortByMenu->setEventDispatcher(&sortMenuEvents);
    sortByMenu->show(static_cast<int>(orderButton->screenPos.x),
                     static_cast<int>(orderButton->screenPos.y + orderButton->size.y), false, false);
}

void CloudLibraryPanel::onSortByMenu(sui::MenuEvent& event)
{
    sui::PopupMenuItem* item = event.source ? event.source : event.target;
    if (!item || !sortByMenu || item == sortByMenu)
        return;
    const std::string name = item->getName();
    if (sortByMenu->isChildChecked(name))
        return;
    sortByMenu->setChildChecked(name, true);
    sortKey = name;
    refreshFolder(true, true, true);
}
