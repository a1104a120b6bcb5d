#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/AppVersion.h"
#include "app/WindowFollow.h"
#include "cloud/CloudFontsDirectory.h"
#include "core/FontFileRef.h"
#include "core/IDataFolderProvider.h"
#include "core/filesystem.h"
#include "graphics/AlertSink.h"
#include "model/IFontsProvider.h"
#include "printing/PrintProfileManager.h"
#include "printing/PrinterManager.h"
#include "scene/ICanvasScreen.h"
#include "sui/Screen.h"
#include "sui/SuiFile.h"

class Cloud;
class CloudEntry;
class CloudLibrary;
class ILibraryExplorer;
class IDynamicToolbar;
class ILeftToolbar;
class NotificationManager;
class Y3DSettings;
class SRscene;
class SR3DmeshPool;
class SR3DsceneModelGroup;
class snapPoint;
class undoRedoManager;
class SR3Dcanvas;
class OrientationCube;
class IGCODEModelsWidget;
class ISlicingBarDialog;
class IObjectTabBar;
class IManualPrinterControls;
class ICalibrationSlideShow;
class IChangeFilamentSlideShow;
class IRecoveredDocumentsWindow;
class IStartupSlideShow;
class ITextEditDialog;
class IPreferencesDialog;

namespace sui {
template <class T>
class EventTemplate;
class PopupMenu;
class PopupMenuItem;
class MultiStateButton;
class SelectionList;
}  // namespace sui

