/*
 * Switches the library panel between its sign-in, progress and library pages and brings library
 * files and kit items into scenes. A file with a local copy is opened, merged or dragged at once.
 * For one still to be downloaded the wait is noted, either as pendingEntry behind the loading
 * dialog or as a water clock in placeholders, and the download callbacks find it again by the
 * entry's id. init has to run first, because it sets the screen and the pages the rest relies on.
 * The water clock's drawing, a box that fills with the download's progress, comes last.
 */
#include "cloudui/CloudUiText.h"
#include "cloudui/LibraryExplorer.h"

#include <SDL.h>

#include <algorithm>

#include "app/DesignScreen.h"
#include "app/Y3DSettings.h"
#include "cloud/Cloud.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudTask.h"
#include "cloud/StateMachine.h"
#include "core/file_types.h"
#include "core/strutil.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "graphics/rshapes.h"
#include "model/SR3DsceneModel.h"
#include "panels/LoadingModelDialog.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/BackStack.h"
#include "sui/PopupMenu.h"
#include "cloudui/CloudLibraryPanel.h"
#include "cloudui/CloudLoginPanel.h"
#include "cloudui/CloudProgressPanel.h"
#include "sui/Engine.h"
#include "sui/Image.h"

namespace {

// The text that tells why a file the user waited for was not downloaded, by the download's code.
const char* downloadFailureKey(int error)
{
    switch (error) {
    // The web API's transport failures and replies that are no answer end alike.
    case CloudTask::kUnusableReply:
    case CloudTask::kTransportFailed:
    case _StateMachine::kNoConnection:
        return "msgDownloadNoConnection";
    case CloudTask::kUnsupportedType:
        return "msgFileNotSupported";
    case CloudTask::kLocalFileUnreadable:
        return "msgDownloadNotStored";
    // A cancelled download would end here too, but tellDownloadFailure returns before asking for a
    // text in that case.
    default:
        return "msgDownloadRefused";
    }
}

// A page that is missing, or that is no MainScreenPart, is passed over: the cast gives null for
// both.
void initPage(sui::Widget* page, DesignScreen* screen)
{
    if (auto* part = dynamic_cast<MainScreenPart*>(page))
        part->init(screen);
}

// The toolkit calls plain functions, so each of these thunks takes the explorer back out of
// event.data, where init's addListener call put it.
void onExpandThunk(sui::Event& event)
{
    if (auto* explorer = static_cast<LibraryExplorer*>(event.data))
        explorer->onExpandLibraryExplorerButtonRelease(event);
}

void onNavUpThunk(sui::Event& event)
{
    if (auto* explorer = static_cast<LibraryExplorer*>(event.data))
        explorer->onTouchNavUpButton(event);
}

void onOfflineSignInThunk(sui::Event& event)
{
    if (auto* explorer = static_cast<LibraryExplorer*>(event.data))
        explorer->onOfflineSignInTouch(event);
}

void onPanelActionThunk(sui::Event& event)
{
    if (auto* explorer = static_cast<LibraryExplorer*>(event.data))
        explorer->onCloudLibraryPanelAction(event);
}

// The menu item itself is not looked at: the file acted on is the library page's selected entry,
// and the flag alone tells opening from merging.
void onOpenItemThunk(sui::EventTemplate<sui::PopupMenuItem>& event)
{
    if (auto* explorer = static_cast<LibraryExplorer*>(event.data))
        explorer->queueDownloadOrOpenSelectedFile(false);
}

void onMergeItemThunk(sui::EventTemplate<sui::PopupMenuItem>& event)
{
    if (auto* explorer = static_cast<LibraryExplorer*>(event.data))
        explorer->queueDownloadOrOpenSelectedFile(true);
}

void onKitMenuThunk(sui::EventTemplate<sui::PopupMenuItem>& event)
{
    if (auto* explorer = static_cast<LibraryExplorer*>(event.data))
        explorer->onLinkoraContextMenuAction(event);
}

}  // namespace

