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
#include "sui/TextLabel.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/sui/ApplicationClasses.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;
using namespace sui::testkit;

namespace {

// Taken relative to the resource directory. The raw JSON reader joins it to the root itself, while
// SuiFile is given the same string, so both kinds of test speak of one file.
const char* const kMainFile = "ui//design_screen.json";

// A file that can't be opened gives an empty string rather than an error. The JSON reader then
// records nothing from it, and the licence test notices by not finding its heading.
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
    // The whole tree of files is read here, so the object doesn't change afterwards and look-ups
    // don't depend on the order in which they are made.
    explicit DeclaredClasses(const std::string& root, const std::string& rel) { readFile(root, rel); }

    // An empty answer means either that the id was not found or that its widget has no class that
    // could be resolved. A failed comparison against "" can therefore point to either cause.
    std::string of(const std::string& id) const
    {
        auto it = byId.find(id);
        return it == byId.end() ? "" : it->second;
    }

    // Classes of the children of a widget by child name, in declaration order.
    std::map<std::string, std::string> childrenOf(const std::string& id) const
    {
        // The result is a copy, empty when the id has no named children. A caller has to keep that
        // copy in a variable before comparing an iterator with end(), since both must belong to
        // the same map.
        auto it = children.find(id);
        return it == children.end() ? std::map<std::string, std::string> {} : it->second;
    }

private:
    // Reads depth first: the included files, then this file's templates, then its widgets.
    // classOf() resolves a template through what has been recorded so far, so this order is what
    // lets a widget find its template. Include paths start from the root, not from the folder of
    // the including file.
    void readFile(const std::string& root, const std::string& rel)
    {
        rapidjson::Document doc;
        doc.Parse(slurp(root + "/" + rel).c_str());
        // Missing, empty or malformed JSON doesn't parse to an object and is passed over without a
        // message. It shows up later as an empty class for the ids the file should have declared.
        if (!doc.IsObject())
            return;
        if (doc.HasMember("include"))
            for (const auto& inc : doc["include"].GetArray())
                readFile(root, inc.GetString());
        // Templates come first because a widget's class may have to be taken from one. With the
        // two swapped, a widget that names a template of its own file would be recorded with an
        // empty class.
        for (const char* section : { "templates", "widgets" })
            if (doc.HasMember(section))
                for (const auto& w : doc[section].GetArray())
                    walk(w, "");
    }

    std::string classOf(const rapidjson::Value& w) const
    {
        // A widget's own class wins even when it names a template too.
        if (w.HasMember("class"))
            return w["class"].GetString();
        // The template's entry already holds its resolved class, so one look-up is enough for a
        // chain. If A has class "Image", B names A and C names B, then B is recorded as "Image"
        // and C gets "Image" from B. A template not yet recorded gives "".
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
        // A widget without an id passes its owner's id on to its children. For a toolbar with an
        // id that holds a nameless, id-less row with a button named "bold", the button is
        // therefore recorded directly under the toolbar.
        std::string self = owner;
        if (w.HasMember("id")) {
            self = w["id"].GetString();
            // A repeated id replaces the earlier class, whereas a repeated child name under one
            // owner keeps its first class, because emplace doesn't overwrite.
            byId[self] = cls;
        }
        // Uses the owner and not self: a widget with both an id and a name is listed under its
        // parent's id, while its own children go under its own id. At the top level there is no
        // owner, so a name there is not recorded.
        if (w.HasMember("name") && !owner.empty())
            children[owner].emplace(w["name"].GetString(), cls);
        if (w.HasMember("children"))
            for (const auto& c : w["children"].GetArray())
                walk(c, self);
    }

    // Id to resolved class, filled during the walk and also read during it to resolve templates.
    std::map<std::string, std::string> byId;
    // Owner's id to its named children, each with its resolved class.
    std::map<std::string, std::map<std::string, std::string>> children;
};

