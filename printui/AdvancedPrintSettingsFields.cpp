// The binding of the print-settings window's fields to the settings tree of the shown profile:
// a fixed table of field, setting path and conversion, read into the fields and written back.

#include <SDL_log.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "core/NumberText.h"
#include "printui/AdvancedPrintSettings.h"
#include "sui/Keys.h"
#include "sui/Container.h"
#include "sui/MultiStateButton.h"
#include "sui/NumberField.h"
#include "sui/PagesContainer.h"
#include "sui/SelectionList.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"
#include "sui/Engine.h"
#include "sui/Lang.h"

namespace {

// How a number row turns a setting into a field value and back.
enum class Conversion {
    // The number passes through both ways as it is, apart from its trip through single precision.
    Plain,        // x / v
    // A stored distance of 4 shows as 80 / 4 = 20, and a field value of 20 is stored as 4 again.
    // Zero stands for itself, as it has no quotient.
    LineDistance, // 80 / x, 0 for 0, both ways
    // A stored 0.1 shows as 0.1 / 0.4 * 100 = 25, and 25 goes back as 25 / 100 * 0.4 = 0.1.
    Overlap,      // x / 0.4 * 100; v / 100 * 0.4
    // A field value of 5.7 is stored as 5. The flooring happens in writeFieldsInto, not in
    // stored(), because the setting has to stay a JSON integer.
    FloorInt,     // shown as x, stored as floor(v), an integer
    // A stored 3 shows as 2, and 2 is stored as 3.
    LayerNumber,  // x - 1; v + 1
};

// Ties one number field to one setting. A pointer to member is held instead of a widget, so a
// single static table serves whichever window resolves it with this->*row.field; the result is
// null when findFields did not find the widget.
struct NumberRow {
    sui::NumberField* AdvancedPrintSettings::*field;
    // The keys from the outer group down to the setting. They point to string literals, so they
    // stay valid for the life of the program; the last one also names the row in the log.
    std::vector<const char*> path;
    Conversion conversion;
};

// Ties an on/off button to a boolean setting. It needs no conversion: state 0 is false, and
// another state is written as true.
struct SwitchRow {
    sui::MultiStateButton* AdvancedPrintSettings::*field;
    std::vector<const char*> path;
};

using S = AdvancedPrintSettings;

// Number rows, in the table's order; the switches and lists are handled beside them.
const std::vector<NumberRow>& numberRows()
{
    // Built on the first call and shared from then on. One row makes its field take part in
    // reading, writing, range checks, tab order and edit detection, so a new number setting needs
    // a row here and a lookup in findFields.
    static const std::vector<NumberRow> rows = {
        { &S::layerTemperature, { "material", "material_print_temperature" }, Conversion::Plain },
        { &S::layerHeight, { "resolution", "layer_height" }, Conversion::Plain },
        { &S::firstLayerHeight, { "resolution", "layer_height_0" }, Conversion::Plain },
        { &S::firstLayerTemperature, { "material", "material_print_temperature_layer_0" }, Conversion::Plain },
        { &S::perimeterShells, { "shell", "wall_thickness", "wall_line_count" }, Conversion::Plain },
        { &S::topLayerShells, { "shell", "top_bottom_thickness", "top_thickness", "top_layers" }, Conversion::Plain },
        { &S::bottomLayerShells, { "shell", "top_bottom_thickness", "bottom_thickness", "bottom_layers" }, Conversion::Plain },
        { &S::infillDensity, { "infill", "infill_sparse_density", "infill_line_distance" }, Conversion::LineDistance },
        { &S::infillOverlap, { "infill", "infill_overlap", "infill_overlap_mm" }, Conversion::Overlap },
        { &S::overHangAngle, { "support", "support_angle" }, Conversion::Plain },
        { &S::supportInfill, { "support", "support_infill_rate", "support_line_distance" }, Conversion::LineDistance },
        { &S::supportGap, { "support", "support_z_distance", "support_top_distance" }, Conversion::Plain },
        { &S::supportMinDistance, { "support", "support_xy_distance" }, Conversion::Plain },
        { &S::skirtWidth, { "platform_adhesion", "skirt_line_count" }, Conversion::Plain },
        { &S::skirtDist, { "platform_adhesion", "skirt_gap" }, Conversion::Plain },
        { &S::brimWidth, { "platform_adhesion", "brim_width", "brim_line_count" }, Conversion::FloorInt },
        { &S::raftThickness, { "platform_adhesion", "raft_surface_layers" }, Conversion::Plain },
        { &S::margin, { "platform_adhesion", "raft_margin" }, Conversion::Plain },
        { &S::raftDist, { "platform_adhesion", "raft_airgap" }, Conversion::Plain },
        { &S::topLayersSpeed, { "speed", "speed_print", "speed_topbottom" }, Conversion::Plain },
        { &S::bottomLayersSpeed, { "speed", "speed_layer_0", "speed_print_layer_0" }, Conversion::Plain },
        { &S::shellPerimetersSpeed, { "speed", "speed_print", "speed_wall", "speed_wall_0" }, Conversion::Plain },
        { &S::infillSpeed, { "speed", "speed_print", "speed_infill" }, Conversion::Plain },
        { &S::supportsSpeed, { "speed", "speed_print", "speed_support" }, Conversion::Plain },
        { &S::travelSpeed, { "speed", "speed_travel" }, Conversion::Plain },
        { &S::extrusionWidth, { "resolution", "line_width", "wall_line_width", "wall_line_width_0" }, Conversion::Plain },
        { &S::firstLayerWidthMult, { "resolution", "line_width", "initial_layer_line_width_factor" }, Conversion::Plain },
        { &S::lastLayerWidth, { "resolution", "line_width", "skin_line_width" }, Conversion::Plain },
        { &S::infillextrusionWidth, { "resolution", "line_width", "infill_line_width" }, Conversion::Plain },
        { &S::minLayerTime, { "cooling", "cool_min_layer_time" }, Conversion::Plain },
        { &S::minPrintSpeed, { "cooling", "cool_min_speed" }, Conversion::Plain },
        { &S::minFanSpeed, { "cooling", "cool_fan_speed_0" }, Conversion::Plain },
        { &S::maxFanSpeed, { "cooling", "cool_fan_speed" }, Conversion::Plain },
        { &S::layerBeforeFan, { "cooling", "cool_fan_full_at_height", "cool_fan_full_layer" }, Conversion::LayerNumber },
        { &S::retraction, { "material", "retraction_amount" }, Conversion::Plain },
        { &S::retractionSpeed, { "material", "retraction_speed", "retraction_retract_speed" }, Conversion::Plain },
        { &S::zhop, { "travel", "retraction_hop" }, Conversion::Plain },
        { &S::bedTemp, { "material", "material_bed_temperature_layer_0" }, Conversion::Plain },
        { &S::feedRate, { "material", "material_flow" }, Conversion::Plain },
    };
    return rows;
}

const std::vector<SwitchRow>& switchRows()
{
    // The same kind of shared table for the buttons. A row here covers reading, writing, the edit
    // listener and the snapshot.
    static const std::vector<SwitchRow> rows = {
        { &S::coolingCheckBox, { "cooling", "cool_lift_head" } },
        { &S::enableFan, { "cooling", "cool_fan_enabled" } },
    };
    return rows;
}

// Profile value and list item of each infill pattern the window offers.
const char* const kInfillPatterns[][2] = {
    { "grid", "grid" },     { "lines", "lines" }, { "trihexagon", "tHex" },
    { "concentric", "ctric" }, { "cubicsubdiv", "cSub" }, { "gyroid", "gyriod" },
};

// Gives a pointer into the profile's own document, so a change through it changes the profile in
// place. Callers take null as a setting the profile lacks: readers fall back to a default and
// setters do nothing.
rapidjson::Value* settingAt(AdvancedPrintProfile& profile, const std::vector<const char*>& path)
{
    return profile.findSetting(std::span<const char* const>(path.data(), path.size()));
}

// Any JSON number as single precision; anything else reads as 0.
float numberOf(const rapidjson::Value* value)
{
    // Integers and fractions both pass IsNumber, and GetDouble reads either. A number kept as a
    // JSON string, such as "0.2", is not a number here and gives 0.
    return value && value->IsNumber() ? static_cast<float>(value->GetDouble()) : 0.0f;
}

// A missing setting and one that is not a string both read as empty text, which the callers then
// treat as a value they do not know.
std::string stringOf(const rapidjson::Value* value)
{
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

// From the profile's value to the field's. Apart from FloorInt, stored() is the inverse, so a
// change to one of the two needs the matching change in the other, or a save would alter settings
// nobody touched.
float shown(Conversion conversion, float x)
{
    switch (conversion) {
    case Conversion::LineDistance:
        // Without the check for 0 the field would receive infinity.
        return x == 0.0f ? 0.0f : 80.0f / x;
    case Conversion::Overlap:
        return static_cast<float>(static_cast<double>(x) / 0.4) * 100.0f;
    case Conversion::LayerNumber:
        return x - 1.0f;
    case Conversion::Plain:
    case Conversion::FloorInt:
        break;
    }
    return x;
}

// From the field's value to the profile's. FloorInt passes unchanged here, because writeFieldsInto
// handles those rows before it would call this.
float stored(Conversion conversion, float v)
{
    switch (conversion) {
    case Conversion::LineDistance:
        return v == 0.0f ? 0.0f : 80.0f / v;
    case Conversion::Overlap:
        return static_cast<float>(static_cast<double>(v / 100.0f) * 0.4);
    case Conversion::LayerNumber:
        return v + 1.0f;
    case Conversion::Plain:
    case Conversion::FloorInt:
        break;
    }
    return v;
}

// Replaces a setting's value; a setting the profile lacks is left out, never added.
void setNumber(AdvancedPrintProfile& profile, const std::vector<const char*>& path, float v)
{
    // The setting becomes a JSON double whatever number type it had. Widening from single
    // precision shows in the digits: a field value of 0.2 is stored as about 0.200000003. Rows
    // that must stay integers therefore go through SetInt in writeFieldsInto.
    if (rapidjson::Value* value = settingAt(profile, path))
        value->SetDouble(static_cast<double>(v));
}

void setBool(AdvancedPrintProfile& profile, const std::vector<const char*>& path, bool on)
{
    if (rapidjson::Value* value = settingAt(profile, path))
        value->SetBool(on);
}

void setString(AdvancedPrintProfile& profile, const std::vector<const char*>& path, const char* text)
{
    // Passing the allocator makes the document copy the text, so the caller's string may be gone
    // afterwards. The adhesion kind in writeFieldsInto depends on this, as it comes from a local
    // string.
    if (rapidjson::Value* value = settingAt(profile, path))
        value->SetString(text, profile.document.GetAllocator());
}

}  // namespace

// Looks up the widgets by name, binds their listeners and builds the tab order. It has to run
// before a profile is read into the fields. The pointers kept are plain ones that own nothing, so
// the widget tree must outlive their use.
void AdvancedPrintSettings::findFields(sui::Container* pages)
{
    // A widget that is missing, or of another type than the one asked for, gives null through the
    // dynamic_cast. The code that uses these members tests them before use.
    auto number = [pages](std::initializer_list<const char*> path) {
        return dynamic_cast<sui::NumberField*>(widgetAt(pages, path).get());
    };
    auto list = [pages](std::initializer_list<const char*> path) {
        return dynamic_cast<sui::SelectionList*>(widgetAt(pages, path).get());
    };
    auto toggle = [pages](std::initializer_list<const char*> path) {
        return dynamic_cast<sui::MultiStateButton*>(widgetAt(pages, path).get());
    };
    // The names must match the UI file's. A number field that is not found stays null, and its
    // setting is then neither shown nor written back, so a save keeps the profile's value.
    layerTemperature = number({ "layersAndInfill", "temps", "tempSub", "layerTemperature" });
    layerHeight = number({ "layersAndInfill", "layers", "layersSub", "layerHeight" });
    firstLayerHeight = number({ "layersAndInfill", "layers", "layersSub", "firstLayerHeight" });
    firstLayerTemperature = number({ "layersAndInfill", "temps", "tempSub", "firstLayerTemperature" });
    perimeterShells = number({ "layersAndInfill", "shells", "shellsSub", "perimeterShells" });
    topLayerShells = number({ "layersAndInfill", "shells", "shellsSub", "topLayerShells" });
    bottomLayerShells = number({ "layersAndInfill", "shells", "shellsSub", "bottomLayerShells" });
    infillDensity = number({ "layersAndInfill", "infill", "infillSub", "infillDensity" });
    infillOverlap = number({ "layersAndInfill", "infill", "infillSub", "infillOverlap" });
    infillStyleList = list({ "layersAndInfill", "infillStyle", "infillStyleSub", "infillStyleselector", "infillStyleList" });
    supportSelector = list({ "supportMaterialandAdhesion", "supportMaterialSelector", "supportSelector" });
    overHangAngle = number({ "supportMaterialandAdhesion", "supportMaterial", "supportSub", "overHangAngle" });
    supportInfill = number({ "supportMaterialandAdhesion", "supportMaterial", "supportSub", "supportInfill" });
    supportGap = number({ "supportMaterialandAdhesion", "supportMaterial", "supportSub", "supportGap" });
    supportMinDistance = number({ "supportMaterialandAdhesion", "supportMaterial", "supportSub", "supportMinDistance" });
    adhestionSelector = list({ "supportMaterialandAdhesion", "AdhesionMaterialSelector", "adhestionSelector" });
    // The three groups have to be found before the six fields that follow, since those are looked
    // up starting from their group rather than from the pages.
    skirtGroup = dynamic_cast<sui::Container*>(widgetAt(pages, { "supportMaterialandAdhesion", "Adhesion", "Skirt" }).get());
    brimGroup = dynamic_cast<sui::Container*>(widgetAt(pages, { "supportMaterialandAdhesion", "Adhesion", "Brim" }).get());
    raftGroup = dynamic_cast<sui::Container*>(widgetAt(pages, { "supportMaterialandAdhesion", "Adhesion", "Raft" }).get());
    skirtWidth = dynamic_cast<sui::NumberField*>(widgetAt(skirtGroup, { "skirtWidth" }).get());
    skirtDist = dynamic_cast<sui::NumberField*>(widgetAt(skirtGroup, { "skirtDist" }).get());
    brimWidth = dynamic_cast<sui::NumberField*>(widgetAt(brimGroup, { "brimWidth" }).get());
    raftThickness = dynamic_cast<sui::NumberField*>(widgetAt(raftGroup, { "raftThickness" }).get());
    margin = dynamic_cast<sui::NumberField*>(widgetAt(raftGroup, { "margin" }).get());
    raftDist = dynamic_cast<sui::NumberField*>(widgetAt(raftGroup, { "raftDist" }).get());
    topLayersSpeed = number({ "speedAndExtrusion", "speed", "speedSub", "topLayers" });
    bottomLayersSpeed = number({ "speedAndExtrusion", "speed", "speedSub", "bottomLayers" });
    shellPerimetersSpeed = number({ "speedAndExtrusion", "speed", "speedSub", "shellPerimeters" });
    infillSpeed = number({ "speedAndExtrusion", "speed", "speedSub", "infill" });
    supportsSpeed = number({ "speedAndExtrusion", "speed", "speedSub", "supports" });
    travelSpeed = number({ "speedAndExtrusion", "speed", "speedSub", "travel" });
    extrusionWidth = number({ "speedAndExtrusion", "extrusionWidth", "extrusionWidthSub", "extrusionWidth" });
    firstLayerWidthMult = number({ "speedAndExtrusion", "extrusionWidth", "extrusionWidthSub", "firstLayerWidthMult" });
    lastLayerWidth = number({ "speedAndExtrusion", "extrusionWidth", "extrusionWidthSub", "lastLayerWidth" });
    infillextrusionWidth = number({ "speedAndExtrusion", "extrusionWidth", "extrusionWidthSub", "infillextrusionWidth" });
    coolingCheckBox = toggle({ "speedAndExtrusion", "cooling", "coolingSub", "coolingCheckBox" });
    minLayerTime = number({ "speedAndExtrusion", "cooling", "coolingSub", "minLayerTime" });
    minPrintSpeed = number({ "speedAndExtrusion", "cooling", "coolingSub", "minPrintSpeed" });
    enableFan = toggle({ "fpOpt", "fpOptSub", "fan", "fanSub", "enableFan" });
    minFanSpeed = number({ "fpOpt", "fpOptSub", "fan", "fanSub", "minFanSpeed" });
    maxFanSpeed = number({ "fpOpt", "fpOptSub", "fan", "fanSub", "maxFanSpeed" });
    layerBeforeFan = number({ "fpOpt", "fpOptSub", "fan", "fanSub", "layerBeforeFan" });
    retraction = number({ "fpOpt", "fpOptSub", "retraction", "retractionSub", "retraction" });
    retractionSpeed = number({ "fpOpt", "fpOptSub", "retraction", "retractionSub", "retractionSpeed" });
    zhop = number({ "fpOpt", "fpOptSub", "zhop", "zhopSub", "zhop" });
    bedTemp = number({ "fpOpt", "fpOptSub", "bed", "bedTempSub", "bedTemp" });
    // This list and filamentDim belong to no table row. Reading a profile sets both to a fixed
    // item, and neither the snapshot nor a save looks at them.
    activeHeadList = list({ "fpOpt", "fpOptSub", "activeHead", "activeHeadSub", "activeHeadList" });
    filamentDim = list({ "fpOpt", "fpOptSub", "filament", "filamentSub", "filamentDimSub", "filamentDim" });
    feedRate = number({ "fpOpt", "fpOptSub", "flow", "flowSub", "feedRate" });
    // Runs after the lookups above, because it resolves the members they have just set.
    for (const NumberRow& row : numberRows()) {
        sui::NumberField* field = this->*row.field;
        if (!field) {
            SDL_Log("AdvancedPrintSettings: a field for %s is missing from the UI file", row.path.back());
            // One missing field costs only its own binding; the remaining rows are still set up.
            continue;
        }
        // A value out of bounds is kept as typed, and the field says what it allows.
        field->keepsOutOfRange = true;
        // The field's Action refreshes both the range note and the save button. The text listener
        // below refreshes the save button alone, so the note does not change with each typed
        // character.
        listen(field, sui::EventCode::Action, &AdvancedPrintSettings::onNumberFieldAction, this);
        field->init();
        if (field->input) {
            listen(field->input, sui::EventCode::KeyDown, &AdvancedPrintSettings::onFieldKeyDown, this);
            listen(field->input, sui::EventCode::TextChanged, &AdvancedPrintSettings::onFieldEdited, this);
        }
    }
    // Switches and the pattern list have no bounds, so a change needs nothing more than a fresh
    // look at the save button.
    for (const SwitchRow& row : switchRows())
        listen(this->*row.field, sui::EventCode::Action, &AdvancedPrintSettings::onFieldEdited, this);
    listen(infillStyleList, sui::EventCode::Action, &AdvancedPrintSettings::onFieldEdited, this);
    // Tab goes through the fields as the pages show them: across a row, then down.
    tabOrder.clear();
    // A depth-first walk with its own stack instead of recursion. It starts at the pages' root and
    // takes the widget pushed last first.
    std::vector<sui::Widget*> pending { pages };
    while (!pending.empty()) {
        sui::Widget* w = pending.back();
        pending.pop_back();
        // Tested before the container case, and followed by continue, so the walk does not go into
        // a number field's own parts.
        if (auto* field = dynamic_cast<sui::NumberField*>(w)) {
            // A number field that no table row refers to is left out of the tab order, since a
            // save would not read it either.
            for (const NumberRow& row : numberRows())
                if (this->*row.field == field)
                    tabOrder.push_back(field);
            continue;
        }
        // Children go on the stack in reverse so that they come off in display order: A, B, C are
        // pushed as C, B, A, and A is visited first with its whole subtree before B.
        if (auto* c = dynamic_cast<sui::Container*>(w))
            for (auto it = c->children.rbegin(); it != c->children.rend(); ++it)
                if (*it)
                    pending.push_back(it->get());
    }
}

// Gives the keyboard to the field's text input, not to the field itself, and selects the old text
// so that typing replaces it.
void AdvancedPrintSettings::focusField(sui::NumberField* field)
{
    if (!field || !field->input)
        return;
    // The input must already be owned by a shared_ptr, as shared_from_this throws otherwise.
    sui::engine().setKeyboardFocus(field->input->shared_from_this());
    field->input->selectAll();
}

namespace {

// Drawn in the window, with room, and taking the pointer: a field the user could click.
bool reachableField(const sui::NumberField* field)
{
    // The touch flags are tested on the field and its input alone; the ancestors are judged by
    // drawing and size below.
    if (!field || !field->touchEnabled || !field->input || !field->input->touchEnabled)
        return false;
    // The walk goes up to the root because a field can look fine by itself while its page is
    // hidden or its group has no room. One such ancestor is enough to rule it out.
    for (const sui::Widget* w = field; w; w = w->parent)
        if (!w->isDrawn() || w->size.x <= 0 || w->size.y <= 0)
            return false;
    return true;
}

}  // namespace

// Moves the focus to the next reachable field, wrapping round at either end, and says whether it
// found one. When it returns false the focus has not been moved.
bool AdvancedPrintSettings::moveFieldFocus(const sui::Widget* from, bool backwards)
{
    // The event may come from the field or from the text input inside it, so both count as the
    // starting place.
    const auto at = std::find_if(tabOrder.begin(), tabOrder.end(), [from](const sui::NumberField* f) {
        return f == from || (f && f->input == from);
    });
    if (at == tabOrder.end())
        return false;
    const size_t count = tabOrder.size();
    size_t index = size_t(at - tabOrder.begin());
    // Starting at 1 and stopping before count tries the other fields once and never comes back to
    // the starting one. With a single field the loop does not run.
    for (size_t step = 1; step < count; ++step) {
        // The count is added before 1 is taken off because the index is unsigned. With 5 fields,
        // going back from 0 gives (0 + 5 - 1) % 5 = 4, and going forward from 4 gives 5 % 5 = 0.
        index = backwards ? (index + count - 1) % count : (index + 1) % count;
        if (reachableField(tabOrder[index])) {
            focusField(tabOrder[index]);
            sui::Engine::requestUpdate();
            return true;
        }
    }
    return false;
}

// Turns Tab into a move between fields. Other keys, and Tab together with Ctrl, Alt or Gui, are
// left uncancelled for whoever handles them next.
void AdvancedPrintSettings::onFieldKeyDown(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    // The cast is unchecked, so this handler may be bound only to events that really are
    // KeyboardEvents; findFields binds it to KeyDown.
    auto& key = static_cast<sui::KeyboardEvent&>(event);
    // Bits outside the mask are dropped first, as they would otherwise turn the direction round
    // below.
    const uint16_t mods = key.modifiers & sui::keys::ModMask;
    if (!self || key.key != sui::keys::Tab || (mods & sui::keys::ModCtrlAltGui) != 0)
        return;
    // Taken whether or not another field could take the focus: a Tab is never typed.
    key.cancel = true;
    // Ctrl, Alt and Gui have been ruled out by now, so a modifier still set in the mask means
    // going backwards.
    self->moveFieldFocus(event.source, mods != 0);
}

// Works out afresh whether saving is offered. It has to be called after whatever can change the
// answer: an edit, a write or another profile being shown.
void AdvancedPrintSettings::showSaveState()
{
    if (!saveButton)
        return;
    // Fields absent from the UI do not count against the range. Unlike fieldsInRange, this check
    // leaves the notes beside the fields alone.
    bool inRange = true;
    for (const NumberRow& row : numberRows())
        if (const sui::NumberField* field = this->*row.field)
            inRange = inRange && !field->outOfRange();
    // Being editable and in range is required in any case. After that an edit is enough, and so is
    // an earlier write that failed: the fields then match the profile, yet its file does not, and
    // the user must be able to try again.
    const bool offered = profileEditable && inRange
        && (shownFieldsEdited() || unwrittenProfiles.count(selectedProfileName) != 0);
    // The button is touched only when the answer changes, so typing does not bring an engine
    // update with each character.
    if (saveButton->touchEnabled != offered) {
        saveButton->enable(offered);
        sui::engine().update();
    }
}

// A wider test than hasUnsavedEdits: it also sees text that has been typed but not yet taken over
// as the field's value.
bool AdvancedPrintSettings::shownFieldsEdited()
{
    if (hasUnsavedEdits())
        return true;
    // The text is compared with the value written in the field's own decimals and language. If the
    // value is still 0.2 while the text already says 0.25, the field counts as edited.
    for (const NumberRow& row : numberRows()) {
        const sui::NumberField* field = this->*row.field;
        if (field && field->input
            && field->input->getText()
                != numtext::fixed(field->getValue(), static_cast<int>(field->decimalPlaces), field->shownLanguage))
            return true;
    }
    return false;
}

// Records whether a profile's last write reached its file. It must be called after the store has
// tried to write, since it compares the profile's text with the text last saved.
void AdvancedPrintSettings::noteWriteOf(const std::string& name)
{
    // The store writes a profile only when its text differs from what its file holds, and keeps
    // the text written: a profile still differing was not written.
    AdvancedPrintProfile* profile = profileManager.getAdvancedProfile(name);
    // A profile that is gone, or is not a user's, is taken out of the set along with those that
    // were written.
    if (profile && profile->isUser && profile->toString() != profile->savedText)
        unwrittenProfiles.insert(name);
    else
        unwrittenProfiles.erase(name);
}

void AdvancedPrintSettings::onFieldEdited(sui::Event& event)
{
    if (auto* self = static_cast<AdvancedPrintSettings*>(event.data))
        self->showSaveState();
}

// Takes the user to the first bad value in tab order: its page is opened, its range shown and its
// text selected. Returns false, with nothing changed, when no field in the order is out of range.
bool AdvancedPrintSettings::showFirstFieldOutOfRange()
{
    for (sui::NumberField* field : tabOrder) {
        if (!field || !field->outOfRange())
            continue;
        // Its page, by the tab of that name.
        const sui::Widget* page = field;
        // Climbs until the widget is a direct child of the tabs container, which is the page. If
        // the field does not lie inside it, page ends as null and the page switch is skipped.
        while (page && page->parent != tabsContainer)
            page = page->parent;
        // With no tabs container the climb can stop at the root, which is not a page, so the
        // container is tested here as well.
        if (page && tabsContainer) {
            // One name selects both the tab and the page, so a page and its item in the tab list
            // must be named alike.
            if (tabsList)
                tabsList->selectItem(page->name.c_str(), false);
            tabsContainer->changeCurrentPage(page->name.c_str());
        }
        showAllowedRange(field);
        invalidate();
        focusField(field);
        sui::Engine::requestUpdate(this);
        return true;
    }
    return false;
}

// Switches the unit label between two states: the unit in its own colour, or the allowed range in
// the error colour. It can be called repeatedly in either state.
void AdvancedPrintSettings::showAllowedRange(sui::NumberField* field)
{
    auto* unit = field ? dynamic_cast<sui::TextLabel*>(field->unitLabel) : nullptr;
    if (!unit)
        return;
    // The text key still names the unit while the label shows a range, which is how the unit's
    // text can be found again.
    const std::string key = unit->getTextKey();
    const std::string unitText = key.empty() ? std::string() : sui::Engine::translated(key.c_str());
    // An entry exists only while the range is shown. It holds the label's own colour and the error
    // colour last given to it.
    auto colour = unitColours.find(unit);
    // Restyled by a theme chosen since the note was shown: the label's colour now is its own.
    if (colour != unitColours.end() && !(unit->getColor() == colour->second.given))
        colour->second.own = unit->getColor();
    if (!field->outOfRange()) {
        // The text is compared first so that a field that was fine already does not ask for a new
        // layout.
        if (unit->getText() != unitText) {
            unit->setText(unitText);
            // The label is as wide as its text: the window is laid out again.
            sui::Engine::requestUpdate();
        }
        // The entry goes together with the note; a later error then records the label's colour of
        // that time afresh.
        if (colour != unitColours.end()) {
            unit->setColor(colour->second.own);
            unitColours.erase(colour);
        }
        return;
    }
    auto bound = [field](float value) {
        char text[32];
        // Bounds get as many decimals as the field: 0.1 with two decimals reads 0.10. The size
        // limit cuts a longer text at 31 characters instead of running past the buffer.
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(field->decimalPlaces), static_cast<double>(value));
        return std::string(text);
    };
    // The allowed range in the unit's place (in the unit's terms), short enough for the room the
    // unit leaves beside the field.
    const Lang* lang = sui::Engine::language();
    // Without a language the two bounds are joined by a dash, as in 0.10–2.00.
    const std::string allowed = lang ? lang->format("aps_allowedRange", bound(field->minValue), bound(field->maxValue))
                                     : bound(field->minValue) + "\u2013" + bound(field->maxValue);
    // The label keeps the unit's key: a new language shows the unit again until the next edit.
    unit->setText(allowed);
    // The unit's own colour comes back once the value is mended.
    const CIwColour error = errorColour();
    // Must come before setColor, while the label may still have its own colour. On a repeated call
    // for a value still out of range, emplace keeps the existing entry, so the error colour is not
    // taken for the label's own; only the given colour is brought up to date.
    unitColours.emplace(unit, UnitColours { unit->getColor(), error }).first->second.given = error;
    unit->setColor(error);
    sui::Engine::requestUpdate();
}

