/*
 * Binds one copy of the custom-printer form to a printer record. find() must run first: it stores
 * plain pointers to the widgets, and the other methods work through these and skip the absent
 * ones. fill() and reset() write to the widgets, problem() checks the name and sizes, and record()
 * reads everything back. Sizes pass through sizeText() on the way in and sizeOf() on the way out,
 * both in the interface language. Tab presses in the fields come to onFieldKeyDown(), which hands
 * them to moveFocus().
 */
#include "panels/CustomPrinterForm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/NumberText.h"
#include "panels/ChildLookup.h"
#include "sui/Engine.h"
#include "sui/Keys.h"
#include "sui/Lang.h"
#include "sui/MultiStateButton.h"
#include "sui/SelectionList.h"
#include "sui/TextField.h"
#include "sui/TextLabel.h"

namespace {

// An absent button counts as off, and any state other than 0 as on, though setOn() writes only 0
// or 1.
bool isOn(sui::MultiStateButton* button)
{
    return button && button->getState() != 0;
}

void setOn(sui::MultiStateButton* button, bool on)
{
    if (button)
        button->setState(on ? 1u : 0u);
}

// Drawn in the window, with room, and taking the pointer: a field the user could click.
bool reachable(const sui::Widget* field)
{
    if (!field || !field->touchEnabled)
        return false;
    // The walk goes up to the root, because one hidden or zero-sized ancestor is enough to keep
    // the field out of sight. Only the field itself is asked for touchEnabled.
    for (const sui::Widget* w = field; w; w = w->parent)
        if (!w->isDrawn() || w->size.x <= 0 || w->size.y <= 0)
            return false;
    return true;
}

void setText(sui::TextLabel* field, const std::string& text)
{
    if (field)
        field->setText(text);
}

}  // namespace

// The pointers do not own the widgets, so the form must outlive their use. The key listeners are
// given this object's address, so it must neither move nor die while the fields can still send
// events. A missing side makes every part looked up under it null.
void CustomPrinterForm::find(const sui::Widget* form)
{
    leftSide = panels::at<sui::Container>(form, { "leftSide" });
    rightSide = panels::at<sui::Container>(form, { "rightSide" });
    printerNameTextInput = panels::at<sui::TextLabel>(leftSide, { "printerNameTextInput" });
    shapeSelect = panels::at<sui::SelectionList>(leftSide, { "shapeSelect" });
    squareButton = panels::at(shapeSelect, { "squareButton" });
    circleButton = panels::at(shapeSelect, { "circleButton" });
    heatBed = panels::at<sui::MultiStateButton>(leftSide, { "checkBoxes", "heatBed" });
    centerOrigin = panels::at<sui::MultiStateButton>(leftSide, { "checkBoxes", "centerOrigin" });
    widthTextInput = panels::at<sui::TextLabel>(leftSide, { "Width", "widthTextInput" });
    heightTextInput = panels::at<sui::TextLabel>(leftSide, { "Height", "heightTextInput" });
    depthTextInput = panels::at<sui::TextLabel>(leftSide, { "Depth", "depthTextInput" });
    addWipe = panels::at<sui::MultiStateButton>(leftSide, { "addonsBoxes", "addWipe" });
    // Both G-code fields have the same last name, so the path has to start at their differently
    // named outer boxes to tell them apart.
    startGcodeTextInput = panels::at<sui::TextLabel>(rightSide, { "startGcodeTextInput", "scrollContainer", "GcodeTextInput" });
    endGcodeTextInput = panels::at<sui::TextLabel>(rightSide, { "endGcodeTextInput", "scrollContainer", "GcodeTextInput" });
    // A Tab is never typed into the form: it goes to the next field, as in the print settings.
    for (sui::TextLabel* field : tabOrder())
        field->addListener(sui::EventCode::KeyDown, &CustomPrinterForm::onFieldKeyDown, this);
    // A G-code field grows with its lines inside its scrolling box: each edit lays the window out
    // again, so that no line is drawn past the field's border.
    for (sui::TextLabel* field : { startGcodeTextInput, endGcodeTextInput })
        if (field)
            field->addListener(sui::EventCode::TextChanged, &CustomPrinterForm::onGcodeEdited, nullptr);
}

