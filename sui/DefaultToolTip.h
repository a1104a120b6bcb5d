#pragma once

#include "sui/TextButton.h"

// The tool-tip label the engine makes when the application supplies none: dark text on a pale
// box, sized to its text, kept inside its screen.
class DefaultToolTip : public sui::TextButton {
public:
    DefaultToolTip();
    DefaultToolTip(const DefaultToolTip&) = default;
    DefaultToolTip& operator=(const DefaultToolTip&) = default;
    ~DefaultToolTip() override;

    void update() override;
    std::shared_ptr<sui::Widget> _clone() const override;
};
