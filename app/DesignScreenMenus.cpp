// The application menu of the main screen: one handler per menu, dispatching on the chosen
// item's id, and the check marks that follow the current scene.

#include <SDL.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/DesignScreen.h"
#include "app/IUpdateDialog.h"
#include "app/IDynamicToolbar.h"
#include "app/IObjectTabBar.h"
#include "app/MainScreenPart.h"
#include "core/futils.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/PopupMenu.h"
#include "sui/SelectionList.h"

namespace {

constexpr int kMessageOk = 32;
// The quarter turns of the Object menu: a single-precision constant slightly above pi/2, the
// same angle as the dynamic tool bar's turn buttons.
constexpr float kQuarterTurn = 1.570797f;
// Both Duplicate commands, in the Edit and the Object menu, pass this offset, so a copy lands 10
// units along x and z from its source and keeps its height in y whichever menu is used.
const CIwFVec3 kDuplicateOffset { 10.0f, 0.0f, 10.0f };

// Pairs a menu item's id with the numeric view code that the scene stores and rotates to.
struct ViewName {
    const char* id;
    int code;
};
// Read in both directions: getViewingAngleName turns a code into an id, and
// onViewingAngleMenuAction turns an id into a code. The ids must match the item names in the menu
// exactly. The codes start at 1, which leaves 0 free to mean that no entry matched.
constexpr ViewName kViews[] = {
    { "Front", 1 }, { "Right", 2 }, { "Back", 3 }, { "Left", 4 }, { "Top", 5 }, { "Bottom", 6 },
    { "LeftCorner", 7 }, { "RightCorner", 8 }, { "BackLeftCorner", 9 }, { "BackRightCorner", 10 },
    { "TiltedFront", 11 },
};

// The cast is unchecked. It relies on wireMenus registering each handler with a DesignScreen
// pointer as its data, so a handler here must not be registered with anything else.
DesignScreen* screenOf(sui::MenuEvent& event) { return static_cast<DesignScreen*>(event.data); }

// An event without a target gives an empty string, which equals none of the ids tested, so the
// command chains simply fall through.
std::string idOf(sui::MenuEvent& event) { return event.target ? event.target->getName() : std::string(); }

// A window of a later folder: opened, initialised once it is a part of the main screen, added
// to the engine and shown. Nothing happens while its class is not built.
void openWindow(const std::shared_ptr<sui::Screen>& window, bool restore)
{
    if (!window)
        return;
    window->open();
    // The recovered documents window is opened with true here. The About window is opened with
    // false, because its caller initialises it beforehand.
    if (restore)
        window->restore();
    sui::engine().addScreen(window);
    window->show();
}

}  // namespace

// Connects each menu to its handler. The Edit, View and Object menus also listen for their
// opening, so that the state of their items is refreshed from the current scene each time.
void DesignScreen::wireMenus()
{
    // A menu that does not exist is skipped, so a screen with only some of the menus can still be
    // wired. The last argument is the pointer that screenOf gets back from the event.
    auto listen = [this](sui::PopupMenu* menu, int event, sui::MenuEventDispatcher::Listener fn) {
        if (menu)
            menu->addListener(event, fn, this);
    };
    listen(fileMenu, sui::EventCode::MenuChosen, &DesignScreen::onFileMenuAction);
    listen(editMenu, sui::EventCode::MenuChosen, &DesignScreen::onEditMenuAction);
    listen(editMenu, sui::EventCode::MenuOpening, &DesignScreen::onEditMenuOpening);
    listen(viewMenu, sui::EventCode::MenuChosen, &DesignScreen::onViewMenuAction);
    listen(viewMenu, sui::EventCode::MenuOpening, &DesignScreen::onViewMenuOpening);
    listen(objectMenu, sui::EventCode::MenuChosen, &DesignScreen::onObjectMenuAction);
    listen(objectMenu, sui::EventCode::MenuOpening, &DesignScreen::onObjectMenuOpening);
    listen(helpMenu, sui::EventCode::MenuChosen, &DesignScreen::onHelpMenuAction);
    listen(openRecentMenu, sui::EventCode::MenuChosen, &DesignScreen::onRecentFilesMenuAction);
    listen(viewingAngleMenu, sui::EventCode::MenuChosen, &DesignScreen::onViewingAngleMenuAction);
    listen(zoomMenu, sui::EventCode::MenuChosen, &DesignScreen::onZoomMenuAction);
    listen(flipMenu, sui::EventCode::MenuChosen, &DesignScreen::onFlipMenuAction);
    listen(mirrorMenu, sui::EventCode::MenuChosen, &DesignScreen::onMirrorMenuAction);
    listen(alignMenu, sui::EventCode::MenuChosen, &DesignScreen::onAlignMenuAction);
}

