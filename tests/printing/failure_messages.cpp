// The reasons a print job fails, as each language of the translation file reads them: the
// refusals of a bed too tall or too wide, and the slicing engine's failures (not started, an
// error, G-code leaving the printer's volume, run through stand-in engines) come out in the
// reader's words, their numbers with the language's decimal mark and held to their units.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <regex>
#include <sys/stat.h>

#include "core/NumberText.h"
#include "core/ResourceLocator.h"
#include "core/futils.h"
#include "core/strutil.h"
#include "printing/CuraSlicing.h"
#include "printing/FailureMessage.h"
#include "printing/PrinterManager.h"
#include "tests/printing/SliceFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

using t3dtest::TempDir;

namespace {

// Every language's texts of the translation file, as the program's table holds them ("~" stands
// for the English text).
struct ReasonTexts {
    std::vector<std::string> languages;
    std::map<std::string, std::string> texts;  // language code followed by the key

    ReasonTexts()
    {
        const std::vector<std::string> lines
            = strutil::loadUnicodeStrings((t3dtest::sourceDir() + "/resources/langfile.txt").c_str());
        if (lines.empty())
            return;
        const std::vector<std::string> header = strutil::readUnicodeline(lines[0]);
        languages.assign(header.begin() + 1, header.end());
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> cells = strutil::readUnicodeline(lines[i]);
            for (std::size_t c = 1; c < cells.size() && c < header.size(); ++c)
                texts[header[c] + cells[0]] = cells[c] == "~" ? cells[1] : cells[c];
        }
    }
    std::string message(const std::string& code, const std::string& key, const std::vector<std::string>& args) const
    {
        return failureMessage(key, args, code, [&](const std::string& k) {
            auto found = texts.find(code + k);
            return found != texts.end() ? found->second : k;
        });
    }
};

struct Reason {
    std::string key;
    std::vector<std::string> args;
};

Reason reasonOf(const std::string& sliceAnswer)
{
    Reason reason;
    EXPECT_EQ(sliceAnswer.rfind("error;", 0), 0u) << sliceAnswer.substr(0, 80);
    if (sliceAnswer.size() > 6)
        unpackReason(sliceAnswer.substr(6), reason.key, reason.args);
    return reason;
}

// Slices a small bed with a stand-in engine: a shell script run with the engine's command line,
// which writes the given G-code where the engine would write its own and ends with the status.
class StandInEngine {
public:
    StandInEngine() { resources::setResourceFolder(dir.path()); }
    ~StandInEngine() { resources::setResourceFolder(""); }

    std::string slice(const std::string& gcode, int status, const BuildVolume& volume)
    {
        return slice(gcode, "exit " + std::to_string(status), volume);
    }
    // The same, the script's last line given: an exit, or the engine's end by a signal.
    std::string slice(const std::string& gcode, const std::string& ending, const BuildVolume& volume)
    {
        futils::makeDirectory(dir.file("cura engine"));
        const std::string script = dir.write("cura engine/CuraEngine", "#!/bin/sh\nulimit -c 0\ncp \""
                                                                           + dir.write("out.gcode", gcode) + "\" \"$6\"\n"
                                                                           + ending + "\n");
        ::chmod(script.c_str(), 0755);
        const std::string stl = dir.file("bed.stl");
        EXPECT_TRUE(exportSTLToCura(stl, printingtest::cubeTriangles(), 0, 0));
        return curaSlice(dir.write("bed.stl.json", "{}"), stl, volume, nullptr);
    }

    TempDir dir;
};

BuildVolume roundBed(float across)
{
    BuildVolume bed;
    bed.width = bed.depth = bed.height = across;
    bed.round = true;
    return bed;
}

}  // namespace

