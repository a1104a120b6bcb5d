#pragma once

#include <memory>

#include "sui/ProgressBar.h"

// A progress bar the user sets by pointing: the value follows the pointer's x across the bar.
class DraggableProgressBar : public sui::ProgressBar {
public:
    DraggableProgressBar() { indeterminate = false; }
    ~DraggableProgressBar() override;

    // The fraction of the bar's width left of x (window pixels), kept between 0 and the upper
    // limit; raises the bar's action event (type 0) when the value changed.
    void updateValue(int x);

    std::shared_ptr<sui::Widget> _clone() const override;

    float upperLimit { 1.0f };
};