// Names the application looks up in the main file's widget map, with the class it expects.
const std::pair<const char*, const char*> kLookups[] = {
    // main screen
    { "fullScreen", "Container" }, { "mainScreen", "Container" }, { "leftMainScreen", "Container" },
    { "GCODEpreviewWidget", "GCODEModelsWidget" }, { "topToolbar", "TopToolbar" }, { "objectTabBar", "ObjectTabBar" },
    { "libraryExplorer", "LibraryExplorer" }, { "canvas", "SR3Dcanvas" },
    { "printBedLayoutPanelPagesContainer", "Container" }, { "printBedLayoutPanel", "PrintBedLayoutPanel" },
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
    { "printBedButton", "PrintBedButton" }, { "printBedCloseIcon", "Overlay" },
    // dialog windows
    { "SWindow", "SWindow" }, { "SWindowCaptionBar", "Container" }, { "eulaDialog", "Container" }, { "eulaHeader", "Container" },
    { "eula", "TextLabel" },
};

// Children found by name (one level down) under a looked-up widget, with the class expected.
struct ChildLookup {
    // An id, not a name. "dimensions" appears both as a child of "standardMode" and as a parent
    // further on, so that widget needs the word as its name and as its id.
    const char* parent;
    const char* child;
    // Compared as text with the class written in the JSON, so a derived class doesn't satisfy an
    // entry that names its base.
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
    { "objectTabBarContainer", "newTabButton", "Image" },
    { "multiPrintPanel", "printSettingsContainer", "Container" }, { "printerInfoList", "printersContainer", "DrawerChestWidget" },
    { "printBedLayoutPanel", "printBeds", "Container" }, { "printBedButton", "pictureFrame", "Container" },
    { "printBedButton", "printTimeText", "TextLabel" }, { "printBedButton", "printerID", "TextLabel" },
    { "printBedButton", "errorIcon", "Widget" }, { "GCODEpreviewWidget", "GCODEpreviewControls", "AnimatedGCODEPreviewControls" },
    { "printerInfoWidget", "printerInfoBody", "Container" }, { "printerInfoWidget", "header", "PanelBar" },
    { "SWindowCaptionBar", "caption", "TextLabel" }, { "SWindowCaptionBar", "closeButton", "Image" },
    { "eulaDialog", "buttons", "Container" },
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
        // Fatal, because the next line dereferences the iterator. The first missing child
        // therefore ends the test, while a wrong class is reported and the loop goes on.
        ASSERT_NE(it, children.end()) << c.parent << " has no child " << c.child;
        EXPECT_EQ(it->second, c.cls) << c.parent << "/" << c.child;
    }
    // A tool button is checked twice: by its id for the class, and by its name among the children
    // of "selectTab". Dropping either word from the JSON fails one of the two.
    auto tools = declared.childrenOf("selectTab");
    for (const char* t : kToolButtons) {
        EXPECT_EQ(declared.of(t), "Image") << t;
        EXPECT_TRUE(tools.count(t)) << t;
    }
}


