// The sculpt tool's controls of the dynamic tool bar: brush size, strength and symmetry.
#include "panels/DynamicToolbar.h"
#include "scene/SRscene.h"
#include "sui/MultiStateButton.h"
#include "sui/NumberField.h"

namespace {

// The field's size in scene units: a third of its value.
constexpr float kRadiusPerSize = 0.3f;

// The stored strength: the field's value spread over the brush's area, so a larger brush moves
// each vertex less.
float strengthFor(float value, float radius)
{
    return value / (radius * radius * 30.0f);
}

}  // namespace

void DynamicToolbar::onSculptSize(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    SRscene* s = self ? self->scene() : nullptr;
    if (!s || !self->brushSizeField)
        return;
    // A brush without extent is refused, and the strength is then left as it was.
    if (!s->setBrushRadius(self->brushSizeField->getValue() * kRadiusPerSize))
        return;
    if (self->brushStrengthField)
        s->brushStrength = strengthFor(self->brushStrengthField->getValue(), s->brushRadius);
}

void DynamicToolbar::onSculptStrength(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    SRscene* s = self ? self->scene() : nullptr;
    if (!s || !self->brushStrengthField || !(s->brushRadius > 0.0f))
        return;
    s->brushStrength = strengthFor(self->brushStrengthField->getValue(), s->brushRadius);
}

void DynamicToolbar::onSculptSymmetry(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    SRscene* s = self ? self->scene() : nullptr;
    if (s && self->symmetryButton)
        s->brushMirrored = self->symmetryButton->getState() != 0;
}

void DynamicToolbar::onSymmetryLabelClick(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    if (!self || !self->symmetryButton)
        return;
    self->symmetryButton->setState(self->symmetryButton->getState() != 0 ? 0u : 1u);
    sui::Event action(sui::EventCode::Action);
    action.source = self->symmetryButton;
    self->symmetryButton->dispatch(action, sui::Event::AtTarget);
}

sui::NumberField* DynamicToolbar::brushField(const std::string& name) const
{
    return name == "brushSizeSlider" ? brushSizeField : name == "brushStrengthSlider" ? brushStrengthField : nullptr;
}

float DynamicToolbar::sliderValue(const std::string& name)
{
    sui::NumberField* field = brushField(name);
    return field ? field->getValue() : 0.0f;
}

void DynamicToolbar::setSliderValue(const std::string& name, float value)
{
    if (sui::NumberField* field = brushField(name))
        field->setValue(value);
}
