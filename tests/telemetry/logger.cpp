// The usage-data logger: the anonymous user id, the session id, the user's consent, the state
// file's checkpoints, the session's events and how the next start reports the previous run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>

#include <SDL.h>

#include <regex>
#include <set>

#include "core/SerializableParam.h"
#include "tests/telemetry/TelemetryTestKit.h"

namespace {

using telemetrytest::LoggerRig;
using telemetrytest::LogCapture;
using telemetrytest::member;
using telemetrytest::parsed;
using telemetrytest::recordNames;
using Bytes = std::string;

class SizeEvent : public SerializableParam {
public:
    explicit SizeEvent(unsigned size_) : size(size_) {}
    void Serialize(rapidjson::Writer<StdStringBuffer>& writer) override
    {
        writer.StartObject();
        writer.Key("gcode_size");
        writer.Uint(size);
        writer.EndObject();
    }
    unsigned size;
};

uint64_t bigEndian(const Bytes& bytes)
{
    uint64_t id = 0;
    for (size_t i = 0; i < 8; ++i)
        id = (id << 8) | static_cast<unsigned char>(bytes[i]);
    return id;
}

// The newest record of the cache whose name ends with the suffix: "e.json" for the previous
// run's, ".json" for the others.
rapidjson::Document recordEndingWith(const LoggerRig& rig, const std::string& suffix)
{
    std::string found;
    for (const std::string& name : recordNames(rig.cache())) {
        const bool exitRecord = name.size() >= 6 && name.compare(name.size() - 6, 6, "e.json") == 0;
        if ((suffix == "e.json") == exitRecord)
            found = name;
    }
    return parsed(found.empty() ? std::string("null") : t3dtest::TempDir::read(rig.cached(found)));
}

rapidjson::Document dataOf(const rapidjson::Document& record)
{
    return parsed(member(record, "data_text"));
}

TEST(telemetry_logger, aNewUserIdIsOneAndFourRandomBytesKeptInItsFile)
{
    t3dtest::TempDir dir;
    const std::string path = dir.file("prefs/com.example.id");
    const uint64_t id = Logger::loadUserId(path);
    const Bytes file = t3dtest::TempDir::read(path);
    ASSERT_EQ(file.size(), 8u);
    EXPECT_EQ(file.substr(0, 4), Bytes("\x00\x00\x00\x01", 4));
    EXPECT_EQ(bigEndian(file), id);
    EXPECT_GE(id, 4294967296ull);
    EXPECT_LE(id, 8589934591ull);
    // The same id at every later start; the file is left alone.
    EXPECT_EQ(Logger::loadUserId(path), id);
    EXPECT_EQ(t3dtest::TempDir::read(path), file);
    // Only the temporary of the write went: the folder holds the id file alone.
    EXPECT_EQ(telemetrytest::namesIn(dir.file("prefs")), (std::vector<std::string> { "com.example.id" }));
}

TEST(telemetry_logger, aLongUserIdFileIsReadByItsFirstEightBytesAndAShortOneIsCompleted)
{
    t3dtest::TempDir dir;
    const Bytes twelve("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
    dir.write("long.id", twelve);
    EXPECT_EQ(Logger::loadUserId(dir.file("long.id")), 0x0102030405060708ull);
    EXPECT_EQ(t3dtest::TempDir::read(dir.file("long.id")), twelve);

    dir.write("short.id", Bytes("\x07\x08\x09", 3));
    const uint64_t id = Logger::loadUserId(dir.file("short.id"));
    const Bytes file = t3dtest::TempDir::read(dir.file("short.id"));
    ASSERT_EQ(file.size(), 8u);
    EXPECT_EQ(file.substr(0, 4), Bytes("\x07\x08\x09\x01", 4));
    EXPECT_EQ(bigEndian(file), id);

    // An empty file is completed as a short one is.
    dir.write("empty.id", Bytes());
    const uint64_t fresh = Logger::loadUserId(dir.file("empty.id"));
    EXPECT_EQ(t3dtest::TempDir::read(dir.file("empty.id")).size(), 8u);
    EXPECT_EQ(bigEndian(t3dtest::TempDir::read(dir.file("empty.id"))), fresh);
}

TEST(telemetry_logger, theSessionIdIsFortyHexDigitsKeptForTheLifeOfTheLogger)
{
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        Logger logger;
        const std::string id = logger.sessionId();
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{40}"))) << id;
        EXPECT_EQ(logger.sessionId(), id);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 20u);
}

// What an earlier run that took part left in the cache: its state, two events and one record.
void seedEarlierRun(const LoggerRig& rig)
{
    rig.dir.write("pipc/sstate.json",
                  R"({"session_id":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","software_version":"1.2.287","_checkpoint":"normalExit","_timestamp":"2021-03-04 05-06-07"})");
    rig.dir.write("pipc/sevents.json", R"([{"gcode_size":10},{"gcode_size":20})");
    rig.dir.write("pipc/2021-03-04_05-00-00.json", R"({"key":"session.launch"})");
}

