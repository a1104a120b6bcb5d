// The lithophane wizard in the real main window: an image opened from disk shows the wizard;
// each kind button builds that kind into a new tab (one selected model, one undo step, a sound
// solid by admesh); an image merged into a scene lands there without a tab; a broken or
// unsupported image shows "CantOpenLithophane" and changes nothing (and no preview); Cancel, Escape and the
// caption's close button leave nothing behind. The wizard is saved in both themes as
// test-output/panels_lithophaneimportwizard/wizard-<theme>.png, each result in the main window
// beside it.
#include <cmath>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "panels/LithophaneImportWizard.h"
#include "scene/grid3d.h"
#include "sui/Image.h"
#include "sui/TextLabel.h"
#include "sui/Texture.h"
#include "tests/panels/MainWindowFixture.h"
#include "tests/shapes/ImageFixtures.h"
#include "tests/support/Admesh.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kLithophaneImportWizardSuite = "panels_lithophaneimportwizard";
constexpr unsigned kImageWidth = 64;
constexpr unsigned kImageHeight = 48;

class panels_lithophaneimportwizard : public ::testing::Test {
protected:
    explicit panels_lithophaneimportwizard(const char* theme = "light") : w(theme) {}

    void SetUp() override
    {
        wizard = dynamic_cast<LithophaneImportWizard*>(w.screen->lithophaneImportWizard.get());
        ASSERT_NE(wizard, nullptr) << "the main screen made no lithophane wizard";
        ASSERT_TRUE(wizard->flatButton && wizard->tubeButton && wizard->halfTubeButton && wizard->thirdTubeButton &&
                    wizard->quarterTubeButton && wizard->elevButton && wizard->cancelButton);
        gfx::AlertSink::takeRecords();
    }

    // A picture with a dark-to-light ramp across and a darker band down the middle, so every
    // kind gets its full range of thickness.
    std::string picture(const std::string& name, shapetest::ImageFile kind = shapetest::ImageFile::Png)
    {
        const shapetest::RgbaImage image = shapetest::greyImage(kImageWidth, kImageHeight, [](unsigned c, unsigned r) {
            const int ramp = int(c * 255 / (kImageWidth - 1));
            return r > kImageHeight / 3 && r < 2 * kImageHeight / 3 ? ramp / 3 : ramp;
        });
        const std::string path = dir.file(name);
        EXPECT_TRUE(shapetest::writeImage(path, image, kind));
        return path;
    }

    std::string fileWith(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // File > Open with the image: a scene is made for it and the wizard asks for the kind.
    SRscene* open(const std::string& path)
    {
        EXPECT_TRUE(w.screen->openSceneFromHD(path.c_str(), true, nullptr));
        // The desktop gives the new window the keyboard.
        sui::testkit::pushFocusGained(*wizard);
        w.frames(4);
        EXPECT_TRUE(wizard->IsOpen());
        EXPECT_EQ(wizard->imagePath, path);
        EXPECT_NE(wizard->targetScene(), nullptr);
        EXPECT_TRUE(w.screen->isTemporaryScene(wizard->targetScene()));
        return wizard->targetScene();
    }

    // A click on a part of the wizard's window, as a user's: move, press, release.
    void click(const sui::Widget& target)
    {
        sui::testkit::pushMotion(*wizard, panelstest::midX(target), panelstest::midY(target));
        w.frames(1);
        sui::testkit::click(w.engine, *wizard, panelstest::midX(target), panelstest::midY(target));
        w.frames(3);
    }

    size_t tabs() const { return w.screen->canvasWidget->sceneList().size(); }

    bool saveWizard(const std::string& name)
    {
        const std::string folder = sui::testkit::outputDir(kLithophaneImportWizardSuite);
        std::filesystem::create_directories(folder);
        return sui::testkit::screenshot(*wizard, folder + "/" + name);
    }

    gfx::ScopedAlertScript alerts;
    t3dtest::TempDir dir;
    panelstest::MainWindow w;
    LithophaneImportWizard* wizard { nullptr };
};

class panels_lithophaneimportwizard_dark : public panels_lithophaneimportwizard {
protected:
    panels_lithophaneimportwizard_dark() : panels_lithophaneimportwizard("dark") {}
};

// The pool mesh of the scene's first model, inside its group when it has one.
const SR3Dmesh& meshOf(const SRscene& scene)
{
    const SR3DsceneModel* model = &scene.models.models.at(0);
    while (model->modelType == SR3DsceneModel::TYPE_GROUP && !model->children.empty())
        model = &model->children.front();
    return scene.pool->meshList.at(size_t(model->meshIndex));
}

// The extent of the exported model along each axis, from admesh's report.
struct Extents {
    double x, y, z;
};

Extents extentsOf(const std::string& report)
{
    const auto span = [&report](const char* axis) {
        const std::regex re(std::string("Min ") + axis + R"( = *(-?[0-9.]+), Max )" + axis + R"( = *(-?[0-9.]+))");
        std::smatch m;
        return std::regex_search(report, m, re) ? std::stod(m[2]) - std::stod(m[1]) : -1.0;
    };
    return { span("X"), span("Y"), span("Z") };
}

}  // namespace

