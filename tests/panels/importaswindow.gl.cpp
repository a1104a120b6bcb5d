// The import-as window for 2D designs on the real main window: a drawing or cutting design opened
// from the File menu asks what to make of it, each of the six kinds becomes a new tab named after
// the file whose solid admesh finds closed and of positive volume, and a scene made for the file
// never outlives the question: it is freed when the design gives nothing, on Cancel or Escape and
// when the window is closed from its caption or by the window manager. Each kind's caption keeps
// its words whole in every language, a Japanese loan word in katakana too.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "graphics/AlertSink.h"
#include "model/SR3DmeshPool.h"
#include "panels/TrazioFileImportWizard.h"
#include "core/strutil.h"
#include "sui/Font.h"
#include "sui/Lang.h"
#include "sui/TextLabel.h"
#include "sui/platform/NfdScript.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/support/Admesh.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using panelstest::MainWindow;
using panelstest::midX;
using panelstest::midY;

namespace {

constexpr const char* kSuite = "panels_importaswindow";

// Pairs the main window with its import window. The pointer is borrowed from the screen, so a
// Wizard must not outlive the MainWindow it was given. The cast gives null when the screen holds
// nothing or a widget of another type, hence the check on it in several tests.
struct Wizard {
    explicit Wizard(MainWindow& w_)
        : w(w_), window(dynamic_cast<TrazioFileImportWizard*>(w_.screen->trazioFileImportWizard.get()))
    {
    }

    // A press and release on a part of the window, delivered to the window's own screen.
    void click(const sui::Widget& target)
    {
        // The motion gets a frame of its own, so the pointer is already over the target when the
        // button goes down. The three frames after the click let its effects run before the caller
        // checks them.
        sui::testkit::pushMotion(*window, midX(target), midY(target));
        w.frames(1);
        sui::testkit::click(w.engine, *window, midX(target), midY(target));
        w.frames(3);
    }
    // A fatal assertion returns only from the function it stands in, so a missing button ends this
    // helper with a recorded failure while the calling test runs on.
    void clickButton(const char* name)
    {
        const auto& button = w.screen->widgets[name];
        ASSERT_TRUE(button) << name;
        click(*button);
    }
    // Takes the picture of the import window, not of the main window behind it.
    bool save(const std::string& name) { return sui::testkit::screenshot(*window, sui::testkit::outputDir(kSuite) + "/" + name); }

