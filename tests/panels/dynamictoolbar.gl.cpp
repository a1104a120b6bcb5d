// The dynamic tool bar in the real main window: which groups a selection, a tool and an edit mode
// show; dimensions typed in millimetres or inches with the proportional lock, a flat axis refused;
// Escape in a field; scale factors under the scale lock; the icon buttons, the edit-mode
// drop-down, grid snap and the sculpt brush. The bar for a selection is saved as
// test-output/panels/dynamic_toolbar_selection.png.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/NumberText.h"
#include "graphics/AlertSink.h"
#include "graphics/SDLwindow.h"
#include "panels/DynamicToolbar.h"
#include "scene/grid3d.h"
#include "shapes/SR3Dshapes.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/MoreButton.h"
#include "sui/MultiStateButton.h"
#include "sui/NumberField.h"
#include "sui/SelectionList.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/support/StlWriter.h"
#include "tests/support/TempDir.h"

namespace {

class panels_dynamictoolbar : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar = w.widget<DynamicToolbar>("dynamicToolbar");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->designScreen, nullptr);
    }
    SRscene& scene() { return w.scene(); }
    // A new selected cube of 20 on every side, and the bar refreshed as after the palette.
    void addCube()
    {
        ASSERT_TRUE(scene().addPrimitive("cubeButton"));
        bar->Update(true);
        w.frames(2);
    }
    sui::Container* fields(const char* panel, const char* container)
    {
        return static_cast<sui::Container*>(w.child(panel, container));
    }
    sui::TextField* field(const char* panel, const char* container, const char* name)
    {
        return dynamic_cast<sui::TextField*>(fields(panel, container)->findWidgetByName(name).get());
    }
    sui::TextField* dim(const char* name) { return field("standardMode", "dimensions", name); }
    // Clicks into a field, types the text over what it held and presses Return.
    void type(sui::TextField* f, const std::string& text)
    {
        ASSERT_NE(f, nullptr);
        w.click(*f);
        f->setText("");
        sui::testkit::pushText(*w.screen, text);
        w.frames(1);
        sui::testkit::pushKey(*w.screen, SDLK_RETURN);
        w.frames(2);
    }
    CIwFVec3 size() { return scene().editBox.getSelectionDimensions(scene().models); }
    // Sends keys to the field that has the keyboard focus: "<Tab>", "<Return>", "<End>",
    // "<Backspace>" and "<Escape>" are keys, "<All>" selects the field's text (as a click into it does), anything
    // else is typed.
    void keys(std::initializer_list<std::string> sequence)
    {
        for (const std::string& k : sequence) {
            if (k == "<All>") {
                auto* f = dynamic_cast<sui::TextField*>(sui::engine().getKeyboardFocus().get());
                ASSERT_NE(f, nullptr) << "a field has the focus";
                f->selectAll();
            } else if (k == "<Tab>" || k == "<Return>" || k == "<End>" || k == "<Backspace>" || k == "<Escape>") {
                const SDL_Keycode code = k == "<Tab>" ? SDLK_TAB : k == "<Return>" ? SDLK_RETURN : k == "<End>" ? SDLK_END
                    : k == "<Escape>" ? SDLK_ESCAPE : SDLK_BACKSPACE;
                sui::testkit::pushKey(*w.screen, code);
                sui::testkit::pushKey(*w.screen, code, 0, false);
            } else {
                sui::testkit::pushText(*w.screen, k);
            }
            w.frames(2);
        }
    }
    // The keyboard focus leaves the bar, as a click elsewhere takes it.
    void leaveField()
    {
        sui::engine().setKeyboardFocus(sui::NullWidgetPtr);
        w.frames(2);
    }
    // The messages shown since the last call.
    static std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        for (const gfx::AlertRecord& r : gfx::AlertSink::takeRecords())
            texts.push_back(r.message);
        return texts;
    }
    // The copies of a row of fields in the open "•••" pop-up.
    std::vector<sui::Container*> popupCopies(const char* name)
    {
        std::vector<sui::Container*> found;
        auto* more = w.widget<sui::MoreButton>("moreDynamicToolsButton");
        std::vector<sui::Container*> open;
        if (auto* popup = more ? dynamic_cast<sui::Container*>(more->popup.get()) : nullptr)
            open.push_back(popup);
        while (!open.empty()) {
            sui::Container* c = open.back();
            open.pop_back();
            for (const auto& child : c->children)
                if (auto* inner = dynamic_cast<sui::Container*>(child.get()))
                    (inner->name == name ? found : open).push_back(inner);
        }
        return found;
    }
    static bool sameMatrix(const CIwFMat& a, const CIwFMat& b)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (a.m[r][c] != b.m[r][c])
                    return false;
        return a.t == b.t;
    }
    bool shown(const char* id) { return w.widget(id) && w.widget(id)->visibility == sui::Visible; }

    panelstest::MainWindow w;
    DynamicToolbar* bar { nullptr };
};

TEST(panels_numtostring, fixedPointWithTwoPlaces)
{
    EXPECT_EQ(numToString(12.5f, 2), "12.50");
    EXPECT_EQ(numToString(0.0f, 2), "0.00");
    EXPECT_EQ(numToString(-0.004f, 2), "-0.00");
    EXPECT_EQ(numToString(1234567.0f, 2), "1234567.00");
    EXPECT_EQ(numToString(2.005f, 1), "2.0");
}