TEST_F(panels_lithophaneimportwizard, eachKindButtonBuildsThatKindIntoANewTab)
{
    ASSERT_TRUE(t3dtest::haveProgram("admesh")) << "admesh checks the lithophanes";
    const grid3d& grid = *w.scene().grid;
    // The tubes keep their size, taller than the bed as some are.
    w.settings->largeModelAction = 2;
    struct Case {
        const char* name;
        std::shared_ptr<sui::Widget> LithophaneImportWizard::*button;
        SR3Dmesh::ID_TYPES meshType;
        float arc;  // of a tube; 0 for the flat kinds
    };
    const Case cases[] = {
        { "flat", &LithophaneImportWizard::flatButton, SR3Dmesh::ID_IMAGE_FLAT, 0 },
        { "tube", &LithophaneImportWizard::tubeButton, SR3Dmesh::ID_IMAGE_TUBE, 6.2831855f },
        { "halftube", &LithophaneImportWizard::halfTubeButton, SR3Dmesh::ID_IMAGE_TUBE, 3.1415927f },
        { "thirdtube", &LithophaneImportWizard::thirdTubeButton, SR3Dmesh::ID_IMAGE_TUBE, 2.0941856f },
        { "quartertube", &LithophaneImportWizard::quarterTubeButton, SR3Dmesh::ID_IMAGE_TUBE, 1.5707964f },
        { "relief", &LithophaneImportWizard::elevButton, SR3Dmesh::ID_IMAGE_RELIEF, 0 },
    };
    double fullTubeVolume = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t tabsBefore = tabs();
        open(picture(std::string(c.name) + ".png"));
        click(*(wizard->*c.button));
        EXPECT_FALSE(wizard->IsOpen());
        EXPECT_EQ(wizard->targetScene(), nullptr);
        EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());

        // A new tab, current, holding the one lithophane: selected, inside the edit box, one
        // undo step that takes it away again.
        ASSERT_EQ(tabs(), tabsBefore + 1);
        SRscene& scene = w.scene();
        EXPECT_EQ(w.screen->selectedTabDisplayName(), c.name);
        ASSERT_EQ(scene.models.models.size(), 1u);
        const SR3DsceneModel& model = scene.models.models[0];
        EXPECT_TRUE(model.selected);
        EXPECT_EQ(scene.editBox.modelIndex, 0);
        EXPECT_EQ(int(scene.undoHistory.cursor), 1);
        EXPECT_EQ(meshOf(scene).idType, uint32_t(c.meshType));
        w.frames(2);
        EXPECT_TRUE(w.save(kLithophaneImportWizardSuite, std::string("scene-") + c.name + ".png"));

        // The scene's own STL export, read by admesh.
        const std::string stl = dir.file(std::string(c.name) + ".stl");
        ASSERT_TRUE(scene.exportSTL(stl, false));
        const t3dtest::AdmeshReport report = t3dtest::admeshReport(stl);
        ASSERT_TRUE(report.ran) << report.text;
        EXPECT_GT(report.volume, 0) << report.text;
        const Extents size = extentsOf(report.text);
        if (c.arc == 0) {
            // Panels are closed solids lying on the bed in the picture's proportions, 3 mm high
            // (a relief 15).
            EXPECT_EQ(report.parts, 1) << report.text;
            EXPECT_EQ(report.facetsAdded, 0) << report.text;
            EXPECT_EQ(report.backwardsEdges, 0) << report.text;
            EXPECT_NEAR(size.z, c.meshType == SR3Dmesh::ID_IMAGE_RELIEF ? 15 : 3, 0.01) << report.text;
            // Fitted to the bed: on a round one the corners reach towards its rim.
            const double reach = grid.isRound() ? std::hypot(size.x, size.y) / 2 : size.x;
            const double room = grid.isRound() ? grid.radius : grid.size.x;
            EXPECT_LE(reach, room) << report.text;
            EXPECT_GT(reach, 0.9 * room) << report.text;
            EXPECT_NEAR(size.x / size.y, double(kImageWidth - 1) / (kImageHeight - 1), 0.02) << report.text;
        } else {
            // A tube stands as tall as its arc is long over the picture's proportions; its
            // volume grows with the square of the arc.
            EXPECT_NEAR(size.z, 40.0 * c.arc * kImageHeight / kImageWidth, 0.01) << report.text;
            if (c.arc > 6) {
                fullTubeVolume = report.volume;
            } else {
                ASSERT_GT(fullTubeVolume, 0);
                EXPECT_NEAR(report.volume / fullTubeVolume, std::pow(c.arc / 6.2831855, 2), 0.03) << report.text;
            }
        }

        scene.undo();
        EXPECT_FALSE(scene.models.models[0].isShown());
        scene.redo();
        EXPECT_TRUE(scene.models.models[0].isShown());
    }
}

