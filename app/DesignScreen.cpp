#include "app/DesignScreen.h"
#include "app/LinkAlerts.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>

#include "cloud/Cloud.h"
#include "app/IDynamicToolbar.h"
#include "app/IGCODEModelsWidget.h"
#include "app/ISlicingBarDialog.h"
#include "app/IObjectTabBar.h"
#include "app/IRecoveredDocumentsWindow.h"
#include "app/MainScreenPart.h"
#include "app/NotificationManager.h"
#include "app/PrintPanelsManager.h"
#include "app/Y3DSettings.h"
#include "core/GCODEFileCopier.h"
#include "core/filesystem.h"
#include "core/PrivateFiles.h"
#include "core/futils.h"
#include "graphics/SDLwindow.h"
#include "model/DefaultFont.h"
#include "platform/Folders.h"
#include "scene/AutosaveOwner.h"
#include "scene/OrientationCube.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/BackStack.h"
#include "sui/Engine.h"
#include "sui/MultiStateButton.h"
#include "sui/PopupMenu.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"

namespace {

sui::PopupMenu* subMenu(sui::PopupMenu* parent, const char* name)
{
    if (!parent)
        return nullptr;
    auto* menu = dynamic_cast<sui::PopupMenu*>(parent->findItemByName(name).get());
    if (!menu)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The main menu has no menu \"%s\"", name);
    return menu;
}

std::shared_ptr<sui::Container> asContainer(const std::shared_ptr<sui::Widget>& w)
{
    return std::dynamic_pointer_cast<sui::Container>(w);
}

void initPart(sui::Widget* widget, DesignScreen* screen)
{
    if (auto* part = dynamic_cast<MainScreenPart*>(widget))
        part->init(screen);
}

}  // namespace

DesignScreen::DesignScreen(Cloud& cloud_, Y3DSettings& settings_)
    : cloud(cloud_)
    , settings(settings_)
    , fontsInstallation(cloud_, cloudFontsDirectory)
    , cloudFontsDirectory(cloud_)
{
    s_current = this;
    createOwnedWindows();
    gravity = sui::Center;
    alignment = sui::Center;
    title = kTitle;
    dataFolder = futils::userDataFolder();
}

DesignScreen::~DesignScreen()
{
    // The G-code copier must not keep a pointer to a screen that is gone.
    GCODEFileCopier::getInstance()->setDesignScreen(nullptr);
    if (startupFileStep >= 0 && sui::Engine::running())
        sui::engine().removeTurnStep(startupFileStep);
    if (frameFitStep >= 0 && sui::Engine::running())
        sui::engine().removeTurnStep(frameFitStep);
    if (s_current == this) {
        s_current = nullptr;
        linkalerts::uninstall();
    }
    SDL_Log("Main screen closed");
}

std::shared_ptr<sui::Screen> DesignScreen::createWindow(const char* className)
{
    if (!sui::Engine::isClassRegistered(className))
        return nullptr;
    std::shared_ptr<sui::Widget> widget(sui::Engine::createWidget(className));
    auto screen = std::dynamic_pointer_cast<sui::Screen>(widget);
    if (!screen && widget)
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The class \"%s\" is not a window", className);
    return screen;
}

void DesignScreen::createOwnedWindows()
{
    advancedPrintSettings = createWindow("AdvancedPrintSettings");
    developerWindow = createWindow("DeveloperWindow");
    recoveredDocumentsWindow = createWindow("RecoveredDocumentsWindow");
    trazioFileImportWizard = createWindow("TrazioFileImportWizard");
    lithophaneImportWizard = createWindow("LithophaneImportWizard");
    updateDialog = createWindow("UpdateDialog");
    preferencesDialog = createWindow("PreferencesDialog");
    calibrationSlideShow = createWindow("CalibrationSlideShow");
    manualPrinterControls = createWindow("ManualPrinterControls");
}

std::pair<int, int> DesignScreen::windowSizeFor(int usableWidth, int usableHeight)
{
    return { static_cast<int>((usableWidth + 800) * 0.5), static_cast<int>((usableHeight + 600) * 0.5) };
}

