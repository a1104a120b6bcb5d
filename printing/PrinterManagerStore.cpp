/*
 * Turns printer records into JSON and back for the store of custom printers, reads the list of
 * predefined printers, and keeps the print profile remembered for each printer. The readers and
 * the writer agree on key names, so what a save writes the next load can read. Loading merges the
 * store into the printer map under the printer lock; saving takes the map's text under that lock
 * and then writes the file. Profile choices live in a separate map, filled on first use and
 * written out whole.
 */
#include "printing/PrinterManager.h"

#include <SDL_log.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/OutsideJson.h"
#include "core/filesystem.h"
#include "core/futils.h"

namespace {

// The readers below need a JSON object, as FindMember asserts on anything else, so callers test
// IsObject first. A missing key or another type reads as empty text, which lets a record with
// absent keys still load.
std::string textKey(const rapidjson::Value& printer, const char* name)
{
    auto it = printer.FindMember(name);
    return it != printer.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
}

// Any JSON number, narrowed by the record's constructor; other types read as 0.
double numberKey(const rapidjson::Value& printer, const char* name)
{
    auto it = printer.FindMember(name);
    return it != printer.MemberEnd() && it->value.IsNumber() ? it->value.GetDouble() : 0.0;
}

// Only a literal JSON true counts: 1, "true" and a missing key all read as false.
bool flagKey(const rapidjson::Value& printer, const char* name)
{
    auto it = printer.FindMember(name);
    return it != printer.MemberEnd() && it->value.IsTrue();
}

// Unlike the other numbers this one must be written as an integer: 1 reads as 1 (the round bed of
// the custom printer form), while 1.0 parses as a double and falls back to 0, the square bed.
int shapeKey(const rapidjson::Value& printer)
{
    auto it = printer.FindMember("bedShape");
    return it != printer.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : 0;
}

// The store and the predefined printers share one per-printer key list.
PSAPrinter printerFromJson(const rapidjson::Value& printer)
{
    // The arguments go by position and many neighbours share a type, so swapping two of them, such
    // as bedX and bedY, would still compile. The order here is the constructor's; the order of
    // keys in the file does not matter.
    return PSAPrinter(textKey(printer, "myPrinterName"), textKey(printer, "mySerialCode"),
                      textKey(printer, "PrintTime"), textKey(printer, "RunTime"),
                      textKey(printer, "myStartGcode"), numberKey(printer, "bedX"), numberKey(printer, "bedY"),
                      numberKey(printer, "bedZ"), numberKey(printer, "maxZrez"), numberKey(printer, "minZrez"),
                      numberKey(printer, "originX"), numberKey(printer, "originY"), numberKey(printer, "originZ"),
                      textKey(printer, "myEndGcode"), shapeKey(printer), flagKey(printer, "centerOrigin"),
                      flagKey(printer, "bed"), flagKey(printer, "ex0"), flagKey(printer, "ex1"),
                      flagKey(printer, "wipe"), numberKey(printer, "warmUpX"), numberKey(printer, "warmUpY"),
                      numberKey(printer, "warmUpZ"));
}

// Every key written here must have its reader in printerFromJson under the same spelling, or the
// value is lost at the next load. The availability is left out, so the loader has to set it.
void writePrinter(rapidjson::Writer<rapidjson::StringBuffer>& out, const PSAPrinter& p)
{
    auto text = [&out](const char* key, const std::string& value) {
        out.Key(key);
        out.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    };
    // Floats are widened: the file shows the double nearest the stored float.
    auto number = [&out](const char* key, float value) {
        // A stored 0.4 appears in the file as 0.4000000059604645, and narrowing that on load gives
        // the same float again, so repeated saves do not drift.
        out.Key(key);
        out.Double(static_cast<double>(value));
    };
    auto flag = [&out](const char* key, bool value) {
        out.Key(key);
        out.Bool(value);
    };
    out.StartObject();
    text("myPrinterName", p.myPrinterName);
    text("mySerialCode", p.mySerialCode);
    text("PrintTime", p.PrintTime);
    text("RunTime", p.RunTime);
    text("myStartGcode", p.myStartGcode);
    text("myEndGcode", p.myEndGcode);
    out.Key("bedShape");
    out.Int(p.bedShape);
    number("bedX", p.bedX);
    number("bedY", p.bedY);
    number("bedZ", p.bedZ);
    number("maxZrez", p.maxZrez);
    number("minZrez", p.minZrez);
    number("originX", p.originX);
    number("originY", p.originY);
    number("originZ", p.originZ);
    flag("centerOrigin", p.centerOrigin);
    flag("bed", p.bed);
    flag("ex0", p.ex0);
    flag("ex1", p.ex1);
    flag("wipe", p.wipe);
    number("warmUpX", p.warmUpX);
    number("warmUpY", p.warmUpY);
    number("warmUpZ", p.warmUpZ);
    out.EndObject();
}

}  // namespace

