#include "printui/AdvancedPrintSettings.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "app/DesignScreen.h"
#include "app/PrintPanelsManager.h"
#include "core/futils.h"
#include "graphics/AlertSink.h"
#include "panels/ChildLookup.h"
#include "panels/ModalPanel.h"
#include "printui/MultiPrintPanel.h"
#include "sui/Container.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/Font.h"
#include "sui/Lang.h"
#include "sui/PagesContainer.h"
#include "sui/NumberField.h"
#include "sui/SelectionList.h"
#include "sui/TextButton.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"

namespace {

PrintPanel* activePrintPanel()
{
    return PrintPanelsManager::getInstance()->getActivePrintPanel();
}

void listen(const std::shared_ptr<sui::Widget>& widget, int type, sui::EventDispatcher::Listener handler, void* self)
{
    if (widget)
        widget->addListener(type, handler, self);
}

void listen(sui::Widget* widget, int type, sui::EventDispatcher::Listener handler, void* self)
{
    if (widget)
        widget->addListener(type, handler, self);
}

// The labels that stand before a field (in the pages' grids and the profile row), by the part of
// the window they line up in: a page of the tabs, or the row holding them.
void collectFieldLabels(sui::Widget* w, const sui::Widget* part, std::map<const sui::Widget*, std::vector<sui::TextLabel*>>& out)
{
    auto* c = dynamic_cast<sui::Container*>(w);
    if (!c)
        return;
    const bool pages = dynamic_cast<sui::PagesContainer*>(c) != nullptr;
    for (size_t i = 0; i < c->children.size(); ++i) {
        sui::Widget* child = c->children[i].get();
        auto* label = dynamic_cast<sui::TextLabel*>(child);
        const bool row = c->layout == sui::HorizontalGrid || c->layout == sui::Horizontal;
        if (row && label && !dynamic_cast<sui::TextButton*>(label) && label->widthUnit == sui::Unit::Pt
            && i + 1 < c->children.size() && !dynamic_cast<sui::TextLabel*>(c->children[i + 1].get()))
            out[part ? part : c].push_back(label);
        else
            collectFieldLabels(child, pages ? child : part, out);
    }
}

// Each language's labels get the room they need: the labels before the fields of a page take the
// width of the widest of them, never less than the layout gives, so that no label runs into its
// field ("Température d'impression", "プリントプロファイル") and the page's fields stay in one column.
void fitFieldLabels(sui::Screen& window, std::map<const sui::Widget*, float>& layoutWidths)
{
    std::map<const sui::Widget*, std::vector<sui::TextLabel*>> groups;
    collectFieldLabels(&window, nullptr, groups);
    const float density = sui::Engine::density() > 0 ? sui::Engine::density() : 1.0f;
    const CIwFVec2 unbounded(1000000.0f, 1000000.0f);
    for (auto& [part, labels] : groups) {
        float widest = 0;
        for (sui::TextLabel* label : labels) {
            // The width the layout gives, as first met: another language's needs do not stay.
            widest = std::max(widest, layoutWidths.emplace(label, label->width).first->second);
            if (sui::Font* font = label->getFont()) {
                std::string text = label->getText();
                // A little air between the text and its field.
                widest = std::max(widest, std::ceil(font->calculateSize(text, label->getFontSize(), unbounded, 0).x / density) + 6.0f);
            }
        }
        for (sui::TextLabel* label : labels)
            label->width = widest;
    }
    window.invalidate();
}

// The buttons of a question about edits that would go: Discard, Cancel (Escape, keeps editing)
// and the way to keep them (Return), each answering its id.
std::vector<gfx::AlertButton> discardCancelOr(int discardId, int cancelId, int keepId, const char* keepKey)
{
    std::vector<gfx::AlertButton> buttons(3);
    buttons[0].id = discardId;
    buttons[0].text = sui::Engine::translated("aps_discardEdits");
    buttons[1].id = cancelId;
    buttons[1].text = sui::Engine::translated("Cancel");
    buttons[1].escapeDefault = true;
    buttons[2].id = keepId;
    buttons[2].text = sui::Engine::translated(keepKey);
    buttons[2].returnDefault = true;
    return buttons;
}

}  // namespace