SDL_Rect DesignScreen::fittedFrame(const SDL_Rect& frame, const SDL_Rect& area)
{
    if (area.w <= 0 || area.h <= 0)
        return frame;
    SDL_Rect fitted = frame;
    fitted.w = std::min(frame.w, area.w);
    fitted.h = std::min(frame.h, area.h);
    fitted.x = std::clamp(frame.x, area.x, area.x + area.w - fitted.w);
    fitted.y = std::clamp(frame.y, area.y, area.y + area.h - fitted.h);
    return fitted;
}

int DesignScreen::displayOfFrame(const SDL_Rect& frame, const std::vector<SDL_Rect>& displays)
{
    int best = -1;
    long long bestArea = 0;
    for (size_t i = 0; i < displays.size(); ++i) {
        SDL_Rect common {};
        if (!SDL_IntersectRect(&frame, &displays[i], &common))
            continue;
        const long long area = static_cast<long long>(common.w) * common.h;
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    return best;
}

namespace {

// The bounds of every display, in the window system's order.
std::vector<SDL_Rect> displayBounds()
{
    std::vector<SDL_Rect> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds {};
        if (SDL_GetDisplayBounds(i, &bounds) != 0)
            bounds = SDL_Rect {};
        displays.push_back(bounds);
    }
    return displays;
}

// What of a display windows may cover (the whole display less the desktop's panels); empty when
// the window system does not say.
SDL_Rect usableArea(int display)
{
    SDL_Rect area {};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0)
        return SDL_Rect {};
    return area;
}

}  // namespace

void DesignScreen::open()
{
    if (IsOpen())
        return;
    auto menu = menus.find("mainMenu");
    mainMenu = menu == menus.end() ? nullptr : dynamic_cast<sui::PopupMenu*>(menu->second.get());
    if (mainMenu)
        setWindowMenu(menu->second);
    sui::Engine& engine = sui::engine();
    if (engine.usableWidth <= 0 || engine.usableHeight <= 0)
        engine.adjust();
    auto [w, h] = windowSizeFor(engine.usableWidth, engine.usableHeight);
    // The size and place of the last run, fitted to the display the window was on: a display
    // smaller than it was (another screen, a lower resolution) shows the whole window. A window
    // on no display any more opens centred on the first, as large as it has room for.
    const Y3DSettings::WindowPlace& place = settings.mainWindow;
    openingPlaceKept = false;
    if (place.known()) {
        const SDL_Rect remembered { place.x, place.y, place.width, place.height };
        const int display = displayOfFrame(remembered, displayBounds());
        SDL_Rect area = usableArea(display < 0 ? 0 : display);
        if (area.w <= 0 || area.h <= 0)
            area = SDL_Rect { 0, 0, std::max(engine.usableWidth, 1), std::max(engine.usableHeight, 1) };
        openingFrame = fittedFrame(remembered, area);
        openingPlaceKept = display >= 0;
        w = openingFrame.w;
        h = openingFrame.h;
        if (openingFrame.x != remembered.x || openingFrame.y != remembered.y || w != remembered.w || h != remembered.h)
            SDL_Log("The main window of the last run (%d,%d, %d x %d) is fitted to its display: %d,%d, %d x %d", remembered.x,
                    remembered.y, remembered.w, remembered.h, openingFrame.x, openingFrame.y, w, h);
    }
    setWindowWidth(static_cast<float>(w), sui::Unit::Px);
    setWindowHeight(static_cast<float>(h), sui::Unit::Px);
    // OpenGL, hidden, resizable: the first-start sequence shows the window.
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (place.known() && place.maximized)
        flags |= SDL_WINDOW_MAXIMIZED;
    setNewWindow(static_cast<int>(flags));
}

void DesignScreen::update()
{
    const bool firstSizing = !windowSized;
    sui::Screen::update();
    // The first layout sizes the new window and centres it; a window of an earlier run goes back
    // to its place, fitted to its display when it was opened.
    SDL_Window* native = getWindow() ? getWindow()->getSDLWindow() : nullptr;
    if (firstSizing && native && settings.mainWindow.known() && openingPlaceKept) {
        // The place is the frame's; SDL places the inner window and takes off the frame it knows.
        // Before the window manager has framed the window SDL knows none, and the window manager
        // then puts the frame itself where the window was asked to go.
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(native, &top, &left, nullptr, nullptr) != 0)
            top = left = 0;
        SDL_SetWindowPosition(native, openingFrame.x + left, openingFrame.y + top);
    }
}