TEST_F(panels_dynamictoolbar, groupsFollowSelectionToolAndEditMode)
{
    EXPECT_EQ(bar->visibleTools, 0u) << "nothing selected at start";
    EXPECT_FALSE(shown("standardMode"));
    scene().tool = SRscene::TOOL_SCULPT;
    bar->Update(false);
    EXPECT_EQ(bar->visibleTools, unsigned(DynamicToolbar::SCULPT_WIDGETS));
    scene().tool = SRscene::TOOL_SELECT;
    addCube();
    EXPECT_EQ(bar->visibleTools, 0x286u);
    EXPECT_TRUE(shown("standardMode"));
    EXPECT_FALSE(shown("rotationMode"));
    ASSERT_TRUE(scene().addPrimitive("sphereButton"));
    scene().selectAll(true);
    bar->Update(false);
    EXPECT_EQ(bar->visibleTools, 0x286u) << "two models";
    scene().editMode = 3;
    bar->Update(false);
    EXPECT_EQ(bar->visibleTools, 0x28Au);
    EXPECT_EQ(std::string(bar->editModeDropDown->popupList->getSelectItemName()), "rotation");
    scene().editMode = 4;
    bar->Update(false);
    EXPECT_EQ(bar->visibleTools, 0x292u);
    EXPECT_EQ(field("scaleMode", "scales", "xValue")->getText(), "100.00");
    scene().tool = SRscene::TOOL_KNIFE;
    bar->Update(false);
    EXPECT_EQ(bar->visibleTools, 0u);

    // One selected text model adds the text controls.
    scene().tool = SRscene::TOOL_SELECT;
    scene().editMode = 1;
    scene().selectAll(false);
    scene().createText3D("Ab", 0, nullptr);
    bar->Update(false);
    EXPECT_EQ(bar->visibleTools, 0x287u);
    EXPECT_TRUE(shown("textWidgets"));
}

TEST_F(panels_dynamictoolbar, typedSizesInMillimetresAndInches)
{
    addCube();
    EXPECT_EQ(dim("xValue")->getText(), "20.00");
    type(dim("xValue"), "25.4");
    EXPECT_NEAR(size().x, 25.4f, 0.01f);
    EXPECT_NEAR(size().y, 20.0f, 0.01f) << "the lock is off: only x";
    EXPECT_TRUE(scene().undoHistory.canUndo());

    bar->setUnits("inch");
    bar->Update(false);
    EXPECT_EQ(dim("xValue")->getText(), "1.00");
    auto* unit = dynamic_cast<sui::TextLabel*>(fields("standardMode", "dimensions")->findWidgetByName("unit").get());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getText(), "in");
    type(dim("xValue"), "2");
    EXPECT_NEAR(size().x, 50.8f, 0.01f);
    EXPECT_EQ(dim("xValue")->getText(), "2.00");
}

TEST_F(panels_dynamictoolbar, smallZeroAndNegativeSizes)
{
    addCube();
    struct Case {
        const char* typed;
        float width;  // the size the field then shows
    };
    const Case cases[] = { { "0.5", 1.0f }, { "0", -1.0f }, { "-0.3", -1.0f } };
    for (const Case& c : cases) {
        type(dim("xValue"), "20");
        type(dim("xValue"), c.typed);
        // A negative size mirrors the selection: the box keeps a positive extent of 1.
        EXPECT_NEAR(size().x, std::fabs(c.width), 0.01f) << c.typed;
    }
}

TEST_F(panels_dynamictoolbar, dimensionLockScalesUniformly)
{
    addCube();
    ASSERT_NE(bar->dimLock, nullptr);
    w.click(*bar->dimLock);
    EXPECT_EQ(bar->dimLock->getState(), 1u);
    EXPECT_FALSE(dim("yValue")->touchEnabled);
    EXPECT_FALSE(dim("zValue")->touchEnabled);
    EXPECT_EQ(bar->dimLock->toolTip, "ttt_dimlock");
    type(dim("xValue"), "40");
    EXPECT_NEAR(size().x, 40.0f, 0.01f);
    EXPECT_NEAR(size().y, 40.0f, 0.01f);
    EXPECT_NEAR(size().z, 40.0f, 0.01f);
    w.click(*bar->dimLock);
    EXPECT_EQ(bar->dimLock->getState(), 0u);
    EXPECT_TRUE(dim("yValue")->touchEnabled);
    EXPECT_EQ(bar->dimLock->toolTip, "ttt_dimunlock");
    type(dim("yValue"), "10");
    EXPECT_NEAR(size().y, 10.0f, 0.01f);
    EXPECT_NEAR(size().x, 40.0f, 0.01f);
}

TEST_F(panels_dynamictoolbar, flatAxisRefusesATypedSize)
{
    // A single flat square: no extent in y.
    std::vector<CIwFVec3> verts = { { -5, 0, -5 }, { 5, 0, -5 }, { 5, 0, 5 }, { -5, 0, 5 } };
    std::vector<CIwFVec3> normals(4, CIwFVec3(0, 1, 0));
    std::vector<uint32_t> indices = { 0, 2, 1, 0, 3, 2 };
    SR3Dmesh flat = scene().createMeshFrom(verts, normals, indices, SR3DsceneModel());
    scene().addModel(flat);
    bar->Update(true);
    ASSERT_NEAR(size().y, 0.0f, 1e-4f);
    const CIwFMat before = scene().models.models[0].modelMatrix;
    type(dim("yValue"), "5");
    const CIwFMat after = scene().models.models[0].modelMatrix;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(std::isfinite(after.m[r][c]));
            EXPECT_EQ(after.m[r][c], before.m[r][c]);
        }
    EXPECT_EQ(dim("yValue")->getText(), "0.00") << "the field shows the size kept";
    type(dim("xValue"), "20");
    EXPECT_NEAR(size().x, 20.0f, 0.01f) << "the other axes still scale";
}

