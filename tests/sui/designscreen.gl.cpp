// The main UI description file: every name the application looks up in it exists with the class
// the look-up expects, its menus carry the ids the menu handlers compare, and the main window it
// describes is laid out and saved as pictures in both themes and at double density.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/MoreButton.h"
#include "sui/MultiStateButton.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/SelectionList.h"
#include "sui/SuiFile.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/sui/ApplicationClasses.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

const char* const kMainFile = "ui//design_screen.json";

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The class of every widget and template with an id in a UI file and its includes, as the loader
// would make it: its own "class", else that of the template it names.
class DeclaredClasses {
public:
    explicit DeclaredClasses(const std::string& root, const std::string& rel) { readFile(root, rel); }

    std::string of(const std::string& id) const
    {
        auto it = byId.find(id);
        return it == byId.end() ? "" : it->second;
    }

    // Classes of the children of a widget by child name, in declaration order.
    std::map<std::string, std::string> childrenOf(const std::string& id) const
    {
        auto it = children.find(id);
        return it == children.end() ? std::map<std::string, std::string> {} : it->second;
    }

private:
    void readFile(const std::string& root, const std::string& rel)
    {
        rapidjson::Document doc;
        doc.Parse(slurp(root + "/" + rel).c_str());
        if (!doc.IsObject())
            return;
        if (doc.HasMember("include"))
            for (const auto& inc : doc["include"].GetArray())
                readFile(root, inc.GetString());
        for (const char* section : { "templates", "widgets" })
            if (doc.HasMember(section))
                for (const auto& w : doc[section].GetArray())
                    walk(w, "");
    }

    std::string classOf(const rapidjson::Value& w) const
    {
        if (w.HasMember("class"))
            return w["class"].GetString();
        if (w.HasMember("template"))
            return of(w["template"].GetString());
        return "";
    }

    // Records the widget and its named children; names are looked up one level down from the
    // nearest ancestor with an id, as the panels find their parts.
    void walk(const rapidjson::Value& w, const std::string& owner)
    {
        if (!w.IsObject())
            return;
        const std::string cls = classOf(w);
        std::string self = owner;
        if (w.HasMember("id")) {
            self = w["id"].GetString();
            byId[self] = cls;
        }
        if (w.HasMember("name") && !owner.empty())
            children[owner].emplace(w["name"].GetString(), cls);
        if (w.HasMember("children"))
            for (const auto& c : w["children"].GetArray())
                walk(c, self);
    }

    std::map<std::string, std::string> byId;
    std::map<std::string, std::map<std::string, std::string>> children;
};

// Names the application looks up in the main file's widget map, with the class it expects.
const std::pair<const char*, const char*> kLookups[] = {
    // main screen
    { "fullScreen", "Container" }, { "mainScreen", "Container" }, { "leftMainScreen", "Container" },
    { "GCODEpreviewWidget", "GCODEModelsWidget" }, { "topToolbar", "TopToolbar" }, { "objectTabBar", "ObjectTabBar" },
    { "libraryExplorer", "LibraryExplorer" }, { "canvas", "SR3Dcanvas" },
    { "printBedLayoutPanelPagesContainer", "PagesContainer" }, { "printBedLayoutPanel", "PrintBedLayoutPanel" },
    { "printPreviewEditModelButton", "TextButton" }, { "dynamicToolbar", "DynamicToolbar" },
    { "objectTabBarContainer", "Container" }, { "leftToolbar", "LeftToolbar" }, { "mouseControlsHelpMenu", "Container" },
    { "mouseControlsHelpButton", "Image" }, { "orientationCube", "OrientationCube" },
    { "expandLibraryExplorerButton", "Container" }, { "panelsToolbar", "SelectionList" },
    { "noModelsInSceneDialog", "Container" }, { "noModelsInSceneDialogOKButton", "TextButton" },
    { "linkoraInfo", "Container" }, { "aboutDialog", "AboutDialog" }, { "y3dDialogCnt", "Container" },
    { "pipOptOutDialogExt", "Container" }, { "pipOptOutCheckBox", "MultiStateButton" }, { "pipInfoHyperLink", "LinkTextButton" },
    { "startupSlideShow", "StartupSlideShow" }, { "changeFilamentDialog", "ChangeFilamentSlideShow" },
    { "loadingModelDialog", "LoadingModelDialog" }, { "slicingBarDialog", "SlicingBarDialog" },
    { "cloudSaveDialog", "CloudSaveDialog" }, { "textEditDialog", "TextEditDialog" }, { "toolTip", "DefaultToolTip" },
    { "booleanError", "Container" }, { "printTooBigError", "Container" },
    // left tool bar
    { "selectTab", "SelectionList" }, { "textToolDialog", "TextEditDialog" }, { "alignButton", "Image" },
    { "flexiShapesButton", "PopOutIcon" }, { "booleanButton", "PopOutIcon" },
    { "flexiShapesPopOutWidget", "Overlay" }, { "booleanPopOutWidget", "Overlay" },
    // dynamic tool bar
    { "standardMode", "Container" }, { "rotationMode", "Container" }, { "scaleMode", "Container" },
    { "sculptWidgets", "Container" }, { "symmetryBtn", "MultiStateButton" }, { "dimLock", "MultiStateButton" },
    { "scaleLock", "MultiStateButton" }, { "moreDynamicToolsButton", "MoreButton" }, { "moreDynamicTools", "Overlay" },
    { "brushSizeSlider", "NumberField" }, { "brushStrengthSlider", "NumberField" },
    // top tool bar
    { "moreToolsButton", "MoreButton" }, { "moreTools", "Overlay" },
    // print mode
    { "multiPrintPanel", "MultiPrintPanel" }, { "printerInfoList", "PrinterInfoList" }, { "printerInfoWidget", "PrinterWidget" },
    { "selectedPrinterInfoWidgetStyle", "Widget" }, { "printersPreferencesButton", "Image" },
    { "printBedButton", "PrintBedButton" }, { "printBedCloseIcon", "Image" },
};

