#include "sui/ImageArray.h"

#include "core/strutil.h"
#include "sui/Engine.h"
#include "sui/SuiReader.h"
#include "sui/Tween.h"

namespace sui {

ImageArray::~ImageArray()
{
    // The tween writes into this array's frame index; copies share it but do not own the field.
    if (animation)
        for (const auto& v : animation->values)
            if (v.field == &currentIndex)
                animation->Cancel();
}

void ImageArray::addImage(Texture* t)
{
    images.push_back(t);
    ++count;
}

void ImageArray::draw()
{
    if (currentIndex < count && currentIndex < images.size())
        image = images[currentIndex];
    Image::draw();
}

void ImageArray::update()
{
    if (animation)
        animation->paused = !isReallyVisible();
}

bool ImageArray::readProperties(SuiReader& reader)
{
    Image::readProperties(reader);
    // The frames: a file pattern and a count, either of which may come from a template and the
    // other from the widget that uses it.
    const bool haveCount = reader.readUint(count, "count");
    reader.readUint(currentIndex, "initialIndex");
    const bool haveFile = reader.readString(filePattern, "file");
    if ((haveCount || haveFile) && !filePattern.empty() && count != 0)
        loadFrames();
    // Animation over the frames.
    int mode = AnimationNone;
    reader.readEnum(mode, "animation", animationEnum);
    float seconds = 0;
    reader.readFloat(seconds, "animationTime");
    IwTween::CTweenManager* tweens = Engine::tweens();
    if (mode != AnimationNone && seconds > 0 && tweens) {
        int tweenMode = mode == AnimationLoop ? IwTween::LOOP : mode == AnimationYoyo ? IwTween::YOYO : IwTween::ONCE;
        if (animation)
            animation->Cancel();
        animation = tweens->Tween(seconds, IwTween::UINT, &currentIndex, static_cast<int>(count),
            tweenMode, IwTween::END);
    }
    return true;
}

void ImageArray::loadFrames()
{
    // One texture per frame, numbered from 1 where the pattern has its star.
    images.clear();
    for (uint32_t i = 1; i <= count; ++i) {
        std::string path = filePattern;
        strutil::replace(path, "*", std::to_string(i));
        images.push_back(Engine::image(path));
    }
    if (currentIndex >= count)
        currentIndex = count - 1;
    image = images[currentIndex];
}

void ImageArray::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<ImageArray*>(target); t && t != this)
        *t = *this;
}

std::shared_ptr<Widget> ImageArray::_clone() const { return std::make_shared<ImageArray>(*this); }

void ImageArray::addToSignature(PictureSignature& signature) const
{
    Image::addToSignature(signature);
    signature.add(currentIndex);
    signature.add(count);
}

}  // namespace sui
