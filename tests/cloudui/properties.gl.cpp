// The entry properties window on the real main window: what it shows of an entry, the name rules
// of Save, the description kept as the user's own text (even one that equals a translation key),
// and the editing of keywords in place.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sui/Image.h"
#include "sui/SelectionList.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"
#include "tests/cloudui/CloudUiKit.h"
#include "tests/panels/MainWindowFixture.h"

namespace {

// Opens the properties dialog over a main window, edits it with simulated typing, keys and clicks,
// and reads back its fields, the state of Save and the `changes` map. Each test makes an entry
// through the fixture, opens it, edits, then saves or closes; `changes` is read only after a save.
// Keyword edits go through one shared editor, and are ended by moving the focus or by a key before
// the list is read. Keywords travel as one string with NUL between them, joined here piece by
// piece because a single literal would be cut at its first NUL.
const std::string kKeywords = std::string("one") + '\0' + "two" + '\0' + "three";

// Holds everything one scenario needs. The dialog is looked up among the main window's widgets,
// and `dialogPtr` stays null if it is absent or of another class, so each test asserts it before
// use.
struct PropertiesWindow {
    explicit PropertiesWindow(const char* theme = "light") : w(theme)
    {
        dialogPtr = std::dynamic_pointer_cast<CloudPropertiesDialog>(w.screen->widgets["cloudPropertiesDialog"]);
    }
    // The dialog is closed and taken off the engine before the entries are released, because
    // open() gave it only a raw pointer to its entry.
    ~PropertiesWindow()
    {
        if (dialogPtr) {
            dialogPtr->close();
            sui::engine().removeScreen(dialogPtr);
        }
        entries.clear();
    }

    std::shared_ptr<CloudEntry> file(const std::string& name, const std::string& keywords = kKeywords)
    {
        // Ids follow the number of entries made so far, 1 for the first and 2 for the next, so
        // they stay distinct within one fixture as long as each entry is also stored below.
        auto e = clouduitest::makeFile(&root, static_cast<int>(entries.size()) + 1, name, "1000");
        e->SetVariable("artist", "Ana");
        e->SetVariable("keywords", keywords);  // NUL separators: not a C string
        entries.push_back(e);
        return e;
    }

    // Puts the dialog on screen with the focus and runs frames, so that positions and sizes can be
    // read afterwards. The dialog gets a raw pointer, so the entry has to outlive its use; those
    // made by file() do.
    void open(const std::shared_ptr<CloudEntry>& entry)
    {
        dialogPtr->open(w.screen.get(), entry.get());
        sui::engine().addScreen(dialogPtr);
        sui::testkit::pushFocusGained(*dialogPtr);
        w.frames(6);
    }

    // Reads the labels the list really shows, in order, rather than the dialog's own `keywords`.
    // An item without a label yields "?", so it still counts and makes a comparison fail.
    std::vector<std::string> keywordTexts()
    {
        std::vector<std::string> out;
        for (const auto& item : dialogPtr->keywordList->children) {
            auto* c = dynamic_cast<sui::Container*>(item.get());
            auto* label = c ? dynamic_cast<sui::TextLabel*>(c->findWidgetByName("label").get()) : nullptr;
            out.push_back(label ? label->getText() : "?");
        }
        return out;
    }

    // The user types into a field: its text changes and it reports the change.
    void type(sui::TextField* field, const std::string& text)
    {
        // The text goes in before the event is sent, so a listener that reads the field finds the
        // new text.
        field->setText(text);
        sui::TextEvent changed(sui::EventCode::TextChanged, "");
        field->dispatch(changed, sui::Event::AtTarget);
    }

    // Sends the action straight to the button instead of clicking at its position, so this says
    // nothing about whether Save is enabled; tests check `touchEnabled` for that.
    void save()
    {
        sui::Event click(sui::EventCode::Action);
        dialogPtr->saveButton->dispatch(click, sui::Event::AtTarget);
        w.frames(2);
    }