TEST_F(panels_dynamictoolbar, escapeRestoresTheTextOfTheFocus)
{
    addCube();
    sui::TextField* x = dim("xValue");
    w.click(*x);
    sui::testkit::pushText(*w.screen, "99");
    w.frames(1);
    sui::testkit::pushKey(*w.screen, SDLK_ESCAPE);
    w.frames(2);
    EXPECT_EQ(x->getText(), "20.00");
    EXPECT_NE(sui::engine().getKeyboardFocus().get(), x);
    EXPECT_NEAR(size().x, 20.0f, 0.01f) << "the focus loss applied the restored text";
}

// "12 Tab 30 Tab 5" types one size into each field: Tab applies the field it leaves and selects
// the next one's value for typing over; Shift+Tab goes back.
TEST_F(panels_dynamictoolbar, tabAppliesTheFieldAndMovesToTheNextAxis)
{
    addCube();
    sui::TextField* x = dim("xValue");
    w.click(*x);
    x->setText("");
    for (const char* typed : { "12", "30", "5" }) {
        sui::testkit::pushText(*w.screen, typed);
        w.frames(1);
        sui::testkit::pushKey(*w.screen, SDLK_TAB);
        w.frames(2);
    }
    EXPECT_NEAR(size().x, 12.0f, 0.01f);
    EXPECT_NEAR(size().y, 30.0f, 0.01f);
    EXPECT_NEAR(size().z, 5.0f, 0.01f);
    EXPECT_EQ(sui::engine().getKeyboardFocus().get(), x) << "Tab after the last axis comes round to the first";
    sui::testkit::pushKey(*w.screen, SDLK_TAB, KMOD_SHIFT);
    w.frames(2);
    EXPECT_EQ(sui::engine().getKeyboardFocus().get(), dim("zValue"));
}

TEST_F(panels_dynamictoolbar, scaleFactorsUnderTheScaleLock)
{
    sui::Container* scales = fields("scaleMode", "scales");
    ASSERT_NE(scales, nullptr);
    EXPECT_FALSE(field("scaleMode", "scales", "yValue")->touchEnabled) << "locked from the start";
    auto set = [&](const char* x, const char* y, const char* z) {
        field("scaleMode", "scales", "xValue")->setText(x);
        field("scaleMode", "scales", "yValue")->setText(y);
        field("scaleMode", "scales", "zValue")->setText(z);
    };
    CIwFVec3 current(1, 2, 1);
    set("200", "200", "100");
    CIwFVec3 locked = bar->getScales(scales, true, current);
    EXPECT_NEAR(locked.x, 2.0f, 1e-5f);
    EXPECT_NEAR(locked.y, 4.0f, 1e-5f);
    EXPECT_NEAR(locked.z, 2.0f, 1e-5f);
    EXPECT_EQ(field("scaleMode", "scales", "yValue")->getText(), "400.00");
    set("100", "0.5", "");
    CIwFVec3 free = bar->getScales(scales, false, current);
    EXPECT_NEAR(free.x, 1.0f, 1e-5f);
    EXPECT_NEAR(free.y, 0.01f, 1e-6f);
    EXPECT_NEAR(free.z, 1.0f, 1e-6f) << "an empty field keeps 100 percent";
}

TEST_F(panels_dynamictoolbar, iconButtonsRunSceneCommands)
{
    addCube();
    auto* icons = w.widget<sui::Container>("dynamicIconBtns");
    ASSERT_NE(icons, nullptr);
    auto button = [&](const char* name) -> sui::Widget& { return *icons->findWidgetByName(name); };
    w.click(button("duplicateBtn"));
    int text = -1;
    EXPECT_EQ(scene().models.models.size(), 2u);
    EXPECT_EQ(scene().models.getSelectionInfo(text), 1u);
    const CIwFVec3 before = size();
    scene().editMode = 1;
    type(dim("xValue"), "30");
    EXPECT_NEAR(size().x, 30.0f, 0.01f);
    w.click(button("turn90button"));
    EXPECT_NEAR(std::fabs(scene().editBox.getSelectionRotations(scene().models).y), 1.5708f, 0.001f)
        << "a quarter turn about y";
    EXPECT_NEAR(before.x, 20.0f, 0.01f);
    w.click(button("deleteBtn"));
    EXPECT_EQ(scene().models.getSelectionInfo(text), 0u);
    EXPECT_EQ(bar->visibleTools, 0u) << "nothing selected";
}

TEST_F(panels_dynamictoolbar, editModeDropDownChoosesThePanel)
{
    addCube();
    ASSERT_NE(bar->editModeDropDown, nullptr);
    w.click(*bar->editModeDropDown);
    sui::SelectionList* list = bar->editModeDropDown->popupList;
    ASSERT_NE(list, nullptr);
    sui::Widget* rotation = list->findWidgetByName("rotation").get();
    ASSERT_NE(rotation, nullptr);
    w.click(*rotation);
    EXPECT_EQ(scene().editMode, 3);
    EXPECT_EQ(bar->visibleTools, 0x28Au);
    EXPECT_NEAR(std::stof(field("rotationMode", "rotations", "yValue")->getText()), 0.0f, 0.005f);
    type(field("rotationMode", "rotations", "yValue"), "90");
    EXPECT_NEAR(size().x, 20.0f, 0.05f);
    EXPECT_NEAR(bar->designScreen->canvasWidget->currentScene()->editBox.getSelectionRotations(scene().models).y,
                1.5708f, 0.001f);
}

TEST_F(panels_dynamictoolbar, gridSnapFollowsTheCheckBox)
{
    addCube();
    ASSERT_NE(bar->gridSnapCheckBox, nullptr);
    const bool before = w.settings->gridSnap;
    w.click(*bar->gridSnapCheckBox);
    EXPECT_EQ(w.settings->gridSnap, !before);
    EXPECT_EQ(scene().grid->snap, !before);
    w.click(*bar->gridSnapCheckBox);
    EXPECT_EQ(w.settings->gridSnap, before);
}

