/*
 * Parses a profile's JSON text into a document tree, writes the tree back as indented text, and
 * finds a setting's default value in it for changing in place. A text that fails to parse is only
 * logged, and findSetting then returns null.
 */
#include "printing/AdvancedPrintProfile.h"

#include <SDL_log.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "core/OutsideJson.h"

AdvancedPrintProfile::AdvancedPrintProfile(std::string name_, const std::string& jsonText)
    : name(std::move(name_))
{
    std::string problem;
    if (!outsidejson::parse(document, jsonText, &problem))
        SDL_Log("Print profile %s cannot be read: %s", name.c_str(), problem.c_str());
}

std::string AdvancedPrintProfile::toString() const
{
    // Profiles are about 440 kB of text; one early allocation avoids regrowing the buffer.
    rapidjson::StringBuffer buffer(nullptr, 409600);
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    if (!document.Accept(writer))
        SDL_Log("Print profile %s holds a value JSON cannot carry", name.c_str());
    return std::string(buffer.GetString(), buffer.GetSize());
}

rapidjson::Value* AdvancedPrintProfile::findSetting(std::span<const char* const> path)
{
    if (!parsed() || path.empty())
        return nullptr;
    auto member = [](rapidjson::Value* object, const char* key) -> rapidjson::Value* {
        if (!object || !object->IsObject())
            return nullptr;
        auto it = object->FindMember(key);
        return it == object->MemberEnd() ? nullptr : &it->value;
    };
    // The first key is looked up directly under "settings", each later one under the "children" of
    // the one before: {"a", "b"} leads to settings.a.children.b.default_value. A missing member
    // turns node null, which the remaining lookups pass on.
    rapidjson::Value* node = member(&document, "settings");
    bool first = true;
    for (const char* key : path) {
        if (!first)
            node = member(node, "children");
        node = member(node, key);
        first = false;
    }
    return member(node, "default_value");
}