// Builds the whole store in memory, one member per custom printer under its map key. Other
// printers are skipped, so a registry without custom ones gives "{}".
std::string PrinterManager::printerStoreToString()
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> out(buffer);
    out.StartObject();
    {
        std::lock_guard<std::recursive_mutex> lock(m_printerLock);
        for (const auto& [key, printer] : m_printers) {
            if (printer.availability != PSAPrinter::kCustomPrinter)
                continue;
            out.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
            writePrinter(out, printer);
        }
    }
    out.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Returns false when the file could not be written; insertPrinter and removePrinter rely on that
// to undo a change to a custom printer.
bool PrinterManager::savePrinterStore()
{
    std::string text = printerStoreToString();
    futils::makeDirectory(filesystem::path(m_printerStorePath).parent_path().str('/'));
    // Replaced through a temporary file: a failed write keeps the previous store whole (the
    // file helper logs why it failed).
    return futils::saveFileString(m_printerStorePath.c_str(), text);
}

// Merges into the map rather than replacing it: printers already there stay unless the text holds
// the same key. Text that is not a JSON object changes nothing, and a member that is not an object
// is skipped alone.
void PrinterManager::printerStoreFromString(const std::string& text)
{
    rapidjson::Document store;
    if (!outsidejson::parse(store, text) || !store.IsObject())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_printerLock);
    for (const auto& member : store.GetObject()) {
        if (!member.value.IsObject())
            continue;
        // The key stays as the file wrote it, so the next save writes it back unchanged.
        std::string key(member.name.GetString(), member.name.GetStringLength());
        PSAPrinter& stored = m_printers[key];
        // The assignment replaces the whole record, availability included, so the custom mark must
        // come after it; without the mark the next save would leave this printer out.
        stored = printerFromJson(member.value);
        stored.availability = PSAPrinter::kCustomPrinter;
    }
}

// The text is parsed here first to tell a damaged store from a good one, since
// printerStoreFromString drops bad text silently. Empty text counts as no store and is not logged.
void PrinterManager::loadPrinterStore()
{
    std::string text = futils::loadFileString(m_printerStorePath.c_str());
    if (text.empty())
        return;
    rapidjson::Document check;
    std::string problem;
    if (!outsidejson::parse(check, text, &problem) || !check.IsObject()) {
        SDL_Log("The printer store %s is not a JSON object: %s", m_printerStorePath.c_str(),
                problem.empty() ? "another value" : problem.c_str());
        // The next registry change rewrites the store from the map; the user's printers in
        // the unreadable file must not vanish with it.
        keepUnreadableStore();
        return;
    }
    printerStoreFromString(text);
}

// Copies rather than moves, so the store stays where it was. The suffix is the current time in
// seconds, which keeps copies from different starts apart.
void PrinterManager::keepUnreadableStore()
{
    std::string copy = m_printerStorePath + ".unreadable-" + std::to_string(std::time(nullptr));
    if (futils::copy(m_printerStorePath, copy))
        SDL_Log("The printer store %s cannot be read; a copy is kept as %s", m_printerStorePath.c_str(),
                copy.c_str());
    else
        SDL_Log("The printer store %s cannot be read, and no copy of it could be kept",
                m_printerStorePath.c_str());
}

