// The record files of the usage-data programme: their names, the header every record carries,
// and the members each kind of record adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "telemetry/LogEntry.h"
#include "tests/telemetry/TelemetryTestKit.h"

namespace {

using telemetrytest::LoggerRig;
using telemetrytest::member;
using telemetrytest::memberNames;
using telemetrytest::parsed;

using Names = std::vector<std::string>;

// A logger taking part, with the user id 2^32 + 1; the start-up's own records are cleared away.
struct RecordRig : LoggerRig {
    // The user id has to be in place before init(1), and the clearing has to follow it. Init
    // leaves a launch record, and the next name takes the place after the highest one in the
    // cache, so a test's first record is numbered 000001 only once the folder holds no records.
    RecordRig()
    {
        // The length 8 is needed because the text starts with a zero byte, where a plain C string
        // would end. Read with the high byte first, the bytes give 1 * 4294967296 + 1 =
        // 4294967297.
        dir.write("prefs/user.id", std::string("\x00\x00\x00\x01\x00\x00\x00\x01", 8));
        init(1);
        for (const std::string& name : telemetrytest::recordNames(cache()))
            std::remove(cached(name).c_str());
    }
    // Logs the record and parses the file whose name log() hands back, so a test sees what reached
    // the disk. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    rapidjson::Document written(const LogEntry& record)
    {
        std::string name;
        EXPECT_TRUE(logger->log(record, &name));
        return parsed(t3dtest::TempDir::read(cached(name)));
    }
};

TEST(telemetry_records, aLaunchRecordWithoutDataHasTheHeaderAndItsKeyOnly)
{
    RecordRig rig;
    LogDataEntry launch("session.launch");
    // A fixed time makes the file name predictable: the space becomes an underscore and the place
    // follows as six digits.
    launch.timestamp = "2021-03-04 05-06-07";
    const rapidjson::Document record = rig.written(launch);
    EXPECT_TRUE(telemetrytest::exists(rig.cached("2021-03-04_05-06-07_000001.json")));
    // The names are compared in file order, header first and then the entry's own members. Without
    // data, neither data_text nor data_int is written.
    EXPECT_EQ(memberNames(record),
              (Names { "client_os_info", "session_id", "software_type", "software_user_id", "software_version", "key" }));
    EXPECT_EQ(member(record, "session_id"), rig.logger->sessionId());
    EXPECT_EQ(member(record, "software_type"), "3D");
    // The id needs more than 32 bits; cut to 32 it would read "1".
    EXPECT_EQ(member(record, "software_user_id"), "4294967297");
    EXPECT_EQ(member(record, "software_version"), "1.2.287");
    EXPECT_EQ(member(record, "key"), "session.launch");
    // regex_match must cover the whole value, so "Linux 6.1.0" passes while a suffix after the
    // third number fails.
    EXPECT_TRUE(std::regex_match(member(record, "client_os_info"), std::regex(R"(Linux \d+\.\d+\.\d+)")))
        << member(record, "client_os_info");
    // Every value is a string; the file is compact.
    for (auto m = record.MemberBegin(); m != record.MemberEnd(); ++m)
        EXPECT_TRUE(m->value.IsString()) << m->name.GetString();
    // The raw text is read again because parsing drops the white space these checks look for.
    const std::string text = t3dtest::TempDir::read(rig.cached("2021-03-04_05-06-07_000001.json"));
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("\": "), std::string::npos);
    EXPECT_EQ(text.find(", \""), std::string::npos);
}

TEST(telemetry_records, dataTextIsCarriedAsAnEscapedStringWithItsFlag)
{
    RecordRig rig;
    LogDataEntry launch("session.launch");
    // The data is itself JSON with escaped quotes. Writing it into the record adds a second level
    // of escaping, and parsing the record must take off exactly that level.
    launch.data_text = R"({"language":"en","cpu":"a \"quoted\" name"})";
    const rapidjson::Document record = rig.written(launch);
    EXPECT_EQ(memberNames(record), (Names { "client_os_info", "session_id", "software_type", "software_user_id",
                                            "software_version", "key", "data_text", "data_int" }));
    EXPECT_EQ(member(record, "data_text"), launch.data_text);
    // The flag is the string "1", in keeping with the rule that record values are strings.
    EXPECT_EQ(member(record, "data_int"), "1");
}