    MainWindow& w;
    TrazioFileImportWizard* window;
};

// Opens a file the way File > Open does with the path chosen in the native dialog.
void openFromFileMenu(MainWindow& w, const std::string& path)
{
    // The script has to be in place and its answer queued before the command runs, since the
    // command asks for the path. It stays in scope until the frames have run.
    sui::nfd::ScopedNfdScript dialogs;
    sui::nfd::NfdScript::pushAnswer("ok:" + path);
    w.screen->fileCommand("Open");
    w.frames(3);
}

// Counts the canvas's scenes. A temporary scene is not among them, which is why the count stays
// the same while the window is still asking.
size_t tabCount(const MainWindow& w) { return w.screen->canvasWidget->sceneList().size(); }

// The path data is well formed; what breaks the file is the closing tag, which ends without its
// '>'.
std::string brokenSvg(t3dtest::TempDir& dir)
{
    return dir.write("broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'><path d='M 0 0 L 10 10 Z'</svg");
}

// The words a line of the caption may not break inside: those between spaces, and in Japanese,
// which breaks between any two kana, each run of katakana ("ジュエリーボックス"), a loan word a
// reader sees cut when its last sound stands alone on the next line.
std::vector<std::string> unbreakableWords(const std::string& text)
{
    // Collects a word until a character that may stand beside a line break, then starts anew. For
    // "3D ボックス型" the space ends "3D", the kanji ends "ボックス" and is itself dropped, so the result
    // is those two words.
    std::vector<std::string> words;
    std::string word;
    bool inKatakana = false;
    int i = 0;
    // Here at is the byte offset where the current character starts and i the one just past it, so
    // the text between them is that character's whole UTF-8 sequence. The loop stops when the
    // decoder returns zero at the end of the string.
    for (int at = 0; uint32_t c = strutil::u8_nextchar(text.c_str(), &i); at = i) {
        // The range takes in the katakana letters and 0x30FC the long vowel mark, which belongs to
        // the word it lengthens. The middle dot 0x30FB lies between the two and is left out, so it
        // parts two loan words.
        const bool kana = (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC;
        const bool wide = c >= 0x2E80;
        // A word also ends where katakana meets other text without a space: "3Dボックス" gives "3D"
        // and "ボックス".
        if (c == ' ' || (wide && !kana) || kana != inKatakana) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
        // Updated only after the comparison above, which needs the state of the character before.
        // Separators set it too, so a run of katakana after a space begins with an empty word and
        // pushes nothing extra.
        inKatakana = kana;
        if (c != ' ' && !(wide && !kana))
            word += text.substr(static_cast<size_t>(at), static_cast<size_t>(i - at));
    }
    // The last word has no separator behind it to push it.
    if (!word.empty())
        words.push_back(word);
    return words;
}

}  // namespace

TEST(panels_importaswindow, everyCaptionKeepsItsWordsWholeInEveryLanguage)
{
    MainWindow w;
    Wizard wizard(w);
    ASSERT_NE(wizard.window, nullptr);
    const std::string svg = t3dtest::fixture("shapes/design.svg");
    const Lang* lang = sui::Engine::language();
    ASSERT_NE(lang, nullptr);
    // One window serves all languages, so each turn changes the language first, opens the question
    // anew and has to close it again before the next.
    for (const std::string& code : lang->getLanguages()) {
        SCOPED_TRACE(code);
        w.screen->changeLanguage(code.c_str());
        openFromFileMenu(w, svg);
        ASSERT_TRUE(wizard.window->IsOpen());
        // Lets the captions settle in the new language before their sizes are read.
        w.frames(4);
        ASSERT_TRUE(wizard.save("captions_" + code + ".png"));
        for (const auto* tile : { &wizard.window->extrusionButton, &wizard.window->cookieCutterButton,
                                  &wizard.window->jewelleryBoxButton, &wizard.window->stencilButton,
                                  &wizard.window->stencilBoxButton, &wizard.window->waxExtrudeButton }) {
            auto* tileBox = dynamic_cast<sui::Container*>(tile->get());
            ASSERT_NE(tileBox, nullptr);
            sui::TextLabel* caption = nullptr;
            // The label is found by its type among the tile's children; if there were several, the
            // last would count.
            for (const auto& child : tileBox->children)
                if (auto* label = dynamic_cast<sui::TextLabel*>(child.get()))
                    caption = label;
            ASSERT_NE(caption, nullptr) << (*tile)->name;
            ASSERT_NE(caption->getFont(), nullptr);
            ASSERT_FALSE(caption->getText().empty()) << (*tile)->name;
            // A box far larger than any caption, so that a word is measured on a single line. In a
            // box of the label's width it could wrap and seem to fit.
            const CIwFVec2 unbounded(1000000.0f, 1000000.0f);
            for (std::string word : unbreakableWords(caption->getText())) {
                const float width = caption->getFont()->calculateSize(word, caption->getFontSize(), unbounded, 0).x;
                // Half a unit is allowed for rounding: in a label 80 wide a word of 80.4 passes
                // and one of 80.6 fails.
                EXPECT_LE(width, caption->size.x + 0.5f)
                    << code << " " << (*tile)->name << ": \"" << word << "\" of \"" << caption->getText() << "\" is broken inside";
            }
        }
        wizard.clickButton("importTrazioFileDialogCancelButton");
        ASSERT_FALSE(wizard.window->IsOpen());
    }
}

TEST(panels_importaswindow, opensFromTheFileMenuWithItsSixKindsInBothThemes)
{
    // The theme is given to the main window when it is made, so each theme gets a fresh one, which
    // also starts with a single tab.
    for (const char* theme : { "light", "dark" }) {
        MainWindow w(theme);
        Wizard wizard(w);
        ASSERT_NE(wizard.window, nullptr) << "registered under the name the main screen creates";
        const std::string svg = t3dtest::fixture("shapes/design.svg");

        openFromFileMenu(w, svg);

        ASSERT_TRUE(wizard.window->IsOpen()) << theme;
        EXPECT_EQ(wizard.window->getParentScreen(), w.screen.get());
        EXPECT_EQ(wizard.window->path, svg);
        EXPECT_EQ(wizard.window->fileType, file_types::FT_SVG);
        // The scene for the file exists as soon as the window asks, but as a temporary one outside
        // the tabs.
        ASSERT_NE(wizard.window->targetScene(), nullptr);
        EXPECT_TRUE(w.screen->isTemporaryScene(wizard.window->targetScene()));
        EXPECT_EQ(tabCount(w), 1u) << "no tab before the user has chosen";
        ASSERT_TRUE(wizard.window->caption);
        EXPECT_EQ(wizard.window->caption->getText(), "Import as");
        ASSERT_TRUE(wizard.window->fileNameLabel);
        EXPECT_EQ(wizard.window->fileNameLabel->getText(), "design.svg");
        for (const auto* button : { &wizard.window->extrusionButton, &wizard.window->cookieCutterButton,
                                    &wizard.window->jewelleryBoxButton, &wizard.window->stencilButton,
                                    &wizard.window->stencilBoxButton, &wizard.window->waxExtrudeButton,
                                    &wizard.window->cancelButton }) {
            ASSERT_TRUE(*button);
            EXPECT_GT((*button)->size.x, 24.0f) << (*button)->name;
            EXPECT_GT((*button)->size.y, 24.0f) << (*button)->name;
        }
        // The six kinds side by side in two rows, Cancel under them on the right.
        EXPECT_FLOAT_EQ(wizard.window->extrusionButton->screenPos.y, wizard.window->jewelleryBoxButton->screenPos.y);
        // Screen y grows downwards, so a greater value means a lower row.
        EXPECT_GT(wizard.window->stencilButton->screenPos.y, wizard.window->extrusionButton->screenPos.y);
        EXPECT_GT(wizard.window->cancelButton->screenPos.y, wizard.window->waxExtrudeButton->screenPos.y);
        EXPECT_GT(wizard.window->cancelButton->screenPos.x, wizard.window->stencilBoxButton->screenPos.x);
        // Hovering a kind marks it.
        sui::testkit::pushMotion(*wizard.window, midX(*wizard.window->cookieCutterButton),
                                 midY(*wizard.window->cookieCutterButton));
        // The hover has to be drawn before the picture is taken.
        w.frames(2);
        ASSERT_TRUE(wizard.save(std::string("window_") + theme + ".png"));

        wizard.clickButton("importTrazioFileDialogCancelButton");
        EXPECT_FALSE(wizard.window->IsOpen());
    }
}

TEST(panels_importaswindow, everyKindBecomesANewTabWithASoundSolid)
{
    if (!t3dtest::haveProgram("admesh"))
        T3D_SKIP_WITHOUT_TOOL("admesh is not installed");
    // The two box kinds yield two root models, the others one. The last two rows run the same path
    // from design files instead of an SVG.
    const struct Case {
        const char* button;
        const char* file;
        size_t models;  // root models of the new tab
    } cases[] = {
        { "importTrazioFileDialogExtrusionButton", "shapes/design.svg", 1 },
        { "importTrazioFileDialogCookieCutterButton", "shapes/design.svg", 1 },
        { "importTrazioFileDialogJewelleryBoxButton", "shapes/design.svg", 2 },
        { "importTrazioFileDialogStencilButton", "shapes/design.svg", 1 },
        { "importTrazioFileDialogStencilBoxButton", "shapes/design.svg", 2 },
        { "importTrazioFileDialogWaxExtrudeButton", "shapes/design.svg", 1 },
        { "importTrazioFileDialogExtrusionButton", "designformats/trazio/shapes-v4.trazio", 1 },
        { "importTrazioFileDialogStencilBoxButton", "designformats/trazio/shapes-v5.trazio3", 2 },
    };
    t3dtest::TempDir dir;
    // One main window takes all the cases and its tabs pile up, so each case compares with the
    // count it started from.
    MainWindow w;
    Wizard wizard(w);
    ASSERT_NE(wizard.window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.file);
        const std::string path = t3dtest::fixture(c.file);
        const size_t tabsBefore = tabCount(w);

        openFromFileMenu(w, path);
        ASSERT_TRUE(wizard.window->IsOpen());
        wizard.clickButton(c.button);

        EXPECT_FALSE(wizard.window->IsOpen()) << "the window closes after the import";
        ASSERT_EQ(tabCount(w), tabsBefore + 1);
        EXPECT_TRUE(w.screen->temporaryScenes.empty());
        // Fetched only after the import, when the new tab is the current one; before it, this
        // would be the previous case's scene.
        SRscene& scene = w.scene();
        EXPECT_GE(scene.sceneId, 0);
        EXPECT_EQ(w.screen->selectedTabDisplayName(), filesystem::path(path).stem());
        EXPECT_EQ(scene.models.models.size(), c.models);
        EXPECT_EQ(scene.models.getSelectedCount(), c.models) << "the new models are the selection";

        // The whole tab as the printer gets it, checked by an independent tool.
        const std::string stl = dir.file(std::string(c.button) + "-" + filesystem::path(path).stem() + ".stl");
        ASSERT_TRUE(scene.exportSTL(stl, false));
        const t3dtest::AdmeshReport r = t3dtest::admeshReport(stl);
        ASSERT_TRUE(r.ran) << r.text;
        EXPECT_GT(r.volume, 0.0) << r.text;
        // The figures from here on count defects found or repairs made, so zero in each means that
        // admesh had nothing to mend.
        EXPECT_EQ(r.facetsAdded, 0) << "holes in the solid\n" << r.text;
        EXPECT_EQ(r.backwardsEdges, 0) << r.text;
        EXPECT_EQ(r.facetsReversed, 0) << r.text;
        EXPECT_EQ(t3dtest::admeshStatistic(r.text, "Normals fixed"), 0.0) << "every facet has its true normal\n" << r.text;

        // The kind is one undo step, whichever way it was built.
        EXPECT_EQ(scene.undoHistory.cursor, 1);
        // Undoing once must empty the scene even for the kinds with two models, and redoing once
        // must bring both back. The redo also puts the models back for the picture below.
        scene.undoHistory.undo(scene.models, unsigned(scene.sceneId), scene.pool);
        EXPECT_EQ(scene.models.modelCount(), 0u);
        scene.undoHistory.redo(scene.models, unsigned(scene.sceneId), scene.pool);
        EXPECT_EQ(scene.models.modelCount(), c.models);
        w.frames(4);
        // Drops the prefix shared by all the button names and adds the file type: the first case
        // gives "result_ExtrusionButton_svg.png". The type keeps the two extrusion cases from
        // overwriting each other.
        const std::string shot = std::string("result_") + (c.button + std::strlen("importTrazioFileDialog"))
            + "_" + filesystem::path(path).extension().substr(1) + ".png";
        EXPECT_TRUE(w.save(kSuite, shot));
    }
}