AdvancedPrintSettings::AdvancedPrintSettings()
{
    setWindowWidth(976, sui::Unit::Px);
}

AdvancedPrintSettings::~AdvancedPrintSettings() = default;

std::shared_ptr<sui::Widget> AdvancedPrintSettings::widgetAt(const sui::Widget* from, std::initializer_list<const char*> path)
{
    return panels::sharedAt(from, path);
}

bool AdvancedPrintSettings::isBuiltInProfile(const std::string& name)
{
    for (const char* builtIn : kBuiltInProfiles)
        if (name == builtIn)
            return true;
    return false;
}

bool AdvancedPrintSettings::isValidProfileName(const std::string& name)
{
    if (name.empty() || name.front() == '_')
        return false;
    // Bytes 127 to 255 pass, so names in UTF-8 do.
    return name.find_first_of("\"#%&'*+,./;<>?\\{|}~") == std::string::npos;
}

void AdvancedPrintSettings::init(DesignScreen* screen)
{
    designScreen = screen;
    if (!screen)
        return;
    // The frame with the body template.
    setWindowTitleKey("advancedPrintSettings");
    SWindow::init(screen->widgets, "advancedPrintSettings");
    std::shared_ptr<sui::Widget> body = screen->widgets["advancedPrintSettings"];
    if (!body) {
        SDL_Log("AdvancedPrintSettings: the UI file has no \"advancedPrintSettings\" body");
        return;
    }

    // The tab pages and the tab list, which opens on the layers page.
    tabsContainer = dynamic_cast<sui::PagesContainer*>(widgetAt(body.get(), { "settings", "tabsContainer" }).get());
    tabsList = dynamic_cast<sui::SelectionList*>(widgetAt(body.get(), { "settings", "tabs" }).get());
    if (auto* tabs = tabsList) {
        tabs->selectItem("layersAndInfill", false);
        // The page of the selected tab is the one shown.
        if (tabsContainer)
            tabsContainer->changeCurrentPage("layersAndInfill");
        listen(tabs, sui::EventCode::Action, &AdvancedPrintSettings::onTabsAction, this);
    }

    // The fields; support and adhesion lists start on "noSupports" and "skirt", quietly. A range
    // note takes the colour the main file gives errors.
    errorSwatch = screen->widgets.findWidget<sui::TextLabel>("errorMessage");
    findFields(tabsContainer);
    if (supportSelector) {
        supportSelector->selectItem("noSupports", false);
        listen(supportSelector, sui::EventCode::Action, &AdvancedPrintSettings::onSupportsAction, this);
    }
    if (adhestionSelector) {
        adhestionSelector->selectItem("skirt", false);
        listen(adhestionSelector, sui::EventCode::Action, &AdvancedPrintSettings::onAdhestionAction, this);
    }

    // The profile drop-down; no profile is shown yet, so the read changes nothing.
    profileDropDown = dynamic_cast<sui::DropDown*>(widgetAt(body.get(), { "printSettingsProfile", "profileDropDown" }).get());
    if (profileDropDown) {
        profileDropDown->init();
        populateProfileDropDown(profileDropDown, userProfilesHeader);
    }
    readAndDisplaySettingsFromSelectedTemplate();

    // The button row and the profile-name button, found by their paths in the body.
    resetToDefaultsButton = widgetAt(body.get(), { "buttons", "resetToDefaultsButton" });
    cancelButton = widgetAt(body.get(), { "buttons", "cancelButton" });
    saveButton = widgetAt(body.get(), { "buttons", "saveButton" });
    editProfileNameButton = widgetAt(body.get(), { "printSettingsProfile", "editProfileNameButton" });
    duiplicateProfileButton = widgetAt(body.get(), { "buttons", "duiplicateProfileButton" });
    deleteProfileButton = widgetAt(body.get(), { "printSettingsProfile", "deleteProfileButton" });

    // The name and delete dialogs of the main UI file.
    sui::WidgetsMap& widgets = screen->widgets;
    nameDialog = widgets["customPrintSettingsProfileNameCaptureDialog"];
    nameDialogCancelButton = widgetAt(nameDialog.get(), { "body", "buttonsContainer", "cancelButton" });
    nameDialogOKButton = widgetAt(nameDialog.get(), { "body", "buttonsContainer", "OKButton" });
    nameDialogTextInput = dynamic_cast<sui::TextField*>(widgets["customPrintSettingsProfileNameCaptureDialogTextInput"].get());
    invalidNameDialog = widgets["pleaseEnterValidFileNameDialog"];
    invalidNameDialogOKButton = widgetAt(invalidNameDialog.get(), { "OKButton" });
    nameExistsDialog = widgets["profileAlreadyExistsDialog"];
    nameExistsDialogOKButton = widgetAt(nameExistsDialog.get(), { "OKButton" });
    deleteDialog = widgets["areYouSureYouWantToDeleteThisPrintProfileDialog"];
    deleteDialogCaption = dynamic_cast<sui::TextLabel*>(widgetAt(deleteDialog.get(), { "caption" }).get());
    deleteDialogYesButton = widgetAt(deleteDialog.get(), { "body", "buttons", "yesButton" });
    deleteDialogNoButton = widgetAt(deleteDialog.get(), { "body", "buttons", "noButton" });

    // Every control reports to its handler; a part the body lacks is skipped.
    using sui::EventCode::Action;
    using sui::EventCode::Click;
    listen(resetToDefaultsButton, Action, &AdvancedPrintSettings::onResetToDefaultsButtonPress, this);
    listen(cancelButton, Action, &AdvancedPrintSettings::onCancelButtonPress, this);
    listen(saveButton, Action, &AdvancedPrintSettings::onSaveButtonPress, this);
    listen(nameDialogCancelButton, Click, &AdvancedPrintSettings::onCustomPrintSettingsProfileNameCaptureDialogCancelButtonPress, this);
    listen(nameDialogOKButton, Action, &AdvancedPrintSettings::onCustomPrintSettingsProfileNameCaptureDialogOKAction, this);
    listen(invalidNameDialogOKButton, Click, &AdvancedPrintSettings::onPleaseEnterValidFileNameDialogOKButtonPress, this);
    listen(nameExistsDialogOKButton, Click, &AdvancedPrintSettings::onProfileAlreadyExistsDialogOKButton, this);
    listen(deleteProfileButton, Action, &AdvancedPrintSettings::onDeleteProfileButtonPress, this);
    listen(editProfileNameButton, Action, &AdvancedPrintSettings::onEditProfileNameButtonPress, this);
    listen(duiplicateProfileButton, Click, &AdvancedPrintSettings::onDuiplicateProfileButtonPress, this);
    listen(deleteDialogYesButton, Click, &AdvancedPrintSettings::onAreYouSureYouWantToDeleteThisPrintProfileDialogYesButtonPress, this);
    listen(deleteDialogNoButton, Click, &AdvancedPrintSettings::onAreYouSureYouWantToDeleteThisPrintProfileDialogNoButtonPress, this);
    if (profileDropDown && profileDropDown->popupList)
        listen(profileDropDown->popupList, Action, &AdvancedPrintSettings::onProfileDropDownListAction, this);
    addListener(sui::EventCode::WindowClose, &AdvancedPrintSettings::onWindowClosing, this);

    fitFieldLabels(*this, labelLayoutWidths);
    // The native window is made once, hidden, with "Standard (PLA)" shown, then closed.
    visibility = sui::Hidden;
    open();
    visibility = sui::Visible;
    close();
    setParentScreen(screen);
}