TEST_F(panels_dynamictoolbar, sculptBrushFromTheFields)
{
    ASSERT_NE(bar->brushSizeField, nullptr);
    ASSERT_NE(bar->brushStrengthField, nullptr);
    bar->brushStrengthField->setValue(0.5f);
    bar->brushSizeField->setValue(20.0f);
    sui::Event size(sui::EventCode::Action);
    bar->brushSizeField->dispatch(size, sui::Event::AtTarget);
    EXPECT_FLOAT_EQ(scene().brushRadius, 6.0f);
    EXPECT_FLOAT_EQ(scene().brushStrength, 0.5f / 1080.0f);
    // A brush of no size is refused, and the strength stays finite.
    bar->brushSizeField->setValue(0.0f);
    sui::Event none(sui::EventCode::Action);
    bar->brushSizeField->dispatch(none, sui::Event::AtTarget);
    EXPECT_GT(scene().brushRadius, 0.0f);
    EXPECT_TRUE(std::isfinite(scene().brushStrength));
    // The 3D view's wheel reads and moves the same fields.
    w.screen->setToolbarSliderValue("brushStrengthSlider", 40.0f);
    EXPECT_FLOAT_EQ(w.screen->toolbarSliderValue("brushStrengthSlider"), bar->brushStrengthField->getValue());
    ASSERT_NE(bar->symmetryButton, nullptr);
    scene().tool = SRscene::TOOL_SCULPT;
    bar->Update(false);
    w.frames(2);
    w.click(*bar->symmetryButton);
    EXPECT_TRUE(scene().brushMirrored);
    // The sculpt controls as the user sees them: two fields with their labels and the symmetry
    // button, nothing stray between them.
    w.frames(4);
    EXPECT_TRUE(w.save("panels", "dynamic_toolbar_sculpt.png"));
}

// After every way of adding a model the size fields show the new selection's size, without the
// caller refreshing the bar: before, they kept the size of the model selected before.
TEST_F(panels_dynamictoolbar, sizeFieldsFollowEveryWayOfAddingAModel)
{
    t3dtest::TempDir dir;
    // A box of 30 x 10 x 6 in the file's Z-up axes.
    std::vector<t3dtest::StlFacet> facets;
    const CIwFVec3 lo(0, 0, 0), hi(30, 10, 6);
    auto corner = [&](int i) { return CIwFVec3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z); };
    const int quads[6][4] = { { 0, 2, 3, 1 }, { 4, 5, 7, 6 }, { 0, 1, 5, 4 }, { 2, 6, 7, 3 }, { 0, 4, 6, 2 }, { 1, 3, 7, 5 } };
    for (const auto& q : quads) {
        facets.push_back(t3dtest::facetOf(corner(q[0]), corner(q[1]), corner(q[2])));
        facets.push_back(t3dtest::facetOf(corner(q[0]), corner(q[2]), corner(q[3])));
    }
    const std::string stl = dir.path() + "/plate.stl";
    ASSERT_TRUE(t3dtest::writeStlFacets(stl, facets));

    struct Way {
        const char* name;
        std::function<void()> add;
    };
    const Way ways[] = {
        { "text", [&] { scene().createText3D("Maker", 0, nullptr); } },
        { "merged STL", [&] { w.screen->importFiles(&scene(), { stl }, 0, 2); } },
        { "pasted copy of the text", [&] {
             scene().selectAll(false);
             for (auto& m : scene().models.models)
                 if (!m.deleted && !m.text.letters.empty())
                     m.selected = 1;
             scene().editBoxSelectSelection(true);
             scene().copy(w.screen->canvasWidget->clipboard);
             scene().paste(w.screen->canvasWidget->clipboard);
         } },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // A cube of 20 selected first, its size shown.
        scene().selectAll(false);
        addCube();
        ASSERT_EQ(dim("xValue")->getText(), "20.00");
        way.add();
        // The selection's own size, from its single model's box.
        const int index = scene().models.getSelectedModel();
        ASSERT_GE(index, 0) << "one model selected";
        const SR3DsceneModel& model = scene().models.models[size_t(index)];
        const CIwFVec3 scale = model.modelMatrix.getScale();
        const CIwFVec3 extent = model.modelBox.max - model.modelBox.min;
        const std::string want[3] = { fieldText(extent.x * scale.x), fieldText(extent.y * scale.y), fieldText(extent.z * scale.z) };
        ASSERT_NE(want[0] + want[1] + want[2], "20.0020.0020.00") << "a model of another size";
        const char* names[3] = { "xValue", "yValue", "zValue" };
        EXPECT_TRUE(sui::testkit::runUntil(w.engine, [&] {
            return dim(names[0])->getText() == want[0] && dim(names[1])->getText() == want[1]
                && dim(names[2])->getText() == want[2];
        })) << dim(names[0])->getText() << " " << dim(names[1])->getText() << " " << dim(names[2])->getText() << " for "
            << want[0] << " " << want[1] << " " << want[2];
    }
}

