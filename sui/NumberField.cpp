/*
 * Keeps one number in step between a text part, a pair of arrows and an optional slider, all found
 * by name among the children. Typed text, arrow presses and slider moves each arrive through a
 * static listener, which limits the value, rewrites the text and then reports a change with the
 * action event. An arrow held down goes on stepping from draw, timed by nextSpinTime. With a list
 * of items the value moves between entries; without one it moves by step between minValue and
 * maxValue. Setters call init where they need the parts, so they can run before the first update.
 */
#include "sui/NumberField.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/NumberText.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/Keys.h"
#include "sui/Slider.h"
#include "sui/SuiReader.h"
#include "sui/TextField.h"

namespace sui {

namespace {

uint32_t nowMs() { return static_cast<uint32_t>(Engine::clock().now()); }

}  // namespace

NumberField::~NumberField() = default;

void NumberField::listener(Event& event)
{
    if (auto* self = static_cast<NumberField*>(event.data))
        self->onTouch(static_cast<TouchEvent&>(event));
}

// ---- parts ----

void NumberField::init()
{
    if (input)
        return;
    // The text part shows the value and reports edits.
    input = dynamic_cast<TextField*>(findWidgetByName("input").get());
    // With input still null, the next update or setter searches again. Once it is found, the check
    // at the top ends later calls early, so the listeners are added only once.
    if (!input)
        return;  // without its text part the field cannot show a value
    updateTextField();
    input->addListener(EventCode::FocusLost, &NumberField::onInputChanged, this);
    input->addListener(EventCode::KeyDown, &NumberField::onInputChanged, this);
    // The arrows, here or in the last container holding them.
    arrowUp = findWidgetByName("arrowUp").get();
    arrowDown = findWidgetByName("arrowDown").get();
    if (!arrowUp) {
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            auto* c = dynamic_cast<Container*>(it->get());
            if (!c)
                continue;
            arrowUp = c->findWidgetByName("arrowUp").get();
            arrowDown = c->findWidgetByName("arrowDown").get();
            if (arrowUp)
                break;
        }
    }
    // The slider, if the field has one.
    slider = dynamic_cast<Slider*>(findWidgetByName("slider").get());
    // The arrows step the value.
    for (Widget* a : { arrowUp, arrowDown })
        if (a)
            a->addListener(EventCode::Press, &NumberField::listener, this);
    // The slider follows the value and its range.
    if (slider) {
        slider->addListener(EventCode::Action, &NumberField::onSliderAction, this);
        slider->setValue(value);
        slider->setMinValue(minValue);
        slider->setMaxValue(maxValue);
        applySliderRule();
    }
    // The unit's label.
    unitLabel = findWidgetByName("unitLabel").get();
}

void NumberField::applySliderRule()
{
    if (!slider)
        return;
    slider->integer = decimalPlaces == 0;
    // A slider of whole numbers cannot step by a fraction: step 0.25 becomes 1 with no decimal
    // places, but stays 0.25 with two. Without snap the step is 0.
    slider->step = !snap ? 0.0f : (decimalPlaces == 0 && step < 1.0f) ? 1.0f : step;
}

void NumberField::update()
{
    Container::update();
    init();
    // The value is written again in a language chosen meanwhile, unless the user is typing.
    if (input && !input->isFocused() && shownLanguage != Engine::languageCode())
        updateTextField();
}

// ---- setters ----

void NumberField::setValue(float v)
{
    init();
    value = v;
    updateTextField();
    // Taken after updateTextField, which rounds value. A value set by the program thus counts as
    // already reported and raises no action.
    lastValue = value;
    if (slider)
        slider->setValue(v);
}

void NumberField::setMinValue(float v)
{
    init();
    minValue = v;
    if (slider)
        slider->setMinValue(v);
}

void NumberField::setMaxValue(float v)
{
    init();
    maxValue = v;
    if (slider)
        slider->setMaxValue(v);
}

void NumberField::setStep(float s)
{
    step = s;
    applySliderRule();
}

void NumberField::setDecimalPlaces(unsigned n)
{
    decimalPlaces = n;
    applySliderRule();
}

void NumberField::setMaxChars(unsigned n)
{
    if (input)
        input->maxLength = n;
}

// ---- values ----

