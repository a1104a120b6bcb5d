#pragma once

#include "sui/Widget.h"

namespace sui {

class Texture;

// A groove and a draggable handle image; vertical when taller than wide, the minimum at the
// left or top. Reports value changes with the action event at itself.
class Slider : public Widget {
public:
    Slider() = default;
    Slider(const Slider&) = default;
    Slider& operator=(const Slider&) = default;
    ~Slider() override;

    void draw() override;
    void update() override;
    void addToSignature(PictureSignature& signature) const override;
    bool readProperties(SuiReader& reader) override;
    void copyStyleFrom(Widget* source) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    void setHandleImage(Texture* t) { handle = t; }
    void setValue(float v) { value = v; }
    void setMinValue(float v) { minValue = v; }
    void setMaxValue(float v) { maxValue = v; }
    float getValue() const;
    void fixValue();
    void onTouch(TouchEvent& event);
    static void listener(Event& event);

    Texture* handle { nullptr };
    float value { 0.0f };
    float minValue { 0.0f };
    float maxValue { 1.0f };
    CIwColour grooveColor { 0, 0, 0, 255 };
    float grooveThicknessPercent { 0.2f };
    float handleWidth { 0.0f };
    float handleHeight { 0.0f };
    bool integer { false };
    float step { 0.0f };
    bool vertical { false };

private:
    void snap();
};

}  // namespace sui
