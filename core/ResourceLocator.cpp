/*
 * Turns relative resource names into full paths. The folder and the optional lookup are shared
 * state behind one mutex. getFullPath() asks the lookup when one is set, and otherwise joins the
 * name to the folder, which falls back to one beside the program.
 */
#include "core/ResourceLocator.h"

#include <memory>
#include <mutex>
#include <utility>

#include <SDL.h>

namespace resources {

namespace {

// Slicing threads resolve the engine path while the main thread may set the folder.
std::mutex g_lock;
std::string g_folder;
Lookup g_lookup;

}  // namespace

void setResourceFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_folder = folder;
}

void setResourceLookup(Lookup lookup)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_lookup = std::move(lookup);
}

std::string programFolder()
{
    // SDL allocates this string, so SDL_free must release it. A null result becomes an empty
    // string.
    std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), &SDL_free);
    return base ? std::string(base.get()) : std::string();
}

std::string resourceFolder()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!g_folder.empty())
            return g_folder;
    }
    return programFolder() + "resources";
}

std::string getFullPath(const std::string& relative)
{
    Lookup lookup;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // Copied so that the call below runs without the lock: a lookup that itself calls
        // resourceFolder() would otherwise lock the same non-recursive mutex twice.
        lookup = g_lookup;
    }
    if (lookup)
        return lookup(relative);
    return combinePath(resourceFolder(), relative);
}

std::string combinePath(const std::string& base, const std::string& relative)
{
    if (base.empty())
        return relative;
    if (!relative.empty() && (relative[0] == '/' || relative[0] == '\\'))
        return relative;
    if (relative.find(':') != std::string::npos)
        return relative;
    char last = base.back();
    if (last == '/' || last == '\\')
        return base + relative;
    return base + "/" + relative;
}

}  // namespace resources
