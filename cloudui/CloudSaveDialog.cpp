/*
 * Lets the user save the current design into a library folder. init finds the widgets in the
 * screen's map and wires them; onShow then proposes a name and gives the dialog's own folder
 * picker the library that the library page shows. A pick there refills the name field, and OK
 * turns its text into a file name, has the picker check it and passes folder, name and selection
 * flag to the design screen. shownNameOf and fileNameFor work as a pair: one hides the extension
 * in the field, the other restores it for saving.
 */
#include "cloudui/CloudUiText.h"
#include "cloudui/CloudSaveDialog.h"

#include <SDL.h>

#include "app/DesignScreen.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloudui/CloudLibraryPanel.h"
#include "core/file_types.h"
#include "panels/ModalPanel.h"
#include "sui/Engine.h"
#include "sui/TextField.h"

namespace {


// The toolkit calls a plain function, so the listener's data carries the dialog that init passed
// to addListener. With the method as a template argument, each handler gets its own such function.
template <void (CloudSaveDialog::*Handler)(sui::Event&)>
void call(sui::Event& event)
{
    if (auto* self = static_cast<CloudSaveDialog*>(event.data))
        (self->*Handler)(event);
}

}  // namespace

CloudSaveDialog::~CloudSaveDialog() = default;

void CloudSaveDialog::registerWidgetClass()
{
    if (!sui::Engine::isClassRegistered("CloudSaveDialog"))
        sui::Engine::registerClass<CloudSaveDialog>("CloudSaveDialog");
}

void CloudSaveDialog::init(DesignScreen* screen)
{
    if (!screen)
        return;
    setParentScreen(screen);
    SWindow::init();
    showTitleInCaption();
    sui::WidgetsMap& widgets = screen->widgets;
    dialogLibraryPanel = widgets.findWidget<CloudLibraryPanel>("cloudLibraryInDialog");
    if (dialogLibraryPanel)
        dialogLibraryPanel->init(screen, this, false);
    libraryPanel = widgets.findWidget<CloudLibraryPanel>("cloudLibrary");
    fileNameField = widgets.findWidget<sui::TextField>("filenameField");
    if (sui::Widget* ok = widgets.findWidget<sui::Widget>("cloudSaveDialogOkButton"))
        ok->addListener(sui::EventCode::Action, &call<&CloudSaveDialog::onOkButtonClick>, this);
    auto cancel = widgets.find("cloudSaveDialogCancelButton");
    if (cancel != widgets.end() && cancel->second)
        registerCloseButton(cancel->second);
    if (dialogLibraryPanel)
        dialogLibraryPanel->addListener(sui::EventCode::Action, &call<&CloudSaveDialog::onCloudLibraryPanelAction>, this);
    if (!dialogLibraryPanel || !fileNameField)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The save-to-library window lacks its folder picker or name field");
    // Until this is set, onOkButtonClick returns without saving anything.
    designScreen = screen;
}

void CloudSaveDialog::onShow(const std::string& name, bool selectionOnly_)
{
    // Without a library on the library page, the name field, the folder and the selection flag
    // keep their earlier values; the window is still dimmed behind and redrawn.
    if (libraryPanel && libraryPanel->getLibrary()) {
        selectionOnly = selectionOnly_;
        if (dialogLibraryPanel) {
            if (dialogLibraryPanel->getLibrary() != libraryPanel->getLibrary())
                dialogLibraryPanel->setLibrary(libraryPanel->getLibrary());
            // The folder shown last (where the last design went) while it still takes designs;
            // else the user's own library, never the top, which takes none.
            dialogLibraryPanel->resetFolder(true);
            if (!dialogLibraryPanel->isCurrentFolderWritable(true, nullptr))
                dialogLibraryPanel->openUserLibrary();
        }
        if (fileNameField)
            fileNameField->setText(shownNameOf(name));
    }
    // The main window waits for the answer, dimmed as behind every question; the dimming goes
    // with this window however it closes.
    ModalPanel::dimBehind(dimming, designScreen, *this, "saveToLibraryDimming");
    invalidate();
}

void CloudSaveDialog::onCloudLibraryPanelAction(sui::Event&)
{
    if (dialogLibraryPanel && dialogLibraryPanel->selectedEntry && fileNameField)
        fileNameField->setText(shownNameOf(dialogLibraryPanel->selectedEntry->GetName()));
    invalidate();
}

std::string CloudSaveDialog::shownNameOf(const std::string& name)
{
    // Only the extension fileNameFor adds: another spelling of it stays, so that OK saves under
    // the very name that was proposed.
    static const std::string added = ".y3d";
    // "cup.y3d" is shown as "cup", while "cup.Y3D" stays whole because the comparison heeds case.
    // The size test keeps a name that is only ".y3d", which would otherwise leave the field empty.
    if (name.size() <= added.size() || name.compare(name.size() - added.size(), added.size(), added) != 0)
        return name;
    return name.substr(0, name.size() - added.size());
}

std::string CloudSaveDialog::fileNameFor(const std::string& typed)
{
    const size_t first = typed.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    // The length counts both end positions: for two blanks, "my cup" and one blank, first is 2 and
    // the last is 7, so 6 characters are taken.
    std::string name = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    // The extension is appended, not swapped in: a name with the ending of another file type keeps
    // that ending in front of ".y3d".
    if (file_types::getFileType(name) != file_types::FT_SCENE)
        name += ".y3d";
    return name;
}

void CloudSaveDialog::onOkButtonClick(sui::Event& event)
{
    if (!fileNameField || !dialogLibraryPanel || !designScreen)
        return;
    const std::string name = fileNameFor(fileNameField->getText());
    if (name.empty()) {
        const std::string text = cloudui::text("invalidFilename");
        const std::string title = cloudui::text("saveAs");
        sui::engine().showMessageBox(cloudui::kMessageOk, text.c_str(), title.c_str());
        return;
    }
    // A refusal leaves the window open with the typed name, so the user can change the name or the
    // folder and press OK again.
    if (!dialogLibraryPanel->checkBeforeWriting(name.c_str(), "vSaveAsDialogTitle"))
        return;
    // Held as a shared pointer of its own, so the folder entry outlives any change of the picker's
    // folder during the save. Below it is compared by id, which also matches when the two panels
    // hold different objects for one folder.
    std::shared_ptr<CloudEntry> folder = dialogLibraryPanel->currentFolder;
    const bool saved = designScreen->saveCurrentSceneToCloud(folder, name, false, selectionOnly);
    // The library page shows the new file at once when it shows that folder.
    if (saved && libraryPanel && libraryPanel->currentFolder && folder
        && libraryPanel->currentFolder->GetId() == folder->GetId())
        libraryPanel->refreshFolder(true, false, false);
    event.level = 102;
    close();
    ModalPanel::liftDimming(dimming);
}

void CloudSaveDialog::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<CloudSaveDialog*>(target);
    if (!t || t == this)
        return;
    // The copy is unwired: the main screen initialises the one it keeps.
    SWindow::_copyTo(t);
}

std::shared_ptr<sui::Widget> CloudSaveDialog::_clone() const
{
    auto copy = std::make_shared<CloudSaveDialog>();
    _copyTo(copy.get());
    return copy;
}