TEST(panels_importaswindow, anSvgMadeACookieCutterOpensInANewTabAndTheRecentList)
{
    t3dtest::TempDir dir;
    // A copy under a name of its own, so that "heart" in the checks below can only come from the
    // opened path.
    const std::string svg = dir.file("heart.svg");
    std::filesystem::copy_file(t3dtest::fixture("shapes/design.svg"), svg);
    MainWindow w;
    Wizard wizard(w);
    const std::vector<std::string> before = w.screen->tabDisplayNames();

    openFromFileMenu(w, svg);
    wizard.clickButton("importTrazioFileDialogCookieCutterButton");

    std::vector<std::string> expected = before;
    // The new tab goes to the end and the tabs before it keep their names and order.
    expected.push_back("heart");
    EXPECT_EQ(w.screen->tabDisplayNames(), expected);
    // The scene already has a file name to be saved under, though nothing has been stored there.
    EXPECT_EQ(w.scene().storagePath.filename(), "heart.y3d");
    EXPECT_EQ(w.scene().storageKind, SRscene::STORAGE_NONE) << "made from a drawing, not yet saved";
    ASSERT_EQ(w.scene().models.models.size(), 1u);
    EXPECT_TRUE(w.scene().undoHistory.canUndo()) << "the cutter is one step of the new scene";
    ASSERT_EQ(w.settings->recentFiles.size(), 1u);
    // The list holds the absolute path with forward slashes, so the expected path is brought to
    // the same form.
    EXPECT_EQ(w.settings->recentFiles.front(), filesystem::path(svg).absolute().str('/'));
}

