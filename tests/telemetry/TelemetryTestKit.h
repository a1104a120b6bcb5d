#pragma once

// Shared by the usage-data tests: a logger over a folder of its own, with its own user-id file,
// and readers of what it leaves in the cache folder.
#include <SDL_log.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include <rapidjson/document.h>

#include "telemetry/Logger.h"
#include "tests/support/TempDir.h"
#include "tests/support/LogCapture.h"

namespace telemetrytest {

inline bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// The names in a folder (no "." and ".."), sorted.
inline std::vector<std::string> namesIn(const std::string& folder)
{
    return t3dtest::TempDir::names(folder);
}

// The record files of a cache folder: the names that begin with a digit.
inline std::vector<std::string> recordNames(const std::string& folder)
{
    std::vector<std::string> names = namesIn(folder);
    std::erase_if(names, [](const std::string& n) { return n.empty() || n[0] < '0' || n[0] > '9'; });
    return names;
}

inline rapidjson::Document parsed(const std::string& text)
{
    rapidjson::Document document;
    document.Parse(text.c_str());
    return document;
}

// The member names of a JSON object, in their order.
inline std::vector<std::string> memberNames(const rapidjson::Value& object)
{
    std::vector<std::string> names;
    if (object.IsObject())
        for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m)
            names.emplace_back(m->name.GetString());
    return names;
}

inline std::string member(const rapidjson::Value& object, const char* name)
{
    if (!object.IsObject())
        return "(not an object)";
    auto m = object.FindMember(name);
    return m != object.MemberEnd() && m->value.IsString() ? std::string(m->value.GetString()) : std::string("(none)");
}

// A logger over a shared data folder of its own; consent is the shared setting it reads.
struct LoggerRig {
    LoggerRig() { logger->setUserIdPath(dir.file("prefs/user.id")); }

    std::string cache() const { return dir.file("pipc"); }
    std::string cached(const std::string& name) const { return dir.file("pipc/" + name); }
    bool init(uint32_t pip, Cloud* cloud = nullptr)
    {
        consent = pip;
        return logger->init(dir.path(), &consent, cloud);
    }

    t3dtest::TempDir dir;
    uint32_t consent { 0 };
    std::unique_ptr<Logger> logger { std::make_unique<Logger>() };
};

using LogCapture = t3dtest::LogCapture;

}  // namespace telemetrytest
