#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "app/DesignScreen.h"
#include "app/IAdvancedPrintSettings.h"
#include "app/IGCODEModelsWidget.h"
#include "app/IPrintBedLayoutPanel.h"
#include "app/ISlicingBarDialog.h"
#include "app/MainScreenPart.h"
#include "app/PrintPanelsManager.h"
#include "app/Y3DSettings.h"
#include "core/filesystem.h"
#include "core/futils.h"
#include "model/SR3DsceneModelGroup.h"
#include "printing/AdvancedPrintProfile.h"
#include "printing/FailureMessage.h"
#include "printing/PrintBedButtonThumbnail.h"
#include "printing/PrintBedInputs.h"
#include "scene/AutosaveOwner.h"
#include "scene/OrientationCube.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/BackStack.h"
#include "sui/Engine.h"
#include "sui/Lang.h"
#include "sui/PopupMenu.h"
#include "sui/Screen.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"

namespace {

// How often the waiting bed thumbnails look whether the slicing is over.
constexpr uint32_t kBedThumbnailWaitMs = 100;

void setVisibility(sui::Widget* widget, int visibility)
{
    if (widget)
        widget->visibility = visibility;
}

// Draws the bed thumbnails the print jobs still wait for, of the beds of `bedsOf`, once no bed
// is being sliced and no dialog covers the print side; false while they wait. A large bed's
// picture takes the main thread and the GL's drawing threads for a second: drawn while an engine
// runs it takes the processors the engine needs, and the user waits behind the slicing bar
// meanwhile. When another scene is shown by then, the beds are no longer there to be drawn.
bool drawDueBedThumbnails(DesignScreen& screen, const SRscene* bedsOf)
{
    PrinterManager& printers = screen.printerManager;
    if (printers.slicingUnderWay() || (screen.gcodePreviewWidget && sui::coveredByDialog(*screen.gcodePreviewWidget)))
        return false;
    for (const std::string& id : printers.getPrintJobList()) {
        std::shared_ptr<PSAPrintJob> job = printers.getPrintJob(id);
        if (!job || job->thumbnailBed < 0)
            continue;
        SRscene* shown = screen.canvasWidget ? screen.canvasWidget->currentScene() : nullptr;
        if (shown && shown == bedsOf)
            shown->renderBedThumbnail(job->thumbnail, unsigned(job->thumbnailBed));
        job->thumbnailBed = -1;
    }
    return true;
}

// Marks `names` in the print jobs' folder as this run's. Every running copy of the application
// writes its jobs' files there, and a copy's normal exit removes all but what a live copy marked
// (see DesignScreen::removeJobFilesAtExit). A name that cannot be marked goes at the next exit
// of any copy, as every file there did before.
void claimInJobFolder(const std::string& folder, std::initializer_list<std::string> names)
{
    futils::makeDirectory(folder);
    AutosaveOwner* owner = AutosaveOwner::forProcess(folder);
    for (const std::string& name : names)
        if (!owner || !owner->claim(name))
            SDL_Log("Cannot mark %s in %s as this run's", name.c_str(), folder.c_str());
}

sui::Widget* childOf(sui::Widget* parent, const char* name)
{
    auto* container = dynamic_cast<sui::Container*>(parent);
    return container ? container->findWidgetByName(name).get() : nullptr;
}

}  // namespace

PrintProfileManager& DesignScreen::printProfileStore()
{
    // The print-settings window owns the store for the whole run.
    if (auto* settingsWindow = dynamic_cast<IAdvancedPrintSettings*>(advancedPrintSettings.get()))
        return settingsWindow->profileStore();
    // Without it (a test with stand-ins) a store of the screen's own, made on first use.
    if (!profileStore)
        profileStore = std::make_unique<PrintProfileManager>();
    return *profileStore;
}

bool DesignScreen::isPrintMode() const
{
    if (!panelsToolbar)
        return false;
    const std::shared_ptr<sui::Widget>& selected = panelsToolbar->selectedItem;
    return selected && selected->name == "printButton";
}

