#pragma once

// Shared by the tests of the print-bed row: the whole main window in print mode, with its print
// panel, slicing dialog, G-code preview and the row print mode cloned from its template. The
// printer manager's status poll runs on SDL's timer thread against a private, silent agent port;
// the jobs' own steps are run by the tests.

#include <SDL.h>

#include <memory>
#include <string>

#include "core/ResourceLocator.h"
#include "panels/SlicingBarDialog.h"
#include "printui/GCODEModelsWidget.h"
#include "printui/PrintBedLayoutPanel.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"
#include "telemetry/Logger.h"
#include "tests/panels/PanelsTestKit.h"
#include "tests/printing/AgentHarness.h"
#include "tests/printing/SliceFixtures.h"
#include "tests/printui/MainWindowKit.h"

namespace bedlisttest {

class BedListRig {
public:
    BedListRig()
    {
        // The engine and the agent live in the build's resource folder.
        resources::setResourceFolder(printingtest::buildResources());
        futils::makeDirectory(printers().jobFolder());
        enterPrintMode();
        preview = dynamic_cast<GCODEModelsWidget*>(window.screen->gcodePreviewWidget);
        dialog = dynamic_cast<SlicingBarDialog*>(window.screen->slicingBarDialog.get());
        // The user takes part in the usage-data programme: the print panel's events are written.
        window.settings->pip = Logger::kConsentGiven;
        Logger::getInstance()->setUserIdPath(window.home.home() + "/user.id");
        Logger::getInstance()->init(window.home.home(), &window.settings->pip, nullptr);
        std::remove(Logger::getInstance()->eventsFilePath().c_str());
    }
    ~BedListRig() { resources::setResourceFolder(""); }

    // Print mode as the Print button enters it: a fresh row, a job per bed of the scene.
    void enterPrintMode()
    {
        window.screen->setPrintMode();
        frames();
        panel = window.panel();
        row = panel ? dynamic_cast<PrintBedLayoutPanel*>(panel->getPrintBedLayoutPanel()) : nullptr;
    }

    PrinterManager& printers() { return window.screen->printerManager; }
    sui::Screen& screen() { return *window.screen; }

    // A job waiting in the given state, with its G-code file and a picture.
    std::shared_ptr<PSAPrintJob> addJob(uint32_t state, const std::string& gcodePath = "", uint32_t colour = 0xFFD98B3D)
    {
        int index = printers().createPrintJob(printingtest::profileText("Standard (PLA)"));
        auto job = printers().getPrintJob(printers().getPrintJobList().at(static_cast<std::size_t>(index)));
        job->cancelSlicing();
        job->state = state;
        job->gcodePath = gcodePath;
        job->profileName = "Standard (PLA)";
        paint(job->thumbnail, colour);
        return job;
    }

    // A 256 x 256 white picture with a coloured block in its middle (colour as 0xAABBGGRR).
    static void paint(PrintBedButtonThumbnail& thumbnail, uint32_t colour)
    {
        SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_ABGR8888);
        SDL_FillRect(image, nullptr, 0xFFFFFFFF);
        SDL_Rect block { 72, 72, 112, 112 };
        SDL_FillRect(image, &block, colour);
        thumbnail.setImage(image);
    }

    PrintBedButton* tile(const std::string& id) const
    {
        return dynamic_cast<PrintBedButton*>(list()->findWidgetByName(id.c_str()).get());
    }
    sui::Widget* closeIcon(const std::string& id) const
    {
        return list()->findWidgetByName((id + PrintBedLayoutPanel::kCloseSuffix).c_str()).get();
    }
    sui::SelectionList* list() const { return row->bedSelectionList; }
    // The tiles in the row, close icons left out.
    int tileCount() const
    {
        int n = 0;
        for (const auto& child : list()->children)
            n += dynamic_cast<PrintBedButton*>(child.get()) ? 1 : 0;
        return n;
    }
    std::string estimate(sui::Widget* label) const
    {
        auto* text = dynamic_cast<sui::TextLabel*>(label);
        return text ? text->getText() : std::string("(no label)");
    }
    std::string usageEvents() const { return t3dtest::TempDir::read(Logger::getInstance()->eventsFilePath()); }

    // The loop's turns for a span of the engine's clock, 17 ms apart, each drawing the frame it
    // wants (a layout, a changed picture) as the application does; and a whole frame whenever
    // the row's refresh, which it makes in its draw while no slicing dialog is up, is due (every
    // 50 ms, counted across calls: a wait that turns a few steps at a time, as sliceAll does,
    // would otherwise draw a whole frame at each call). A whole frame at every turn would only
    // draw the same window again: in software GL each takes some 30 ms of processor time.
    void frames(uint64_t ms = 150)
    {
        const uint64_t until = window.fixture.clock.now() + ms;
        while (window.fixture.clock.now() < until) {
            sui::engine().step();
            if (window.fixture.clock.now() >= refreshDue) {
                sui::engine().nextFrameTime = 0;
                sui::engine().runOnce(true);
                refreshDue = window.fixture.clock.now() + kRowRefreshMs;
            }
            window.fixture.clock.advance(17);
        }
    }
    static constexpr uint64_t kRowRefreshMs = 50;
    uint64_t refreshDue { 0 };

    printingtest::AgentEnvironment agentEnv;  // private port: the poll reaches no agent
    // The poll's requests time out on it, as with an agent that is slow to answer; a port nobody
    // listens on would tell the printer manager the agent is gone and end the tests' printing jobs
    // as soon as the first poll came back, which on a busy machine is during a test.
    printingtest::SilentAgentPort silentAgent { agentEnv.port() };
    printuitest::MainWindow window;
    t3dtest::TempDir dir;
    MultiPrintPanel* panel { nullptr };
    PrintBedLayoutPanel* row { nullptr };
    GCODEModelsWidget* preview { nullptr };
    SlicingBarDialog* dialog { nullptr };
};

}  // namespace bedlisttest