CIwColour AdvancedPrintSettings::errorColour() const
{
    // The swatch is read on each call, so a change of its colour is picked up the next time a note
    // is shown.
    return errorSwatch ? errorSwatch->getColor() : CIwColour { 0xC6, 0x28, 0x28, 0xFF };
}

// More than a test: it also brings the note beside every bound field up to date, so it can be used
// both before a save and after a profile is read.
bool AdvancedPrintSettings::fieldsInRange()
{
    bool inRange = true;
    for (const NumberRow& row : numberRows())
        if (sui::NumberField* field = this->*row.field) {
            // The note is refreshed before the result is combined, and the loop does not stop at
            // the first bad field. All bad fields therefore get their range shown together.
            showAllowedRange(field);
            inRange = inRange && !field->outOfRange();
        }
    invalidate();
    return inRange;
}

void AdvancedPrintSettings::onNumberFieldAction(sui::Event& event)
{
    auto* self = static_cast<AdvancedPrintSettings*>(event.data);
    if (!self)
        return;
    // A source that is not a number field becomes null, which showAllowedRange ignores.
    self->showAllowedRange(dynamic_cast<sui::NumberField*>(event.source));
    self->showSaveState();
}

// Fills the fields from the profile whose name is selected, then records what they show as the
// state without edits. Edits still in the fields are overwritten, so a caller that wants to keep
// them has to save first.
void AdvancedPrintSettings::readAndDisplaySettingsFromSelectedTemplate()
{
    if (selectedProfileName.empty())
        return;
    AdvancedPrintProfile* profile = profileManager.getAdvancedProfile(selectedProfileName);
    // A drop-down item with no profile behind it: the fields keep what they show.
    if (!profile)
        return;
    // The value is converted first and then set. A missing setting enters the conversion as 0.
    for (const NumberRow& row : numberRows())
        if (sui::NumberField* field = this->*row.field)
            field->setValue(shown(row.conversion, numberOf(settingAt(*profile, row.path))));
    for (const SwitchRow& row : switchRows()) {
        // Only a JSON true switches the button on; a missing setting, or the number 1, leaves it
        // off.
        const rapidjson::Value* value = settingAt(*profile, row.path);
        if (sui::MultiStateButton* button = this->*row.field)
            button->setState(value && value->IsTrue() ? 1 : 0);
    }

    // Infill pattern: a value the list does not offer leaves no item selected, so a save
    // keeps the profile's own value instead of the previous profile's.
    if (infillStyleList) {
        const std::string pattern = stringOf(settingAt(*profile, { "infill", "infill_pattern" }));
        const char* item = "";
        // The first column is the profile's value and the second the list's item, so "trihexagon"
        // selects "tHex". writeFieldsInto goes through the same pairs the other way.
        for (const auto& entry : kInfillPatterns)
            if (pattern == entry[0])
                item = entry[1];
        infillStyleList->selectItem(item, false);
    }

    // Supports: only the item; the support fields' enabled state follows the user's choice.
    if (supportSelector) {
        const std::string type = stringOf(settingAt(*profile, { "support", "support_type" }));
        const rapidjson::Value* enabled = settingAt(*profile, { "support", "support_enable" });
        // Enabled is judged before the type. Not enabled gives "noSupports" whatever the type
        // says; enabled with "everywhere" gives "supportsAll", and enabled with another type or
        // none gives "supportsBed".
        const char* item = !(enabled && enabled->IsTrue()) ? "noSupports" : type == "everywhere" ? "supportsAll" : "supportsBed";
        supportSelector->selectItem(item, false);
    }

    // Adhesion: the profile's kind, or the skirt group for a kind the list does not offer.
    const std::string adhesion = stringOf(settingAt(*profile, { "platform_adhesion", "adhesion_type" }));
    // The flag is cleared after this call, so choosing the group here cannot be left counting as
    // the user's pick, which a save would write.
    SelectAdhestion(adhesion == "brim" || adhesion == "raft" || adhesion == "skirt" ? adhesion : "skirt");
    adhesionPicked = false;

    // These two lists do not depend on the profile: the same item is selected whichever one is
    // shown.
    if (activeHeadList)
        activeHeadList->selectItem("A", false);
    if (filamentDim)
        filamentDim->selectItem("175", false);
    // A profile's own value out of a field's bounds is shown as it is, with the bounds beside it.
    fieldsInRange();
    // What the fields say untouched; any later difference is the user's edit.
    shownFieldsText = fieldsSnapshot();
    // Needs the new snapshot in place. Called earlier, it would compare these fields with the
    // previous profile's text and could offer a save with nothing edited.
    showSaveState();
    invalidate();
}