TEST(panels_importaswindow, aBrokenDesignIsReportedAndLeavesNothingBehind)
{
    t3dtest::TempDir dir;
    // The table's files are written while it is being built, so the directory must be declared
    // before it. The path is a string of its own because it is made at run time.
    const struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        { brokenSvg(dir), "The SVG drawing could not be opened." },
        { dir.write("broken.trazio3", "not a design file at all"), "The design file could not be opened." },
    };
    MainWindow w;
    Wizard wizard(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Measured before the file is opened, so a mesh left over from either step, opening or
        // importing, shows up in the comparison at the end.
        const size_t pool = meshes.meshList.size();
        const size_t tabs = tabCount(w);
        // Throws away earlier alerts, so the single record expected below belongs to this case.
        gfx::AlertSink::takeRecords();

        openFromFileMenu(w, c.path);
        // A broken file still brings up the question and gets its scene. The one alert checked
        // below covers the opening and the import together.
        ASSERT_TRUE(wizard.window->IsOpen());
        ASSERT_EQ(w.screen->temporaryScenes.size(), 1u);
        wizard.clickButton("importTrazioFileDialogExtrusionButton");

        const auto records = gfx::AlertSink::takeRecords();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records.front().message, c.message);
        EXPECT_FALSE(wizard.window->IsOpen()) << "the window closes after a failed import too";
        EXPECT_EQ(tabCount(w), tabs);
        EXPECT_TRUE(w.screen->temporaryScenes.empty()) << "the scene made for the file is freed";
        // The window must let go of the pointer as well, as the scene behind it is gone.
        EXPECT_EQ(wizard.window->targetScene(), nullptr);
        EXPECT_EQ(meshes.meshList.size(), pool);
    }
}

