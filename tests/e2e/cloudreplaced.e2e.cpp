// One library design open in two homes of one account, each the built application on a private X
// server, against the loopback stand-in of the cloud services. Home B answers Replace to its own
// save over home A's newer version, which goes to the recycle bin: A is told ("Changed on another
// computer"), and its Ctrl+S asks Replace / Cancel / Keep both and keeps the name its tab shows,
// where it made a copy under a new name before. Then another computer puts A's version in the
// bin, and later deletes it for good: A is told each time and its Ctrl+S stores the design again
// under its name without a question. Last, with the service gone, B's Ctrl+S over A's design in its
// place asks the same question offline and keeps the name.
// A second road: A alone loses the service (its relay is cut), B saves, A saves (stored, its upload
// queued), A's connection comes back: A asks the same question, and neither answer leaves two
// designs of one name at the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cloud/CloudEntry.h"
#include "cloud/CloudIndex.h"
#include "tests/app/BoxObj.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/e2e/E2eScene.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/WindowManager.h"

namespace {

using t3dtest::AppSession;
using t3dtest::WindowBox;

constexpr const char* kReplacedEmail = "two.homes@example.org";
constexpr const char* kReplacedPassword = "one-coaster-two-homes";
constexpr const char* kReplacedSuite = "e2e_cloudreplaced";
constexpr const char* kReplacedSynced = "The library page shows the synchronised library";
constexpr const char* kReplacedStored = "The design is stored in the library and its upload queued";
constexpr const char* kReplacedQuestion = "Alert shown: Changed on another computer: \"coaster.y3d\"";
constexpr const char* kReplacedTold = "The library design coaster.y3d was changed on another computer";
constexpr const char* kReplacedDeleted = "The library design coaster.y3d was deleted on another computer";
// The library page at the top of the library: "My designs" in the grid's right column, first row;
// in it, after the folders "3D" and "Recent downloads", the first file.
constexpr e2etest::FromRight kMyDesignsCell { 85, 233 };
constexpr e2etest::FromRight kFirstFileCell { 205, 377 };

bool inRecycleBin(const CloudEntry& entry)
{
    const std::string bin = std::string(":") + CLOUD_ID_RECYCLE_BIN;
    for (const std::string& item : entry.GetPathItems())
        if (item.size() >= bin.size() && item.compare(item.size() - bin.size(), bin.size(), bin) == 0)
            return true;
    return false;
}

// The user files of index lines (as the service or a home keeps them), by id.
std::map<std::string, std::shared_ptr<CloudEntry>> userFiles(const std::vector<std::string>& lines)
{
    std::map<std::string, std::shared_ptr<CloudEntry>> files;
    for (const std::string& line : lines)
        if (std::shared_ptr<CloudEntry> entry = CloudEntry::Deserialize(line); entry && entry->GetType() == UserFile)
            files[entry->GetId()] = entry;
    return files;
}

std::vector<std::string> serviceLines(const cloudtest::Standin& standin)
{
    std::vector<std::string> lines;
    for (const auto& [id, line] : standin.libraryLines(kReplacedEmail))
        lines.push_back(line);
    return lines;
}

// The names of the files outside the recycle bin.
std::vector<std::string> namesOutsideBin(const std::map<std::string, std::shared_ptr<CloudEntry>>& files)
{
    std::vector<std::string> names;
    for (const auto& [id, entry] : files)
        if (!inRecycleBin(*entry))
            names.push_back(entry->GetName());
    return names;
}

// The one file named coaster.y3d outside the bin; null unless there is exactly one.
std::shared_ptr<CloudEntry> theCoaster(const std::map<std::string, std::shared_ptr<CloudEntry>>& files)
{
    std::shared_ptr<CloudEntry> found;
    for (const auto& [id, entry] : files) {
        if (inRecycleBin(*entry) || entry->GetName() != "coaster.y3d")
            continue;
        if (found)
            return nullptr;
        found = entry;
    }
    return found;
}

// One home: the application in its own home folder, pointed at the stand-in, whose questions a
// person answers in the window.
struct ReplacedHome {
    ReplacedHome(const cloudtest::Standin& standin, const char* name_) : app(kReplacedSuite), name(name_)
    {
        ready = app.displayReady();
        standin.serveApplication(app);
        app.setEnv("T3D_SCRIPTED_ALERTS", "0");
        app.seedFirstStartAnswers(/*libraryPanelOpen=*/true);
    }
    std::string shot(const std::string& step)
    {
        app.waitForStillScreen();
        return app.screenshot(std::string(name) + "_" + step);
    }
    // The log's length now: a wait from here sees only lines written after.
    int mark()
    {
        app.logText();
        return static_cast<int>(app.logWatch().size());
    }
    bool waitFrom(int from, const std::string& prefix, int budgetMs = 60000)
    {
        return app.waitForLogPrefix(prefix, budgetMs, from);
    }
    bool saidSince(int from, const std::string& prefix)
    {
        app.logText();
        return app.logWatch().indexOfPrefix(prefix, from) >= 0;
    }
    // Ctrl+S over a design changed elsewhere: the question, answered Replace (the focus starts on
    // the default Keep both; Tab goes round to Replace, the first, and Space presses it).
    ::testing::AssertionResult saveAndReplace(const std::string& step)
    {
        const int from = mark();
        app.key("ctrl+s");
        if (!waitFrom(from, kReplacedQuestion, 30000))
            return ::testing::AssertionFailure() << name << ": no question\n" << app.logText();
        if (!t3dtest::waitUntil([&] { return t3dtest::mainWindowDimmed(app); }, 30000, 100))
            return ::testing::AssertionFailure() << name << ": no question over the window";
        if (shot(step + "_question").empty())
            return ::testing::AssertionFailure() << name << ": no screenshot";
        app.key("Tab");
        app.key("space");
        if (!waitFrom(from, "Alert answered: 1", 30000))
            return ::testing::AssertionFailure() << name << ": not answered Replace\n" << app.logText();
        if (!waitFrom(from, kReplacedStored))
            return ::testing::AssertionFailure() << name << ": not stored\n" << app.logText();
        if (!t3dtest::waitUntil([&] { return !t3dtest::mainWindowDimmed(app); }, 30000, 100))
            return ::testing::AssertionFailure() << name << ": the window stays dimmed";
        return ::testing::AssertionSuccess();
    }
    // Ctrl+S that asks nothing and stores the design.
    ::testing::AssertionResult plainSave()
    {
        const int from = mark();
        app.key("ctrl+s");
        if (!waitFrom(from, kReplacedStored))
            return ::testing::AssertionFailure() << name << ": not stored\n" << app.logText();
        if (saidSince(from, "Alert shown:"))
            return ::testing::AssertionFailure() << name << ": asked\n" << app.logText();
        return ::testing::AssertionSuccess();
    }
    // The index lines this home keeps on disk: in the set the account folder's pointer names. The
    // file's lines are joined by line ends, with none after the last one.
    std::vector<std::string> savedLines() const
    {
        std::string pointer;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(app.sharedFolder(), error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->path().filename() == "current" && it->path().parent_path().filename() == kReplacedEmail)
                pointer = it->path().string();
        std::vector<std::string> lines;
        if (pointer.empty())
            return lines;
        std::string generation = t3dtest::TempDir::read(pointer);
        while (!generation.empty() && generation.back() == '\n')
            generation.pop_back();
        const std::string text =
            t3dtest::TempDir::read(std::filesystem::path(pointer).parent_path().string() + "/" + generation + "/index");
        for (size_t start = 0; start < text.size();) {
            const size_t end = std::min(text.find('\n', start), text.size());
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    // What this home keeps on disk of the design's versions, for a failure's output.
    std::string savedVersions(const std::string& latest) const
    {
        std::string text = "A's latest: " + latest + "\n";
        for (const auto& [id, entry] : userFiles(savedLines()))
            text += std::string(name) + " holds " + id + " " + entry->GetName() + (inRecycleBin(*entry) ? " in the bin" : "")
                + "\n";
        return text;
    }
    // Opens the library's first design from the top of the library page with double clicks, made
    // again as a person would while a loaded machine takes them as single clicks.
    bool openFirstDesign()
    {
        const WindowBox w = app.mainWindow();
        if (!e2etest::openFolderAt(app, w.x + w.w - kMyDesignsCell.dx, w.y + kMyDesignsCell.y))
            return false;
        app.waitForStillScreen();
        // The design is listed once this home has synchronised it, which a push from the
        // service starts: until then a double click finds nothing there.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int from = mark();
            e2etest::doubleClickAt(app, w.x + w.w - kFirstFileCell.dx, w.y + kFirstFileCell.y + (attempt % 3) * 20);
            if (waitFrom(from, "The library file coaster.y3d opened in a new tab", 10000))
                return true;
        }
        return false;
    }

    AppSession app;
    const char* name;
    bool ready { false };
};

// What another computer's delete leaves at the service: the file in the recycle bin under its id.
// Handed to the stand-in as an addition, it takes the place of the line of that id (a move).
std::string movedToBin(const std::string& line)
{
    CloudIndex index;
    index.AddSpecialFolders();
    std::shared_ptr<CloudEntry> entry = CloudEntry::Deserialize(line);
    auto* bin = dynamic_cast<CloudFolderEntry*>(index.FindEntryById(CloudEntry::CreateEmptyEntry(CLOUD_ID_RECYCLE_BIN)).get());
    if (!entry || !bin || !index.Add(entry) || !index.Move(entry, bin, entry->GetName().c_str()))
        return {};
    std::shared_ptr<CloudEntry> moved = index.FindEntryById(entry);
    return moved ? moved->GetData() : std::string();
}

// The requests the stand-in received, in order, for a failure's output.
std::string requestTrail(const cloudtest::Standin& standin)
{
    std::string text;
    for (const std::string& line : standin.requests())
        text += line.substr(0, 160) + "\n";
    return text;
}

size_t identified(const cloudtest::Standin& standin)
{
    size_t n = 0;
    for (const std::string& line : standin.requests())
        n += line.find("\"method\": \"push_identify\"") != std::string::npos ? 1 : 0;
    return n;
}

// Both homes started and signed in, A's design saved to the library as "coaster" and opened on
// B from its library page; `onService` is the service's line of it.
void shareACoaster(const cloudtest::Standin& standin, ReplacedHome& a, ReplacedHome& b,
                   std::shared_ptr<CloudEntry>& onService)
{
    ASSERT_TRUE(a.ready && b.ready) << "Xvfb did not start";
    const std::string obj = a.app.scratch().write("coaster.obj", apptest::boxObj(20.0f));
    a.app.answerDialogs({ "ok:" + obj });
    ASSERT_TRUE(a.app.start()) << a.app.logText();
    ASSERT_TRUE(b.app.start()) << b.app.logText();
    a.app.waitForStillScreen();
    e2etest::signInFromSidePanel(a.app, kReplacedEmail, kReplacedPassword);
    b.app.waitForStillScreen();
    e2etest::signInFromSidePanel(b.app, kReplacedEmail, kReplacedPassword);
    ASSERT_TRUE(a.app.waitForLog(kReplacedSynced, 90000)) << a.app.logText();
    ASSERT_TRUE(b.app.waitForLog(kReplacedSynced, 90000)) << b.app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return identified(standin) >= 2; }, 60000))
        << "both homes did not identify on the push socket";

    a.app.key("ctrl+o");
    ASSERT_TRUE(a.app.waitForLog("Scripted file dialog answered \"ok:" + obj + "\"")) << a.app.logText();
    a.app.waitForStillScreen();
    e2etest::clickInWindow(a.app, e2etest::kFileMenu);
    a.app.waitForStillScreen();
    e2etest::clickInWindow(a.app, e2etest::kSaveToLibraryInFileMenu);
    WindowBox dialog;
    ASSERT_GT((dialog = a.app.waitForPaintedWindow(e2etest::kSaveWindowTitle)).w, 0)
        << "the save-to-library window did not open\n" << a.app.logText();
    a.app.waitForStillScreen();
    e2etest::typeInto(a.app, dialog.x + e2etest::kNameField.x, dialog.y + e2etest::kNameField.y, "coaster");
    a.app.click(dialog.x + e2etest::kSaveButton.x, dialog.y + e2etest::kSaveButton.y);
    ASSERT_TRUE(a.app.waitForLog(kReplacedStored)) << a.app.logText();
    ASSERT_TRUE(t3dtest::waitUntil([&] { return (onService = theCoaster(userFiles(serviceLines(standin)))) != nullptr; }, 60000))
        << "the design did not reach the service\n" << a.app.logText();
    ASSERT_TRUE(b.openFirstDesign()) << b.app.logText() << requestTrail(standin);
}

