#pragma once

#include "app/MainScreenPart.h"
#include "sui/Container.h"

class DesignScreen;

// Container names a UI description file may place: they lay out and draw their children exactly
// as a plain container and have no behaviour of their own.
class FileExplorer : public sui::Container, public MainScreenPart {
public:
    ~FileExplorer() override = default;
    void init(DesignScreen* screen) override { designScreen = screen; }

    DesignScreen* designScreen { nullptr };
};

class NavigationBar : public sui::Container, public MainScreenPart {
public:
    ~NavigationBar() override = default;
    void init(DesignScreen* screen) override { designScreen = screen; }

    DesignScreen* designScreen { nullptr };
};