// The text serves only for comparison with an earlier one, so it has no field names. The order of
// the tables has to be the same in both, which the static tables ensure.
std::string AdvancedPrintSettings::fieldsSnapshot()
{
    // What every field shows, as a save would read it; the profile's other settings are no
    // edits, so a document changed in place (a printer's settings for a slice) is none either.
    std::string text;
    // std::to_string writes six decimals, so 0.2 becomes 0.200000 and a smaller difference does
    // not count. The separator keeps 1 and 23 from reading like 12 and 3.
    for (const NumberRow& row : numberRows())
        if (const sui::NumberField* field = this->*row.field)
            text += std::to_string(field->getValue()) + ';';
    for (const SwitchRow& row : switchRows())
        if (sui::MultiStateButton* button = this->*row.field)
            text += std::to_string(button->getState()) + ';';
    auto itemOf = [](const sui::SelectionList* list) {
        // A null name is turned into empty text, since a std::string must not be built from a null
        // pointer.
        const char* item = list ? list->getSelectItemName() : nullptr;
        return std::string(item ? item : "");
    };
    text += itemOf(infillStyleList) + ';' + itemOf(supportSelector) + ';';
    // The adhesion kind counts only once picked, as only then a save writes it.
    if (adhesionPicked)
        text += itemOf(adhestionSelector);
    // Once a kind has been picked its name is added where the first reading had none, so even
    // picking the kind already shown counts as an edit.
    return text;
}

