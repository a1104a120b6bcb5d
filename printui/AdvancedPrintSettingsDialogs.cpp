// The print-settings window's dialogs: a name for a duplicate, a new name or a save as, and the
// question before a delete. Every change of the profile set goes to the store, the window's
// drop-down and the active print panel's drop-down, in that order.

#include <SDL_log.h>

#include "app/PrintPanelsManager.h"
#include "printui/AdvancedPrintSettings.h"
#include "sui/BackStack.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/Screen.h"
#include "sui/SelectionList.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"

namespace {

constexpr int kStopEvent = 102;

void goBack(sui::Event& event)
{
    sui::Screen::getBackStack().goBack();
    event.level = kStopEvent;
}

void showDialog(const std::shared_ptr<sui::Widget>& dialog)
{
    if (dialog)
        sui::Screen::getBackStack().showDialog(dialog, true);
}

PrintPanel* activePrintPanel()
{
    return PrintPanelsManager::getInstance()->getActivePrintPanel();
}

}  // namespace

void AdvancedPrintSettings::openNameDialog(int mode)
{
    nameDialogMode = mode;
    showDialog(nameDialog);
    if (nameDialogTextInput)
        sui::engine().setKeyboardFocus(nameDialogTextInput->shared_from_this());
}

void AdvancedPrintSettings::onDuiplicateProfileButtonPress(sui::Event& event)
{
    if (auto* self = static_cast<AdvancedPrintSettings*>(event.data))
        self->openNameDialog(kDuplicate);
}

void AdvancedPrintSettings::onEditProfileNameButtonPress(sui::Event& event)
{
    if (auto* self = static_cast<AdvancedPrintSettings*>(event.data))
        self->openNameDialog(kRename);
}

void AdvancedPrintSettings::onCustomPrintSettingsProfileNameCaptureDialogOKAction(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    if (!self || !self->nameDialogTextInput)
        return;
    PrintProfileManager& store = self->profileManager;
    // A value its field does not allow is never saved, under a new name neither.
    if (!self->fieldsInRange()) {
        goBack(event);
        self->showFirstFieldOutOfRange();
        return;
    }
    // The field is empty after every OK.
    const std::string newName = self->nameDialogTextInput->getText();
    self->nameDialogTextInput->setText("");

    // A name the rule refuses, or one the store holds, brings the name dialog back.
    if (!isValidProfileName(newName)) {
        showDialog(self->invalidNameDialog);
        return;
    }
    if (store.hasProfile(newName)) {
        showDialog(self->nameExistsDialog);
        return;
    }

    // A copy of the shown profile under the new name holds what the fields show.
    sui::SelectionList* list = self->profileDropDown ? self->profileDropDown->popupList : nullptr;
    const std::string oldName = list ? list->getSelectItemName() : "";
    AdvancedPrintProfile* old = store.getAdvancedProfile(oldName);
    if (!old) {
        // An item with no profile behind it has nothing to copy.
        SDL_Log("AdvancedPrintSettings: no profile \"%s\" to copy", oldName.c_str());
        goBack(event);
        return;
    }
    const bool renaming = self->nameDialogMode == kRename && old->isUser;
    // The new profile holds what the fields show and is written whole before anything else
    // changes: a file that cannot be written leaves every profile, file and list as it was.
    AdvancedPrintProfile copy(newName, old->toString());
    self->writeFieldsInto(copy);
    if (!store.addWrittenProfile(newName, copy.toString())) {
        SDL_Log("AdvancedPrintSettings: the profile \"%s\" could not be made", newName.c_str());
        goBack(event);
        self->tellProfileFailure(false, renaming ? "aps_profileKeepsItsName" : nullptr, oldName);
        return;
    }
    if (list) {
        list->addItem(newName.c_str(), newName.c_str(), false, nullptr);
        // A header collapsed by the delete of the last user profile shows again.
        if (self->userProfilesHeader)
            self->userProfilesHeader->visibility = sui::Visible;
        self->profileDropDown->selectItem(newName.c_str());
    }
    if (PrintPanel* panel = activePrintPanel())
        panel->addNewPrintProfile(newName.c_str(), newName.c_str());
    goBack(event);
    // A default profile given a new name stays; a user profile's old name goes, now that the
    // new file holds it. An old file that cannot be deleted keeps its name listed too.
    if (renaming && !self->removeProfileFromAllLists(oldName))
        self->tellProfileFailure(true);
    self->profileManager.saveProfiles();
    self->noteWriteOf(newName);
    self->selectPrintProfile(false);
}

void AdvancedPrintSettings::onCustomPrintSettingsProfileNameCaptureDialogCancelButtonPress(sui::Event& event)
{
    goBack(event);
}

void AdvancedPrintSettings::onPleaseEnterValidFileNameDialogOKButtonPress(sui::Event& event)
{
    goBack(event);
}

void AdvancedPrintSettings::onProfileAlreadyExistsDialogOKButton(sui::Event& event)
{
    goBack(event);
}

void AdvancedPrintSettings::onDeleteProfileButtonPress(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    if (!self)
        return;
    if (self->deleteDialogCaption) {
        const Lang* lang = sui::Engine::language();
        self->deleteDialogCaption->setText(lang ? lang->format("deleteQuotedElement", self->selectedProfileName).c_str()
                                                : self->selectedProfileName.c_str());
    }
    showDialog(self->deleteDialog);
}

void AdvancedPrintSettings::onAreYouSureYouWantToDeleteThisPrintProfileDialogYesButtonPress(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    if (!self)
        return;
    // The built-in profiles are never deleted, whoever asks.
    if (isBuiltInProfile(self->selectedProfileName)) {
        goBack(event);
        return;
    }
    if (!self->removeProfileFromAllLists(self->selectedProfileName)) {
        // Its file would bring it back at the next start: it stays, shown, and the user is told.
        goBack(event);
        self->tellProfileFailure(true);
        return;
    }
    if (self->profileDropDown)
        self->profileDropDown->selectItem(PrintProfileManager::kStandardProfile);
    self->selectPrintProfile(false);
    goBack(event);
}

void AdvancedPrintSettings::onAreYouSureYouWantToDeleteThisPrintProfileDialogNoButtonPress(sui::Event& event)
{
    goBack(event);
}

bool AdvancedPrintSettings::removeProfileFromAllLists(std::string name)
{
    if (!profileManager.removedProfileAdvanced(name))
        return false;
    removeFromLists(name);
    return true;
}

void AdvancedPrintSettings::removeFromLists(const std::string& name)
{
    unwrittenProfiles.erase(name);
    if (PrintPanel* panel = activePrintPanel())
        panel->removePrintProfile(name.c_str());
    if (!profileDropDown || !profileDropDown->popupList)
        return;
    sui::SelectionList* list = profileDropDown->popupList;
    if (const auto& item = list->findWidgetByName(name.c_str()))
        list->removeChild(item);
    if (userProfilesHeader && !list->childAfter(userProfilesHeader.get()))
        userProfilesHeader->visibility = sui::Collapsed;
}
