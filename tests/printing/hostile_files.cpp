/*
 * Checks how the profile and printer managers treat files on disk that are nested too deeply,
 * unchanged or read-only. A test first writes its files under an isolated home and then constructs
 * a manager, since construction is what loads them. Outcomes are read both from the manager and
 * from the disk, by content or, where a rewrite could leave equal content, by inode and
 * modification time.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "printing/PrintProfileManager.h"
#include "printing/PrinterManager.h"
#include "core/ResourceLocator.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"

using t3dtest::TempDir;

namespace {

printingtest::NetSession g_hostileFilesNet;

// Round brackets give 200000 copies of '['; braces would take the two values as a list of
// characters. No bracket is closed, so a parser that recurses per level would go 200000 calls
// deep.
const std::string kDeepNesting(200000, '[');

void writeFile(const std::string& path, const std::string& text)
{
    // An output stream creates the file but not its folders, which a fresh home lacks.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // manager reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// Inode and modification time: a file replaced through a temporary gets a new inode.
std::pair<ino_t, std::int64_t> identity(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Nanoseconds tell apart writes within one second: 5 s and 7 ns become 5000000007. The cast
    // comes first so that the product is computed in 64 bits.
    return { info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

class printing_hostile_files : public ::testing::Test {
protected:
    void SetUp() override { resources::setResourceFolder(t3dtest::fixture("printing/resources")); }
    // The folder outlives the fixture object, so it is reset here, also for tests that set another
    // one in their body.
    void TearDown() override { resources::setResourceFolder(""); }

    std::string appFolder() const { return home.configHome() + "/Corvantis/Tarnivell 3D"; }
    std::string userFolder() const { return appFolder() + "/customProfiles/"; }
    std::string storePath() const { return appFolder() + "/printerStore"; }
    static std::string standardText()
    {
        return TempDir::read(t3dtest::fixture("printing/resources/cura json files/default/Standard (PLA).json"));
    }

    t3dtest::IsolatedHome home;
    printingtest::AgentEnvironment agentEnv;  // private port: no real agent is reached
};

}  // namespace

TEST_F(printing_hostile_files, deeplyNestedProfileIsSkippedAndTheOthersLoad)
{
    writeFile(userFolder() + "deep.json", kDeepNesting);
    writeFile(userFolder() + "mine.json", standardText());
    PrintProfileManager profiles;
    EXPECT_FALSE(profiles.hasProfile("deep"));
    EXPECT_TRUE(profiles.hasProfile("mine"));
    // Skipped, not overwritten.
    EXPECT_EQ(TempDir::read(userFolder() + "deep.json"), kDeepNesting);
}

TEST_F(printing_hostile_files, deeplyNestedPrinterStoreIsKeptAsideAndPredefinedPrintersAreNone)
{
    writeFile(storePath(), kDeepNesting);
    TempDir resources;
    resources.write("PreDefinedPrinters", kDeepNesting);
    // Before "::" only namespaces and types are looked up, so the local variable of the same name
    // does not hide the namespace.
    resources::setResourceFolder(resources.path());
    PrinterManager manager;
    EXPECT_EQ(manager.getPrinterList(), (std::vector<std::string> { "Kovo-Disconnected" }));
    EXPECT_TRUE(manager.predefinedPrinterNames.empty());
    EXPECT_EQ(manager.getPredefinedPrinter("Box").myPrinterName, "");
    bool keptAside = false;
    // The name's ending is not fixed, so the folder is searched by prefix; comparing the content
    // shows that the store was kept whole.
    for (const auto& entry : std::filesystem::directory_iterator(appFolder()))
        keptAside = keptAside
            || (entry.path().filename().string().rfind("printerStore.unreadable-", 0) == 0
                && TempDir::read(entry.path().string()) == kDeepNesting);
    EXPECT_TRUE(keptAside);
}

TEST_F(printing_hostile_files, startUpWritesNoProfileThatDidNotChange)
{
    for (int i = 0; i < 5; ++i)
        writeFile(userFolder() + "profile " + std::to_string(i) + ".json", standardText());
    // Written once in the profiles' own layout by a first run.
    { PrintProfileManager first; }
    // Taken after the first manager is gone, so that its own rewriting does not count as a change.
    std::map<std::string, std::pair<ino_t, std::int64_t>> before;
    for (int i = 0; i < 5; ++i)
        before[std::to_string(i)] = identity(userFolder() + "profile " + std::to_string(i) + ".json");

    PrintProfileManager second;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(identity(userFolder() + "profile " + std::to_string(i) + ".json"), before[std::to_string(i)]) << i;

    // A changed profile is written, the others still not.
    rapidjson::Value* value = second.getAdvancedProfile("profile 2")->findSetting({ "material", "material_print_temperature_layer_0" });
    ASSERT_NE(value, nullptr);
    // Edits the loaded profile in place, which gives the save below one difference to find.
    value->SetDouble(222.0);
    EXPECT_TRUE(second.saveProfiles());
    EXPECT_NE(identity(userFolder() + "profile 2.json"), before["2"]);
    EXPECT_EQ(identity(userFolder() + "profile 3.json"), before["3"]);
}

// Replacing a file by renaming needs write permission on its folder only, so the mode of the
// target has to be respected separately.
TEST_F(printing_hostile_files, readOnlyTargetsAreNotReplaced)
{
    resources::setResourceFolder(printingtest::buildResources());
    writeFile(userFolder() + "locked.json", standardText());
    ::chmod((userFolder() + "locked.json").c_str(), 0444);
    writeFile(storePath(), "{}");
    ::chmod(storePath().c_str(), 0444);

    PrintProfileManager profiles;
    // Without a change in memory there would be nothing to save, and the refusal would not be
    // reached.
    profiles.getAdvancedProfile("locked")->findSetting({ "material", "material_print_temperature_layer_0" })->SetDouble(199);
    EXPECT_FALSE(profiles.saveProfiles());
    EXPECT_EQ(TempDir::read(userFolder() + "locked.json"), standardText());

    // A custom printer the store cannot take is not added: it would be gone at the next start.
    PrinterManager manager;
    PSAPrinter box("?", "Box", true, { 200, 200, 180 }, true, 0, "G28", "M84", false);
    EXPECT_EQ(manager.addCustPrinter(box), "");
    EXPECT_FALSE(manager.hasPrinter("Box-?"));
    EXPECT_EQ(TempDir::read(storePath()), "{}");

    ::chmod(storePath().c_str(), 0644);
    // The same printer is accepted once the mode allows writing, so the mode alone caused the
    // refusal.
    EXPECT_EQ(manager.addCustPrinter(box), "Box-?");
    EXPECT_TRUE(manager.hasPrinter("Box-?"));
}
