#pragma once

#include <memory>

#include "app/MainScreenPart.h"
#include "panels/PopOutIcon.h"
#include "sui/Event.h"

class DesignScreen;

// The colour button of the dynamic tool bar: pressing it shows its palette, whose swatches are the
// widgets of the pop-out declared in the UI file, each one's background colour the filament colour
// it stands for. Releasing the pointer on a swatch recolours the selected models of the current
// scene in one undo step and makes the button show that colour. The dynamic tool bar initialises
// it with the main screen.
class FilamentColourPicker : public PopOutIcon, public MainScreenPart {
public:
    FilamentColourPicker() = default;
    FilamentColourPicker(const FilamentColourPicker&) = default;
    FilamentColourPicker& operator=(const FilamentColourPicker&) = default;
    ~FilamentColourPicker() override;

    // Keeps the main screen and listens to releases over the palette.
    void init(DesignScreen* screen) override;

    static void onFilamentColourPickerPopOutPress(sui::Event& event);
    // The swatch's colour on the button and on the selection; nothing for the palette itself or
    // its rows, which are not swatches.
    void chooseSwatch(const sui::Widget& swatch);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    DesignScreen* designScreen { nullptr };
};