TEST(telemetry_records, namesBeginWithTheTimestampAndEndWithTheKindsSuffix)
{
    struct Case {
        const char* key;
        const char* name;
    };
    // Only the exact key "session.exit" earns the "e". The last two keys begin with it and must
    // still get the plain name, which rules out a prefix comparison.
    for (const Case& c : { Case { "session.exit", "2021-03-04_05-06-07_000012e.json" },
                           Case { "session.launch", "2021-03-04_05-06-07_000012.json" },
                           Case { "session.exited", "2021-03-04_05-06-07_000012.json" },
                           Case { "session.exit.more", "2021-03-04_05-06-07_000012.json" } }) {
        LogDataEntry record(c.key);
        record.timestamp = "2021-03-04 05-06-07";
        EXPECT_EQ(record.getFilename(12), c.name) << c.key;
    }
    // An error entry has no key to set here; its kind alone gives the "error" suffix.
    LogErrorEntry error;
    error.timestamp = "2021-03-04 05-06-07";
    EXPECT_EQ(error.getFilename(12), "2021-03-04_05-06-07_000012error.json");
}

TEST(telemetry_records, recordsOfOneSecondSortInTheOrderWrittenAndNeverReplaceOneAnother)
{
    RecordRig rig;
    // A record an earlier version left (no place in its name) and one of a later place.
    rig.dir.write("pipc/2021-03-04_05-06-07.json", "{}");
    // The next place is one above the highest in the folder, whatever second that record belongs
    // to: 41 here, so the three records below get 42, 43 and 44.
    rig.dir.write("pipc/2021-03-04_05-06-00_000041.json", "{}");
    // A quick restart: the previous run's end and this run's launch fall into one second, and
    // a second launch in that second follows them.
    const rapidjson::Document state = parsed(R"({"_timestamp":"2021-03-04 05-06-07"})");
    // The exit record takes its time from the state's "_timestamp", which puts it in the same
    // second as the two launches.
    const LogDataEntry exit("session.exit", state);
    LogDataEntry launch("session.launch");
    launch.timestamp = "2021-03-04 05-06-07";
    LogDataEntry again("session.launch");
    again.timestamp = "2021-03-04 05-06-07";
    std::vector<std::string> written(3);
    ASSERT_TRUE(rig.logger->log(exit, &written[0]));
    ASSERT_TRUE(rig.logger->log(launch, &written[1]));
    ASSERT_TRUE(rig.logger->log(again, &written[2]));
    EXPECT_EQ(written, (Names { "2021-03-04_05-06-07_000042e.json", "2021-03-04_05-06-07_000043.json",
                                "2021-03-04_05-06-07_000044.json" }));
    // The sender's order (names by bytes) is the order of writing.
    std::vector<std::string> names = telemetrytest::recordNames(rig.cache());
    // In byte order '.' comes before '_', so the name without a place sorts ahead of the numbered
    // ones of its second. The six-digit place stands before the "e", so the number decides and not
    // the kind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names { "2021-03-04_05-06-00_000041.json", "2021-03-04_05-06-07.json",
                              "2021-03-04_05-06-07_000042e.json", "2021-03-04_05-06-07_000043.json",
                              "2021-03-04_05-06-07_000044.json" }));
}