void DesignScreen::watchFrameFit()
{
    if (frameFitStep >= 0 || !sui::Engine::running())
        return;
    frameFitSince = 0;
    frameFitArmed = sui::Engine::clock().now();
    // A window manager frames a window within moments of its showing: the step looks ten times a
    // second in the first second after the window was asked for and after it showed, and then
    // once a second, the pace of the application's own steps, whose wakes it shares (every step
    // runs in every turn). Without a window manager no frame comes, and a loop at rest must not
    // wake ten times a second for the ten seconds the step waits for one.
    frameFitStep = sui::engine().addTurnStep([this] { fitFrameOnce(); }, [this] {
        constexpr uint64_t kEagerMs = 1000;
        const uint64_t now = sui::Engine::clock().now();
        const bool eager = now - frameFitArmed < kEagerMs || (frameFitSince != 0 && now - frameFitSince < kEagerMs);
        return uint64_t(eager ? 100 : 1000);
    });
}

void DesignScreen::fitFrameOnce()
{
    SDL_Window* native = getWindow() ? getWindow()->getSDLWindow() : nullptr;
    const uint32_t flags = native ? SDL_GetWindowFlags(native) : 0;
    const uint64_t now = sui::Engine::clock().now();
    // Not on the screen yet: its first frame comes soon, or it never shows (a run that ends in
    // its start-up questions).
    constexpr uint64_t kShowWaitMs = 30000;
    const bool shown = native && (flags & SDL_WINDOW_SHOWN);
    if (native && !shown && now - frameFitArmed < kShowWaitMs)
        return;
    if (frameFitSince == 0)
        frameFitSince = now;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (native && SDL_GetWindowBordersSize(native, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    const bool framed = shown && (top > 0 || left > 0 || bottom > 0 || right > 0);
    // Without a window manager no frame comes, and the first fit was the window's whole extent.
    constexpr uint64_t kFrameWaitMs = 10000;
    if (shown && !framed && now - frameFitSince < kFrameWaitMs)
        return;
    sui::engine().removeTurnStep(frameFitStep);
    frameFitStep = -1;
    // A maximised or full-screen window is the window manager's to size.
    if (!native || !framed || (flags & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)))
        return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(native, &x, &y);
    SDL_GetWindowSize(native, &w, &h);
    const SDL_Rect frame { x - left, y - top, w + left + right, h + top + bottom };
    const int display = displayOfFrame(frame, displayBounds());
    const SDL_Rect fitted = fittedFrame(frame, usableArea(display < 0 ? 0 : display));
    if (fitted.x == frame.x && fitted.y == frame.y && fitted.w == frame.w && fitted.h == frame.h)
        return;
    SDL_Log("The main window's frame (%d,%d, %d x %d) is fitted to its display: %d,%d, %d x %d", frame.x, frame.y, frame.w,
            frame.h, fitted.x, fitted.y, fitted.w, fitted.h);
    if (fitted.w != frame.w || fitted.h != frame.h)
        getWindow()->resize(fitted.w - left - right, fitted.h - top - bottom);
    SDL_SetWindowPosition(native, fitted.x + left, fitted.y + top);
    invalidate();
    sui::engine().requestRedraw();
}

void DesignScreen::rememberWindowPlace()
{
    SDL_Window* native = getWindow() ? getWindow()->getSDLWindow() : nullptr;
    if (!native)
        return;
    const uint32_t flags = SDL_GetWindowFlags(native);
    // A window never shown has no place of its own; a minimised one keeps the last place.
    if ((flags & SDL_WINDOW_HIDDEN) || (flags & SDL_WINDOW_MINIMIZED))
        return;
    Y3DSettings::WindowPlace& place = settings.mainWindow;
    place.maximized = (flags & SDL_WINDOW_MAXIMIZED) != 0;
    // A maximised window's size is the screen's: the size to come back to stays the last normal one.
    if (place.maximized && place.known())
        return;
    // SDL gives the inner window's place; the frame's is kept, the one a window manager restores.
    int x = 0, y = 0, top = 0, left = 0;
    SDL_GetWindowPosition(native, &x, &y);
    if (SDL_GetWindowBordersSize(native, &top, &left, nullptr, nullptr) != 0)
        top = left = 0;
    place.x = x - left;
    place.y = y - top;
    SDL_GetWindowSize(native, &place.width, &place.height);
    SDL_Log("Main window at %d,%d, %d x %d%s", place.x, place.y, place.width, place.height, place.maximized ? ", maximised" : "");
}

sui::WidgetsMap DesignScreen::init(std::map<std::string, sui::SuiModule>& modules, std::string& file, const char* importType)
{
    registerWidgetClasses();
    printerManager.Poll();
    createDataFolders();
    if (!loadUi(modules)) {
        file.clear();
        return widgets;
    }
    open();
    auto editText = menus.find("editTextMenu");
    if (editText != menus.end())
        sui::engine().setEditTextMenu(editText->second);
    sui::engine().setToolTipWidget(mapped("toolTip"));
    // Help links, the store and the web site say in the application when no browser opens them.
    linkalerts::install();
    findMenus();
    wireMenus();
    placeWidgets();
    // 3D text falls back to the interface font when its own cannot be opened.
    DefaultFont::setPath(sui::engine().getFontPath());
    // The 3D view makes each scene's tab through the scene tab bar.
    tabBar = dynamic_cast<IObjectTabBar*>(objectTabBar);
    if (canvasWidget && tabBar)
        canvasWidget->setobjectTabToolbarCB(&IObjectTabBar::CreateTab, tabBar);
    initPanels();
    // The scene is named as an untitled one until the start-up file, if any, is read.
    nameUntitledScene();
    startupFile = file;
    startupImportTypeGiven = importType != nullptr;
    startupImportType = importType ? importType : "";
    startupFilePending = !file.empty();
    findMessagePanels();
    wireListeners();
    setUpUsageDataWidgets();
    fillRecentFiles();
    notificationManager = std::make_unique<NotificationManager>(this);
    return widgets;
}

bool DesignScreen::showToolInfoNotification(const std::string& tool)
{
    // The user may have turned the hints off.
    if (!settings.showToolInfo || !notificationManager)
        return false;
    return notificationManager->showToolInfoNotification(tool.c_str()) != nullptr;
}

void DesignScreen::hideToolInfoNotification()
{
    if (notificationManager)
        notificationManager->hideToolInfoNotification();
}

void DesignScreen::createDataFolders()
{
    struct stat info {};
    if (stat(dataFolder.c_str(), &info) != 0)
        futils::SRTcreateDirectory(dataFolder.c_str());
    filesystem::path folder(dataFolder);
    filesystem::path gcode = folder / "temp gcode files";
    if (stat(gcode.str().c_str(), &info) != 0 && !gcode.mkdirp())
        SDL_Log("Cannot create the folder %s", gcode.str().c_str());
    // The recovery copies hold the user's designs: their folder is the user's alone, also when an
    // earlier version left it open to others.
    const std::string autosaves = (folder / "autosaves").str('/');
    if (!futils::makePrivateFolder(autosaves))
        SDL_Log("Cannot keep the folder %s private", autosaves.c_str());
    // The print jobs' folder is shared by every running copy of the application: it is not
    // emptied whole at a normal exit (see removeJobFilesAtExit), and the 3D view registers its own
    // autosaves. This copy's owner of it, taken now, tells the other copies that this one runs.
    const std::string jobFolder = printerManager.jobFolder();
    futils::makeDirectory(jobFolder);
    if (!AutosaveOwner::forProcess(jobFolder))
        SDL_Log("Cannot mark this run in %s", jobFolder.c_str());
    GCODEFileCopier::getInstance()->setDesignScreen(this);
}

void DesignScreen::removeJobFilesAtExit(const std::string& jobFolder)
{
    // The files this run claimed count as left by an ended run once its owner is released, and go
    // with those of runs that crashed; a live copy's owner keeps its own.
    AutosaveOwner::release(jobFolder);
    if (!AutosaveOwner::discardRecoverable(jobFolder))
        SDL_Log("Not every file in %s could be removed", jobFolder.c_str());
}

bool DesignScreen::loadUi(std::map<std::string, sui::SuiModule>& modules)
{
    sui::SuiFile file(kUiFile);
    file.themeName = settings.theme;
    sui::engine().darkTheme = settings.theme == "dark";
    uiFileLoaded = file.load(modules, &widgets);
    if (!uiFileLoaded) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Cannot load the main UI file %s", kUiFile);
        return false;
    }
    menus = std::move(file.module.menus);
    return true;
}

