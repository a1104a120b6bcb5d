#pragma once

#include "app/ICloudMan.h"

class DesignScreen;

// The application's side of the cloud service: turns cloud events into updates of the main
// screen's library panels. Owned by main; destroyed after the cloud root.
class Y3DCloudMan : public ICloudMan {
public:
    // Hooks the main screen's library panels; called once after the main screen's init.
    void init(DesignScreen* screen) { designScreen = screen; }
    DesignScreen* getDesignScreen() const { return designScreen; }

private:
    DesignScreen* designScreen { nullptr };
};
