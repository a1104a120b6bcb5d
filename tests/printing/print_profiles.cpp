#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "core/ResourceLocator.h"
#include "printing/PSAPrinter.h"
#include "printing/PrintProfileManager.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"

namespace {

void printProfilesWriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Built-in profiles from the small fixture folder, user profiles in an isolated home.
class printing_print_profiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources::setResourceFolder(t3dtest::fixture("printing/resources"));
        std::filesystem::create_directories(userFolder());
    }
    void TearDown() override { resources::setResourceFolder(""); }

    std::string userFolder() const { return home.configHome() + "/Corvantis/Tarnivell 3D/customProfiles/"; }
    std::string writeUser(const std::string& file, const std::string& text) const
    {
        printProfilesWriteFile(userFolder() + file, text);
        return userFolder() + file;
    }
    static std::string standardText()
    {
        return t3dtest::TempDir::read(t3dtest::fixture("printing/resources/cura json files/default/Standard (PLA).json"));
    }

    t3dtest::IsolatedHome home;
};

bool printProfilesExists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace

TEST_F(printing_print_profiles, builtInsAndUserProfilesInByteOrder)
{
    writeUser("mine.json", standardText());
    writeUser("Zed.json", standardText());
    writeUser("Upper.JSON", standardText());
    PrintProfileManager store;
    EXPECT_EQ(store.userFolder(), userFolder());
    // "Upper.JSON" is listed as Upper and read as "Upper.json", which is not there: passed
    // over, and its file left alone.
    EXPECT_EQ(store.getProfileList(), (std::vector<std::string> { "Draft (PLA)", "Standard (PLA)", "Zed", "mine" }));
    EXPECT_EQ(t3dtest::TempDir::read(userFolder() + "Upper.JSON"), standardText());
    EXPECT_FALSE(store.getAdvancedProfile("Standard (PLA)")->isUser);
    EXPECT_TRUE(store.getAdvancedProfile("mine")->isUser);
    EXPECT_TRUE(store.hasProfile("Standard (PLA)"));
    // Looking up an absent name neither finds nor adds one.
    EXPECT_EQ(store.getAdvancedProfile("Nope"), nullptr);
    EXPECT_EQ(store.getProfileList().size(), 4u);
    // Built-in profiles are never written to the user folder.
    EXPECT_FALSE(printProfilesExists(userFolder() + "Standard (PLA).json"));
}

TEST_F(printing_print_profiles, userProfilesAreRewrittenInThePrettyForm)
{
    // The built-in Draft fixture is compact; a user copy under the built-in's own name
    // replaces it and is saved back pretty, without a final line feed.
    std::string compact = t3dtest::TempDir::read(t3dtest::fixture("printing/resources/cura json files/default/Draft (PLA).json"));
    std::string path = writeUser("Draft (PLA).json", compact);
    PrintProfileManager store;
    EXPECT_TRUE(store.getAdvancedProfile("Draft (PLA)")->isUser);
    std::string text = t3dtest::TempDir::read(path);
    EXPECT_EQ(text.rfind("{\n    \"name\": \"Draft\",\n    \"version\": 2,\n    \"settings\": {\n        \"machine_settings\"", 0), 0u);
    EXPECT_EQ(text.back(), '}');
    EXPECT_EQ(text, store.getAdvancedProfile("Draft (PLA)")->toString());
}

TEST_F(printing_print_profiles, unparseableFilesAreSkippedAndKept)
{
    const std::pair<const char*, const char*> files[] = {
        { "broken.json", "{\"settings\": {" },
        { "trailing.json", "{\"a\": 1,}" },
        { "empty.json", "" },
    };
    for (const auto& [name, text] : files)
        writeUser(name, text);
    writeUser("good.json", "{\"settings\":{}}");
    PrintProfileManager store;
    EXPECT_EQ(store.getProfileList(), (std::vector<std::string> { "Draft (PLA)", "Standard (PLA)", "good" }));
    // Adding more profiles saves every user profile; the unreadable ones stay as they were.
    EXPECT_TRUE(store.addProfileAdvanced("other", "{}", true));
    for (const auto& [name, text] : files)
        EXPECT_EQ(t3dtest::TempDir::read(userFolder() + name), text) << name;
    EXPECT_FALSE(store.addProfileAdvanced("bad", "not json", true));
    EXPECT_FALSE(store.hasProfile("bad"));
    EXPECT_FALSE(printProfilesExists(userFolder() + "bad.json"));
}