LibraryExplorer::~LibraryExplorer() = default;

void LibraryExplorer::init(DesignScreen* designScreen)
{
    screen = designScreen;
    sui::WidgetsMap& widgets = screen->widgets;
    expandButton = widgets.findWidget<sui::Container>("expandLibraryExplorerButton");
    openIcon = widgets.findWidget<sui::Image>("expandLibraryExplorerOpenIcon");
    closeIcon = widgets.findWidget<sui::Image>("expandLibraryExplorerCloseIcon");

    loginPage = widgets.findWidget<CloudLoginPanel>("cloudLogin");
    initPage(loginPage, screen);
    progressPage = widgets.findWidget<CloudProgressPanel>("cloudProgress");
    if (progressPage)
        progressPage->init(screen);
    // The sign-in page is the first one shown. If the widget map has none, showPage does nothing
    // and the container keeps its current page.
    showPage(loginPage);
    libraryPanel = widgets.findWidget<CloudLibraryPanel>("cloudLibrary");
    if (libraryPanel)
        libraryPanel->init(screen, screen, true);
    if (!loginPage || !progressPage || !libraryPanel)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The library panel lacks one of its three pages");

    // The stored state is applied directly rather than through setExpanded, which would write the
    // settings back and lay the screen out again during start-up.
    expanded = screen->settings.libraryPanelExpanded;
    applyExpanded();

    if (expandButton)
        expandButton->addListener(sui::EventCode::Release, &onExpandThunk, this);
    if (sui::Widget* up = widgets.findWidget<sui::Widget>("navigationBarUpButton"))
        up->addListener(sui::EventCode::Release, &onNavUpThunk, this);
    if (sui::Widget* link = widgets.findWidget<sui::Widget>("offlineSignInLink"))
        link->addListener(sui::EventCode::Action, &onOfflineSignInThunk, this);
    if (libraryPanel)
        libraryPanel->addListener(sui::EventCode::Action, &onPanelActionThunk, this);
    // The library page's context menu opens or merges its selected file.
    if (sui::PopupMenu* grid = screen->findMenu("gridContextMenu")) {
        if (auto open = grid->findItemByName("open_file"))
            open->addListener(sui::EventCode::Action, &onOpenItemThunk, this);
        if (auto merge = grid->findItemByName("merge_file"))
            merge->addListener(sui::EventCode::Action, &onMergeItemThunk, this);
    }
    if (sui::PopupMenu* kit = screen->findMenu("linkoraContextMenu"))
        kit->addListener(sui::EventCode::Action, &onKitMenuThunk, this);
}

void LibraryExplorer::showPage(sui::Widget* page)
{
    // A missing page must not replace the current one, so the request is dropped and the panel
    // goes on showing what it had.
    if (!page)
        return;
    changeCurrentPage(page);
    if (screen)
        screen->invalidate();
    cloudui::layOutAgain();
}

void LibraryExplorer::showLoginPage()
{
    showPage(loginPage);
}

void LibraryExplorer::showProgressPage()
{
    showPage(progressPage);
}

void LibraryExplorer::showLibraryPage()
{
    showPage(libraryPanel);
}

bool LibraryExplorer::libraryPageShown() const
{
    // The null test matters: without it, a missing library panel would equal an empty currentPage
    // and count as shown. The two tests below guard against the same thing.
    return libraryPanel && currentPage.get() == libraryPanel;
}

bool LibraryExplorer::loginPageShown() const
{
    return loginPage && currentPage.get() == loginPage;
}

bool LibraryExplorer::progressPageShown() const
{
    return progressPage && currentPage.get() == progressPage;
}

void LibraryExplorer::applyExpanded()
{
    // The icons tell what a press will do: the open icon shows while the panel is collapsed, the
    // close icon while it is expanded.
    visibility = expanded ? sui::Visible : sui::Collapsed;
    if (openIcon)
        openIcon->visibility = expanded ? sui::Collapsed : sui::Visible;
    if (closeIcon)
        closeIcon->visibility = expanded ? sui::Visible : sui::Collapsed;
}

