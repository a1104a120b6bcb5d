// The text tool's controls of the dynamic tool bar in the real main window: the font list from
// fontconfig with the user fonts merged in and the starting choice for "Arial" (Liberation Sans
// here); bold and italic switching between the faces of one family; the selected text's style
// shown on the buttons and the justification list; the font names drawn in their own faces, one
// preview per frame, the frames coming while the pointer rests until the previews in view are
// made; a font that cannot spell its name shown by name in the interface font with a sample of
// its glyphs; the list opening at the text's font, the interface's own included. The bar with the font list open is saved as
// test-output/panels/dynamic_toolbar_text.png.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "core/InstalledFonts.h"
#include "graphics/gl.h"
#include "panels/DynamicToolbar.h"
#include "panels/FontName.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/MoreButton.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "sui/Texture.h"
#include "tests/panels/MainWindowFixture.h"

namespace {

std::vector<std::string> itemNames(const sui::SelectionList& list)
{
    std::vector<std::string> names;
    for (const auto& c : list.children)
        names.push_back(c->name);
    return names;
}

sui::Widget* findIn(sui::Widget* root, const char* name)
{
    if (!root)
        return nullptr;
    if (root->name == name)
        return root;
    if (auto* c = dynamic_cast<sui::Container*>(root))
        for (const auto& child : c->children)
            if (sui::Widget* hit = findIn(child.get(), name))
                return hit;
    return nullptr;
}

FontFileRef userFont(const char* name, const char* file)
{
    return FontFileRef(name, file, false);
}

class panels_fontcontrols : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar = w.widget<DynamicToolbar>("dynamicToolbar");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->fontDropDown, nullptr);
        list = dynamic_cast<sui::FontNameList*>(bar->fontDropDown->popupList);
        ASSERT_NE(list, nullptr);
    }
    std::string selectedFont() const
    {
        auto item = bar->fontDropDown->GetSelectedItem();
        return item ? item->name : std::string();
    }
    // One selected text model in a font of the list, shown by the bar.
    void addText(const char* fontName)
    {
        w.scene().useEngineFont = false;
        w.scene().textFont = w.screen->findFontFile(fontName);
        w.scene().createText3D("Ab", 0, nullptr);
        bar->Update(true);
        w.frames(2);
    }
    const SR3Dtext& text() const { return w.scene().models.models.back().text; }
    bool held(sui::Widget* button) const
    {
        return button->styles && button->styles->pressed && button->styles->normal == button->styles->pressed;
    }

    panelstest::MainWindow w;
    DynamicToolbar* bar { nullptr };
    sui::FontNameList* list { nullptr };
};

TEST_F(panels_fontcontrols, installedFontsWithLiberationSansForArial)
{
    const fontList& installed = *getSystemFonts();
    EXPECT_EQ(list->children.size(), installed.size());
    EXPECT_EQ(list->fontsProvider, w.screen.get());
    ASSERT_FALSE(installed.findExactFont("Liberation Sans").name.empty()) << "fonts-liberation is installed";
    bool arial = false;
    for (const FontFileRef& f : installed)
        arial = arial || strncasecmp(f.name.c_str(), "Arial", 5) == 0;
    EXPECT_EQ(selectedFont(), arial ? selectedFont() : std::string("Liberation Sans"));
    for (const auto& item : list->children)
        EXPECT_EQ(item->userData, nullptr) << item->name;
}