    // Ends the running keyword edit as leaving the field does.
    void endEdit()
    {
        sui::engine().setKeyboardFocus(sui::NullWidgetPtr);
        w.frames(2);
    }

    // Has to stay the first member: members are initialised in declaration order, and the cloud
    // classes must be registered before the main window is built, or its properties window would
    // not be a CloudPropertiesDialog.
    bool registered { clouduitest::registerClasses() };
    panelstest::MainWindow w;
    // Declared before the entries made under it, so it is destroyed after them.
    CloudRootEntry root;
    std::vector<std::shared_ptr<CloudEntry>> entries;
    std::shared_ptr<CloudPropertiesDialog> dialogPtr;
};

}  // namespace

TEST(CloudUiProperties, showsTheEntryInBothThemes)
{
    for (const char* theme : { "light", "dark" }) {
        PropertiesWindow p(theme);
        ASSERT_NE(p.dialogPtr, nullptr) << "the main UI file's properties window is a CloudPropertiesDialog";
        auto entry = p.file("Garden gnome.y3d");
        entry->SetVariable("description", "A gnome with a fishing rod, printed in two parts.");
        clouduitest::giveThumbnail(entry, "default_tz_design_thumb.png");
        p.open(entry);
        CloudPropertiesDialog& d = *p.dialogPtr;
        ASSERT_TRUE(d.nameField && d.categoryField && d.artistField && d.keywordList && d.nameEditor && d.descriptionField
            && d.thumbnailImage && d.saveButton && d.addKeywordButton);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.nameField->getText(), "Garden gnome.y3d");
        EXPECT_EQ(d.artistField->getText(), "Ana");
        // file() sets no category, so this is the text shown for an entry without one.
        EXPECT_EQ(d.categoryField->getText(), "General");
        auto* id = p.w.screen->widgets.findWidget<sui::TextLabel>("cPropId");
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->getText(), "Design ID: " + entry->GetId());
        EXPECT_EQ(p.keywordTexts(), (std::vector<std::string> { "one", "two", "three" }));
        EXPECT_NE(d.thumbnailImage->getImage(), nullptr);
        EXPECT_FALSE(d.saveButton->touchEnabled) << "nothing edited yet";
        const std::string folder = sui::testkit::outputDir("cloudui_properties");
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(sui::testkit::screenshot(d, folder + "/dialog-" + theme + ".png"));
    }
}

// The main window waits behind the properties, dimmed as behind every question, until the
// window closes by either of its buttons.
TEST(CloudUiProperties, theMainWindowWaitsDimmedBehindTheProperties)
{
    // Two runs cover both buttons and both themes: Cancel in light, Save in dark.
    for (const bool saving : { false, true }) {
        SCOPED_TRACE(saving ? "save" : "cancel");
        PropertiesWindow p(saving ? "dark" : "light");
        ASSERT_NE(p.dialogPtr, nullptr);
        p.w.frames(2);
        // Measured before the dialog opens, so the limits below are relative and suit either
        // theme: from 100, the dimmed window must fall below 80 and come back to within 5 of 100.
        const double undimmed = sui::testkit::meanBrightness(*p.w.screen);
        ASSERT_GT(undimmed, 0);
        p.open(p.file("Garden gnome.y3d"));
        EXPECT_NE(p.w.screen->findWidgetByName("propertiesDimming"), nullptr);
        EXPECT_LT(sui::testkit::meanBrightness(*p.w.screen), undimmed * 0.8);
        // Save becomes available only after an edit, so the saving run changes a field first.
        if (saving)
            p.type(p.dialogPtr->artistField, "Bo");
        sui::Widget* button = saving ? p.dialogPtr->saveButton : p.w.screen->widgets.findWidget<sui::Widget>("cPropCancelButton");
        ASSERT_NE(button, nullptr);
        sui::Event click(sui::EventCode::Action);
        button->dispatch(click, sui::Event::AtTarget);
        p.w.frames(3);
        EXPECT_FALSE(p.dialogPtr->IsOpen());
        EXPECT_EQ(p.w.screen->findWidgetByName("propertiesDimming"), nullptr);
        EXPECT_NEAR(sui::testkit::meanBrightness(*p.w.screen), undimmed, undimmed * 0.05) << "closing lifts the dimming";
    }
}