TEST(e2e_cloudreplaced, aVersionReplacedBinnedOrDeletedInAnotherHomeIsToldAndItsSaveKeepsTheName)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin standin({ "--account", std::string(kReplacedEmail) + ":" + kReplacedPassword });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";

    ReplacedHome a(standin, "a");
    ReplacedHome b(standin, "b");
    std::shared_ptr<CloudEntry> first;
    shareACoaster(standin, a, b, first);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_FALSE(b.shot("opened").empty());

    // A saves a new version; B is told, and its own save answered Replace puts A's version in the
    // recycle bin and B's design in its place.
    ASSERT_TRUE(a.plainSave());
    std::shared_ptr<CloudEntry> aVersion;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            aVersion = theCoaster(userFiles(serviceLines(standin)));
            return aVersion && aVersion->GetId() != first->GetId();
        },
        60000))
        << "A's new version did not reach the service\n" << a.app.logText();
    ASSERT_TRUE(b.app.waitForLog(kReplacedTold, 60000)) << b.app.logText();
    EXPECT_FALSE(b.shot("told").empty());
    ASSERT_TRUE(b.saveAndReplace("replace"));
    std::shared_ptr<CloudEntry> bVersion;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const auto files = userFiles(serviceLines(standin));
            bVersion = theCoaster(files);
            const auto binned = files.find(aVersion->GetId());
            return bVersion && bVersion->GetId() != aVersion->GetId() && binned != files.end()
                && inRecycleBin(*binned->second);
        },
        60000))
        << "B's Replace did not reach the service\n" << b.app.logText();

    // A is told, where it showed nothing; its save asks, and Replace keeps the name.
    ASSERT_TRUE(a.app.waitForLog(kReplacedTold, 60000)) << "A was not told\n" << a.app.logText();
    EXPECT_FALSE(a.shot("told_replaced").empty());
    ASSERT_TRUE(a.saveAndReplace("after_replace"));
    std::shared_ptr<CloudEntry> aAgain;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const auto files = userFiles(serviceLines(standin));
            aAgain = theCoaster(files);
            const auto binned = files.find(bVersion->GetId());
            return aAgain && aAgain->GetId() != bVersion->GetId() && binned != files.end()
                && inRecycleBin(*binned->second);
        },
        60000))
        << "A's Replace did not reach the service\n" << a.app.logText();
    EXPECT_EQ(namesOutsideBin(userFiles(serviceLines(standin))), std::vector<std::string> { "coaster.y3d" })
        << "a file under another name";
    EXPECT_FALSE(a.shot("replaced_back").empty());

    // Another computer puts A's version in the bin: A is told, and its save stores the design
    // again under its name, asking nothing.
    {
        const std::string line = standin.libraryLines(kReplacedEmail).at(aAgain->GetId());
        const std::string binned = movedToBin(line);
        ASSERT_FALSE(binned.empty());
        const int from = a.mark();
        ASSERT_TRUE(standin.changeLibrary(kReplacedEmail, { binned }));
        ASSERT_TRUE(a.waitFrom(from, kReplacedDeleted)) << "A was not told of the delete\n" << a.app.logText();
    }
    EXPECT_FALSE(a.shot("told_binned").empty());
    ASSERT_TRUE(a.plainSave());
    std::shared_ptr<CloudEntry> aThird;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            aThird = theCoaster(userFiles(serviceLines(standin)));
            return aThird && aThird->GetId() != aAgain->GetId();
        },
        60000))
        << "A's save after the delete did not reach the service\n" << a.app.logText();

    // Deleted for good there: told again, and saved again under its name.
    {
        const std::string line = standin.libraryLines(kReplacedEmail).at(aThird->GetId());
        const int from = a.mark();
        ASSERT_TRUE(standin.changeLibrary(kReplacedEmail, {}, { line }));
        ASSERT_TRUE(a.waitFrom(from, kReplacedDeleted)) << "A was not told of the delete\n" << a.app.logText();
    }
    EXPECT_FALSE(a.shot("told_deleted").empty());
    ASSERT_TRUE(a.plainSave());
    std::shared_ptr<CloudEntry> aLast;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            aLast = theCoaster(userFiles(serviceLines(standin)));
            return aLast && aLast->GetId() != aThird->GetId();
        },
        60000))
        << "A's save after the delete did not reach the service\n" << a.app.logText();
    EXPECT_EQ(namesOutsideBin(userFiles(serviceLines(standin))), std::vector<std::string> { "coaster.y3d" })
        << "a file under another name";

    // B has A's latest in its place. The service goes away; B's save offline still asks, and
    // Replace keeps the name.
    // B, whose version went to the bin at A's Replace, has seen some of A's versions come and go,
    // as its syncs fell. One more sync, asked for now that the service holds A's latest, brings
    // that one: B says it was changed on another computer.
    {
        const int from = b.mark();
        ASSERT_TRUE(standin.push("sync"));
        ASSERT_TRUE(b.waitFrom(from, kReplacedSynced)) << b.app.logText() << requestTrail(standin);
        // The design is looked at in the turn that finishes the sync, just after the library
        // page says so: the news follows that line.
        const auto toldLast = [&] {
            b.app.logText();
            const t3dtest::LogWatch& log = b.app.logWatch();
            int told = -1;
            int deleted = -1;
            for (int at = 0; at < static_cast<int>(log.size()); ++at) {
                if (log.line(at) == kReplacedTold)
                    told = at;
                else if (log.line(at) == kReplacedDeleted)
                    deleted = at;
            }
            return told > deleted;
        };
        ASSERT_TRUE(t3dtest::waitUntil(toldLast, 30000))
            << "B does not show A's latest version in its design's place\n" << b.app.logText();
        // A sync is shown only once its set is saved: what B shows, B keeps over a restart.
        const auto held = theCoaster(userFiles(b.savedLines()));
        ASSERT_TRUE(held && held->GetId() == aLast->GetId())
            << "B's saved library lacks A's latest version, which it shows\n" << b.app.logText()
            << b.savedVersions(aLast->GetId());
    }
    EXPECT_FALSE(b.shot("told_latest").empty());
    standin.stop();
    ASSERT_TRUE(b.saveAndReplace("offline"));
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const auto files = userFiles(b.savedLines());
            const auto held = theCoaster(files);
            const auto binned = files.find(aLast->GetId());
            return held && held->GetId() != aLast->GetId() && held->HasVariable("_loc") && binned != files.end()
                && inRecycleBin(*binned->second);
        },
        30000))
        << "B did not keep its version under the name, with A's in the bin\n" << b.app.logText()
        << b.savedVersions(aLast->GetId());
    EXPECT_EQ(namesOutsideBin(userFiles(b.savedLines())), std::vector<std::string> { "coaster.y3d" })
        << "a file under another name";
    EXPECT_FALSE(b.shot("offline_saved").empty());

    EXPECT_EQ(a.app.quit(), 0) << a.app.logText();
    EXPECT_EQ(b.app.quit(), 0) << b.app.logText();
}