// Null both when there is no canvas and when the canvas has no current scene. Callers have to test
// the result before using it.
SRscene* DesignScreen::currentScene() const { return canvasWidget ? canvasWidget->currentScene() : nullptr; }

// Shared by the File menu's 3DPrint and the View menu's Show3DPrintPreview. Choosing either while
// print mode is on does nothing, so the mode is not entered a second time.
void DesignScreen::enterPrintModeFromMenu()
{
    if (isPrintMode())
        return;
    // Print mode selects its switch itself; a cancelled entry leaves design mode's selected.
    setPrintMode();
}

// ---- File ----

void DesignScreen::onFileMenuAction(sui::MenuEvent& event)
{
    // Items of "OpenRecent" bubble here too; they have no id and name no File command.
    screenOf(event)->fileCommand(idOf(event));
}

// Runs the command named by the id; an id that is not listed does nothing. One dialog serves two
// commands through its flag: showOpenDialog gets true for Merge, and the two save dialogs get true
// for the SaveSel ids.
void DesignScreen::fileCommand(const std::string& id)
{
    if (id == "New") {
        newFile();
        setSceneMode();
    } else if (id == "Open") {
        // The dialog's outcome is not examined here: setSceneMode follows whether or not a file
        // was opened. Merge works the same way.
        showOpenDialog(false);
        setSceneMode();
    } else if (id == "OpenRecovered") {
        openWindow(recoveredDocumentsWindow, true);
    } else if (id == "Merge") {
        showOpenDialog(true);
        setSceneMode();
    } else if (id == "Save") {
        saveCurrentScene();
    } else if (id == "SaveToHD") {
        showSaveDialog(false);
    } else if (id == "SaveToLibrary") {
        showSaveToCloudDialog(false);
    } else if (id == "SaveSelToHD") {
        showSaveDialog(true);
    } else if (id == "SaveSelToLibrary") {
        showSaveToCloudDialog(true);
    } else if (id == "3DPrintSettings") {
        showAdvancedPrintSettings();
    } else if (id == "3DPrint") {
        enterPrintModeFromMenu();
    } else if (id == "CloseTab") {
        if (tabBar)
            tabBar->closeCurrentTab();
    } else if (id == "Quit") {
        // Without a canvas there is nothing to ask about and the program closes at once. Otherwise
        // a false result from interactiveSaveAll cancels quitting, and neither the window place is
        // stored nor the engine closed.
        if (!canvasWidget || canvasWidget->interactiveSaveAll()) {
            rememberWindowPlace();
            sui::engine().close();
        }
    }
}

void DesignScreen::onRecentFilesMenuAction(sui::MenuEvent& event)
{
    DesignScreen* screen = screenOf(event);
    // The placeholder item of an empty list is recognised by its address, not its name, since it
    // stands for no file.
    if (!event.target || event.target == screen->emptyListItem.get())
        return;
    // A recent file's item carries its path as its name. The path is copied into a local string,
    // so it stays usable after the entry is removed below.
    const std::string path = event.target->getName();
    if (path.empty())
        return;
    // A file that is gone is told once, as not found, without a reader's report before it.
    struct stat info {};
    // Only ENOENT counts as gone. If stat fails for another reason, such as denied access, the
    // file still goes to openSceneFromHD, which then decides.
    const bool gone = stat(path.c_str(), &info) != 0 && errno == ENOENT;
    // The test of gone comes first, so a missing file never reaches the reader. A file that exists
    // but fails to open continues below as well: it gets the same message and leaves the list.
    if (!gone && screen->openSceneFromHD(path.c_str(), true, nullptr))
        return;
    const Lang* lang = sui::Engine::language();
    // Without a language object the bare key is shown before the path, so the user still learns
    // which file was meant.
    const std::string text = lang ? lang->format("could_not_find", path) : "could_not_find " + path;
    sui::engine().showMessageBox(kMessageOk, text.c_str(), nullptr);
    screen->removeRecentFile(path.c_str());
}

// ---- Edit ----

