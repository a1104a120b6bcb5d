#pragma once

// Image formats as the texture calls take them. The drawing layer decodes images with SDL_image
// and keeps texels in CIwTexture, so the format is only passed through by its callers.
class CIwImage {
public:
    enum Format {
        FORMAT_UNDEFINED = 0,
        RGB_888,
        ABGR_8888,
        RGBA_8888,
        BGR_888,
        PALETTE8_RGB888,
        FORMAT_MAX,
    };
};