void AdvancedPrintSettings::open()
{
    SWindow::open();
    // The window opens on the profile the print panel slices with, so edits go to that one and
    // not to whatever the window showed when it was last closed.
    PrintPanel* panel = activePrintPanel();
    if (panel && profileDropDown && profileDropDown->popupList) {
        const std::string inUse = panel->getSelectedPrintProfileName();
        if (!inUse.empty() && profileDropDown->popupList->findWidgetByName(inUse.c_str()))
            profileDropDown->selectItem(inUse.c_str());
    }
    selectPrintProfile(true);
    // The window is also opened once, hidden, when it is built: only an opening a user sees is
    // logged, naming the profile the edits will go to.
    if (visibility != sui::Hidden)
        SDL_Log("Print settings opened on the profile \"%s\"", selectedProfileName.c_str());
}

void AdvancedPrintSettings::onShow()
{
    ModalPanel::dimBehind(dimming, designScreen, *this, "printSettingsDimming");
}

void AdvancedPrintSettings::reloadTexts()
{
    sui::Screen::reloadTexts();
    fitFieldLabels(*this, labelLayoutWidths);
    SelectAdhestion("raft");
    if (tabsContainer) {
        tabsContainer->heightUnit = sui::Unit::Content;
        invalidate();
    }
}

