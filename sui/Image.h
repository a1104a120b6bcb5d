/*
 * Declares a picture widget that adds just a texture pointer and a scale mode to Widget, so a copy
 * shows the same texture as its source.
 */
#pragma once

#include "sui/Widget.h"

namespace sui {

class Texture;

enum ScaleMode : int { ScaleNone = 0, ScaleStretch = 1, ScaleKeepAspectRatio = 2 };

// One picture from the engine's image cache (never owned), drawn by a scale mode.
class Image : public Widget {
public:
    Image() = default;
    Image(const Image&) = default;
    Image& operator=(const Image&) = default;
    ~Image() override = default;

    void draw() override;
    void addToSignature(PictureSignature& signature) const override;
    void autoSize() override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    // Swaps the pointer alone; a size derived from the old texture stays until autoSize runs
    // again.
    void setImage(Texture* t) { image = t; }
    Texture* getImage() const { return image; }
    void setScaleMode(ScaleMode m) { scaleMode = m; }
    ScaleMode getScaleMode() const { return scaleMode; }

protected:
    // While this is null, draw and autoSize return early.
    Texture* image { nullptr };
    ScaleMode scaleMode { ScaleKeepAspectRatio };
};

}  // namespace sui