TEST(printing_failure_messages, numbersOfTheArgumentsTakeTheLanguagesDecimalMark)
{
    const auto text = [](const std::string& key) {
        return key == "size" ? std::string("%1 by %2, not %3") : key == "pair" ? std::string("%2 then %1") : std::string();
    };
    struct Case {
        const char* code;
        std::string key;
        std::vector<std::string> args;
        std::string shown;
    };
    const Case cases[] = {
        { "de", "size", { "160.0 \u00d7 20.5", "\u00d8 124.0", "3" }, "160,0 \u00d7 20,5 by \u00d8 124,0, not 3" },
        { "fr", "size", { "-0.25", "1234567.5", "0.05" }, "-0,25 by 1234567,5, not 0,05" },
        { "jp", "size", { "160.0", "12", "7.25" }, "160.0 by 12, not 7.25" },
        { "en", "size", { "160.0" }, "160.0 by , not " },
        // An argument is not searched for placeholders, and a key without a text shows as itself.
        { "ru", "pair", { "%2", "1.5" }, "1,5 then %2" },
        { "pt", "noText", { "1.5" }, "noText" },
        // Words and whole numbers are left as they are; a point that ends a sentence is no decimal mark.
        { "es", "size", { "exit 3.", "3 of 4", "a.5" }, "exit 3. by 3 of 4, not a.5" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureMessage(c.key, c.args, c.code, text), c.shown) << c.code << " " << c.key;
}

TEST(printing_failure_messages, aReasonPackedForTheJobComesBackWhole)
{
    std::string key;
    std::vector<std::string> args { "left over" };
    unpackReason(packedReason("sliceOutsideBuildVolume", { "200.5", "10.0", "" }), key, args);
    EXPECT_EQ(key, "sliceOutsideBuildVolume");
    EXPECT_EQ(args, (std::vector<std::string> { "200.5", "10.0", "" }));
    unpackReason(packedReason("sliceEngineNotStarted"), key, args);
    EXPECT_EQ(key, "sliceEngineNotStarted");
    EXPECT_TRUE(args.empty());
}

// Every reason a user can meet, made as the print road makes it, read in every language.
TEST(printing_failure_messages, everyReasonReadsInEveryLanguageWithItsNumbersInTheLanguagesForm)
{
    const ReasonTexts table;
    ASSERT_EQ(table.languages.size(), 8u);

    struct Case {
        const char* name;
        Reason reason;
        // The numbers the reader must find, as the program writes them; each meets its unit.
        std::vector<std::string> numbers;
        bool withUnit;
    };
    std::vector<Case> cases;

    // A 176.7 mm tall box on a printer 130 mm high.
    std::vector<float> tall = printingtest::cubeTriangles();
    for (std::size_t i = 0; i < tall.size(); i += 12)
        for (std::size_t v = 5; v < 12; v += 3)
            tall[i + v] = tall[i + v] / 20.0f * 176.7f;
    const BuildVolume::Refusal tooTall = roundBed(130).refusal(tall, 0, 0);
    cases.push_back({ "too tall", { tooTall.key, tooTall.args }, { "176.7", "130.0" }, true });

    BuildVolume::Extent wide;
    wide.minX = -150.25f, wide.maxX = 150.25f, wide.minY = -10, wide.maxY = 10.5f;
    const BuildVolume::Refusal tooWide = footprintRefusal(wide, 124.5f, 124.5f, true);
    cases.push_back({ "too wide", { tooWide.key, tooWide.args }, { "300.5", "20.5", "124.5" }, true });

    const std::string layers = ";LAYER:0\nG1 X0 Y0 Z0.2\nG1 X10 Y0 E1\n";
    {
        StandInEngine engine;
        cases.push_back({ "above the build height",
                          reasonOf(engine.slice(layers + ";LAYER:1\nG0 Z150.4\nG1 X0 Y0 E2\n", 0, roundBed(130))),
                          { "150.4", "130.0" }, true });
    }
    {
        StandInEngine engine;
        cases.push_back({ "outside the build volume", reasonOf(engine.slice(layers + "G1 X200.5 Y10 E2\n", 0, roundBed(124))),
                          { "200.5", "10.0", "0.2" }, true });
    }
    {
        StandInEngine engine;
        cases.push_back({ "engine error", reasonOf(engine.slice(layers, 3, roundBed(124))), { "3" }, false });
    }
    {
        StandInEngine engine;
        cases.push_back({ "no printing move", reasonOf(engine.slice("G28\nG1 X5 Y5 Z1\n", 0, roundBed(124))), {}, false });
    }
    {
        TempDir empty;
        resources::setResourceFolder(empty.path());
        const std::string stl = empty.file("bed.stl");
        ASSERT_TRUE(exportSTLToCura(stl, printingtest::cubeTriangles(), 0, 0));
        cases.push_back({ "no engine", reasonOf(curaSlice(empty.write("bed.stl.json", "{}"), stl)), {}, false });
        resources::setResourceFolder("");
    }

    {
        // An engine that never ends, given a second before it is ended.
        TempDir hung;
        resources::setResourceFolder(hung.path());
        futils::makeDirectory(hung.file("cura engine"));
        const std::string script = hung.write("cura engine/CuraEngine", "#!/bin/sh\nexec sleep 300\n");
        ::chmod(script.c_str(), 0755);
        const std::string stl = hung.file("bed.stl");
        ASSERT_TRUE(exportSTLToCura(stl, printingtest::cubeTriangles(), 0, 0));
        setSliceTimeLimit(std::chrono::seconds(1));
        const Reason timedOut = reasonOf(curaSlice(hung.write("bed.stl.json", "{}"), stl));
        setSliceTimeLimit(std::chrono::minutes(30));
        resources::setResourceFolder("");
        EXPECT_EQ(timedOut.key, "sliceTimedOut");
        cases.push_back({ "past the time limit", timedOut, {}, false });
    }

    const std::regex leftOver("%[0-9]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.reason.key.empty());
        EXPECT_TRUE(table.texts.count("en" + c.reason.key)) << c.reason.key << " has a text";
        const std::string english = table.message("en", c.reason.key, c.reason.args);
        for (const std::string& code : table.languages) {
            const std::string shown = table.message(code, c.reason.key, c.reason.args);
            SCOPED_TRACE(code + ": " + shown);
            EXPECT_FALSE(std::regex_search(shown, leftOver)) << "every placeholder is filled";
            if (code != "en") {
                EXPECT_NE(shown, english) << "the reason is in the reader's language";
            }
            for (const std::string& number : c.numbers) {
                std::string local = number;
                std::string foreign = number;
                const std::size_t point = number.find('.');
                if (point != std::string::npos) {
                    local[point] = numtext::decimalMark(code);
                    foreign[point] = numtext::decimalMark(code) == ',' ? '.' : ',';
                    EXPECT_EQ(shown.find(foreign), std::string::npos) << foreign << " is in another language's form";
                }
                const std::size_t at = shown.find(local);
                ASSERT_NE(at, std::string::npos) << local;
                if (c.withUnit) {
                    // The number is held by a no-break space to its unit or to the sign before
                    // the next number of a size ("300,5 × 20,5 mm"), and a number after a sign
                    // to that sign: never an ordinary space a line could break at.
                    const std::string after = shown.substr(at + local.size());
                    EXPECT_EQ(after.rfind(numtext::kNoBreakSpace, 0), 0u) << "after " << local;
                    const std::string before = shown.substr(0, at);
                    for (const std::string sign : { "\u00d7", "\u00d8" }) {
                        if (before.ends_with(sign + " ")) {
                            ADD_FAILURE() << "an ordinary space between " << sign << " and " << local;
                        }
                    }
                }
            }
        }
    }
}

// Every reason the printing service gives a job (a slice refused or failed, a print ended early
// or not sent) is found where the service makes it, and each reads in every language: a text of
// its own in each, every placeholder filled, and for a print's end the log's English words too.
TEST(printing_failure_messages, everyReasonTheServiceMakesHasATextInEveryLanguage)
{
    const ReasonTexts table;
    ASSERT_EQ(table.languages.size(), 8u);
    std::set<std::string> keys;
    const std::regex made(R"re(packedReason\("(\w+)")re");
    for (const auto& entry : std::filesystem::directory_iterator(t3dtest::sourceDir() + "/printing")) {
        if (entry.path().extension() != ".cpp")
            continue;
        const std::string source = TempDir::read(entry.path().string());
        for (std::sregex_iterator it(source.begin(), source.end(), made), end; it != end; ++it)
            keys.insert((*it)[1].str());
    }
    // The print's ends and sends, and the slicing engine's own failures, are all among them.
    for (const char* key : { "printAgentNotRunning", "printEndDisconnected", "printEndPrinterErrorNamed",
                             "printSendRefusedNamed", "sliceEngineFailed", "sliceTimedOut" })
        EXPECT_TRUE(keys.count(key)) << key;

    const std::regex leftOver("%[0-9]");
    const std::vector<std::string> args { "Heater fault", "E2", "E3" };
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(table.texts.count("en" + key)) << "the translation file has the key";
        const std::string english = table.message("en", key, args);
        for (const std::string& code : table.languages) {
            ASSERT_TRUE(table.texts.count(code + key)) << code;
            const std::string shown = table.message(code, key, args);
            SCOPED_TRACE(code + ": " + shown);
            EXPECT_FALSE(shown.empty());
            EXPECT_FALSE(std::regex_search(shown, leftOver)) << "every placeholder is filled";
            if (code != "en") {
                EXPECT_NE(shown, english) << "the reason is in the reader's language";
            }
            // The printer's own words, passed on, are kept whole.
            if (table.texts.at("en" + key).find("%1") != std::string::npos && key.rfind("print", 0) == 0) {
                EXPECT_NE(shown.find("Heater fault"), std::string::npos);
            }
        }
        if (key.rfind("slice", 0) == 0)
            continue;
        // The log keeps English words of its own for a print's end, not the bare key.
        const std::string logged = PrinterManager::reasonForLog(packedReason(key, { "Heater fault" }));
        EXPECT_NE(logged, key);
        EXPECT_FALSE(std::regex_search(logged, leftOver)) << logged;
        EXPECT_NE(logged.find(' '), std::string::npos) << logged;
    }
}