// The choice is written to the settings at once, so init finds it at the next start. The layout
// comes last because it has to see the new visibility.
void LibraryExplorer::setExpanded(bool value)
{
    expanded = value;
    applyExpanded();
    if (screen) {
        screen->settings.libraryPanelExpanded = expanded;
        screen->settings.save();
        screen->invalidate();
    }
    cloudui::layOutAgain();
}

void LibraryExplorer::onExpandLibraryExplorerButtonRelease(sui::Event&)
{
    setExpanded(!expanded);
    SDL_Log("The library panel is %s", expanded ? "expanded" : "collapsed");
}

void LibraryExplorer::onTouchNavUpButton(sui::Event&)
{
    cloudui::layOutAgain();
}

void LibraryExplorer::onOfflineSignInTouch(sui::Event&)
{
    showLoginPage();
}

// ---- opening library files ----

void LibraryExplorer::onCloudLibraryPanelAction(sui::Event&)
{
    if (!libraryPanel || !screen)
        return;
    // A kit item takes precedence over a selected library file; selectedEntry is looked at only
    // when kitEntry is empty.
    if (libraryPanel->kitEntry) {
        useKitItem();
        return;
    }
    if (!libraryPanel->selectedEntry)
        return;
    // An item dragged out of the page raises the same action while the screen drags it.
    if (!screen->dragging) {
        queueDownloadOrOpenSelectedFile(false);
        return;
    }
    dragIntoScene(libraryPanel->selectedEntry);
}

// Handles the kit item behind the page's action in one of three ways: an environment is set on the
// current scene or removed, a plain click imports the item there, and a drag imports it and then
// lets it follow the pointer. With no selected path or no current scene nothing happens.
void LibraryExplorer::useKitItem()
{
    const filesystem::path selected = libraryPanel->getSelectedSnapObjectPath();
    SRscene* scene = screen->currentScene();
    if (selected.empty() || !scene)
        return;
    const std::string path = selected.str('/');
    if (file_types::getFileType(selected.filename()) == file_types::FT_KIT_ENVIRONMENT) {
        // The environment named "empty" stands for none.
        filesystem::path stem = selected;
        // The extension is dropped before the comparison, so the environment counts as none by its
        // bare name, whatever its file's ending.
        stem.replace_extension("");
        if (stem.filename() == "empty")
            scene->removeEnvironment();
        else
            scene->setEnvironment(path);
        screen->invalidate();
        return;
    }
    if (!screen->dragging) {
        screen->importFile(path, path, 2);
        sui::engine().setKeyboardFocus(nullptr);
        return;
    }
    // The drag starts only after a successful import; after a failed one there would be no new
    // model to move.
    if (screen->importFile(path, path, 3))
        scene->startDrag();
}

void LibraryExplorer::onLinkoraContextMenuAction(sui::EventTemplate<sui::PopupMenuItem>& event)
{
    if (!libraryPanel || !screen)
        return;
    const filesystem::path selected = libraryPanel->getSelectedSnapObjectPath();
    if (selected.empty())
        return;
    const std::string path = selected.str('/');
    const sui::PopupMenuItem* item = event.target;
    // The item's name decides: "merge_file" brings the kit item into the current scene, and every
    // other item, or an event without a target, opens it in a new tab.
    if (item && item->getName() == "merge_file") {
        screen->importFile(path, path, 2);
        return;
    }
    // A new tab named after the kit item, as a library design's tab is named after its entry; the
    // name carries no folder, so a save asks where it goes rather than writing into the kit.
    SRscene* scene = screen->createTemporaryScene();
    if (!scene)
        return;
    // Only the file name is taken from the path: "parts/gear.stl" gives the new scene the name
    // "gear.y3d".
    filesystem::path named(selected.filename());
    named.replace_extension("y3d");
    scene->setStorage(named, false);
    sui::engine().setKeyboardFocus(nullptr);
    screen->importFile(scene, path, path, 0);
}

