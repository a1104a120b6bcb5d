/*
 * Draws one picture in a widget's rectangle and lets the picture's proportions decide the sides
 * that are sized by content. Reading the properties picks the texture and the scale mode, which
 * both sizing and drawing depend on. Without a picture the widget keeps its size and draws
 * nothing.
 */
#include "sui/Image.h"

#include "graphics/SR2D.h"
#include "sui/Engine.h"
#include "sui/SuiReader.h"
#include "sui/Texture.h"

namespace sui {

void Image::draw()
{
    if (!image)
        return;
    SR2D::SetColour(color, drawAlpha);
    switch (scaleMode) {
    case ScaleNone: image->draw(screenPos.x, screenPos.y); break;
    case ScaleStretch: image->draw(screenPos.x, screenPos.y, size.x, size.y, true, nullptr); break;
    default: image->drawIn(screenPos.x, screenPos.y, size.x, size.y); break;
    }
}

void Image::autoSize()
{
    // The zero checks matter because the texture's sides are divisors below.
    if (!image || scaleMode != ScaleKeepAspectRatio || image->width == 0 || image->height == 0)
        return;
    const float tw = static_cast<float>(image->width);
    const float th = static_cast<float>(image->height);
    const bool w = widthUnit == Unit::Content;
    const bool h = heightUnit == Unit::Content;
    // With one side sized by content, the other is resolved first, since the ratio needs it: a
    // 200x100 texture at height 50 gets width 200 * 50 / 100 = 100.
    if (w && h) {
        size = CIwFVec2(tw, th);
    } else if (w) {
        resolve(size.y, height, heightUnit, false, 0.0f);
        size.x = tw * size.y / th;
    } else if (h) {
        resolve(size.x, width, widthUnit, false, 0.0f);
        size.y = th * size.x / tw;
    }
}

bool Image::readProperties(SuiReader& reader)
{
    Widget::readProperties(reader);
    // A name with a star is an image array's frame pattern: its frames are the files, never
    // the pattern itself.
    std::string file;
    if (reader.readString(file, "file") && file.find('*') == std::string::npos)
        image = Engine::image(file);
    int mode = scaleMode;
    if (reader.readEnum(mode, "scaleMode", scaleModeEnum))
        scaleMode = static_cast<ScaleMode>(mode);
    return true;
}

// A target that is not an Image is left untouched.
void Image::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<Image*>(target); t && t != this)
        *t = *this;
}

std::shared_ptr<Widget> Image::_clone() const { return std::make_shared<Image>(*this); }

void Image::addToSignature(PictureSignature& signature) const
{
    Widget::addToSignature(signature);
    signature.add(image);
    signature.add(scaleMode);
}

}  // namespace sui