// The stand-in's port, from its address.
int standinPort(const cloudtest::Standin& standin)
{
    const std::string url = standin.url();
    return std::stoi(url.substr(url.rfind(':') + 1));
}

// The live files of the service named `name`.
size_t liveNamed(const cloudtest::Standin& standin, const std::string& name)
{
    const std::vector<std::string> names = namesOutsideBin(userFiles(serviceLines(standin)));
    return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

bool isKeptCopy(const std::string& name)
{
    return name.rfind("coaster (", 0) == 0 && name.size() > 15 && name.compare(name.size() - 5, 5, ").y3d") == 0;
}

TEST(e2e_cloudreplaced, aSaveMadeOfflineOverAVersionReplacedElsewhereIsAskedAboutNotDoubled)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin standin({ "--account", std::string(kReplacedEmail) + ":" + kReplacedPassword });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";
    // A reaches the web API through a relay of its own: cut, A alone is offline.
    t3dtest::TcpRelay relay(standinPort(standin));
    ASSERT_GT(relay.listeningPort(), 0);

    ReplacedHome a(standin, "offline_a");
    a.app.setEnv("T3D_CLOUD_WEB_API_URL", "https://localhost:" + std::to_string(relay.listeningPort()));
    ReplacedHome b(standin, "offline_b");
    std::shared_ptr<CloudEntry> latest;
    shareACoaster(standin, a, b, latest);
    if (::testing::Test::HasFatalFailure())
        return;

    // Each round: A loses the service, B saves, A saves, A's connection comes back and A asks.
    // Replace first (A's version takes the name, B's goes to the bin), then Keep both (A's
    // version is kept beside B's under a name telling this computer and the time).
    const struct {
        const char* step;
        int answer;
    } rounds[] = {
        { "replace", 1 },
        { "keep_both", 2 },
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.step);
        relay.cut();
        // B saves. After A's Replace, B's tab holds a version that went to the bin: its save asks,
        // and B answers Replace as well.
        if (round.answer == 1)
            ASSERT_TRUE(b.plainSave());
        else
            ASSERT_TRUE(b.saveAndReplace(std::string(round.step) + "_b"));
        std::shared_ptr<CloudEntry> bVersion;
        ASSERT_TRUE(t3dtest::waitUntil(
            [&] {
                bVersion = theCoaster(userFiles(serviceLines(standin)));
                return bVersion && bVersion->GetId() != latest->GetId();
            },
            60000))
            << "B's version did not reach the service\n" << b.app.logText();

        // A saves while it cannot reach the service: stored here, its upload queued.
        const int before = a.mark();
        ASSERT_TRUE(a.plainSave());
        EXPECT_FALSE(a.shot(std::string(round.step) + "_saved_offline").empty());

        relay.join();
        ASSERT_TRUE(a.waitFrom(before, kReplacedQuestion, 150000))
            << "A did not ask on its way back\n" << a.app.logText() << requestTrail(standin);
        ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::mainWindowDimmed(a.app); }, 30000, 100))
            << "no question over A's window";
        EXPECT_FALSE(a.shot(std::string(round.step) + "_question").empty());
        // Until it is answered A's version stays A's alone.
        EXPECT_EQ(liveNamed(standin, "coaster.y3d"), 1u);
        if (round.answer == 1) {
            // The focus starts on the default Keep both; Tab goes round to Replace.
            a.app.key("Tab");
            a.app.key("space");
        } else {
            a.app.key("Return");
        }
        ASSERT_TRUE(a.waitFrom(before, "Alert answered: " + std::to_string(round.answer), 30000)) << a.app.logText();

        std::shared_ptr<CloudEntry> named;
        std::vector<std::string> live;
        ASSERT_TRUE(t3dtest::waitUntil(
            [&] {
                const auto files = userFiles(serviceLines(standin));
                live = namesOutsideBin(files);
                named = theCoaster(files);
                if (!named)
                    return false;
                const auto b = files.find(bVersion->GetId());
                if (round.answer == 1)
                    return named->GetId() != bVersion->GetId() && b != files.end() && inRecycleBin(*b->second);
                return named->GetId() == bVersion->GetId()
                    && std::count_if(live.begin(), live.end(), isKeptCopy) == 1;
            },
            90000))
            << "A's answer did not reach the service\n" << a.app.logText() << requestTrail(standin);
        // One live design per name.
        std::vector<std::string> sorted = live;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two designs of one name";
        latest = named;
        ASSERT_TRUE(t3dtest::waitUntil([&] { return !t3dtest::mainWindowDimmed(a.app); }, 30000, 100));
        EXPECT_FALSE(a.shot(std::string(round.step) + "_answered").empty());
        if (round.answer == 1) {
            // B is told its version was replaced.
            ASSERT_TRUE(b.app.waitForLog(kReplacedTold, 60000)) << b.app.logText();
        }
    }

    EXPECT_EQ(a.app.quit(), 0) << a.app.logText();
    EXPECT_EQ(b.app.quit(), 0) << b.app.logText();
}

