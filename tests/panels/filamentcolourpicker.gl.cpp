// The filament colour button in the real main window: pressing it opens the palette of the UI
// file; a release on a swatch colours the button and the selected models in one undo step (black
// gives the models a shaded dark grey); releases on the palette or its rows change nothing. The
// open palette is saved as test-output/panels/filament_colour_picker.png.
#include <gtest/gtest.h>

#include "panels/FilamentColourPicker.h"
#include "sui/Container.h"
#include "tests/panels/MainWindowFixture.h"

namespace {

class panels_filamentcolourpicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        picker = w.widget<FilamentColourPicker>("filamentColourPickerButton");
        ASSERT_NE(picker, nullptr);
        ASSERT_NE(picker->popOutWidget, nullptr);
        // The dynamic tool bar hands the picker the main screen and shows its row.
        picker->init(w.screen.get());
        picker->parent->visibility = sui::Visible;
        w.screen->update();
        w.frames(3);
        palette = dynamic_cast<sui::Container*>(picker->popOutWidget.get());
        ASSERT_NE(palette, nullptr);
    }
    void openPalette()
    {
        if (!picker->popOutShown()) {
            picker->showPopOutWidget();
            w.frames(3);
        }
        ASSERT_TRUE(picker->popOutShown());
    }
    // The swatch of a row of the palette, by position.
    sui::Widget& swatch(const char* row, size_t index)
    {
        auto* r = dynamic_cast<sui::Container*>(palette->findWidgetByName(row).get());
        return *r->children.at(index);
    }
    void releaseOn(sui::Widget& target)
    {
        w.press(target);
        w.release(target);
    }
    uint32_t colourOf(size_t model) const { return w.scene().models.models.at(model).material.ambient; }

    panelstest::MainWindow w;
    FilamentColourPicker* picker { nullptr };
    sui::Container* palette { nullptr };
};

TEST_F(panels_filamentcolourpicker, aSwatchColoursTheSelectionInOneUndoStep)
{
    SRscene& s = w.scene();
    ASSERT_TRUE(s.addPrimitive("cubeButton"));
    ASSERT_TRUE(s.addPrimitive("sphereButton"));
    ASSERT_TRUE(s.addPrimitive("torusButton"));
    s.selectAll(true);
    s.models.models[2].selected = 0;  // the torus keeps its colour
    s.editBoxSelectSelection(true);
    const uint32_t before[3] = { colourOf(0), colourOf(1), colourOf(2) };
    const int stepsBefore = int(s.undoHistory.cursor);

    openPalette();
    sui::Widget& red = swatch("swatchRow1", 2);
    const uint32_t chosen = red.backgroundColor.Get();
    ASSERT_EQ(chosen, 0xff4545d6u) << "#D64545 of the UI file";
    releaseOn(red);
    EXPECT_EQ(picker->backgroundColor.Get(), chosen);
    EXPECT_EQ(colourOf(0), chosen);
    EXPECT_EQ(colourOf(1), chosen);
    EXPECT_EQ(colourOf(2), before[2]);
    EXPECT_EQ(int(s.undoHistory.cursor), stepsBefore + 1);

    s.undo();
    EXPECT_EQ(colourOf(0), before[0]);
    EXPECT_EQ(colourOf(1), before[1]);
    EXPECT_EQ(colourOf(2), before[2]);
    s.redo();
    EXPECT_EQ(colourOf(0), chosen);
    EXPECT_EQ(colourOf(1), chosen);
}

TEST_F(panels_filamentcolourpicker, blackShowsOnTheButtonButShadesTheModelsGrey)
{
    SRscene& s = w.scene();
    ASSERT_TRUE(s.addPrimitive("cubeButton"));
    s.selectAll(true);
    // A black swatch as a palette may declare it.
    swatch("swatchRow1", 1).backgroundColor = CIwColour::fromPacked(0xff000000u);
    openPalette();
    releaseOn(swatch("swatchRow1", 1));
    EXPECT_EQ(picker->backgroundColor.Get(), 0xff000000u);
    EXPECT_EQ(colourOf(0), 0xff404040u);
}

TEST_F(panels_filamentcolourpicker, thePaletteAndItsRowsAreNotSwatches)
{
    SRscene& s = w.scene();
    ASSERT_TRUE(s.addPrimitive("cubeButton"));
    s.selectAll(true);
    const uint32_t model = colourOf(0);
    const uint32_t button = picker->backgroundColor.Get();
    const int steps = int(s.undoHistory.cursor);
    openPalette();
    picker->chooseSwatch(*palette);
    picker->chooseSwatch(*palette->findWidgetByName("swatchRow2"));
    EXPECT_EQ(picker->backgroundColor.Get(), button);
    EXPECT_EQ(colourOf(0), model);
    EXPECT_EQ(int(s.undoHistory.cursor), steps);
}

TEST_F(panels_filamentcolourpicker, theButtonFollowsEverySwatchWithoutASelection)
{
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    w.scene().selectAll(false);
    const uint32_t model = colourOf(0);
    for (size_t i : { size_t(0), size_t(5) }) {
        openPalette();
        sui::Widget& sw = swatch("swatchRow2", i);
        releaseOn(sw);
        EXPECT_EQ(picker->backgroundColor.Get(), sw.backgroundColor.Get()) << i;
    }
    EXPECT_EQ(colourOf(0), model);
}

TEST_F(panels_filamentcolourpicker, screenshotWithThePaletteOpen)
{
    ASSERT_TRUE(w.scene().addPrimitive("cubeButton"));
    w.scene().selectAll(true);
    openPalette();
    releaseOn(swatch("swatchRow2", 0));
    openPalette();
    w.moveTo(swatch("swatchRow1", 3));
    EXPECT_TRUE(w.save("panels", "filament_colour_picker.png"));
}

}  // namespace
