#pragma once

// Model kits for the viewer's tests: a small kit folder with coloured thumbnails (a root folder,
// two named folders and two environments), and the same kit packed as a ".y3z" archive.

#include <SDL.h>
#include <SDL_image.h>

#include <string>
#include <vector>

#include "formats3d/archive/LinkoraFile.h"
#include "tests/support/TempDir.h"

namespace clouduitest {

// The kit's folders as the viewer lists them: the root first, then the named folders in order.
struct KitFolderNames {
    const char* name;
    std::vector<const char*> scenes;
};

inline const std::vector<KitFolderNames>& kitFolders()
{
    static const std::vector<KitFolderNames> folders = {
        { "", { "Base", "Roof" } },
        { "Animals", { "cat", "dog", "hen", "owl", "pig" } },
        { "Trees", { "fir", "oak", "palm" } },
    };
    return folders;
}

inline const std::vector<const char*>& kitEnvironments()
{
    static const std::vector<const char*> environments = { "Beach", "Meadow" };
    return environments;
}

// A thumbnail: a rounded-looking tile of one colour on a lighter ground, so that the items tell
// apart in a screenshot.
inline bool writeThumbnail(const std::string& path, int index)
{
    static const SDL_Color colours[] = {
        { 31, 160, 252, 255 }, { 46, 158, 91, 255 }, { 201, 138, 0, 255 }, { 214, 69, 69, 255 }, { 120, 90, 200, 255 },
    };
    const SDL_Color c = colours[index % 5];
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 96, 96, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return false;
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 236, 240, 245, 255));
    SDL_Rect body { 18, 30, 60, 48 };
    SDL_FillRect(surface, &body, SDL_MapRGBA(surface->format, c.r, c.g, c.b, 255));
    SDL_Rect top { 30, 14, 36, 16 };
    SDL_FillRect(surface, &top, SDL_MapRGBA(surface->format, c.r / 2, c.g / 2, c.b / 2, 255));
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

// Writes the kit's files below `folder` (no trailing slash); true when every file was written.
inline bool writeKitFolder(const t3dtest::TempDir& dir, const std::string& folder)
{
    int n = 0;
    bool ok = writeThumbnail(dir.write(folder + "/icon.png", ""), n++);
    for (const KitFolderNames& f : kitFolders()) {
        const std::string prefix = folder + "/" + (f.name[0] ? std::string(f.name) + "/" : std::string());
        for (const char* scene : f.scenes) {
            dir.write(prefix + scene + ".y3d", std::string("scene ") + scene);
            ok = writeThumbnail(dir.file(prefix + scene + ".png"), n++) && ok;
        }
    }
    for (const char* environment : kitEnvironments()) {
        dir.write(folder + "/_environ/" + environment + ".y3e", std::string("environment ") + environment);
        ok = writeThumbnail(dir.file(folder + "/_environ/" + environment + ".png"), n++) && ok;
    }
    return ok;
}

// The kit packed as an archive; its bytes, or empty on a failure.
inline std::string packedKit()
{
    t3dtest::TempDir dir;
    if (!writeKitFolder(dir, "kit"))
        return {};
    LinkoraFile file;
    std::vector<std::string> members;
    std::string report;
    const std::string archive = dir.file("kit.y3z");
    if (!file.validateFolder(dir.file("kit"), members, report, nullptr)
        || !file.packFolder(dir.file("kit"), members, archive, report))
        return {};
    return t3dtest::TempDir::read(archive);
}

}  // namespace clouduitest
