#pragma once

#include <memory>
#include <string>

#include "app/DesignScreen.h"
#include "app/IImportWizards.h"
#include "app/MainScreenPart.h"
#include "panels/SWindow.h"
#include "shapes/LithophaneImport.h"
#include "sui/Event.h"

class DesignScreen;
class SRscene;

namespace sui {
class Container;
class Image;
class Texture;
}

// The window that asks what an opened or imported PNG or JPEG image becomes: a flat lithophane, a
// full, half, third or quarter tube, or a relief. The chosen kind is built into the target scene
// as one selected model with one undo step. A temporary scene made for the import belongs to the
// wizard until the lithophane turns it into a new tab; a failed import, Cancel or closing the
// window gives it back to the main screen. The main screen creates the window once and shows it
// for each image.
class LithophaneImportWizard : public SWindow, public MainScreenPart, public ILithophaneImportWizard {
public:
    LithophaneImportWizard() = default;

    // Frames the "importLithophaneDialog" body under the "importAs" caption and wires its
    // buttons, over the main screen.
    void init(DesignScreen* screen) override;
    // Opens the window for an image; a null scene means the 3D view's current scene at the time
    // a kind is chosen. When the target's tab was closed meanwhile, the lithophane arrives in a
    // new tab. A temporary scene left from an earlier showing is given back first.
    void show(const std::string& path, SRscene* scene) override;
    // Builds the lithophane of the kind into the target scene; on failure shows
    // "CantOpenLithophane" and leaves the scene as it was.
    bool importLithophane(LithophaneImport::LITYPE kind);

    static void onImportLithophaneDialogFlatButtonPress(sui::TouchEvent& event);
    static void onImportLithophaneDialogTubeButtonPress(sui::TouchEvent& event);
    static void onImportLithophaneDialogHalfTubeButtonPress(sui::TouchEvent& event);
    static void onImportLithophaneDialogThirdTubeButtonPress(sui::TouchEvent& event);
    static void onImportLithophaneDialogQuarterTubeButtonPress(sui::TouchEvent& event);
    static void onImportLithophaneDialogElevButtonPress(sui::TouchEvent& event);
    static void onImportLithophaneDialogCancelButtonPress(sui::TouchEvent& event);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    DesignScreen* designScreen { nullptr };
    // The main window waits dimmed behind the window, as behind every other; the dimming goes
    // with the window however it closes.
    std::shared_ptr<sui::Container> dimming;
    std::string imagePath;
    // Where the lithophane goes, held by the tab's id (or the temporary scene the wizard decides
    // on) and looked up when a kind is chosen: the tab may be closed while the wizard waits.
    DesignScreen::ImportTarget target;
    // The target's scene as it stands now; null for the current scene or a closed tab.
    SRscene* targetScene() const;
    std::shared_ptr<sui::Widget> body;
    std::shared_ptr<sui::Widget> flatButton;
    std::shared_ptr<sui::Widget> tubeButton;
    std::shared_ptr<sui::Widget> halfTubeButton;
    std::shared_ptr<sui::Widget> thirdTubeButton;
    std::shared_ptr<sui::Widget> quarterTubeButton;
    std::shared_ptr<sui::Widget> elevButton;
    std::shared_ptr<sui::Widget> cancelButton;
    // A small picture of the image beside its name; none for a file that does not load.
    sui::Image* preview { nullptr };
    std::shared_ptr<sui::Texture> previewTexture;

private:
    // The kind buttons and Cancel: a release that completes a press on the button.
    static LithophaneImportWizard* clicked(sui::Event& event);
    void chooseKind(LithophaneImport::LITYPE kind);
    void cancel();
    // Forgets the target scene; a temporary one goes back to the main screen, which frees it.
    void letGoOfScene();
    // Shows the image's name and a small picture of it beside the question.
    void showImage();
    static void onWindowClose(sui::Event& event);
    static void onKeyDown(sui::Event& event);
};