const std::shared_ptr<sui::Widget>& DesignScreen::mapped(const char* name)
{
    auto it = widgets.find(name);
    if (it == widgets.end() || !it->second) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The main UI file has no widget \"%s\"", name);
        return sui::NullWidgetPtr;
    }
    return it->second;
}

template <class T>
T* DesignScreen::found(const char* name)
{
    if (!widgets.count(name))
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The main UI file has no widget \"%s\"", name);
    return widgets.findWidget<T>(name);
}

void DesignScreen::findMenus()
{
    fileMenu = subMenu(mainMenu, "File");
    openRecentMenu = subMenu(fileMenu, "OpenRecent");
    if (openRecentMenu)
        emptyListItem = openRecentMenu->findItemByName("emptyList");
    helpMenu = subMenu(mainMenu, "Help");
    viewMenu = subMenu(mainMenu, "View");
    viewingAngleMenu = subMenu(viewMenu, "ViewingAngle");
    zoomMenu = subMenu(viewMenu, "Zoom");
    editMenu = subMenu(mainMenu, "Edit");
    objectMenu = subMenu(mainMenu, "Object");
    flipMenu = subMenu(objectMenu, "Flip");
    mirrorMenu = subMenu(objectMenu, "Mirror");
    alignMenu = subMenu(objectMenu, "Align");
}

