/*
 * Turns the three lists of changed entries into JSON and back, one string per entry. A helper for
 * each direction handles one named array, so all three lists share the same format and rules. A
 * failed read leaves the entries taken in before the bad line in the lists, so a caller that wants
 * a fresh state calls clear() first.
 */
#include "cloud/CloudDiff.h"

namespace {

void writeLines(rapidjson::Writer<StdStringBuffer>& writer, const char* name,
                const std::list<std::shared_ptr<CloudEntry>>& entries)
{
    writer.Key(name);
    writer.StartArray();
    // Each line is built in one buffer and not kept by its entry: a diff of a whole library
    // would keep a second copy of the library's text.
    std::string line;
    for (const auto& entry : entries) {
        line.clear();
        entry->AppendData(line);
        writer.String(line.c_str(), static_cast<rapidjson::SizeType>(line.size()));
    }
    writer.EndArray();
}

bool readLines(const rapidjson::Value& object, const char* name, std::list<std::shared_ptr<CloudEntry>>& entries)
{
    // A member that is missing or no array counts as an empty list: {"additions":["..."]} alone is
    // accepted.
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsArray())
        return true;
    for (const auto& element : member->value.GetArray()) {
        // Elements other than strings are skipped, while a string that yields no entry fails the
        // whole read.
        if (!element.IsString())
            continue;
        std::shared_ptr<CloudEntry> entry =
            CloudEntry::Deserialize(std::string(element.GetString(), element.GetStringLength()));
        if (!entry)
            return false;
        entries.push_back(entry);
    }
    return true;
}

}  // namespace

void CloudDiff::Serialize(rapidjson::Writer<StdStringBuffer>& writer)
{
    writer.StartObject();
    writeLines(writer, "additions", additions);
    writeLines(writer, "deletions", deletions);
    writeLines(writer, "moves", moves);
    writer.EndObject();
}

bool CloudDiff::Populate(const rapidjson::Value& object)
{
    if (!object.IsObject())
        return false;
    return readLines(object, "additions", additions) && readLines(object, "deletions", deletions)
        && readLines(object, "moves", moves);
}

void CloudDiff::clear()
{
    additions.clear();
    deletions.clear();
    moves.clear();
}
