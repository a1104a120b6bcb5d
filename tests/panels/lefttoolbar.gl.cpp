// The left tool bar in the real main window, driven with clicks: the tool list chooses the scene's
// tool and the edit box's handles and shows the tool's hint; the shapes palette adds the ten
// primitives and shape files of the resource folder "shapes"; the boolean palette previews the
// operands' colours and combines them; the text button's dialog adds 3D text. The bar with its
// shapes palette open is saved as test-output/panels/left_toolbar.png.
#include <gtest/gtest.h>

#include <fstream>

#include "core/ResourceLocator.h"
#include "panels/LeftToolbar.h"
#include "panels/PopOutIcon.h"
#include "panels/TextEditDialog.h"
#include "sui/BackStack.h"
#include "sui/SelectionList.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/support/TempDir.h"

namespace {

class panels_lefttoolbar : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar = w.widget<LeftToolbar>("leftToolbar");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->toolList, nullptr);
    }
    sui::Widget& tool(const char* name) { return *bar->toolList->findWidgetByName(name); }
    sui::Widget& shape(const char* name) { return *w.child("flexiShapesPopOutWidget", name); }
    sui::Widget& operation(const char* name) { return *w.child("booleanPopOutWidget", name); }
    std::string selectedTool() const { return bar->toolList->getSelectItemName(); }
    size_t modelCount() const
    {
        size_t n = 0;
        for (const SR3DsceneModel& m : w.scene().models.models)
            n += m.isShown() ? 1 : 0;
        return n;
    }
    void openShapes()
    {
        w.click(*w.widget("flexiShapesButton"));
        ASSERT_TRUE(bar->shapesIcon->popOutShown());
    }

    panelstest::MainWindow w;
    LeftToolbar* bar { nullptr };
};

TEST_F(panels_lefttoolbar, toolButtonsChooseToolHandlesAndHints)
{
    struct Case {
        const char* button;
        int tool;
        int handles;  // -1: unchanged
        const char* hint;
    };
    const Case cases[] = {
        { "mirrorButton", SRscene::TOOL_MIRROR, editBox3D::MIRROR, "mirror" },
        { "knifeButton", SRscene::TOOL_KNIFE, editBox3D::OUTLINE, "knife" },
        { "stretchButton", SRscene::TOOL_STRETCH, editBox3D::OUTLINE, "stretch" },
        { "sculptButton", SRscene::TOOL_SCULPT, -1, "sculpt" },
        { "selectButton", SRscene::TOOL_SELECT, editBox3D::SELECT, nullptr },
    };
    for (const Case& c : cases) {
        w.screen->hints.clear();
        w.scene().editBox.tool = editBox3D::HIDDEN;
        w.click(tool(c.button));
        EXPECT_EQ(w.scene().tool, c.tool) << c.button;
        EXPECT_EQ(selectedTool(), c.button);
        EXPECT_EQ(w.scene().editBox.tool, c.handles < 0 ? int(editBox3D::HIDDEN) : c.handles) << c.button;
        if (c.hint)
            EXPECT_EQ(w.screen->hints, std::vector<std::string> { c.hint });
        else
            EXPECT_TRUE(w.screen->hints.empty());
    }
}

TEST_F(panels_lefttoolbar, alignButtonFollowsTheSelection)
{
    sui::Widget& align = tool("alignButton");
    EXPECT_FALSE(align.touchEnabled);
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    ASSERT_TRUE(w.scene().addPrimitive("sphereButton"));
    w.scene().selectAll(true);
    w.scene().editBoxSelectSelection(true);
    EXPECT_TRUE(align.touchEnabled);
    w.click(align);
    EXPECT_EQ(w.scene().tool, SRscene::TOOL_ALIGN);
    EXPECT_EQ(w.scene().editBox.tool, editBox3D::ALIGN);
    EXPECT_EQ(w.scene().editBox.selectedCount, 2u);
    EXPECT_EQ(selectedTool(), "alignButton");
    // A finished tool brings the bar back to its select button.
    w.scene().setTool(SRscene::TOOL_SELECT, true);
    EXPECT_EQ(selectedTool(), "selectButton");
    EXPECT_EQ(w.scene().editBox.tool, editBox3D::SELECT);
}