TEST(telemetry_logger, withoutConsentNothingIsRecordedAndTheCacheIsLeftAlone)
{
    for (uint32_t pip : { 0u, 2u }) {
        LoggerRig rig;
        seedEarlierRun(rig);
        const std::vector<std::string> before = telemetrytest::namesIn(rig.cache());
        const std::string state = t3dtest::TempDir::read(rig.cached("sstate.json"));
        ASSERT_TRUE(rig.init(pip));
        SizeEvent event(5);
        rig.logger->logEvent(event);
        rig.logger->checkpoint("shutdownStart");
        rig.logger->quit();
        rig.logger->send();
        EXPECT_FALSE(rig.logger->sendingStarted()) << pip;
        EXPECT_EQ(telemetrytest::namesIn(rig.cache()), before) << pip;
        EXPECT_EQ(t3dtest::TempDir::read(rig.cached("sstate.json")), state) << pip;
        EXPECT_EQ(t3dtest::TempDir::read(rig.cached("sevents.json")), R"([{"gcode_size":10},{"gcode_size":20})") << pip;
        // Not even the anonymous user id is made.
        EXPECT_FALSE(telemetrytest::exists(rig.dir.file("prefs/user.id"))) << pip;
    }
}

TEST(telemetry_logger, withConsentTheStartReportsThePreviousRunAndEmptiesItsEvents)
{
    LoggerRig rig;
    seedEarlierRun(rig);
    rig.dir.write("pipc/sjobs.json", R"([{"job":1})");
    ASSERT_TRUE(rig.init(1));
    EXPECT_FALSE(telemetrytest::exists(rig.cached("sevents.json")));
    EXPECT_FALSE(telemetrytest::exists(rig.cached("sjobs.json")));

    // The earlier run's record has no place in its name: the end of that run comes first.
    const rapidjson::Document exit = parsed(t3dtest::TempDir::read(rig.cached("2021-03-04_05-06-07_000001e.json")));
    EXPECT_EQ(member(exit, "key"), "session.exit");
    EXPECT_EQ(member(exit, "session_id"), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    EXPECT_EQ(member(exit, "data_int"), "1");
    EXPECT_EQ(member(exit, "data_text"),
              R"({"events":[{"gcode_size":10},{"gcode_size":20}],"print_job_count":1,"print_jobs":[{"job":1}],)"
              R"("checkpoint":"normalExit","timestamp":"2021-03-04 05-06-07"})");

    // This run's start: its state without a checkpoint and its launch record.
    const rapidjson::Document state = parsed(t3dtest::TempDir::read(rig.cached("sstate.json")));
    EXPECT_EQ(telemetrytest::memberNames(state), (std::vector<std::string> { "session_id", "software_version", "_timestamp" }));
    EXPECT_EQ(member(state, "session_id"), rig.logger->sessionId());
    const rapidjson::Document launch = recordEndingWith(rig, ".json");
    ASSERT_TRUE(launch.IsObject());
    EXPECT_EQ(member(launch, "key"), "session.launch");
    EXPECT_EQ(member(launch, "session_id"), rig.logger->sessionId());
    const rapidjson::Document data = dataOf(launch);
    EXPECT_EQ(telemetrytest::memberNames(data),
              (std::vector<std::string> { "language", "monitor_resolution", "cpu", "os_arch", "timestamp" }));
    EXPECT_EQ(member(data, "os_arch"), Logger::getOSArch());
    EXPECT_FALSE(Logger::getOSArch().empty());
}

TEST(telemetry_logger, aRunThatNeverReachedShutdownIsReportedAsACrash)
{
    LoggerRig rig;
    rig.dir.write("pipc/sstate.json", R"({"session_id":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","_timestamp":"2021-03-04 05-06-07"})");
    ASSERT_TRUE(rig.init(1));
    const rapidjson::Document data = dataOf(recordEndingWith(rig, "e.json"));
    EXPECT_EQ(member(data, "checkpoint"), "crash");
    EXPECT_FALSE(data.HasMember("events"));
}