TEST(CloudUiProperties, aDescriptionEqualToATranslationKeyIsKeptAsTyped)
{
    PropertiesWindow p;
    ASSERT_NE(p.dialogPtr, nullptr);
    auto entry = p.file("box.y3d");
    entry->SetVariable("description", "vPropSave");  // also the key of the text "Save"
    p.open(entry);
    CloudPropertiesDialog& d = *p.dialogPtr;
    EXPECT_EQ(d.descriptionField->getText(), "vPropSave");
    p.type(d.artistField, "Ben");
    ASSERT_TRUE(d.saveButton->touchEnabled);
    p.save();
    // Only the artist was edited, yet the description and keywords are in `changes` too: a save
    // carries the untouched fields along, which is how a translated description could slip into
    // the entry.
    EXPECT_EQ(d.changes["description"], "vPropSave");
    EXPECT_EQ(d.changes["artist"], "Ben");
    EXPECT_EQ(d.changes["keywords"], kKeywords);
    EXPECT_FALSE(d.IsOpen());

    // Edited, the description is saved as it reads.
    p.open(entry);
    p.type(d.descriptionField, "Cancel");
    p.save();
    EXPECT_EQ(d.changes["description"], "Cancel");
}

// The typed name is trimmed, a known extension at its end is taken off, and the entry's own is put
// back: "Zebra .STL" becomes "Zebra" and then "Zebra.obj". If the ending already matches, whatever
// its case, it stays as typed, so "lid.Y3D" keeps its capitals. When nothing is left before the
// extension, Save is disabled.
TEST(CloudUiProperties, theNameKeepsItsKnownExtension)
{
    struct Case {
        const char* entryName;
        const char* typed;
        bool canSave;
        // Null where Save must stay disabled; the loop moves on before reading it.
        const char* saved;
    };
    const Case cases[] = {
        { "box.y3d", "lid", true, "lid.y3d" },
        { "box.y3d", "  lid.Y3D ", true, "lid.Y3D" },
        { "box.y3d", ".y3d", false, nullptr },
        { "box.y3d", "   ", false, nullptr },
        { "notes.abc", "memo", true, "memo" },  // an unknown type gets nothing appended
        // Another known type typed at the end is taken for the file's own: the file keeps its type.
        { "Zebra tag.obj", "Zebra.stl", true, "Zebra.obj" },
        { "Zebra tag.obj", "Zebra .STL", true, "Zebra.obj" },
        { "Zebra tag.obj", ".stl", false, nullptr },
        { "Zebra tag.obj", "Zebra.v2", true, "Zebra.v2.obj" },  // a dot of the name is no type
    };
    PropertiesWindow p;
    ASSERT_NE(p.dialogPtr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        p.open(p.file(c.entryName));
        CloudPropertiesDialog& d = *p.dialogPtr;
        p.type(d.nameField, c.typed);
        EXPECT_EQ(d.saveButton->touchEnabled, c.canSave);
        if (!c.canSave) {
            // Saving closes the dialog in the other rows, so a refused row closes it here and the
            // next one opens it afresh.
            d.close();
            continue;
        }
        p.save();
        EXPECT_EQ(d.changes["filename"], c.saved);
        EXPECT_EQ(d.getName(), c.saved);
    }
}