TEST_F(panels_fontcontrols, listMergeAndSelectionRules)
{
    // In name order, an installed font before a user font of the same name.
    std::vector<FontFileRef> fonts = { FontFileRef("Arial", "/a.ttf", true), userFont("arial", "e1"),
                                       FontFileRef("Arial Black", "/ab.ttf", true),
                                       FontFileRef("Arial Bold", "/b.ttf", true), userFont("Zeta", "e2") };
    bar->fontDropDown->selectItem("");
    bar->updateFontList(fonts);
    // The library's fonts first, under their own header; the installed ones after theirs.
    EXPECT_EQ(itemNames(*list), (std::vector<std::string> { "fontListLibraryFonts", "Zeta", "fontListInstalledFonts",
                                                             "Arial", "Arial Black", "Arial Bold" }));
    EXPECT_EQ(selectedFont(), "Arial");
    EXPECT_EQ(list->findWidgetByName("Zeta")->userData, w.screen.get());
    EXPECT_EQ(list->findWidgetByName("Arial")->userData, nullptr);
    // A refill keeps the choice; a longer name is not the same font.
    bar->fontDropDown->selectItem("Arial");
    fonts.erase(fonts.begin(), fonts.begin() + 2);
    bar->updateFontList(fonts);
    EXPECT_EQ(selectedFont(), "Arial Black") << "Arial is gone: the first font";
    bar->fontDropDown->selectItem("Zeta");
    bar->updateFontList(fonts);
    EXPECT_EQ(selectedFont(), "Zeta");
    std::vector<FontFileRef> none;
    bar->updateFontList(none);
    EXPECT_EQ(selectedFont(), "");
    EXPECT_TRUE(list->children.empty());

    // The account's fonts join the installed ones; one named like an installed font is left out.
    std::list<FontFileRef> user = { userFont("DejaVu Sans", "e3"), userFont("Zzz Hand", "e4") };
    bar->updateFontListWithUserFonts(user);
    EXPECT_EQ(list->children.size(), getSystemFonts()->size() + 3) << "one library font and two headers";
    EXPECT_EQ(list->findWidgetByName("DejaVu Sans")->userData, nullptr);
    ASSERT_GE(list->children.size(), 3u);
    EXPECT_EQ(list->children[1]->name, "Zzz Hand");
    EXPECT_EQ(list->children[2]->name, "fontListInstalledFonts");
    // Without library fonts there is nothing to tell apart: no headers.
    std::list<FontFileRef> noUserFonts;
    bar->updateFontListWithUserFonts(noUserFonts);
    EXPECT_EQ(list->children.size(), getSystemFonts()->size());
    EXPECT_EQ(list->findWidgetByName("fontListLibraryFonts"), nullptr);
}

class RecordingProvider : public IFontsProvider {
public:
    std::string getFontPath(const FontFileRef& f) override { return f.path; }
    std::string getFontPath(const std::string& name, const std::string& wantedFile) override
    {
        asked.push_back(name + "|" + wantedFile);
        return file.empty() ? getSystemFonts()->findExactFont("Liberation Sans").path : file;
    }
    const FontFileRef& findFontFile(const std::string&) override { return emptyFont; }
    std::vector<std::string> asked;
    // The file the provider answers with; by default an installed font's.
    std::string file;
};

TEST_F(panels_fontcontrols, libraryFontsHeadTheListUnderTheirOwnHeader)
{
    RecordingProvider provider;
    list->fontsProvider = &provider;
    addText("DejaVu Sans");
    // A library font whose name sorts among the installed ones is found at the top all the same.
    std::list<FontFileRef> user = { userFont("Brush Hand", "e2"), userFont("Noto Hand", "e1") };
    bar->updateFontListWithUserFonts(user);
    EXPECT_EQ(selectedFont(), "DejaVu Sans") << "the refill keeps the choice";
    ASSERT_GE(list->children.size(), 5u);
    std::vector<std::string> top;
    for (size_t i = 0; i < 4; ++i)
        top.push_back(list->children[i]->name);
    EXPECT_EQ(top, (std::vector<std::string> { "fontListLibraryFonts", "Brush Hand", "Noto Hand", "fontListInstalledFonts" }));
    for (const char* key : { "fontListLibraryFonts", "fontListInstalledFonts" }) {
        auto* header = dynamic_cast<sui::TextLabel*>(list->findWidgetByName(key).get());
        ASSERT_NE(header, nullptr) << key;
        EXPECT_FALSE(header->touchEnabled) << key;
        EXPECT_EQ(header->getText(), sui::Engine::translated(key)) << key;
        EXPECT_NE(header->getText(), key) << "a translated caption";
    }
    EXPECT_EQ(list->findWidgetByName("Brush Hand")->userData, w.screen.get());

    // The open list shows the headers; a click on one chooses nothing.
    list->setScrollY(0);
    w.click(*bar->fontDropDown);
    ASSERT_NE(list->parent, nullptr) << "the list is open";
    list->setScrollY(0);
    w.frames(2);
    EXPECT_TRUE(w.save("panels", "font_list_library_first.png"));
    w.click(*list->children.front());
    EXPECT_EQ(selectedFont(), "DejaVu Sans");
    EXPECT_EQ(text().font, "DejaVu Sans");
    if (!list->parent)
        w.click(*bar->fontDropDown);
    ASSERT_NE(list->parent, nullptr) << "the list is open";
    list->setScrollY(0);
    w.frames(2);
    w.click(*list->children[1]);
    EXPECT_EQ(selectedFont(), "Brush Hand") << "a library font is chosen like any other";
    list->fontsProvider = w.screen.get();
}

