#include "telemetry/LogEntry.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "core/futils.h"
#include "core/strutil.h"

void writeString(LogWriter& writer, const char* name, const std::string& value)
{
    writer.Key(name);
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

LogEntry::LogEntry(const rapidjson::Value& object)
{
    read(object, session_id, "session_id");
    read(object, software_version, "software_version");
}

bool LogEntry::read(const rapidjson::Value& object, std::string& out, const char* name)
{
    if (!object.IsObject())
        return false;
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString())
        return false;
    out.assign(member->value.GetString(), member->value.GetStringLength());
    return true;
}

std::string LogEntry::now()
{
    return futils::getTimeString(kTimeFormat);
}

bool LogEntry::isTimestamp(const std::string& text)
{
    // "YYYY-MM-DD HH-MM-SS": digits with the separators at fixed places.
    static const char shape[] = "0000-00-00 00-00-00";
    if (text.size() != sizeof shape - 1)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == '0' ? !digit : text[i] != shape[i])
            return false;
    }
    return true;
}

std::string LogEntry::getFilename(unsigned long sequence) const
{
    // The timestamp is data that may come from a file of an earlier run: a name is built from
    // it only when it has a timestamp's shape, so that no record lands outside the cache.
    std::string name = isTimestamp(timestamp) ? timestamp : now();
    strutil::replace(name, " ", "_");
    char place[24];
    std::snprintf(place, sizeof place, "_%06lu", sequence);
    return name + place + getFilenameSuffix() + ".json";
}

bool LogEntry::sequenceOf(const std::string& name, unsigned long& sequence)
{
    // "YYYY-MM-DD_HH-MM-SS" is 19 characters; the place follows after one more "_".
    constexpr size_t kStamp = 19;
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])) || !strutil::stringEndsWithCI(name, ".json"))
        return false;
    sequence = 0;
    if (name.size() <= kStamp + 1 || name[kStamp] != '_')
        return true;
    for (size_t i = kStamp + 1; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
        sequence = sequence * 10 + static_cast<unsigned long>(name[i] - '0');
    return true;
}

LogDataEntry::LogDataEntry(std::string key_) : key(std::move(key_))
{
    timestamp = now();
}

LogDataEntry::LogDataEntry(std::string key_, const rapidjson::Value& object) : LogEntry(object), key(std::move(key_))
{
    if (!read(object, timestamp, "_timestamp")) {
        timestamp = now();
    } else if (!isTimestamp(timestamp)) {
        damaged = true;
        timestamp = now();
    }
    read(object, data_text, "data_text");
}

const char* LogDataEntry::getFilenameSuffix() const
{
    return key == "session.exit" ? "e" : "";
}

void LogDataEntry::writeParameters(LogWriter& writer) const
{
    writeString(writer, "key", key);
    if (data_text.empty())
        return;
    writeString(writer, "data_text", data_text);
    writeString(writer, "data_int", "1");
}

void LogErrorEntry::writeCrashInfo(LogWriter& writer) const
{
    writeString(writer, "exception_msg", exception_msg.empty() ? std::string("none") : exception_msg);
    writeString(writer, "exception_name", exception_name.empty() ? std::string("?") : exception_name);
}

void LogErrorEntry::writeParameters(LogWriter& writer) const
{
    writeCrashInfo(writer);
    writeString(writer, "log", log);
    writeString(writer, "stack", stack.empty() ? std::string("?") : stack);
    // A JSON object of its own inside the text; the dump is escaped, so no dump can break it.
    StdStringBuffer misc;
    LogWriter inner(misc);
    inner.StartObject();
    writeString(inner, "dump", dump);
    inner.EndObject();
    writeString(writer, "misc_data", misc.text);
}
