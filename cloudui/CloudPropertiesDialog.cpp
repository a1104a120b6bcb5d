/*
 * Lets the user edit a cloud entry's name, artist, description and keywords, and hands the result
 * on as a set of changes. The first opening finds and wires the widgets, later ones clear what the
 * previous entry left, and both then fill the fields from the entry. Keywords live in a map from a
 * running id to the text, and a list item carries that id as its name, so handlers get from a
 * pressed item to its keyword. Edits enable the save button; saving gathers the texts into the
 * changes and dispatches the window's action event. A rename runs in one shared text field laid
 * over the item's label and ends when that field loses the focus.
 */
#include "cloudui/CloudUiText.h"
#include "cloudui/CloudPropertiesDialog.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/DesignScreen.h"
#include "cloud/CloudEntry.h"
#include "cloudui/CloudThumbnail.h"
#include "core/CloudUtils.h"
#include "core/file_types.h"
#include "core/strutil.h"
#include "panels/ModalPanel.h"
#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/SelectionList.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"

using cloudui::trimSpaces;

namespace {

// Letter case ignored for the ASCII letters only, as everywhere in the library.
bool equalsNoCase(const std::string& a, const std::string& b)
{
    // Bytes outside A to Z are compared as they are, so accented letters that differ in case count
    // as different.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// The name a file of a known type is stored under: it keeps its type whatever the name typed
// says. Another known type's extension at the end is taken for the file's own (an OBJ renamed
// "Zebra.stl" is stored as "Zebra.obj", not "Zebra.stl.obj"); a name without one gets it.
std::string storedName(std::string name, const std::string& extension)
{
    // With ".obj" as the extension, "Zebra" becomes "Zebra.obj", "Zebra.OBJ" stays as typed, and
    // "Zebra.v2" becomes "Zebra.v2.obj" if "v2" is no known type. An empty extension leaves the
    // name alone.
    if (extension.empty())
        return name;
    const std::string typed = CloudUtils::GetFileExtension(name);
    if (equalsNoCase(typed, extension))
        return name;
    if (typed.size() > 1 && file_types::getFileExtensionType(typed.c_str() + 1) != file_types::FT_UNKNOWN)
        name.erase(name.size() - typed.size());
    // The stem may have ended in spaces before the extension that went.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // An empty stem stays empty instead of turning into a bare extension, so that the name check
    // can refuse it.
    return name.empty() ? name : name + extension;
}

// Reads back the decimal id that addKeywordItem gave the item as its name. A null item gives 0,
// which is also the id of the first keyword, so callers must rule out null themselves.
unsigned idOf(const sui::Widget* item) { return item ? static_cast<unsigned>(std::strtoul(item->name.c_str(), nullptr, 10)) : 0; }

sui::TextLabel* labelOf(sui::Widget* item)
{
    auto* c = dynamic_cast<sui::Container*>(item);
    return c ? dynamic_cast<sui::TextLabel*>(c->findWidgetByName("label").get()) : nullptr;
}

// The id names a container, and the input itself is its part called "field". Null comes back if
// either is absent or the part has another type, which is why wire tests the pointers before
// adding listeners.
template <class T>
T* fieldOf(DesignScreen* screen, const char* id)
{
    auto* holder = screen->widgets.findWidget<sui::Container>(id);
    return holder ? dynamic_cast<T*>(holder->findWidgetByName("field").get()) : nullptr;
}

void relayout(sui::Widget* w)
{
    if (!w)
        return;
    w->autoSize();
    w->update();
}

// Trampolines from the toolkit's listener records to the dialog's handlers.
template <class E, void (CloudPropertiesDialog::*Handler)(E&)>
void call(sui::Event& event)
{
    // The data is the dialog that wire passed to addListener. An event of another type than the
    // handler takes is dropped here.
    auto* self = static_cast<CloudPropertiesDialog*>(event.data);
    if (auto* typed = dynamic_cast<E*>(&event); self && typed)
        (self->*Handler)(*typed);
}

}  // namespace

CloudPropertiesDialog::~CloudPropertiesDialog() = default;

void CloudPropertiesDialog::registerWidgetClass()
{
    if (!sui::Engine::isClassRegistered("CloudPropertiesDialog"))
        sui::Engine::registerClass<CloudPropertiesDialog>("CloudPropertiesDialog");
}

void CloudPropertiesDialog::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<CloudPropertiesDialog*>(target);
    if (!t || t == this)
        return;
    // The copy is unwired: its first opening finds its widgets.
    SWindow::_copyTo(t);
}