TEST(CloudUiProperties, keywordsAreEditedInPlace)
{
    PropertiesWindow p;
    ASSERT_NE(p.dialogPtr, nullptr);
    // An explicit empty string, since leaving the argument out would give the entry the three
    // default keywords.
    p.open(p.file("box.y3d", std::string()));
    CloudPropertiesDialog& d = *p.dialogPtr;

    // A new keyword item opens the editor over its label; several pieces make several keywords.
    sui::TouchEvent press(sui::EventCode::Press, 0, 0, 0.0f, nullptr, 1);
    d.onAddKeywordPressed(press);
    ASSERT_NE(d.editedItem, nullptr);
    EXPECT_EQ(d.nameEditor->visibility, sui::Overlapping);
    EXPECT_EQ(d.nameEditor->getText(), "New keyword");
    d.nameEditor->setText("red, blue ,,green");
    p.endEdit();
    // The text is split at commas, each piece is trimmed and empty pieces are dropped, so four
    // pieces give three keywords, with the first in place of the new item.
    EXPECT_EQ(p.keywordTexts(), (std::vector<std::string> { "red", "blue", "green" }));
    EXPECT_EQ(d.nameEditor->visibility, sui::Collapsed);
    EXPECT_TRUE(d.saveButton->touchEnabled);

    // A repeat, whatever its letter case, deletes the edited keyword instead.
    d.onAddKeywordPressed(press);
    d.nameEditor->setText("BLUE");
    p.endEdit();
    EXPECT_EQ(p.keywordTexts(), (std::vector<std::string> { "red", "blue", "green" }));

    // Escape, or an emptied text, keeps the keyword as it was.
    d.keywordList->selectItem("0", false);
    d.renameSelectedKeyword();
    d.nameEditor->setText("crimson");
    sui::KeyboardEvent escape(sui::EventCode::KeyDown, SDLK_ESCAPE, 0, false);
    d.nameEditor->dispatch(escape, sui::Event::AtTarget);
    p.w.frames(2);
    EXPECT_TRUE(escape.cancel) << "Escape ends the edit, not the window";
    EXPECT_TRUE(d.IsOpen());
    d.renameSelectedKeyword();
    // Blanks alone count as an emptied text. This edit ends with Return, where the one before
    // ended with Escape.
    d.nameEditor->setText("  ");
    sui::KeyboardEvent enter(sui::EventCode::KeyDown, SDLK_RETURN, 0, false);
    d.nameEditor->dispatch(enter, sui::Event::AtTarget);
    p.w.frames(2);
    EXPECT_EQ(p.keywordTexts(), (std::vector<std::string> { "red", "blue", "green" }));

    // A new keyword left as its placeholder, or cancelled, does not stay behind.
    d.onAddKeywordPressed(press);
    // The new item is in the list while it is still being edited, so the count is 4 until the edit
    // ends and the unchanged placeholder is removed.
    EXPECT_EQ(p.keywordTexts().size(), 4u);
    p.endEdit();
    d.onAddKeywordPressed(press);
    d.nameEditor->setText("yellow");
    sui::KeyboardEvent cancel(sui::EventCode::KeyDown, SDLK_ESCAPE, 0, false);
    d.nameEditor->dispatch(cancel, sui::Event::AtTarget);
    p.w.frames(2);
    EXPECT_EQ(p.keywordTexts(), (std::vector<std::string> { "red", "blue", "green" }));

    p.save();
    // The joined string has NUL between keywords and none at the end. Starting from a std::string
    // makes each + append, and the comparison covers the NUL bytes as well.
    EXPECT_EQ(d.changes["keywords"], std::string("red") + '\0' + "blue" + '\0' + "green");
}