void AdvancedPrintSettings::selectPrintProfile(bool quiet)
{
    if (!profileDropDown)
        return;
    std::shared_ptr<sui::Widget> item = profileDropDown->GetSelectedItem();
    // Without a selected item nothing can be shown: fields and buttons stay as they are.
    if (!item)
        return;
    selectedProfileName = item->name;
    readAndDisplaySettingsFromSelectedTemplate();
    // An item without a profile in the store (none was made of it) offers nothing to change.
    const bool editable = !isBuiltInProfile(selectedProfileName) && profileManager.hasProfile(selectedProfileName);
    profileEditable = editable;
    enableProfileButtons(editable);
    showSaveState();
    if (duiplicateProfileButton)
        duiplicateProfileButton->enable(true);
    if (!quiet)
        if (PrintPanel* panel = activePrintPanel())
            panel->selectPrintProfile(selectedProfileName.c_str(), true);
    sui::engine().update();
}

void AdvancedPrintSettings::enableProfileButtons(bool enabled)
{
    for (const auto& button : { deleteProfileButton, editProfileNameButton, saveButton })
        if (button)
            button->enable(enabled);
}

void AdvancedPrintSettings::populateProfileDropDown(sui::DropDown* dropDown, std::shared_ptr<sui::Widget>& userHeader)
{
    ::populateProfileDropDown(designScreen, profileManager, dropDown, userHeader);
}

void AdvancedPrintSettings::SelectAdhestion(std::string name)
{
    if (adhestionSelector)
        adhestionSelector->selectItem(name.c_str(), false);
    sui::Container* shown = name == "skirt" ? skirtGroup : name == "brim" ? brimGroup : name == "raft" ? raftGroup : nullptr;
    if (shown) {
        for (sui::Container* group : { skirtGroup, brimGroup, raftGroup })
            if (group)
                group->visibility = group == shown ? sui::Visible : sui::Collapsed;
        invalidate();
    }
    sui::engine().update();
}

void AdvancedPrintSettings::addNewPrintProfile(const char* key, const char* text)
{
    if (!key)
        return;
    if (profileDropDown && profileDropDown->popupList) {
        sui::SelectionList* list = profileDropDown->popupList;
        // A second import of the same scene keeps one item of its name, in the print panel's
        // list too.
        if (list->findWidgetByName(key))
            return;
        list->addItem(key, text ? text : key, false, nullptr);
        if (userProfilesHeader && profileManager.hasProfile(key))
            userProfilesHeader->visibility = sui::Visible;
    }
    if (PrintPanel* panel = activePrintPanel())
        panel->addNewPrintProfile(key, text ? text : key);
}

void AdvancedPrintSettings::importPrintProfile(const std::string& name, const std::string& text)
{
    // The store first: the drop-downs then list a profile that can be chosen and sliced.
    if (!profileManager.addProfileFromText(name, text)) {
        if (profileManager.hasProfile(name) && !profileManager.isWritten(name))
            // Used for this run and offered to Save again; closing asks before it goes.
            tellProfileFailure(false, nullptr, {}, name);
        else
            SDL_Log("AdvancedPrintSettings: the settings of \"%s\" are no profile; only the text is kept", name.c_str());
    }
    noteWriteOf(name);
    addNewPrintProfile(name.c_str(), name.c_str());
    std::string fileName = name;
    std::string fileText = text;
    SaveIni(fileName, fileText);
}

