// A design open on one computer while another computer of the account saves a new version of it,
// with the built application against the loopback stand-in of the cloud services. The other
// computer's save reaches the service as its sync leaves it there: a new version continuing the
// design's history under a fresh id, its bytes under their hash, and the push socket's "sync" to
// this computer. The open tab then says "Changed on another computer"; Ctrl+S asks Replace /
// Cancel / Keep both; Keep both leaves the other computer's version as it was and this one beside
// it, under a name that tells which computer made it and when.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/LibraryDesignPlace.h"
#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "core/CloudUtils.h"
#include "tests/app/BoxObj.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/e2e/E2eScene.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;
using e2etest::signInFromSidePanel;
using e2etest::typeInto;
using e2etest::kFileMenu;
using e2etest::kSaveToLibraryInFileMenu;
using e2etest::kSaveWindowTitle;
using e2etest::kNameField;
using e2etest::kSaveButton;

constexpr const char* kCloudversionsEmail = "two.desks@example.org";
constexpr const char* kCloudversionsPassword = "one-design-two-desks";
constexpr const char* kCloudversionsSynced = "The library page shows the synchronised library";

// The library's user files at the service, by id.
std::map<std::string, std::shared_ptr<CloudEntry>> filesAtService(const cloudtest::Standin& standin)
{
    std::map<std::string, std::shared_ptr<CloudEntry>> files;
    for (const auto& [id, line] : standin.libraryLines(kCloudversionsEmail))
        if (std::shared_ptr<CloudEntry> entry = CloudEntry::Deserialize(line); entry && entry->GetType() == UserFile)
            files[id] = entry;
    return files;
}

std::shared_ptr<CloudEntry> fileNamed(const cloudtest::Standin& standin, const std::string& name)
{
    for (const auto& [id, entry] : filesAtService(standin))
        if (entry->GetName() == name)
            return entry;
    return nullptr;
}

// The path item of the folder a file lies in ("encoded name:id").
std::string folderItemOf(const CloudEntry& file)
{
    const std::vector<std::string> items = file.GetPathItems();
    return items.size() >= 2 ? items[items.size() - 2] : std::string();
}

bool isCopyName(const std::string& name, const std::string& stem)
{
    return name.rfind(stem + " (", 0) == 0 && name.size() > stem.size() + 6
        && name.compare(name.size() - 5, 5, ").y3d") == 0;
}

// What the other computer's save of `design` leaves at the service: a new version in the same
// folder under a fresh id, its own bytes under their hash; the version it replaced goes. The id
// of the new version, empty when it could not be made.
std::string saveElsewhere(cloudtest::Standin& standin, const std::string& designLine, const std::string& bytes)
{
    CloudIndex index;
    index.AddSpecialFolders();
    auto design = std::dynamic_pointer_cast<CloudFileEntry>(CloudEntry::Deserialize(designLine));
    if (!design)
        return {};
    index.Add(design);
    auto folder = std::dynamic_pointer_cast<CloudFolderEntry>(libraryParentOf(index, *design));
    if (!folder)
        return {};
    const std::string hash = CloudUtils::GetHexSha1(bytes);
    std::filesystem::create_directories(standin.stateFolder() + "/files");
    std::ofstream(standin.stateFolder() + "/files/" + hash, std::ios::binary) << bytes;
    std::shared_ptr<CloudFileEntry> newer =
        design->Modify(folder.get(), nullptr, static_cast<int>(bytes.size()), hash.c_str(), nullptr, nullptr);
    if (!newer)
        return {};
    newer->RemoveVariable("_loc");
    if (!standin.changeLibrary(kCloudversionsEmail, { newer->GetData() }, { designLine }))
        return {};
    return newer->GetId();
}

