#pragma once

#include <functional>
#include <memory>

struct SDL_Surface;

// The bed picture each print job carries for its tile: the decoded image (a PNG rendering of the
// bed) and the GL texture made from it. Copies (a cloned job) share both; they are released when the last copy goes,
// so no holder is left with a freed surface or texture.
class PrintBedButtonThumbnail {
public:
    using TextureRelease = std::function<void(unsigned)>;

    PrintBedButtonThumbnail() = default;

    // Decodes an image held in memory (the whole buffer may be longer than the image), dropping
    // the previous image and texture; false when it cannot be decoded.
    bool OpenFromBuffer(const void* data, int size);
    // The same from a file.
    bool OpenFromFile(const char* path);
    bool IsEmpty() const { return !m_surface; }
    // The image's GL texture (RGBA, linear filtering), made on the first call with the GL context
    // current and the same one afterwards; 0 without an image.
    unsigned Upload();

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
