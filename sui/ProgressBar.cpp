#include "sui/ProgressBar.h"

#include <cmath>
#include <string>

#include "graphics/SR2D.h"
#include "graphics/gl.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/SuiReader.h"
#include "sui/Texture.h"
#include "sui/Tween.h"

namespace sui {

// (u, v) per corner in the order (x, y), (x, y + h), (x + w, y), (x + w, y + h); the u values are
// rewritten before each candy-stick draw.
float ProgressBar::texCoords[8] = { 0, 0, 0, 1, 1, 0, 1, 1 };

ProgressBar::ProgressBar(const ProgressBar& other) : Widget(other) { copyFrom(other); }

ProgressBar& ProgressBar::operator=(const ProgressBar& other)
{
    if (this != &other) {
        cancelAnimation();
        Widget::operator=(other);
        copyFrom(other);
    }
    return *this;
}

ProgressBar::~ProgressBar() { cancelAnimation(); }

void ProgressBar::cancelAnimation()
{
    // The tween writes into this bar's phase: it must not outlive the bar.
    if (animation) {
        animation->Cancel();
        animation.reset();
    }
}

void ProgressBar::copyFrom(const ProgressBar& other)
{
    indeterminate = other.indeterminate;
    value = other.value;
    phase = other.phase;
    image = other.image;
    backImage = other.backImage;
    candystickImage = other.candystickImage;
    candystickBackImage = other.candystickBackImage;
    secondaryColor = other.secondaryColor;
}

void ProgressBar::setIndeterminate(bool on)
{
    if (on == indeterminate)
        return;
    indeterminate = on;
    if (!on && animation)
        animation->paused = true;
    update();
}

bool ProgressBar::inWindowOnScreen() const
{
    // The bar's own window: one laid out before it is shown (the main window prepared for its
    // first frame) is not on the screen, and its animation would have every window drawn again
    // at each of its frames for nothing. One laid out to be shown now counts as shown.
    for (const Widget* at = this; at; at = at->parent)
        if (const auto* screen = dynamic_cast<const Screen*>(at))
            return !screen->isHidden() || screen->showPending;
    return true;
}

void ProgressBar::update()
{
    if (!indeterminate)
        return;
    IwTween::CTweenManager* tweens = Engine::tweens();
    if (!animation && tweens) {
        animation = tweens->Tween(1.0f, IwTween::FLOAT, &phase, 1.0, IwTween::LOOP, IwTween::END);
        // The pattern flows slowly (one block a second): the idle frame rate, fifteen frames a
        // second, shows it moving as well, where the fast rate would redraw the whole window sixty
        // times a second for as long as something is waited for.
        animation->idleRate = true;
    }
    if (!animation)
        return;
    const bool shown = isDrawn() && size.x > 0 && size.y > 0 && parent && parent->isDrawn() && parent->size.x > 0
        && parent->size.y > 0 && inWindowOnScreen();
    animation->paused = !shown;
}

void ProgressBar::drawCandystick()
{
    const float x = screenPos.x, y = screenPos.y, w = size.x, h = size.y;
    SR2D::SetColour(255, 255, 255);
    texCoords[0] = texCoords[2] = phase;
    if (candystickBackImage && candystickBackImage->getWidth() > 0) {
        glBindTexture(GL_TEXTURE_2D, candystickBackImage->getName());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        texCoords[4] = texCoords[6] = w / static_cast<float>(candystickBackImage->getWidth()) + phase;
        candystickBackImage->draw(x, y, w, h, true, texCoords);
    }
    if (candystickImage->getWidth() > 0) {
        texCoords[4] = texCoords[6] = w * value / static_cast<float>(candystickImage->getWidth()) + phase;
        glBindTexture(GL_TEXTURE_2D, candystickImage->getName());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        candystickImage->draw(x, y, w * value, h, true, texCoords);
    }
}

void ProgressBar::drawBlocks()
{
    const float x = screenPos.x, y = screenPos.y, w = size.x, h = size.y;
    SR2D::SetColour(color);
    // Block k spans e^(k + phase) - 1 pixels: as phase runs to 1 each block grows into the next,
    // so the pattern flows to the right without a jump.
    float at = x;
    for (int k = 1; at < x + w; ++k) {
        const float stepLen = std::expm1f(static_cast<float>(k) + phase);
        float blockW = std::min(stepLen - 2 * h, x + w - at);
        if (blockW > 5)
            SR2D::FillRect(CIwFVec2(at, y), CIwFVec2(blockW, h));
        at += stepLen;
    }
}

void ProgressBar::draw()
{
    const float x = screenPos.x, y = screenPos.y, w = size.x, h = size.y;
    if (indeterminate) {
        if (candystickImage)
            drawCandystick();
        else
            drawBlocks();
        return;
    }
    if (image) {
        SR2D::SetColour(secondaryColor);
        if (backImage)
            backImage->draw(x, y, w, h, true, nullptr);
        SR2D::SetColour(color);
        image->draw(x, y, w * value, h, true, nullptr);
        return;
    }
    SR2D::SetColour(color);
    SR2D::FillRect(CIwFVec2(x, y), CIwFVec2(w * value, h));
}

bool ProgressBar::readProperties(SuiReader& reader)
{
    Widget::readProperties(reader);
    reader.readBool(indeterminate, "indeterminate");
    reader.readFloat(value, "value");
    struct Entry { const char* key; Texture** field; };
    for (Entry e : { Entry { "imageFile", &image }, Entry { "backImageFile", &backImage },
             Entry { "candystickImageFile", &candystickImage }, Entry { "candystickBackImageFile", &candystickBackImage } }) {
        std::string path;
        if (reader.readString(path, e.key))
            *e.field = Engine::image(path);
    }
    reader.readColor(secondaryColor, "secondaryColor", "secondaryAlpha");
    return true;
}

void ProgressBar::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<ProgressBar*>(target); t && t != this)
        *t = *this;
}

std::shared_ptr<Widget> ProgressBar::_clone() const { return std::make_shared<ProgressBar>(*this); }

void ProgressBar::addToSignature(PictureSignature& signature) const
{
    Widget::addToSignature(signature);
    signature.add(indeterminate);
    signature.add(value);
    signature.add(phase);
    signature.add(secondaryColor);
}

}  // namespace sui
