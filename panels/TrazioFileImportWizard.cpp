#include "panels/TrazioFileImportWizard.h"

#include <SDL.h>

#include "app/DesignProductWork.h"
#include "app/DesignScreen.h"
#include "core/filesystem.h"
#include "model/undoRedoManager.h"
#include "panels/ChildLookup.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/TextLabel.h"
#include "panels/ModalPanel.h"

namespace {

constexpr int kMessageOk = 32;

}  // namespace

TrazioFileImportWizard::~TrazioFileImportWizard()
{
    extrusionButton.reset();
    cookieCutterButton.reset();
    jewelleryBoxButton.reset();
    stencilButton.reset();
    stencilBoxButton.reset();
    waxExtrudeButton.reset();
    cancelButton.reset();
}

template <void (TrazioFileImportWizard::*Handler)(sui::TouchEvent&)>
void TrazioFileImportWizard::relay(sui::Event& event)
{
    auto* self = static_cast<TrazioFileImportWizard*>(event.data);
    auto* touch = dynamic_cast<sui::TouchEvent*>(&event);
    if (self && touch)
        (self->*Handler)(*touch);
}

void TrazioFileImportWizard::init(DesignScreen* screen)
{
    // The frame: a child window of the main screen around the "importTrazioFileDialog" body.
    if (!screen)
        return;
    setParentScreen(screen);
    setWindowTitleKey("importAs");
    SWindow::init(screen->widgets, "importTrazioFileDialog");
    designScreen = screen;
    fileNameLabel = panels::child<sui::TextLabel>(screen->widgets.findWidget<sui::Container>("importTrazioFileDialog"),
                                                  "fileName");

    // The buttons, each answering a release with its own handler.
    struct Wiring {
        const char* name;
        std::shared_ptr<sui::Widget>& button;
        void (*listener)(sui::Event&);
    };
    const Wiring wiring[] = {
        { "importTrazioFileDialogExtrusionButton", extrusionButton,
          &relay<&TrazioFileImportWizard::onImportTrazioFileDialogExtrusionButtonPress> },
        { "importTrazioFileDialogCookieCutterButton", cookieCutterButton,
          &relay<&TrazioFileImportWizard::onImportTrazioFileDialogCookieCutterButtonPress> },
        { "importTrazioFileDialogJewelleryBoxButton", jewelleryBoxButton,
          &relay<&TrazioFileImportWizard::onImportTrazioFileDialogJewelleryBoxButtonPress> },
        { "importTrazioFileDialogStencilBoxButton", stencilBoxButton,
          &relay<&TrazioFileImportWizard::onImportTrazioFileDialogStencilBoxButtonPress> },
        { "importTrazioFileDialogStencilButton", stencilButton,
          &relay<&TrazioFileImportWizard::onImportTrazioFileDialogStencilButtonPress> },
        { "importTrazioFileDialogWaxExtrudeButton", waxExtrudeButton,
          &relay<&TrazioFileImportWizard::onImportTrazioFileDialogWaxExtrudeButtonPress> },
        { "importTrazioFileDialogCancelButton", cancelButton,
          &relay<&TrazioFileImportWizard::onImportTrazioFileDialogCancelButtonPress> },
    };
    for (const Wiring& w : wiring) {
        w.button = screen->widgets[w.name];
        if (w.button)
            w.button->addListener(sui::EventCode::Release, w.listener, this);
        else
            SDL_Log("TrazioFileImportWizard: the window has no \"%s\"", w.name);
    }

    // Closing from the caption bar or by the window manager answers the question as Cancel does,
    // and so does Escape.
    addListener(sui::EventCode::WindowClose, &TrazioFileImportWizard::onWindowClose, this);
    addListener(sui::EventCode::KeyDown, &TrazioFileImportWizard::onKeyDown, this);

    autoSize();
}

void TrazioFileImportWizard::show(const std::string& file, SRscene* scene, file_types::FileType type)
{
    // A scene made for an earlier file that was never decided on goes back before the next one.
    if (targetScene() != scene)
        releaseTemporaryScene();
    open();
    ModalPanel::dimBehind(dimming, designScreen, *this, "importAsDimming");
    path = file;
    target = designScreen ? designScreen->importTargetFor(scene) : DesignScreen::ImportTarget {};
    fileType = type;
    if (fileNameLabel)
        fileNameLabel->setText(filesystem::path(file).filename().c_str());
}