TEST(telemetry_logger, eventsThatDoNotMakeAnArrayAreLeftOut)
{
    for (const char* events : { "", "[{\"gcode_size\":1", "[{\"gcode_size\":1},{\"gcode" }) {
        LoggerRig rig;
        seedEarlierRun(rig);
        rig.dir.write("pipc/sevents.json", events);
        ASSERT_TRUE(rig.init(1));
        const rapidjson::Document data = dataOf(recordEndingWith(rig, "e.json"));
        ASSERT_TRUE(data.IsObject()) << events;
        EXPECT_FALSE(data.HasMember("events")) << events;
        EXPECT_EQ(member(data, "checkpoint"), "normalExit") << events;
        EXPECT_FALSE(telemetrytest::exists(rig.cached("sevents.json"))) << events;
    }
}

TEST(telemetry_logger, anUnreadableStateFileReportsNothing)
{
    for (const char* state : { "", "{\"session_id\":", "[1,2]" }) {
        LoggerRig rig;
        rig.dir.write("pipc/sstate.json", state);
        ASSERT_TRUE(rig.init(1));
        const std::vector<std::string> records = recordNames(rig.cache());
        ASSERT_EQ(records.size(), 1u) << state;
        EXPECT_EQ(member(parsed(t3dtest::TempDir::read(rig.cached(records[0]))), "key"), "session.launch");
    }
}

// The state file is data: a "_timestamp" that is no timestamp (a path, a way out of the folder,
// a text of another shape) never names a file; the damaged record is dropped and the start goes on.
TEST(telemetry_logger, aDamagedTimestampDropsThePreviousRunsRecordAndNamesNoFile)
{
    for (const char* stamp : { "/2021-03-04 05-06-07", "../escaped", "2021-03-04 05-06-07/../x",
                               "..", "2021-03-04 05-06-0", "2021-03-04T05:06:07", "" }) {
        LoggerRig rig;
        const std::string state = std::string(R"({"session_id":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","_timestamp":")")
            + stamp + "\"}";
        rig.dir.write("pipc/sstate.json", state);
        ASSERT_NO_THROW(ASSERT_TRUE(rig.init(1))) << stamp;
        const std::vector<std::string> records = recordNames(rig.cache());
        ASSERT_EQ(records.size(), 1u) << stamp;
        EXPECT_EQ(member(parsed(t3dtest::TempDir::read(rig.cached(records[0]))), "key"), "session.launch") << stamp;
        // Nothing beside the usage-data folder, nor above it.
        std::vector<std::string> beside = telemetrytest::namesIn(rig.dir.path());
        std::sort(beside.begin(), beside.end());
        EXPECT_EQ(beside, (std::vector<std::string> { "pipc", "prefs" })) << stamp;
    }
}