TEST(panels_importaswindow, cancelAndClosingTheWindowFreeTheSceneMadeForTheFile)
{
    const std::string svg = t3dtest::fixture("shapes/design.svg");
    MainWindow w;
    Wizard wizard(w);
    // All four ways run on the same window, so each turn after the first also shows that it opens
    // again after the previous closing.
    for (const char* how : { "cancel", "escape", "caption", "window manager" }) {
        SCOPED_TRACE(how);
        const size_t tabs = tabCount(w);
        openFromFileMenu(w, svg);
        ASSERT_TRUE(wizard.window->IsOpen());
        // Without a scene here, finding none after closing would prove nothing.
        ASSERT_EQ(w.screen->temporaryScenes.size(), 1u);

        // Made a string so that the comparisons below look at the text and not at the addresses of
        // the literals.
        const std::string way = how;
        if (way == "cancel") {
            wizard.clickButton("importTrazioFileDialogCancelButton");
        } else if (way == "escape") {
            // The desktop gives the new window the keyboard.
            sui::testkit::pushFocusGained(*wizard.window);
            w.frames(2);
            sui::testkit::pushKey(*wizard.window, SDLK_ESCAPE);
            w.frames(2);
        } else if (way == "caption") {
            wizard.click(*wizard.window->closeButton);
        } else {
            sui::testkit::pushClose(*wizard.window);
            w.frames(2);
        }

        EXPECT_FALSE(wizard.window->IsOpen());
        EXPECT_TRUE(w.screen->temporaryScenes.empty());
        EXPECT_EQ(wizard.window->targetScene(), nullptr);
        EXPECT_EQ(tabCount(w), tabs) << "no tab opens";
    }
}

