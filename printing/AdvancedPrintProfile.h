#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include <rapidjson/document.h>

struct PSAPrinter;

// One print profile: a complete settings document of the slicing engine, carried through
// unchanged apart from the values the program sets in place.
class AdvancedPrintProfile {
public:
    // Strict JSON of bounded nesting; a text that does not parse leaves parsed() false.
    AdvancedPrintProfile(std::string name, const std::string& jsonText);

    bool parsed() const { return !document.HasParseError() && document.IsObject(); }

    // The document as profile files hold it: four spaces per level, no final line feed.
    std::string toString() const;
    // The settings text of a slicing run for the printer: the start G-code chosen for it and
    // the first-layer temperature written over every "${LayerOTemp}". The chosen start
    // G-code stays in the document.
    std::string toString(PSAPrinter* printer);

    // The "default_value" of the setting at category > key > sub-key ..., or null when any
    // member on the way is missing.
    rapidjson::Value* findSetting(std::span<const char* const> path);
    rapidjson::Value* findSetting(std::initializer_list<const char*> path)
    {
        return findSetting(std::span<const char* const>(path.begin(), path.size()));
    }

    std::string name;
    rapidjson::Document document;
    bool isUser = false;
    // The text the profile's file holds as far as this run knows: a save writes the file only
    // when the profile's text differs from it.
    std::string savedText;
};

// Applies one "key = value" line of an old ".ini" profile to the setting it names; other
// lines change nothing.
void applyOldProfileLine(AdvancedPrintProfile& profile, const std::string& line);

// The start G-code a printer gets: plain, Kovo, circle-bed or square-bed.
std::string startGcodeFor(const PSAPrinter& printer);