TEST_F(panels_lithophaneimportwizard, anImageMergedIntoASceneLandsThereWithoutATab)
{
    SRscene& scene = w.scene();
    ASSERT_TRUE(scene.addPrimitive("cubeButton"));
    const size_t tabsBefore = tabs();
    const int stepsBefore = int(scene.undoHistory.cursor);
    const std::string path = picture("merged.jpg", shapetest::ImageFile::Jpeg);
    EXPECT_TRUE(w.screen->importFile(&scene, path, path, 0));
    w.frames(3);
    ASSERT_TRUE(wizard->IsOpen());
    EXPECT_EQ(wizard->targetScene(), &scene);
    click(*wizard->halfTubeButton);

    EXPECT_EQ(tabs(), tabsBefore);
    EXPECT_EQ(&w.scene(), &scene);
    ASSERT_EQ(scene.models.models.size(), 2u);
    EXPECT_FALSE(scene.models.models[0].selected);
    EXPECT_TRUE(scene.models.models[1].selected);
    EXPECT_EQ(int(scene.undoHistory.cursor), stepsBefore + 1);
    scene.undo();
    EXPECT_TRUE(scene.models.models[0].isShown());
    EXPECT_FALSE(scene.models.models[1].isShown());
}

TEST_F(panels_lithophaneimportwizard, aBrokenOrUnsupportedImageShowsTheErrorAndChangesNothing)
{
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        { "not an image", fileWith("broken.png", "this is not a picture at all") },
        { "cut short", [this] {
              std::ifstream in(picture("whole.png"), std::ios::binary);
              std::string bytes((std::istreambuf_iterator<char>(in)), {});
              return fileWith("short.png", bytes.substr(0, bytes.size() / 3));
          }() },
        { "a bitmap under a PNG name", [this] {
              const std::string bmp = picture("picture.bmp", shapetest::ImageFile::Bmp);
              std::ifstream in(bmp, std::ios::binary);
              return fileWith("bitmap.png", std::string((std::istreambuf_iterator<char>(in)), {}));
          }() },
        { "one pixel high", [this] {
              const std::string path = dir.file("line.png");
              EXPECT_TRUE(shapetest::writeImage(path, shapetest::greyImage(40, 1, [](unsigned c, unsigned) { return int(c); }),
                                                shapetest::ImageFile::Png));
              return path;
          }() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Into a new tab: the scene made for it is freed and no tab appears.
        const size_t tabsBefore = tabs();
        SRscene* made = open(c.path);
        if (c.name == std::string("not an image")) {
            // Nothing to show beside the name.
            EXPECT_EQ(wizard->preview->getImage(), nullptr);
            EXPECT_EQ(wizard->preview->visibility, sui::Collapsed);
        }
        click(*wizard->flatButton);
        EXPECT_FALSE(wizard->IsOpen());
        EXPECT_EQ(tabs(), tabsBefore);
        EXPECT_FALSE(w.screen->isTemporaryScene(made));
        EXPECT_EQ(wizard->targetScene(), nullptr);
        std::vector<gfx::AlertRecord> shown = gfx::AlertSink::takeRecords();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().message, "The picture could not be made into a lithophane. Choose a PNG or JPEG picture.");

        // Into the current scene: its models and undo history stay as they were.
        SRscene& scene = w.scene();
        const size_t modelsBefore = scene.models.models.size();
        const int stepsBefore = int(scene.undoHistory.cursor);
        ASSERT_TRUE(w.screen->importFile(&scene, c.path, c.path, 0));
        w.frames(3);
        click(*wizard->tubeButton);
        EXPECT_EQ(scene.models.models.size(), modelsBefore);
        EXPECT_EQ(int(scene.undoHistory.cursor), stepsBefore);
        EXPECT_EQ(tabs(), tabsBefore);
        shown = gfx::AlertSink::takeRecords();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().message, "The picture could not be made into a lithophane. Choose a PNG or JPEG picture.");
    }
}

