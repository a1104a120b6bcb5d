// How the main screen reacts to what is not a menu command: files dropped on the window, a new
// interface language, length unit or theme chosen in the preferences, the mouse-controls help
// button, the text edit dialog of a double-clicked text model, and the small services other
// parts call on it (a printer's reset, the edit box's reset, the objects-list watcher).

#include <SDL.h>

#include "app/DesignScreen.h"
#include "app/IDynamicToolbar.h"
#include "app/IObjectTabBar.h"
#include "app/ILeftToolbar.h"
#include "app/ILibraryExplorer.h"
#include "app/IPreferencesDialog.h"
#include "app/IStartupSlideShow.h"
#include "app/ITextEditDialog.h"
#include "app/Y3DSettings.h"
#include "cloud/Cloud.h"
#include "cloud/CloudLibrary.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/BackStack.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"
#include "sui/SuiFile.h"
#include "sui/TextLabel.h"

namespace {

DesignScreen* screenOf(sui::Event& event) { return static_cast<DesignScreen*>(event.data); }

// Drawn and with room on screen, as the pointer could reach it.
bool shownWithRoom(const sui::Widget* widget)
{
    return widget && (widget->visibility & 2) && widget->size.x > 0 && widget->size.y > 0;
}

}  // namespace

void DesignScreen::wireReactions()
{
    addListener(sui::EventCode::FileDrop, &DesignScreen::onFileDrop, this);
    if (mouseControlsHelpButton)
        mouseControlsHelpButton->addListener(sui::EventCode::Click, &DesignScreen::onMouseControlsHelpButtonPress, this);
    slideShow = dynamic_cast<IStartupSlideShow*>(startupSlideShow.get());
    textEditor = dynamic_cast<ITextEditDialog*>(textEditDialog.get());
    if (textEditDialog)
        textEditDialog->addListener(sui::EventCode::Action, &DesignScreen::onTextEditDialogAction, this);
}

// ---- files dropped on the window ----

void DesignScreen::onFileDrop(sui::Event& event)
{
    auto& drop = static_cast<sui::FileDropEvent&>(event);
    screenOf(event)->dropFiles(drop.files, drop.x, drop.y);
}

void DesignScreen::dropFiles(const std::vector<std::string>& paths, int x, int y)
{
    if (paths.empty())
        return;
    // Dropped on the application's icon rather than on a window: each file in a tab of its own.
    if (y <= 0) {
        sui::engine().changeCurrentScreen(this);
        for (const std::string& path : paths)
            openSceneFromHD(path.c_str(), true, nullptr);
        return;
    }
    // A drop on the library side panel belongs to the library, never to the scene: the library
    // browser uploads it into the folder it shows while a user is signed in and ignores it
    // otherwise.
    if (shownWithRoom(libraryExplorer) && libraryExplorer->hitTest(x, y)) {
        std::shared_ptr<CloudLibrary> library = cloud.GetDefaultLibrary();
        ILibraryExplorer* panel = libraryPanelPart();
        if (!library || !library->IsUserLoggedIn() || !panel || !panel->libraryPageShown())
            return;
        const std::shared_ptr<CloudEntry> folder = panel->libraryFolder();
        SDL_Log("%zu dropped file(s) go to the library", paths.size());
        for (const std::string& path : paths)
            if (!saveFileToCloud(folder, path))
                break;
        return;
    }
    SRscene* scene = currentScene();
    if (scene)
        importFiles(scene, paths, 0, 2);
}

// ---- preferences applied ----

