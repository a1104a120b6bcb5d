#include "panels/CustomPrinterForm.h"

#include <cmath>
#include <vector>

#include "core/NumberText.h"
#include "panels/ChildLookup.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/MultiStateButton.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"

namespace {

bool isOn(sui::MultiStateButton* button)
{
    return button && button->getState() != 0;
}

void setOn(sui::MultiStateButton* button, bool on)
{
    if (button)
        button->setState(on ? 1u : 0u);
}

void setText(sui::TextLabel* field, const std::string& text)
{
    if (field)
        field->setText(text);
}

}  // namespace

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
    startGcodeTextInput = panels::at<sui::TextLabel>(rightSide, { "startGcodeTextInput", "scrollContainer", "GcodeTextInput" });
    endGcodeTextInput = panels::at<sui::TextLabel>(rightSide, { "endGcodeTextInput", "scrollContainer", "GcodeTextInput" });
}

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
    if (start == std::string::npos)
        return 0.0f;
    std::size_t end = start;
    if (text[end] == '-' || text[end] == '+')
        ++end;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.' || text[end] == ','))
        ++end;
    float size = 0.0f;
    return numtext::parse(std::string_view(text).substr(start, end - start), languageCode, size) ? size : 0.0f;
}

float CustomPrinterForm::sizeOf(const std::string& text) { return sizeOf(text, sui::Engine::languageCode()); }

const char* CustomPrinterForm::problemOf(const std::string& name, std::initializer_list<std::string> sizes)
{
    if (name.find_first_not_of(" \t\r\n") == std::string::npos)
        return kInvalidName;
    // A bed needs a real, positive size on every axis: a negative, NaN or infinite size would
    // make a printer that nothing can be sliced or placed for.
    for (const std::string& text : sizes) {
        const float size = sizeOf(text);
        if (!std::isfinite(size) || size <= 0.0f)
            return kInvalidSize;
    }
    return nullptr;
}

const char* CustomPrinterForm::problem() const
{
    return problemOf(textOf(printerNameTextInput), { textOf(widthTextInput), textOf(heightTextInput), textOf(depthTextInput) });
}

std::string CustomPrinterForm::sizeText(float size, std::string_view languageCode)
{
    return numtext::shortest(size, 2, languageCode);
}

std::string CustomPrinterForm::sizeText(float size) { return sizeText(size, sui::Engine::languageCode()); }

void CustomPrinterForm::selectShape(int shape)
{
    bedShape = shape == 1 ? 1 : 0;
    if (shapeSelect)
        shapeSelect->selectItem(bedShape == 1 ? "circleButton" : "squareButton", false);
}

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

void CustomPrinterForm::fill(const PSAPrinter& printer)
{
    setText(printerNameTextInput, printer.myPrinterName);
    selectShape(printer.bedShape == 1 ? 1 : 0);
    setOn(heatBed, printer.bed);
    setOn(centerOrigin, printer.centerOrigin);
    setText(widthTextInput, sizeText(printer.bedX));
    setText(heightTextInput, sizeText(printer.bedY));
    setText(depthTextInput, sizeText(printer.bedZ));
    setOn(addWipe, printer.wipe);
    setText(startGcodeTextInput, printer.myStartGcode);
    setText(endGcodeTextInput, printer.myEndGcode);
}

PSAPrinter CustomPrinterForm::record() const
{
    const std::vector<float> size = { sizeOf(textOf(widthTextInput)), sizeOf(textOf(heightTextInput)), sizeOf(textOf(depthTextInput)) };
    return PSAPrinter(std::string(), textOf(printerNameTextInput), isOn(centerOrigin), size, isOn(heatBed), bedShape,
                      textOf(startGcodeTextInput), textOf(endGcodeTextInput), isOn(addWipe));
}