// Starts a drag with the file itself when it has a local copy, otherwise with a water clock that
// onCloudFileDownloaded later swaps for the model. An unsupported type ends the attempt without a
// message, unlike in queueDownloadOrOpenSelectedFile.
void LibraryExplorer::dragIntoScene(const std::shared_ptr<CloudEntry>& entry)
{
    std::shared_ptr<CloudLibrary> library = screen->cloud.GetDefaultLibrary();
    SRscene* scene = screen->currentScene();
    if (!library || !scene)
        return;
    if (!screen->cloud.IsFileTypeSupported(entry.get()))
        return;
    const filesystem::path path = library->FetchData(entry, true);
    if (!path.empty()) {
        if (screen->importFile(path.str('/'), entry->GetName(), 3))
            scene->startDrag();
        return;
    }
    // Not here yet: a water clock follows the pointer and fills while the file downloads.
    scene->selectAll(false);
    // Indexing creates an empty record for a file not waited for yet. Its clock then cannot be
    // locked, which leads to the same branch as a clock that has been deleted meanwhile.
    Placeholder& held = placeholders[entry->GetId()];
    std::shared_ptr<WaterClockDisplayObject> clock = held.clock.lock();
    if (!clock) {
        clock = std::make_shared<WaterClockDisplayObject>();
        // The scene list starts afresh with the new clock, since the old one named the scenes of a
        // clock that no longer exists.
        held = Placeholder { clock, {} };
    }
    scene->addDisplayModel(clock);
    // Dragging the same file in twice adds the same clock again but notes the scene once; that is
    // enough, because replacePlaceholders goes on until it finds no more of that clock in the
    // scene.
    if (std::find(held.scenes.begin(), held.scenes.end(), scene->sceneId) == held.scenes.end())
        held.scenes.push_back(scene->sceneId);
    scene->startDrag();
    SDL_Log("A water clock stands in for %s while it downloads", entry->GetName().c_str());
}

// Opens or merges the selected file at once if it has a local copy; otherwise it notes the entry
// and the merge flag, and onCloudFileDownloaded finishes the job. Folder placeholders are ignored,
// and an unsupported type is answered with a message.
void LibraryExplorer::queueDownloadOrOpenSelectedFile(bool merge)
{
    if (!libraryPanel || !screen)
        return;
    std::shared_ptr<CloudEntry> entry = libraryPanel->selectedEntry;
    std::shared_ptr<CloudLibrary> library = screen->cloud.GetDefaultLibrary();
    if (!entry || !library || entry->IsFolderPlaceholder())
        return;
    if (!screen->cloud.IsFileTypeSupported(entry.get())) {
        const std::string text = cloudui::text("msgFileNotSupported");
        sui::engine().showMessageBox(cloudui::kMessageOk, text.c_str(), nullptr);
        return;
    }
    const filesystem::path path = library->FetchData(entry, true);
    if (!path.empty()) {
        // Opening a file that is here gives up an earlier wait, so that the other file does not
        // open by itself when its download ends.
        pendingEntry = nullptr;
        openCloudFile(entry, merge);
        return;
    }
    // The download is queued ahead of the others; the loading dialog waits for it.
    pendingMerge = merge;
    // There is room for one waiting file: a later choice replaces the earlier one, whose download
    // then ends without opening anything.
    pendingEntry = entry;
    LoadingModelDialog::open(screen->loadingModelDialog.get(), entry->IsFont());
    SDL_Log("The loading dialog waits for %s", entry->GetName().c_str());
}