std::shared_ptr<sui::Widget> CloudPropertiesDialog::_clone() const
{
    // The copy starts from a fresh dialog, not from the copy constructor, so it does not take over
    // pointers to widgets that report to the original.
    auto copy = std::make_shared<CloudPropertiesDialog>();
    _copyTo(copy.get());
    return copy;
}

// ---- opening ----

void CloudPropertiesDialog::wire(DesignScreen* screen)
{
    // Runs once for a dialog: open calls it while designScreen is null, and it sets that pointer.
    // A second run would add the listeners again, and one press would be handled twice.
    setParentScreen(screen);
    SWindow::init();
    showTitleInCaption();
    designScreen = screen;
    nameField = fieldOf<sui::TextField>(screen, "cPropName");
    categoryField = fieldOf<sui::TextLabel>(screen, "cPropCategory");
    artistField = fieldOf<sui::TextField>(screen, "cPropArtist");
    keywordList = screen->widgets.findWidget<sui::SelectionList>("cPropKeywordsList");
    auto addButton = screen->widgets.find("cPropAddKeyword");
    addKeywordButton = addButton != screen->widgets.end() ? addButton->second : nullptr;
    // The editor is sought from the list's grandparent, so the list must sit two levels below it.
    // Without an editor the keywords can still be removed, but not renamed.
    sui::Widget* grandparent = keywordList && keywordList->parent ? keywordList->parent->parent : nullptr;
    if (auto* holder = dynamic_cast<sui::Container*>(grandparent))
        nameEditor = std::dynamic_pointer_cast<sui::TextField>(holder->findWidgetByName("nameEditor"));
    descriptionField = screen->widgets.findWidget<sui::TextField>("cPropDescriptionField");
    thumbnailImage = screen->widgets.findWidget<sui::Image>("cPropThumb");
    saveButton = screen->widgets.findWidget<sui::Widget>("cPropSaveButton");

    using sui::EventCode::Action;
    if (nameField)
        nameField->addListener(sui::EventCode::TextChanged, &call<sui::TextEvent, &CloudPropertiesDialog::onPropNameChange>, this);
    if (artistField)
        artistField->addListener(sui::EventCode::TextChanged, &call<sui::TextEvent, &CloudPropertiesDialog::onTextChange>, this);
    if (auto* cancel = screen->widgets.findWidget<sui::Widget>("cPropCancelButton"))
        cancel->addListener(Action, &call<sui::Event, &CloudPropertiesDialog::onButtonClick>, this);
    if (saveButton)
        saveButton->addListener(Action, &call<sui::Event, &CloudPropertiesDialog::onButtonClick>, this);
    if (descriptionField)
        descriptionField->addListener(sui::EventCode::TextChanged, &call<sui::TextEvent, &CloudPropertiesDialog::onDescTextInputChange>, this);
    if (keywordList)
        keywordList->addListener(sui::EventCode::Press, &call<sui::TouchEvent, &CloudPropertiesDialog::onKeywordPressed>, this);
    if (nameEditor) {
        nameEditor->addListener(sui::EventCode::FocusLost, &call<sui::KeyboardEvent, &CloudPropertiesDialog::onNameEditorFocusOut>, this);
        nameEditor->addListener(sui::EventCode::KeyDown, &call<sui::KeyboardEvent, &CloudPropertiesDialog::onNameEditorKeyDown>, this);
    }
    if (keywordList && keywordList->parent)
        keywordList->parent->addListener(sui::EventCode::Scrolled, &call<sui::Event, &CloudPropertiesDialog::onKeywordsScrolling>, this);
    if (addKeywordButton)
        addKeywordButton->addListener(sui::EventCode::Press, &call<sui::TouchEvent, &CloudPropertiesDialog::onAddKeywordPressed>, this);
}