TEST(telemetry_logger, aWholeRunIsReportedByTheNextStart)
{
    LoggerRig rig;
    ASSERT_TRUE(rig.init(1));
    const std::string firstSession = rig.logger->sessionId();
    SizeEvent first(4200), second(7);
    rig.logger->logEvent(first);
    rig.logger->logEvent(second);
    EXPECT_EQ(t3dtest::TempDir::read(rig.cached("sevents.json")), R"([{"gcode_size":4200},{"gcode_size":7})");
    rig.logger->checkpoint("shutdownStart");
    EXPECT_EQ(member(parsed(t3dtest::TempDir::read(rig.cached("sstate.json"))), "_checkpoint"), "shutdownStart");
    rig.logger->quit();
    EXPECT_EQ(member(parsed(t3dtest::TempDir::read(rig.cached("sstate.json"))), "_checkpoint"), "normalExit");
    for (const std::string& name : recordNames(rig.cache()))
        std::remove(rig.cached(name).c_str());

    // The next run, a new logger over the same folders.
    rig.logger = std::make_unique<Logger>();
    rig.logger->setUserIdPath(rig.dir.file("prefs/user.id"));
    ASSERT_TRUE(rig.init(1));
    const rapidjson::Document exit = recordEndingWith(rig, "e.json");
    EXPECT_EQ(member(exit, "session_id"), firstSession);
    const rapidjson::Document data = dataOf(exit);
    EXPECT_EQ(member(data, "checkpoint"), "normalExit");
    ASSERT_TRUE(data.HasMember("events"));
    ASSERT_EQ(data["events"].Size(), 2u);
    EXPECT_EQ(data["events"][0]["gcode_size"].GetUint(), 4200u);
    EXPECT_EQ(member(recordEndingWith(rig, ".json"), "session_id"), rig.logger->sessionId());
    EXPECT_NE(rig.logger->sessionId(), firstSession);
}

TEST(telemetry_logger, aQuickRestartKeepsEveryRecordInTheOrderOfTheRuns)
{
    LoggerRig rig;
    ASSERT_TRUE(rig.init(1));
    const std::string firstSession = rig.logger->sessionId();
    rig.logger->quit();
    // The next run starts at once, mostly within the same second.
    rig.logger = std::make_unique<Logger>();
    rig.logger->setUserIdPath(rig.dir.file("prefs/user.id"));
    ASSERT_TRUE(rig.init(1));
    // Oldest first, as the sender takes them: the first launch, its end, the second launch.
    std::vector<std::string> names = recordNames(rig.cache());
    std::sort(names.begin(), names.end());
    std::vector<std::string> seen;
    for (const std::string& name : names) {
        const rapidjson::Document record = parsed(t3dtest::TempDir::read(rig.cached(name)));
        seen.push_back(member(record, "key") + " " + (member(record, "session_id") == firstSession ? "first" : "second"));
    }
    EXPECT_EQ(seen, (std::vector<std::string> { "session.launch first", "session.exit first", "session.launch second" }));
}

TEST(telemetry_logger, consentGivenAtStartUpRecordsTheRunFromThere)
{
    LoggerRig rig;
    ASSERT_TRUE(rig.init(0));
    EXPECT_FALSE(telemetrytest::exists(rig.cached("sstate.json")));
    // The consent question stores the ticked box, then asks the logger to send.
    rig.consent = 1;
    rig.logger->send();
    EXPECT_TRUE(telemetrytest::exists(rig.cached("sstate.json")));
    EXPECT_EQ(t3dtest::TempDir::read(rig.dir.file("prefs/user.id")).size(), 8u);
    ASSERT_EQ(recordNames(rig.cache()).size(), 1u);
    SizeEvent event(3);
    rig.logger->logEvent(event);
    EXPECT_EQ(t3dtest::TempDir::read(rig.cached("sevents.json")), R"([{"gcode_size":3})");
    // Without a web API nothing is sent, and a later send may still start the sender.
    EXPECT_FALSE(rig.logger->sendingStarted());
    rig.logger->send();
    EXPECT_EQ(recordNames(rig.cache()).size(), 1u);
}

