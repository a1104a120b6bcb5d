/*
 * Runs a LinkoraFile over small kit folders built in a temporary directory and over ready-made
 * archives, and checks what it validates, packs and extracts. The usual path is validateFolder,
 * which fills a member list and a report, then packFolder, which writes those members to an
 * archive, then readY3Z, which unpacks them. Conversion and thumbnail making are replaced by two
 * callbacks that write fixed bytes and count their calls through a shared Calls object. The later
 * tests turn to refusals: missing files, members that point outside the destination, exceeded
 * limits, a cancelled reader and unreadable input.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/futils.h"
#include "formats3d/archive/LinkoraFile.h"
#include "tests/formats3d/KitTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ToolRun.h"

namespace {

using kittest::exists;
using kittest::kPng;
using t3dtest::TempDir;

// Keeps the twelve permission bits and drops the file type. A failed stat gives 0, so a missing
// file shows up as a mismatch against 0644 and needs no separate check.
unsigned modeOf(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
}

std::string kitFixture(const std::string& name)
{
    return t3dtest::fixture("formats3d/kit/" + name);
}

// The converter writes the scene file; the thumbnail maker writes a PNG. Both count their calls.
struct Calls {
    int converted = 0;
    int thumbnails = 0;
    // When false, makeThumbnail returns false and writes no PNG, but the call is still counted.
    bool thumbnailsSucceed = true;
};

// The user pointer must be the Calls object handed over in SetUp, as it is cast and used without a
// null check. The count rises before the source is looked for, so failed attempts count too.
bool convertObj(const std::string& obj, const std::string& scene, void* user)
{
    ++static_cast<Calls*>(user)->converted;
    return exists(obj) && futils::saveFile(scene, std::vector<char> { 's', 'c', 'e', 'n', 'e' });
}

bool makeThumbnail(const std::string& scene, const std::string& png, void* user)
{
    Calls* calls = static_cast<Calls*>(user);
    ++calls->thumbnails;
    // The conditions run left to right, so the PNG is written when success is allowed and the
    // scene is already on disk. A thumbnail asked for before its scene was converted would
    // therefore fail.
    return calls->thumbnailsSucceed && exists(scene) && futils::saveFile(png, std::vector<char>(kPng.begin(), kPng.end()));
}

class formats3d_kit_file : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both callbacks dereference this pointer, so it has to be set before the first
        // validateFolder call.
        file.userData = &calls;
        file.convertCallback = convertObj;
        file.thumbnailCallback = makeThumbnail;
    }

    // The kit folder of the "Cars" example: icon, one finished scene, one OBJ to convert.
    std::string carsKit()
    {
        dir.write("kit/icon.png", kPng);
        dir.write("kit/Cars/a.y3d", "scene a");
        dir.write("kit/Cars/a.png", kPng);
        // Has neither a scene nor a thumbnail, so validating this kit needs one conversion
        // followed by one thumbnail.
        dir.write("kit/Cars/b.obj", "v 0 0 0\n");
        return dir.file("kit");
    }

    // The "Cars" kit validated and packed; the archive's path, or empty on a failure.
    std::string packCarsKit(std::vector<std::string>& members)
    {
        std::string report;
        const std::string kit = dir.file("Cars.y3z");
        // validateFolder must come first: it fills the member list that packFolder takes, and the
        // generated b.y3d and b.png have to exist before they can be packed. The && skips packing
        // when validation fails.
        const bool ok = file.validateFolder(carsKit(), members, report, nullptr)
            && file.packFolder(dir.file("kit"), members, kit, report);
        EXPECT_TRUE(ok) << report;
        // A failed EXPECT does not end the test, so the empty path tells callers to stop; they
        // assert on it before using the archive.
        return ok ? kit : std::string();
    }

    TempDir dir;
    // Declared before file and so destroyed after it, which keeps the object behind userData alive
    // as long as the LinkoraFile. GoogleTest builds a new fixture for each test, so the counts
    // start at 0.
    Calls calls;
    LinkoraFile file;
};

}  // namespace

TEST_F(formats3d_kit_file, validatesTheCarsExample)
{
    std::vector<std::string> members;
    std::string report;
    EXPECT_TRUE(file.validateFolder(carsKit(), members, report, nullptr));
    // The order matters here: each scene is followed by its thumbnail, and the category comes
    // before the icon. The generated b.y3d and b.png are listed, while the b.obj they came from is
    // not.
    EXPECT_EQ(members, (std::vector<std::string> { "Cars/a.y3d", "Cars/a.png", "Cars/b.y3d", "Cars/b.png", "icon.png" }));
    EXPECT_EQ(report, "Generated missing icon for 'b' (warning)\n"
                      "1 files(s) converted (info)\n"
                      "1 file(s) ignored (warning)\n");
    EXPECT_EQ(calls.converted, 1);
    EXPECT_EQ(calls.thumbnails, 1);
    EXPECT_TRUE(exists(dir.file("kit/Cars/b.y3d")));
    EXPECT_TRUE(exists(dir.file("kit/Cars/b.png")));
}

TEST_F(formats3d_kit_file, validationReportsWhatItCannotPack)
{
    dir.write("kit/Animals/Cat.Y3D", "scene");  // capital extension: still a scene
    dir.write("kit/Animals/Cat.png", kPng);
    dir.write("kit/Animals/Dog.png", kPng);      // thumbnail without scene
    dir.write("kit/Animals/deeper/x.y3d", "x");  // a folder inside a category
    dir.write("kit/_environ/Sky.y3e", "env");
    dir.write("kit/_environ/Sky.png", kPng);
    dir.write("kit/_environ/Room.y3d", "not an environment");
    dir.write("kit/Lone.y3d", "scene");          // no thumbnail, no maker below
    // Without a maker, a scene that lacks its PNG cannot be completed, which turns Lone into an
    // error where the Cars kit had a warning.
    file.thumbnailCallback = nullptr;
    std::vector<std::string> members;
    std::string report;
    // One unpackable scene makes the result false, yet the walk goes on: the members and counters
    // checked below come from this same call.
    EXPECT_FALSE(file.validateFolder(dir.file("kit"), members, report, nullptr));
    EXPECT_NE(report.find("Missing icon for 'Lone'\n"), std::string::npos) << report;
    // No icon, and the counters still follow.
    const std::string tail = "'icon.png' not found\n"
                             "2 file(s) ignored (warning)\n"
                             "1 sub-folder(s) ignored (warning)\n";
    // Guards the subtraction in the next check: with a report shorter than the tail, the unsigned
    // difference would wrap and substr would throw.
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail) << report;
    // The file on disk is Cat.Y3D but the member is expected as Cat.y3d, so the extension is
    // lowered in the listed name. Lone.png is listed although it does not exist and was reported
    // as missing.
    for (const char* want : { "Animals/Cat.y3d", "Animals/Cat.png", "_environ/Sky.y3e", "_environ/Sky.png",
                              "Lone.y3d", "Lone.png" })
        EXPECT_NE(std::find(members.begin(), members.end(), want), members.end()) << want;
    for (const char* unwanted : { "Animals/Dog.png", "_environ/Room.y3d", "_environ/Room.y3e" })
        EXPECT_EQ(std::find(members.begin(), members.end(), unwanted), members.end()) << unwanted;
}

TEST_F(formats3d_kit_file, failedConversionStopsThatFolder)
{
    dir.write("kit/icon.png", kPng);
    dir.write("kit/bad.obj", "v 0 0 0\n");
    file.convertCallback = [](const std::string&, const std::string&, void*) { return false; };
    std::vector<std::string> members;
    std::string report;
    EXPECT_FALSE(file.validateFolder(dir.file("kit"), members, report, nullptr));
    // The whole report is compared, so nothing may follow the failure: no counters, in contrast to
    // the missing thumbnail above, which lets the walk continue. The name is printed without its
    // .obj extension.
    EXPECT_EQ(report, "Conversion of '" + dir.file("kit") + "/bad' failed\n");
    EXPECT_TRUE(members.empty());
}

TEST_F(formats3d_kit_file, iconSceneGetsItsThumbnailMade)
{
    // The kit has a scene for its icon but no icon.png. The thumbnail callback has to supply the
    // PNG, after which the folder passes and both files are listed.
    dir.write("kit/icon.y3d", "scene");
    std::vector<std::string> members;
    std::string report;
    EXPECT_TRUE(file.validateFolder(dir.file("kit"), members, report, nullptr)) << report;
    EXPECT_EQ(members, (std::vector<std::string> { "icon.y3d", "icon.png" }));
}

TEST_F(formats3d_kit_file, packedKitListsWith0644EntriesInIndependentTools)
{
    // Asserted, not skipped: on a machine without these programs the test fails.
    ASSERT_TRUE(t3dtest::haveProgram("bsdtar"));
    ASSERT_TRUE(t3dtest::haveProgram("zipinfo"));
    std::vector<std::string> members;
    const std::string kit = packCarsKit(members);
    ASSERT_FALSE(kit.empty());

    const std::string listing = t3dtest::runTool({ "bsdtar", "-tvf", kit });
    const std::string info = t3dtest::runTool({ "zipinfo", kit });
    for (const std::string& m : members) {
        EXPECT_NE(listing.find(m), std::string::npos) << listing;
        EXPECT_NE(info.find(m), std::string::npos) << info;
    }
    // Every member a regular file readable by all, deflated.
    size_t lines = 0;
    // Searching again from at + 1 steps past the match just found; starting at the same position
    // would loop forever. The Cars kit has five members, so five matches are expected.
    for (size_t at = info.find("-rw-r--r--"); at != std::string::npos; at = info.find("-rw-r--r--", at + 1))
        ++lines;
    EXPECT_EQ(lines, members.size()) << info;
    EXPECT_NE(info.find("defN"), std::string::npos) << info;
    size_t otherEntries = 0;
    std::istringstream entries(listing);
    // Each line of the listing has to begin with the mode of a plain 0644 file. A folder entry,
    // which would begin with a d, is counted here and fails the test.
    for (std::string entry; std::getline(entries, entry);)
        otherEntries += entry.rfind("-rw-r--r--", 0) == 0 ? 0 : 1;
    EXPECT_EQ(otherEntries, 0u) << listing;
}

TEST_F(formats3d_kit_file, packedKitUnpacksToTheSameFiles)
{
    std::vector<std::string> members;
    const std::string kit = packCarsKit(members);
    ASSERT_FALSE(kit.empty());
    // The destination is accepted with or without a trailing slash, and both must give the same
    // tree. The path built below adds the slash when it is not there.
    for (const std::string& destination : { dir.file("out"), dir.file("out2/") }) {
        ASSERT_TRUE(file.readY3Z(kit, destination, false));
        for (const std::string& m : members) {
            const std::string out = destination + (destination.back() == '/' ? "" : "/") + m;
            EXPECT_EQ(TempDir::read(out), TempDir::read(dir.file("kit/" + m))) << m;
            EXPECT_EQ(modeOf(out), 0644u) << m;
        }
    }
    // The memory form reads the same bytes.
    std::vector<char> bytes;
    ASSERT_TRUE(futils::loadFile(kit, bytes));
    ASSERT_TRUE(file.readY3Z(bytes, dir.file("mem"), false));
    // These are the bytes convertObj wrote, so the converted scene has passed through validation,
    // packing and the in-memory reader unchanged.
    EXPECT_EQ(TempDir::read(dir.file("mem/Cars/b.y3d")), "scene");
}

TEST_F(formats3d_kit_file, packingAMissingFileFailsAndLeavesNoArchive)
{
    dir.write("kit/icon.png", kPng);
    std::string report;
    const std::string kit = dir.file("kit.y3z");
    // The existing icon.png comes first in the list, so the failure arises at the second member,
    // after one that can be packed.
    EXPECT_FALSE(file.packFolder(dir.file("kit"), { "icon.png", "gone.y3d" }, kit, report));
    // Checks how the report begins; the text after the colon is left open.
    EXPECT_EQ(report.rfind("Cannot open " + dir.file("kit") + "/gone.y3d: ", 0), 0u) << report;
    EXPECT_FALSE(exists(kit));
    std::vector<std::string> left;
    futils::getDirectoryList(dir.path(), left, "", false);
    // The source folder is all that may remain, which rules out a partial archive or a temporary
    // file under another name as well.
    EXPECT_EQ(left, std::vector<std::string> { "kit/" });
}

TEST_F(formats3d_kit_file, emptyKitExtractsNothing)
{
    std::string report;
    const std::string kit = dir.file("empty.y3z");
    // An empty member list is valid: packing succeeds, and the resulting archive must open again
    // without an error.
    ASSERT_TRUE(file.packFolder(dir.path(), {}, kit, report));
    EXPECT_TRUE(file.readY3Z(kit, dir.file("out"), false));
    std::vector<std::string> out;
    futils::getDirectoryList(dir.file("out"), out, "", false);
    EXPECT_TRUE(out.empty());
}

TEST_F(formats3d_kit_file, iconExtractionTakesTheFirstExactName)
{
    const std::string icon = dir.file("icon-out.png");
    // With true as the last argument the second one is the path of the icon file itself, not a
    // destination folder.
    EXPECT_TRUE(file.readY3Z(kitFixture("icons.y3z"), icon, true));
    EXPECT_EQ(TempDir::read(icon), "first");
    const std::string none = dir.file("none.png");
    // An archive without an icon is a success that writes nothing, so a caller has to look for the
    // file instead of relying on the result.
    EXPECT_TRUE(file.readY3Z(kitFixture("noicon.y3z"), none, true));
    EXPECT_FALSE(exists(none));
}

TEST_F(formats3d_kit_file, permissionlessMembersExtractReadable)
{
    ASSERT_TRUE(file.readY3Z(kitFixture("noperms.y3z"), dir.file("out"), false));
    // Whatever mode the archive carries, the files must come out as 0644, the same as members
    // packed by packFolder.
    for (const char* m : { "Cars/a.y3d", "Cars/a.png", "icon.png" })
        EXPECT_EQ(modeOf(dir.file("out/") + m), 0644u) << m;
    EXPECT_EQ(TempDir::read(dir.file("out/Cars/a.y3d")), "scene");
}

TEST_F(formats3d_kit_file, hostileMembersAreRefusedAndWriteNothingOutside)
{
    const char* probes[] = { "/tmp/t3d-kit-absolute-escape.txt", "/tmp/t3d-kit-symlink-escape.txt" };
    // The probes are fixed paths outside the temporary folder, so a file left by an earlier run
    // would make the checks below fail for the wrong reason.
    for (const char* probe : probes)
        std::remove(probe);
    for (const char* kit : { "dotdot.y3z", "absolute.y3z", "symlink.y3z" }) {
        SCOPED_TRACE(kit);
        const std::string out = dir.file(std::string("out-") + kit);
        EXPECT_FALSE(file.readY3Z(kitFixture(kit), out + "/", false));
        // Each destination is a folder directly below dir, so a member that climbs one level would
        // land here.
        EXPECT_FALSE(exists(dir.file("t3d-kit-escape.txt")));
        EXPECT_FALSE(exists(out + "/out"));
        for (const char* probe : probes)
            EXPECT_FALSE(exists(probe)) << probe;
    }
    // A link in place of the icon is not followed either.
    const std::string icon = dir.file("icon.png");
    EXPECT_FALSE(file.readY3Z(kitFixture("symlink-icon.y3z"), icon, true));
    EXPECT_FALSE(exists(icon));
}

TEST_F(formats3d_kit_file, extractionStopsPastItsByteAndEntryLimits)
{
    // 4 MiB of zeros packs to a few kilobytes: far more than the allowed ratio.
    dir.write("bomb/icon.png", kPng);
    dir.write("bomb/zeros.y3d", std::string(size_t(4) << 20, '\0'));
    std::string report;
    const std::string kit = dir.file("bomb.y3z");
    ASSERT_TRUE(file.packFolder(dir.file("bomb"), { "icon.png", "zeros.y3d" }, kit, report));
    // Lowers the byte floor to 1,048,576, so the 4,194,304 zeros go past it. Under the default
    // limits the same archive unpacks, as the last call of this test shows.
    file.limits.minBytes = uint64_t(1) << 20;
    EXPECT_FALSE(file.readY3Z(kit, dir.file("out"), false));
    // Besides the failed result, no partly written member may stay behind.
    EXPECT_FALSE(exists(dir.file("out/zeros.y3d")));

    // Restores the byte limits so that the number of entries alone decides the calls below. The
    // archive has two entries: a maximum of 1 refuses it and a maximum of 2 accepts it, so the
    // limit itself is still allowed.
    file.limits = LinkoraFile::Limits {};
    file.limits.maxEntries = 1;
    EXPECT_FALSE(file.readY3Z(kit, dir.file("out2"), false));
    file.limits.maxEntries = 2;
    EXPECT_TRUE(file.readY3Z(kit, dir.file("out3"), false));
}

TEST_F(formats3d_kit_file, cancelledReaderCopiesNothingUntilReset)
{
    std::vector<std::string> members;
    const std::string kit = packCarsKit(members);
    ASSERT_FALSE(kit.empty());
    file.cancel();
    EXPECT_FALSE(file.readY3Z(kit, dir.file("out"), false));
    // The second call shows that a cancel is not used up by the first refused read; it holds until
    // reset.
    EXPECT_FALSE(file.readY3Z(kit, dir.file("out"), false));
    file.reset();
    EXPECT_TRUE(file.readY3Z(kit, dir.file("out"), false));
    EXPECT_EQ(TempDir::read(dir.file("out/Cars/a.y3d")), "scene a");
}

TEST_F(formats3d_kit_file, unreadableArchiveFails)
{
    dir.write("junk.y3z", "this is not a zip archive at all");
    EXPECT_FALSE(file.readY3Z(dir.file("junk.y3z"), dir.file("out"), false));
    EXPECT_FALSE(file.readY3Z(dir.file("missing.y3z"), dir.file("out"), false));
    // An empty buffer must be refused as well, unlike the valid archive without members in
    // emptyKitExtractsNothing.
    std::vector<char> empty;
    EXPECT_FALSE(file.readY3Z(empty, dir.file("out"), false));
}