void DesignScreen::changeLanguage(const char* code)
{
    // The scenes not saved anywhere yet whose name is their tab's ("Untitled1"): the tab reads
    // the new language's word, and so must the name a save proposes.
    std::vector<int16_t> namedAfterTabs;
    if (canvasWidget && tabBar)
        for (const auto& scene : canvasWidget->sceneList())
            if (scene && scene->storageKind == SRscene::STORAGE_NONE && !scene->cloudEntry && !scene->storagePath.empty()
                && scene->storagePath.str() == tabBar->tabDisplayName(std::to_string(scene->sceneId)))
                namedAfterTabs.push_back(scene->sceneId);
    if (!sui::engine().changeLanguageAndFont(code, false))
        return;
    // The native menus: every top-level menu with items is rebuilt with its submenus.
    for (auto& [name, item] : menus) {
        auto* menu = dynamic_cast<sui::PopupMenu*>(item.get());
        if (menu && !menu->getParent() && !menu->getItems().empty())
            menu->update(false);
    }
    auto main = menus.find("mainMenu");
    if (main != menus.end() && main->second)
        setWindowMenu(main->second);
    // The named widgets of the main UI file, a container with its whole subtree.
    for (auto& [name, widget] : widgets) {
        if (auto* label = dynamic_cast<sui::TextLabel*>(widget.get()))
            label->reloadText();
        else if (auto* container = dynamic_cast<sui::Container*>(widget.get()))
            container->reloadTexts();
    }
    for (int16_t id : namedAfterTabs)
        if (SRscene* scene = canvasWidget->findScene(id)) {
            filesystem::path name(tabBar->tabDisplayName(std::to_string(id)));
            if (!name.empty())
                scene->setStorage(name, false);
        }
    // The windows built outside the main UI file.
    for (const std::shared_ptr<sui::Screen>& window : { advancedPrintSettings, recoveredDocumentsWindow, updateDialog, preferencesDialog,
                                                        trazioFileImportWizard, lithophaneImportWizard, calibrationSlideShow,
                                                        manualPrinterControls, eulaDialog })
        if (window)
            window->reloadTexts();
    // The library page lists its folders again: their captions, and the special folders' order
    // by their names in the new language.
    if (ILibraryExplorer* library = libraryPanelPart())
        library->refreshLibraryFolder();
    sui::engine().update();
}

void DesignScreen::changeUnits(const std::string& units)
{
    if (dynamicToolbarPart)
        dynamicToolbarPart->setUnits(units);
    if (canvasWidget)
        canvasWidget->updateToolbar(false);
    // The preferences window shows its grid size in the new unit.
    if (preferences)
        preferences->SetUnits(units);
    settings.units = units;
}

void DesignScreen::changeTheme()
{
    // A fresh read of the main UI file in the theme gives every widget its styles by the order in
    // which the file made it.
    sui::SuiFile file(kUiFile);
    file.themeName = settings.theme;
    // The desktop's windows opened for ours (the file chooser) wear the theme too.
    sui::engine().darkTheme = settings.theme == "dark";
    file.loadSourceTable();
    file.copyStlyesToMap(widgets);
    auto styleTree = [this, &file](const char* name) {
        auto it = widgets.find(name);
        if (it != widgets.end())
            file.copyStlyesToTree(it->second.get());
    };
    if (SRscene* scene = currentScene())
        scene->updateAlignButton();
    for (const char* name : kThemedModePanels)
        styleTree(name);
    file.copyStlyesToTree(objectTabBarContainer);
    // The notice of a design changed elsewhere is made again from its restyled template.
    if (libraryChangedNotice) {
        if (auto* holder = dynamic_cast<sui::Container*>(libraryChangedNotice->parent))
            holder->removeChild(libraryChangedNotice.get());
        libraryChangedNotice.reset();
        showLibraryChangedNotice();
    }
    invalidate();
}

// ---- panels and dialogs ----

void DesignScreen::openStartupSlideShow(bool lastPageOnly)
{
    if (!slideShow)
        return;
    slideShow->start(lastPageOnly);
    if (auto window = std::dynamic_pointer_cast<sui::Screen>(startupSlideShow))
        sui::engine().addScreen(window);
}

void DesignScreen::onMouseControlsHelpButtonPress(sui::Event& event)
{
    screenOf(event)->openStartupSlideShow(true);
}

void DesignScreen::showTextEditDialog(const std::string& text)
{
    if (!textEditDialog || !textEditor)
        return;
    sui::Screen::getBackStack().showDialog(textEditDialog, true);
    textEditor->onShow(text);
}

void DesignScreen::showTextToolDialog()
{
    if (leftToolbarPart)
        leftToolbarPart->showTextToolDialog();
}

void DesignScreen::onTextEditDialogAction(sui::Event& event)
{
    DesignScreen* screen = screenOf(event);
    SRscene* scene = screen->currentScene();
    if (scene && screen->textEditor)
        scene->changeSelectedText(screen->textEditor->getText());
}

void DesignScreen::clearPrinter(std::string printerKey)
{
    PSAPrinter printer = printerManager.getPrinter(printerKey);
    printerManager.clearPrinter(printer);
}

void DesignScreen::resetEditBox(SRscene* scene)
{
    if (!scene)
        return;
    scene->editBox.modelIndex = -1;
    scene->editBoxSelectSelection(true);
    scene->getTouchPoint(CIwFVec3(0.0f, 0.0f, 0.0f), scene->verticalDragKey);
}

void DesignScreen::setObjectsListWatcher(void (*watcher)(SRscene*, void*), void* data)
{
    objectsListWatcher = watcher;
    objectsListWatcherData = data;
}