void CloudPropertiesDialog::open(DesignScreen* screen, CloudEntry* entry_)
{
    entry = entry_;
    extension.clear();
    if (entry) {
        // Only the extension of a known type is kept. For other names it stays empty, and
        // storedName then takes what the user types unchanged.
        std::string ext = CloudUtils::GetFileExtension(entry->GetName());
        if (ext.size() > 1 && file_types::getFileExtensionType(ext.c_str() + 1) != file_types::FT_UNKNOWN)
            extension = ext;
    }

    if (!designScreen) {
        // The widgets live in the main screen's map: without it there is nothing to show.
        if (!screen)
            return;
        wire(screen);
    } else {
        // Keywords and items of the previous entry go together, as the ids start again at 0 below
        // and an old item would otherwise share its id with a new keyword.
        keywords.clear();
        if (keywordList) {
            keywordList->removeChildren();
            keywordList->selectedItem.reset();
        }
        if (nameEditor)
            nameEditor->visibility = sui::Collapsed;
        editedItem.reset();
    }
    // This is a plain pointer used for comparison, so it must not outlast the items just removed.
    pressedSelection = nullptr;

    // The name counts as valid at the start, yet the button stays disabled until an edit calls
    // enableSave.
    canSave = 1;
    nextKeywordId = 0;
    if (saveButton)
        saveButton->enable(false);

    if (nameField)
        nameField->setText(entry ? entry->GetName() : std::string());
    if (auto* idLabel = designScreen ? designScreen->widgets.findWidget<sui::TextLabel>("cPropId") : nullptr) {
        const Lang* lang = sui::Engine::language();
        const std::string id = entry ? entry->GetId() : std::string();
        idLabel->setText(lang ? lang->format("DesignId:%1", id) : id);
    }
    if (artistField)
        artistField->setText(entry ? entry->GetVariable("artist") : std::string());
    if (categoryField) {
        // An entry without a cut type is shown under the key "libCategory_G".
        std::string cut = entry ? entry->GetVariable("cut_type") : std::string();
        categoryField->setTextKey(("libCategory_" + (cut.empty() ? std::string("G") : cut)).c_str());
    }

    if (entry) {
        std::vector<std::string> pieces;
        // The separator is a single zero byte, built by count because the literal "\0" would
        // convert to an empty string. The keywords "wood" and "oak" get the ids 0 and 1.
        strutil::splitString3(entry->GetVariable("keywords"), pieces, std::string(1, '\0'));
        for (const std::string& piece : pieces) {
            const unsigned id = static_cast<unsigned>(nextKeywordId++);
            keywords[id] = piece;
            addKeywordItem(id, piece, false);
        }
    }

    // The description is the user's own text: shown as it is, never looked up as a translation
    // key, or a description that happens to equal a key would be saved back as its translation.
    if (descriptionField) {
        descriptionField->setTextKey(nullptr);
        descriptionField->setText(entry ? entry->GetVariable("description") : std::string());
    }

    if (thumbnailImage) {
        // An entry that is not a file, or whose thumbnail is of another class, gives null along
        // this chain and ends at the substitute picture.
        auto* file = dynamic_cast<CloudFileEntry*>(entry);
        auto* picture = file ? dynamic_cast<CloudThumbnail*>(file->GetThumbnail()) : nullptr;
        sui::Texture* shown = picture ? picture->Upload() : nullptr;
        // A file without a picture shows the library's picture of a file, not an empty frame.
        if (!shown && sui::Engine::running())
            shown = sui::engine().getImage("images/cloud_file");
        thumbnailImage->setImage(shown);
    }

    // Starting value for onDescTextInputChange, which compares the field's height with it to see
    // whether the window needs a new layout.
    descriptionHeight = descriptionField ? descriptionField->size.y : 0.0f;
    invalidate();
    SWindow::open();
    // The main window waits behind the properties, dimmed as behind every question; the dimming
    // goes with this window however it closes.
    ModalPanel::dimBehind(dimming, designScreen, *this, "propertiesDimming");
}

const std::string& CloudPropertiesDialog::getName() const
{
    // The function returns a reference, so the empty text must outlive the call when there is no
    // name field.
    static const std::string empty;
    return nameField ? nameField->getText() : empty;
}

// ---- name, texts and saving ----

void CloudPropertiesDialog::enableSave()
{
    // canSave follows the name alone, but edits of the other fields come through here too, so
    // changing the artist cannot enable saving while the name is unusable.
    if (saveButton)
        saveButton->enable(canSave != 0);
}

void CloudPropertiesDialog::onPropNameChange(sui::TextEvent&)
{
    // The check uses the same trimmed and completed form that save will store. Three spaces trim
    // to nothing, so canSave becomes 0; a name that amounts to the extension alone is refused as
    // well.
    const std::string name = storedName(trimSpaces(getName()), extension);
    canSave = !name.empty() && !equalsNoCase(name, extension) ? 1 : 0;
    enableSave();
}