TEST_F(panels_lefttoolbar, shapesPaletteAddsEachPrimitive)
{
    const char* shapes[] = { "cubeButton", "sphereButton", "cylinderButton", "coneButton", "pyramidButton",
                             "domeButton", "tconeButton", "torusButton", "tubeButton", "wedgeButton" };
    size_t expected = 0;
    for (const char* name : shapes) {
        openShapes();
        // An open palette clears the tool list and sets the select tool without a hint.
        EXPECT_EQ(selectedTool(), "");
        w.click(shape(name));
        ++expected;
        EXPECT_EQ(modelCount(), expected) << name;
        EXPECT_FALSE(bar->shapesIcon->popOutShown()) << name;
        // Only the new shape is selected.
        int text = -1;
        EXPECT_EQ(w.scene().models.getSelectionInfo(text), 1u) << name;
        // The release that closed the palette brought the select button back.
        EXPECT_EQ(selectedTool(), "selectButton") << name;
    }
    EXPECT_EQ(size_t(w.scene().undoHistory.cursor), expected);
}

TEST_F(panels_lefttoolbar, domeIsTheHalfSphereAndSphereStandsOnTheBed)
{
    openShapes();
    w.click(shape("domeButton"));
    openShapes();
    w.click(shape("sphereButton"));
    ASSERT_EQ(modelCount(), 2u);
    const bbox3d dome = w.scene().models.models[0].box;
    const bbox3d sphere = w.scene().models.models[1].box;
    EXPECT_NEAR(dome.max.y - dome.min.y, 10.0f, 0.05f);
    EXPECT_NEAR(dome.max.x - dome.min.x, 20.0f, 0.05f);
    EXPECT_NEAR(sphere.max.y - sphere.min.y, 20.0f, 0.05f);
}

TEST_F(panels_lefttoolbar, shapeFileButtonsImportFromTheShapesFolder)
{
    t3dtest::TempDir shapes;
    {
        std::ofstream obj(shapes.path() + "/star.obj");
        obj << "v 0 0 0\nv 10 0 0\nv 0 10 0\nv 0 0 10\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";
    }
    resources::setResourceLookup([&](const std::string& rel) {
        return rel == "shapes" ? shapes.path() : resources::combinePath(sui::testkit::resourcesDir(), rel);
    });
    // Extra buttons of the palette: a shape file's word, and a name that is no button.
    auto* palette = w.widget<sui::Container>("flexiShapesPopOutWidget");
    for (const char* name : { "starButton", "starIcon" }) {
        auto extra = palette->findWidgetByName("cubeButton")->clone();
        extra->name = name;
        palette->addChild(extra);
    }
    openShapes();
    w.click(shape("starIcon"));
    EXPECT_EQ(modelCount(), 0u);
    if (!bar->shapesIcon->popOutShown())
        openShapes();
    w.click(shape("starButton"));
    resources::setResourceLookup(nullptr);
    ASSERT_EQ(modelCount(), 1u);
    const bbox3d box = w.scene().models.models[0].box;
    EXPECT_NEAR(box.max.y - box.min.y, 10.0f, 0.01f);
}

