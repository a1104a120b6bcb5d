#include "panels/LithophaneImportWizard.h"

#include <SDL.h>

#include <filesystem>

#include "app/DesignScreen.h"
#include "app/Y3DSettings.h"
#include "panels/PressRelease.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/Lang.h"
#include "sui/TextLabel.h"
#include "sui/Texture.h"
#include "panels/ModalPanel.h"

namespace {

// A one-button message box; a Yes/No one, and its No.
constexpr int kMessageOk = 32;
constexpr int kMessageYesNo = 2;
constexpr int kAnswerNo = 3;
// The preview's longer side in pixels: sharp on a dense display too.
constexpr uint32_t kPreviewSide = 192;

// The release listeners hand the pointer event on to the handlers, which take it as such.
template <void (*Handler)(sui::TouchEvent&)>
void onRelease(sui::Event& event)
{
    if (auto* touch = dynamic_cast<sui::TouchEvent*>(&event))
        Handler(*touch);
}

}  // namespace

void LithophaneImportWizard::init(DesignScreen* screen)
{
    if (!screen || designScreen)
        return;

    // Over the main screen, which comes back to the front when the wizard closes.
    setParentScreen(screen);
    setWindowTitleKey("importAs");
    SWindow::init(screen->widgets, "importLithophaneDialog");
    designScreen = screen;

    // The body and its buttons, found by name in the main screen's widget map.
    sui::WidgetsMap& map = screen->widgets;
    body = map["importLithophaneDialog"];
    if (!body)
        SDL_Log("LithophaneImportWizard: the UI file has no \"importLithophaneDialog\" body");
    const auto wire = [this, &map](std::shared_ptr<sui::Widget>& member, const char* id, void (*listener)(sui::Event&)) {
        member = map[id];
        if (member)
            member->addListener(sui::EventCode::Release, listener, this);
        else
            SDL_Log("LithophaneImportWizard: the UI file has no \"%s\"", id);
    };
    wire(flatButton, "importLithophaneDialogFlatButton", &onRelease<&onImportLithophaneDialogFlatButtonPress>);
    wire(tubeButton, "importLithophaneDialogTubeButton", &onRelease<&onImportLithophaneDialogTubeButtonPress>);
    wire(halfTubeButton, "importLithophaneDialogHalfTubeButton", &onRelease<&onImportLithophaneDialogHalfTubeButtonPress>);
    wire(thirdTubeButton, "importLithophaneDialogThirdTubeButton", &onRelease<&onImportLithophaneDialogThirdTubeButtonPress>);
    wire(quarterTubeButton, "importLithophaneDialogQuarterTubeButton",
         &onRelease<&onImportLithophaneDialogQuarterTubeButtonPress>);
    wire(elevButton, "importLithophaneDialogElevButton", &onRelease<&onImportLithophaneDialogElevButtonPress>);
    wire(cancelButton, "importLithophaneDialogCancelButton", &onRelease<&onImportLithophaneDialogCancelButtonPress>);
    preview = map.findWidget<sui::Image>("importLithophaneDialogPreview");

    // The caption's close button and the window manager's close run no button: a scene waiting
    // for a kind must still go back. Escape answers like Cancel.
    addListener(sui::EventCode::WindowClose, &LithophaneImportWizard::onWindowClose, this);
    addListener(sui::EventCode::KeyDown, &LithophaneImportWizard::onKeyDown, this);

    invalidate();
}

void LithophaneImportWizard::show(const std::string& path, SRscene* scene)
{
    if (targetScene() != scene)
        letGoOfScene();
    SWindow::open();
    ModalPanel::dimBehind(dimming, designScreen, *this, "lithophaneImportDimming");
    imagePath = path;
    target = designScreen ? designScreen->importTargetFor(scene) : DesignScreen::ImportTarget {};
    showImage();
    invalidate();
}

void LithophaneImportWizard::showImage()
{
    auto* label = designScreen ? designScreen->widgets.findWidget<sui::TextLabel>("importLithophaneDialogFileName") : nullptr;
    if (label)
        label->setText(std::filesystem::path(imagePath).filename().string().c_str());
    if (!preview)
        return;
    // The picture needs the drawing context the open window brings; it is made again for each
    // image and the previous one freed.
    preview->setImage(nullptr);
    previewTexture.reset(IsOpen() ? sui::Texture::loadThumbnail(imagePath.c_str(), kPreviewSide) : nullptr);
    preview->setImage(previewTexture.get());
    preview->visibility = previewTexture ? sui::Visible : sui::Collapsed;
}