TEST_F(panels_fontcontrols, boldAndItalicSwitchFaces)
{
    addText("DejaVu Sans");
    EXPECT_EQ(selectedFont(), "DejaVu Sans");
    ASSERT_TRUE(bar->boldButton->touchEnabled);
    w.click(*bar->boldButton);
    EXPECT_EQ(text().font, "DejaVu Sans Bold");
    EXPECT_EQ(selectedFont(), "DejaVu Sans Bold");
    EXPECT_TRUE(held(bar->boldButton));
    w.click(*bar->boldButton);
    EXPECT_EQ(text().font, "DejaVu Sans");
    EXPECT_FALSE(held(bar->boldButton));
    w.click(*bar->italicButton);
    EXPECT_EQ(text().font, "DejaVu Sans Oblique");
    EXPECT_TRUE(held(bar->italicButton));
}

TEST_F(panels_fontcontrols, familyWithoutItalicDisablesTheButton)
{
    const char* family = "Noto Sans CJK KR";
    ASSERT_FALSE(w.screen->findFontFile(family).path.empty()) << "fonts-noto-cjk is installed";
    addText(family);
    EXPECT_FALSE(bar->italicButton->touchEnabled);
    EXPECT_TRUE(bar->boldButton->touchEnabled);
    bar->changeFontStyle(false, true, bar->italicButton);
    EXPECT_EQ(text().font, family) << "no italic face: nothing changes";
}

TEST_F(panels_fontcontrols, choosingAFontAndUnknownNames)
{
    addText("DejaVu Sans");
    w.click(*bar->fontDropDown);
    sui::Widget* liberation = list->findWidgetByName("Liberation Serif").get();
    ASSERT_NE(liberation, nullptr);
    list->selectItem("Liberation Serif", false);
    sui::Event chosen(sui::EventCode::Action);
    list->dispatch(chosen, sui::Event::AtTarget);
    EXPECT_EQ(text().font, "Liberation Serif");
    EXPECT_FALSE(w.scene().useEngineFont);
    bar->SetFont("No Such Font");
    EXPECT_EQ(text().font, "Liberation Serif") << "an unknown name applies nothing";
}

TEST_F(panels_fontcontrols, selectedTextStyleOnTheButtons)
{
    addText("DejaVu Sans");
    w.scene().changeSelectedTextStyle(~0u, 0x6);
    bar->Update(true);
    EXPECT_TRUE(held(bar->boldButton));
    EXPECT_FALSE(held(bar->italicButton));
    ASSERT_NE(bar->justificationList, nullptr);
    EXPECT_EQ(std::string(bar->justificationList->getSelectItemName()), "justifyRight");
    // The bar is too narrow for the text controls here: the list's copy in the overflow pop-up
    // works as the list itself and keeps it in step.
    auto* more = w.widget<sui::MoreButton>("moreDynamicToolsButton");
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(bar->justificationList->visibility, sui::Hidden);
    w.click(*more);
    sui::Widget* centred = findIn(more->popup.get(), "justifyCentered");
    ASSERT_NE(centred, nullptr);
    ASSERT_NE(centred->parent, bar->justificationList);
    w.click(*centred);
    EXPECT_EQ(text().alignment & 3, 1);
    EXPECT_EQ(std::string(bar->justificationList->getSelectItemName()), "justifyCentered");
}