// Children found by name (one level down) under a looked-up widget, with the class expected.
struct ChildLookup {
    const char* parent;
    const char* child;
    const char* cls;
};
const ChildLookup kChildLookups[] = {
    { "booleanError", "caption", "TextLabel" }, { "booleanError", "body", "Container" },
    { "printTooBigError", "caption", "TextLabel" }, { "printTooBigError", "body", "Container" },
    { "linkoraInfo", "linkoraInfoClose", "Container" }, { "pipOptOutCheckBox", "label", "TextLabel" },
    { "panelsToolbar", "designButton", "TextButton" }, { "panelsToolbar", "printButton", "TextButton" },
    { "panelsToolbar", "storeButton", "TextButton" }, { "topToolbar", "iconBtns", "Container" },
    { "dynamicToolbar", "iconBtns", "Container" }, { "dynamicToolbar", "textWidgets", "Container" },
    { "dynamicToolbar", "filamentColourPickerWidgets", "Container" }, { "dynamicToolbar", "gridsnap", "Container" },
    { "dynamicIconBtns", "editModeDropDown", "DropDown" }, { "gridsnap", "gridsnapCheckBox", "MultiStateButton" },
    { "filamentColourPickerWidgets", "filamentColourPickerButton", "FilamentColourPicker" },
    { "textWidgets", "fontStyleDropDown", "DropDown" }, { "textWidgets", "bold", "Image" },
    { "textWidgets", "italic", "Image" }, { "textWidgets", "justification", "SelectionList" },
    { "sculptWidgets", "brushSizeSlider", "NumberField" }, { "sculptWidgets", "brushStrengthSlider", "NumberField" },
    { "standardMode", "dimensions", "Container" }, { "rotationMode", "rotations", "Container" },
    { "scaleMode", "scales", "Container" }, { "dimensions", "unit", "TextLabel" },
    { "dimensions", "xValue", "TextField" }, { "rotations", "yValue", "TextField" }, { "scales", "zValue", "TextField" },
    { "objectTabBarContainer", "scrollLeftButton", "Image" }, { "objectTabBarContainer", "scrollRightButton", "Image" },
    { "objectTabBar", "newTabButton", "Image" },
    { "multiPrintPanel", "printSettingsContainer", "Container" }, { "printerInfoList", "printersContainer", "Container" },
    { "printBedLayoutPanel", "printBeds", "Container" }, { "printBedButton", "whiteBorder", "Container" },
    { "printBedButton", "printTimeText", "TextLabel" }, { "printBedButton", "printerID", "TextLabel" },
    { "printBedButton", "errorIcon", "Widget" }, { "GCODEpreviewWidget", "GCODEpreviewControls", "AnimatedGCODEPreviewControls" },
    { "printerInfoWidget", "printerInfoBody", "Container" }, { "printerInfoWidget", "header", "Container" },
};

// Tool buttons carry their word both as id and as name; the pop-outs' buttons by name.
const char* const kToolButtons[] = { "selectButton", "alignButton", "mirrorButton", "knifeButton", "stretchButton",
    "sculptButton", "textToolButton" };

