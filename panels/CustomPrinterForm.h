#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printing/PSAPrinter.h"
#include "sui/Event.h"

namespace sui {
class Container;
class MultiStateButton;
class SelectionList;
class TextLabel;
class Widget;
}  // namespace sui

// The custom-printer form of the main UI file as both add-printer windows use it: the name, bed
// shape and size, heated bed, centred origin, wipe add-on and the start and end G-code. It finds
// the parts of one copy of the form, fills them from a printer record or empties them, checks
// what was typed and makes the custom printer record the form describes.
class CustomPrinterForm {
public:
    // Messages of a form that cannot make a printer.
    static constexpr const char* kInvalidName = "InvalidPrinterName";
    static constexpr const char* kInvalidSize = "InvalidPrinterSize";

    // Finds the parts under the form's "leftSide" and "rightSide"; absent parts stay null.
    void find(const sui::Widget* form);

    // A bed size from its field: the number at the start of the text, a unit or other text after
    // it ignored ("200 mm"), in the interface language's form unless a language is given (a
    // comma is a decimal mark where the language writes one, a point everywhere). 0 when the text
    // does not start with one such number ("", "abc", "0.790.4", "1.234,5", "1,5" in English).
    static float sizeOf(const std::string& text, std::string_view languageCode);
    static float sizeOf(const std::string& text);
    // The translation key of what is wrong with these values, or null when they make a printer:
    // a name of only blanks, or a bed size that is not a finite number above 0.
    static const char* problemOf(const std::string& name, std::initializer_list<std::string> sizes);
    // The same check of what the form holds now.
    const char* problem() const;
    // A size written for its field: at most two decimals, no trailing zeros ("200", "12,5" in
    // German), in the interface language's form unless a language is given.
    static std::string sizeText(float size, std::string_view languageCode);
    static std::string sizeText(float size);

    // Empties the form: no name, a rectangular bed, every box off, sizes "0", no G-code.
    void reset();
    // Shows a printer record in the form, its bed shape selected.
    void fill(const PSAPrinter& printer);
    // The custom printer the form describes, with the shape last chosen.
    PSAPrinter record() const;
    // Selects the shape in the shape list and remembers it (0 rectangular, 1 circular).
    void selectShape(int shape);

    static std::string textOf(const sui::TextLabel* field);

    // The fields in the order Tab goes through them: name, width, depth, height, start and end
    // G-code (the order the form shows them in, down the left side, then down the right).
    std::vector<sui::TextLabel*> tabOrder() const;
    // Moves the keyboard focus from `from` to the next field the user could click (the previous
    // one when `backwards`), its text selected so that typing replaces it; false when `from` is
    // not one of the form's fields.
    bool moveFocus(const sui::Widget* from, bool backwards);
    // Tab and Shift+Tab in a field of the form.
    static void onFieldKeyDown(sui::Event& event);
    // A G-code field's text changed: the window is laid out again for its new height.
    static void onGcodeEdited(sui::Event& event);

    sui::Container* leftSide { nullptr };
    sui::Container* rightSide { nullptr };
    sui::TextLabel* printerNameTextInput { nullptr };
    sui::SelectionList* shapeSelect { nullptr };
    sui::Widget* squareButton { nullptr };
    sui::Widget* circleButton { nullptr };
    sui::MultiStateButton* heatBed { nullptr };
    sui::MultiStateButton* centerOrigin { nullptr };
    sui::TextLabel* widthTextInput { nullptr };
    sui::TextLabel* heightTextInput { nullptr };
    sui::TextLabel* depthTextInput { nullptr };
    sui::MultiStateButton* addWipe { nullptr };
    sui::TextLabel* startGcodeTextInput { nullptr };
    sui::TextLabel* endGcodeTextInput { nullptr };
    // 0 rectangular, 1 circular: the shape shown in the shape list.
    int bedShape { 0 };
};