void DesignScreen::onEditMenuOpening(sui::MenuEvent& event)
{
    DesignScreen* screen = screenOf(event);
    // The three flags are the exact opposites of those that onObjectMenuOpening passes to the same
    // function for the Object menu.
    if (screen->canvasWidget)
        screen->canvasWidget->updateEditMenu(screen->editMenu, true, false, true);
}

void DesignScreen::onEditMenuAction(sui::MenuEvent& event)
{
    screenOf(event)->editCommand(idOf(event));
}

void DesignScreen::editCommand(const std::string& id)
{
    // Handled before the scene is looked at, so Preferences works with no scene open and in print
    // mode, where the editing commands below are refused.
    if (id == "Preferences") {
        showPreferences(false);
        return;
    }
    SRscene* scene = currentScene();
    if (!scene || scene->printMode)
        return;
    // A scene can only have come from canvasWidget, so the pointer needs no test of its own here.
    // The clipboard belongs to the canvas and not to a scene, so what was copied in one scene can
    // be pasted after another becomes current.
    std::vector<SR3DsceneModel>& clipboard = canvasWidget->clipboard;
    // Cut and Delete are the same call and differ only in its argument: Cut hands over the
    // clipboard, Delete passes null.
    if (id == "Undo")
        scene->undo();
    else if (id == "Redo")
        scene->redo();
    else if (id == "Cut")
        scene->deleteSelections(&clipboard);
    else if (id == "Copy")
        scene->copy(clipboard);
    else if (id == "Paste")
        scene->paste(clipboard);
    else if (id == "Delete")
        scene->deleteSelections(nullptr);
    else if (id == "Duplicate")
        scene->duplicateUndo(kDuplicateOffset);  // one undo step now, not when a later drag ends
    else if (id == "SelectAll")
        scene->selectAll(true);
    else if (id == "DeselectAll")
        scene->selectAll(false);
    // Reached after each editing command, since any of them may change what the tool bar has to
    // show.
    canvasWidget->updateToolbar(true);
}

// ---- View ----

void DesignScreen::onViewMenuOpening(sui::MenuEvent& event)
{
    DesignScreen* screen = screenOf(event);
    SRscene* scene = screen->currentScene();
    if (!screen->viewMenu || !scene)
        return;
    // These items are switched off in print mode and on again outside it. ShowDesignArea,
    // Show3DStore and Show3DPrintPreview are not in the list, so this loop leaves the mode
    // switches as they are.
    for (const char* item : { "ViewingAngle", "Zoom", "Orthographic", "Perspective", "HideSnaps", "Solid", "Wireframe" })
        screen->viewMenu->setChildEnabled(item, !scene->printMode);
}

void DesignScreen::onViewMenuAction(sui::MenuEvent& event)
{
    screenOf(event)->viewCommand(idOf(event));
}

void DesignScreen::viewCommand(const std::string& id)
{
    SRscene* scene = currentScene();
    sui::PopupMenu* menu = viewMenu;
    // The guard covers the whole chain, so even the mode switches, which touch neither the scene
    // nor the menu, need both to exist.
    if (!scene || !menu)
        return;
    // Solid and Wireframe exclude each other, as do Perspective and Orthographic. Each branch
    // therefore sets the scene's state and both check marks together; changing only one of them
    // would let the menu disagree with the scene.
    if (id == "Solid") {
        scene->solidShown = true;
        scene->wireframeShown = false;
        menu->setChildChecked("Solid", true);
        menu->setChildChecked("Wireframe", false);
    } else if (id == "Wireframe") {
        scene->wireframeShown = true;
        scene->solidShown = false;
        menu->setChildChecked("Wireframe", true);
        menu->setChildChecked("Solid", false);
    } else if (id == "Perspective") {
        scene->orthographic = false;
        menu->setChildChecked("Perspective", true);
        menu->setChildChecked("Orthographic", false);
    } else if (id == "Orthographic") {
        scene->orthographic = true;
        menu->setChildChecked("Orthographic", true);
        menu->setChildChecked("Perspective", false);
    } else if (id == "HideSnaps") {
        scene->snapsHidden = !scene->snapsHidden;
        // The mark is read back from the flag just inverted, so it follows the scene and not the
        // item's earlier mark.
        menu->setChildChecked("HideSnaps", scene->snapsHidden);
    } else if (id == "ShowDesignArea") {
        setSceneMode();
        if (panelsToolbar)
            panelsToolbar->selectItem("designButton", false);
    } else if (id == "Show3DStore") {
        gotoStore();
    } else if (id == "Show3DPrintPreview") {
        enterPrintModeFromMenu();
    }
}