TEST(e2e_cloudversions, aDesignChangedOnAnotherComputerIsAnnouncedAndASaveKeepsBothVersions)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin standin({ "--account", std::string(kCloudversionsEmail) + ":" + kCloudversionsPassword });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";

    AppSession app("e2e_cloudversions");
    ASSERT_TRUE(app.displayReady()) << "Xvfb did not start";
    standin.serveApplication(app);
    // The question over a save is answered by a person here, in the window.
    app.setEnv("T3D_SCRIPTED_ALERTS", "0");
    app.seedFirstStartAnswers(/*libraryPanelOpen=*/true);
    const std::string obj = app.scratch().write("bracelet.obj", apptest::boxObj(20.0f));
    app.answerDialogs({ "ok:" + obj });
    ASSERT_TRUE(app.start()) << app.logText();
    app.waitForStillScreen();
    signInFromSidePanel(app, kCloudversionsEmail, kCloudversionsPassword);
    ASSERT_TRUE(app.waitForLog(kCloudversionsSynced, 90000)) << app.logText();
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            for (const std::string& line : standin.requests())
                if (line.find("\"method\": \"push_identify\"") != std::string::npos)
                    return true;
            return false;
        },
        60000))
        << "the application did not identify on the push socket\n" << app.logText();

    // This computer saves its open design to the library: the tab is now that library design.
    app.key("ctrl+o");
    ASSERT_TRUE(app.waitForLog("Scripted file dialog answered \"ok:" + obj + "\"")) << app.logText();
    app.waitForStillScreen();
    e2etest::clickInWindow(app, kFileMenu);
    app.waitForStillScreen();
    e2etest::clickInWindow(app, kSaveToLibraryInFileMenu);
    WindowBox dialog;
    ASSERT_GT((dialog = app.waitForPaintedWindow(kSaveWindowTitle)).w, 0)
        << "the save-to-library window did not open\n" << app.logText();
    app.waitForStillScreen();
    typeInto(app, dialog.x + kNameField.x, dialog.y + kNameField.y, "bracelet");
    app.click(dialog.x + kSaveButton.x, dialog.y + kSaveButton.y);
    ASSERT_TRUE(app.waitForLog("The design is stored in the library and its upload queued")) << app.logText();
    std::shared_ptr<CloudEntry> mine;
    std::string mineBytes;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            mine = fileNamed(standin, "bracelet.y3d");
            if (!mine)
                return false;
            mineBytes = t3dtest::TempDir::read(standin.stateFolder() + "/files/" + mine->GetVariable("file_hash"));
            return !mineBytes.empty();
        },
        60000))
        << "the design did not reach the service\n" << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cloudversions_saved").empty());

    // The other computer saves a new version of it; this one is told and synchronises.
    const std::string otherId = saveElsewhere(standin, standin.libraryLines(kCloudversionsEmail).at(mine->GetId()), mineBytes + "\n");
    ASSERT_FALSE(otherId.empty()) << "the other computer's version could not be made";
    ASSERT_TRUE(app.waitForLog("The library design bracelet.y3d was changed on another computer", 60000))
        << app.logText();
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cloudversions_changed_elsewhere").empty());

    // Ctrl+S asks what becomes of the other version; Return keeps both.
    t3dtest::LogWatch& log = app.logWatch();
    app.key("ctrl+s");
    ASSERT_TRUE(app.waitForLogPrefix("Alert shown:", 30000)) << app.logText();
    const int shown = log.indexOfPrefix("Alert shown:");
    EXPECT_EQ(log.line(shown).rfind("Alert shown: Changed on another computer: \"bracelet.y3d\" was saved on another", 0), 0u)
        << log.line(shown);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::mainWindowDimmed(app); }, 30000, 100))
        << "no question over the main window";
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cloudversions_question").empty());
    app.key("Return");
    ASSERT_TRUE(app.waitForLog("Alert answered: 2", 20000)) << app.logText();

    // The service ends with both: the other computer's version as it was, and this one beside it
    // under a name saying which computer made it and when.
    std::shared_ptr<CloudEntry> copy;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            for (const auto& [id, entry] : filesAtService(standin))
                if (isCopyName(entry->GetName(), "bracelet"))
                    copy = entry;
            return copy != nullptr;
        },
        60000))
        << "no copy reached the service\n" << app.logText();
    const auto files = filesAtService(standin);
    ASSERT_EQ(files.count(otherId), 1u) << "the other computer's version is gone";
    EXPECT_EQ(files.at(otherId)->GetName(), "bracelet.y3d");
    EXPECT_EQ(files.count(mine->GetId()), 0u) << "the version both started from came back";
    EXPECT_EQ(files.size(), 2u);
    EXPECT_NE(copy->GetId(), otherId);
    EXPECT_EQ(folderItemOf(*copy), folderItemOf(*files.at(otherId))) << "both lie in one folder";
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !t3dtest::mainWindowDimmed(app); }, 30000, 100));
    app.waitForStillScreen();
    EXPECT_FALSE(app.screenshot("cloudversions_kept_both").empty());
    EXPECT_EQ(app.quit(), 0) << app.logText();
}

}  // namespace
