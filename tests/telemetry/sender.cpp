// The background sender of the usage-data records against the loopback stand-in of the cloud
// services: which files it posts and in what order, what it deletes, how it reads the replies,
// and how it stops.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>

#include "cloud/Cloud.h"
#include "cloud/ICloudMan.h"
#include "tests/cloud/CloudStandin.h"
#include "tests/telemetry/TelemetryTestKit.h"

namespace {

using cloudtest::Standin;
using telemetrytest::LoggerRig;
using telemetrytest::parsed;
using telemetrytest::recordNames;
using SenderNames = std::vector<std::string>;

// A usage record file as a run leaves it, with the key that tells the stand-in how to answer.
std::string recordText(const std::string& key, const std::string& extra = "")
{
    return R"({"client_os_info":"Linux 6.1.0","session_id":"0123456789abcdef0123456789abcdef01234567",)"
           R"("software_type":"3D","software_user_id":"4294967297","software_version":"1.2.287","key":")"
        + key + "\"" + extra + "}";
}

// "2021-01-01_00-00-NN.json": older than anything a run writes today.
std::string oldName(int n)
{
    char name[40];
    std::snprintf(name, sizeof name, "2021-01-01_00-00-%02d.json", n);
    return name;
}

// One record the stand-in received: its method and parameters.
struct Received {
    std::string method;
    std::map<std::string, std::string> parameters;
};

class TelemetrySender : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cloudtest::toolsPresent())
            T3D_SKIP_WITHOUT_TOOL("python3 or openssl missing");
        ASSERT_TRUE(standin.ready()) << "the stand-in did not start";
        cloud = std::make_unique<Cloud>(filesystem::path(rig.dir.file("cloudroot")), cloudMan);
        standin.serve(*cloud);
    }

    void writeRecords(int count, int first = 0)
    {
        for (int i = first; i < first + count; ++i)
            rig.dir.write("pipc/" + oldName(i), recordText("test." + std::to_string(i)));
    }

    // Starts the logger with the consent given and waits until the sender has finished.
    void runSender(uint32_t pip = 1)
    {
        ASSERT_TRUE(rig.init(pip, cloud.get()));
        rig.logger->waitForSender();
    }

    std::vector<Received> received() const
    {
        std::vector<Received> out;
        const std::string text = t3dtest::TempDir::read(standin.stateFolder() + "/usage-records.log");
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const rapidjson::Document line = parsed(text.substr(start, end - start));
            Received record;
            record.method = line["method"].GetString();
            for (auto m = line["parameters"].MemberBegin(); m != line["parameters"].MemberEnd(); ++m)
                record.parameters[m->name.GetString()] = m->value.IsString() ? m->value.GetString() : "(not a string)";
            out.push_back(std::move(record));
        }
        return out;
    }
    SenderNames receivedKeys() const
    {
        SenderNames keys;
        for (const Received& r : received())
            keys.push_back(r.parameters.count("key") ? r.parameters.at("key") : "(no key)");
        return keys;
    }

    Standin standin;
    LoggerRig rig;
    ICloudMan cloudMan;
    std::unique_ptr<Cloud> cloud;
};

TEST_F(TelemetrySender, keepsTheTwentyNewestRecordsAndPostsThemOldestFirst)
{
    // 24 records of earlier runs and this start's launch record make 25.
    writeRecords(24);
    runSender();
    SenderNames expected;
    for (int i = 5; i < 24; ++i)
        expected.push_back("test." + std::to_string(i));
    expected.push_back("session.launch");
    EXPECT_EQ(receivedKeys(), expected);
    // Every answered record is gone, the five oldest without a request.
    EXPECT_TRUE(recordNames(rig.cache()).empty());
    EXPECT_EQ(standin.requests().size(), 20u);
    for (const std::string& line : standin.requests())
        EXPECT_NE(line.find("\"signature_ok\": true"), std::string::npos) << line;
}

TEST_F(TelemetrySender, twentyRecordsAreAllPosted)
{
    writeRecords(19);
    runSender();
    EXPECT_EQ(receivedKeys().size(), 20u);
    EXPECT_EQ(receivedKeys().front(), "test.0");
}

TEST_F(TelemetrySender, aTransportErrorOnTheThirdKeepsItAndTheRest)
{
    writeRecords(2);
    rig.dir.write("pipc/" + oldName(2), recordText("standin.drop_connection"));
    writeRecords(2, 3);
    runSender();
    EXPECT_EQ(receivedKeys(), (SenderNames { "test.0", "test.1" }));
    EXPECT_EQ(standin.requests().size(), 3u);
    const SenderNames left = recordNames(rig.cache());
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(SenderNames(left.begin(), left.begin() + 3), (SenderNames { oldName(2), oldName(3), oldName(4) }));
}

TEST_F(TelemetrySender, withoutConsentNothingIsSentOrDeletedUntilTheUserAgrees)
{
    for (uint32_t pip : { 0u, 2u }) {
        writeRecords(3);
        rig.init(pip, cloud.get());
        rig.logger->send();
        EXPECT_FALSE(rig.logger->sendingStarted()) << pip;
        rig.logger->waitForSender();
        EXPECT_EQ(recordNames(rig.cache()), (SenderNames { oldName(0), oldName(1), oldName(2) })) << pip;
        EXPECT_TRUE(standin.requests().empty()) << pip;
    }
    // The user agrees: the run is recorded from there and everything cached is sent.
    rig.consent = 1;
    rig.logger->send();
    EXPECT_TRUE(rig.logger->sendingStarted());
    rig.logger->waitForSender();
    EXPECT_EQ(receivedKeys(), (SenderNames { "test.0", "test.1", "test.2", "session.launch" }));
    EXPECT_TRUE(recordNames(rig.cache()).empty());
}

