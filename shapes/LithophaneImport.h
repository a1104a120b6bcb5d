#pragma once

#include <functional>
#include <string>

#include "core/CIwFVec3.h"

class IShapeScene;

// Turns a PNG or JPEG image into a lithophane (a thin plate or tube segment whose thickness shows
// the picture when lit from behind) or a relief, added to a scene as a new selected model. Holds
// only whether its last import was cancelled.
class LithophaneImport {
public:
    enum LITYPE : int {
        LI_FLAT = 1,
        LI_TUBE = 2,
        LI_HALFTUBE = 3,
        LI_THIRDTUBE = 4,
        LI_QUARTERTUBE = 5,
        LI_NONE = 6,
        LI_ELEVATION = 7,
    };

    // False, with the scene unchanged, when the image cannot be loaded (the graphics layer's alert
    // sink reports "Load image error"), is neither PNG nor JPEG, or is too thin or too wide to give
    // a solid; the caller then shows "CantOpenLithophane". True once the model is added, and for
    // kinds that build nothing. Flat kinds take 10 pixels a millimetre, scaled to the bed when
    // `fit`; tubes keep an inner radius of 40 unless too large for the bed (whenTooLarge).
    // `unusedValue` and `unusedVector` are not read.
    bool import(LITYPE kind, IShapeScene* scene, std::string path, unsigned int unusedValue, CIwFVec3 unusedVector,
                bool fit);

    // What an import does with a tube taller or wider than the bed when it fits (`fit`): the
    // choice the preferences keep for models too large for the bed. Ask puts the question "the
    // model is larger than the bed: scale it down?" through `askResize` (true: scale it down).
    // A tube scaled down keeps its wall: its radius shrinks until it fits, the height with it.
    enum class TooLarge : int { Ask = 0, Resize = 1, Keep = 2 };
    void whenTooLarge(TooLarge action, std::function<bool()> askResize);

    // Composites every pixel of an RGBA buffer over white, b' = (b a + 255 (255 - a)) / 255 for
    // the three colour bytes; alpha is kept. Opaque pixels keep their colour, transparent ones
    // become white.
    static void compositeOverWhite(unsigned char* texels, unsigned long long byteSize);

    // The picture is decoded and the solid made on a worker with its progress shown; true when the
    // user cancelled the wait (import then answered false with the scene and its display material
    // unchanged, and nothing is to be reported).
    bool cancelled() const { return wasCancelled; }

    // The inner radius of a tube that keeps the size it is made at.
    static constexpr float kTubeRadius = 40.0f;

private:
    bool wasCancelled { false };
    // Without a choice given, a tube keeps its size.
    TooLarge tooLarge { TooLarge::Keep };
    std::function<bool()> askResize;
};