TEST(CloudUiProperties, theRemoveIconDeletesAKeyword)
{
    PropertiesWindow p;
    ASSERT_NE(p.dialogPtr, nullptr);
    p.open(p.file("box.y3d"));
    CloudPropertiesDialog& d = *p.dialogPtr;
    auto* second = dynamic_cast<sui::Container*>(d.keywordList->children.at(1).get());
    ASSERT_NE(second, nullptr);
    auto remove = second->findWidgetByName("removeIcon");
    ASSERT_NE(remove, nullptr);
    // The click below aims at the icon's centre, which means nothing until layout has given the
    // icon a size.
    ASSERT_GT(remove->size.x, 0.0f) << "the icon is laid out";
    panelstest::clickAt(p.w.engine, d, panelstest::midX(*remove), panelstest::midY(*remove));
    EXPECT_EQ(p.keywordTexts(), (std::vector<std::string> { "one", "three" }));
    EXPECT_TRUE(d.saveButton->touchEnabled);
    p.save();
    EXPECT_EQ(d.changes["keywords"], std::string("one") + '\0' + "three");
}

TEST(CloudUiProperties, reopeningShowsOnlyTheNewEntrysKeywords)
{
    PropertiesWindow p;
    ASSERT_NE(p.dialogPtr, nullptr);
    p.open(p.file("box.y3d"));
    CloudPropertiesDialog& d = *p.dialogPtr;
    // Closed without saving, so the three keywords of the first entry are still in the dialog's
    // hands when the second one opens.
    d.close();
    p.open(p.file("lid.y3d", std::string("solo")));
    EXPECT_EQ(p.keywordTexts(), std::vector<std::string> { "solo" });
    EXPECT_EQ(d.keywordList->children.at(0)->name, "0") << "numbered from 0 again";
    // The list on screen and the dialog's own keywords are filled separately, so both are checked
    // for leftovers.
    EXPECT_EQ(d.keywords.size(), 1u);
    EXPECT_FALSE(d.saveButton->touchEnabled);
}

TEST(CloudUiProperties, pressingTheSelectedKeywordAgainRenamesIt)
{
    PropertiesWindow p;
    ASSERT_NE(p.dialogPtr, nullptr);
    p.open(p.file("box.y3d"));
    CloudPropertiesDialog& d = *p.dialogPtr;
    auto* first = dynamic_cast<sui::Container*>(d.keywordList->children.at(0).get());
    ASSERT_NE(first, nullptr);
    auto label = first->findWidgetByName("label");
    ASSERT_NE(label, nullptr);
    panelstest::clickAt(p.w.engine, d, panelstest::midX(*label), panelstest::midY(*label));
    EXPECT_EQ(d.keywordList->selectedItem.get(), first) << "the first press selects";
    EXPECT_EQ(d.editedItem, nullptr) << "and does not rename";
    // The same point is pressed again; what differs is that the item is now already selected, and
    // that turns the press into a rename.
    panelstest::clickAt(p.w.engine, d, panelstest::midX(*label), panelstest::midY(*label));
    ASSERT_EQ(d.editedItem.get(), first);
    p.w.frames(3);
    EXPECT_EQ(d.nameEditor->getText(), "one");
    EXPECT_EQ(label->visibility, sui::Hidden);
    EXPECT_NEAR(d.nameEditor->screenPos.y, label->screenPos.y, 1.0f) << "the editor lies over the label";
    // The editor's box starts further left than the label by its own padding: with a padding of 8
    // and a label at 100, the box belongs at 92, so the text does not jump when editing starts.
    EXPECT_NEAR(d.nameEditor->screenPos.x + d.nameEditor->padding.left, label->screenPos.x, 1.0f) << "its text where the label's was";
    const std::string folder = sui::testkit::outputDir("cloudui_properties");
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(sui::testkit::screenshot(d, folder + "/renaming-light.png"));
    d.nameEditor->setText("uno");
    p.endEdit();
    // The new text replaces the keyword at its old position, and the label hidden during the edit
    // is visible again.
    EXPECT_EQ(p.keywordTexts(), (std::vector<std::string> { "uno", "two", "three" }));
    EXPECT_EQ(label->visibility, sui::Visible);
}