void DesignScreen::setSceneMode()
{
    if (gcodePreview)
        gcodePreview->clearModels();
    // The beds of print mode go with it (the next visit packs the scene anew): their engines
    // end, and the files each kept for its slices are removed. A job on a printer stays.
    printerManager.clearPrintJobs();
    if (SRscene* scene = canvasWidget ? canvasWidget->currentScene() : nullptr) {
        scene->printMode = false;
        scene->printBed = 0;
    }
    if (auto* pages = dynamic_cast<sui::Container*>(printBedLayoutPanelPagesContainer))
        pages->removeChildren();

    setVisibility(mainScreenContainer.get(), sui::Visible);
    setVisibility(canvasWidget, sui::Visible);
    setVisibility(dynamicToolbar, sui::Visible);
    setVisibility(orientationCubeWidget, sui::Overlapping);
    setVisibility(childOf(topToolbar, "iconBtns"), sui::Visible);
    setVisibility(objectTabBarContainer, sui::Visible);
    setVisibility(leftToolbar, sui::Overlapping);
    setVisibility(mouseControlsHelpMenu.get(), sui::Overlapping);
    setVisibility(libraryExplorer, settings.libraryPanelExpanded ? sui::Visible : sui::Collapsed);
    setVisibility(expandLibraryExplorerButton, sui::Overlapping);
    setVisibility(PrintPanelsManager::getInstance()->getActivePrintPanel(), sui::Collapsed);
    setVisibility(PrintPanelsManager::getInstance()->printerInfoList, sui::Collapsed);
    setVisibility(printBedLayoutPanelPagesContainer, sui::Collapsed);
    setVisibility(gcodePreviewWidget, sui::Collapsed);
    setVisibility(printPreviewEditModelButton.get(), sui::Collapsed);

    if (panelsToolbar)
        panelsToolbar->selectItem("designButton", false);
    if (viewMenu) {
        viewMenu->setChildEnabled("ShowDesignArea", false);
        viewMenu->setChildEnabled("Show3DPrintPreview", true);
    }
    invalidate();
    sui::engine().update();
}

void DesignScreen::setObjectMode()
{
    setVisibility(this, sui::Visible);
    setVisibility(objectTabBarContainer, sui::Visible);
    setVisibility(leftToolbar, sui::Overlapping);
    setVisibility(PrintPanelsManager::getInstance()->getActivePrintPanel(), sui::Collapsed);
    setVisibility(printBedLayoutPanelPagesContainer, sui::Collapsed);
    setVisibility(gcodePreviewWidget, sui::Collapsed);
    if (panelsToolbar)
        panelsToolbar->selectItem("objectButton", false);
    invalidate();
}