// Keeps the parsed document for getPredefinedPrinter to search later. Names are appended in file
// order, with an empty one for a member that is not an object, so each position matches its
// member.
void PrinterManager::loadPredefinedData()
{
    std::string text = futils::loadFileString(m_predefinedPrintersPath.c_str());
    std::string problem;
    if (!outsidejson::parse(m_predefinedPrinters, text, &problem) || !m_predefinedPrinters.IsObject()) {
        if (!text.empty())
            SDL_Log("The predefined printers %s cannot be read: %s", m_predefinedPrintersPath.c_str(),
                    problem.c_str());
        return;
    }
    for (const auto& member : m_predefinedPrinters.GetObject())
        predefinedPrinterNames.push_back(member.value.IsObject() ? textKey(member.value, "myPrinterName") : "");
}

// The first entry with this name wins; without a match, or when the list failed to load, the
// result is a default record.
PSAPrinter PrinterManager::getPredefinedPrinter(const std::string& name) const
{
    if (m_predefinedPrinters.HasParseError() || !m_predefinedPrinters.IsObject())
        return PSAPrinter();
    for (const auto& member : m_predefinedPrinters.GetObject()) {
        if (member.value.IsObject() && textKey(member.value, "myPrinterName") == name)
            return printerFromJson(member.value);
    }
    return PSAPrinter();
}

std::string PrinterManager::profileChoicesPath() const
{
    return (filesystem::path(m_printerStorePath).parent_path() / "printProfileChoices").str('/');
}

std::string PrinterManager::rememberedProfile(const std::string& printerKey)
{
    // The flag is set before the read, so a missing or damaged file is tried once and not at every
    // call.
    if (!m_profileChoicesRead) {
        m_profileChoicesRead = true;
        rapidjson::Document choices;
        std::string text = futils::loadFileString(profileChoicesPath().c_str());
        if (!text.empty() && outsidejson::parse(choices, text) && choices.IsObject()) {
            for (const auto& member : choices.GetObject())
                if (member.value.IsString())
                    m_profileChoices[std::string(member.name.GetString(), member.name.GetStringLength())]
                        = std::string(member.value.GetString(), member.value.GetStringLength());
        } else if (!text.empty()) {
            SDL_Log("The print profile choices %s cannot be read; they start afresh", profileChoicesPath().c_str());
        }
    }
    auto it = m_profileChoices.find(printerKey);
    return it == m_profileChoices.end() ? std::string() : it->second;
}

bool PrinterManager::rememberProfile(const std::string& printerKey, const std::string& profileName)
{
    if (printerKey.empty() || printerKey == kPlaceholderKey || profileName.empty())
        return false;
    // This call also fills the map on first use. An unchanged choice ends here without touching
    // the disk.
    if (rememberedProfile(printerKey) == profileName)
        return true;
    // Another copy of the application may have remembered choices since this one read them:
    // the file is read again and only this printer's entry changes, so neither copy loses the
    // other's choices.
    m_profileChoices.clear();
    // Clearing the flag makes the next call read the file again, and the new choice must be set
    // after it or the file's older value would overwrite it. If another copy added B while this
    // one sets A, both are written.
    m_profileChoicesRead = false;
    rememberedProfile(printerKey);
    m_profileChoices[printerKey] = profileName;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> out(buffer);
    out.StartObject();
    for (const auto& [key, name] : m_profileChoices) {
        out.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        out.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    }
    out.EndObject();
    futils::makeDirectory(filesystem::path(m_printerStorePath).parent_path().str('/'));
    std::string text(buffer.GetString(), buffer.GetSize());
    return futils::saveFileString(profileChoicesPath().c_str(), text);
}