// Loads the main file the way the main screen does, with the application's classes stood in by
// their toolkit bases.
struct Loaded {
    // Passed by reference into the load, which fills the widget map, while the menus end up in the
    // file's module. The tests create the engine fixture before this object, so the engine is
    // there for the load and outlasts the widgets.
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

// Gives null both for an unknown id and for an entry that is not a PopupMenu, so one assertion on
// the result covers both cases.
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
        // An id may be in the map with a null widget, so finding the key is not enough.
        auto it = l.widgets.find(name);
        EXPECT_TRUE(it != l.widgets.end() && it->second) << name << " is not in the loaded map";
    }
    EXPECT_TRUE(l.widgets.findWidget<SelectionList>("panelsToolbar"));
    EXPECT_TRUE(l.widgets.findWidget<MoreButton>("moreToolsButton"));
    EXPECT_TRUE(l.widgets.findWidget<MultiStateButton>("pipOptOutCheckBox"));
    // The handlers walk these by name, one level at a time.
    auto* boolErr = l.widgets.findWidget<Container>("booleanError");
    // Every step down to the button's container is asserted because the next one dereferences it.
    // A failure then names the level that is missing instead of crashing the test.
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

    // The ids are checked menu by menu, not in one pool, since a word can occur in several:
    // "Duplicate" is needed in both "Edit" and "Object". Names that are not top menus, such as
    // "Flip", are found as submenus.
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
    // Goes through the five top menus in order and looks one level below them. For "Flip", the
    // menus "File", "Edit" and "View" have no such submenu, and "Object" supplies it. Deeper menus
    // are not reached. The cast rejects a plain item with the same id, and a name found nowhere
    // gives null, which the assertion in the loop reports with the menu's name.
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
        // Items without a name are passed over, which also makes reading id[0] below valid.
        const std::string& id = item->getName();
        if (id.empty() || id == "FitToWindow")
            continue;
        // The cast matters: isdigit is undefined for negative values, which a plain char can hold
        // for bytes outside ASCII.
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(id[0]))) << id;
        ++percentages;
    }
    // Keeps the loop from passing on a menu with no zoom steps, where its check would never have
    // run.
    EXPECT_GE(percentages, 4);
    EXPECT_TRUE(zoom->findItemByName("100"));
}

// The main window as the main screen assembles it, drawn and saved for a person to judge.
class MainWindow {
public:
    MainWindow(const char* theme, float ddpi) : fixture(resourcesDir(), ddpi), theme(theme), suffix(ddpi > 1.0f ? "@2x" : "")
    {
        // Without the variable the fonts are looked for under the current directory. Font folder
        // and language are set before the load, so the widgets are made with both in place.
        const char* bin = std::getenv("T3D_BINARY_DIR");
        engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
        engine().changeLanguageAndFont("en", false);
        loaded = load(l, theme);
        // A constructor can't use gtest's fatal assertions, which need a function returning void.
        // The failure is kept in the flag instead and reported by save() or by the test itself;
        // the screen stays null.
        if (!loaded)
            return;
        screen = std::make_shared<Screen>();
        screen->setWindowWidth(1024, Unit::Pt);
        screen->setWindowHeight(720, Unit::Pt);
        screen->setWindowMenu(menu(l, "mainMenu"));
        // The screen shares the widget with the map, so later changes made through the map or
        // container() show in the window.
        screen->addChild(l.widgets["fullScreen"]);
        // As the main screen starts: design mode and the select tool, two scene tabs; the new-tab
        // button sits after the row.
        l.widgets.findWidget<SelectionList>("panelsToolbar")->selectItem("designButton", false);
        l.widgets.findWidget<SelectionList>("selectTab")->selectItem("selectButton", false);
        auto* tabs = l.widgets.findWidget<SelectionList>("objectTabBar");
        tabs->addItem("0", "Untitled", false, nullptr);
        tabs->addItem("1", "Bracket", false, nullptr);
        tabs->selectItem("0", false);
    }
    ~MainWindow()
    {
        // The screen is null after a failed load and may never have been opened, as in the licence
        // test. This runs before the members are destroyed, so the fixture's engine is still
        // there.
        if (screen && screen->getWindow())
            engine().removeScreen(screen);
    }

    Container* container(const char* name) { return l.widgets.findWidget<Container>(name); }
    // Accepts null and returns null for it, as dynamic_cast does, so calls can be nested without a
    // check at each level.
    std::shared_ptr<Widget> part(Widget* parent, const char* name)
    {
        auto* c = dynamic_cast<Container*>(parent);
        return c ? c->findWidgetByName(name) : nullptr;
    }
    void setLabel(Widget* parent, const char* name, const char* text)
    {
        // A missing part, or one that is not a TextLabel, is left alone without a failure. A
        // renamed label therefore shows up only as unchanged text in the saved picture.
        if (auto* label = dynamic_cast<TextLabel*>(part(parent, name).get()))
            label->setText(text);
    }