void CloudPropertiesDialog::onTextChange(sui::TextEvent&) { enableSave(); }

void CloudPropertiesDialog::onDescTextInputChange(sui::TextEvent&)
{
    if (descriptionField) {
        // Typing can change the height of the field, and then what surrounds it has to move. The
        // height is read again after the layout, which may itself have changed it.
        const float h = descriptionField->size.y;
        if (h != descriptionHeight || std::isnan(h) || std::isnan(descriptionHeight)) {
            relayout(descriptionField->parent ? descriptionField->parent->parent : nullptr);
            descriptionHeight = descriptionField->size.y;
        }
    }
    enableSave();
}

void CloudPropertiesDialog::onButtonClick(sui::Event& event)
{
    // Cancel and save share this handler. The window is closed and its dimming lifted before save
    // runs, so whoever answers the action event is called after both.
    close();
    ModalPanel::liftDimming(dimming);
    if (saveButton && event.target == saveButton)
        save();
}

void CloudPropertiesDialog::save()
{
    // The completed name is written back to the field, so getName afterwards returns the name that
    // was put into the changes.
    const std::string name = storedName(trimSpaces(getName()), extension);
    if (nameField)
        nameField->setText(name);

    changes.clear();
    changes["filename"] = name;
    changes["artist"] = artistField ? artistField->getText() : std::string();
    changes["description"] = descriptionField ? descriptionField->getText() : std::string();
    std::string joined;
    // The separator depends on the id and not just on whether text has been gathered, because the
    // first keyword may be empty: "" and "oak" join to a zero byte followed by "oak". Looking at
    // the text alone would lose the empty one.
    for (const auto& [id, keyword] : keywords) {
        if (!joined.empty() || id != keywords.begin()->first)
            joined += '\0';
        joined += keyword;
    }
    changes["keywords"] = joined;

    // Goes out last, when the changes are complete, so that a listener does not meet a half-filled
    // set.
    sui::Event action(sui::EventCode::Action);
    dispatch(action, sui::Event::AtTarget);
}

// ---- keywords ----

void CloudPropertiesDialog::addKeywordItem(unsigned id, const std::string& text, bool textIsKey)
{
    // The id becomes the item's name, which idOf reads back. textIsKey is true for the placeholder
    // of a new keyword; a user's own text is passed with false.
    if (keywordList)
        keywordList->addItem(std::to_string(id).c_str(), text.c_str(), textIsKey, nullptr);
}

void CloudPropertiesDialog::removeKeywordItem(sui::Widget* item)
{
    if (!keywordList || !item)
        return;
    // Both references to the item are dropped before it leaves the list. A stale pressedSelection
    // could later equal the address of a new item and start a rename on its first press.
    if (keywordList->selectedItem.get() == item)
        keywordList->selectedItem.reset();
    if (pressedSelection == item)
        pressedSelection = nullptr;
    keywordList->removeChild(item);
}

sui::Container* CloudPropertiesDialog::itemOf(sui::Widget* widget) const
{
    // Climbs from the pressed part to the direct child of the list. A widget outside the list, or
    // the list itself, gives null. The list must exist: with a null list, the topmost widget would
    // match, as its parent is null too.
    for (sui::Widget* w = widget; w; w = w->parent)
        if (w->parent == keywordList)
            return dynamic_cast<sui::Container*>(w);
    return nullptr;
}

bool CloudPropertiesDialog::editorShown() const
{
    return nameEditor && nameEditor->isDrawn() && nameEditor->size.x > 0.0f && nameEditor->size.y > 0.0f;
}