// Expects the file to have a local copy already. A font is not imported: it is left with the
// current scene as pendingFontEntry for the text tool, and merging one does nothing. Other files
// go into the current scene when merging, or else into a new temporary one.
void LibraryExplorer::openCloudFile(const std::shared_ptr<CloudEntry>& entry, bool merge)
{
    if (!entry || !screen)
        return;
    if (entry->IsFont()) {
        if (merge)
            return;
        // A new text in that font: the text tool's dialog, not the one that edits the selected text.
        if (SRscene* scene = screen->currentScene())
            scene->pendingFontEntry = entry;
        screen->showTextToolDialog();
        return;
    }
    std::shared_ptr<CloudLibrary> library = screen->cloud.GetDefaultLibrary();
    SRscene* scene = merge ? screen->currentScene() : screen->createTemporaryScene();
    if (!scene || !library)
        return;
    if (!merge) {
        const std::string& name = entry->GetName();
        // A design of the native type, in either letter case, gets its library folder and entry as
        // the new scene's storage. Another type gets only a name: "part.stl" becomes "part.y3d"
        // without a folder, so the design is not tied to the file it was imported from.
        if (strutil::stringEndsWithCI(name, ".y3d") && libraryPanel && libraryPanel->currentFolder) {
            scene->setStorage(libraryPanel->currentFolder, entry, name);
        } else {
            filesystem::path named(name);
            named.replace_extension("y3d");
            scene->setStorage(named, false);
        }
    }
    // A user file not uploaded yet is read from its local copy.
    const filesystem::path file = library->GetCacheEntryPath(entry.get(), false);
    const bool opened = screen->importFile(scene, file.str('/'), entry->GetName(), merge ? 2 : 0);
    SDL_Log("The library file %s %s", entry->GetName().c_str(),
            !opened ? "could not be opened" : merge ? "joined the scene" : "opened in a new tab");
    // A design saved here that waits for the person's answer: opened, it is asked about again.
    if (opened && !merge && library->IsHeldSave(*entry))
        screen->askAgainAboutHeldLibrarySaves(entry->GetId());
}

// Notes neither a pendingEntry nor a placeholder, so the end of a download begun here opens
// nothing by itself. The path FetchData returns is not needed either.
void LibraryExplorer::queueBackgroundDownload(bool download, bool wanted)
{
    if (!libraryPanel || !libraryPanel->selectedEntry || !screen)
        return;
    std::shared_ptr<CloudLibrary> library = screen->cloud.GetDefaultLibrary();
    if (!library)
        return;
    if (download)
        library->DownloadData(libraryPanel->selectedEntry, wanted);
    else
        library->FetchData(libraryPanel->selectedEntry, wanted);
}

// Scenes are remembered by id during a download because a tab may be closed meanwhile. The search
// then gives null, where a stored pointer would dangle.
SRscene* LibraryExplorer::openScene(int16_t id) const
{
    SR3Dcanvas* canvas = screen ? screen->canvas() : nullptr;
    if (!canvas)
        return nullptr;
    for (const auto& scene : canvas->sceneList())
        if (scene && scene->sceneId == id)
            return scene.get();
    return nullptr;
}

// Gives null both for a file without a record and for one whose clock no longer exists, so callers
// need a single test.
std::shared_ptr<WaterClockDisplayObject> LibraryExplorer::placeholderOf(const std::string& id) const
{
    auto found = placeholders.find(id);
    return found == placeholders.end() ? nullptr : found->second.clock.lock();
}

