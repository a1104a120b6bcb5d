// The mesh list on the main UI file's list and row templates: one row per mesh of a pool, named
// after the mesh with a running number that goes on from one rebuild to the next, an empty pool
// giving an empty list, and the row of the selected model's mesh selected as the selection moves.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"
#include "panels/SceneHierarchy.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "tests/panels/PanelsTestKit.h"

using namespace sui;

namespace {

// A mesh's place in names becomes its index in meshList, which is the number meshModel takes as
// meshIndex: with { "base", "lid", "handle" }, index 1 is "lid". The meshes carry a name and no
// geometry.
SR3DmeshPool poolOf(std::initializer_list<const char*> names)
{
    SR3DmeshPool pool;
    for (const char* name : names) {
        SR3Dmesh mesh;
        mesh.name = name;
        pool.meshList.push_back(mesh);
    }
    return pool;
}

SR3DsceneModel meshModel(int meshIndex, bool selected)
{
    SR3DsceneModel model;
    model.modelType = SR3DsceneModel::TYPE_MESH;
    model.meshIndex = meshIndex;
    model.selected = selected ? 1 : 0;
    return model;
}

// Members are built in the order they are declared below, so the engine fixture exists before the
// UI file, the hierarchy and the screen, and is destroyed after them. Keep fixture first when
// adding members.
class MeshList {
public:
    explicit MeshList(const char* theme = "light") : file(theme)
    {
        hierarchy.init(file.widgets, nullptr);
        // With no list the constructor still finishes, so a test can report the missing template
        // itself; rows() and selectedRow() use the list unchecked.
        if (hierarchy.list)
            screen->addChild(hierarchy.list->shared_from_this());
        screen->setWindowWidth(320, Unit::Px);
        screen->setWindowHeight(200, Unit::Px);
        screen->Container::layout = Vertical;
        screen->padding.top = screen->padding.left = 16.0f;
    }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        for (const auto& row : hierarchy.list->children) {
            auto* c = dynamic_cast<Container*>(row.get());
            // The row's label takes the row's name in place of "label".
            auto* label = c ? dynamic_cast<TextLabel*>(c->findWidgetByName(row->name.c_str()).get()) : nullptr;
            // Gives entries such as "a7:lid7". A row that is no container or has no such label
            // yields "?", so a comparison fails instead of the test crashing.
            out.push_back(row->name + ":" + (label ? label->getText() : "?"));
        }
        return out;
    }
    // An empty string stands for no selected row.
    std::string selectedRow() const { return hierarchy.list->selectedItem ? hierarchy.list->selectedItem->name : ""; }

    sui::testkit::EngineFixture fixture { sui::testkit::resourcesDir() };
    panelstest::MainFile file;
    SceneHierarchy hierarchy;
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
};

// Reads the digits between the first letter and the colon: in "a12:cube12" the colon is at 3, so
// substr(1, 2) gives 12. Without digits there, std::stoi throws.
int numberOf(const std::string& row) { return std::stoi(row.substr(1, row.find(':') - 1)); }

}  // namespace

TEST(panels_scenehierarchy, oneRowPerMeshNumberedOnAcrossRebuilds)
{
    MeshList m;
    ASSERT_TRUE(m.hierarchy.rowTemplate && m.hierarchy.list) << "the templates of the main UI file";
    SR3DmeshPool pool = poolOf({ "cube", "sphere", "text" });
    SceneHierarchy::UpdateObjects(pool, &m.hierarchy);
    auto first = m.rows();
    ASSERT_EQ(first.size(), 3u);
    // The starting number is read from the first row, not assumed, since the count may already
    // have moved on; the names after it must follow without a gap.
    const int n = numberOf(first[0]);
    EXPECT_EQ(first, (std::vector<std::string> { "a" + std::to_string(n) + ":cube" + std::to_string(n),
                         "a" + std::to_string(n + 1) + ":sphere" + std::to_string(n + 1),
                         "a" + std::to_string(n + 2) + ":text" + std::to_string(n + 2) }));

    // A rebuild replaces the rows and the numbers go on.
    SceneHierarchy::UpdateObjects(pool, &m.hierarchy);
    auto second = m.rows();
    ASSERT_EQ(second.size(), 3u);
    // The first build used n to n + 2, so three new rows run from n + 3 to n + 5.
    EXPECT_EQ(numberOf(second[0]), n + 3);
    EXPECT_EQ(numberOf(second[2]), n + 5);
}

