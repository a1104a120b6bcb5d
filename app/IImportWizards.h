#pragma once

#include <string>

#include "core/file_types.h"

class SRscene;

// The import-as window for 2D designs (cutting designs, GST files, SVG drawings). The main screen
// hands it a scene it has just made for the import; the window shows that scene as a new tab
// (DesignScreen::newTab) when the design was imported, or gives it back
// (DesignScreen::discardTemporaryScene) when the user cancels.
class ITrazioFileImportWizard {
public:
    virtual ~ITrazioFileImportWizard() = default;
    virtual void show(const std::string& path, SRscene* scene, file_types::FileType fileType) = 0;
};

// The lithophane wizard for images, with the same hand-over of the scene.
class ILithophaneImportWizard {
public:
    virtual ~ILithophaneImportWizard() = default;
    virtual void show(const std::string& path, SRscene* scene) = 0;
};