void DesignScreen::placeWidgets()
{
    // A widget the UI file placed elsewhere leaves its old container: a widget has one parent.
    auto append = [](const std::shared_ptr<sui::Container>& parent, const std::shared_ptr<sui::Widget>& child) {
        if (!parent || !child)
            return;
        if (child->parent && child->parent != parent.get())
            if (auto* old = dynamic_cast<sui::Container*>(child->parent))
                old->removeChild(child);
        parent->addChild(child);
    };
    std::shared_ptr<sui::Container> fullScreen = asContainer(mapped("fullScreen"));
    mainScreenContainer = asContainer(mapped("mainScreen"));
    leftMainScreenContainer = asContainer(mapped("leftMainScreen"));
    gcodePreviewWidget = found<sui::Widget>("GCODEpreviewWidget");
    const auto& top = mapped("topToolbar");
    topToolbar = top.get();
    append(fullScreen, top);
    objectTabBar = mapped("objectTabBar").get();
    const auto& library = mapped("libraryExplorer");
    libraryExplorer = library.get();
    append(mainScreenContainer, library);
    append(leftMainScreenContainer, mapped("canvas"));
    // Print mode shows the G-code preview where the 3D view was.
    append(leftMainScreenContainer, mapped("GCODEpreviewWidget"));
    gcodePreview = dynamic_cast<IGCODEModelsWidget*>(gcodePreviewWidget);
    const auto& pages = mapped("printBedLayoutPanelPagesContainer");
    printBedLayoutPanelPagesContainer = pages.get();
    append(leftMainScreenContainer, pages);
    printBedLayoutPanel = found<sui::Widget>("printBedLayoutPanel");
    printPreviewEditModelButton = mapped("printPreviewEditModelButton");
    append(mainScreenContainer, printPreviewEditModelButton);
    if (printPreviewEditModelButton)
        printPreviewEditModelButton->visibility = sui::Collapsed;
    const auto& dynamic = mapped("dynamicToolbar");
    dynamicToolbar = dynamic.get();
    append(leftMainScreenContainer, dynamic);
    const auto& tabs = mapped("objectTabBarContainer");
    objectTabBarContainer = tabs.get();
    append(leftMainScreenContainer, tabs);
    const auto& left = mapped("leftToolbar");
    leftToolbar = left.get();
    append(leftMainScreenContainer, left);
    mouseControlsHelpMenu = mapped("mouseControlsHelpMenu");
    mouseControlsHelpButton = mapped("mouseControlsHelpButton");
    append(leftMainScreenContainer, mouseControlsHelpMenu);
    append(leftMainScreenContainer, mapped("orientationCube"));
    append(leftMainScreenContainer, mapped("expandLibraryExplorerButton"));
    panelsToolbar = found<sui::SelectionList>("panelsToolbar");
    noModelsInSceneDialog = mapped("noModelsInSceneDialog");
    noModelsInSceneDialogOKButton = mapped("noModelsInSceneDialogOKButton");
    canvasWidget = found<SR3Dcanvas>("canvas");
    orientationCubeWidget = found<OrientationCube>("orientationCube");
    linkoraInfoPanel = found<sui::Container>("linkoraInfo");
    if (linkoraInfoPanel)
        linkoraInfoCloseButton = linkoraInfoPanel->findWidgetByName("linkoraInfoClose").get();
    expandLibraryExplorerButton = found<sui::Container>("expandLibraryExplorerButton");
    if (fullScreen) {
        if (auto* old = dynamic_cast<sui::Container*>(fullScreen->parent); old && old != this)
            old->removeChild(fullScreen);
        addChild(fullScreen);
    }
    aboutDialog = std::dynamic_pointer_cast<sui::Screen>(mapped("aboutDialog"));
    dialogContainer = mapped("y3dDialogCnt");
    pipOptOutDialogExt = mapped("pipOptOutDialogExt");
    startupSlideShow = mapped("startupSlideShow");
    changeFilamentSlideShow = mapped("changeFilamentDialog");
    loadingModelDialog = mapped("loadingModelDialog");
    slicingBarDialog = mapped("slicingBarDialog");
    slicingBar = dynamic_cast<ISlicingBarDialog*>(slicingBarDialog.get());
    cloudSaveDialog = mapped("cloudSaveDialog");
    textEditDialog = mapped("textEditDialog");
}