    // Print mode as the print panels set it up: the bed list with three beds under the view, the
    // print panel with two printer cards in place of the library.
    void enterPrintMode()
    {
        l.widgets.findWidget<SelectionList>("panelsToolbar")->selectItem("printButton", false);
        // These ids are also listed in kLookups, so one that disappears from the file is named by
        // the load test.
        for (const char* hidden : { "leftToolbar", "dynamicToolbar", "libraryExplorer", "expandLibraryExplorerButton", "mouseControlsHelpMenu" })
            l.widgets[hidden]->visibility = sui::Collapsed;
        part(l.widgets["topToolbar"].get(), "iconBtns")->visibility = sui::Hidden;
        // A clone goes into the window and the map's widget stays as the pattern. The bed list
        // must be looked up inside the clone, because changes to the map's widget would not be
        // drawn.
        auto bedPanel = l.widgets["printBedLayoutPanel"]->clone();
        container("printBedLayoutPanelPagesContainer")->addChild(bedPanel);
        auto beds = std::dynamic_pointer_cast<Container>(part(part(bedPanel.get(), "printBeds").get(), "bedSelectionList"));
        const char* times[] = { "1 h 12 min", "38 min", "2 h 5 min" };
        // The bound must match the number of entries in times. Names count from 0 and labels from
        // 1: the first tile is named "bed0", reads "Bed 1" and shows "1 h 12 min".
        for (int i = 0; i < 3; ++i) {
            auto tile = l.widgets["printBedButton"]->clone();
            tile->name = "bed" + std::to_string(i);
            setLabel(tile.get(), "printerID", ("Bed " + std::to_string(i + 1)).c_str());
            setLabel(tile.get(), "printTimeText", times[i]);
            beds->addChild(tile);
        }
        auto panel = l.widgets["multiPrintPanel"];
        // The raw pointer outlives the temporary shared_ptr it comes from. It stays valid because
        // the panel's tree still owns the widget.
        auto* estimates = part(part(panel.get(), "printSettingsContainer").get(), "printEstimatesContainer").get();
        setLabel(estimates, "requiredPrintTimeText", "Print time: 1 h 12 min");
        setLabel(estimates, "filamentRequiredText", "Filament: 6.4 m (19 g)");
        panel->visibility = sui::Visible;
        container("mainScreen")->addChild(panel);
        auto* printers = dynamic_cast<Container*>(part(l.widgets["printerInfoList"].get(), "printersContainer").get());
        const char* names[][2] = { { "Workshop printer", "Ready" }, { "Studio printer", "Printing, 24 min left" } };
        for (const auto& n : names) {
            auto card = l.widgets["printerInfoWidget"]->clone();
            card->name = n[0];
            auto* header = part(card.get(), "header").get();
            // The group holding the two texts is taken by position, not by name, so it must remain
            // the header's first child. The temperature label is looked up in the header itself.
            auto* titles = dynamic_cast<Container*>(header)->children.front().get();
            setLabel(titles, "printerNameText", n[0]);
            setLabel(titles, "printerStatusText", n[1]);
            // The literal is split because a hex escape takes in as many hex digits as follow, and
            // "C" is one. The two bytes are the degree sign in UTF-8.
            setLabel(header, "printerTemperatureText", "24 \xC2\xB0" "C");
            printers->addChild(card);
        }
    }

    // A message panel over the window, as the back stack shows one.
    void showMessage(const char* id)
    {
        // Call this before save(), which draws the window and takes the picture in one go.
        auto shade = std::make_shared<Container>();
        shade->widthUnit = Unit::Percent;
        shade->width = 1.0f;
        shade->heightUnit = Unit::Percent;
        shade->height = 1.0f;
        // Alpha 96 of 255 is about 38 % black: with ordinary blending a white pixel behind it
        // drops from 255 to 159.
        shade->backgroundColor = CIwColour { 0, 0, 0, 96 };
        shade->visibility = sui::Overlapping;
        auto message = l.widgets[id];
        message->visibility = sui::Visible;
        // As a child of the shade, the message is attached to the window together with it by the
        // single call below.
        dynamic_cast<Container*>(shade.get())->addChild(message);
        container("fullScreen")->addChild(shade);
    }