bool AdvancedPrintSettings::hasUnsavedEdits()
{
    // Compared with the fields' own first reading, so values a field rounds are no edits.
    return !selectedProfileName.empty() && fieldsSnapshot() != shownFieldsText;
}

// True when the shown profile cannot take the edits itself, being built in or not a user's, and
// there are edits to lose. For a user's own profile it is false even with edits.
bool AdvancedPrintSettings::hasEditsOnlySaveAsKeeps()
{
    const AdvancedPrintProfile* profile = profileManager.getAdvancedProfile(selectedProfileName);
    if (!profile || (profile->isUser && !isBuiltInProfile(selectedProfileName)))
        return false;
    return hasUnsavedEdits();
}

// Changes the profile held in memory and does not ask the store to write it. A name the store does
// not know is ignored.
void AdvancedPrintSettings::updateAdvancedProfile(std::string profileName)
{
    if (AdvancedPrintProfile* profile = profileManager.getAdvancedProfile(profileName))
        writeFieldsInto(*profile);
}

// The counterpart of the reading above. It takes the profile as a parameter so that it can fill
// one in the store as well as a copy not yet added, as the name dialog does. It does not check
// ranges: callers do that first with fieldsInRange.
void AdvancedPrintSettings::writeFieldsInto(AdvancedPrintProfile& profile)
{
    auto value = [](sui::NumberField* field) { return field ? field->getValue() : 0.0f; };
    for (const NumberRow& row : numberRows()) {
        sui::NumberField* field = this->*row.field;
        if (!field)
            continue;
        const float v = field->getValue();
        if (row.conversion == Conversion::FloorInt) {
            // SetInt keeps the setting an integer. The floor goes downwards, so 5.9 becomes 5 and
            // a negative -0.5 would become -1.
            if (rapidjson::Value* setting = settingAt(profile, row.path))
                setting->SetInt(static_cast<int32_t>(std::floor(v)));
        } else {
            setNumber(profile, row.path, stored(row.conversion, v));
        }
    }
    // The settings that only follow other fields.
    if (bottomLayersSpeed)
        setNumber(profile, { "speed", "skirt_brim_speed" }, value(bottomLayersSpeed));
    // The mean of the two speeds: 40 for the perimeters and 60 for the infill give 50. With one
    // field missing the profile's value stays, as half of the other speed would be wrong.
    if (shellPerimetersSpeed && infillSpeed)
        setNumber(profile, { "speed", "speed_print", "speed_wall", "speed_wall_x" },
                  (value(shellPerimetersSpeed) + value(infillSpeed)) * 0.5f);
    // The hop's switch follows its height: 0 turns it off and 0.2 turns it on. The height itself
    // has been written by its table row.
    if (zhop)
        setBool(profile, { "travel", "retraction_hop_enabled" }, value(zhop) > 0.0f);
    for (const SwitchRow& row : switchRows())
        if (sui::MultiStateButton* button = this->*row.field)
            setBool(profile, row.path, button->getState() != 0);

    if (infillStyleList) {
        const std::string item = infillStyleList->getSelectItemName();
        // An empty selection matches no pair, so a pattern the list does not offer stays in the
        // profile as it was.
        for (const auto& entry : kInfillPatterns)
            if (item == entry[1])
                setString(profile, { "infill", "infill_pattern" }, entry[0]);
    }
    if (supportSelector) {
        const std::string item = supportSelector->getSelectItemName();
        if (item == "noSupports") {
            // The support type is left alone here, so the profile still holds its earlier type
            // while supports are off.
            setBool(profile, { "support", "support_enable" }, false);
        } else if (item == "supportsBed" || item == "supportsAll") {
            // Both settings are written, because reading judges the switch before the type: the
            // type alone would show as no supports if the switch were still false.
            setBool(profile, { "support", "support_enable" }, true);
            setString(profile, { "support", "support_type" }, item == "supportsAll" ? "everywhere" : "buildplate");
        }
    }
    // Only a kind the user picked: the shown skirt of a profile without one is not a choice.
    if (adhestionSelector && adhesionPicked) {
        // The list's item names are also the profile's values here, so no table is needed. The
        // check below keeps an empty or unknown item out of the profile.
        const std::string item = adhestionSelector->getSelectItemName();
        if (item == "skirt" || item == "brim" || item == "raft")
            setString(profile, { "platform_adhesion", "adhesion_type" }, item.c_str());
    }
}

float AdvancedPrintSettings::getValue(std::string text)
{
    // Empty text gives 0 because std::stof throws on it. It also throws on text that does not
    // start with a number and on one too large for a float, so callers must expect that; trailing
    // text is ignored, and "12mm" gives 12.
    return text.empty() ? 0.0f : std::stof(text);
}
