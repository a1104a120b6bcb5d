#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "printing/CuraSlicing.h"
#include "printing/FilamentStock.h"
#include "printing/JobFiles.h"
#include "printing/PSALink.h"
#include "printing/PSAPrinter.h"
#include "printing/PrintBedButtonThumbnail.h"

class GCODEModelsContainer;

// One print bed on its way from triangles to G-code and onto a printer. The printer manager
// advances it one step per main-loop turn through nextStep.
class PSAPrintJob {
public:
    enum State : std::uint32_t {
        kCreated = 1,
        kSlicing = 2,
        kSliced = 3,
        kReady = 4,
        kPrinting = 5,
        kFinished = 6,
        kError = 7,
        kPreparing = 8,
        // Sent, but the printer never finished it: the agent vanished or was restarted, the
        // printer failed, or the agent no longer knows the job. The end reason says which.
        kInterrupted = 9,
        // Stopped by the user.
        kStopped = 10,
        // The send itself failed; the end reason says why.
        kNotSent = 11,
    };

    PSAPrintJob(std::string folder, std::string settingsText, std::string id);
    // Whether a job in this state is on its way to its G-code: its STL, its engine or the reading
    // of the engine's output still to come.
    static bool slicingUnderWay(std::uint32_t state)
    {
        return state == kCreated || state == kPreparing || state == kSlicing || state == kSliced;
    }
    // Copies every field but the running work (the futures) and the preview; the thumbnail's
    // image and texture are shared with the source.
    PSAPrintJob(const PSAPrintJob& other);
    PSAPrintJob& operator=(const PSAPrintJob&) = delete;
    // Ends the job's engine if it still slices; never waits for it.
    ~PSAPrintJob();

    PSALink::PSALinkCommand nextStep(PSALink::PSALinkesponce reply);
    std::string getCurrentStateMessage() const;
    bool wasSentToPrinter() const
    {
        return state == kPrinting || state == kFinished || state == kInterrupted || state == kStopped;
    }
    // A job that went to a printer and has ended there, one way or another.
    static bool endedOnPrinter(std::uint32_t s)
    {
        return s == kFinished || s == kInterrupted || s == kStopped || s == kNotSent;
    }
    // Renames the job and copies its G-code and settings files to the new name; false when
    // either copy failed (the copy then has no usable G-code).
    bool setNewID(std::string newId);

    std::string settingsPath() const { return jobfiles::settingsBeside(stlPath); }
    // Ends a running engine (SIGTERM, then SIGKILL after 2 s, on the slicing thread) and
    // returns at once; the run ends in "error", which nobody then reads.
    void cancelSlicing();

    std::string id;
    std::string gcodePath;
    // Written by the status poll on the timer thread as well as by the main thread.
    std::atomic<std::uint32_t> state { kCreated };
    std::uint32_t subStep = 0;
    float xOffset = 0;
    float yOffset = 0;
    std::vector<float> triangles;
    std::string folder;
    float filamentVolume = 0;
    // The filament of the settings the bed was last sliced with: its diameter turns the volume
    // into a length, its density (when the settings know it) into a weight.
    FilamentStock filamentStock;
    std::string profileName;
    std::future<bool> stlExportResult;
    std::future<std::string> slicingResult;
    // Called on the slicing thread once slicingResult is ready (the main loop's wake); given by
    // the manager that made the job.
    std::function<void()> sliceAnswered;
    PrintBedButtonThumbnail thumbnail;
    // The bed whose picture the thumbnail is still to get, or -1: a bed's picture waits until no
    // bed is being sliced, since drawing a large bed takes the processors its engine needs.
    std::int32_t thumbnailBed = -1;
    std::weak_ptr<GCODEModelsContainer> previewModels;
    double printTime = 0;
    std::int32_t gcodeLineCount = 0;
    std::int32_t commandSlot = 0;
    // Slicing was cancelled by the user: the job stands in error, and says so.
    bool cancelled = false;
    std::string failureText;
    // The arguments of failureText when it is a message key with placeholders ("%1", "%2").
    std::vector<std::string> failureArgs;
    std::string stlPath;
    std::string settingsText;
    // The printer the settings text, the offsets and the build volume were made for, as its
    // gcodeDefinition(): the G-code fits that printer alone. Set whenever the settings are made
    // for a printer (the manager's createPrintJob, every re-slice); empty for a job made
    // outside the manager, which says nothing about its printer.
    std::string preparedFor;
    // Whether the job's G-code was made for a printer defined as this one is now: a job made for
    // another printer, or for this one before its definition changed, must not go to it.
    bool madeFor(const PSAPrinter& printer) const
    {
        return preparedFor.empty() || preparedFor == printer.gcodeDefinition();
    }
    std::string printerKey;
    // While printing, guarded by the manager's job lock (the status poll writes them on its
    // thread): whether the agent answered the send, the status request sequence number at
    // that moment, whether the user asked the printer to stop, and why the job ended early.
    bool sendAnswered = false;
    std::uint64_t answeredAtPoll = 0;
    bool stopRequested = false;
    // A message key and its arguments, packed (packedReason): shown in the reader's language.
    std::string endReason;
    // The chosen printer's bed: a slice whose extruding moves leave it fails. Set by the
    // caller beside the offsets; unknown (zero) checks only that the slice prints something.
    BuildVolume buildVolume;
    // The triangles were checked against buildVolume at these offsets by whoever gave them
    // (the bed's gathering does): the export does not walk them again.
    bool volumeChecked = false;
    // The bed's STL as its gathering wrote it, the offsets it was moved by, the volume it was
    // checked against and what that check found (an empty key when the bed fits). Each slice,
    // the first and every re-slice, gets it under stlPath as a second name (the engine's run
    // removes that name when done), and the export only writes the settings and starts the
    // engine; with other offsets the file is written again moved by the difference. The file
    // goes with the last job, or copy of a job, that holds it.
    struct BedSTL {
        std::string path;
        float xOffset = 0;
        float yOffset = 0;
        BuildVolume volume;
        BuildVolume::Refusal refusal;
        BedSTL(std::string path_, float x, float y, const BuildVolume& volume_, BuildVolume::Refusal refusal_)
            : path(std::move(path_)), xOffset(x), yOffset(y), volume(volume_), refusal(std::move(refusal_))
        {
        }
        BedSTL(const BedSTL&) = delete;
        BedSTL& operator=(const BedSTL&) = delete;
        ~BedSTL();
    };
    std::shared_ptr<const BedSTL> bedSTL;

private:
    PSALink::PSALinkCommand stepPreparation();
    PSALink::PSALinkCommand stepSlicing();
    void startExport();
    void startSlicing();
    // Runs the engine on a detached thread that fulfils the promise with curaSlice's answer.
    static void launchEngine(std::string settings, std::string stl, BuildVolume volume,
                             std::shared_ptr<SliceControl> control, std::promise<std::string> result);

    std::shared_ptr<SliceControl> m_sliceControl;
};