// Code 5 gives "Top"; a code outside the table, such as 0 or 12, gives "Front". The result points
// to a string literal, so it stays valid and must not be freed.
const char* DesignScreen::getViewingAngleName(int view)
{
    for (const ViewName& v : kViews)
        if (v.code == view)
            return v.id;
    return "Front";
}

void DesignScreen::onViewingAngleMenuAction(sui::MenuEvent& event)
{
    DesignScreen* screen = screenOf(event);
    SRscene* scene = screen->currentScene();
    if (!event.target || !scene || !screen->viewingAngleMenu)
        return;
    if (event.target->isChecked())
        return;  // the view shown already: the camera stays
    const std::string id = event.target->getName();
    int code = 0;
    for (const ViewName& v : kViews)
        if (id == v.id)
            code = v.code;
    // An id that is not in the table leaves code at 0 and the camera where it is. The scene's own
    // projection is passed along with the new view.
    if (code != 0)
        scene->rotateScene(static_cast<unsigned short>(code), scene->orthographic);
    screen->viewingAngleMenu->setChildChecked(id, true);
}

void DesignScreen::onZoomMenuAction(sui::MenuEvent& event)
{
    DesignScreen* screen = screenOf(event);
    SRscene* scene = screen->currentScene();
    if (!event.target || !scene || !screen->zoomMenu)
        return;
    const std::string id = event.target->getName();
    // Unlike a percentage, this item acts even when it is already checked, so choosing it again
    // fits the view anew.
    if (id == "FitToWindow") {
        scene->fitZoomToView();
    } else if (!event.target->isChecked()) {
        // The id begins with the whole percentage.
        const long percent = std::strtol(id.c_str(), nullptr, 10);
        // strtol stops at the first character that is not a digit: "150" gives 150 and a zoom of
        // 1.5. An id that does not start with a number gives 0 and is passed over.
        if (percent > 0)
            scene->zoom(static_cast<float>(percent) / 100.0f, false, true);
    }
    screen->zoomMenu->setChildChecked(id, true);
}

// ---- Object ----

void DesignScreen::onFlipMenuAction(sui::MenuEvent& event)
{
    SRscene* scene = screenOf(event)->currentScene();
    const std::string id = idOf(event);
    if (!scene)
        return;
    if (id == "FlipX")
        scene->flipX();
    else if (id == "FlipY")
        scene->flipY();
    else if (id == "FlipZ")
        scene->flipZ();
}

void DesignScreen::onMirrorMenuAction(sui::MenuEvent& event)
{
    SRscene* scene = screenOf(event)->currentScene();
    const std::string id = idOf(event);
    if (!scene)
        return;
    // The sign gives the side: L is -1 and R is 1 on x, T is 1 and B is -1 on y, F is -1 and B is
    // 1 on z. The letter B thus has opposite signs on y and z, so the sign cannot be derived from
    // the last letter alone.
    if (id == "MirrorXL")
        scene->mirrorX(-1);
    else if (id == "MirrorXR")
        scene->mirrorX(1);
    else if (id == "MirrorYT")
        scene->mirrorY(1);
    else if (id == "MirrorYB")
        scene->mirrorY(-1);
    else if (id == "MirrorZF")
        scene->mirrorZ(-1);
    else if (id == "MirrorZB")
        scene->mirrorZ(1);
}

void DesignScreen::onAlignMenuAction(sui::MenuEvent& event)
{
    SRscene* scene = screenOf(event)->currentScene();
    const std::string id = idOf(event);
    // An id is "Align", then the axis, then the mode. The length is tested first, so positions 5
    // and 6 exist when they are read below. "AlignYC" has Y at 5 and C at 6, which ends in
    // alignY(1).
    if (!scene || id.size() != 7 || id.compare(0, 5, "Align") != 0)
        return;
    const char mode = id[6];
    // The value 3 marks an unknown letter and is turned away by the next test, so the align
    // functions receive only 0, 1 or 2.
    const unsigned m = mode == 'L' ? 0 : mode == 'C' ? 1 : mode == 'R' ? 2 : 3;
    if (m > 2)
        return;
    switch (id[5]) {
    case 'X': scene->alignX(m); break;
    case 'Y': scene->alignY(m); break;
    case 'Z': scene->alignZ(m); break;
    default: break;
    }
}

