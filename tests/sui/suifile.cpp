/*
 * Loads JSON widget descriptions through SuiFile and checks what comes out: the widgets by id in
 * the caller's map, the constants in the file's own module, and the included modules in the cache.
 * The fixture moves the process into the test data folder first, so the tests name their files by
 * relative path. Later tests cover bad input and putting another theme's styles on widgets that
 * already exist.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/SuiFile.h"
#include "tests/support/TestEnvironment.h"

using namespace sui;

namespace {

class sui_suifile : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::registerClass<Widget>("Widget");
        Engine::registerClass<Container>("Container");
        // Saved before the change below: the working folder belongs to the whole process, so later
        // tests would otherwise inherit this one.
        previous = std::filesystem::current_path();
        // Without an engine, files resolve against the working folder.
        std::filesystem::current_path(t3dtest::fixture("sui"));
    }
    // Runs even when an ASSERT ends the test body early, so the folder is put back after a failure
    // too.
    void TearDown() override { std::filesystem::current_path(previous); }

    std::filesystem::path previous;
};

TEST_F(sui_suifile, sui_suifile_workedExample)
{
    // Relative to the folder SetUp chose, so this goes one level deeper; the include path checked
    // below is found from here.
    std::filesystem::current_path("worked");
    SuiFile file("screen.json");
    SuiModuleCache cache;
    WidgetsMap map;
    ASSERT_TRUE(file.load(cache, &map));
    ASSERT_EQ(cache.count("ui/Custom_Widgets/common.json"), 1u);  // the trimmed include string
    EXPECT_EQ(file.themeName, "dark");
    EXPECT_EQ(file.module.constants["accent"], "#2080FF");  // the file's own value wins
    EXPECT_EQ(file.module.constants["shared"], "#102030");
    EXPECT_EQ(file.module.themeConstants["panel"], "#262A31");
    for (const char* id : { "toolButton", "toolbar", "undo", "-", "logo" })
        EXPECT_NE(map.findWidget<Widget>(id), nullptr) << id;

    auto* toolbar = map.findWidget<Container>("toolbar");
    ASSERT_EQ(toolbar->children.size(), 2u);
    EXPECT_EQ(toolbar->layout, Horizontal);
    // These are the bytes of the "panel" constant #262A31; six digits give an opaque colour.
    EXPECT_EQ(toolbar->backgroundColor, (CIwColour { 0x26, 0x2A, 0x31, 255 }));
    auto* undo = map.findWidget<Container>("undo");
    EXPECT_EQ(toolbar->children[0].get(), undo);
    EXPECT_EQ(undo->parent, toolbar);
    EXPECT_FLOAT_EQ(undo->width, 32.0f);
    // The template's part took the instance's prefixed override and the accent colour.
    ASSERT_EQ(undo->children.size(), 1u);
    EXPECT_FLOAT_EQ(undo->children[0]->width, 20.0f);
    EXPECT_EQ(undo->children[0]->backgroundColor, (CIwColour { 0x20, 0x80, 0xFF, 255 }));
    // The template keeps its own 24 while the part inside "undo" has 20, so an instance's override
    // must not write through to the template.
    EXPECT_FLOAT_EQ(map.findWidget<Container>("toolButton")->children[0]->width, 24.0f);
    // The "#logo" child is the included module's widget itself.
    EXPECT_EQ(toolbar->children[1], cache["ui/Custom_Widgets/common.json"].widgets["logo"]);
}

TEST_F(sui_suifile, sui_suifile_generatedIdsSkipTakenNames)
{
    SuiFile file("anonymous.json");
    SuiModuleCache cache;
    WidgetsMap map;
    auto mine = std::make_shared<Widget>();
    // Takes an id the loader would generate itself, so its numbering has to go 1, 3, 4.
    map["widget2"] = mine;
    map["twice"] = mine;
    ASSERT_TRUE(file.load(cache, &map));
    for (const char* id : { "widget1", "widget3", "widget4" })
        EXPECT_NE(map.findWidget<Widget>(id), nullptr) << id;
    EXPECT_EQ(map["widget2"], mine);
    EXPECT_EQ(map["twice"], mine);                       // the map keeps its own entry
    EXPECT_FLOAT_EQ(file.module.widgets["twice"]->width, 2.0f);  // the module keeps the later one
}

TEST_F(sui_suifile, sui_suifile_failures)
{
    SuiModuleCache cache;
    for (const char* name : { "missing.json", "array_root.json", "broken.json" }) {
        SuiFile file(name);
        WidgetsMap map;
        EXPECT_FALSE(file.load(cache, &map)) << name;
        // A failed load must leave nothing behind in the caller's map.
        EXPECT_TRUE(map.empty()) << name;
    }
}

TEST_F(sui_suifile, sui_suifile_includeCycleEndsAndLoadsTheRest)
{
    SuiFile file("self_include.json");
    SuiModuleCache cache;
    WidgetsMap map;
    // A refused include is not fatal to the file that names it.
    EXPECT_TRUE(file.load(cache, &map));
    EXPECT_NE(map.findWidget<Widget>("a"), nullptr);
    EXPECT_NE(map.findWidget<Widget>("b"), nullptr);
    EXPECT_EQ(cache.count("self_include.json"), 0u);  // the cyclic include failed and was not cached
}

TEST_F(sui_suifile, sui_suifile_mistypedValuesCountAsAbsent)
{
    SuiFile file("mistyped.json");
    SuiModuleCache cache;
    WidgetsMap map;
    ASSERT_TRUE(file.load(cache, &map));
    auto* box = map.findWidget<Container>("box");
    ASSERT_NE(box, nullptr);
    // Wrongly typed values do not fail the load; the properties read as if never given.
    EXPECT_FLOAT_EQ(box->width, 0.0f);
    EXPECT_EQ(box->layout, Vertical);
    EXPECT_EQ(box->backgroundColor.a, 0);
    ASSERT_EQ(box->children.size(), 1u);
    EXPECT_TRUE(box->children[0]->name.empty());
    EXPECT_TRUE(file.module.constants.empty());
}

TEST_F(sui_suifile, sui_suifile_themeChoiceAndRestyling)
{
    SuiFile live("restyle.json");
    live.themeName = "light";
    SuiModuleCache cache;
    WidgetsMap map;
    ASSERT_TRUE(live.load(cache, &map));
    auto* panel = map.findWidget<Container>("panel");
    EXPECT_EQ(panel->backgroundColor.r, 0xFF);

    SuiFile missingTheme("restyle.json");
    missingTheme.themeName = "sepia";
    SuiModuleCache otherCache;
    // The map is optional, and an unknown theme is no error: it just yields no theme constants.
    ASSERT_TRUE(missingTheme.load(otherCache, nullptr));
    EXPECT_TRUE(missingTheme.module.themeConstants.empty());

    SuiFile source("restyle.json");
    source.themeName = "dark";
    // Reads the styles without load, so no second set of widgets is built.
    source.loadSourceTable();
    ASSERT_EQ(source.sourceTable.size(), 2u);
    // Changes the existing widgets in place: panel's red goes from 0xFF to 0x26. Only panel is
    // passed, yet swatch is restyled too.
    source.copyStlyesToTree(panel);
    EXPECT_EQ(panel->backgroundColor.r, 0x26);
    EXPECT_EQ(map.findWidget<Widget>("swatch")->backgroundColor.r, 0x26);
}

}  // namespace
