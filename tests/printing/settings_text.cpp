/*
 * Checks the settings text that an AdvancedPrintProfile gives for a PSAPrinter: which start G-code
 * the printer gets, and the first layer temperature that takes the place of the ${LayerOTemp}
 * marker. The tests on the text load a small fixture profile, call toString with a printer, and
 * search the result or read the start G-code back out of its JSON. That call also changes the
 * profile itself, so table cases build a fresh profile each, and one test checks what stays
 * behind. The last test passes the text through curaSlice and looks for the same start in the
 * resulting G-code.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "core/ResourceLocator.h"
#include "printing/AdvancedPrintProfile.h"
#include "printing/CuraSlicing.h"
#include "printing/PSAPrinter.h"
#include "printing/PrinterManager.h"
#include "tests/printing/SliceFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::string miniProfileText()
{
    return t3dtest::TempDir::read(t3dtest::fixture("printing/resources/cura json files/default/Standard (PLA).json"));
}

// In the cases below, shapes 0 and 2 stand for a square bed and 1 for a round one. The one origin
// value goes to both axes.
PSAPrinter printer(const std::string& name, bool wipe, int shape, float bed, float origin)
{
    PSAPrinter p("S", name, false, { bed, bed, 100 }, false, shape, "", "", wipe);
    p.originX = p.originY = origin;
    return p;
}

PSAPrinter kovoTemplate()
{
    return PSAPrinter("Kovo", "Disconnected", "", "", "", 130, 130, 130, 0.4, 0.05, 0, 0, 0, "", 1, true, false,
                      true, false, true, 0, -70, 0);
}

// Keeps whatever follows the last newline, even if empty: "a\n" gives "a" and "". A start that
// ends in a newline therefore counts one line more, which is why index 9 of a 10-line square start
// is expected to be "".
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    out.push_back(text.substr(start));
    return out;
}

// The start G-code as the settings text carries it, read back through JSON.
std::string startIn(const std::string& settingsText)
{
    rapidjson::Document doc;
    doc.Parse(settingsText.c_str());
    // RapidJSON's operator[] needs the member to exist, so call this only on text that still has
    // the start G-code setting. The returned string is a copy and outlives doc.
    return doc["settings"]["machine_settings"]["children"]["machine_start_gcode"]["default_value"].GetString();
}

}  // namespace

TEST(printing_settings_text, startGcodeForEachKindOfPrinter)
{
    struct Case {
        const char* what;
        PSAPrinter printer;
        std::size_t lineCount;
        std::vector<std::pair<std::size_t, std::string>> expected;  // line index, text
    };
    // The square-bed positions work out as 10 - bed / 2 + origin: 10 - 100 + 100 = 10 for the
    // corner origin, 10 - 100 + 0 = -90 for the centre one. The wipe line ends 50 mm further along
    // X, at 60 and -40.
    const Case cases[] = {
        { "no wipe, whatever the name and bed", printer("Kovo", false, 1, 130, 0), 3,
          { { 0, "G28 ; home all axes" }, { 2, "M109 S210" } } },
        { "Kovo template", kovoTemplate(), 46,
          { { 2, "M104 S210" }, { 16, " G1 Z0.000 F2000.000" }, { 17, "M109 S210" }, { 19, "G1 E50.00000 F100;" },
            { 21, "G1 Z2 F800.000" }, { 22, "G1 X-37.984 Y-51.711 F800.000" }, { 45, "G1 Z2.000" } } },
        { "name containing Kovo, square bed", printer("My Kovo 2", true, 0, 200, 100), 46, { { 3, "G1 Z110 F1200" } } },
        { "kovo in lower case is a circle bed", printer("kovo", true, 1, 130, 0), 28,
          { { 2, "M109 S210" }, { 3, "G1 Z2 F800.000" }, { 27, "G1 Z2.000" } } },
        { "square bed, corner origin", printer("Box", true, 0, 200, 100), 10,
          { { 4, "G1 X10 Y10 F800.000" }, { 6, "G1 X60 Y10 E10 F540.000" }, { 8, "G1 E -2 F2500" }, { 9, "" } } },
        { "square bed, centre origin", printer("Box", true, 2, 200, 0), 10,
          { { 4, "G1 X-90 Y-90 F800.000" }, { 6, "G1 X-40 Y-90 E10 F540.000" } } },
        // 10 - 100.5 = -90.5: truncated toward zero, not rounded down.
        { "square bed 201 mm", printer("Box", true, 0, 201, 0), 10,
          { { 4, "G1 X-90 Y-90 F800.000" }, { 6, "G1 X-40 Y-90 E10 F540.000" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdvancedPrintProfile profile("Standard (PLA)", miniProfileText());
        PSAPrinter p = c.printer;
        std::vector<std::string> start = lines(startIn(profile.toString(&p)));
        // Stops here on a wrong count, since at() below would throw for an index past the end.
        ASSERT_EQ(start.size(), c.lineCount);
        for (const auto& [index, text] : c.expected)
            EXPECT_EQ(start.at(index), text) << "line " << index;
    }
}

// The two long starts carry the whole priming arc: every line as the printers expect it.
TEST(printing_settings_text, longStartsAreWordForWord)
{
    struct Case {
        const char* fixture;
        PSAPrinter printer;
    };
    const Case cases[] = { { "printing/kovo-start.gcode", kovoTemplate() },
                           { "printing/circle-bed-start.gcode", printer("Round", true, 1, 180, 0) } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string expected = t3dtest::TempDir::read(t3dtest::fixture(c.fixture));
        const std::string marker = "${LayerOTemp}";
        // Ends because "210" does not contain the marker, so each turn leaves one fewer.
        for (std::size_t at; (at = expected.find(marker)) != std::string::npos;)
            expected.replace(at, marker.size(), "210");
        AdvancedPrintProfile profile("Standard (PLA)", miniProfileText());
        PSAPrinter p = c.printer;
        EXPECT_EQ(startIn(profile.toString(&p)), expected);
    }
}

TEST(printing_settings_text, firstLayerTemperatureFillsEveryMarker)
{
    struct Case {
        const char* value;  // JSON text of material_print_temperature_layer_0, null: missing
        const char* expected;
    };
    // A fraction is cut off, not rounded (205.7 gives 205), and a value that is text or missing
    // gives 0.
    const Case cases[] = { { "205.7", "205" }, { "210", "210" }, { "\"hot\"", "0" }, { nullptr, "0" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string text = miniProfileText();
        std::string key = "\"material_print_temperature_layer_0\"";
        if (!c.value) {
            text = printingtest::withoutSetting(text, "material_print_temperature_layer_0");
        } else {
            // Searching from the key on leaves an equal default of an earlier setting alone. 22 is
            // the length of the text searched for; if the fixture loses that value, replace throws
            // instead of testing the unchanged profile.
            std::size_t at = text.find("\"default_value\": 210.0", text.find(key));
            text.replace(at, 22, std::string("\"default_value\": ") + c.value);
        }
        AdvancedPrintProfile profile("P", text);
        PSAPrinter p = printer("Plain", false, 0, 100, 0);
        std::string settings = profile.toString(&p);
        EXPECT_EQ(settings.find("${LayerOTemp}"), std::string::npos);
        // The closing quote ends the JSON string, as the no-wipe start finishes with this command.
        // It proves the number is complete: "M109 S205.7" would not match.
        EXPECT_NE(settings.find(std::string("M109 S") + c.expected + "\""), std::string::npos);
        // The end G-code's marker is filled too, and the document keeps its own markers.
        EXPECT_NE(settings.find(std::string("M109 R") + c.expected + "\""), std::string::npos);
        EXPECT_NE(profile.toString().find("M109 R${LayerOTemp}"), std::string::npos);
    }
}

TEST(printing_settings_text, lastPrinterStaysInTheProfile)
{
    AdvancedPrintProfile profile("P", miniProfileText());
    PSAPrinter kovo = kovoTemplate();
    PSAPrinter plain = printer("Plain", false, 0, 100, 0);
    // Called only for its effect on the profile. The second printer's start must replace the 46
    // Kovo lines completely, and the stored start keeps its marker although the returned text had
    // it filled.
    profile.toString(&kovo);
    profile.toString(&plain);
    EXPECT_EQ(startIn(profile.toString()), "G28 ; home all axes\nG90\nM109 S${LayerOTemp}");

    // Without the start G-code setting the text is the profile unchanged, markers filled.
    AdvancedPrintProfile bare("B", printingtest::withoutSetting(miniProfileText(), "machine_start_gcode"));
    std::string expected = bare.toString();
    // 13 is the length of the marker. Only one is replaced, so the comparison also shows that a
    // single marker remains once the start G-code is gone.
    expected.replace(expected.find("${LayerOTemp}"), 13, "210");
    EXPECT_EQ(bare.toString(&kovo), expected);
}

// The engine reads the settings text and starts its G-code with the chosen start.
TEST(printing_settings_text, engineRunsTheKovoStart)
{
    std::string text = t3dtest::TempDir::read(t3dtest::sourceDir() + "/resources/cura json files/default/Standard (PLA).json");
    AdvancedPrintProfile profile("Standard (PLA)", text);
    ASSERT_TRUE(profile.parsed());
    PSAPrinter kovo = kovoTemplate();
    t3dtest::TempDir dir;
    dir.write("bed.stl.json", profile.toString(&kovo));
    ASSERT_TRUE(exportSTLToCura(dir.file("bed.stl"), printingtest::cubeTriangles(), 0, 0));
    resources::setResourceFolder(printingtest::buildResources());
    std::string result = curaSlice(dir.file("bed.stl.json"), dir.file("bed.stl"));
    // Reset before the assertions, so that a failing one cannot leave the folder set for later
    // tests.
    resources::setResourceFolder("");
    ASSERT_EQ(result.rfind("finished;", 0), 0u);
    std::string gcode = t3dtest::TempDir::read(dir.file("bed.stl.gcode"));
    // Searched for instead of expected at the first byte, as other text may precede the start. The
    // third line shows the marker already filled with 210.
    std::size_t home = gcode.find("G28 ; home all axes\nG90\nM104 S210\nG1 Z110 F1200\n");
    ASSERT_NE(home, std::string::npos);
    EXPECT_LT(home, gcode.find("G1 X12.811 Y-63.085 E11.96409\nG1 Z2.000"));
    EXPECT_EQ(gcode.find("${LayerOTemp}"), std::string::npos);
}