bool NumberField::parseInput(float& out) const
{
    if (!input)
        return false;
    // Typed in the interface language's form: a comma is a decimal mark where it writes one.
    return numtext::parse(input->getText(), Engine::languageCode(), out);
}

bool NumberField::isListValue(float v) const { return std::find(items.begin(), items.end(), v) != items.end(); }

float NumberField::smallestDiff(float v) const
{
    // Returns v itself for an empty list. The comparison is strict, so on a tie the earlier entry
    // wins: 2 between items 1 and 3 gives 1.
    float best = items.empty() ? v : items.front();
    for (float i : items)
        if (std::fabs(i - v) < std::fabs(best - v))
            best = i;
    return best;
}

float NumberField::validateValue(float v) const
{
    // std::clamp needs its lower bound not to exceed the upper one. If minValue is 5 and maxValue
    // 3, the upper bound becomes 5 and the result is 5.
    if (items.empty())
        return std::clamp(v, minValue, std::max(minValue, maxValue));
    return isListValue(v) ? v : smallestDiff(v);
}

bool NumberField::validateTextField()
{
    float f = 0;
    // Text that cannot be read leaves value as it was; onInputChanged then writes that value back
    // over the text.
    if (!parseInput(f))
        return false;
    value = keepsOutOfRange ? f : std::clamp(f, minValue, std::max(minValue, maxValue));
    return true;
}

void NumberField::updateTextField()
{
    const float p = std::pow(10.0f, static_cast<float>(decimalPlaces));
    // The value itself is rounded, not just its text, so the field holds what it shows: 2.26 with
    // one decimal place becomes 23 / 10 = 2.3.
    value = std::round(value * p) / p;
    if (!input)
        return;
    shownLanguage = Engine::languageCode();
    input->setText(numtext::fixed(value, static_cast<int>(decimalPlaces), shownLanguage).c_str());
}

void NumberField::dispatchActionEvent()
{
    if (value == lastValue)
        return;
    // Stored before the dispatch, so a handler that calls back into the field is compared with the
    // new value. It also keeps Return followed by loss of focus from reporting one edit twice.
    lastValue = value;
    Event action(EventCode::Action);
    action.source = this;
    dispatch(action, Event::AtTarget);
}

// ---- spinning ----

bool NumberField::continousSpin()
{
    // False means a limit was reached, which ends the repeat: from 9 with step 1 and maxValue 10,
    // one step up gives 10 and returns false.
    bool moved = true;
    if (pressedArrow && pressedArrow == arrowDown) {
        value -= step;
        if (minValue >= value) {
            value = minValue;
            moved = false;
        }
    } else {
        value += step;
        if (value >= maxValue) {
            value = maxValue;
            moved = false;
        }
    }
    value = std::clamp(value, minValue, std::max(minValue, maxValue));
    return moved;
}

bool NumberField::discreteSpin()
{
    const bool down = pressedArrow && pressedArrow == arrowDown;
    if (value == (down ? minValue : maxValue))
        return false;
    bool found = false;
    float best = 0;
    // Looks for the nearest entry on the wanted side, so the list need not be sorted. With items
    // 10, 1, 5 and value 5, up gives 10 and down gives 1.
    for (float i : items) {
        const bool beyond = down ? i < value : i > value;
        if (beyond && (!found || std::fabs(i - value) < std::fabs(best - value))) {
            best = i;
            found = true;
        }
    }
    value = found ? best : items.front();
    return true;
}

bool NumberField::spin()
{
    bool moved = items.empty() ? continousSpin() : discreteSpin();
    if (!items.empty() && !isListValue(value))
        value = smallestDiff(value);
    // The text comes before the action because it rounds value; the action comes last so that its
    // handler finds text and slider up to date.
    updateTextField();
    if (slider)
        slider->setValue(value);
    dispatchActionEvent();
    return moved;
}

void NumberField::onTouch(TouchEvent& event)
{
    if (event.type != EventCode::Press || !(event.buttons & 1))
        return;
    event.hookPointer();
    pressedArrow = event.source;
    float typed = 0;
    // Text typed but not yet confirmed counts first: 7 typed over 3, then the up arrow with step
    // 1, gives 8. The range applies here even with keepsOutOfRange.
    if (parseInput(typed))
        value = std::clamp(typed, minValue, std::max(minValue, maxValue));
    // The first step is immediate and the first repeat waits 500 ms. A step that ends at a limit
    // starts no repeat.
    if (spin()) {
        spinInterval = 100;
        nextSpinTime = nowMs() + 500;
    }
}