bool AdvancedPrintSettings::SaveIni(std::string& name, std::string& text)
{
    const std::string dataFolder = designScreen ? designScreen->getUserDataFolder() : futils::userDataFolder();
    const std::string folder = dataFolder + "/slicer ini files/custom/";
    futils::SRTcreateDirectory(folder.c_str());
    const std::string path = folder + name + ".ini";
    // Written beside and renamed into place: a full disk or a crash mid-way leaves the profile as
    // it was, never half of it, and the engine never slices a profile cut short.
    if (!futils::saveFile(path, text.data(), static_cast<int>(text.size()))) {
        SDL_Log("AdvancedPrintSettings: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

// ---- listeners ----

void AdvancedPrintSettings::onTabsAction(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    auto* tabs = dynamic_cast<sui::SelectionList*>(event.source);
    if (!self || !tabs || !self->tabsContainer)
        return;
    self->tabsContainer->changeCurrentPage(tabs->getSelectItemName());
    self->invalidate();
}

void AdvancedPrintSettings::onSupportsAction(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    if (!self || !self->supportSelector)
        return;
    const std::string item = self->supportSelector->getSelectItemName();
    const bool known = item == "noSupports" || item == "supportsBed" || item == "supportsAll";
    if (known)
        for (sui::Widget* field : { static_cast<sui::Widget*>(self->overHangAngle), static_cast<sui::Widget*>(self->supportInfill),
                                    static_cast<sui::Widget*>(self->supportGap), static_cast<sui::Widget*>(self->supportMinDistance) })
            if (field)
                field->enable(item != "noSupports");
    self->showSaveState();
    sui::engine().update();
}

void AdvancedPrintSettings::onAdhestionAction(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    if (!self || !self->adhestionSelector)
        return;
    self->adhesionPicked = true;
    self->SelectAdhestion(self->adhestionSelector->getSelectItemName());
    self->showSaveState();
}

void AdvancedPrintSettings::onResetToDefaultsButtonPress(sui::Event& event)
{
    if (auto* self = static_cast<AdvancedPrintSettings*>(event.data))
        self->readAndDisplaySettingsFromSelectedTemplate();
}

void AdvancedPrintSettings::onCancelButtonPress(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    if (!self)
        return;
    // Cancel drops edits not yet saved; changes whose save failed are not dropped unasked.
    if (self->shownProfileUnwritten() && !self->mayDropUnwrittenChanges())
        return;
    self->close();
}

bool AdvancedPrintSettings::shownProfileUnwritten() const
{
    return unwrittenProfiles.count(selectedProfileName) != 0;
}

bool AdvancedPrintSettings::saveShownProfile()
{
    updateAdvancedProfile(selectedProfileName);
    profileManager.saveProfiles();
    noteWriteOf(selectedProfileName);
    const bool written = !shownProfileUnwritten();
    if (!written)
        tellProfileFailure(false, nullptr, {}, selectedProfileName);
    return written;
}

void AdvancedPrintSettings::tellProfileFailure(bool deleting, const char* afterKey, const std::string& afterName,
                                               const std::string& profile)
{
    const auto& failures = profileManager.writeFailures();
    // The named profile's failure; a save writes every user profile, and others may fail with it.
    auto named = std::find_if(failures.begin(), failures.end(), [&](const auto& f) { return f.name == profile; });
    if (named == failures.end())
        named = failures.begin();
    if (named == failures.end())
        return;
    const PrintProfileManager::WriteFailure& failure = *named;
    // No room (a full disk, a file-size limit or a quota) is the usual reason and the one the
    // user can mend by freeing space; any other names every check.
    const bool noRoom = failure.error == ENOSPC || failure.error == EFBIG || failure.error == EDQUOT;
    const char* key = deleting ? "aps_profileNotDeleted" : noRoom ? "aps_profileNotWrittenFull" : "aps_profileNotWritten";
    const Lang* lang = sui::Engine::language();
    std::string message = lang ? lang->format(key, failure.name) : failure.name;
    if (afterKey)
        message += "\n" + (lang ? lang->format(afterKey, afterName) : afterName);
    gfx::AlertSink::show(gfx::AlertKind::Error,
                         sui::Engine::translated(deleting ? "aps_profileNotDeletedTitle" : "aps_profileNotSavedTitle"), message);
}

bool AdvancedPrintSettings::mayDropUnwrittenChanges()
{
    if (!shownProfileUnwritten())
        return true;
    const std::vector<gfx::AlertButton> buttons = discardCancelOr(kDiscardEdits, kKeepEditing, kSaveAgain, "aps_saveAgain");
    const Lang* lang = sui::Engine::language();
    const int answer = gfx::AlertSink::show(gfx::AlertKind::Warning, sui::Engine::translated("aps_profileNotSavedTitle"),
                                            lang ? lang->format("aps_unwrittenChangesText", selectedProfileName)
                                                 : selectedProfileName,
                                            buttons);
    if (answer == kSaveAgain) {
        // A write that fails again is told, and the window stays.
        const bool written = saveShownProfile();
        readAndDisplaySettingsFromSelectedTemplate();
        return written;
    }
    if (answer == kDiscardEdits) {
        // The profile as its file holds it: what the next start would find.
        const std::string name = selectedProfileName;
        unwrittenProfiles.erase(name);
        if (profileManager.revertToWritten(name)) {
            readAndDisplaySettingsFromSelectedTemplate();
            return true;
        }
        // A profile whose file was never written (settings of an opened scene) goes, as the next
        // start would not find it; the window shows "Standard (PLA)" when it showed that one.
        if (profileManager.dropNeverWritten(name))
            removeFromLists(name);
        std::shared_ptr<sui::Widget> chosen = profileDropDown ? profileDropDown->GetSelectedItem() : nullptr;
        if (profileDropDown && (!chosen || chosen->name == name)) {
            profileDropDown->selectItem(PrintProfileManager::kStandardProfile);
            selectPrintProfile(false);
        }
        return true;
    }
    // Any other answer, an alert that could not be shown among them, keeps the changes.
    return false;
}

bool AdvancedPrintSettings::mayDropEdits()
{
    if (shownProfileUnwritten())
        return mayDropUnwrittenChanges();
    if (!hasEditsOnlySaveAsKeeps())
        return true;
    // A shipped profile is never saved over: its edits survive only as a new profile of their own.
    const Lang* lang = sui::Engine::language();
    const std::string shownName = lang ? lang->c_key(selectedProfileName.c_str()) : selectedProfileName;
    const std::vector<gfx::AlertButton> buttons =
        discardCancelOr(kDiscardEdits, kKeepEditing, kSaveAsNewProfile, "aps_saveAsNewProfile");
    const int answer = gfx::AlertSink::show(gfx::AlertKind::Warning, sui::Engine::translated("aps_unsavedEditsTitle"),
                                            lang ? lang->format("aps_unsavedEditsText", shownName) : shownName, buttons);
    if (answer == kDiscardEdits) {
        readAndDisplaySettingsFromSelectedTemplate();
        return true;
    }
    // Any other answer, an alert that could not be shown among them, keeps the edits.
    if (answer == kSaveAsNewProfile)
        openNameDialog(kSaveAs);
    return false;
}

void AdvancedPrintSettings::onWindowClosing(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    if (self && !self->mayDropEdits())
        event.cancel = true;
}

void AdvancedPrintSettings::onSaveButtonPress(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    if (!self)
        return;
    AdvancedPrintProfile* profile = self->profileManager.getAdvancedProfile(self->selectedProfileName);
    // An item with no profile behind it has nothing to save into.
    if (!profile)
        return;
    // A value its field does not allow is never saved: the field is brought into view, and its
    // note says what it allows.
    if (!self->fieldsInRange()) {
        self->showFirstFieldOutOfRange();
        self->showSaveState();
        return;
    }
    if (profile->isUser) {
        self->saveShownProfile();
        self->selectPrintProfile(false);
        return;
    }
    self->openNameDialog(kSaveAs);
}

void AdvancedPrintSettings::onProfileDropDownListAction(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    if (!self)
        return;
    if (!self->mayDropEdits()) {
        // The edited profile stays chosen; a save as copies the chosen item, so it must be this one.
        if (self->profileDropDown)
            self->profileDropDown->selectItem(self->selectedProfileName.c_str());
        return;
    }
    self->selectPrintProfile(false);
}