void DesignScreen::registerWidgetClasses()
{
    // The application's own widget classes beyond the seven main registers, in their fixed
    // order; each joins as its class is built.
    sui::Engine::registerClass<OrientationCube>("OrientationCube");
}

void DesignScreen::initPanels()
{
    // Every panel and dialog gets the main screen, in this order: the tab bar first so the 3D
    // view's first scene can make its tab, the windows before the bars that open them.
    findToolbarParts();
    findPrinterWindows();
    initPart(objectTabBar, this);
    initPart(leftToolbar, this);
    if (canvasWidget)
        canvasWidget->init(this);
    initPart(libraryExplorer, this);
    initPart(cloudSaveDialog.get(), this);
    initPart(advancedPrintSettings.get(), this);
    initPart(developerWindow.get(), this);
    initPart(recoveredDocumentsWindow.get(), this);
    recoveredDocuments = dynamic_cast<IRecoveredDocumentsWindow*>(recoveredDocumentsWindow.get());
    initPart(gcodePreviewWidget, this);
    initPart(topToolbar, this);
    initPart(preferencesDialog.get(), this);
    initPart(dynamicToolbar, this);
    if (orientationCubeWidget)
        orientationCubeWidget->init(this);
    initPart(trazioFileImportWizard.get(), this);
    initPart(lithophaneImportWizard.get(), this);
    initPart(loadingModelDialog.get(), this);
    initPart(slicingBarDialog.get(), this);
    initPart(startupSlideShow.get(), this);
    initPart(calibrationSlideShow.get(), this);
    initPart(changeFilamentSlideShow.get(), this);
    initPart(manualPrinterControls.get(), this);
    initPart(textEditDialog.get(), this);
    initPart(updateDialog.get(), this);
}