TEST(panels_importaswindow, mergingIntoTheOpenSceneAddsThereAndCancelLeavesItAlone)
{
    const std::string svg = t3dtest::fixture("shapes/design.svg");
    MainWindow w;
    Wizard wizard(w);
    SRscene& scene = w.scene();

    // Merged: the window asks for the current scene, which is no one's to free.
    EXPECT_EQ(w.screen->importFiles(&scene, { svg }, 0, 2), -1);
    // The call returns with the question still open, so nothing has been added to the scene yet.
    ASSERT_TRUE(wizard.window->IsOpen());
    EXPECT_EQ(wizard.window->targetScene(), &scene);
    wizard.clickButton("importTrazioFileDialogCancelButton");
    EXPECT_EQ(tabCount(w), 1u);
    EXPECT_EQ(&w.scene(), &scene) << "the open scene stays";
    EXPECT_TRUE(scene.models.models.empty());

    // The scene is still empty after the Cancel, so the one model found below comes from this
    // second merge alone.
    EXPECT_EQ(w.screen->importFiles(&scene, { svg }, 0, 2), -1);
    wizard.clickButton("importTrazioFileDialogStencilButton");
    EXPECT_EQ(tabCount(w), 1u) << "a merge opens no tab";
    EXPECT_EQ(scene.models.models.size(), 1u);
}

TEST(panels_importaswindow, aReleaseOnAKindEndsTheQuestionEvenAfterAPressElsewhere)
{
    const std::string svg = t3dtest::fixture("shapes/design.svg");
    MainWindow w;
    Wizard wizard(w);
    const size_t tabs = tabCount(w);
    openFromFileMenu(w, svg);
    ASSERT_TRUE(wizard.window->IsOpen());
    const sui::Widget& heading = *wizard.window->fileNameLabel;
    const sui::Widget& kind = *wizard.window->waxExtrudeButton;

    // The press gets a frame to itself, so the window has handled it on the heading before the
    // pointer moves on to the kind and the button is released there.
    sui::testkit::pushButton(w.engine, *wizard.window, true, midX(heading), midY(heading));
    w.frames(1);
    sui::testkit::pushMotion(*wizard.window, midX(kind), midY(kind));
    sui::testkit::pushButton(w.engine, *wizard.window, false, midX(kind), midY(kind));
    w.frames(3);

    EXPECT_FALSE(wizard.window->IsOpen());
    EXPECT_EQ(tabCount(w), tabs + 1);
}

TEST(panels_importaswindow, aSecondFileGivesBackTheSceneOfAnUnansweredFirst)
{
    const std::string svg = t3dtest::fixture("shapes/design.svg");
    MainWindow w;
    Wizard wizard(w);
    SRscene* first = w.screen->createTemporaryScene();
    wizard.window->show(svg, first, file_types::FT_SVG);
    SRscene* second = w.screen->createTemporaryScene();
    // Asking about a second scene frees the first, which nobody answered for. From here on first
    // is only an address to look up and must not be dereferenced.
    wizard.window->show(svg, second, file_types::FT_SVG);

    EXPECT_FALSE(w.screen->isTemporaryScene(first));
    EXPECT_TRUE(w.screen->isTemporaryScene(second));
    // Shown again for the same scene, it keeps it.
    wizard.window->show(svg, second, file_types::FT_SVG);
    EXPECT_TRUE(w.screen->isTemporaryScene(second));
    // The calls to show above bypass the File menu, so the window is handed to the engine here
    // before it is given frames and a click.
    sui::engine().addScreen(w.screen->trazioFileImportWizard);
    w.frames(3);
    wizard.clickButton("importTrazioFileDialogCancelButton");
    EXPECT_TRUE(w.screen->temporaryScenes.empty());
}
