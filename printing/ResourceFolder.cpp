/*
 * Resolves resource names to paths, through an installed lookup when there is one and otherwise by
 * joining the name to a base folder. Both settings are shared between threads under one lock.
 */
#include "printing/ResourceFolder.h"

#include <mutex>
#include <utility>

namespace resources {

namespace {

// Slicing threads resolve the engine path while the main thread may install the lookup.
std::mutex g_lock;
std::string g_base;
Lookup g_lookup;

}  // namespace

void setResourceLookup(Lookup lookup)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_lookup = std::move(lookup);
}

void setResourceFolder(const std::string& base)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_base = base;
}

std::string getFullPath(const std::string& relative)
{
    Lookup lookup;
    std::string base;
    {
        // Copies are taken so that the lookup runs without the lock: the mutex is not recursive,
        // and a lookup calling back into these functions would otherwise deadlock.
        std::lock_guard<std::mutex> guard(g_lock);
        lookup = g_lookup;
        base = g_base;
    }
    if (lookup)
        return lookup(relative);
    return combinePath(base, relative);
}

std::string combinePath(const std::string& base, const std::string& relative)
{
    if (base.empty())
        return relative;
    if (!relative.empty() && (relative[0] == '/' || relative[0] == '\\'))
        return relative;
    if (relative.find(':') != std::string::npos)
        return relative;
    // back() needs a non-empty string, which the first test ensures.
    char last = base.back();
    if (last == '/' || last == '\\')
        return base + relative;
    return base + "/" + relative;
}

}  // namespace resources