// Turning usage data off leaves nothing of it behind: the records not sent, the state, events
// and jobs of the session, and the user id kept across runs; nothing is written after.
TEST(telemetry_logger, turningUsageDataOffRemovesItsFilesAndTheUserId)
{
    LoggerRig rig;
    seedEarlierRun(rig);
    ASSERT_TRUE(rig.init(1));
    SizeEvent event(4);
    rig.logger->logEvent(event);
    ASSERT_TRUE(telemetrytest::exists(rig.cached("sstate.json")));
    ASSERT_TRUE(telemetrytest::exists(rig.cached("sevents.json")));
    ASSERT_TRUE(telemetrytest::exists(rig.dir.file("prefs/user.id")));
    ASSERT_FALSE(recordNames(rig.cache()).empty());
    // The jobs file of the session goes too.
    rig.dir.write("pipc/sjobs.json", R"([{"job":1})");

    rig.consent = 2;
    EXPECT_TRUE(rig.logger->forgetRecords());
    EXPECT_EQ(telemetrytest::namesIn(rig.cache()), std::vector<std::string> {});
    EXPECT_FALSE(telemetrytest::exists(rig.dir.file("prefs/user.id")));

    // The rest of the run records nothing more.
    rig.logger->logEvent(event);
    rig.logger->checkpoint("shutdownStart");
    rig.logger->quit();
    EXPECT_EQ(telemetrytest::namesIn(rig.cache()), std::vector<std::string> {});
    // Nothing to remove is no failure.
    EXPECT_TRUE(rig.logger->forgetRecords());
}

// The preferences' OK confirms a declined choice every time: removing usage data is said only
// when some was there, and the log counts the files that went.
TEST(telemetry_logger, turningUsageDataOffSaysSoOnlyWhenFilesWent)
{
    struct Case {
        const char* name;
        uint32_t pip;
        bool earlierRun;
        const char* said;  // the removal line, or null for none
    };
    const Case cases[] = {
        { "declined, nothing kept", 2, false, nullptr },
        { "not asked, nothing kept", 0, false, nullptr },
        // The earlier run's state, events and record, and this run's user id and records.
        { "taking part", 1, true, "The usage data kept on this computer was removed (" },
    };
    for (const Case& c : cases) {
        LoggerRig rig;
        if (c.earlierRun)
            seedEarlierRun(rig);
        ASSERT_TRUE(rig.init(c.pip)) << c.name;
        const size_t files = telemetrytest::namesIn(rig.cache()).size() +
                             (telemetrytest::exists(rig.dir.file("prefs/user.id")) ? 1 : 0);
        rig.consent = 2;
        {
            LogCapture log;
            EXPECT_TRUE(rig.logger->forgetRecords()) << c.name;
            const auto lines = log.linesWith("usage data");
            if (c.said) {
                ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << log.text();
                EXPECT_EQ(lines[0], c.said + std::to_string(files) + " files)") << c.name;
            } else {
                EXPECT_EQ(lines, std::vector<std::string> {}) << c.name;
            }
        }
        EXPECT_EQ(telemetrytest::namesIn(rig.cache()), std::vector<std::string> {}) << c.name;
        // The next OK finds nothing left, and says nothing.
        LogCapture log;
        EXPECT_TRUE(rig.logger->forgetRecords()) << c.name;
        EXPECT_EQ(log.linesWith("usage data"), std::vector<std::string> {}) << c.name;
    }
}

