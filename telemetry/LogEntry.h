#pragma once

#include <string>

#include <rapidjson/document.h>
#include <rapidjson/writer.h>

#include "core/SerializableParam.h"

using LogWriter = rapidjson::Writer<StdStringBuffer>;

// Writes one string member of a report.
void writeString(LogWriter& writer, const char* name, const std::string& value);

// One usage report as it waits in the usage-data cache folder: a small JSON file named by its
// timestamp, so that sorting the names sorts the reports by time. The logger writes the header
// members every report shares; each kind adds its own members.
class LogEntry {
public:
    // The timestamp's format: local time, with a blank that the file name turns into "_".
    static constexpr const char* kTimeFormat = "%Y-%m-%d %H-%M-%S";

    LogEntry() = default;
    // The session id and software version of the run the object describes, when it names them.
    explicit LogEntry(const rapidjson::Value& object);
    LogEntry(const LogEntry&) = default;
    LogEntry& operator=(const LogEntry&) = default;

    // Copies the member's string into out; false (out unchanged) when the object has no such
    // member or its value is not a string.
    static bool read(const rapidjson::Value& object, std::string& out, const char* name);
    static std::string now();
    // Whether the text is a timestamp of kTimeFormat's shape ("2021-03-04 05-06-07"): only such
    // a text becomes part of a record's file name.
    static bool isTimestamp(const std::string& text);

    // The timestamp with its first blank as "_", then "_" and the record's place in the cache
    // as six digits, the kind's suffix and ".json": "2021-03-04_05-06-07_000002e.json". Names
    // sort by time and, within one second, in the order the records were written, and two
    // records of one second never share a name.
    std::string getFilename(unsigned long sequence) const;
    // The place a record name gives (0 for a name without one); false for no record name.
    static bool sequenceOf(const std::string& name, unsigned long& sequence);
    virtual const char* getFilenameSuffix() const = 0;
    virtual void writeParameters(LogWriter& writer) const = 0;

    std::string timestamp;
    std::string session_id;
    std::string software_version;

protected:
    ~LogEntry() = default;
};

// A usage record: a key such as "session.launch" and, optionally, a JSON text of data.
class LogDataEntry : public LogEntry {
public:
    explicit LogDataEntry(std::string key);
    // Built from the state a run left: its session, version and "_timestamp" (now when it has
    // none), and its "data_text" when present. A "_timestamp" that is not a timestamp leaves
    // `damaged` set: such a record is not written.
    LogDataEntry(std::string key, const rapidjson::Value& object);

    const char* getFilenameSuffix() const override;
    void writeParameters(LogWriter& writer) const override;

    std::string key;
    std::string data_text;
    bool damaged { false };
};

// An error record. The running program writes none; the sender still routes any it finds to the
// web API's error method.
class LogErrorEntry : public LogEntry {
public:
    LogErrorEntry() { timestamp = now(); }

    const char* getFilenameSuffix() const override { return "error"; }
    void writeCrashInfo(LogWriter& writer) const;
    void writeParameters(LogWriter& writer) const override;

    std::string exception_msg;
    std::string exception_name;
    std::string log;
    std::string stack;
    std::string dump;
};