// Selecting all, or cutting, changes the selection without a pointer on a model: the size fields
// show the new selection's size, not the previous one's, with the frames drawn since.
TEST_F(panels_dynamictoolbar, sizeFieldsFollowTheSelectionAfterSelectAllAndACut)
{
    struct Way {
        const char* name;
        std::function<void()> change;
    };
    const Way ways[] = {
        { "select all", [&] { w.screen->editCommand("SelectAll"); } },
        { "knife cut", [&] {
             // A cut across the slab, off its centre, as the knife's release makes it.
             const bbox3d box = scene().models.getBBoxSelection();
             ASSERT_TRUE(scene().split(CIwFVec3(1, 0, 0), CIwFVec3(box.min.x + 0.3f * (box.max.x - box.min.x), 0, 0)));
             w.screen->canvasWidget->updateToolbar(true);
         } },
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        scene().selectAll(false);
        // A cube of 20, then a slab of 8 x 20 x 20 selected alone, its size shown.
        addCube();
        addCube();
        type(dim("xValue"), "8");
        ASSERT_EQ(dim("xValue")->getText(), "8.00");
        way.change();
        w.frames(3);
        // The selection's size, from the selected models themselves.
        CIwFVec3 want;
        const int single = scene().models.getSelectedModel();
        if (single >= 0) {
            const SR3DsceneModel& model = scene().models.models[size_t(single)];
            const CIwFVec3 extent = model.modelBox.max - model.modelBox.min;
            const CIwFVec3 scale = model.modelMatrix.getScale();
            want = CIwFVec3(extent.x * scale.x, extent.y * scale.y, extent.z * scale.z);
        } else {
            const bbox3d box = scene().models.getBBoxSelection();
            want = box.max - box.min;
        }
        ASSERT_NE(fieldText(want.x), "8.00") << "the selection changed its size";
        const std::string shown[3] = { dim("xValue")->getText(), dim("yValue")->getText(), dim("zValue")->getText() };
        EXPECT_EQ(shown[0], fieldText(want.x));
        EXPECT_EQ(shown[1], fieldText(want.y));
        EXPECT_EQ(shown[2], fieldText(want.z));
    }
}

// What a size field applies, key by key: only a typed value, exactly as typed (in inches too),
// and never its rounded display; a text that is not one number changes nothing, and a message
// says so.
TEST_F(panels_dynamictoolbar, sizeFieldsApplyExactlyWhatWasTyped)
{
    struct Case {
        const char* name;
        const char* language;
        const char* units;
        const char* field;  // clicked first
        std::initializer_list<std::string> keys;
        CIwFVec3 size;           // millimetres afterwards
        const char* refused;     // the text the bar says it refused, or null
    };
    const Case cases[] = {
        { "tab through in mm", "en", "mm", "xValue", { "<Tab>", "<Tab>", "<Tab>" }, { 20, 20, 20 }, nullptr },
        { "tab through in inches", "en", "inch", "xValue", { "<Tab>", "<Tab>", "<Tab>" }, { 20, 20, 20 }, nullptr },
        { "return without typing in inches", "en", "inch", "zValue", { "<Return>" }, { 20, 20, 20 }, nullptr },
        { "0.4 in", "en", "inch", "xValue", { "<All>", "0.4", "<Tab>" }, { 10.16f, 20, 20 }, nullptr },
        { "0.4 Tab 1.2 Tab 0.4 in", "en", "inch", "xValue", { "<All>", "0.4", "<Tab>", "1.2", "<Tab>", "0.4", "<Tab>" }, { 10.16f, 30.48f, 10.16f }, nullptr },
        { "1 in", "en", "inch", "yValue", { "<All>", "1", "<Return>" }, { 20, 25.4f, 20 }, nullptr },
        { "15 mm with blanks", "en", "mm", "zValue", { "<All>", " 15 ", "<Return>" }, { 20, 20, 15 }, nullptr },
        { "two points", "en", "mm", "xValue", { "<All>", "0.790.4", "<Return>" }, { 20, 20, 20 }, "0.790.4" },
        { "typed after the unselected display", "en", "inch", "xValue", { "<End>", "0.4", "<Tab>" }, { 20, 20, 20 }, "0.790.4" },
        { "a unit after the number", "en", "mm", "yValue", { "<All>", "12mm", "<Tab>" }, { 20, 20, 20 }, "12mm" },
        { "emptied", "en", "mm", "xValue", { "<All>", "<Backspace>", "<Tab>" }, { 20, 20, 20 }, nullptr },
        // A comma is a decimal mark only where the language writes one; a point is one everywhere.
        { "a comma in English", "en", "mm", "xValue", { "<All>", "12,5", "<Return>" }, { 20, 20, 20 }, "12,5" },
        { "a comma in Japanese", "jp", "mm", "zValue", { "<All>", "12,5", "<Tab>" }, { 20, 20, 20 }, "12,5" },
        { "12,5 mm in German", "de", "mm", "xValue", { "<All>", "12,5", "<Return>" }, { 12.5f, 20, 20 }, nullptr },
        { "12.5 mm in German", "de", "mm", "yValue", { "<All>", "12.5", "<Return>" }, { 20, 12.5f, 20 }, nullptr },
        { "0,4 Tab 1,2 in in Portuguese", "pt", "inch", "xValue", { "<All>", "0,4", "<Tab>", "1,2", "<Tab>" }, { 10.16f, 30.48f, 20 }, nullptr },
        { "15,25 mm with blanks in Spanish", "es", "mm", "zValue", { "<All>", " 15,25 ", "<Return>" }, { 20, 20, 15.25f }, nullptr },
        { "two commas in French", "fr", "mm", "xValue", { "<All>", "0,790,4", "<Return>" }, { 20, 20, 20 }, "0,790,4" },
        { "a comma and a point in Russian", "ru", "mm", "yValue", { "<All>", "0,79.4", "<Tab>" }, { 20, 20, 20 }, "0,79.4" },
        { "typed after the unselected display in Russian", "ru", "inch", "xValue", { "<End>", ",4", "<Tab>" }, { 20, 20, 20 }, "0,79,4" },
        // Digits grouped with a point and a comma could be one number or two: refused, not guessed.
        { "grouped thousands in German", "de", "mm", "zValue", { "<All>", "1.234,5", "<Return>" }, { 20, 20, 20 }, "1.234,5" },
        { "a unit after the number in French", "fr", "mm", "yValue", { "<All>", "12mm", "<Tab>" }, { 20, 20, 20 }, "12mm" },
        { "emptied in Spanish", "es", "mm", "xValue", { "<All>", "<Backspace>", "<Tab>" }, { 20, 20, 20 }, nullptr },
    };
    addCube();
    const int cube = scene().models.getSelectedModel();
    ASSERT_GE(cube, 0);
    const CIwFMat start = scene().models.models[size_t(cube)].modelMatrix;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.screen->changeLanguage(c.language);
        scene().models.models[size_t(cube)].modelMatrix = start;
        scene().models.models[size_t(cube)].calcBounds(nullptr, CIwFMat::g_Identity);
        bar->setUnits(c.units);
        bar->Update(true);
        const int undoBefore = scene().undoHistory.cursor;
        messages();
        w.click(*dim(c.field));
        keys(c.keys);
        leaveField();
        const CIwFVec3 now = size();
        const bool unchanged = c.size.x == 20 && c.size.y == 20 && c.size.z == 20;
        if (unchanged) {
            EXPECT_TRUE(sameMatrix(scene().models.models[size_t(cube)].modelMatrix, start))
                << now.x << " x " << now.y << " x " << now.z;
            EXPECT_EQ(scene().undoHistory.cursor, undoBefore) << "no undo step for nothing";
        } else {
            EXPECT_NEAR(now.x, c.size.x, 1e-4f);
            EXPECT_NEAR(now.y, c.size.y, 1e-4f);
            EXPECT_NEAR(now.z, c.size.z, 1e-4f);
        }
        // The message opens once the focus change is handled, a turn later.
        std::vector<std::string> said = messages();
        if (c.refused)
            sui::testkit::runUntil(w.engine, [&] {
                for (std::string& m : messages())
                    said.push_back(std::move(m));
                return !said.empty();
            });
        if (c.refused) {
            ASSERT_EQ(said.size(), 1u) << "the user is told";
            // In the language in use, the refused text quoted as typed.
            EXPECT_EQ(said[0], sui::Engine::language()->format("vFieldNotANumber", c.refused));
            EXPECT_NE(said[0].find(c.refused), std::string::npos) << said[0];
        } else {
            EXPECT_TRUE(said.empty()) << said.front();
        }
        // The fields show the size the models have, in the language's form.
        const float f = std::string(c.units) == "inch" ? 25.4f : 1.0f;
        EXPECT_EQ(dim("xValue")->getText(), fieldText(now.x / f, c.language));
        EXPECT_EQ(dim("zValue")->getText(), fieldText(now.z / f, c.language));
        EXPECT_NE(dim("yValue")->getText().find(numtext::decimalMark(c.language)), std::string::npos) << dim("yValue")->getText();
    }
    w.screen->changeLanguage("en");
}