TEST(sui_designscreen, everyLookedUpNameHasTheClassItsLookUpExpects)
{
    const std::string root = resourcesDir();
    DeclaredClasses declared(root, kMainFile);
    for (const auto& [name, cls] : kLookups)
        EXPECT_EQ(declared.of(name), cls) << name;
    for (const ChildLookup& c : kChildLookups) {
        auto children = declared.childrenOf(c.parent);
        auto it = children.find(c.child);
        ASSERT_NE(it, children.end()) << c.parent << " has no child " << c.child;
        EXPECT_EQ(it->second, c.cls) << c.parent << "/" << c.child;
    }
    auto tools = declared.childrenOf("selectTab");
    for (const char* t : kToolButtons) {
        EXPECT_EQ(declared.of(t), "Image") << t;
        EXPECT_TRUE(tools.count(t)) << t;
    }
}


// Loads the main file the way the main screen does, with the application's classes stood in by
// their toolkit bases.
struct Loaded {
    SuiModuleCache cache;
    WidgetsMap widgets;
    SuiFile file { kMainFile };
};

bool load(Loaded& l, const char* theme)
{
    t3dtest::registerApplicationStandIns();
    PopupMenu::installMenuBuilder();
    l.file.themeName = theme;
    return l.file.load(l.cache, &l.widgets);
}

std::shared_ptr<PopupMenu> menu(Loaded& l, const char* id)
{
    auto it = l.file.module.menus.find(id);
    return it == l.file.module.menus.end() ? nullptr : std::dynamic_pointer_cast<PopupMenu>(it->second);
}

TEST(sui_designscreen, loadsWithEveryLookedUpWidgetAndNestedButton)
{
    EngineFixture fixture(resourcesDir());
    Loaded l;
    ASSERT_TRUE(load(l, "light"));
    for (const auto& [name, cls] : kLookups) {
        auto it = l.widgets.find(name);
        EXPECT_TRUE(it != l.widgets.end() && it->second) << name << " is not in the loaded map";
    }
    EXPECT_TRUE(l.widgets.findWidget<SelectionList>("panelsToolbar"));
    EXPECT_TRUE(l.widgets.findWidget<MoreButton>("moreToolsButton"));
    EXPECT_TRUE(l.widgets.findWidget<MultiStateButton>("pipOptOutCheckBox"));
    // The handlers walk these by name, one level at a time.
    auto* boolErr = l.widgets.findWidget<Container>("booleanError");
    ASSERT_TRUE(boolErr);
    auto body = std::dynamic_pointer_cast<Container>(boolErr->findWidgetByName("body"));
    ASSERT_TRUE(body);
    auto buttons = std::dynamic_pointer_cast<Container>(body->findWidgetByName("buttons"));
    ASSERT_TRUE(buttons);
    EXPECT_TRUE(buttons->findWidgetByName("BoolOKbutton"));
    auto* tooBig = l.widgets.findWidget<Container>("printTooBigError");
    ASSERT_TRUE(tooBig);
    body = std::dynamic_pointer_cast<Container>(tooBig->findWidgetByName("body"));
    ASSERT_TRUE(body);
    buttons = std::dynamic_pointer_cast<Container>(body->findWidgetByName("buttons"));
    ASSERT_TRUE(buttons);
    EXPECT_TRUE(buttons->findWidgetByName("printTooBigOKbutton"));
    // "storeButton" is a direct child of the mode switch.
    EXPECT_TRUE(l.widgets.findWidget<SelectionList>("panelsToolbar")->findWidgetByName("storeButton"));
}