bool LithophaneImportWizard::importLithophane(LithophaneImport::LITYPE kind)
{
    SRscene* scene = designScreen ? designScreen->resolveImportTarget(target, imagePath) : nullptr;
    // The generator fits the model within the bed the scene's grid shows.
    const CIwFVec3 bed = scene && scene->grid ? scene->grid->size : CIwFVec3();
    LithophaneImport importer;
    // A tube larger than the bed is treated as the preferences say for models too large for it.
    if (designScreen) {
        const int32_t action = designScreen->settings.largeModelAction;
        importer.whenTooLarge(action == 1 ? LithophaneImport::TooLarge::Resize
                                          : action == 2 ? LithophaneImport::TooLarge::Keep : LithophaneImport::TooLarge::Ask,
                              [] {
                                  return sui::engine().showMessageBox(kMessageYesNo, sui::Engine::translated("y3d_resizeMeshes").c_str(),
                                                                      nullptr) != kAnswerNo;
                              });
    }
    if (!scene || !importer.import(kind, scene, imagePath, 0, bed, true)) {
        if (importer.cancelled())
            return false;  // the user stopped it: nothing to report
        const Lang* lang = sui::Engine::language();
        const std::string text = lang ? lang->format("CantOpenLithophane", "") : std::string("CantOpenLithophane");
        sui::engine().showMessageBox(kMessageOk, text.c_str(), nullptr);
        return false;
    }

    // The new model is the selection: the edit box goes round it and the touch point follows.
    scene->editBox.modelIndex = -1;
    scene->editBoxSelectSelection(true);
    scene->getTouchPoint(CIwFVec3 { 0, 0, 0 }, scene->verticalDragKey);
    if (designScreen) {
        designScreen->notifyObjectsListChange();
        designScreen->importWindowMade(imagePath);
        if (designScreen->isTemporaryScene(scene)) {
            // The new tab takes the scene over.
            designScreen->newTab(scene);
            target = {};
        }
        designScreen->invalidate();
    }
    return true;
}

void LithophaneImportWizard::chooseKind(LithophaneImport::LITYPE kind)
{
    importLithophane(kind);
    // A failed import leaves the scene made for it unused.
    letGoOfScene();
    close();
}

void LithophaneImportWizard::cancel()
{
    letGoOfScene();
    close();
}

SRscene* LithophaneImportWizard::targetScene() const
{
    return designScreen ? designScreen->findImportTarget(target) : nullptr;
}

void LithophaneImportWizard::letGoOfScene()
{
    SRscene* scene = target.temporary;
    target = {};
    // Asked by address, so that the scene itself is not read.
    if (scene && designScreen && designScreen->isTemporaryScene(scene))
        designScreen->discardTemporaryScene(scene);
}

LithophaneImportWizard* LithophaneImportWizard::clicked(sui::Event& event)
{
    return panels::completesPress(event) ? static_cast<LithophaneImportWizard*>(event.data) : nullptr;
}

void LithophaneImportWizard::onImportLithophaneDialogFlatButtonPress(sui::TouchEvent& event)
{
    if (auto* self = clicked(event))
        self->chooseKind(LithophaneImport::LI_FLAT);
}

void LithophaneImportWizard::onImportLithophaneDialogTubeButtonPress(sui::TouchEvent& event)
{
    if (auto* self = clicked(event))
        self->chooseKind(LithophaneImport::LI_TUBE);
}

void LithophaneImportWizard::onImportLithophaneDialogHalfTubeButtonPress(sui::TouchEvent& event)
{
    if (auto* self = clicked(event))
        self->chooseKind(LithophaneImport::LI_HALFTUBE);
}

void LithophaneImportWizard::onImportLithophaneDialogThirdTubeButtonPress(sui::TouchEvent& event)
{
    if (auto* self = clicked(event))
        self->chooseKind(LithophaneImport::LI_THIRDTUBE);
}

void LithophaneImportWizard::onImportLithophaneDialogQuarterTubeButtonPress(sui::TouchEvent& event)
{
    if (auto* self = clicked(event))
        self->chooseKind(LithophaneImport::LI_QUARTERTUBE);
}

void LithophaneImportWizard::onImportLithophaneDialogElevButtonPress(sui::TouchEvent& event)
{
    if (auto* self = clicked(event))
        self->chooseKind(LithophaneImport::LI_ELEVATION);
}

void LithophaneImportWizard::onImportLithophaneDialogCancelButtonPress(sui::TouchEvent& event)
{
    if (auto* self = clicked(event))
        self->cancel();
}

void LithophaneImportWizard::onWindowClose(sui::Event& event)
{
    if (auto* self = static_cast<LithophaneImportWizard*>(event.data))
        self->letGoOfScene();
}

void LithophaneImportWizard::onKeyDown(sui::Event& event)
{
    auto* key = dynamic_cast<sui::KeyboardEvent*>(&event);
    auto* self = static_cast<LithophaneImportWizard*>(event.data);
    if (!key || !self || key->key != SDLK_ESCAPE)
        return;
    key->cancel = true;
    self->cancel();
}

void LithophaneImportWizard::_copyTo(sui::Widget* target) const
{
    auto* t = dynamic_cast<LithophaneImportWizard*>(target);
    if (!t || t == this)
        return;
    SWindow::_copyTo(t);
    // A copy is a window of its own: it takes the frame but no image or scene of this one.
    t->designScreen = designScreen;
    t->body = body;
    t->flatButton = flatButton;
    t->tubeButton = tubeButton;
    t->halfTubeButton = halfTubeButton;
    t->thirdTubeButton = thirdTubeButton;
    t->quarterTubeButton = quarterTubeButton;
    t->elevButton = elevButton;
    t->cancelButton = cancelButton;
    t->preview = preview;
    t->previewTexture = previewTexture;
}

std::shared_ptr<sui::Widget> LithophaneImportWizard::_clone() const
{
    auto copy = std::make_shared<LithophaneImportWizard>();
    _copyTo(copy.get());
    return copy;
}
