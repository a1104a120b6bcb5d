#pragma once

// What the transfer tests share: the application's kind of thumbnail (decoded with SDL_image, as
// the application does), a small PNG, and plain file helpers.
#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

#include "cloud/CloudEntry.h"
#include "tests/support/TempDir.h"

namespace cloudtest {

// The application's kind of thumbnail, decoded with SDL_image.
class ImageThumbnail : public Thumbnail {
public:
    ~ImageThumbnail() override
    {
        if (surface)
            SDL_FreeSurface(surface);
    }
    bool OpenFromFile(const char* path) override
    {
        surface = IMG_Load(path);
        return surface != nullptr;
    }
    bool OpenFromBuffer(void* data, int size) override
    {
        surface = IMG_Load_RW(SDL_RWFromConstMem(data, size), 1);
        return surface != nullptr;
    }
    bool SaveToFile(const char* path) override { return surface && IMG_SavePNG(surface, path) == 0; }
    bool IsEmpty() override { return surface == nullptr; }

    SDL_Surface* surface { nullptr };
};

// A small PNG made with SDL_image.
inline std::string pngBytes(int width, int height)
{
    t3dtest::TempDir folder;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 40, 40, 255));
    const std::string path = folder.file("image.png");
    IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    return t3dtest::TempDir::read(path);
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline bool exists(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

}  // namespace cloudtest