TEST(sui_designscreen, menusCarryTheIdsTheirHandlersCompare)
{
    EngineFixture fixture(resourcesDir());
    Loaded l;
    ASSERT_TRUE(load(l, "light"));
    auto main = menu(l, "mainMenu");
    ASSERT_TRUE(main);
    ASSERT_TRUE(menu(l, "editTextMenu"));
    auto context = menu(l, "canvasContextMenu");
    ASSERT_TRUE(context);
    for (const char* id : { "Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Duplicate", "Group", "Ungroup", "RemoveBackground" })
        EXPECT_TRUE(context->findItemByName(id)) << id;

    const std::map<std::string, std::set<std::string>> items = {
        { "File", { "New", "Open", "OpenRecent", "OpenRecovered", "Merge", "Save", "SaveToHD", "SaveToLibrary", "SaveSelToHD",
                      "SaveSelToLibrary", "3DPrintSettings", "3DPrint", "CloseTab", "Quit" } },
        { "Edit", { "Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Duplicate", "SelectAll", "DeselectAll", "Preferences" } },
        { "View", { "ViewingAngle", "Zoom", "Orthographic", "Perspective", "HideSnaps", "Solid", "Wireframe", "ShowDesignArea",
                      "Show3DStore", "Show3DPrintPreview" } },
        { "Object", { "Flip", "Mirror", "Align", "LevelToBed", "CentreToBed", "RotateZ90", "RotateY90", "Duplicate", "Group", "Ungroup" } },
        { "Help", { "Manual", "InstructionalVideos", "CheckForUpdates", "PerformanceImprovementProgram", "TZcom", "AboutY3D",
                      "startupSlideShow", "SoftwareLicenseAgreement" } },
        { "ViewingAngle", { "Front", "Right", "Back", "Left", "Top", "Bottom", "LeftCorner", "RightCorner", "BackLeftCorner",
                              "BackRightCorner", "TiltedFront" } },
        { "Flip", { "FlipX", "FlipY", "FlipZ" } },
        { "Mirror", { "MirrorXL", "MirrorXR", "MirrorYT", "MirrorYB", "MirrorZF", "MirrorZB" } },
        { "Align", { "AlignXL", "AlignXC", "AlignXR", "AlignYL", "AlignYC", "AlignYR", "AlignZL", "AlignZC", "AlignZR" } },
        { "OpenRecent", { "emptyList" } },
    };
    auto find = [&](const std::string& name) -> std::shared_ptr<PopupMenu> {
        for (const char* top : { "File", "Edit", "View", "Object", "Help" }) {
            auto m = std::dynamic_pointer_cast<PopupMenu>(main->findItemByName(top));
            if (!m)
                continue;
            if (name == top)
                return m;
            if (auto sub = std::dynamic_pointer_cast<PopupMenu>(m->findItemByName(name)))
                return sub;
        }
        return nullptr;
    };
    for (const auto& [menuName, ids] : items) {
        auto m = find(menuName);
        ASSERT_TRUE(m) << menuName;
        for (const std::string& id : ids)
            EXPECT_TRUE(m->findItemByName(id)) << menuName << " has no " << id;
    }
    // Each zoom id begins with the whole percentage the handler reads from it.
    auto zoom = find("Zoom");
    ASSERT_TRUE(zoom);
    EXPECT_TRUE(zoom->findItemByName("FitToWindow"));
    int percentages = 0;
    for (const auto& item : zoom->getItems()) {
        const std::string& id = item->getName();
        if (id.empty() || id == "FitToWindow")
            continue;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(id[0]))) << id;
        ++percentages;
    }
    EXPECT_GE(percentages, 4);
    EXPECT_TRUE(zoom->findItemByName("100"));
}

// The main window as the main screen assembles it, drawn and saved for a person to judge.
void saveMainWindow(const char* theme, float ddpi, const std::string& picture)
{
    EngineFixture fixture(resourcesDir(), ddpi);
    const std::string bin = std::getenv("T3D_BINARY_DIR") ? std::getenv("T3D_BINARY_DIR") : ".";
    engine().setBaseFontDir(bin + "/resources/fonts");
    engine().changeLanguageAndFont("en", false);
    Loaded l;
    ASSERT_TRUE(load(l, theme));
    auto screen = std::make_shared<Screen>();
    screen->setWindowWidth(1280, Unit::Px);
    screen->setWindowHeight(800, Unit::Px);
    screen->setWindowMenu(menu(l, "mainMenu"));
    auto full = l.widgets["fullScreen"];
    ASSERT_TRUE(full);
    screen->addChild(full);
    // As the main screen starts: design mode and the select tool.
    l.widgets.findWidget<SelectionList>("panelsToolbar")->selectItem("designButton", false);
    l.widgets.findWidget<SelectionList>("selectTab")->selectItem("selectButton", false);
    // Two scene tabs, the new-tab button after them, as the tab bar keeps it.
    auto* tabs = l.widgets.findWidget<SelectionList>("objectTabBar");
    ASSERT_TRUE(tabs);
    tabs->addItem("0", "Untitled", false, nullptr);
    tabs->addItem("1", "Bracket", false, nullptr);
    tabs->addChild(tabs->findWidgetByName("newTabButton"));
    tabs->selectItem("0", false);
    screen->open();
    engine().addScreen(screen);
    screen->show();
    pushFocusGained(*screen);
    runFor(fixture, 200);
    const std::string dir = outputDir("sui_designscreen");
    ASSERT_TRUE(screenshot(*screen, dir + "/" + picture));
    engine().removeScreen(screen);
}

TEST(sui_designscreen, mainWindowIsSavedInBothThemesAndAtDoubleDensity)
{
    saveMainWindow("light", 1.0f, "main_light.png");
    saveMainWindow("dark", 1.0f, "main_dark.png");
    saveMainWindow("light", 2.0f, "main_light@2x.png");
}

}  // namespace