void DesignScreen::setPrintMode()
{
    // The beds are packed on the chosen printer's bed and sliced with the profile chosen for
    // it, even before the panel has been shown since that printer came back.
    PrintPanel* panel = PrintPanelsManager::getInstance()->getActivePrintPanel();
    if (panel)
        panel->followSelectedPrinter();
    SRscene* scene = canvasWidget ? canvasWidget->currentScene() : nullptr;
    unsigned beds = 0;
    if (scene) {
        scene->selectAll(false);
        scene->printMode = true;
        beds = scene->packModelsInToBeds();
    }

    // The print side of the window: the print panel, the printers and the bed list in place of
    // the design tools, the preview or the view as the panel chooses.
    auto showPrintSide = [&] {
        setVisibility(mainScreenContainer.get(), sui::Visible);
        setVisibility(dynamicToolbar, sui::Collapsed);
        setVisibility(orientationCubeWidget, sui::Collapsed);
        setVisibility(childOf(topToolbar, "iconBtns"), sui::Collapsed);
        setVisibility(objectTabBarContainer, sui::Collapsed);
        setVisibility(leftToolbar, sui::Collapsed);
        setVisibility(mouseControlsHelpMenu.get(), sui::Collapsed);
        setVisibility(libraryExplorer, sui::Collapsed);
        setVisibility(expandLibraryExplorerButton, sui::Collapsed);
        setVisibility(PrintPanelsManager::getInstance()->printerInfoList, sui::Visible);
        setVisibility(printBedLayoutPanelPagesContainer, sui::Visible);
        if (panel) {
            panel->visibility = sui::Visible;
            panel->determineMode();
        }
        hideToolInfoNotification();
        // The mode selector follows, whichever command entered print mode.
        if (panelsToolbar)
            panelsToolbar->selectItem("printButton", false);
        if (viewMenu) {
            viewMenu->setChildEnabled("ShowDesignArea", true);
            viewMenu->setChildEnabled("Show3DPrintPreview", false);
        }
    };

    // The beds' STL files are written on a worker, with progress and Cancel: a large bed takes
    // a while. Every bed goes to the selected printer. They are written into the job folder,
    // where each is then moved to its job's name for the engine.
    const std::string selectedKey = printerManager.getSelectedPrinterKey();
    PSAPrinter printer = printerManager.hasPrinter(selectedKey) ? printerManager.getPrinter(selectedKey) : PSAPrinter();
    std::shared_ptr<PrintBedInputs> inputs;
    if (scene && beds > 0) {
        // Behind the progress the window already shows the print side with the preview's bed, as
        // it does once the beds' jobs exist, rather than the models: drawing a large scene once
        // more behind the dialog would take the processors the gathering needs, only to be hidden
        // at its end. A gathering that fails or is cancelled gives the design side back.
        showPrintSide();
        setVisibility(canvasWidget, sui::Collapsed);
        setVisibility(gcodePreviewWidget, sui::Visible);
        bool cancelled = false;
        // The beds' files are written into a folder of this run's own in the jobs' folder,
        // marked as this run's before it is made.
        const std::string bedsName = "beds-" + std::to_string(getpid());
        claimInJobFolder(printerManager.jobFolder(), { bedsName });
        inputs = PrintBedInputs::gatherWithProgress(scene->models, *scene->pool, beds, BuildVolume::of(printer),
                                                    printer.originX, printer.originY,
                                                    printerManager.jobFolder() + "/" + bedsName, cancelled);
        if (!inputs) {
            // Nothing was prepared: the scene stays in design mode.
            if (!cancelled)
                scene->showErrorDialog("NoMemory");
            setSceneMode();
            return;
        }
    }

    if (gcodePreview)
        gcodePreview->resetRotation();

    // A fresh bed list for this entry; the last design-mode entry removed the old one.
    auto* pages = dynamic_cast<sui::Container*>(printBedLayoutPanelPagesContainer);
    IPrintBedLayoutPanel* bedList = nullptr;
    if (pages && printBedLayoutPanel) {
        pages->removeChildren();
        std::shared_ptr<sui::Widget> made = printBedLayoutPanel->clone();
        made->name = "printBedLayoutPanel";
        pages->addChild(made);
        if (auto* part = dynamic_cast<MainScreenPart*>(made.get()))
            part->init(this);
        bedList = dynamic_cast<IPrintBedLayoutPanel*>(made.get());
    }

    printerManager.clearPrintJobs();
    printerManager.selectedPrintJobId.clear();
    // The figures of the beds before are gone with their jobs: the panel shows none until a
    // bed of this entry is sliced and chosen.
    if (panel)
        panel->showChosenBedEstimates();
    // A bed whose slice comes back wakes the resting loop, so the bed list shows it and the
    // slicing bar closes at once rather than at the list's next look.
    // It is called on the slicing thread, so it touches only the wake, never the engine object.
    printerManager.sliceAnswered = [] { sui::Engine::wakeFromOtherThread(); };
    filesystem::path thumbFolder = filesystem::path(dataFolder) / "temp bedthumbs";
    futils::makeDirectory(thumbFolder.str());

    unsigned fitting = 0;
    unsigned slicing = 0;
    // Beds refused for their height alone, and the first such refusal, which names the heights.
    unsigned tooTall = 0;
    unsigned otherwiseRefused = 0;
    BuildVolume::Refusal firstTooTall;
    // Beds no place on the bed can hold, and the first such refusal, which names the sizes.
    unsigned tooWide = 0;
    BuildVolume::Refusal firstTooWide;
    for (unsigned bed = 0; inputs && bed < beds; ++bed) {
        const std::string profileName = panel ? panel->getSelectedPrintProfileName() : std::string();
        AdvancedPrintProfile* profile = printProfileStore().getAdvancedProfile(profileName);
        const std::string settingsText = profile ? profile->toString(&printer) : std::string();
        const int index = printerManager.createPrintJob(settingsText);
        const std::vector<std::string> ids = printerManager.getPrintJobList();
        std::shared_ptr<PSAPrintJob> job = index >= 0 && static_cast<size_t>(index) < ids.size()
            ? printerManager.getPrintJob(ids[static_cast<size_t>(index)]) : nullptr;
        if (!job)
            continue;
        // Nothing of the job is written yet: its files are marked as this run's first.
        claimInJobFolder(printerManager.jobFolder(), { job->id + ".stl", job->id + ".stl.bed", job->id + ".stl.json",
                                                       job->id + ".stl.gcode", job->id + ".stl.gcode.part" });
        job->xOffset = printer.originX;
        job->yOffset = printer.originY;
        job->buildVolume = BuildVolume::of(printer);

        const PrintBedInputs::Bed& input = inputs->bed(bed);
        if (!input.complete) {
            // The job shows the failure rather than waiting for a file that never comes; the bed
            // was not refused for its size, so no "too big" message follows.
            job->failureText = input.failure;
            job->state = PSAPrintJob::kError;
            ++fitting;
            if (input.failure.empty())
                scene->showErrorDialog("NoMemory");
            continue;
        }
        // The chosen printer's height decides too: the refusal names the model's and the
        // printer's height where the bed's own check only says the model is outside.
        const BuildVolume::Refusal& refused = input.refusal;
        // What this printer found of the bed, kept with its file for the re-slices.
        BuildVolume::Refusal found;
        std::string message;
        if (refused.key == "modelTooTall") {
            job->failureText = refused.key;
            job->failureArgs = refused.args;
            job->state = PSAPrintJob::kError;
            found = refused;
            if (tooTall++ == 0)
                firstTooTall = refused;
        } else if (!scene->areModelsInsideBed(message, bed)) {
            // Models wider or deeper than the room the bed leaves them are named with both sizes.
            BuildVolume::Refusal wide;
            if (message == "pleaseResize" && scene->grid) {
                const bool round = scene->grid->isRound();
                const float diameter = 2.0f * (scene->grid->size.x - scene->bedMargin - getBrimWidth());
                wide = footprintRefusal(input.extent, round ? diameter : scene->grid->size.x,
                                        round ? diameter : scene->grid->size.y, round);
            }
            job->state = PSAPrintJob::kError;
            if (!wide.key.empty()) {
                job->failureText = wide.key;
                job->failureArgs = wide.args;
                found = wide;
                if (tooWide++ == 0)
                    firstTooWide = wide;
            } else {
                job->failureText = message;
                found.key = message;
                ++otherwiseRefused;
            }
        } else if (!profile) {
            // Without a print panel or with a profile the store does not know, the bed cannot
            // be sliced: its job shows the failure instead of slicing with nothing.
            SDL_Log("Print mode: no print profile \"%s\" for bed %u", profileName.c_str(), bed);
            job->failureText = "unknownPrintProfile";
            job->state = PSAPrintJob::kError;
            ++fitting;
        } else {
            ++fitting;
            ++slicing;
        }

        // The gathering checked the bed against this printer's volume and origin. Every bed's
        // STL is kept beside its job's, in the job folder, for each slice of the bed, with what
        // the check found: a refused bed is sliced once a re-slice for a printer it fits asks.
        job->volumeChecked = true;
        const std::string kept = job->stlPath + ".bed";
        if (inputs->moveSTL(bed, kept)) {
            job->bedSTL = std::make_shared<const PSAPrintJob::BedSTL>(kept, job->xOffset, job->yOffset,
                                                                      job->buildVolume, found);
        } else if (job->state != PSAPrintJob::kError) {
            job->failureText = "bedFileNotMoved";
            job->state = PSAPrintJob::kError;
            --slicing;
        }
        job->profileName = profileName;
        // The bed's engine is started on its STL now, not on the job's next turn. Its thumbnail
        // waits for the engines to end (see drawDueBedThumbnails).
        if (job->state != PSAPrintJob::kError)
            printerManager.advancePrintJob(job->id);
        job->thumbnailBed = int32_t(bed);
    }
    // With nothing to slice the thumbnails are drawn now; otherwise a step looks for the moment
    // and ends itself. The bed list shows each picture once it is there.
    if (!drawDueBedThumbnails(*this, scene)) {
        auto id = std::make_shared<int>(-1);
        *id = sui::engine().addTurnStep(
            [this, id, scene] {
                if (drawDueBedThumbnails(*this, scene))
                    sui::engine().removeTurnStep(*id);
            },
            [] { return uint64_t(kBedThumbnailWaitMs); });
    }

    // The beds' tiles are in the print side's first frame: made at the list's first look, they
    // would lay the window out and draw it whole once more while the engines start.
    if (bedList)
        bedList->refresh();

    if (slicing > 0) {
        if (slicingBar)
            slicingBar->openWithText("slicingModel");
    } else if (beds > 0 && fitting == 0) {
        printTooBigErrorShow();
        // Models refused for their height or their size alone are named with it, as the print
        // panel names them: the user sees how much smaller they must be.
        auto* body = printTooBigError ? dynamic_cast<sui::Container*>(printTooBigError->findWidgetByName("body").get()) : nullptr;
        if (auto* text = body ? dynamic_cast<sui::TextLabel*>(body->findWidgetByName("text").get()) : nullptr) {
            const Lang* lang = sui::Engine::language();
            const BuildVolume::Refusal& named = tooTall > 0 ? firstTooTall : firstTooWide;
            if (tooTall + tooWide > 0 && otherwiseRefused == 0 && named.args.size() == 2 && lang)
                text->setText(failureMessage(named.key, named.args, lang->getLanguage(),
                                             [lang](const std::string& k) { return lang->key(k); },
                                             settings.units == "inch" ? LengthUnit::Inches : LengthUnit::Millimetres));
            else
                text->setTextKey("vPrintTooBigText");
        }
    }

    showPrintSide();
    // With no bed being sliced nothing comes back to be chosen: the first bed that failed is
    // chosen now, so that the print panel says why rather than showing no bed behind the message.
    if (slicing == 0 && bedList)
        bedList->chooseFirstFailedBed();
    invalidate();
    sui::engine().update();
}

void DesignScreen::printTooBigErrorShow()
{
    if (!printTooBigError)
        return;
    if (auto* caption = dynamic_cast<sui::TextLabel*>(printTooBigErrorCaption)) {
        std::string text;
        caption->setText(sui::Engine::translate(text, "printTooBigCaption") ? text : std::string("printTooBigCaption"));
    }
    // The message cards of the UI file start collapsed.
    printTooBigError->visibility = sui::Visible;
    sui::Screen::getBackStack().showDialog(printTooBigError, true);
}

void DesignScreen::gotoStore()
{
    futils::openURL(webPage(WebPage::Store));
}

void DesignScreen::showAdvancedPrintSettings()
{
    // The settings editor's window, once it is built.
    if (!advancedPrintSettings)
        return;
    advancedPrintSettings->open();
    sui::engine().addScreen(advancedPrintSettings);
    advancedPrintSettings->show();
}