TEST_F(panels_fontcontrols, previewsOnePerFrameForVisibleItems)
{
    addText("DejaVu Sans");
    w.click(*bar->fontDropDown);
    ASSERT_NE(list->parent, nullptr) << "the list is open";
    auto made = [&] {
        size_t n = 0;
        for (const auto& c : list->children)
            n += static_cast<FontName*>(c.get())->isFontPreviewPrerendered() ? 1 : 0;
        return n;
    };
    const size_t before = made();
    sui::engine().render(true);
    EXPECT_EQ(made(), before + 1) << "one preview per drawn frame";
    for (int i = 0; i < 60; ++i)
        sui::engine().render(true);
    const size_t visible = made();
    EXPECT_GT(visible, 3u);
    EXPECT_LT(visible, list->children.size()) << "items scrolled out of view wait";
    // A new text drops the preview.
    auto* first = static_cast<FontName*>(list->children.front().get());
    first->setText("Renamed");
    EXPECT_FALSE(first->isFontPreviewPrerendered());
    EXPECT_TRUE(w.save("panels", "dynamic_toolbar_text.png"));
}

// The rows of the open list that lie in its view, wholly or in part.
std::vector<FontName*> rowsInView(sui::FontNameList& list)
{
    std::vector<FontName*> rows;
    for (const auto& c : list.children) {
        auto* row = dynamic_cast<FontName*>(c.get());
        const float top = c->pos.y + list.scroll.y;
        if (row && top + row->size.y > list.pos.y && top < list.pos.y + list.size.y)
            rows.push_back(row);
    }
    return rows;
}

TEST_F(panels_fontcontrols, previewsFillInWhileThePointerRestsAndThenTheLoopRests)
{
    addText("DejaVu Sans");
    w.click(*bar->fontDropDown);
    ASSERT_TRUE(bar->fontDropDown->popupTemplate->parent) << "the list is open";
    // No input from here on: the loop draws the frames the previews need by itself.
    auto allMade = [&] {
        const std::vector<FontName*> rows = rowsInView(*list);
        return rows.size() > 3
               && std::all_of(rows.begin(), rows.end(), [](FontName* row) { return row->isFontPreviewPrerendered(); });
    };
    EXPECT_TRUE(sui::testkit::runUntil(w.engine, allMade, 3000)) << "every row in view shows its font";
    EXPECT_TRUE(w.save("panels", "font_list_previews_at_rest.png"));
    // Once they are made nothing asks for frames: the loop rests.
    sui::testkit::runFor(w.engine, 200);
    const uint64_t before = sui::engine().framesDrawn;
    sui::testkit::runFor(w.engine, 1000);
    EXPECT_EQ(sui::engine().framesDrawn, before) << "no frame drawn for a list whose previews are made";
    EXPECT_FALSE(sui::engine().framePending());
}

TEST_F(panels_fontcontrols, theListOpensAtTheChosenFont)
{
    ASSERT_GT(list->children.size(), 20u) << "a list long enough to scroll";
    const std::string chosen = list->children[list->children.size() * 3 / 4]->name;
    addText(chosen.c_str());
    ASSERT_EQ(selectedFont(), chosen);
    w.click(*bar->fontDropDown);
    ASSERT_NE(list->parent, nullptr) << "the list is open";
    w.frames(2);
    const sui::Widget& item = *list->selectedItem;
    EXPECT_EQ(item.name, chosen);
    EXPECT_GE(item.screenPos.y, list->screenPos.y) << "the chosen font is in view";
    EXPECT_LE(item.screenPos.y + item.size.y, list->screenPos.y + list->size.y) << "the chosen font is in view";
    EXPECT_TRUE(w.save("panels", "font_list_at_choice.png"));
}