void DesignScreen::findMessagePanels()
{
    auto panel = [this](const char* name, const char* buttonName, std::shared_ptr<sui::Container>& box,
                        sui::Widget*& caption, std::shared_ptr<sui::Widget>& button) {
        box = asContainer(mapped(name));
        if (!box)
            return;
        caption = box->findWidgetByName("caption").get();
        auto body = asContainer(box->findWidgetByName("body"));
        auto buttons = body ? asContainer(body->findWidgetByName("buttons")) : nullptr;
        button = buttons ? buttons->findWidgetByName(buttonName) : nullptr;
        if (button)
            button->addListener(sui::EventCode::Click, &DesignScreen::onDialogOKPress, this);
        else
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "The panel \"%s\" has no button \"%s\"", name, buttonName);
    };
    panel("booleanError", "BoolOKbutton", booleanError, booleanErrorCaption, booleanErrorOKButton);
    panel("printTooBigError", "printTooBigOKbutton", printTooBigError, printTooBigErrorCaption, printTooBigOKButton);
}

void DesignScreen::wireListeners()
{
    if (noModelsInSceneDialogOKButton)
        noModelsInSceneDialogOKButton->addListener(sui::EventCode::Release, &DesignScreen::onNoModelsInSceneDialogOKButtonPress, this);
    if (linkoraInfoCloseButton)
        linkoraInfoCloseButton->addListener(sui::EventCode::Press, &DesignScreen::onLinkoraInfoClose, this);
    addListener(sui::EventCode::WindowClose, &DesignScreen::onWindowClose, this);
    wireReactions();
}

void DesignScreen::setUpUsageDataWidgets()
{
    if (auto* link = found<sui::Widget>("pipInfoHyperLink"))
        link->addListener(sui::EventCode::Click, &DesignScreen::onPIPInfoHyperLinkAction, this);
    pipOptOutCheckBox = found<sui::MultiStateButton>("pipOptOutCheckBox");
    if (!pipOptOutCheckBox)
        return;
    auto* label = dynamic_cast<sui::TextLabel*>(pipOptOutCheckBox->findWidgetByName("label").get());
    if (label && sui::Engine::language())
        label->setText(sui::Engine::language()->format(label->getText(), kTitle));
}

void DesignScreen::fillRecentFiles()
{
    if (!openRecentMenu)
        return;
    // The list is kept oldest first; the menu shows the newest first. Each item is named by the
    // stored form of its path, which choosing it opens.
    for (const auto& item : std::vector<std::shared_ptr<sui::PopupMenuItem>>(openRecentMenu->getItems().begin(),
                                                                             openRecentMenu->getItems().end()))
        if (item && item != emptyListItem)
            openRecentMenu->removeChild(item);
    const std::vector<std::string>& list = settings.recentFiles;
    const std::string home = platform::homeFolder();
    for (auto path = list.rbegin(); path != list.rend(); ++path) {
        auto item = std::make_shared<sui::PopupMenuItem>(path->c_str());
        item->setText(recentFileLabel(*path, home).c_str());
        openRecentMenu->addChild(item);
    }
    if (emptyListItem)
        emptyListItem->setVisible(list.empty());
    openRecentMenu->update(true);
}

void DesignScreen::addWidgetToMainScreen(const std::shared_ptr<sui::Widget>& widget)
{
    if (mainScreenContainer && widget)
        mainScreenContainer->addChild(widget);
}

void DesignScreen::onWindowClose(sui::Event& event)
{
    auto* screen = static_cast<DesignScreen*>(event.data);
    if (sui::engine().quitInsisted()) {
        // The session is ending (or the quit was asked for again while a question waited): no
        // question can hold it up. Unsaved scenes are kept as autosaves, which the next start
        // offers for recovery, so nothing is lost.
        screen->keepUnsavedForRecovery(sui::engine().systemEndTaken());
    } else if (screen->canvasWidget && !screen->canvasWidget->interactiveSaveAll()) {
        if (!sui::engine().quitInsisted()) {
            event.cancel = true;  // the user kept the window open
            return;
        }
        // A second quit request ended the question (the session is ending): the run ends now,
        // with the scenes still unsaved kept for recovery, rather than asking once more.
        screen->keepUnsavedForRecovery(sui::engine().systemEndTaken());
    }
    screen->fontsInstallation.finalizeInstallation();
    // The window goes with this event: its size and place are noted while it is still there.
    screen->rememberWindowPlace();
    sui::engine().close();
}

void DesignScreen::noteUnsavedForRecovery()
{
    // A file named at start-up that no frame has shown yet never became a design of the user's.
    withdrawUnshownStartupFile();
    if (canvasWidget)
        canvasWidget->noteScenesToKeep();
}

