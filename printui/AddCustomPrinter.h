#pragma once

#include <memory>
#include <string>

#include "panels/CustomPrinterForm.h"
#include "sui/Event.h"
#include "sui/Screen.h"

class DesignScreen;

// The form that adds a custom printer (one the printer agent does not drive) to the printer
// registry: name, bed shape and size, heated bed, centred origin, wipe add-on and the start
// and end G-code. A window of its own with the system's frame.
class AddCustomPrinter : public sui::Screen {
public:
    // Messages of a form that cannot make a printer.
    static constexpr const char* kInvalidName = CustomPrinterForm::kInvalidName;
    static constexpr const char* kInvalidSize = CustomPrinterForm::kInvalidSize;

    AddCustomPrinter();
    ~AddCustomPrinter() override;

    void init(DesignScreen* screen);
    void open() override;

    static void onSquareButtonPress(sui::Event& event);
    static void onCircleButtonPress(sui::Event& event);
    static void onOKButtonAction(sui::Event& event);
    static void onCancelButtonAction(sui::Event& event);

    DesignScreen* designScreen { nullptr };
    // The form's fields; its bed shape is square until a shape is pressed.
    CustomPrinterForm form;
    std::shared_ptr<sui::Widget> okButton;
    std::shared_ptr<sui::Widget> cancelButton;
    // The key the last OK filed a printer under; empty when it added none.
    std::string addedKey;
};