// An engine that ends badly is told by what is known of why, in every language: an error exit
// with its code; a crash or a kill from outside as an unexpected stop, without the signal's number
// and without a guess at memory; running out of memory only when the engine itself says so.
TEST(printing_failure_messages, anEngineThatEndsBadlyIsToldByWhatIsKnownOfWhy)
{
    const ReasonTexts table;
    ASSERT_EQ(table.languages.size(), 8u);
    const std::string layers = ";LAYER:0\nG1 X0 Y0 Z0.2\nG1 X10 Y0 E1\n";
    // What a C++ program's runtime writes when an allocation it could not make ends it.
    const std::string badAlloc = "echo \"terminate called after throwing an instance of 'std::bad_alloc'\" >&2\n"
                                 "echo '  what():  std::bad_alloc' >&2\n";
    struct Case {
        const char* name;
        std::string ending;
        std::string key;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        { "an error exit", "exit 3", "sliceEngineFailed", { "3" } },
        { "a crash", "kill -SEGV $$", "sliceEngineStopped", {} },
        { "an abort", "kill -ABRT $$", "sliceEngineStopped", {} },
        { "a kill from outside", "kill -KILL $$", "sliceEngineStopped", {} },
        { "out of memory, aborted", badAlloc + "kill -ABRT $$", "sliceEngineOutOfMemory", {} },
        { "out of memory, an error exit", badAlloc + "exit 1", "sliceEngineOutOfMemory", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInEngine engine;
        const Reason reason = reasonOf(engine.slice(layers, c.ending, roundBed(124)));
        EXPECT_EQ(reason.key, c.key);
        EXPECT_EQ(reason.args, c.args);
        ASSERT_TRUE(table.texts.count("en" + reason.key)) << "the translation file has the key";
        for (const std::string& code : table.languages) {
            const std::string shown = table.message(code, reason.key, reason.args);
            SCOPED_TRACE(code + ": " + shown);
            // No signal's number: SEGV 11, ABRT 6, KILL 9.
            for (const char* number : { "11", "6", "9" })
                EXPECT_EQ(shown.find(number), std::string::npos) << number;
            if (code == "en") {
                const bool toldMemory = shown.find("memory") != std::string::npos;
                EXPECT_EQ(toldMemory, reason.key == "sliceEngineOutOfMemory") << "memory is named only when known";
                EXPECT_EQ(shown.find("signal"), std::string::npos);
            }
        }
    }
    EXPECT_EQ(table.message("en", "sliceEngineStopped", {}), "The slicing engine stopped unexpectedly. Try again.");
}

// A user who works in inches reads the sizes a reason names in inches, in every language: each
// reason that names lengths has an inch form of its own, and its numbers are converted from the
// millimetres the program keeps. Reasons that name no lengths read as in millimetres.
TEST(printing_failure_messages, aReaderInInchesReadsTheLengthsInInches)
{
    const ReasonTexts table;
    ASSERT_EQ(table.languages.size(), 8u);
    const auto inInches = [&](const std::string& code, const std::string& key, const std::vector<std::string>& args) {
        return failureMessage(key, args, code, [&](const std::string& k) {
            auto found = table.texts.find(code + k);
            return found != table.texts.end() ? found->second : k;
        }, LengthUnit::Inches);
    };
    struct Case {
        const char* code;
        std::string key;
        std::vector<std::string> args;
        std::string shown;
    };
    const Case cases[] = {
        { "en", "modelTooTall", { "251.3", "130.0" },
          "The model is 9.89\u00a0in tall, but this printer prints only up to 5.12\u00a0in. Make it smaller or choose a taller printer." },
        { "de", "modelTooTall", { "160.0", "130.0" },
          "Das Modell ist 6,30\u00a0Zoll hoch, dieser Drucker druckt aber nur bis 5,12\u00a0Zoll. Verkleinern Sie es oder wählen Sie "
          "einen Drucker mit mehr Bauhöhe." },
        { "en", "modelsTooWide", { "300.0\u00a0\u00d7\u00a020.0", "\u00d8\u00a0124.0" },
          "The models measure 11.81\u00a0\u00d7\u00a00.79\u00a0in on the bed, but this printer leaves them only \u00d8\u00a04.88\u00a0in. "
          "Make them smaller or choose a larger printer." },
        { "fr", "sliceOutsideBuildVolume", { "-12.7", "0", "254" },
          "Les instructions d'impression sortent du volume d'impression de cette imprimante en X -0,50\u00a0po, Y 0,00\u00a0po, "
          "Z 10,00\u00a0po. Vérifiez que les modèles sont posés sur le plateau et tiennent dans cette imprimante." },
        // No lengths: the same words, the exit code untouched.
        { "en", "sliceEngineFailed", { "3" },
          "The slicing engine stopped with an error (exit code 3). Check the print profile's settings and try again." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(inInches(c.code, c.key, c.args), c.shown) << c.code << " " << c.key;

    // Every language has the inch form of every reason that names lengths, without millimetres.
    for (const char* key : { "modelTooTall", "modelsTooWide", "sliceAboveBuildHeight", "sliceOutsideBuildVolume" })
        for (const std::string& code : table.languages) {
            SCOPED_TRACE(code + " " + key);
            const std::string shown = inInches(code, key, { "25.4", "50.8", "76.2" });
            EXPECT_EQ(shown.find("Inches"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("mm"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("\u043c\u043c"), std::string::npos) << shown;
            EXPECT_NE(shown.find(numtext::fixed(1.0, 2, code)), std::string::npos) << "25.4 mm is an inch: " << shown;
        }
}