// Session and version in the saved state replace the running logger's own values in the header,
// and "_timestamp" sets both the entry's time and its file name.
TEST(telemetry_records, aRecordOfThePreviousRunTakesItsSessionAndTime)
{
    RecordRig rig;
    const rapidjson::Document state = parsed(
        R"({"session_id":"0123456789abcdef0123456789abcdef01234567","software_version":"1.2.100","_timestamp":"2021-03-04 05-06-07"})");
    const LogDataEntry exit("session.exit", state);
    EXPECT_EQ(exit.timestamp, "2021-03-04 05-06-07");
    const rapidjson::Document record = rig.written(exit);
    EXPECT_TRUE(telemetrytest::exists(rig.cached("2021-03-04_05-06-07_000001e.json")));
    EXPECT_EQ(member(record, "session_id"), "0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(member(record, "software_version"), "1.2.100");
}

TEST(telemetry_records, aStateWithoutTimeOrSessionTakesNowAndTheLoggersSession)
{
    RecordRig rig;
    // A session_id that is not a string counts as missing, so the logger's own session is used.
    const rapidjson::Document state = parsed(R"({"session_id":42})");
    // The clock is read on both sides of the constructor because the second may turn in between;
    // the entry's time must then equal one of the two readings.
    const std::string before = LogEntry::now();
    const LogDataEntry exit("session.exit", state);
    const std::string after = LogEntry::now();
    EXPECT_TRUE(exit.timestamp == before || exit.timestamp == after) << exit.timestamp;
    EXPECT_TRUE(std::regex_match(exit.getFilename(1), std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_000001e\.json)")));
    const rapidjson::Document record = rig.written(exit);
    EXPECT_EQ(member(record, "session_id"), rig.logger->sessionId());
    EXPECT_EQ(member(record, "software_version"), "1.2.287");
}

// Fields left unset still appear in the record, with placeholder values. misc_data is a string
// that holds a JSON object of its own.
TEST(telemetry_records, anEmptyErrorRecordWritesItsDefaults)
{
    RecordRig rig;
    LogErrorEntry error;
    const rapidjson::Document record = rig.written(error);
    EXPECT_EQ(memberNames(record), (Names { "client_os_info", "session_id", "software_type", "software_user_id",
                                            "software_version", "exception_msg", "exception_name", "log", "stack",
                                            "misc_data" }));
    EXPECT_EQ(member(record, "exception_msg"), "none");
    EXPECT_EQ(member(record, "exception_name"), "?");
    EXPECT_EQ(member(record, "log"), "");
    EXPECT_EQ(member(record, "stack"), "?");
    EXPECT_EQ(member(record, "misc_data"), R"({"dump":""})");
}

TEST(telemetry_records, aDumpCannotBreakTheMiscDataObject)
{
    RecordRig rig;
    LogErrorEntry error;
    // Pasted in unescaped, this text would close the dump string and open a second member,
    // "injected". The test parses twice, first the record and then the misc_data string, and must
    // find one member with the text unchanged.
    error.dump = "\"}, \"injected\": {";
    const rapidjson::Document misc = parsed(member(rig.written(error), "misc_data"));
    ASSERT_TRUE(misc.IsObject());
    EXPECT_EQ(memberNames(misc), (Names { "dump" }));
    EXPECT_EQ(member(misc, "dump"), error.dump);
}

TEST(telemetry_records, anUnwritableCacheLosesTheRecordAndSaysSo)
{
    RecordRig rig;
    telemetrytest::LogCapture log;
    // The cache folder replaced by a file: nothing can be written below it.
    std::filesystem::remove_all(rig.cache());
    // The temporary stream is closed at the end of this statement, so the file stands in the
    // folder's place before log() runs.
    std::ofstream(rig.cache()) << "not a folder";
    LogDataEntry launch("session.launch");
    EXPECT_FALSE(rig.logger->log(launch));
    EXPECT_TRUE(log.has("Cannot update log cache"));
}

TEST(telemetry_records, nothingIsWrittenWithoutConsent)
{
    for (uint32_t pip : { 0u, 2u }) {
        // Each pass needs a new rig, which starts with consent 1 and an emptied cache. Changing
        // the answer afterwards shows that log() goes by the consent at the time of writing, not
        // by the one given at init.
        RecordRig rig;
        rig.consent = pip;
        LogDataEntry launch("session.launch");
        EXPECT_FALSE(rig.logger->log(launch)) << pip;
        EXPECT_TRUE(telemetrytest::recordNames(rig.cache()).empty()) << pip;
    }
}

}  // namespace