// The main screen: the root of the main window's UI tree and the hub through which panels,
// dialogs and services reach the 3D view, the printer manager, the cloud and the settings.
// main builds it with the cloud root and the settings, initialises it behind the splash screen
// and destroys it before the cloud root.
class DesignScreen : public sui::Screen, public IFontsProvider, public IDataFolderProvider, public ICanvasScreen,
                     public IUserFontList {
public:
    static constexpr const char* kTitle = "Tarnivell 3D";
    static constexpr const char* kUiFile = "ui//design_screen.json";
    static constexpr const char* kVersion = kAppVersion;
    // The web pages the application opens in the browser: the maker's (home, English manual,
    // video tutorials, the usage-data programme) and the 3D-print section of the store.
    enum class WebPage { Home, Manual, Videos, UsageData, Store };

    DesignScreen(Cloud& cloud, Y3DSettings& settings);
    ~DesignScreen() override;

    void open() override;
    using sui::Screen::init;
    // Loads the main UI file, creates the hidden main window, finds and places the named
    // widgets and wires the screen. Returns a copy of the widget map; uiLoaded() tells whether
    // the UI file could be read.
    virtual sui::WidgetsMap init(std::map<std::string, sui::SuiModule>& modules, std::string& file, const char* importType);
    bool uiLoaded() const { return uiFileLoaded; }

    // The requested size of the main window for a usable display area: halfway between
    // 800 x 600 and that area.
    static std::pair<int, int> windowSizeFor(int usableWidth, int usableHeight);
    // A window's outer frame fitted to a display's usable area: no larger than the area, and
    // moved just as far as it must be for all of it to lie on the area. A frame that fits stays
    // as it is; an empty area fits nothing and leaves the frame as it is.
    static SDL_Rect fittedFrame(const SDL_Rect& frame, const SDL_Rect& area);
    // The display a frame is on, given the displays' bounds: the one it covers most (the first
    // of equals); -1 when it lies on none.
    static int displayOfFrame(const SDL_Rect& frame, const std::vector<SDL_Rect>& displays);
    // The main screen of the run (the last one made that still lives), or null: the alert dialog
    // takes its template and its window from it.
    static DesignScreen* current() { return s_current; }
    // Removes at a normal exit what this run and runs that ended abnormally left in the print
    // jobs' folder, leaving the files of every other running copy of the application: that copy
    // may still be slicing, showing or printing them.
    static void removeJobFilesAtExit(const std::string& jobFolder);

    // The first-start sequence (DesignScreenFirstStart.cpp): each call takes the next step; a step
    // that opens a window returns, and that window calls start again when it is done.
    void start();
    // Opens the developer window when the first line of the developer marker file in the per-user
    // data folder begins with the developer unlock key of the settings; sets developerMode then.
    void showDeveloperWindow();
    static bool developerMarkerUnlocks(const std::string& path, const std::string& unlockKey);

    void addWidgetToMainScreen(const std::shared_ptr<sui::Widget>& widget);
    // The working modes (DesignScreenModes.cpp): design mode edits the scene, print mode packs
    // its models onto print beds, makes one print job per bed and shows the print panel.
    void setSceneMode();
    void setObjectMode() override;
    void setPrintMode();
    // Whether the mode selector shows print mode.
    bool isPrintMode() const;
    void printTooBigErrorShow();
    void gotoStore();
    void showAdvancedPrintSettings();
    // The print profiles: the settings editor's store, which the print panel and print mode read.
    PrintProfileManager& printProfileStore();
    // The printer windows (DesignScreenPrinters.cpp): the manual controls over a parent window (the
    // main window when null) and the two guides, each opened for one printer by its registry key.
    void showManualPrinterControls(std::string printerKey, sui::Screen* parentScreen);
    void startCalibrationSlideShow(std::string printerKey);
    void startChangeFilamentSlideShow(std::string printerKey);
    // Takes the printer windows' interfaces from the windows made or loaded for them.
    void findPrinterWindows();
    // The preferences window (DesignScreenPreferences.cpp), opened on its general or printers tab;
    // the print panel's add-printer button asks for the printers tab.
    void showPreferences(bool printersTab);
    void showAddCustomPrinterDialog();
    // The close handler of the main window: asks to save changed scenes, then ends the run.
    static void onWindowClose(sui::Event& event);
    // The desktop asked the run to end: the scenes the user changed are noted as they are now, so
    // that only they are kept (not what an unfinished import adds meanwhile).
    void noteUnsavedForRecovery();
    // Keeps every changed scene for recovery at the next start without asking, once; `byDesktop`
    // tells the next start the desktop ended the run (else a quit came while a question waited).
    // Bounded in time when the desktop asked.
    void keepUnsavedForRecovery(bool byDesktop);

    // IFontsProvider: the installed fonts (cloud fonts join them with the account's library).
    std::string getFontPath(const FontFileRef& font) override;
    std::string getFontPath(const std::string& fontName, const std::string& fontFile) override;
    const FontFileRef& findFontFile(const std::string& name) override;
    // Main thread: the fonts as they are now, answering as this screen does, for a reader on a
    // worker thread (the screen's own look-ups are main-thread only).
    std::unique_ptr<IFontsProvider> fontsSnapshot();

    // IDataFolderProvider and ICanvasScreen.
    std::string getDataFolder() const override { return dataFolder; }
    float getBrimWidth() override;
    void enableAlignTools(bool enable) override;
    void setDefaultTool() override;
    bool showToolInfoNotification(const std::string& tool) override;
    void hideToolInfoNotification() override;
    void notifyObjectsListChange() override;
    std::string getUserDataFolder() override { return dataFolder; }
    std::string getUserEmail() override;
    void renameFontPlaceholder(std::string& name, std::string& file) override;
    void booleanErrorShow(const std::string& reasonKey) override;
    SR3Dcanvas* canvas() override { return canvasWidget; }
    OrientationCube* orientationCube() override { return orientationCubeWidget; }
    sui::Widget* keyEventSource() override { return this; }
    sui::PopupMenu* findMenu(const std::string& name) override;
    std::string windowTitle() override { return title; }
    void onCurrentSceneChanged() override;
    bool saveScene(SRscene* scene) override;
    std::vector<std::string> tabDisplayNames() override;
    void selectSceneTab(int16_t sceneId) override;
    void showTextEditDialog(const std::string& text) override;
    // The text tool's dialog, for a new text (in a font opened from the library, when one waits).
    void showTextToolDialog();
    bool widgetDragInProgress() override { return dragging; }
    float toolbarSliderValue(const std::string& name) override;
    void setToolbarSliderValue(const std::string& name, float value) override;
    // A card beside the view says once that the autosaves fail; the log says when they work again.
    void recoveryCopiesFailing(bool failing) override;

    // The account's cloud fonts, kept in name order (letter case ignored) beside the installed
    // ones. A font's file is its key in the cloud cache: the entry id of a single font file, or
    // "fonts/<entry id>/<font file>" for a font of a pack.
    void clearUserFonts() override { userFonts.clear(); }
    void addUserFont(const std::string& name, const std::string& file) override;
    // The user font of a cloud font entry, added when missing; the empty record for a pack
    // without recorded faces or an entry whose id or file names are not cache keys.
    const FontFileRef& findUserFont(const std::shared_ptr<CloudEntry>& entry);
    // Hands the user fonts to the dynamic tool bar's font list.
    void updateUserFontsList() override;
    // Grid snap of the 3D view, kept in the settings.
    void enableSnap(bool on);

    // ---- opening, importing and recent files (DesignScreenFiles.cpp) ----
    static constexpr size_t kMaxRecentFiles = 15;
    // A new empty scene in a new tab, named after its tab.
    void newFile();
    // Shows a scene of an import as a new tab (null: a new empty scene).
    void newTab(SRscene* scene);
    // The native open dialog; opens the chosen files in a new tab, or merges them into the
    // current scene.
    void showOpenDialog(bool merge);
    // Reads files into a scene by type (fileType 0: from each name). Flags: 1 the caller drags
    // the new models at once, 2 a scene file records an undo step, 4 a scene file's models are
    // grouped, 8 designs and images are imported without a wizard. 1: models were added, 0:
    // nothing was, -1: a wizard took over the scene. `shownName`, when given, is the name the
    // progress and the messages give a single file kept under another name (a library file in
    // the cache is stored under its id).
    int importFiles(SRscene* scene, std::vector<std::string> paths, int fileType, int flags,
                    const std::string& shownName = {});
    // One file whose type comes from `name`; a temporary scene becomes a tab or is discarded.
    bool importFile(SRscene* scene, std::string path, std::string name, int flags);
    // Makes the pool meshes [first, last) of a file one new selected model of the scene, scaled by
    // `scale`, on a worker with the progress shown; false when the user cancelled it (the meshes
    // are then left for the caller to drop).
    bool placeImportedMeshes(SRscene* scene, unsigned first, unsigned last, std::vector<snapPoint>& snapPoints,
                             unsigned snapFirst, unsigned snapLast, float scale, const std::string& shown);
    // The last importFile left its file to an import window's question.
    bool lastImportAsked { false };
    // The file opened from the File menu whose import window has not been answered yet: it
    // enters the recent list only once that window made something of it.
    std::string recentOnceMade;
    bool importFile(std::string path, std::string name, int flags);
    bool openSceneFromHD(const char* path, bool addRecent, const char* importType);
    bool openSceneFromHD(std::vector<std::string> paths);
    // Labels the selected tab after a file: its last component without the extension.
    void renameSelectedTab(const filesystem::path& path);
    std::string selectedTabDisplayName() const;
    // File > Save to library: the window that picks the folder and name, while the account is
    // signed in or the library page shows its copy offline; else a message saying why not.
    void showSaveToCloudDialog(bool selectionOnly);
    void addRecentFile(const char* path);
    // An import window (import-as, lithophane) made what it asked about from `path`: a file opened
    // through it enters the recent list now, not when the window opened.
    void importWindowMade(const std::string& path);
    // Where a save dialog opens and the name it shows: the first of the folder of the scene's
    // file, the folder last used, the user's documents and the home folder that the user may
    // write in (a model opened from a read-only folder is saved elsewhere); the scene's name with
    // the extension given.
    struct SaveStart {
        std::string folder;
        std::string name;
    };
    SaveStart saveDialogStart(const SRscene* scene, const char* extension) const;
    // Where the open dialog starts: the folder last used, else the user's documents.
    std::string openDialogFolder() const;
    // Notes the folder of a path chosen in a file dialog as the folder last used.
    void rememberFolderOf(const std::string& path);
    // Notes the main window's size, place and maximised state in the settings (saved at exit).
    void rememberWindowPlace();
    void update() override;
    // The form in which a path is kept in the recent list; its menu item is named by it.
    std::string getRecentFile(const char* path);
    // What the recent-files menu shows for a kept path: the file's name, then its folder after a
    // dash, the home folder written "~" and a long folder cut in the middle ("~/…/parts/shelf"),
    // so that files of one name in different folders stay apart.
    static std::string recentFileLabel(const std::string& path, const std::string& home);
    static constexpr size_t kRecentFolderChars = 40;
    void removeRecentFile(const char* path);
    // Scenes made for one import, wired like the 3D view's scenes and owned here until they
    // become a tab (newTab) or are given back (discardTemporaryScene); import wizards do either.
    SRscene* createTemporaryScene();
    bool isTemporaryScene(const SRscene* scene) const;
    void discardTemporaryScene(SRscene* scene);
    // What an import window adds its file to while it waits for the user. A tab's scene is held
    // by its id, never by address: the user may close the tab meanwhile. A temporary scene has no
    // tab to close and stays with the window until it becomes a tab or is given back.
    struct ImportTarget {
        SRscene* temporary = nullptr;
        // The tab's scene; none (with no temporary scene) means the current scene.
        std::optional<int16_t> sceneId;
    };
    ImportTarget importTargetFor(SRscene* scene) const;
    // The target's scene while it is still there, without making one: the temporary scene or the
    // open tab of that id; null for the current scene or a closed tab.
    SRscene* findImportTarget(const ImportTarget& target) const;
    // The scene the answer goes to, looked up now. When the target's tab was closed, the file
    // arrives in a new temporary scene named after it, kept in the target so that the window
    // shows it as a tab or gives it back as for any scene made for an import.
    SRscene* resolveImportTarget(ImportTarget& target, const std::string& path);
    // After models were added to a scene outside the type dispatcher's own intake (a design or
    // image made into a solid): the objects list hears of it, the edit box takes the new
    // selection and the touch point is set up for the new models.
    void afterDirectImport(SRscene* scene);

    // ---- saving (DesignScreenSave.cpp) ----
    bool saveCurrentScene();
    // The native save dialog: a native scene file (true only when it was written), or an OBJ or
    // STL export (always false: an export does not save the scene).
    bool showSaveDialog(bool selectionOnly);
    bool saveFileToHD(const char* path, bool selectionOnly);
    // Copies prepared G-code to a place the user chooses; false when cancelled or not written.
    bool showSaveDialogGcode(std::string path);

    // ---- saving into the cloud library (DesignScreenCloud.cpp) ----
    // Writes the current scene (or its selection) as a native scene file named `name` into
    // `folder` of the default library, with a rendered thumbnail, and queues its upload. With
    // `overwrite` the scene's own library entry gets the new version. True when stored.
    bool saveCurrentSceneToCloud(std::shared_ptr<CloudEntry> folder, std::string name, bool overwrite, bool selectionOnly);
    // Stores file bytes in the library: the thumbnail is rendered from `scene` when given. The
    // local file (when named) is moved into the library's cache. True when stored.
    bool saveFileToCloud(SRscene* scene, int fileType, std::vector<char>& bytes, const filesystem::path& localFile,
                         std::shared_ptr<CloudEntry> folder, const std::string& sourcePath, const std::string& name,
                         bool overwrite, bool selectionOnly);
    // A file dropped on the library page: uploaded as it is into `folder`, with a thumbnail of
    // its models when the application reads it, a kit's icon, a design's own picture or an
    // image fitted on white. In developer mode a dropped folder may first be packed into a model
    // kit beside it. True when stored.
    bool saveFileToCloud(std::shared_ptr<CloudEntry> folder, const std::string& path);
    // The model-kit packer's callbacks; `context` is the main screen. An OBJ file imported into a
    // scene of its own and written as a native scene file, and a scene file's 512 x 512 picture.
    static bool convertFileToY3d(const std::string& source, const std::string& target, void* context);
    static bool createThumbnail(const std::string& source, const std::string& png, void* context);
    // The library side panel's operations, when it is the cloud browser's.
    ILibraryExplorer* libraryPanelPart() const;
    // Asks whether to pack a dropped folder into a model kit, validates and packs it beside the
    // folder and asks whether to upload it; the kit's path when the user wants it uploaded.
    bool packFolderIntoKit(const std::string& folder, std::string& kitPath);
    // The thumbnail the library shows for an uploaded file that is not a scene: false when the
    // file's kind calls for one that cannot be made.
    bool libraryThumbnail(int fileType, std::vector<char>& bytes, const std::string& sourcePath,
                          std::vector<char>& thumbnail, filesystem::path& thumbnailPath);

    // ---- open library designs changed elsewhere (DesignScreenLibraryVersions.cpp) ----
    // Saves a scene opened from the library back to its entry as the library holds it now: in
    // the folder and under the name the entry has now, wherever another computer moved or
    // renamed it. When another computer saved a newer version since, asks whether to replace
    // that version (it goes to the recycle bin) or to keep both (this version becomes a copy
    // named after this computer and the time), as when another file took its name and folder
    // there; a design deleted elsewhere is saved anew under its name in its folder.
    bool saveOpenLibraryDesign(SRscene* scene);
    // This computer's copy of the library went with a sign-out: the tabs of designs opened from
    // it no longer name an entry there. Each stays open as a changed design of its own under
    // its name, so that a save asks where to keep it; going back to the gone entry would store
    // it in the library of nobody signed in and make a second copy at the next sign-in.
    void letGoOfRemovedLibrary();
    // The answers of the question above, as its buttons' ids.
    enum LibraryConflictAnswer : int { ConflictCancel = 0, ConflictReplace = 1, ConflictKeepBoth = 2 };
    // After each sync that reached this computer: the open tabs of library designs follow their
    // entries' moves and renames, and a tab whose design another computer changed gets the
    // notice "Changed on another computer". Cheap when nothing was synchronised since the last
    // look; the main loop calls it each turn after the cloud's.
    void watchOpenLibraryDesigns();
    // The notice over the 3D view for the current tab: shown while its design has a newer
    // version from elsewhere, or was deleted there, and the person has not answered yet.
    void showLibraryChangedNotice();
    // The notice's answers: the tab shows the newer version instead (`reload`), or keeps its
    // own until saved (the save then asks).
    void answerLibraryChangedNotice(bool reload);
    // The newer version's id of each open library design changed elsewhere, by scene id (empty
    // when it was deleted there and nothing took its place), and the versions a person chose to
    // keep their own over.
    std::map<int16_t, std::string> libraryChangedElsewhere;
    std::map<int16_t, std::string> libraryVersionsKeptOver;
    std::shared_ptr<sui::Widget> libraryChangedNotice;
    // A Reload pressed while the newer version was still downloading, by scene id: the version
    // and the entry whose download was asked for. It finishes when the file is here (once its
    // tab is shown), or ends as failed when the download ended without it.
    struct LibraryReloadWait {
        std::string versionId;
        std::shared_ptr<CloudEntry> entry;
    };
    std::map<int16_t, LibraryReloadWait> libraryReloadsWaiting;
    // The versions whose download for a Reload failed, by scene id: the notice says so.
    std::map<int16_t, std::string> libraryReloadsFailed;
    // Remembers the open library designs that a change made on this computer deleted.
    void noteLibraryDesignsDeletedHere(CloudLibrary& library);
    // Each main-loop turn: finishes or fails the waiting reloads whose downloads ended.
    void finishWaitingLibraryReloads(CloudLibrary& library);
    // Opens the newer version, downloaded, in a tab of its own in place of the scene's tab.
    void openNewerLibraryVersion(CloudLibrary& library, int16_t sceneId, const std::shared_ptr<CloudEntry>& newer);
    // A design saved here while the service could not be reached, over a version another
    // computer replaced meanwhile, is held by the library when a sync brings that computer's
    // version. Asked as for a save over a design changed elsewhere: Replace (the other version
    // goes to the recycle bin), Keep both (this one becomes a copy named after this computer and
    // the time) or Cancel (the save is taken back, its tab keeps the design as not saved; with no
    // tab holding it, it stays held). The question says what happened on the other computer.
    // Each is asked once after the sync that held it; again when asked for below.
    void askAboutHeldLibrarySaves(CloudLibrary& library);
    // Asks again about the held save `id` (all of them when empty): the library's status line
    // clicked, the held design opened, or saved again.
    void askAgainAboutHeldLibrarySaves(const std::string& id = std::string());
    std::set<std::string> heldLibrarySavesAsked;
    bool askingAboutHeldLibrarySaves { false };
    // An answer the library could not write: told, and asked again once the library saved a set.
    void heldAnswerNotKeptBy(CloudLibrary& library, const std::string& id);
    bool heldAnswerNotKept { false };
    // What the last look at the library saw, so that a turn with no new sync looks no further.
    const void* watchedLibrary { nullptr };
    std::string watchedSyncHash;
    // The index's revision at the last look: a change between syncs is this computer's own.
    uint64_t watchedRevision { 0 };
    // The open library designs deleted on this computer (from the library page), by scene id: a
    // sync that carries the delete is no news of another computer.
    std::set<int16_t> libraryDeletedHere;

    // ---- first start and autosave recovery (DesignScreenFirstStart.cpp) ----
    // The usage-data consent dialog: at start (unless already answered) and from the Help menu.
    void showPIPOptOutDialog();
    static void onPIPOptOutDialogAction(sui::Event& event);
    // Stores the usage-data choice of the check box (1 take part, 2 opted out); when it differs
    // from what the shared settings file holds, writes that file, tells the user that a restart
    // is needed (outside the start-up sequence) and returns true.
    bool applyPipOptOutChange(sui::MultiStateButton* button);
    // Opens the web page that explains the usage-data programme.
    static void onPIPInfoHyperLinkAction(sui::Event& event);
    // The address of the page that explains the usage-data programme, for a UI language.
    std::string usageDataInfoUrl(const std::string& language) const;
    // A page's address: the web sites come from the cloud configuration, as the cloud's own
    // pages do, so that a deployment moves them all at once.
    std::string webPage(WebPage page) const;
    // Shows the licence agreement unless the user agreed in an earlier run; true when it opened.
    bool showEulaFirst();
    void showEula(bool firstStart);
    // Whether an update check is due: an interval in days (0: never), the last check and now in
    // seconds since 1970. A last check more than a day in the future counts as due.
    static bool updateCheckDue(uint32_t intervalDays, uint64_t lastCheck, int64_t now);
    // The update check outside the sequence: opens the update window when due, else goes on.
    void autoUpdate();
    // Offers the autosaves a run that did not end normally left in the data folder, with words
    // that say how that run ended.
    void checkForAndProcessAutosaves();
    // The key of the recovery window's introduction: how the last run ended (`lastEnd`, as
    // AutosaveOwner::lastEnd tells it): in order with nothing kept, so these designs are an
    // earlier run's; ended by the desktop; by a quit while a question waited; or unexpectedly.
    // When nothing tells (`lastEnd` empty), the files' own records of why they were kept speak.
    static const char* recoveredIntroKey(const std::vector<std::string>& names,
                                         const std::map<std::string, std::string>& keptAtExit,
                                         const std::string& lastEnd = std::string());
    void disableOpenRecovered();
    // Opens an autosave as a new scene tab; the scene counts as changed, since its work is in no
    // saved file. A null tab name opens a design that had no name: it comes back as "Untitled"
    // with the number it had (`untitledNumber`, 0 when none is known) when no other tab shows
    // that number, else with the smallest free one. It takes the place of the tab shown when that
    // one is untouched (the empty scene of the start). True when it opened; `adopted` tells
    // whether the scene took the file as its own recovery copy (it then stays until a newer copy
    // is whole) rather than leave it to the caller to remove.
    bool openRecoveredScene(const std::string& path, const char* tabName, unsigned untitledNumber,
                            bool* adopted = nullptr);
    // A scene the user has done nothing with: no models, no step to undo or redo, no file.
    static bool isUntouchedScene(const SRscene& scene);

    // ---- reactions to the window, the preferences and the panels (DesignScreenReactions.cpp) ----
    // Files dropped on the main window: opened as new tabs when dropped on the application
    // rather than a window (y 0 or less), else imported into the current scene as one undo step.
    static void onFileDrop(sui::Event& event);
    void dropFiles(const std::vector<std::string>& paths, int x, int y);
    // The preferences' new interface language: menus, panels and windows show its texts at once.
    void changeLanguage(const char* code);
    // "mm" or "inch": the dynamic tool bar shows them at its next refresh; kept in the settings,
    // which the caller saves.
    void changeUnits(const std::string& units);
    // Re-applies the styles of the settings' theme to the main window's widgets.
    void changeTheme();
    // The widgets of the main UI file whose subtrees a theme change styles once more, after the
    // align button has been refreshed. (The drop-downs' lists need no name: each drop-down of the
    // file restyles the list it owns with itself.)
    static constexpr const char* kThemedModePanels[] = { "scaleMode", "standardMode" };
    // The start-up slide show from its first page, or its last page alone (the mouse-controls help).
    void openStartupSlideShow(bool lastPageOnly);
    static void onMouseControlsHelpButtonPress(sui::Event& event);
    static void onTextEditDialogAction(sui::Event& event);
    void clearPrinter(std::string printerKey);
    void resetEditBox(SRscene* scene);
    // The one observer of model-list changes (the UI action recorder), with its user data.
    void setObjectsListWatcher(void (*watcher)(SRscene*, void*), void* data);

    // ---- menus and commands (DesignScreenMenus.cpp) ----
    using MenuEvent = sui::EventTemplate<sui::PopupMenuItem>;
    static void onFileMenuAction(MenuEvent& event);
    static void onRecentFilesMenuAction(MenuEvent& event);
    static void onEditMenuOpening(MenuEvent& event);
    static void onEditMenuAction(MenuEvent& event);
    static void onViewMenuOpening(MenuEvent& event);
    static void onViewMenuAction(MenuEvent& event);
    static void onViewingAngleMenuAction(MenuEvent& event);
    static void onZoomMenuAction(MenuEvent& event);
    static void onFlipMenuAction(MenuEvent& event);
    static void onMirrorMenuAction(MenuEvent& event);
    static void onAlignMenuAction(MenuEvent& event);
    static void onObjectMenuOpening(MenuEvent& event);
    static void onObjectMenuAction(MenuEvent& event);
    static void onHelpMenuAction(MenuEvent& event);
    static const char* getViewingAngleName(int view);
    void fileCommand(const std::string& id);
    void editCommand(const std::string& id);
    void viewCommand(const std::string& id);
    void objectCommand(const std::string& id);
    SRscene* currentScene() const;

    // Members, in the order they are built and released in reverse.
    PrinterManager printerManager;
    sui::WidgetsMap widgets;
    std::map<std::string, std::shared_ptr<sui::PopupMenuItem>> menus;
    Cloud& cloud;
    Y3DSettings& settings;
    FontsInstallation fontsInstallation;
    CloudFontsDirectory cloudFontsDirectory;
    std::shared_ptr<sui::Container> booleanError;
    std::shared_ptr<sui::Widget> booleanErrorOKButton;
    sui::Widget* booleanErrorCaption { nullptr };
    std::shared_ptr<sui::Container> printTooBigError;
    std::shared_ptr<sui::Widget> printTooBigOKButton;
    sui::Widget* printTooBigErrorCaption { nullptr };
    std::string dataFolder;
    sui::PopupMenu* mainMenu { nullptr };
    sui::PopupMenu* fileMenu { nullptr };
    sui::PopupMenu* openRecentMenu { nullptr };
    std::shared_ptr<sui::PopupMenuItem> emptyListItem;
    sui::PopupMenu* editMenu { nullptr };
    sui::PopupMenu* viewMenu { nullptr };
    sui::PopupMenu* viewingAngleMenu { nullptr };
    sui::PopupMenu* zoomMenu { nullptr };
    sui::PopupMenu* objectMenu { nullptr };
    sui::PopupMenu* helpMenu { nullptr };
    sui::PopupMenu* flipMenu { nullptr };
    sui::PopupMenu* mirrorMenu { nullptr };
    sui::PopupMenu* alignMenu { nullptr };
    std::shared_ptr<sui::Container> mainScreenContainer;
    std::shared_ptr<sui::Container> leftMainScreenContainer;
    sui::Widget* libraryExplorer { nullptr };
    sui::Widget* topToolbar { nullptr };
    sui::Widget* leftToolbar { nullptr };
    ILeftToolbar* leftToolbarPart { nullptr };
    sui::Widget* dynamicToolbar { nullptr };
    IDynamicToolbar* dynamicToolbarPart { nullptr };
    sui::Widget* objectTabBarContainer { nullptr };
    sui::Widget* objectTabBar { nullptr };
    IObjectTabBar* tabBar { nullptr };  // the scene tab bar's operations, when it is one
    SR3Dcanvas* canvasWidget { nullptr };
    OrientationCube* orientationCubeWidget { nullptr };
    sui::Widget* gcodePreviewWidget { nullptr };
    sui::Widget* printBedLayoutPanelPagesContainer { nullptr };
    sui::Widget* printBedLayoutPanel { nullptr };
    std::shared_ptr<sui::Widget> printPreviewEditModelButton;
    std::shared_ptr<sui::Widget> cloudSaveDialog;
    std::shared_ptr<sui::Widget> textEditDialog;
    ITextEditDialog* textEditor { nullptr };  // the text edit dialog's operations, when it is one
    sui::SelectionList* panelsToolbar { nullptr };
    std::shared_ptr<sui::Widget> noModelsInSceneDialog;
    std::shared_ptr<sui::Widget> noModelsInSceneDialogOKButton;
    std::shared_ptr<sui::Screen> aboutDialog;
    std::shared_ptr<sui::Widget> dialogContainer;
    std::shared_ptr<sui::Widget> pipOptOutDialogExt;
    sui::MultiStateButton* pipOptOutCheckBox { nullptr };
    std::shared_ptr<sui::Widget> startupSlideShow;
    IStartupSlideShow* slideShow { nullptr };  // the start-up slide show's operations, when it is one
    // The licence-agreement window ("EULADialog"), made on first use and kept for the run; its
    // operations through IEULADialog.
    std::shared_ptr<sui::Screen> eulaDialog;
    std::shared_ptr<sui::Widget> changeFilamentSlideShow;
    sui::Container* expandLibraryExplorerButton { nullptr };
    sui::Container* linkoraInfoPanel { nullptr };
    sui::Widget* linkoraInfoCloseButton { nullptr };
    std::shared_ptr<sui::Widget> loadingModelDialog;
    std::shared_ptr<sui::Widget> slicingBarDialog;
    ISlicingBarDialog* slicingBar { nullptr };
    IGCODEModelsWidget* gcodePreview { nullptr };
    std::unique_ptr<PrintProfileManager> profileStore;
    std::shared_ptr<sui::Widget> mouseControlsHelpMenu;
    std::shared_ptr<sui::Widget> mouseControlsHelpButton;
    // The windows the main screen owns from the start, created by their registered class names
    // (null while a class is not built); their panels' folders come after the shell.
    std::shared_ptr<sui::Screen> advancedPrintSettings;
    std::shared_ptr<sui::Screen> developerWindow;
    std::shared_ptr<sui::Screen> recoveredDocumentsWindow;
    IRecoveredDocumentsWindow* recoveredDocuments { nullptr };
    // The open consent dialog.
    std::shared_ptr<sui::Screen> pipDialog;
    std::shared_ptr<sui::Screen> trazioFileImportWizard;
    std::shared_ptr<sui::Screen> lithophaneImportWizard;
    std::shared_ptr<sui::Screen> updateDialog;
    std::shared_ptr<sui::Screen> preferencesDialog;
    std::shared_ptr<sui::Screen> calibrationSlideShow;
    std::shared_ptr<sui::Screen> manualPrinterControls;
    IManualPrinterControls* manualControls { nullptr };
    ICalibrationSlideShow* calibrationGuide { nullptr };
    IChangeFilamentSlideShow* changeFilamentGuide { nullptr };
    IPreferencesDialog* preferences { nullptr };
    bool starting { true };
    int32_t startStep { 0 };
    // The file named at start-up is read once the main window is on screen: its progress, its
    // questions (a model larger than the bed) and its reports are shown in the window where the
    // user sees them, a quit request reaches the window like any other, and the time taken to
    // read and answer is not start-up time.
    std::string startupFile;
    std::string startupImportType;
    bool startupImportTypeGiven { false };
    bool startupFilePending { false };
    int startupFileStep { -1 };
    uint64_t framesBeforeShown { 0 };
    void openStartupFileWhenDrawn();
    // The scene the file named at start-up joined, as it was before, until a frame has shown the
    // file's models: an end the desktop asks for before then takes them back, so that a file
    // the user never saw in a tab is not kept as a design to recover.
    struct UnshownStartupFile {
        int16_t sceneId { 0 };
        size_t meshesBefore { 0 };
        std::shared_ptr<const SR3DsceneModelGroup> modelsBefore;
        std::shared_ptr<const undoRedoManager> historyBefore;
        uint64_t framesDrawn { 0 };
    };
    std::optional<UnshownStartupFile> unshownStartupFile;
    // Takes back the models of the file named at start-up when no frame has shown them yet.
    void withdrawUnshownStartupFile();
    // Where the main window opens: the place of the last run fitted to the display it was on.
    // Off every display it has no place, and the window opens centred.
    SDL_Rect openingFrame {};
    bool openingPlaceKept { false };
    // Once a window manager has framed the shown main window, the frame is fitted to its display:
    // the frame's size is not known before, and the first fit counted the window alone.
    int frameFitStep { -1 };
    uint64_t frameFitArmed { 0 };
    uint64_t frameFitSince { 0 };
    void watchFrameFit();
    void fitFrameOnce();
    // The recovery offer waits for the file named at start-up: what reading it reports belongs in
    // the main window, not in the recovery window that would have the keyboard.
    bool recoveryOfferWaits { false };
    // The windows the start opens by itself over the main window (the recovery offer, the first
    // start's slide show, the import-as window of a file named at start-up) stay over it while the
    // window manager settles the main window's frame, each until the user moves it.
    WindowFollow recoveryOfferFollow;
    WindowFollow slideShowFollow;
    WindowFollow startupFileWindowFollow;
    bool unsavedKept { false };
    bool developerMode { false };
    void (*objectsListWatcher)(SRscene*, void*) { nullptr };
    void* objectsListWatcherData { nullptr };
    std::list<FontFileRef> userFonts;
    FontFileRef fontLookupKey { "", "", true };
    std::vector<std::unique_ptr<SRscene>> temporaryScenes;
    // The slide-in cards over the main view; made at the end of init.
    std::unique_ptr<NotificationManager> notificationManager;

    // A window of a later folder, made by its registered class name; null while the class is not
    // registered (or is not a screen).
    static std::shared_ptr<sui::Screen> createWindow(const char* className);

private:
    inline static DesignScreen* s_current { nullptr };
    static void registerWidgetClasses();
    // Opens the update window in start-up mode when a check is due; true when it opened.
    bool openUpdateWindowWhenDue();
    void createOwnedWindows();
    void initPanels();
    void findToolbarParts();
    void createDataFolders();
    bool loadUi(std::map<std::string, sui::SuiModule>& modules);
    void findMenus();
    void placeWidgets();
    void findMessagePanels();
    void wireListeners();
    void wireReactions();
    void setUpUsageDataWidgets();
    void fillRecentFiles();
    void wireMenus();
    void openStartupFile(std::string& file, const char* importType);
    void nameUntitledScene();
    std::unique_ptr<SRscene> takeTemporaryScene(SRscene* scene);
    void restoreFocusAfterDialog();
    // How a scene file's import ended.
    enum class SceneFileRead {
        Cancelled,  // the user cancelled the read: nothing of the file joined the scene
        Troubled,   // read, but not whole or not at all; the user was told
        Whole,      // read whole, models or none
    };
    SceneFileRead importSceneFile(SRscene* scene, const std::string& folder, const std::string& name, int flags,
                                  const std::string& shownName);
    // Takes back what an import call cancelled part-way had brought: the scene's models and undo
    // history as they were before it, and the meshes it added to the pool that no scene uses.
    void undoCancelledImport(SRscene* scene, size_t meshesBefore, const SR3DsceneModelGroup* models,
                             const undoRedoManager* history);
    // Empties the pool's meshes from `from` on that no scene uses; the pool is cut back to `from`
    // when none of them is used.
    void dropUnusedMeshes(SR3DmeshPool& pool, size_t from);
    void enterPrintModeFromMenu();

    // The map entry of a name; a name the UI file lacks is logged.
    const std::shared_ptr<sui::Widget>& mapped(const char* name);
    template <class T>
    T* found(const char* name);

    static void onDialogOKPress(sui::Event& event);
    static void onNoModelsInSceneDialogOKButtonPress(sui::Event& event);
    static void onLinkoraInfoClose(sui::Event& event);

    std::map<std::string, float> sliderValues;
    bool uiFileLoaded { false };
};