TEST(panels_scenehierarchy, anEmptyPoolLeavesAnEmptyList)
{
    MeshList m;
    SR3DmeshPool pool = poolOf({ "a", "b" });
    SceneHierarchy::UpdateObjects(pool, &m.hierarchy);
    SR3DmeshPool empty;
    SceneHierarchy::UpdateObjects(empty, &m.hierarchy);
    EXPECT_TRUE(m.rows().empty());
}

TEST(panels_scenehierarchy, theListFollowsTheSelection)
{
    MeshList m;
    SR3DmeshPool pool = poolOf({ "base", "lid", "handle" });
    SceneHierarchy::UpdateObjects(pool, &m.hierarchy);
    const auto rows = m.rows();
    // Cuts "a7:lid7" down to "a7", the form selectedRow() returns.
    auto rowName = [&rows](size_t i) { return rows[i].substr(0, rows[i].find(':')); };

    SR3DsceneModelGroup models;
    models.models = { meshModel(0, false), meshModel(1, true), meshModel(2, false) };
    m.hierarchy.followSelection(models);
    EXPECT_EQ(m.selectedRow(), rowName(1));

    // A selected group shows its first mesh; a deleted model is passed over.
    SR3DsceneModel group;
    group.modelType = SR3DsceneModel::TYPE_GROUP;
    group.selected = 1;
    // Mesh 2 comes before mesh 0, so the expected row 2 shows that child order decides, not the
    // lowest index. The children are unselected; the group's own flag counts.
    group.children = { meshModel(2, false), meshModel(0, false) };
    SR3DsceneModel deleted = meshModel(0, true);
    deleted.deleted = 1;
    // The deleted model comes first and is still selected, so row 0 would be chosen if it were not
    // passed over.
    models.models = { deleted, meshModel(1, false), group };
    m.hierarchy.followSelection(models);
    EXPECT_EQ(m.selectedRow(), rowName(2));

    // Row 2 is still selected from the step before, so this checks that a selection is cleared as
    // well as moved.
    models.models = { meshModel(0, false), meshModel(1, false) };
    m.hierarchy.followSelection(models);
    EXPECT_EQ(m.selectedRow(), "");
}

class MeshListLook : public ::testing::TestWithParam<const char*> {};

TEST_P(MeshListLook, rowsAndTheSelectedRow)
{
    MeshList m(GetParam());
    // The parameter is a const char*; without the std::string, == would compare addresses instead
    // of text.
    m.screen->backgroundColor = std::string(GetParam()) == "dark" ? CIwColour { 0x1E, 0x21, 0x26, 0xFF } : CIwColour { 0xF4, 0xF5, 0xF7, 0xFF };
    SR3DmeshPool pool = poolOf({ "Cube", "Sphere", "Letter T" });
    SceneHierarchy::UpdateObjects(pool, &m.hierarchy);
    SR3DsceneModelGroup models;
    models.models = { meshModel(0, false), meshModel(1, true) };
    m.hierarchy.followSelection(models);
    panelstest::show(m.fixture, m.screen);
    const std::string folder = sui::testkit::outputDir("panels_scenehierarchy");
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(sui::testkit::screenshot(*m.screen, folder + "/" + GetParam() + ".png"));
}

INSTANTIATE_TEST_SUITE_P(panels_scenehierarchy, MeshListLook, ::testing::Values("light", "dark"));