void DesignScreen::keepUnsavedForRecovery(bool byDesktop)
{
    if (unsavedKept || !canvasWidget)
        return;
    unsavedKept = true;
    if (byDesktop)
        withdrawUnshownStartupFile();
    // The desktop kills the run soon after asking: the copies get part of that time, and the
    // run ends whether or not the last write is done (the copy written before it stays).
    constexpr uint64_t kDesktopWriteMs = 1500;
    canvasWidget->keepChangedScenesForRecovery(byDesktop ? "system" : "quit", byDesktop ? kDesktopWriteMs : UINT64_MAX);
}

void DesignScreen::recoveryCopiesFailing(bool failing)
{
    if (!failing) {
        SDL_Log("The autosaves are written again");
        return;
    }
    // A card, not a question: the autosave comes while the user works, and what they need to do
    // (save elsewhere) needs no answer. The user saves as ever; only the safety net is gone.
    const bool shown = notificationManager
        && notificationManager->showCloudNotification("vAutosaveFailedText", "vAutosaveFailedTitle");
    SDL_Log(shown ? "The user is told that the autosaves fail" : "The autosaves fail, and no card could tell the user");
}

void DesignScreen::booleanErrorShow(const std::string& reasonKey)
{
    // A message card beside the view rather than a dialog over it: the models that could not be
    // combined stay in sight, undimmed and where they were, while the user reads why and moves them.
    if (notificationManager && notificationManager->showCloudNotification(reasonKey.c_str(), "ErrNoBooleanTitle")) {
        SDL_Log("The boolean's refusal is shown: %s", reasonKey.c_str());
        return;
    }
    if (!booleanError)
        return;
    if (auto* caption = dynamic_cast<sui::TextLabel*>(booleanErrorCaption)) {
        std::string text;
        caption->setText(sui::Engine::translate(text, "ErrNoBooleanTitle") ? text : std::string("ErrNoBooleanTitle"));
    }
    // The body says why this boolean failed.
    if (auto body = asContainer(booleanError->findWidgetByName("body"))) {
        if (auto* reason = dynamic_cast<sui::TextLabel*>(body->findWidgetByName("text").get())) {
            std::string text;
            reason->setText(sui::Engine::translate(text, reasonKey) ? text : reasonKey);
        }
    }
    booleanError->visibility = sui::Visible;
    sui::Screen::getBackStack().showDialog(booleanError, true);
    SDL_Log("The boolean's refusal is shown: %s", reasonKey.c_str());
}

sui::PopupMenu* DesignScreen::findMenu(const std::string& name)
{
    auto it = menus.find(name);
    return it == menus.end() ? nullptr : dynamic_cast<sui::PopupMenu*>(it->second.get());
}

void DesignScreen::onDialogOKPress(sui::Event& event)
{
    sui::Screen::getBackStack().goBack();
    event.level = 102;
}

void DesignScreen::onNoModelsInSceneDialogOKButtonPress(sui::Event& event)
{
    sui::Screen::getBackStack().goBack();
    event.level = 102;
    static_cast<DesignScreen*>(event.data)->setSceneMode();
}

void DesignScreen::onLinkoraInfoClose(sui::Event& event)
{
    auto* screen = static_cast<DesignScreen*>(event.data);
    if (screen->linkoraInfoPanel)
        screen->linkoraInfoPanel->visibility = sui::Collapsed;
    sui::engine().update();
}

float DesignScreen::getBrimWidth()
{
    PrintPanel* panel = PrintPanelsManager::getInstance()->getActivePrintPanel();
    return panel ? panel->getBrimWidth() : 0.0f;
}

void DesignScreen::notifyObjectsListChange()
{
    if (objectsListWatcher)
        objectsListWatcher(currentScene(), objectsListWatcherData);
    // Models added or removed change the selection: the context bar's fields follow it.
    if (dynamicToolbarPart)
        dynamicToolbarPart->updateSoon();
}

std::string DesignScreen::getUserEmail()
{
    std::shared_ptr<CloudLibrary> library = cloud.GetDefaultLibrary();
    return library && library->IsUserLoggedIn() ? library->GetUserName() : std::string();
}