void CloudPropertiesDialog::onKeywordPressed(sui::TouchEvent& event)
{
    // The list sees a press in more than one phase; handling a single phase keeps one press from
    // being taken as two.
    if (event.phase != sui::Event::Bubbling || !keywordList)
        return;
    sui::Container* item = itemOf(event.source);
    if (!item)
        return;
    // The list selects an item as the press reaches it: a press renames only an item that was
    // already selected before it.
    const bool wasSelected = item == pressedSelection;
    // The first press on an item finds another selection remembered and just records this one; a
    // second press finds the same item and goes on to the rename below.
    pressedSelection = keywordList->selectedItem.get();
    auto remove = item->findWidgetByName("removeIcon");
    if (remove && remove->hitTest(event.x, event.y)) {
        event.level = 101;
        const unsigned id = idOf(item);
        // A placeholder has no entry in the map, so removing its item changes nothing that would
        // be saved and leaves the button as it is.
        const bool known = keywords.erase(id) != 0;
        if (known)
            enableSave();
        // Holds the item through its removal and the layout after it; the plain pointer alone
        // would not keep it alive.
        std::shared_ptr<sui::Widget> keep = keywordList->getChildPtr(item);
        removeKeywordItem(item);
        relayout(keywordList->parent ? keywordList->parent->parent : nullptr);
        return;
    }
    if (wasSelected && item == keywordList->selectedItem.get())
        renameSelectedKeyword();
}

void CloudPropertiesDialog::placeEditorOver(sui::Widget* label)
{
    auto* holder = dynamic_cast<sui::Container*>(nameEditor->parent);
    if (!holder)
        return;
    // Layout positions exclude the scrolling of the containers between the label and the
    // editor's holder: add it, so that the editor lies exactly over the label as drawn.
    CIwFVec2 shift(0.0f, 0.0f);
    for (sui::Widget* w = label->parent; w && w != holder; w = w->parent)
        if (auto* c = dynamic_cast<sui::Container*>(w))
            shift += c->scroll;
    // The field's own padding goes to the left of the label, so that the text does not move.
    const float inset = nameEditor->padding.start(false, nameEditor->size);
    // Margins count from the inside of the holder's padding. A label at 120 in a holder at 100
    // with padding 5, no scrolling and an inset of 4 gets a left margin of 11; a label 80 wide
    // then gives an editor 84 wide.
    nameEditor->margins.left = label->pos.x - holder->pos.x - holder->padding.start(false, holder->size) + shift.x - inset;
    nameEditor->margins.top = label->pos.y - holder->pos.y - holder->padding.start(true, holder->size) + shift.y;
    nameEditor->margins.leftUnit = nameEditor->margins.topUnit = sui::Unit::Px;
    nameEditor->width = label->size.x + inset;
    nameEditor->widthUnit = sui::Unit::Px;
    // Sets the size along with the width, so the two agree before the next layout.
    nameEditor->size.x = nameEditor->width;
}

void CloudPropertiesDialog::renameSelectedKeyword()
{
    // The item is remembered because the selection may move before the edit ends. A cancel left
    // over from an earlier edit is cleared, or this edit would be thrown away.
    editedItem = keywordList ? std::dynamic_pointer_cast<sui::Container>(keywordList->selectedItem) : nullptr;
    editCancelled = false;
    if (!editedItem || !nameEditor)
        return;
    sui::TextLabel* label = labelOf(editedItem.get());
    if (!label)
        return;
    nameEditor->setText(label->getText());
    nameEditor->visibility = sui::Overlapping;
    nameEditor->gravity = sui::Start;
    nameEditor->alignment = sui::Start;
    placeEditorOver(label);
    // The label would show through under the editor. onNameEditorFocusOut makes it visible again,
    // so the edit has to end through that handler.
    label->visibility = sui::Hidden;
    if (sui::Engine::running()) {
        sui::engine().update();
        sui::engine().setKeyboardFocus(nameEditor);
    }
    nameEditor->selectAll();
}

void CloudPropertiesDialog::onNameEditorKeyDown(sui::KeyboardEvent& event)
{
    const bool escape = event.key == SDLK_ESCAPE;
    if (event.key != SDLK_RETURN && event.key != SDLK_KP_ENTER && !escape)
        return;
    // The key ends the edit; it must not also answer the window (Escape would close it).
    event.cancel = true;
    // Must be set before the focus moves, because the text is stored or dropped in the focus
    // handler and not here.
    if (escape)
        editCancelled = true;
    if (sui::Engine::running())
        sui::engine().setKeyboardFocus(sui::NullWidgetPtr);
}

void CloudPropertiesDialog::onKeywordsScrolling(sui::Event&)
{
    // The editor's margins were worked out for one scroll position. Scrolling therefore ends the
    // edit, and the text is kept as after Enter.
    if (editorShown() && sui::Engine::running())
        sui::engine().setKeyboardFocus(sui::NullWidgetPtr);
}

