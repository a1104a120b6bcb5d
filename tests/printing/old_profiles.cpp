/*
 * Checks that constructing a PrintProfileManager turns old "key = value" .ini files in the user's
 * profile folder into JSON profiles based on a built-in one. A test writes its .ini first, because
 * the conversion happens in the manager's constructor, then looks at the result through the
 * manager or by parsing the JSON left on disk. The .ini stays in place afterwards, so an existing
 * JSON of the same name is what keeps it from being converted again.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "core/ResourceLocator.h"
#include "printing/PrintProfileManager.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

class printing_old_profiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resource folder is global state that outlives the fixture, so TearDown resets it. It
        // must be set before a manager is constructed, since the built-in profile to copy comes
        // from there.
        resources::setResourceFolder(t3dtest::fixture("printing/resources"));
        std::filesystem::create_directories(folder());
    }
    void TearDown() override { resources::setResourceFolder(""); }

    std::string folder() const { return home.configHome() + "/Corvantis/Tarnivell 3D/customProfiles/"; }
    void writeOld(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps "\r\n" and "\n" exactly as the test gives them. The temporary stream
        // closes at the end of the statement, so the file is complete before a manager reads it.
        std::ofstream(folder() + name + ".ini", std::ios::binary) << text;
    }
    // A setting of the saved profile file, read back as JSON.
    static const rapidjson::Value& setting(const rapidjson::Document& doc, const std::vector<const char*>& path)
    {
        const rapidjson::Value* node = &doc["settings"];
        bool first = true;
        for (const char* key : path) {
            // Only the first key sits directly under "settings"; deeper ones are reached through
            // "children". { "speed", "speed_travel" } reads
            // settings.speed.children.speed_travel.default_value. The reference returned points
            // into doc, which must outlive it.
            if (!first)
                node = &(*node)["children"];
            node = &(*node)[key];
            first = false;
        }
        return (*node)["default_value"];
    }
    rapidjson::Document saved(const std::string& name) const
    {
        rapidjson::Document doc;
        doc.Parse(t3dtest::TempDir::read(folder() + name + ".json").c_str());
        EXPECT_FALSE(doc.HasParseError()) << name;
        return doc;
    }

    t3dtest::IsolatedHome home;
};

}  // namespace

TEST_F(printing_old_profiles, fastBecomesACopyOfStandardWithItsValues)
{
    writeOld("Fast", "layerThickness = 200\nmoveSpeed = 150");
    {
        PrintProfileManager store;
        ASSERT_TRUE(store.hasProfile("Fast"));
        EXPECT_TRUE(store.getAdvancedProfile("Fast")->isUser);
    }
    rapidjson::Document doc = saved("Fast");
    // 200 is divided by 1000 in single precision, so the stored number is 0.2f widened to double,
    // not 0.2. The first layer's height below was not in the .ini and keeps the copy's plain 0.3.
    EXPECT_EQ(setting(doc, { "resolution", "layer_height" }).GetDouble(), static_cast<double>(0.2f));
    EXPECT_EQ(setting(doc, { "speed", "speed_travel" }).GetDouble(), 150.0);
    EXPECT_EQ(setting(doc, { "resolution", "layer_height_0" }).GetDouble(), 0.3);
    EXPECT_STREQ(doc["name"].GetString(), "Mini");
    EXPECT_TRUE(std::filesystem::exists(folder() + "Fast.ini"));
    // Counts are stored as floating-point numbers, lengths with their single-precision digits.
    EXPECT_NE(t3dtest::TempDir::read(folder() + "Fast.json").find("\"default_value\": 0.2000000029802322"), std::string::npos);
}

TEST_F(printing_old_profiles, everyKeyAndTheLinesThatSetNothing)
{
    // Keys count with or without the ";CV-" prefix. The faulty lines come after the good ones, so
    // a wrongly accepted one would show: moveSpeed would end as 7 instead of 100.
    writeOld("All",
             "layerThickness = 150\r\n"
             "initialLayerThickness = 300\r\n"
             "insetCount = 3\r\n"
             "upSkinCount = 5\r\n"
             "downSkinCount = 4\r\n"
             "infillOverlap = 15\r\n"
             "sparseInfillLineDistance = 2500\r\n"
             "skirtLineCount = 2\r\n"
             ";CV-startCodeLayerTemp = 215\r\n"
             "extrusionWidth = 450\r\n"
             "initialLayerSpeed = 20\r\n"
             "moveSpeed = 100\r\n"
             "infillSpeed = 60\r\n"
             "inset0Speed = 30\r\n"
             "skirtDistance = 2500\r\n"
             ";CV-name = Something else\r\n"
             "speed_travel = 1\r\n"       // not an old key
             "moveSpeed=7\r\n"            // the key is moveSpee
             " infillSpeed = 8\r\n"       // a space before the key
             "infillSpeed  = 9\r\n"       // two spaces before "="
             "skirtLineCount = skirtLineCount\n"
             "no equals here\r\n");
    PrintProfileManager store;
    // The manager is still alive here, so the JSON has to be written during construction, not on
    // destruction.
    rapidjson::Document doc = saved("All");
    // Lengths are divided by 1000 (2500 becomes 2.5, an overlap of 15 becomes 0.015); counts,
    // speeds and the temperature are taken unscaled.
    const std::pair<std::vector<const char*>, float> expected[] = {
        { { "resolution", "layer_height" }, 0.15f },
        { { "resolution", "layer_height_0" }, 0.3f },
        { { "shell", "wall_thickness", "wall_line_count" }, 3 },
        { { "shell", "top_bottom_thickness", "top_thickness", "top_layers" }, 5 },
        { { "shell", "top_bottom_thickness", "bottom_thickness", "bottom_layers" }, 4 },
        { { "infill", "infill_overlap", "infill_overlap_mm" }, 0.015f },
        { { "infill", "infill_sparse_density", "infill_line_distance" }, 2.5f },
        { { "platform_adhesion", "skirt_line_count" }, 2 },
        { { "material", "material_print_temperature_layer_0" }, 215 },
        { { "resolution", "line_width", "wall_line_width", "wall_line_width_0" }, 0.45f },
        { { "speed", "speed_layer_0", "speed_print_layer_0" }, 20 },
        { { "speed", "speed_travel" }, 100 },
        { { "speed", "speed_print", "speed_infill" }, 60 },
        { { "speed", "speed_print", "speed_wall", "speed_wall_x" }, 30 },
        { { "platform_adhesion", "skirt_gap" }, 2.5f },
    };
    for (const auto& [path, value] : expected) {
        const rapidjson::Value& v = setting(doc, path);
        // GetDouble would also accept an integer, so only this check notices a count stored as 3
        // instead of 3.0.
        ASSERT_TRUE(v.IsDouble()) << path.front();
        EXPECT_EQ(v.GetDouble(), static_cast<double>(value)) << path.back();
    }
    // wall_line_width itself and speed_wall stay as the copy had them.
    EXPECT_EQ(setting(doc, { "resolution", "line_width", "wall_line_width" }).GetDouble(), 0.4);
    EXPECT_EQ(setting(doc, { "speed", "speed_print", "speed_wall" }).GetInt(), 25);
}

TEST_F(printing_old_profiles, nonFiniteValuesAreIgnored)
{
    // 1e60 fits a double but exceeds the largest float, about 3.4e38, so it counts as infinite
    // too. The valid last line shows that bad values don't end the reading.
    writeOld("Odd", "layerThickness = nan\nmoveSpeed = inf\ninfillSpeed = 1e60\nstartCodeLayerTemp = 215\n");
    PrintProfileManager store;
    // The file is complete JSON: the writer never met a value it cannot print.
    rapidjson::Document doc = saved("Odd");
    EXPECT_EQ(setting(doc, { "resolution", "layer_height" }).GetDouble(), 0.1);
    EXPECT_EQ(setting(doc, { "speed", "speed_travel" }).GetDouble(), 120.0);
    EXPECT_EQ(setting(doc, { "speed", "speed_print", "speed_infill" }).GetDouble(), 50.0);
    EXPECT_EQ(setting(doc, { "material", "material_print_temperature_layer_0" }).GetDouble(), 215.0);
}

TEST_F(printing_old_profiles, convertedOnceAndAgainAfterDeletion)
{
    writeOld("Fast", "moveSpeed = 150\n");
    {
        PrintProfileManager store;
        // The user edits the converted profile; the old file must not undo that.
        rapidjson::Value* speed = store.getAdvancedProfile("Fast")->findSetting({ "speed", "speed_travel" });
        speed->SetDouble(99.0);
        store.saveProfiles();
    }
    {
        PrintProfileManager store;
        EXPECT_EQ(store.getAdvancedProfile("Fast")->findSetting({ "speed", "speed_travel" })->GetDouble(), 99.0);
        // Removal takes away the JSON but leaves Fast.ini, so the next manager converts it afresh
        // and gets 150 again, not the edited 99.
        store.removedProfileAdvanced("Fast");
    }
    PrintProfileManager store;
    EXPECT_EQ(store.getAdvancedProfile("Fast")->findSetting({ "speed", "speed_travel" })->GetDouble(), 150.0);
}

TEST_F(printing_old_profiles, namesOfExistingProfilesAndNoStandard)
{
    writeOld("Standard (PLA)", "moveSpeed = 150\n");
    {
        PrintProfileManager store;
        // A built-in profile wins over an old file of the same name, and no user copy is written.
        EXPECT_FALSE(store.getAdvancedProfile("Standard (PLA)")->isUser);
        EXPECT_FALSE(std::filesystem::exists(folder() + "Standard (PLA).json"));
    }
    // With no built-in profile to copy nothing is converted, and nothing fails.
    writeOld("Fast", "moveSpeed = 150\n");
    // The isolated home holds no built-in profiles, while the .ini files are still found because
    // their folder doesn't depend on the resource folder.
    resources::setResourceFolder(home.home());
    PrintProfileManager store;
    EXPECT_FALSE(store.hasProfile("Fast"));
    EXPECT_FALSE(std::filesystem::exists(folder() + "Fast.json"));
}