TEST_F(panels_lithophaneimportwizard, cancelEscapeAndTheCloseButtonLeaveNothing)
{
    const std::string path = picture("kept.png");
    SRscene& current = w.scene();
    const size_t tabsBefore = tabs();
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        { "Cancel", [this] { click(*wizard->cancelButton); } },
        { "Escape",
          [this] {
              sui::testkit::pushKey(*wizard, SDLK_ESCAPE);
              w.frames(3);
          } },
        { "close button", [this] { click(*wizard->closeButton); } },
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        SRscene* made = open(path);
        leave();
        EXPECT_FALSE(wizard->IsOpen());
        EXPECT_EQ(tabs(), tabsBefore);
        EXPECT_FALSE(w.screen->isTemporaryScene(made));
        EXPECT_EQ(wizard->targetScene(), nullptr);
        EXPECT_TRUE(current.models.models.empty());
        EXPECT_TRUE(gfx::AlertSink::takeRecords().empty());
    }
    // Cancel over an existing scene leaves it and its tab in place.
    ASSERT_TRUE(current.addPrimitive("sphereButton"));
    const int steps = int(current.undoHistory.cursor);
    ASSERT_TRUE(w.screen->importFile(&current, path, path, 0));
    w.frames(3);
    click(*wizard->cancelButton);
    EXPECT_EQ(&w.scene(), &current);
    EXPECT_EQ(current.models.models.size(), 1u);
    EXPECT_EQ(int(current.undoHistory.cursor), steps);
    EXPECT_EQ(tabs(), tabsBefore);
}

TEST_F(panels_lithophaneimportwizard, aSecondImageReplacesTheFirstAndFreesItsScene)
{
    SRscene* first = open(picture("first.png"));
    // Shown again before a choice (another file dropped on the window): the first scene goes back.
    SRscene* second = w.screen->createTemporaryScene();
    const std::string path = picture("second.png");
    wizard->show(path, second);
    EXPECT_FALSE(w.screen->isTemporaryScene(first));
    EXPECT_EQ(wizard->imagePath, path);
    EXPECT_EQ(wizard->targetScene(), second);
    w.frames(3);
    const size_t tabsBefore = tabs();
    click(*wizard->quarterTubeButton);
    EXPECT_EQ(tabs(), tabsBefore + 1);
    EXPECT_EQ(w.scene().models.models.size(), 1u);
}

