/*
 * Declares a picture widget that picks its texture from a list by index. Drawing copies the chosen
 * frame into the inherited image pointer and leaves the rest to Image. An animation changes the
 * index from outside, by writing straight into the field.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sui/Image.h"

namespace IwTween {
class CTween;
}

namespace sui {

enum ImageAnimation : int { AnimationNone = 0, AnimationSingle = 1, AnimationLoop = 2, AnimationYoyo = 3 };

// A numbered series of pictures showing one frame at a time, optionally animated by a tween.
class ImageArray : public Image {
public:
    ImageArray() = default;
    ImageArray(const ImageArray&) = default;
    ImageArray& operator=(const ImageArray&) = default;
    ~ImageArray() override;

    void draw() override;
    void update() override;
    void addToSignature(PictureSignature& signature) const override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;
    virtual void addImage(Texture* t);

    // Not range checked: with an index past the frames, draw keeps the picture shown last.
    void setCurrentIndex(uint32_t i) { currentIndex = i; }
    uint32_t getCurrentIndex() const { return currentIndex; }
    uint32_t getCount() const { return count; }
    const std::vector<Texture*>& getImages() const { return images; }
    const std::shared_ptr<IwTween::CTween>& getAnimation() const { return animation; }

protected:
    // Needs a count of at least 1, as an index too large becomes count - 1: index 7 of 5 frames
    // becomes 4.
    void loadFrames();

    uint32_t currentIndex { 0 };
    uint32_t count { 0 };
    std::shared_ptr<IwTween::CTween> animation;
    std::vector<Texture*> images;  // not owned
    std::string filePattern;  // "*" stands for the frame number
};

}  // namespace sui