// A's Keep both on its way back makes a copy beside B's version, which continues the history both
// started from. The copy starts a history of its own; when it goes to the bin elsewhere while A
// saves it again offline, A asks nothing, and nothing beside it (B's version, which shares the
// history it came from) is binned.
TEST(e2e_cloudreplaced, aCopyKeptOfflineHasItsOwnHistoryAndItsBinningElsewhereTouchesNothingBesideIt)
{
    if (!AppSession::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("Xvfb or xdotool missing");
    if (!cloudtest::toolsPresent())
        T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
    cloudtest::Standin standin({ "--account", std::string(kReplacedEmail) + ":" + kReplacedPassword });
    ASSERT_TRUE(standin.ready()) << "the stand-in did not start";
    t3dtest::TcpRelay relay(standinPort(standin));
    ASSERT_GT(relay.listeningPort(), 0);

    ReplacedHome a(standin, "copy_a");
    a.app.setEnv("T3D_CLOUD_WEB_API_URL", "https://localhost:" + std::to_string(relay.listeningPort()));
    ReplacedHome b(standin, "copy_b");
    std::shared_ptr<CloudEntry> first;
    shareACoaster(standin, a, b, first);
    if (::testing::Test::HasFatalFailure())
        return;

    // A loses the service; B saves a new version of the design; A saves over the one it opened.
    relay.cut();
    ASSERT_TRUE(b.plainSave());
    std::shared_ptr<CloudEntry> bVersion;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            bVersion = theCoaster(userFiles(serviceLines(standin)));
            return bVersion && bVersion->GetId() != first->GetId();
        },
        60000))
        << "B's version did not reach the service\n" << b.app.logText();
    const int saved = a.mark();
    ASSERT_TRUE(a.plainSave());
    relay.join();
    // Back online, A asks, and Keep both (the default) keeps A's version as a copy.
    ASSERT_TRUE(a.waitFrom(saved, kReplacedQuestion, 150000))
        << "A did not ask on its way back\n" << a.app.logText() << requestTrail(standin);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return t3dtest::mainWindowDimmed(a.app); }, 30000, 100));
    a.app.key("Return");
    ASSERT_TRUE(a.waitFrom(saved, "Alert answered: 2", 30000)) << a.app.logText();
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            const std::vector<std::string> live = namesOutsideBin(userFiles(serviceLines(standin)));
            return std::count_if(live.begin(), live.end(), isKeptCopy) == 1;
        },
        90000))
        << "A's copy did not reach the service\n" << a.app.logText() << requestTrail(standin);
    ASSERT_TRUE(t3dtest::waitUntil([&] { return !t3dtest::mainWindowDimmed(a.app); }, 30000, 100));

    // The copy Keep both made offline starts its own history, as one kept online does; A's tab
    // holds it.
    std::shared_ptr<CloudEntry> copy;
    for (const auto& [id, entry] : userFiles(serviceLines(standin)))
        if (!inRecycleBin(*entry) && isKeptCopy(entry->GetName()))
            copy = entry;
    ASSERT_TRUE(copy) << "no kept copy at the service\n" << requestTrail(standin);
    EXPECT_NE(copy->GetVariable("original_id"), bVersion->GetVariable("original_id"))
        << "the kept copy shares the history of the design beside it";

    // A loses the service again; elsewhere the copy goes to the recycle bin while A saves it
    // again. Back online, A asks nothing: its save stands as a design of its own, the binned copy
    // stays in the bin, and the design beside it, which nobody named, is not touched.
    relay.cut();
    {
        const std::string line = standin.libraryLines(kReplacedEmail).at(copy->GetId());
        const std::string binned = movedToBin(line);
        ASSERT_FALSE(binned.empty());
        ASSERT_TRUE(standin.changeLibrary(kReplacedEmail, { binned }));
    }
    const int before = a.mark();
    ASSERT_TRUE(a.plainSave());
    EXPECT_FALSE(a.shot("copy_saved_offline").empty());
    relay.join();
    std::shared_ptr<CloudEntry> again;
    ASSERT_TRUE(t3dtest::waitUntil(
        [&] {
            for (const auto& [id, entry] : userFiles(serviceLines(standin)))
                if (!inRecycleBin(*entry) && entry->GetName() == copy->GetName() && id != copy->GetId())
                    again = entry;
            return again != nullptr;
        },
        180000))
        << "A's save of the copy did not reach the service\n" << a.app.logText() << requestTrail(standin);
    EXPECT_FALSE(a.saidSince(before, "Alert shown:")) << "A asked about a design nobody touched\n" << a.app.logText();
    const auto files = userFiles(serviceLines(standin));
    const std::shared_ptr<CloudEntry> named = theCoaster(files);
    ASSERT_TRUE(named) << "the design beside the copy left its place";
    EXPECT_EQ(named->GetId(), bVersion->GetId()) << "the design beside the copy was replaced";
    const auto binnedCopy = files.find(copy->GetId());
    ASSERT_NE(binnedCopy, files.end()) << "the binned copy is gone for good";
    EXPECT_TRUE(inRecycleBin(*binnedCopy->second));
    EXPECT_EQ(liveNamed(standin, copy->GetName()), 1u);
    EXPECT_FALSE(a.shot("copy_saved_again").empty());

    EXPECT_EQ(a.app.quit(), 0) << a.app.logText();
    EXPECT_EQ(b.app.quit(), 0) << b.app.logText();
}

}  // namespace