// A language chosen while a model is selected writes the shown sizes in its form at once; the bar
// in French is saved as test-output/panels/dynamic_toolbar_french.png.
TEST_F(panels_dynamictoolbar, sizeFieldsFollowALiveChangeOfLanguage)
{
    addCube();
    EXPECT_EQ(dim("xValue")->getText(), "20.00");
    const std::pair<const char*, const char*> steps[] = { { "fr", "20,00" }, { "ko", "20.00" }, { "ru", "20,00" }, { "en", "20.00" } };
    for (const auto& [code, shown] : steps) {
        w.screen->changeLanguage(code);
        w.frames(2);
        EXPECT_EQ(dim("xValue")->getText(), shown) << code;
        if (std::string(code) == "fr") {
            EXPECT_TRUE(w.save("panels", "dynamic_toolbar_french.png"));
        }
    }
}

// A value typed with one model selected goes to that model, though Select all comes before the
// field is left; the fields then show the whole selection, and leaving them changes nothing.
TEST_F(panels_dynamictoolbar, selectAllWhileTypingKeepsTheValueForItsModel)
{
    bar->setUnits("inch");
    ASSERT_TRUE(scene().addPrimitive("cubeButton"));
    ASSERT_TRUE(scene().addPrimitive("cylinderButton"));
    bar->Update(true);
    w.frames(2);
    const int cylinder = scene().models.getSelectedModel();
    ASSERT_GE(cylinder, 0);
    const int cube = cylinder == 0 ? 1 : 0;
    const CIwFMat cubeBefore = scene().models.models[size_t(cube)].modelMatrix;
    const CIwFVec3 cylinderBefore = size();
    w.click(*dim("zValue"));
    keys({ "<All>", "0.4" });
    w.screen->editCommand("SelectAll");
    w.frames(3);
    EXPECT_TRUE(sameMatrix(scene().models.models[size_t(cube)].modelMatrix, cubeBefore)) << "the cube is untouched";
    const SR3DsceneModel& cyl = scene().models.models[size_t(cylinder)];
    const CIwFVec3 extent = cyl.modelBox.max - cyl.modelBox.min;
    const CIwFVec3 scale = cyl.modelMatrix.getScale();
    EXPECT_NEAR(extent.z * scale.z, 10.16f, 1e-4f) << "the cylinder took the typed depth";
    EXPECT_NEAR(extent.x * scale.x, cylinderBefore.x, 1e-4f);
    // The fields show both models.
    const CIwFVec3 both = size();
    EXPECT_EQ(dim("zValue")->getText(), fieldText(both.z / 25.4f));
    EXPECT_EQ(dim("xValue")->getText(), fieldText(both.x / 25.4f));
    // Leaving the field, by a click on the left bar or anywhere, applies nothing more.
    const CIwFMat cylinderAfter = cyl.modelMatrix;
    leaveField();
    EXPECT_TRUE(sameMatrix(scene().models.models[size_t(cube)].modelMatrix, cubeBefore));
    EXPECT_TRUE(sameMatrix(scene().models.models[size_t(cylinder)].modelMatrix, cylinderAfter));
    int text = -1;
    EXPECT_EQ(scene().models.getSelectionInfo(text), 2u) << "both stay selected";
}

