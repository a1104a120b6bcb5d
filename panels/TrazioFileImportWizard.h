#pragma once

#include <memory>
#include <string>

#include "app/DesignScreen.h"
#include "app/IImportWizards.h"
#include "app/MainScreenPart.h"
#include "core/file_types.h"
#include "panels/SWindow.h"
#include "shapes/TrazioFileImport.h"

class DesignScreen;
class SRscene;

namespace sui {
class Container;
class TextLabel;
class TouchEvent;
}  // namespace sui

// The "Import as" window for 2D designs (cutting designs, GST plotter files, SVG drawings): six
// type buttons (extrusion, cookie cutter, jewellery box, stencil, stencil box, wax extrude) and
// Cancel. The chosen type goes to the design import, which adds the solid to the target scene.
// A target scene the main screen made for the file (a temporary scene) becomes a new tab when the
// import succeeds; when it fails, when the user cancels or closes the window from its caption,
// the scene is given back to the main screen, which frees it.
class TrazioFileImportWizard : public SWindow, public MainScreenPart, public ITrazioFileImportWizard {
public:
    TrazioFileImportWizard() = default;
    ~TrazioFileImportWizard() override;

    void init(DesignScreen* screen) override;
    // Opens the window for one file. A temporary scene still waiting from an earlier file that
    // was never decided on is given back first.
    void show(const std::string& path, SRscene* scene, file_types::FileType type) override;
    // Imports `path` as `kind` into the target scene (the 3D view's current scene when there is
    // none); `stack` goes to the scene's append of cookie cutters and stencils. False, after the
    // message "CantOpenSVGFile" or "CantOpenTrazioFile", when the file gives no solid.
    bool importTrazioFile(TrazioFileImport::SFTYPE kind, bool stack);

    void onImportTrazioFileDialogExtrusionButtonPress(sui::TouchEvent& event);
    void onImportTrazioFileDialogCookieCutterButtonPress(sui::TouchEvent& event);
    void onImportTrazioFileDialogJewelleryBoxButtonPress(sui::TouchEvent& event);
    void onImportTrazioFileDialogStencilButtonPress(sui::TouchEvent& event);
    void onImportTrazioFileDialogStencilBoxButtonPress(sui::TouchEvent& event);
    void onImportTrazioFileDialogWaxExtrudeButtonPress(sui::TouchEvent& event);
    void onImportTrazioFileDialogCancelButtonPress(sui::TouchEvent& event);

    DesignScreen* designScreen { nullptr };
    // The main window waits dimmed behind the window, as behind every other; the dimming goes
    // with the window however it closes.
    std::shared_ptr<sui::Container> dimming;
    std::string path;
    std::shared_ptr<sui::Widget> extrusionButton;
    std::shared_ptr<sui::Widget> cookieCutterButton;
    std::shared_ptr<sui::Widget> jewelleryBoxButton;
    std::shared_ptr<sui::Widget> stencilButton;
    std::shared_ptr<sui::Widget> stencilBoxButton;
    std::shared_ptr<sui::Widget> waxExtrudeButton;
    std::shared_ptr<sui::Widget> cancelButton;
    // Where the answer goes, held by the tab's id (or the temporary scene whose fate the window
    // decides) and looked up when the user answers: the tab may be closed while the window waits.
    DesignScreen::ImportTarget target;
    // The target's scene as it stands now; null for the current scene or a closed tab.
    SRscene* targetScene() const;
    file_types::FileType fileType { file_types::FT_UNKNOWN };
    // The file's name under the question, so the user sees which design is asked about.
    sui::TextLabel* fileNameLabel { nullptr };

private:
    // Imports as the kind and closes the window, whatever the result.
    void importAndClose(TrazioFileImport::SFTYPE kind, bool stack);
    // Gives a temporary target scene that did not become a tab back to the main screen.
    void releaseTemporaryScene();
    // The listener of one button: the window from the event's data runs the member handler.
    template <void (TrazioFileImportWizard::*Handler)(sui::TouchEvent&)>
    static void relay(sui::Event& event);
    static void onWindowClose(sui::Event& event);
    static void onKeyDown(sui::Event& event);
};