// Ends an edit, however the focus was lost. Commas split the text: with wood as 0 and oak as 1,
// changing oak to "Pine, wood, ash" stores Pine under 1, skips wood as already present and adds
// ash under 2.
void CloudPropertiesDialog::onNameEditorFocusOut(sui::KeyboardEvent&)
{
    if (!editedItem) {
        if (nameEditor)
            nameEditor->visibility = sui::Collapsed;
        return;
    }
    // Keeps the item and its label alive to the end, even if the item is taken out of the list on
    // the way.
    std::shared_ptr<sui::Container> item = editedItem;
    sui::TextLabel* label = labelOf(item.get());
    const std::string text = trimSpaces(nameEditor->getText());
    const unsigned id = idOf(item.get());
    // Escape, an empty text or an unchanged one leaves an existing keyword as it was. For a new
    // keyword, an untouched placeholder counts as unchanged, so nothing is stored.
    if (!editCancelled && !text.empty() && (!label || text != label->getText())) {
        std::vector<std::string> pieces;
        strutil::splitString3(text, pieces, ",");
        int stored = 0;
        for (const std::string& raw : pieces) {
            const std::string piece = trimSpaces(raw);
            if (piece.empty())
                continue;
            bool repeat = false;
            // The item's own id is left out of the comparison, so a keyword can be changed in
            // letter case alone, such as "oak" to "Oak".
            for (const auto& [otherId, keyword] : keywords)
                if (otherId != id && equalsNoCase(keyword, piece))
                    repeat = true;
            if (repeat)
                continue;
            if (stored == 0) {
                keywords[id] = piece;
                if (label) {
                    // Clears the placeholder's translation key before the user's text goes in.
                    label->setTextKey(nullptr);
                    label->setText(piece);
                }
            } else {
                const unsigned newId = static_cast<unsigned>(nextKeywordId++);
                keywords[newId] = piece;
                addKeywordItem(newId, piece, false);
                if (sui::Engine::running())
                    sui::engine().update();
            }
            ++stored;
        }
        if (stored > 0) {
            enableSave();
        } else {
            // Every piece was blank or already present, so the edited item would only repeat
            // another: renaming oak to "wood" beside an existing wood removes oak.
            const bool known = keywords.erase(id) != 0;
            removeKeywordItem(item.get());
            if (sui::Engine::running())
                sui::engine().update();
            if (known)
                enableSave();
        }
    }
    // A new keyword whose first edit stored nothing was never a keyword: its placeholder goes
    // rather than stay in the list as if it would be saved.
    if (!keywords.count(id) && item->parent == keywordList) {
        removeKeywordItem(item.get());
        if (sui::Engine::running())
            sui::engine().update();
    }
    if (label)
        label->visibility = sui::Visible;
    // With no item remembered, a further loss of focus takes the short way out at the top and
    // stores nothing twice.
    editedItem.reset();
    nameEditor->visibility = sui::Collapsed;
}

void CloudPropertiesDialog::onAddKeywordPressed(sui::TouchEvent&)
{
    if (!keywordList)
        return;
    // A rename still open is finished first; starting the next one would replace editedItem, and
    // the earlier text would be lost with its label left hidden.
    if (editorShown() && sui::Engine::running())
        sui::engine().setKeyboardFocus(sui::NullWidgetPtr);
    const unsigned id = static_cast<unsigned>(nextKeywordId++);
    const Lang* lang = sui::Engine::language();
    const std::string placeholder = lang ? lang->key("edit_library.newKeyword") : std::string("edit_library.newKeyword");
    // The item is shown but its id is not yet in the map, so save ignores it until the first edit
    // stores a text.
    addKeywordItem(id, "edit_library.newKeyword", true);
    // renameSelectedKeyword works on the list's selection, so the new item has to be selected
    // first.
    keywordList->selectItem(std::to_string(id).c_str(), false);
    pressedSelection = keywordList->selectedItem.get();

    auto* scroller = dynamic_cast<sui::Container*>(keywordList->parent);
    // The scroller is laid out with the new item before it scrolls, so that the add button is
    // sought at its new place.
    relayout(scroller);
    if (scroller && addKeywordButton)
        scroller->scrollTo(addKeywordButton.get());
    relayout(scroller ? scroller->parent : nullptr);
    // The new item needs its place before the editor can be put over it.
    layout();
    renameSelectedKeyword();
}