// Settles whichever wait was noted for this entry: the loading dialog's file is opened or its
// failure told, and a water clock is replaced in each open scene that was noted for it. A download
// nobody waits for falls through without effect.
void LibraryExplorer::onCloudFileDownloaded(const std::shared_ptr<CloudEntry>& entry, bool success, int error)
{
    if (!entry || !screen)
        return;
    if (pendingEntry && pendingEntry->GetId() == entry->GetId()) {
        LoadingModelDialog::close(screen->loadingModelDialog.get());
        // Cleared before the file is opened, so a further report for the same entry cannot open it
        // a second time.
        pendingEntry = nullptr;
        if (success) {
            openCloudFile(entry, pendingMerge);
            return;
        }
        SDL_Log("The download of %s ended without the file (%d)", entry->GetName().c_str(), error);
        tellDownloadFailure(entry, error);
        return;
    }
    auto found = placeholders.find(entry->GetId());
    if (found == placeholders.end())
        return;
    std::shared_ptr<WaterClockDisplayObject> clock = found->second.clock.lock();
    // Copied because the erase on the next line destroys the record. The locked clock above
    // likewise stays alive through the replacing, even after the last scene has let go of it.
    const std::vector<int16_t> scenes = found->second.scenes;
    placeholders.erase(found);
    // With the clock gone from every scene, nobody waits any more: the file is not imported and a
    // failure is not reported.
    if (!clock)
        return;
    // Every scene the clock was dragged into gets the file, the current one or not.
    for (int16_t id : scenes)
        if (SRscene* scene = openScene(id))
            replacePlaceholders(*scene, clock.get(), entry, success);
    screen->invalidate();
    // The water clock is gone from the scene: the user learns why no model took its place.
    if (!success)
        tellDownloadFailure(entry, error);
}

void LibraryExplorer::tellDownloadFailure(const std::shared_ptr<CloudEntry>& entry, int error) const
{
    // A download the user cancelled needs no word.
    if (error == CloudTask::kAborted || !sui::Engine::running())
        return;
    const std::string text = cloudui::formatted(downloadFailureKey(error), entry->GetName());
    sui::engine().showMessageBox(cloudui::kMessageOk, text.c_str(), nullptr);
}

// Works through the scene's slots that show this clock. Each pass either replaces or erases the
// slot it found, so the search ends. Take the models A, clock, B: an import appends M, which moves
// into slot 1 and gives A, M, B; a failed download or import leaves A, B.
void LibraryExplorer::replacePlaceholders(SRscene& scene, WaterClockDisplayObject* clock,
                                          const std::shared_ptr<CloudEntry>& entry, bool success)
{
    // The old selection is dropped first, so that afterwards only the models that took a clock's
    // place are selected.
    scene.models.clearSelections();
    const std::string file = screen->cloud.GetFilePath(entry.get()).str('/');
    for (int slot = scene.models.findModelByDisplayObject(clock); slot >= 0;
         slot = scene.models.findModelByDisplayObject(clock)) {
        auto& list = scene.models.models;
        if (success && screen->importFile(&scene, file, entry->GetName(), 14)) {
            // The model the import appended takes the placeholder's place and placement.
            scene.models.replaceModel(slot);
            list[size_t(slot)].selected = true;
        } else {
            list.erase(list.begin() + slot);
        }
    }
    SDL_Log("The water clock of %s is %s", entry->GetName().c_str(), success ? "replaced by the file" : "gone");
}

// Passes the progress to whatever stands for the waiting file, the loading dialog or the clock.
// The cancel flag is only ever raised here, when the user has cancelled in the dialog, and is
// otherwise left as the caller set it.
void LibraryExplorer::onCloudFileDownloadProgress(const std::shared_ptr<CloudEntry>& entry, float fraction, bool& cancel)
{
    if (!entry || !screen)
        return;
    if (pendingEntry && pendingEntry->GetId() == entry->GetId()) {
        auto* dialog = dynamic_cast<LoadingModelDialog*>(screen->loadingModelDialog.get());
        LoadingModelDialog::updatePercentage(dialog, fraction);
        if (dialog && dialog->cancelled)
            cancel = true;
        return;
    }
    if (std::shared_ptr<WaterClockDisplayObject> clock = placeholderOf(entry->GetId())) {
        // All scenes share one clock per file, so this single value fills it in each of them.
        clock->progress = fraction;
        screen->invalidate();
    }
}

// ---- the library page for the main screen's saves ----

std::shared_ptr<CloudEntry> LibraryExplorer::libraryFolder() const
{
    return libraryPanel ? libraryPanel->currentFolder : nullptr;
}