TEST(telemetry_logger, monitorsAreListedWithTheirFailures)
{
    // Without the video subsystem no display mode can be read.
    std::string text;
    unsigned index = 0;
    Logger::buildMonitorResolutionString(2, index, text);
    EXPECT_EQ(text, "error retrieving display mode, error retrieving display mode");
    EXPECT_EQ(index, 2u);

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no video driver: " << SDL_GetError();
    const int displays = SDL_GetNumVideoDisplays();
    ASSERT_GE(displays, 1);
    text.clear();
    index = 0;
    Logger::buildMonitorResolutionString(static_cast<unsigned>(displays) + 1, index, text);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d+x\d+(, \d+x\d+)*, error retrieving display mode)"))) << text;
    EXPECT_EQ(index, static_cast<unsigned>(displays) + 1);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

namespace {

// The English text of a key of the application's language file.
std::string englishText(const std::string& key)
{
    const char* source = std::getenv("T3D_SOURCE_DIR");
    std::ifstream file(std::string(source ? source : ".") + "/resources/langfile.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.compare(0, key.size() + 1, key + "\t") != 0)
            continue;
        const std::string rest = line.substr(key.size() + 1);
        return rest.substr(0, rest.find('\t'));
    }
    return {};
}

}  // namespace

// The consent question tells what the records carry: every member of the data a start sends
// is named in its text, so the user agrees to what is sent and nothing else.
TEST(telemetry_logger, theConsentTextNamesWhatTheRecordsCarry)
{
    LoggerRig rig;
    seedEarlierRun(rig);
    ASSERT_TRUE(rig.init(1));
    const std::map<std::string, std::string> namedAs {
        { "language", "language" },           { "monitor_resolution", "screen size" },
        { "cpu", "processor" },               { "os_arch", "system" },
        { "checkpoint", "closed normally" },  { "events", "print file sizes" },
    };
    std::vector<std::string> carried;
    for (const char* suffix : { ".json", "e.json" }) {
        const rapidjson::Document data = dataOf(recordEndingWith(rig, suffix));
        for (const std::string& name : telemetrytest::memberNames(data))
            if (name != "timestamp")
                carried.push_back(name);
    }
    ASSERT_FALSE(carried.empty());
    const std::string text = englishText("pip_text");
    ASSERT_FALSE(text.empty());
    for (const std::string& name : carried) {
        const auto row = namedAs.find(name);
        ASSERT_NE(row, namedAs.end()) << name << " is sent but the consent text has no word for it";
        EXPECT_NE(text.find(row->second), std::string::npos) << name << ": " << text;
    }
    // Every record carries the id of the user-id file, the same in every run: the text names it
    // and calls the records nothing they are not.
    EXPECT_NE(text.find("id made at random on this computer and kept across runs"), std::string::npos) << text;
    EXPECT_EQ(text.find("anonymous"), std::string::npos) << text;
}

// The usage data is the user's alone: every file 0600 and every folder 0700, whatever the umask
// and whatever an earlier version left.
TEST(telemetry_logger, theUsageFilesAreTheUsersAloneWhateverTheUmask)
{
    const mode_t previous = ::umask(0);
    LoggerRig rig;
    ::mkdir(rig.dir.file("prefs").c_str(), 0755);
    ::mkdir(rig.cache().c_str(), 0755);
    ASSERT_TRUE(rig.init(1));
    SizeEvent event(12);
    rig.logger->logEvent(event);
    rig.logger->checkpoint("shutdownStart");
    Logger::loadUserId(rig.dir.file("prefs/user.id"));
    ::umask(previous);

    const auto modeOf = [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 0777) : -1;
    };
    EXPECT_EQ(modeOf(rig.dir.file("prefs")), 0700);
    EXPECT_EQ(modeOf(rig.dir.file("prefs/user.id")), 0600);
    EXPECT_EQ(modeOf(rig.cache()), 0700);
    const std::vector<std::string> names = telemetrytest::namesIn(rig.cache());
    EXPECT_GE(names.size(), 3u) << "the state, the events and a record";
    for (const std::string& name : names)
        EXPECT_EQ(modeOf(rig.cached(name)), 0600) << name;
}
