/*
 * Tests the list of temporary folders and the copier that puts G-code files into one of them. Both
 * work on real files in TempDir folders, and the copier learns its data folder from the FakeScreen
 * passed to setDesignScreen. A copy is expected at the data folder plus "/temp gcode files/" plus
 * the bare file name, and an empty string means failure. That subfolder has to exist beforehand,
 * since copying without it fails.
 */
#include "core/GCODEFileCopier.h"
#include "core/IDataFolderProvider.h"
#include "core/TemporaryFileRemover.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

using t3dtest::TempDir;

namespace {

// The copier is given the address of this object, so it has to live through the calls that copy.
class FakeScreen : public IDataFolderProvider {
public:
    explicit FakeScreen(std::string folder) : m_folder(std::move(folder)) {}
    std::string getDataFolder() const override { return m_folder; }

private:
    std::string m_folder;
};

}  // namespace

TEST(core_temporary_files, registersEachFolderTextOnce)
{
    TemporaryFileRemover remover;
    remover.addTemporaryFileDirectory("/d/temp");
    remover.addTemporaryFileDirectory("/d/temp");
    remover.addTemporaryFileDirectory("/d/temp/");
    remover.addTemporaryFileDirectory("/d/autosaves");
    // Entries are compared as text, so the trailing slash makes "/d/temp/" an entry of its own,
    // and the order of first adding is kept.
    EXPECT_EQ(remover.getDirectories(), (std::vector<std::string> { "/d/temp", "/d/temp/", "/d/autosaves" }));
    EXPECT_EQ(TemporaryFileRemover::getInstance(), TemporaryFileRemover::getInstance());
}

TEST(core_temporary_files, removalEmptiesTheFoldersAndKeepsThem)
{
    TempDir dir;
    dir.write("temp gcode files/bed1.gcode", "G1");
    // A file one level down shows that removal goes into subfolders; a leftover "thumbs" would
    // fail the is_empty check.
    dir.write("temp gcode files/thumbs/bed1.png", "png");
    dir.write("autosaves/scene.y3d", "y3d");
    TempDir outside;
    outside.write("keep.txt", "mine");
    // Removal must delete the link itself and not follow it, or keep.txt outside would be lost.
    std::filesystem::create_directory_symlink(outside.path(), dir.file("autosaves/link"));

    TemporaryFileRemover remover;
    // The missing folder comes first, so a removal that gave up on it would leave the next two
    // full.
    remover.addTemporaryFileDirectory(dir.file("missing"));
    remover.addTemporaryFileDirectory(dir.file("temp gcode files"));
    remover.addTemporaryFileDirectory(dir.file("autosaves"));
    remover.removeTemporaryFiles();

    for (const char* folder : { "temp gcode files", "autosaves" }) {
        EXPECT_TRUE(std::filesystem::is_directory(dir.file(folder))) << folder;
        EXPECT_TRUE(std::filesystem::is_empty(dir.file(folder))) << folder;
    }
    EXPECT_EQ(TempDir::read(outside.file("keep.txt")), "mine");
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    EXPECT_EQ(remover.getDirectories().size(), 3u) << "the list is kept";
}

TEST(core_temporary_files, copiesGcodeUnderItsOwnFileName)
{
    TempDir data;
    std::filesystem::create_directory(data.file("temp gcode files"));
    TempDir jobs;
    jobs.write("b.gcode", "G28\n");
    jobs.write("part.gcode", "G1 X1\n");
    FakeScreen screen(data.path());
    GCODEFileCopier copier;
    copier.setDesignScreen(&screen);

    struct Case {
        std::string source;
        std::string copy;  // "" when the copy must fail
    };
    const Case cases[] = {
        { jobs.file("b.gcode"), "b.gcode" },
        { jobs.path() + "\\part.gcode", "" },                  // no such file: nothing to copy
        { "C:\\jobs\\part.gcode", "" },
        { "part.gcode", "" },                                  // a bare name: read from the working folder
        { "", "" },
        { jobs.path() + "/", "" },
        { jobs.path() + "/..", "" },
    };
    for (const Case& c : cases) {
        std::string expected = c.copy.empty() ? "" : data.path() + "/temp gcode files/" + c.copy;
        EXPECT_EQ(copier.moveGCODEFileToTemporaryFolder(c.source), expected) << c.source;
    }
    EXPECT_EQ(TempDir::read(data.file("temp gcode files/b.gcode")), "G28\n");
    EXPECT_TRUE(std::filesystem::exists(jobs.file("b.gcode"))) << "the source stays";

    // A bare name is a file of the working folder; a name with backslashes is cut after the last one.
    std::string cwd = std::filesystem::current_path().string();
    // The same bare name failed in the table above; it is found now because the working folder
    // holds it.
    std::filesystem::current_path(jobs.path());
    std::string fromBare = copier.moveGCODEFileToTemporaryFolder("part.gcode");
    // Where a backslash is an ordinary name character, this makes one file and no folders. The
    // copier has to open it by the full name yet keep only "part2.gcode" for the copy.
    std::filesystem::copy_file(jobs.file("part.gcode"), jobs.file("win\\dir\\part2.gcode"));
    std::string fromBackslash = copier.moveGCODEFileToTemporaryFolder("win\\dir\\part2.gcode");
    // The working folder belongs to the whole process, so it is put back before any check and
    // before jobs is removed.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(fromBare, data.path() + "/temp gcode files/part.gcode");
    EXPECT_EQ(fromBackslash, data.path() + "/temp gcode files/part2.gcode");
    EXPECT_EQ(TempDir::read(data.file("temp gcode files/part2.gcode")), "G1 X1\n");
}

TEST(core_temporary_files, copierWithoutAScreenOrFolderFailsCleanly)
{
    TempDir jobs;
    std::string source = jobs.write("a.gcode", "G1");
    GCODEFileCopier copier;
    EXPECT_EQ(copier.moveGCODEFileToTemporaryFolder(source), "") << "no screen yet";

    TempDir data;  // without its "temp gcode files" folder
    FakeScreen screen(data.path());
    copier.setDesignScreen(&screen);
    // The screen is set by now, so this failure comes from the missing target folder.
    EXPECT_EQ(copier.moveGCODEFileToTemporaryFolder(source), "");
    EXPECT_EQ(GCODEFileCopier::getInstance(), GCODEFileCopier::getInstance());
}