TEST_F(printing_print_profiles, namesThatLeaveTheFolderAreRefused)
{
    PrintProfileManager store;
    std::string outside = home.configHome() + "/Corvantis/Tarnivell 3D/escaped.json";
    printProfilesWriteFile(outside, "{}");
    for (const char* name : { "../escaped", "a/b", "..", ".", "" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(store.addProfileAdvanced(name, "{}", true));
        EXPECT_FALSE(store.hasProfile(name));
        store.removedProfileAdvanced(name);
    }
    EXPECT_EQ(t3dtest::TempDir::read(outside), "{}");
    EXPECT_FALSE(printProfilesExists(userFolder() + "a"));
}

TEST_F(printing_print_profiles, removingProfiles)
{
    {
        PrintProfileManager store;
        ASSERT_TRUE(store.addProfileAdvanced("Copy", store.getAdvancedProfile("Standard (PLA)")->toString(), true));
        EXPECT_TRUE(printProfilesExists(userFolder() + "Copy.json"));
        store.removedProfileAdvanced("Copy");
        EXPECT_FALSE(store.hasProfile("Copy"));
        EXPECT_FALSE(printProfilesExists(userFolder() + "Copy.json"));
        // A built-in one leaves the store only until the next start.
        store.removedProfileAdvanced("Draft (PLA)");
        EXPECT_FALSE(store.hasProfile("Draft (PLA)"));
    }
    PrintProfileManager next;
    EXPECT_TRUE(next.hasProfile("Draft (PLA)"));
    EXPECT_FALSE(next.hasProfile("Copy"));
}

TEST_F(printing_print_profiles, slicingFallsBackToStandardOrRefuses)
{
    PrintProfileManager store;
    PSAPrinter plain;
    std::string text;
    ASSERT_TRUE(store.settingsTextFor("Gone", &plain, text));
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(text.c_str()).HasParseError());
    EXPECT_STREQ(doc["name"].GetString(), "Mini");

    resources::setResourceFolder(home.home());  // no built-in profiles at all
    PrintProfileManager empty;
    EXPECT_TRUE(empty.getProfileList().empty());
    text = "unchanged";
    EXPECT_FALSE(empty.settingsTextFor("Standard (PLA)", &plain, text));
    EXPECT_EQ(text, "unchanged");
}

TEST_F(printing_print_profiles, unwritableUserProfileIsReported)
{
    PrintProfileManager store;
    // A folder where the profile's file should be: the write fails and says so.
    std::filesystem::create_directories(userFolder() + "Blocked.json");
    EXPECT_FALSE(store.addProfileAdvanced("Blocked", "{}", true));
    EXPECT_TRUE(store.hasProfile("Blocked"));
}

// A profile made under a new name is stored only once its file is written: a file that cannot be
// written (past a file-size limit, as on a full disk, or with a folder in its place) leaves the
// store and the folder as they were and says which profile and why. A save that fails names the
// profile too, and leaves its old file whole.
TEST_F(printing_print_profiles, aProfileIsAddedOnlyOnceItsFileIsWritten)
{
    PrintProfileManager store;
    const std::string text = store.getAdvancedProfile("Standard (PLA)")->toString();
    std::filesystem::create_directories(userFolder() + "Blocked.json");
    struct Case {
        const char* name;
        rlim_t limit;
        int error;
    };
    const Case cases[] = {
        { "Limited", 64, EFBIG },
        { "Blocked", RLIM_INFINITY, EISDIR },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = t3dtest::TempDir::names(userFolder());
        {
            t3dtest::FileSizeLimit limit(c.limit);
            EXPECT_FALSE(store.addWrittenProfile(c.name, text));
        }
        EXPECT_FALSE(store.hasProfile(c.name));
        ASSERT_EQ(store.writeFailures().size(), 1u);
        EXPECT_EQ(store.writeFailures()[0].name, c.name);
        EXPECT_EQ(store.writeFailures()[0].error, c.error);
        EXPECT_EQ(t3dtest::TempDir::names(userFolder()), before) << "a file or a temporary was left";
        EXPECT_FALSE(PrintProfileManager().hasProfile(c.name));
    }

    ASSERT_TRUE(store.addWrittenProfile("Mine", text));
    EXPECT_TRUE(store.writeFailures().empty());
    EXPECT_EQ(t3dtest::TempDir::read(userFolder() + "Mine.json"), text);
    EXPECT_TRUE(store.isWritten("Mine"));

    // A change that cannot be written stays in memory, named, with the file as it was.
    store.getAdvancedProfile("Mine")->findSetting({ "material", "material_print_temperature" })->SetDouble(206.0);
    {
        t3dtest::FileSizeLimit limit(64);
        EXPECT_FALSE(store.saveProfiles());
    }
    ASSERT_EQ(store.writeFailures().size(), 1u);
    EXPECT_EQ(store.writeFailures()[0].name, "Mine");
    EXPECT_EQ(store.writeFailures()[0].error, EFBIG);
    EXPECT_FALSE(store.isWritten("Mine"));
    EXPECT_EQ(t3dtest::TempDir::read(userFolder() + "Mine.json"), text);
    // Dropped, it is what its file holds again.
    ASSERT_TRUE(store.revertToWritten("Mine"));
    EXPECT_TRUE(store.isWritten("Mine"));
    EXPECT_EQ(store.getAdvancedProfile("Mine")->toString(), text);
}

// A profile whose file is there and cannot be deleted would come back at the next start: it stays
// in the store, and the failure is named.
TEST_F(printing_print_profiles, aProfileWhoseFileCannotBeDeletedStays)
{
    PrintProfileManager store;
    ASSERT_TRUE(store.addWrittenProfile("Stuck", store.getAdvancedProfile("Standard (PLA)")->toString()));
    // A folder with something in it where the file was: no deletion takes it away.
    std::filesystem::remove(userFolder() + "Stuck.json");
    printProfilesWriteFile(userFolder() + "Stuck.json/inside", "x");
    EXPECT_FALSE(store.removedProfileAdvanced("Stuck"));
    EXPECT_TRUE(store.hasProfile("Stuck"));
    ASSERT_EQ(store.writeFailures().size(), 1u);
    EXPECT_EQ(store.writeFailures()[0].name, "Stuck");
    // A file that is not there is no failure.
    EXPECT_TRUE(store.removedProfileAdvanced("Never written"));
    EXPECT_TRUE(store.writeFailures().empty());
}
