#pragma once

#include "cloud/ICloudMan.h"
#include "core/file_types.h"

class DesignScreen;

// The application's side of the cloud service. The shell's own answers the software type and the
// file types; the library browser derives the glue that turns cloud events into updates of the
// main screen's library panels. Owned by main; destroyed after the cloud root.
class Y3DCloudMan : public ICloudMan {
public:
    // Hooks the main screen's library panels; called once after the main screen's init.
    virtual void init(DesignScreen* screen) { designScreen = screen; }
    DesignScreen* getDesignScreen() const { return designScreen; }

    const char* GetSoftwareType() override { return "3D"; }
    // Any file type the application imports (the file-type table knows it).
    bool IsFileTypeSupported(CloudEntry*, const char* extension) override
    {
        return extension && file_types::getFileExtensionType(extension) != file_types::FT_UNKNOWN;
    }

private:
    DesignScreen* designScreen { nullptr };
};