bool LibraryExplorer::checkBeforeWriting(const std::string& name, const char* titleKey)
{
    // Without a library page the answer is false, the same as for a refused name, so the caller
    // has one case to handle.
    return libraryPanel && libraryPanel->checkBeforeWriting(name.c_str(), titleKey);
}

void LibraryExplorer::refreshLibraryFolder()
{
    if (libraryPanel)
        libraryPanel->refreshFolder(true, false, false);
}

void LibraryExplorer::updateUploadAndSyncProgress()
{
    if (libraryPanel)
        libraryPanel->updateUploadAndSyncProgress();
}

// ---- the water clock ----

void WaterClockDisplayObject::waterBox(const CIwFVec3& min, const CIwFVec3& max, CIwFVec3& centre, CIwFVec3& half) const
{
    // Progress outside 0 to 1 is clamped, so the water neither leaves the box nor gets a negative
    // height. The box grows from the bottom, which is why the centre moves as well: with y from 0
    // to 10 and progress 0.5, the centre is at 2.5 and the half height is 2.5, so the water
    // reaches from 0 to 5.
    const float level = progress < 0.0f ? 0.0f : progress > 1.0f ? 1.0f : progress;
    centre = CIwFVec3(min.x + (max.x - min.x) * 0.5f, min.y + (max.y - min.y) * 0.5f * level, min.z + (max.z - min.z) * 0.5f);
    half = CIwFVec3((max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f * level, (max.z - min.z) * 0.5f);
}

void WaterClockDisplayObject::render(SR3DsceneModel& model, SR3DmeshPool*, CIwFMat& local, CIwFMat& parent, bool shaded,
                                     CIwMaterial*, IwGxPrimType, unsigned)
{
    // The picking pass sees the model's box, not the water.
    if (!shaded)
        return;
    // The model's own placement is applied first and its parent's after it; the other order would
    // turn and move the box about the wrong origin.
    const CIwFMat matrix = local * parent;
    SR3D::SetModelMatrix(&matrix);
    SR3D::SetMaterial(nullptr);
    // The scene's lights and materials would paint the water in the last material drawn: the
    // edges go unlit in the current colour, the water is lit in its own translucent colour.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    const CIwFVec3 min = model.modelBox.min;
    const CIwFVec3 max = model.modelBox.max;
    // Drawn before lighting comes back on, so the edges keep the plain current colour.
    rshapes::drawWireBox(min, max);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    // Lets the lit water take its ambient and diffuse colour from glColor4ub below instead of from
    // a material.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The water is still tested against the depth buffer but does not write to it, so things
    // behind it that are drawn later remain visible through it.
    glDepthMask(GL_FALSE);
    glColor4ub(84, 180, 205, 128);
    CIwFVec3 centre;
    CIwFVec3 half;
    waterBox(min, max, centre, half);
    // At progress 0 the water has no height, and a flat sheet on the floor of the box is avoided
    // by drawing none.
    if (half.y > 0.0f)
        rshapes::drawBox(centre, half);
    glDepthMask(GL_TRUE);
    // Brings back the texture, lighting, blending, colour and depth state saved above; without it
    // the models drawn next would inherit the water's settings. The push and this pop must stay
    // paired on every path between them.
    glPopAttrib();
}

// The target gets the same widget pointers, not copies of the pages. The waits for downloads,
// pendingEntry and placeholders, are not handed over here.
void LibraryExplorer::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<LibraryExplorer*>(target);
    if (!t || t == this)
        return;
    sui::PagesContainer::_copyTo(t);
    t->screen = screen;
    t->expandButton = expandButton;
    t->openIcon = openIcon;
    t->closeIcon = closeIcon;
    t->expanded = expanded;
    t->libraryPanel = libraryPanel;
    t->loginPage = loginPage;
    t->progressPage = progressPage;
}

std::shared_ptr<sui::Widget> LibraryExplorer::_clone() const
{
    // Goes through the copy constructor and not through _copyTo, so a member added to the class
    // has to be thought of in both ways of copying.
    return std::make_shared<LibraryExplorer>(*this);
}