TEST_F(TelemetrySender, consentWithdrawnWhileSendingStopsTheRecordsLeft)
{
    writeRecords(4);
    // The first reply comes slowly, so that the user answers while it is on its way.
    ASSERT_TRUE(standin.setFault("trickle", "log_software_data"));
    ASSERT_TRUE(rig.init(1, cloud.get()));
    ASSERT_TRUE(standin.waitForRequests(1));
    // What the application does when the user withdraws consent.
    rig.consent = 2;
    rig.logger->stopSending();
    EXPECT_EQ(standin.requests().size(), 1u) << "records were posted after consent was withdrawn";
    // The record in flight and the others stay, as those of any run without consent.
    EXPECT_EQ(recordNames(rig.cache()).size(), 5u);
}

TEST_F(TelemetrySender, aSecondSendInTheSameRunDoesNothing)
{
    writeRecords(1);
    runSender();
    EXPECT_EQ(receivedKeys().size(), 2u);
    writeRecords(1, 5);
    rig.logger->send();
    rig.logger->waitForSender();
    EXPECT_EQ(receivedKeys().size(), 2u);
    EXPECT_EQ(recordNames(rig.cache()), (SenderNames { oldName(5) }));
}

TEST_F(TelemetrySender, onlyRecordFilesAreSentAndTheMethodFollowsTheName)
{
    rig.dir.write("pipc/crash.json", recordText("crash"));
    rig.dir.write("pipc/notes.json", recordText("notes"));
    rig.dir.write("pipc/2021-01-01_00-00-01error.json", recordText("error"));
    rig.dir.write("pipc/2021-01-01_00-00-02.JSON", recordText("upper"));
    rig.dir.write("pipc/2021-01-01_00-00-03.txt", recordText("text"));
    runSender();
    const std::vector<Received> records = received();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].method, "log_software_error");
    EXPECT_EQ(records[0].parameters.at("key"), "error");
    EXPECT_EQ(records[1].method, "log_software_data");
    EXPECT_EQ(records[1].parameters.at("key"), "upper");
    EXPECT_EQ(records[2].parameters.at("key"), "session.launch");
    EXPECT_EQ(telemetrytest::namesIn(rig.cache()),
              (SenderNames { "2021-01-01_00-00-03.txt", "crash.json", "notes.json", "sstate.json" }));
}

TEST_F(TelemetrySender, stringMembersAreSentUnlessTheirValueStartsWithAnUnderscore)
{
    rig.dir.write("pipc/" + oldName(0),
                  recordText("test.0", R"(,"_name":"kept","hidden":"_value","count":5,"nested":{"a":"b"})"));
    runSender();
    const Received first = received().at(0);
    SenderNames names;
    for (const auto& [name, value] : first.parameters)
        names.push_back(name);
    EXPECT_EQ(names, (SenderNames { "_name", "client_os_info", "key", "session_id", "software_type", "software_user_id",
                              "software_version" }));
    EXPECT_EQ(first.parameters.at("_name"), "kept");
    EXPECT_EQ(first.parameters.at("software_user_id"), "4294967297");
}

TEST_F(TelemetrySender, aMalformedRecordIsDeletedWithoutARequest)
{
    rig.dir.write("pipc/" + oldName(0), "[1,2,3]");
    rig.dir.write("pipc/" + oldName(1), "{\"key\":");
    runSender();
    EXPECT_EQ(receivedKeys(), (SenderNames { "session.launch" }));
    EXPECT_EQ(standin.requests().size(), 1u);
    EXPECT_TRUE(recordNames(rig.cache()).empty());
}

TEST_F(TelemetrySender, everyAnsweredRecordIsDeletedAndTheAnswerLogged)
{
    struct Case {
        const char* key;
        const char* fault;  // of the stand-in's whole web API, "" for none
        const char* logged; // "" when nothing is logged
    };
    const Case cases[] = {
        { "test.0", "", "" },
        { "standin.refuse_data", "", "the stand-in refused the record" },
        { "standin.refuse", "", "the stand-in refused the request" },
        { "test.0", "non_json", "" },
        { "test.0", "missing_members", "JSON response format error" },
        { "test.0", "html_500", "" },
    };
    for (const Case& c : cases) {
        standin.setFault(c.fault);
        LoggerRig one;
        one.dir.write("pipc/" + oldName(0), recordText(c.key));
        telemetrytest::LogCapture log;
        ASSERT_TRUE(one.init(1, cloud.get()));
        one.logger->waitForSender();
        EXPECT_TRUE(recordNames(one.cache()).empty()) << c.key << " " << c.fault;
        for (const char* line : { "JSON response format error", "the stand-in refused the record",
                                  "the stand-in refused the request" }) {
            EXPECT_EQ(log.has(line), std::string(line) == c.logged) << c.key << " " << c.fault << ": " << line;
        }
    }
}

TEST_F(TelemetrySender, stoppingDuringAPostAbortsItAndKeepsTheRecord)
{
    standin.setFault("hang", "log_software_data");
    writeRecords(2);
    ASSERT_TRUE(rig.init(1, cloud.get()));
    ASSERT_TRUE(standin.waitForRequests(1));
    // The stop returns without waiting for the peer that never answers.
    auto stopped = std::async(std::launch::async, [&] { rig.logger->stopSending(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the sender did not stop";
    EXPECT_EQ(recordNames(rig.cache()).size(), 3u);
    EXPECT_EQ(standin.requests().size(), 1u);
    EXPECT_TRUE(rig.logger->sendingStarted());
    // A later send of the same run does nothing.
    rig.logger->send();
    EXPECT_EQ(standin.requests().size(), 1u);
}

}  // namespace
