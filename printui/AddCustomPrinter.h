#pragma once

#include <memory>
#include <string>

#include "sui/Event.h"
#include "sui/Screen.h"

class DesignScreen;

namespace sui {
class Container;
class MultiStateButton;
class TextField;
}  // namespace sui

// The form that adds a custom printer (one the printer agent does not drive) to the printer
// registry: name, bed shape and size, heated bed, centred origin, wipe add-on and the start
// and end G-code. A window of its own with the system's frame.
class AddCustomPrinter : public sui::Screen {
public:
    // Messages of a form that cannot make a printer.
    static constexpr const char* kInvalidName = "InvalidPrinterName";
    static constexpr const char* kInvalidSize = "InvalidPrinterSize";

    AddCustomPrinter();
    ~AddCustomPrinter() override;

    void init(DesignScreen* screen);
    void open() override;

    // The translation key of what is wrong with the form, or null when it makes a printer.
    const char* formProblem() const;
    // A bed size from its field: a number at the start of the text, trailing text ignored.
    static float sizeOf(const std::string& text);

    static void onSquareButtonPress(sui::Event& event);
    static void onCircleButtonPress(sui::Event& event);
    static void onOKButtonAction(sui::Event& event);
    static void onCancelButtonAction(sui::Event& event);

    DesignScreen* designScreen { nullptr };
    sui::Container* leftSide { nullptr };
    sui::TextField* printerNameTextInput { nullptr };
    std::shared_ptr<sui::Widget> shapeSelect;
    sui::MultiStateButton* heatBed { nullptr };
    sui::MultiStateButton* centerOrigin { nullptr };
    sui::TextField* widthTextInput { nullptr };
    sui::TextField* heightTextInput { nullptr };
    sui::TextField* depthTextInput { nullptr };
    sui::MultiStateButton* addWipe { nullptr };
    sui::Widget* squareButton { nullptr };
    sui::Widget* circleButton { nullptr };
    sui::Container* rightSide { nullptr };
    sui::TextField* startGcodeTextInput { nullptr };
    sui::TextField* endGcodeTextInput { nullptr };
    std::shared_ptr<sui::Widget> okButton;
    std::shared_ptr<sui::Widget> cancelButton;
    // 0 square, 1 circle; square until a shape button is pressed.
    unsigned char bedShape { 0 };
    // The key the last OK filed a printer under; empty when it added none.
    std::string addedKey;
};
