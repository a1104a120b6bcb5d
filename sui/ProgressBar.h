#pragma once

#include <memory>

#include "sui/Widget.h"

namespace IwTween {
class CTween;
}

namespace sui {

class Texture;

// A fraction between 0 and 1 as a filled rectangle or a stretched image, or, while
// indeterminate, a moving pattern driven by one repeating tween on its phase.
class ProgressBar : public Widget {
public:
    ProgressBar() = default;
    ProgressBar(const ProgressBar& other);
    ProgressBar& operator=(const ProgressBar& other);
    ~ProgressBar() override;

    void draw() override;
    void update() override;
    void addToSignature(PictureSignature& signature) const override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    void setValue(float v) { value = v; }
    float getValue() const { return value; }
    void setIndeterminate(bool on);
    bool isIndeterminate() const { return indeterminate; }
    void copyFrom(const ProgressBar& other);
    const std::shared_ptr<IwTween::CTween>& getAnimation() const { return animation; }

    bool indeterminate { true };
    float value { 0.0f };
    float phase { 0.0f };
    std::shared_ptr<IwTween::CTween> animation;
    Texture* image { nullptr };
    Texture* backImage { nullptr };
    Texture* candystickImage { nullptr };
    Texture* candystickBackImage { nullptr };
    CIwColour secondaryColor { 0, 0, 0, 255 };

private:
    // Whether the window the bar lies in is on the screen or shows at the end of this layout.
    bool inWindowOnScreen() const;
    static float texCoords[8];
    void drawCandystick();
    void drawBlocks();
    void cancelAnimation();
};

}  // namespace sui