void DesignScreen::onObjectMenuOpening(sui::MenuEvent& event)
{
    DesignScreen* screen = screenOf(event);
    if (screen->canvasWidget)
        screen->canvasWidget->updateEditMenu(screen->objectMenu, false, true, false);
}

void DesignScreen::onObjectMenuAction(sui::MenuEvent& event)
{
    screenOf(event)->objectCommand(idOf(event));
}

void DesignScreen::objectCommand(const std::string& id)
{
    SRscene* scene = currentScene();
    if (!scene)
        return;
    // Copied before any command runs, so the pivot of a turn stays fixed even if the edit box
    // changes while the selections rotate.
    const CIwFVec3 centre = scene->editBox.centre;
    if (id == "LevelToBed")
        scene->floorSelections();
    else if (id == "CentreToBed")
        scene->centreSelections();
    else if (id == "RotateZ90")
        scene->rotateSelectionsX(kQuarterTurn, centre);  // the roll-over, as the tool bar's button
    else if (id == "RotateY90")
        scene->rotateSelectionsY(kQuarterTurn, centre);
    else if (id == "Duplicate")
        scene->duplicateUndo(kDuplicateOffset);
    else if (id == "Group")
        scene->group();
    else if (id == "Ungroup")
        scene->ungroup();
}

// ---- Help ----

void DesignScreen::onHelpMenuAction(sui::MenuEvent& event)
{
    DesignScreen* screen = screenOf(event);
    const std::string id = idOf(event);
    if (id == "Manual") {
        futils::openURL(screen->webPage(WebPage::Manual));
    } else if (id == "InstructionalVideos") {
        futils::openURL(screen->webPage(WebPage::Videos));
    } else if (id == "startupSlideShow") {
        screen->openStartupSlideShow(false);
    } else if (id == "CheckForUpdates") {
        showUpdateDialog(*screen, false);
    } else if (id == "PerformanceImprovementProgram") {
        screen->showPIPOptOutDialog();
    } else if (id == "SoftwareLicenseAgreement") {
        screen->showEula(false);
    } else if (id == "TZcom") {
        futils::openURL(screen->webPage(WebPage::Home));
    } else if (id == "AboutY3D") {
        // The cast gives null both for a missing dialog and for one that is not a MainScreenPart,
        // and then nothing opens. Otherwise init hands it this screen before it is opened and
        // shown.
        if (auto* part = dynamic_cast<MainScreenPart*>(screen->aboutDialog.get())) {
            part->init(screen);
            openWindow(screen->aboutDialog, false);
        }
    }
}

// ---- the current scene ----

void DesignScreen::onCurrentSceneChanged()
{
    SRscene* scene = currentScene();
    // With no scene the menus and tool bars keep what they showed last.
    if (!scene)
        return;
    // The notice of a design changed elsewhere belongs to its own tab.
    showLibraryChangedNotice();
    // The reverse of the menu handlers: here the new scene's stored state sets the marks, and the
    // scene itself is not changed.
    if (viewingAngleMenu)
        viewingAngleMenu->setChildChecked(getViewingAngleName(scene->viewCode), true);
    if (zoomMenu) {
        // A stored -1 stands for the fitted view. Another value that is not 0 is turned into the
        // item's id, so 150 marks "150"; the percentage ids must therefore be the plain number for
        // the mark to be found.
        if (scene->zoomPercent == -1)
            zoomMenu->setChildChecked("FitToWindow", true);
        else if (scene->zoomPercent != 0)
            zoomMenu->setChildChecked(std::to_string(scene->zoomPercent), true);
        else
            zoomMenu->setChildChecked("25", false);
    }
    if (viewMenu) {
        viewMenu->setChildChecked("Wireframe", scene->wireframeShown);
        viewMenu->setChildChecked("Solid", scene->solidShown);
        viewMenu->setChildChecked(scene->orthographic ? "Orthographic" : "Perspective", true);
        viewMenu->setChildChecked(scene->orthographic ? "Perspective" : "Orthographic", false);
    }
    // A scene without a tool of its own shows the left tool bar's default tool.
    const char* tool = scene->getToolName();
    // A null pointer and an empty name both count as having no tool; the null test must come
    // first, because the second test reads through the pointer.
    if (!tool || !*tool)
        setDefaultTool();
    // The dynamic tool bar shows the new scene's selection and edit mode.
    if (dynamicToolbarPart)
        dynamicToolbarPart->Update(false);
}