// The wizard as the user sees it, in each theme: the picture, the question, its name, six kinds
// with a picture and a name each, the hint and Cancel.
TEST_F(panels_lithophaneimportwizard, wizardPageLight)
{
    open(picture("holiday photo.png"));
    const sui::Widget* hovered = wizard->tubeButton.get();
    sui::testkit::pushMotion(*wizard, panelstest::midX(*hovered), panelstest::midY(*hovered));
    w.frames(3);
    auto* name = w.widget<sui::TextLabel>("importLithophaneDialogFileName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getText(), "holiday photo.png");
    ASSERT_NE(wizard->caption, nullptr);
    EXPECT_EQ(wizard->caption->getText(), "Import as");
    // The picture itself beside its name, small enough already to be shown as it is.
    ASSERT_NE(wizard->preview, nullptr);
    ASSERT_NE(wizard->preview->getImage(), nullptr);
    EXPECT_EQ(wizard->preview->getImage()->width, kImageWidth);
    EXPECT_EQ(wizard->preview->getImage()->height, kImageHeight);
    EXPECT_EQ(wizard->preview->visibility, sui::Visible);
    // All six kinds in two rows of three, Cancel below them on the right.
    EXPECT_FLOAT_EQ(wizard->flatButton->screenPos.y, wizard->halfTubeButton->screenPos.y);
    EXPECT_FLOAT_EQ(wizard->thirdTubeButton->screenPos.y, wizard->elevButton->screenPos.y);
    EXPECT_GE(wizard->thirdTubeButton->screenPos.y, wizard->flatButton->screenPos.y + wizard->flatButton->size.y);
    EXPECT_LE(wizard->halfTubeButton->screenPos.x + wizard->halfTubeButton->size.x, wizard->size.x);
    EXPECT_GT(wizard->cancelButton->screenPos.y, wizard->elevButton->screenPos.y + wizard->elevButton->size.y);
    EXPECT_LE(wizard->cancelButton->screenPos.x + wizard->cancelButton->size.x, wizard->size.x);
    ASSERT_TRUE(saveWizard("wizard-light.png"));
}

TEST_F(panels_lithophaneimportwizard_dark, wizardPageDark)
{
    open(picture("holiday photo.png"));
    w.frames(3);
    ASSERT_TRUE(saveWizard("wizard-dark.png"));
    click(*wizard->elevButton);
    w.frames(3);
    ASSERT_TRUE(w.save(kLithophaneImportWizardSuite, "scene-relief-dark.png"));
}

// The picture's tube, 188 tall, stands on a printer that builds 130: the wizard treats it as the
// preferences say for models too large for the bed. Made smaller, it fits the printer.
TEST_F(panels_lithophaneimportwizard, aTubeTallerThanThePrinterFollowsThePreferenceForModelsTooLarge)
{
    const grid3d& grid = *w.scene().grid;
    const float naturalHeight = 40.0f * 6.2831855f * kImageHeight / kImageWidth;
    ASSERT_GT(naturalHeight, grid.size.z) << "the printer is tall enough for the tube";
    struct Case {
        const char* what;
        int32_t action;  // 0 ask, 1 resize, 2 do not resize
        int answer;      // the question's button: 0 Yes, 1 No
        size_t questions;
        bool fits;
    };
    const Case cases[] = {
        { "resize", 1, 0, 0, true },
        { "ask, yes", 0, 0, 1, true },
        { "ask, no", 0, 1, 1, false },
        { "do not resize", 2, 0, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.settings->largeModelAction = c.action;
        open(picture(std::string("tall-") + std::to_string(c.action) + std::to_string(c.answer) + ".png"));
        gfx::AlertSink::pushAnswer(c.answer);
        click(*wizard->tubeButton);
        const std::vector<gfx::AlertRecord> asked = gfx::AlertSink::takeRecords();
        EXPECT_EQ(asked.size(), c.questions);
        if (!asked.empty()) {
            EXPECT_EQ(asked.front().message, sui::Engine::translated("y3d_resizeMeshes"));
        }
        if (c.questions == 0)
            gfx::AlertSink::reset();
        ASSERT_EQ(w.scene().models.models.size(), 1u);
        const SR3Dmesh& mesh = meshOf(w.scene());
        const float height = mesh.box.max.y - mesh.box.min.y;
        if (c.fits) {
            EXPECT_LE(height, grid.size.z);
            EXPECT_GT(height, 0.99f * grid.size.z);
            w.frames(2);
            EXPECT_TRUE(w.save(kLithophaneImportWizardSuite, std::string("scene-tall-tube-made-smaller.png")));
        } else {
            EXPECT_NEAR(height, naturalHeight, 0.01f);
        }
    }
}
