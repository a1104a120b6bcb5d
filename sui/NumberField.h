#pragma once

#include <vector>

#include "sui/Container.h"

namespace sui {

class Slider;
class TextField;

// A number typed into "input", spun with the "arrowUp" and "arrowDown" parts (repeating faster
// while held) or set with an optional "slider"; continuous between bounds or restricted to a
// list of values. Each change of the value is reported once with the action event.
class NumberField : public Container {
public:
    NumberField() = default;
    NumberField(const NumberField&) = default;
    NumberField& operator=(const NumberField&) = default;
    ~NumberField() override;

    void draw() override;
    void update() override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    void init();
    void setValue(float v);
    float getValue() const { return value; }
    void setMinValue(float v);
    void setMaxValue(float v);
    void setStep(float s);
    void setDecimalPlaces(unsigned n);
    void onStepChanged() { applySliderRule(); }
    void setMaxChars(unsigned n);
    bool spin();
    bool discreteSpin();
    bool continousSpin();
    float smallestDiff(float v) const;
    float validateValue(float v) const;
    bool validateTextField();
    void updateTextField();
    void dispatchActionEvent();
    void onTouch(TouchEvent& event);
    static void listener(Event& event);
    static void onInputChanged(Event& event);
    static void onSliderAction(Event& event);

    // Whether the value, continuous between bounds, lies outside them: typed so into a field that
    // keeps what is typed.
    bool outOfRange() const { return items.empty() && (value < minValue || value > std::max(minValue, maxValue)); }

    std::vector<float> items;
    float value { 0.0f };
    float lastValue { 0.0f };
    float minValue { 0.0f };
    float maxValue { 10.0f };
    float step { 0.1f };
    uint32_t decimalPlaces { 1 };
    bool snap { true };
    // A typed value outside the bounds stays as typed (and is reported) instead of being moved
    // to the nearer bound, so that the owner can say what is allowed ("keepOutOfRange").
    bool keepsOutOfRange { false };
    uint32_t nextSpinTime { 0 };
    uint32_t spinInterval { 0 };
    TextField* input { nullptr };
    Widget* arrowUp { nullptr };
    Widget* arrowDown { nullptr };
    Widget* pressedArrow { nullptr };
    Slider* slider { nullptr };
    Widget* unitLabel { nullptr };
    // The interface language the shown value was written for: a change rewrites it.
    std::string shownLanguage;

private:
    void applySliderRule();
    bool parseInput(float& out) const;
    bool isListValue(float v) const;
};

}  // namespace sui