TEST_F(panels_lefttoolbar, booleanPalettePreviewsAndCombines)
{
    SRscene& s = w.scene();
    ASSERT_TRUE(s.addPrimitive("cubeButton"));
    ASSERT_TRUE(s.addPrimitive("sphereButton"));
    s.models.models[0].material.ambient = 0xff112233;
    s.models.models[1].material.ambient = 0xff445566;
    s.selectAll(true);
    s.editBoxSelectSelection(true);
    w.screen->hints.clear();
    w.press(*w.widget("booleanButton"));
    w.release(*w.widget("booleanButton"));
    // The icon's press chose the boolean tool with its hint, then its opening palette tool 0.
    EXPECT_EQ(w.screen->hints, std::vector<std::string> { "boolean" });
    EXPECT_EQ(s.tool, SRscene::TOOL_SELECT);
    ASSERT_TRUE(bar->booleanIcon->popOutShown());

    w.moveTo(operation("boolB"));
    EXPECT_EQ(s.models.models[0].material.ambient, LeftToolbar::kBooleanPreviewColour);
    EXPECT_EQ(s.models.models[1].material.ambient, s.createColour);
    EXPECT_TRUE(w.screen->canvasWidget->booleanPreviewShown);
    w.moveTo(operation("intersection"));
    EXPECT_EQ(s.models.models[1].material.ambient, LeftToolbar::kBooleanPreviewColour);
    // Back over the 3D view the colours return.
    sui::testkit::pushMotion(*w.screen, panelstest::midX(*w.screen->canvasWidget), panelstest::midY(*w.screen->canvasWidget) + 40);
    w.frames(3);
    EXPECT_EQ(s.models.models[0].material.ambient, 0xff112233u);
    EXPECT_EQ(s.models.models[1].material.ambient, 0xff445566u);

    if (!bar->booleanIcon->popOutShown())
        w.click(*w.widget("booleanButton"));
    ASSERT_TRUE(bar->booleanIcon->popOutShown());
    w.click(operation("union"));
    EXPECT_FALSE(bar->booleanIcon->popOutShown());
    EXPECT_FALSE(w.screen->canvasWidget->booleanPreviewShown);
    EXPECT_EQ(modelCount(), 1u);
    // The release that closed the palette brings back the select tool and its handles.
    EXPECT_EQ(s.editBox.tool, editBox3D::SELECT);
    EXPECT_EQ(selectedTool(), "selectButton");
}

// The boolean tool's hint card goes once an operation of its palette has been chosen: the
// operation ends the tool, whether it combined the shapes or not.
TEST(panels_lefttoolbar_boolean, choosingAnOperationTakesTheToolsHintAway)
{
    for (const char* op : { "union", "boolA", "boolB", "intersection" }) {
        SCOPED_TRACE(op);
        panelstest::MainWindow w;
        auto* bar = w.widget<LeftToolbar>("leftToolbar");
        ASSERT_NE(bar, nullptr);
        SRscene& s = w.scene();
        ASSERT_TRUE(s.addPrimitive("cubeButton"));
        ASSERT_TRUE(s.addPrimitive("cylinderButton"));
        s.selectAll(true);
        s.editBoxSelectSelection(true);
        w.click(*w.widget("booleanButton"));
        ASSERT_TRUE(bar->booleanIcon->popOutShown());
        ASSERT_TRUE(w.screen->hintShown) << "the palette opens with its hint";
        w.click(*w.child("booleanPopOutWidget", op));
        EXPECT_FALSE(bar->booleanIcon->popOutShown());
        EXPECT_FALSE(w.screen->hintShown);
    }
}

TEST_F(panels_lefttoolbar, textToolAddsTextAndIgnoresEmptyText)
{
    w.click(tool("textToolButton"));
    ASSERT_NE(bar->textDialog, nullptr);
    EXPECT_NE(w.screen->modalLayer, nullptr);
    EXPECT_EQ(w.scene().tool, SRscene::TOOL_SELECT);
    // The release did not select the text button itself.
    EXPECT_EQ(selectedTool(), "selectButton");
    auto* body = static_cast<sui::Container*>(bar->textDialog->findWidgetByName("body").get());
    auto* buttons = static_cast<sui::Container*>(body->findWidgetByName("buttons").get());
    sui::Widget& ok = *buttons->findWidgetByName("okButton");
    w.click(ok);
    EXPECT_EQ(modelCount(), 0u);

    w.click(tool("textToolButton"));
    sui::testkit::pushText(*w.screen, "Hi");
    w.frames(2);
    w.click(ok);
    ASSERT_EQ(modelCount(), 1u);
    EXPECT_EQ(w.scene().models.models[0].modelType, SR3DsceneModel::TYPE_TEXT);
    EXPECT_EQ(w.scene().models.models[0].text.text, "Hi");
}

TEST_F(panels_lefttoolbar, screenshotWithShapesPaletteOpen)
{
    ASSERT_TRUE(w.scene().addPrimitive("torusButton"));
    openShapes();
    w.moveTo(shape("sphereButton"));
    EXPECT_TRUE(w.save("panels", "left_toolbar.png"));
}

}  // namespace