void CustomPrinterForm::onGcodeEdited(sui::Event& event)
{
    sui::Engine::requestUpdate(event.source);
}

// Absent fields are left out, so callers may use each pointer without a null test. The order of
// this list is what moveFocus() follows.
std::vector<sui::TextLabel*> CustomPrinterForm::tabOrder() const
{
    std::vector<sui::TextLabel*> fields;
    for (sui::TextLabel* field : { printerNameTextInput, widthTextInput, heightTextInput, depthTextInput,
                                   startGcodeTextInput, endGcodeTextInput })
        if (field)
            fields.push_back(field);
    return fields;
}

bool CustomPrinterForm::moveFocus(const sui::Widget* from, bool backwards)
{
    const std::vector<sui::TextLabel*> fields = tabOrder();
    const auto at = std::find(fields.begin(), fields.end(), from);
    if (at == fields.end())
        return false;
    const size_t count = fields.size();
    size_t index = size_t(at - fields.begin());
    // Stops after count - 1 steps, so the search never comes back to the starting field; if no
    // other field is reachable, the focus stays and the result is false.
    for (size_t step = 1; step < count; ++step) {
        // Wraps at both ends: with six fields, forwards from 5 gives 6 % 6 = 0, and backwards from
        // 0 gives (0 + 6 - 1) % 6 = 5. Adding count first keeps the unsigned index from going
        // below zero.
        index = backwards ? (index + count - 1) % count : (index + 1) % count;
        if (reachable(fields[index])) {
            sui::engine().setKeyboardFocus(fields[index]->shared_from_this());
            if (auto* text = dynamic_cast<sui::TextField*>(fields[index]))
                text->selectAll();
            sui::Engine::requestUpdate();
            return true;
        }
    }
    return false;
}

void CustomPrinterForm::onFieldKeyDown(sui::Event& event)
{
    auto* self = static_cast<CustomPrinterForm*>(event.data);
    auto& key = static_cast<sui::KeyboardEvent&>(event);
    const uint16_t mods = key.modifiers & sui::keys::ModMask;
    // Tab with Ctrl, Alt or Gui returns before the cancel below, so such shortcuts are not taken
    // here.
    if (!self || key.key != sui::keys::Tab || (mods & sui::keys::ModCtrlAltGui) != 0)
        return;
    // Taken whether or not another field could take the focus: a Tab is never typed.
    key.cancel = true;
    // Ctrl, Alt and Gui are ruled out by now, so any modifier bit left in mods means going
    // backwards.
    self->moveFocus(event.source, mods != 0);
}

// An absent field reads as empty text, which problem() then reports as a bad name or size.
std::string CustomPrinterForm::textOf(const sui::TextLabel* field)
{
    return field ? field->getText() : std::string();
}

float CustomPrinterForm::sizeOf(const std::string& text, std::string_view languageCode)
{
    // The number is the sign, digits and marks at the start; a unit or words after it are left
    // out ("200 mm"). Its marks are judged whole: "1.234,5" or "0.790.4" is no size rather than
    // the part before its second mark.
    std::size_t start = text.find_first_not_of(" \t");
    // Blank text has to leave here, since substr() would throw on a start of npos.
    if (start == std::string::npos)
        return 0.0f;
    std::size_t end = start;
    if (text[end] == '-' || text[end] == '+')
        ++end;
    // For " 200 mm" start is 1 and end stops at 4, so "200" is parsed. For "abc" end stays at
    // start and the parser gets an empty string.
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' || text[end] == ','))
        ++end;
    float size = 0.0f;
    return numtext::parse(std::string_view(text).substr(start, end - start), languageCode, size) ? size : 0.0f;
}