    // A failed assertion returns from this method, not from the test calling it, so the test still
    // goes on to the next theme. Changes to the widgets have to be made before the call.
    void save(const std::string& picture)
    {
        ASSERT_TRUE(loaded);
        screen->open();
        engine().addScreen(screen);
        screen->show();
        pushFocusGained(*screen);
        // The loop has to run between showing the screen and taking the picture, so that the
        // window is laid out and drawn by then.
        runFor(fixture, 200);
        ASSERT_TRUE(screenshot(*screen, outputDir("sui_designscreen") + "/" + picture + "_" + theme + suffix + ".png"));
    }

    // Declared first, so it is built before the widgets and the screen and destroyed after them.
    EngineFixture fixture;
    std::string theme;
    std::string suffix;
    Loaded l;
    bool loaded { false };
    std::shared_ptr<Screen> screen;
};

TEST(sui_designscreen, mainWindowIsSavedInBothThemesAndAtDoubleDensity)
{
    // Each window is destroyed at the end of its round, so two engine fixtures never exist at
    // once. With the dense one this makes three pictures: light, dark and light at double density.
    for (const char* theme : { "light", "dark" }) {
        MainWindow window(theme, 1.0f);
        window.save("main");
    }
    MainWindow dense("light", 2.0f);
    dense.save("main");
}

TEST(sui_designscreen, printModeIsSavedInBothThemes)
{
    for (const char* theme : { "light", "dark" }) {
        MainWindow window(theme, 1.0f);
        window.enterPrintMode();
        window.save("print");
    }
}

TEST(sui_designscreen, messagePanelOverTheWindowIsSaved)
{
    for (const char* theme : { "light", "dark" }) {
        MainWindow window(theme, 1.0f);
        window.showMessage("printTooBigError");
        window.save("message");
    }
}

// The licence agreement in its own window: the caption bar above the body, the text read from the
// resource file.
TEST(sui_designscreen, licenceWindowShowsTheAgreementText)
{
    for (const char* theme : { "light", "dark" }) {
        // Serves here as the engine and the loaded widgets; its own screen is never opened.
        MainWindow window(theme, 1.0f);
        ASSERT_TRUE(window.loaded);
        auto dialog = std::make_shared<Screen>();
        dialog->setWindowWidth(560, Unit::Pt);
        dialog->setWindowHeight(520, Unit::Pt);
        if (auto style = window.l.widgets["SWindow"])
            dialog->copyStyleFrom(style.get());
        // The caption bar is cloned, but the body below is the map's own widget: a clone would
        // have copies of its parts, and the text set through the map's "eula" would not reach
        // them.
        auto caption = window.l.widgets["SWindowCaptionBar"]->clone();
        window.setLabel(caption.get(), "caption", "Licence agreement");
        dialog->addChild(caption);
        auto body = window.l.widgets["eulaDialog"];
        dialog->addChild(body);
        const std::string text = slurp(resourcesDir() + "/eula/license");
        // Also catches a missing file, for which the text is empty.
        EXPECT_NE(text.find("LICENCE AGREEMENT"), std::string::npos);
        auto* eula = window.l.widgets.findWidget<TextLabel>("eula");
        ASSERT_TRUE(eula);
        eula->setText(text.c_str());
        dialog->open();
        engine().addScreen(dialog);
        dialog->show();
        pushFocusGained(*dialog);
        runFor(window.fixture, 200);
        ASSERT_TRUE(screenshot(*dialog, outputDir("sui_designscreen") + "/licence_" + theme + ".png"));
        // Removed by hand because the destructor of MainWindow takes away only its own screen.
        engine().removeScreen(dialog);
    }
}

}  // namespace