// In a narrow window the size fields are copied into the "•••" pop-up: the copies follow the
// selection, and a value typed into one goes to the models it was typed for.
TEST_F(panels_dynamictoolbar, sizeFieldCopiesInThePopUpFollowTheSelection)
{
    bar->setUnits("inch");
    ASSERT_TRUE(scene().addPrimitive("cubeButton"));
    ASSERT_TRUE(scene().addPrimitive("cylinderButton"));
    bar->Update(true);
    w.screen->getWindow()->resize(1024, 700);
    sui::testkit::pushWindowEvent(*w.screen, SDL_WINDOWEVENT_RESIZED, 1024, 700);
    w.frames(10);
    const int cylinder = scene().models.getSelectedModel();
    ASSERT_GE(cylinder, 0);
    const int cube = cylinder == 0 ? 1 : 0;
    const CIwFMat cubeBefore = scene().models.models[size_t(cube)].modelMatrix;
    auto* more = w.widget("moreDynamicToolsButton");
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(more->visibility, sui::Visible) << "the narrow window hides some groups";
    w.click(*more);
    w.frames(3);
    std::vector<sui::Container*> copies = popupCopies("dimensions");
    ASSERT_EQ(copies.size(), 1u) << "the size fields are in the pop-up";
    sui::Container* copy = copies.front();
    auto copyField = [&](const char* name) { return dynamic_cast<sui::TextField*>(copy->findWidgetByName(name).get()); };
    ASSERT_NE(copyField("zValue"), nullptr);
    ASSERT_TRUE(copyField("zValue")->isDrawn());
    w.click(*copyField("zValue"));
    keys({ "<All>", "0.4" });
    w.screen->editCommand("SelectAll");
    w.frames(3);
    EXPECT_TRUE(sameMatrix(scene().models.models[size_t(cube)].modelMatrix, cubeBefore)) << "the cube is untouched";
    const SR3DsceneModel& cyl = scene().models.models[size_t(cylinder)];
    EXPECT_NEAR((cyl.modelBox.max.z - cyl.modelBox.min.z) * cyl.modelMatrix.getScale().z, 10.16f, 1e-4f);
    const CIwFVec3 both = size();
    EXPECT_EQ(copyField("xValue")->getText(), fieldText(both.x / 25.4f)) << "the copies show the new selection";
    EXPECT_EQ(copyField("zValue")->getText(), fieldText(both.z / 25.4f));
    EXPECT_TRUE(w.save("panels", "dynamic_toolbar_popup_sizes.png"));
    const CIwFMat cylinderAfter = cyl.modelMatrix;
    leaveField();
    EXPECT_TRUE(sameMatrix(scene().models.models[size_t(cube)].modelMatrix, cubeBefore)) << "leaving the copy applies nothing";
    EXPECT_TRUE(sameMatrix(scene().models.models[size_t(cylinder)].modelMatrix, cylinderAfter));
}

TEST(panels_fieldtext, aValueThatRoundsToZeroHasNoSign)
{
    const std::pair<float, const char*> cases[] = {
        { -0.004f, "0.00" }, { -0.0f, "0.00" }, { 0.004f, "0.00" }, { -0.006f, "-0.01" }, { -90.0f, "-90.00" }, { 12.5f, "12.50" },
    };
    for (const auto& [value, shown] : cases)
        EXPECT_EQ(fieldText(value, "en"), shown) << value;
    EXPECT_EQ(fieldText(-0.004f, "de"), "0,00");
    EXPECT_EQ(fieldText(-90.0f, "ru"), "-90,00");
    EXPECT_EQ(fieldText(1234.5f, "fr"), "1234,50") << "no digits grouped";
    EXPECT_EQ(fieldText(12.5f, "ko"), "12.50");
}

// What a field of the bar reads as a number, language by language: the whole text one number, a
// comma as the decimal mark where the language writes one, a point everywhere.
TEST(panels_fieldnumber, aTypedNumberInEveryLanguage)
{
    const char* const commaLanguages[] = { "de", "pt", "es", "fr", "ru" };
    const char* const pointLanguages[] = { "en", "ko", "jp" };
    struct Case {
        const char* text;
        bool readWithComma;    // in de, pt, es, fr, ru
        double commaValue;
        bool readWithPoint;    // in en, ko, jp
        double pointValue;
    };
    const Case cases[] = {
        { "12.5", true, 12.5, true, 12.5 },
        { "12,5", true, 12.5, false, 0 },
        { " -0,25 ", true, -0.25, false, 0 },
        { "15", true, 15, true, 15 },
        { ",5", true, 0.5, false, 0 },
        { "0.790.4", false, 0, false, 0 },
        { "0,790,4", false, 0, false, 0 },
        { "0,79.4", false, 0, false, 0 },
        // Grouped digits: "1.234,5" and "1,234.5" are refused, not read as a guess.
        { "1.234,5", false, 0, false, 0 },
        { "1,234.5", false, 0, false, 0 },
        { "1 234,5", false, 0, false, 0 },
        { "12mm", false, 0, false, 0 },
        { "12,5 mm", false, 0, false, 0 },
        { "", false, 0, false, 0 },
        { "  ", false, 0, false, 0 },
        { "1e3", false, 0, false, 0 },
        { "inf", false, 0, false, 0 },
        { "nan", false, 0, false, 0 },
    };
    for (const Case& c : cases) {
        for (const char* code : commaLanguages) {
            double value = -7;
            EXPECT_EQ(fieldNumber(c.text, value, code), c.readWithComma) << code << " \"" << c.text << "\"";
            EXPECT_EQ(value, c.readWithComma ? c.commaValue : -7) << code << " \"" << c.text << "\"";
        }
        for (const char* code : pointLanguages) {
            double value = -7;
            EXPECT_EQ(fieldNumber(c.text, value, code), c.readWithPoint) << code << " \"" << c.text << "\"";
            EXPECT_EQ(value, c.readWithPoint ? c.pointValue : -7) << code << " \"" << c.text << "\"";
        }
    }
}

