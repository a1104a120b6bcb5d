#pragma once

#include <functional>
#include <memory>

struct SDL_Surface;

// The bed picture each print job carries for its tile: the decoded image and the GL texture
// made from it. Copies (a cloned job) share both; they are released when the last copy goes,
// so no holder is left with a freed surface or texture.
class PrintBedButtonThumbnail {
public:
    using TextureRelease = std::function<void(unsigned)>;

    PrintBedButtonThumbnail() = default;

    // Takes ownership of the surface.
    void setImage(SDL_Surface* surface);
    // Takes ownership of the texture name; release runs once, on the thread dropping the last
    // copy, which for tiles is the main thread with the GL context current.
    void setTexture(unsigned textureName, TextureRelease release);

    SDL_Surface* surface() const { return m_surface.get(); }
    unsigned texture() const { return m_texture ? m_texture->name : 0; }
    bool sharesImageWith(const PrintBedButtonThumbnail& other) const
    {
        return m_surface == other.m_surface && m_texture == other.m_texture;
    }

private:
    struct Texture {
        unsigned name = 0;
        TextureRelease release;
        ~Texture()
        {
            if (name != 0 && release)
                release(name);
        }
    };

    std::shared_ptr<SDL_Surface> m_surface;
    std::shared_ptr<Texture> m_texture;
};