bool TrazioFileImportWizard::importTrazioFile(TrazioFileImport::SFTYPE kind, bool stack)
{
    SRscene* scene = designScreen ? designScreen->resolveImportTarget(target, path) : nullptr;
    if (!scene) {
        releaseTemporaryScene();
        return false;
    }

    // The solid is made on a worker while the progress shows; the scene is looked up again when
    // it is done, as its tab may have gone meanwhile.
    const DesignScreen::ImportTarget into = designScreen->importTargetFor(scene);
    const designwork::Request request { kind, fileType, path, true, stack, false };
    int32_t stepsBefore = scene->undoHistory.cursor;
    std::string failureKey;
    const designwork::Outcome outcome = designwork::make(*scene, request, [this, into, &stepsBefore]() -> IShapeScene* {
        SRscene* now = designScreen->findImportTarget(into);
        // Only the design's models are selected afterwards, so that they alone make its undo step.
        if (now) {
            now->models.clearSelections();
            stepsBefore = now->undoHistory.cursor;
        }
        return now;
    }, &failureKey);
    scene = designScreen->findImportTarget(into);
    if (outcome == designwork::Outcome::Added && scene) {
        // Every kind is one undo step: the kinds built as a group of pool meshes record theirs as
        // they are added; the others add their models directly and are recorded here.
        if (scene->undoHistory.cursor == stepsBefore)
            scene->undoHistory.logUndo(undoredo::CREATE, scene->models);
        designScreen->afterDirectImport(scene);
        designScreen->importWindowMade(path);
        // A scene made for this file becomes its tab; the window is done with it.
        if (designScreen->isTemporaryScene(scene))
            designScreen->newTab(scene);
        designScreen->invalidate();
        return true;
    }
    if (outcome == designwork::Outcome::Cancelled) {
        // Nothing was added, and the user knows why: no message.
        releaseTemporaryScene();
        return false;
    }

    SDL_Log("TrazioFileImportWizard: \"%s\" gives no solid", path.c_str());
    const char* key = failureKey.c_str();
    const Lang* lang = sui::Engine::language();
    const std::string message = lang ? lang->format(key, "") : std::string(key);
    sui::engine().showMessageBox(kMessageOk, message.c_str(), nullptr);
    // Nothing was added: a scene made for this file would never become a tab.
    releaseTemporaryScene();
    return false;
}

SRscene* TrazioFileImportWizard::targetScene() const
{
    return designScreen ? designScreen->findImportTarget(target) : nullptr;
}

void TrazioFileImportWizard::releaseTemporaryScene()
{
    if (designScreen && target.temporary && designScreen->isTemporaryScene(target.temporary))
        designScreen->discardTemporaryScene(target.temporary);
    // The window forgets the scene once it is answered for.
    target = {};
}

void TrazioFileImportWizard::importAndClose(TrazioFileImport::SFTYPE kind, bool stack)
{
    // The window goes first: the progress of the work shows over the main window.
    close();
    importTrazioFile(kind, stack);
    target = {};
}

void TrazioFileImportWizard::onImportTrazioFileDialogExtrusionButtonPress(sui::TouchEvent&)
{
    importAndClose(TrazioFileImport::SF_EXTRUDE, true);
}

void TrazioFileImportWizard::onImportTrazioFileDialogCookieCutterButtonPress(sui::TouchEvent&)
{
    importAndClose(TrazioFileImport::SF_COOKIECUTTER, false);
}

void TrazioFileImportWizard::onImportTrazioFileDialogJewelleryBoxButtonPress(sui::TouchEvent&)
{
    importAndClose(TrazioFileImport::SF_JEWELBOX, true);
}

void TrazioFileImportWizard::onImportTrazioFileDialogStencilButtonPress(sui::TouchEvent&)
{
    importAndClose(TrazioFileImport::SF_STENCIL, false);
}

void TrazioFileImportWizard::onImportTrazioFileDialogStencilBoxButtonPress(sui::TouchEvent&)
{
    importAndClose(TrazioFileImport::SF_STENCILBOX, false);
}

void TrazioFileImportWizard::onImportTrazioFileDialogWaxExtrudeButtonPress(sui::TouchEvent&)
{
    importAndClose(TrazioFileImport::SF_EMBOSS, false);
}

void TrazioFileImportWizard::onImportTrazioFileDialogCancelButtonPress(sui::TouchEvent&)
{
    releaseTemporaryScene();
    close();
}

void TrazioFileImportWizard::onKeyDown(sui::Event& event)
{
    auto* key = dynamic_cast<sui::KeyboardEvent*>(&event);
    auto* self = static_cast<TrazioFileImportWizard*>(event.data);
    if (!key || !self || key->key != SDLK_ESCAPE)
        return;
    key->cancel = true;
    self->releaseTemporaryScene();
    self->close();
}

void TrazioFileImportWizard::onWindowClose(sui::Event& event)
{
    if (auto* self = static_cast<TrazioFileImportWizard*>(event.data))
        self->releaseTemporaryScene();
}