// The RGBA bytes of a texture as the GPU holds it.
std::vector<uint8_t> texels(const sui::Texture& t)
{
    std::vector<uint8_t> bytes(size_t(t.width) * t.height * 4);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

// The rendering the row's label would have in the interface font.
std::vector<uint8_t> inInterfaceFont(FontName& row)
{
    std::shared_ptr<sui::Texture> made;
    std::string shown = row.getDisplayText();
    const CIwColour black { 0, 0, 0, 255 };
    sui::engine().getDefaultFont()->draw(shown, row.getFontSize(), CIwFVec2(-10000.0f, -10000.0f), row.textSize,
                                         black, row.getTextAlignment(), row.getVerticalTextAlignment(), made,
                                         row.widthUnit != sui::Unit::Content, -1, black, -1, black, nullptr);
    return made ? texels(*made) : std::vector<uint8_t> {};
}

TEST_F(panels_fontcontrols, aFontThatCannotSpellItsNameShowsItReadablyWithASampleBeside)
{
    auto named = [&](const char* prefix) {
        for (const auto& c : list->children)
            if (dynamic_cast<FontName*>(c.get()) && c->name.rfind(prefix, 0) == 0)
                return c->name;
        return std::string();
    };
    struct Case {
        const char* font;  // the start of its name in the list
        bool symbols;      // its glyphs do not spell its name
    };
    for (const Case& c : { Case { "D050000L", true }, Case { "Standard Symbols PS", true },
                           Case { "Noto Sans Hebrew", true }, Case { "DejaVu Sans", false } }) {
        SCOPED_TRACE(c.font);
        const std::string name = named(c.font);
        ASSERT_FALSE(name.empty()) << "the font is installed";
        // A text in the font: the list opens at it.
        addText(name.c_str());
        ASSERT_EQ(selectedFont(), name);
        auto* row = dynamic_cast<FontName*>(list->findWidgetByName(name.c_str()).get());
        ASSERT_NE(row, nullptr);
        w.click(*bar->fontDropDown);
        ASSERT_TRUE(bar->fontDropDown->popupTemplate->parent) << "the list is open";
        ASSERT_TRUE(sui::testkit::runUntil(w.engine, [&] { return row->isFontPreviewPrerendered(); }, 3000));
        EXPECT_TRUE(w.save("panels", std::string("font_list_") + (c.symbols ? "symbols" : "text") + ".png"));
        ASSERT_TRUE(row->textureCache());
        const bool readable = texels(*row->textureCache()) == inInterfaceFont(*row);
        if (c.symbols) {
            EXPECT_TRUE(readable) << "the name is drawn in the interface font";
            EXPECT_FALSE(row->sampleGlyphs().empty());
            EXPECT_TRUE(row->hasSampleRendering()) << "a sample of its own glyphs beside the name";
        } else {
            EXPECT_FALSE(readable) << "the name is drawn in its own face";
            EXPECT_TRUE(row->sampleGlyphs().empty());
        }
        w.click(*bar->fontDropDown);
        ASSERT_FALSE(bar->fontDropDown->popupTemplate->parent) << "the list is closed";
    }
}

// The text in the drop-down's field: the copy of the chosen row it shows.
std::string shownInField(sui::DropDown& dropDown)
{
    if (!dropDown.selectedItemHolder || dropDown.selectedItemHolder->children.empty())
        return {};
    auto* label = dynamic_cast<sui::TextLabel*>(dropDown.selectedItemHolder->children.front().get());
    return label ? label->getText() : std::string();
}

TEST_F(panels_fontcontrols, aNewTextInTheInterfaceFontOpensTheListAtItsInstalledFace)
{
    // New text is made of the interface's outline font, shipped with the application as a copy
    // of the installed Noto Sans; the toolkit names it by a name of its own.
    ASSERT_TRUE(w.scene().useEngineFont);
    ASSERT_EQ(std::filesystem::path(sui::engine().getFontPath()).filename(), "NotoSans-Regular.ttf");
    bar->fontDropDown->selectItem("Liberation Sans");
    w.scene().createText3D("Ab", 0, nullptr);
    bar->Update(true);
    bar->updateSelectedFont();
    ASSERT_NE(text().font, "Noto Sans") << "the text knows its font by the toolkit's name";
    const std::string face = selectedFont();
    EXPECT_EQ(std::filesystem::path(getSystemFonts()->findExactFont(face).path).filename(), "NotoSans-Regular.ttf")
        << "chosen: " << face;
    EXPECT_EQ(shownInField(*bar->fontDropDown), face) << "the field shows the text's font, not the one before";
    w.click(*bar->fontDropDown);
    ASSERT_TRUE(bar->fontDropDown->popupTemplate->parent) << "the list is open";
    w.frames(2);
    ASSERT_TRUE(list->selectedItem);
    const sui::Widget& item = *list->selectedItem;
    EXPECT_EQ(item.name, face);
    const float top = item.pos.y + list->scroll.y;
    EXPECT_GE(top, list->pos.y) << "the text's font is in view";
    EXPECT_LE(top + item.size.y, list->pos.y + list->size.y) << "the text's font is in view";
    EXPECT_EQ(item.backgroundColor, list->selectedItemTemplate->backgroundColor) << "and highlighted";
    EXPECT_TRUE(w.save("panels", "font_list_at_interface_font.png"));
    w.click(*bar->fontDropDown);

    // A text whose font is not installed here shows no font rather than the one chosen before.
    SR3Dtext& stored = w.scene().models.models.back().text;
    stored.font = "Gone Hand";
    stored.fontFile = "/nonexistent/GoneHand.ttf";
    bar->Update(true);
    EXPECT_EQ(selectedFont(), "");
    EXPECT_EQ(shownInField(*bar->fontDropDown), "");
}

// The rows of pixels of the open list's frame outside the list proper (the pop-up's padding above
// and below it, away from the rounded corners) that hold anything but the pop-up's background.
std::vector<int> strayRows(sui::Screen& screen, const sui::Widget& list)
{
    const sui::Widget& popup = *list.parent;
    const CIwColour bg = popup.backgroundColor;
    const int left = static_cast<int>(popup.screenPos.x + popup.cornerRadius) + 2;
    const int right = static_cast<int>(popup.screenPos.x + popup.size.x - popup.cornerRadius) - 2;
    const int top = static_cast<int>(popup.screenPos.y) + 2;
    const int bottom = static_cast<int>(popup.screenPos.y + popup.size.y) - 2;
    const int listTop = static_cast<int>(list.screenPos.y);
    const int listBottom = static_cast<int>(list.screenPos.y + list.size.y);
    std::vector<int> rows;
    for (int y = top; y < bottom; ++y) {
        if (y >= listTop && y < listBottom)
            continue;
        for (int x = left; x < right; ++x) {
            const uint32_t p = sui::testkit::pixelAt(screen, x, y);
            if ((p & 0xff) != bg.r || ((p >> 8) & 0xff) != bg.g || ((p >> 16) & 0xff) != bg.b) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

TEST_F(panels_fontcontrols, rowsStayInsideTheListWhileItScrolls)
{
    ASSERT_GT(list->children.size(), 20u) << "a list long enough to scroll";
    const std::string chosen = list->children[list->children.size() / 2]->name;
    addText(chosen.c_str());
    w.click(*bar->fontDropDown);
    ASSERT_NE(list->parent, nullptr) << "the list is open";
    w.frames(2);
    // The chosen row (drawn in the accent colour) cut in half by the list's top edge and by its
    // bottom edge, as smooth scrolling leaves it.
    const sui::Widget& item = *list->selectedItem;
    const float half = item.size.y / 2 + 0.25f;
    for (const float scrollY : { list->pos.y - item.pos.y - half, list->pos.y + list->size.y - item.pos.y - half }) {
        list->setScrollY(scrollY);
        ASSERT_FLOAT_EQ(list->scroll.y, scrollY) << "the list scrolls that far";
        ASSERT_TRUE(w.save("panels", "font_list_scrolled.png"));
        EXPECT_EQ(strayRows(*w.screen, *list), std::vector<int> {}) << "scrolled to " << scrollY;
    }
    // Wheel notches stop between rows too.
    for (int notch = 0; notch < 6; ++notch) {
        sui::testkit::pushMotion(*w.screen, static_cast<int>(list->screenPos.x + list->size.x / 2),
                                 static_cast<int>(list->screenPos.y + list->size.y / 2));
        sui::testkit::pushWheel(*w.screen, -1);
        w.frames(1);
        ASSERT_NE(list->parent, nullptr) << "the wheel keeps the list open";
        ASSERT_TRUE(w.save("panels", "font_list_scrolled.png"));
        EXPECT_EQ(strayRows(*w.screen, *list), std::vector<int> {}) << "after wheel notch " << notch + 1
                                                                     << ", scrolled to " << list->scroll.y;
    }
}


TEST_F(panels_fontcontrols, userFontPreviewsComeFromTheProvider)
{
    RecordingProvider provider;
    list->fontsProvider = &provider;
    std::vector<FontFileRef> fonts = { userFont("Aaa Cloud Hand", "e1"), FontFileRef("Liberation Sans", "/x", true) };
    bar->updateFontList(fonts);
    addText("DejaVu Sans");
    w.click(*bar->fontDropDown);
    for (int i = 0; i < 4; ++i)
        sui::engine().render(true);
    EXPECT_EQ(provider.asked, std::vector<std::string> { "Aaa Cloud Hand|" });
    list->fontsProvider = w.screen.get();
}

TEST_F(panels_fontcontrols, aFontThatDrawsNothingHoldsUpNeitherTheOthersNorTheLoop)
{
    // A library font whose file is gone heads the list: its preview gives no rendering.
    RecordingProvider provider;
    provider.file = "/nonexistent/gone.ttf";
    list->fontsProvider = &provider;
    std::vector<FontFileRef> fonts = { userFont("Aaa Gone", "e1"), FontFileRef("DejaVu Sans", "/x", true),
                                       FontFileRef("Liberation Sans", "/y", true) };
    bar->updateFontList(fonts);
    addText("DejaVu Sans");
    w.click(*bar->fontDropDown);
    ASSERT_TRUE(bar->fontDropDown->popupTemplate->parent) << "the list is open";
    auto* gone = dynamic_cast<FontName*>(list->findWidgetByName("Aaa Gone").get());
    auto* liberation = dynamic_cast<FontName*>(list->findWidgetByName("Liberation Sans").get());
    ASSERT_TRUE(gone && liberation);
    EXPECT_TRUE(sui::testkit::runUntil(w.engine, [&] { return liberation->isFontPreviewPrerendered(); }, 3000))
        << "the fonts after it get their previews";
    EXPECT_FALSE(gone->isFontPreviewPrerendered());
    EXPECT_TRUE(gone->previewFailed());
    sui::testkit::runFor(w.engine, 200);
    const uint64_t before = sui::engine().framesDrawn;
    sui::testkit::runFor(w.engine, 1000);
    EXPECT_EQ(sui::engine().framesDrawn, before) << "the font that draws nothing keeps no frames coming";
    // A new text tries again.
    gone->setText("Aaa Gone");
    EXPECT_FALSE(gone->previewFailed());
    list->fontsProvider = w.screen.get();
}

}  // namespace