float CustomPrinterForm::sizeOf(const std::string& text) { return sizeOf(text, sui::Engine::languageCode()); }

// Reports the first problem only, the name before the sizes: a blank name with a size of "abc"
// gives kInvalidName.
const char* CustomPrinterForm::problemOf(const std::string& name, std::initializer_list<std::string> sizes)
{
    if (name.find_first_not_of(" \t\r\n") == std::string::npos)
        return kInvalidName;
    // A bed needs a real, positive size on every axis: a negative, NaN or infinite size would
    // make a printer that nothing can be sliced or placed for.
    for (const std::string& text : sizes) {
        const float size = sizeOf(text);
        // Text that cannot be read comes back from sizeOf() as 0, so this one test refuses it
        // along with a typed zero or negative size.
        if (!std::isfinite(size) || size <= 0.0f)
            return kInvalidSize;
    }
    return nullptr;
}

const char* CustomPrinterForm::problem() const
{
    return problemOf(textOf(printerNameTextInput), { textOf(widthTextInput), textOf(heightTextInput), textOf(depthTextInput) });
}

// Decimals beyond the second are not kept, so a finer size does not survive fill() followed by
// record().
std::string CustomPrinterForm::sizeText(float size, std::string_view languageCode)
{
    return numtext::shortest(size, 2, languageCode);
}

std::string CustomPrinterForm::sizeText(float size) { return sizeText(size, sui::Engine::languageCode()); }

void CustomPrinterForm::selectShape(int shape)
{
    // Any value other than 1 becomes 0. The shape is stored even without a list, and record()
    // reads it from here, not from the list.
    bedShape = shape == 1 ? 1 : 0;
    if (shapeSelect)
        shapeSelect->selectItem(bedShape == 1 ? "circleButton" : "squareButton", false);
}

// The emptied form does not pass problem(): its name is blank and its sizes are 0.
void CustomPrinterForm::reset()
{
    setText(printerNameTextInput, std::string());
    selectShape(0);
    setOn(heatBed, false);
    setOn(centerOrigin, false);
    setOn(addWipe, false);
    for (sui::TextLabel* field : { widthTextInput, heightTextInput, depthTextInput })
        setText(field, "0");
    setText(startGcodeTextInput, std::string());
    setText(endGcodeTextInput, std::string());
}

// Sets every part that reset() sets, so nothing of a printer shown before remains and no reset()
// is needed first.
void CustomPrinterForm::fill(const PSAPrinter& printer)
{
    setText(printerNameTextInput, printer.myPrinterName);
    selectShape(printer.bedShape == 1 ? 1 : 0);
    setOn(heatBed, printer.bed);
    setOn(centerOrigin, printer.centerOrigin);
    setText(widthTextInput, sizeText(printer.bedX));
    // The Y size goes to the height field and the Z size to the depth field; record() collects the
    // fields in this same order.
    setText(heightTextInput, sizeText(printer.bedY));
    setText(depthTextInput, sizeText(printer.bedZ));
    setOn(addWipe, printer.wipe);
    setText(startGcodeTextInput, printer.myStartGcode);
    setText(endGcodeTextInput, printer.myEndGcode);
}

// Checks nothing itself: an unreadable size enters the record as 0, so problem() should have
// returned null beforehand.
PSAPrinter CustomPrinterForm::record() const
{
    const std::vector<float> size = { sizeOf(textOf(widthTextInput)), sizeOf(textOf(heightTextInput)), sizeOf(textOf(depthTextInput)) };
    return PSAPrinter(std::string(), textOf(printerNameTextInput), isOn(centerOrigin), size, isOn(heatBed), bedShape,
                      textOf(startGcodeTextInput), textOf(endGcodeTextInput), isOn(addWipe));
}