void NumberField::draw()
{
    Container::draw();
    // Zero means that no repeat is running.
    if (nextSpinTime == 0)
        return;
    const uint32_t now = nowMs();
    if (now < nextSpinTime)
        return;
    // The repeat lasts while the same arrow stays pressed and spin can still move. Waits shrink
    // from 100 ms by 5 each time down to 20; each draw makes at most one step, however late it
    // comes.
    if (pressedArrow && engine().pressedWidget.get() == pressedArrow && spin()) {
        nextSpinTime = now + spinInterval;
        if (spinInterval >= 21)
            spinInterval -= 5;
    } else {
        nextSpinTime = 0;
    }
}

// ---- typed input and slider ----

void NumberField::onInputChanged(Event& event)
{
    auto* self = static_cast<NumberField*>(event.data);
    if (!self)
        return;
    if (event.type == EventCode::KeyDown) {
        const int key = static_cast<KeyboardEvent&>(event).key;
        if (key != keys::Return && key != keys::KeypadEnter)
            return;
    }
    self->validateTextField();
    // A value outside the range survives only without a list: with maxValue 10, a typed 15 becomes
    // 10, or stays 15 with keepsOutOfRange. With a list, the nearest entry is taken in either
    // case.
    if (!(self->keepsOutOfRange && self->items.empty()))
        self->value = self->validateValue(self->value);
    self->updateTextField();
    if (self->slider)
        self->slider->setValue(self->value);
    self->dispatchActionEvent();
}

void NumberField::onSliderAction(Event& event)
{
    auto* self = static_cast<NumberField*>(event.data);
    if (!self || !self->slider)
        return;
    self->value = self->validateValue(self->slider->getValue());
    self->updateTextField();
    self->dispatchActionEvent();
}

// ---- reading and copying ----

bool NumberField::readProperties(SuiReader& reader)
{
    Container::readProperties(reader);
    reader.readFloat(step, "step");
    reader.readFloat(value, "value");
    reader.readFloat(minValue, "minValue");
    reader.readFloat(maxValue, "maxValue");
    reader.readUint(decimalPlaces, "decimalPlaces");
    reader.readBool(keepsOutOfRange, "keepOutOfRange");
    reader.readBool(snap, "snap");
    std::vector<float> list;
    if (reader.readVectorFloat(list, "items") && !list.empty()) {
        items = list;
        // A list overrides the limits read above. discreteSpin compares value with them to tell
        // that it stands on the last entry in its direction.
        minValue = *std::min_element(items.begin(), items.end());
        maxValue = *std::max_element(items.begin(), items.end());
    }
    return true;
}

void NumberField::_copyTo(Widget* target) const
{
    auto* t = dynamic_cast<NumberField*>(target);
    if (!t || t == this)
        return;
    Container::_copyTo(t);
    t->items = items;
    t->value = value;
    t->lastValue = lastValue;
    t->minValue = minValue;
    t->maxValue = maxValue;
    t->step = step;
    t->decimalPlaces = decimalPlaces;
    t->snap = snap;
    t->keepsOutOfRange = keepsOutOfRange;
    t->nextSpinTime = nextSpinTime;
    t->spinInterval = spinInterval;
    t->input = input;
    t->arrowUp = arrowUp;
    t->arrowDown = arrowDown;
    t->pressedArrow = pressedArrow;
    t->slider = slider;
    t->unitLabel = unitLabel;
    t->shownLanguage = shownLanguage;
}

std::shared_ptr<Widget> NumberField::_clone() const
{
    // The parts found by this field are its own children: a clone finds those of its copies.
    auto c = std::make_shared<NumberField>(*this);
    // Clearing input also makes init run again on the clone, which is how it finds its own parts
    // and listens to them.
    c->input = nullptr;
    c->arrowUp = c->arrowDown = c->pressedArrow = c->unitLabel = nullptr;
    c->slider = nullptr;
    // A clone made while an arrow is held must not go on stepping by itself.
    c->nextSpinTime = 0;
    return c;
}

}  // namespace sui