// In a narrow window the groups that do not fit go behind the bar's more button; its pop-up opens
// above the bar, leaving the button and the bar's other tools uncovered, inside the window.
TEST_F(panels_dynamictoolbar, theMorePopUpOpensAboveTheBar)
{
    addCube();
    w.screen->getWindow()->resize(760, 600);
    sui::testkit::pushWindowEvent(*w.screen, SDL_WINDOWEVENT_RESIZED, 760, 600);
    w.frames(10);
    auto* more = w.widget("moreDynamicToolsButton");
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(more->visibility, sui::Visible) << "the narrow window hides some groups";
    w.click(*more);
    auto* popup = w.widget("moreDynamicTools");
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->parent, nullptr) << "the pop-up is open";
    w.frames(3);
    EXPECT_LE(popup->screenPos.y + popup->size.y, more->screenPos.y + 0.5f);
    EXPECT_GE(popup->screenPos.y, 0.0f);
    EXPECT_LE(popup->screenPos.x + popup->size.x, w.screen->size.x + 0.5f);
    EXPECT_TRUE(w.save("panels", "dynamic_toolbar_more.png"));
}

// The bar lies along the bottom of the window: each of its drop-downs opens its list above its
// field, wholly in the window, never over the field it was opened from. Saved as
// test-output/panels/drop_down_<name>.png.
TEST_F(panels_dynamictoolbar, dropDownListsOpenBesideTheirFieldNotOverIt)
{
    struct Case {
        const char* name;
        std::function<void()> select;
        sui::DropDown* DynamicToolbar::*dropDown;
    } cases[] = {
        { "edit_mode", [&] { addCube(); }, &DynamicToolbar::editModeDropDown },
        { "font", [&] {
              scene().useEngineFont = false;
              scene().textFont = w.screen->findFontFile("Liberation Sans");
              scene().createText3D("Ab", 0, nullptr);
              bar->Update(true);
              w.frames(2);
          }, &DynamicToolbar::fontDropDown },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        sui::DropDown* field = bar->*c.dropDown;
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isDrawn());
        w.click(*field);
        w.frames(3);
        ASSERT_NE(sui::engine().popup, nullptr) << "the list is open";
        const sui::Widget& list = *sui::engine().popup;
        EXPECT_LE(list.screenPos.y + list.size.y, field->screenPos.y + 0.5f) << "above the field, not over it";
        EXPECT_GE(list.screenPos.y, -0.5f);
        EXPECT_GT(list.size.y, field->size.y) << "the whole list, not squeezed";
        EXPECT_TRUE(w.save("panels", std::string("drop_down_") + c.name + ".png"));
        sui::engine().hidePopup();
        w.frames(2);
    }
}

TEST_F(panels_dynamictoolbar, screenshotForASelection)
{
    addCube();
    EXPECT_TRUE(w.save("panels", "dynamic_toolbar_selection.png"));
}

}  // namespace

namespace {

// The sculpt tool's "Symmetric" tick box: a target of at least 24 px each way, and its word
// ticks it as well as the box does. Saved as test-output/panels/sculpt_symmetric.png.
TEST_F(panels_dynamictoolbar, theSymmetricTickBoxAndItsWordTickIt)
{
    addCube();
    scene().tool = SRscene::TOOL_SCULPT;
    bar->Update(false);
    w.frames(3);
    ASSERT_NE(bar->symmetryButton, nullptr);
    ASSERT_NE(bar->symmetryLabel, nullptr);
    ASSERT_TRUE(bar->symmetryButton->isDrawn());
    ASSERT_TRUE(bar->symmetryLabel->isDrawn());
    struct Target {
        const char* name;
        const sui::Widget* widget;
    };
    const Target targets[] = { { "the box", bar->symmetryButton }, { "its word", bar->symmetryLabel } };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        EXPECT_GE(t.widget->size.x, 24.0f);
        EXPECT_GE(t.widget->size.y, 24.0f);
        const bool before = scene().brushMirrored;
        w.click(*t.widget);
        EXPECT_EQ(scene().brushMirrored, !before);
        EXPECT_EQ(bar->symmetryButton->getState() != 0, !before) << "the box shows the state";
    }
    EXPECT_TRUE(w.save("panels", "sculpt_symmetric.png"));
}

// The rows of an open drop-down list start their text where the drop-down's own text starts.
// Saved as test-output/panels/edit_mode_list.png.
TEST_F(panels_dynamictoolbar, dropDownRowsStartWhereTheirHeaderTextStarts)
{
    addCube();
    sui::DropDown* modes = bar->editModeDropDown;
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(modes->isDrawn());
    auto holder = std::dynamic_pointer_cast<sui::Container>(modes->findWidgetByName("selectedItem"));
    ASSERT_TRUE(holder && !holder->children.empty());
    const std::shared_ptr<sui::Widget> header = holder->children.front();
    w.click(*modes);
    w.frames(3);
    ASSERT_NE(sui::engine().popup, nullptr) << "the list is open";
    ASSERT_NE(modes->popupList, nullptr);
    int rows = 0;
    for (const auto& row : modes->popupList->children) {
        if (!row->isDrawn())
            continue;
        ++rows;
        SCOPED_TRACE(row->name);
        EXPECT_NEAR(row->screenPos.x, header->screenPos.x, 1.0f);
    }
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(w.save("panels", "edit_mode_list.png"));
}

}  // namespace
