#include "printing/PSAPrintJob.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include <SDL_log.h>
#include <rapidjson/document.h>

#include "core/OutsideJson.h"
#include "core/futils.h"
#include "printing/BinarySTL.h"
#include "printing/FailureMessage.h"

namespace {

PSALink::PSALinkCommand emptyCommand(const std::string& jobuuid = "")
{
    PSALink::PSALinkCommand command;
    command.jobuuid = jobuuid;
    return command;
}

bool replyReportsError(const rapidjson::Document& document)
{
    if (!document.IsObject())
        return false;
    auto response = document.FindMember("response");
    if (response == document.MemberEnd() || !response->value.IsObject())
        return false;
    auto status = response->value.FindMember("status");
    return status != response->value.MemberEnd() && status->value.IsString()
        && std::string(status->value.GetString()) == "error";
}

// Reads the facets of a binary STL after its header, a chunk at a time (the bed's file may be
// large), handing each chunk to `each`; false when the file is short by part of a facet, cannot
// be read, or `each` said so.
template <typename Each>
bool forFacetChunks(std::FILE* in, Each each)
{
    std::vector<char> chunk(4096 * binarystl::kFacetBytes);
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
        if (got % binarystl::kFacetBytes != 0 || std::ferror(in) || !each(chunk.data(), got))
            return false;
        if (got < chunk.size())
            return true;
    }
}

// Hands `at` the place of each corner (its x, then y and z) of the whole facets in `chunk`.
template <typename Char, typename At>
void forEachCorner(Char* chunk, std::size_t size, At at)
{
    for (std::size_t facet = 0; facet < size; facet += binarystl::kFacetBytes)
        for (std::size_t corner = 12; corner < 48; corner += 12)
            at(chunk + facet + corner);
}

// Writes the STL at `from` again as `to`, every corner moved by dx and dy; false when either
// file failed.
bool copySTLMoved(const std::string& from, const std::string& to, float dx, float dy)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(from.c_str(), "rb"), &std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(to.c_str(), "wb"), &std::fclose);
    bool copied = in && out;
    char header[binarystl::kHeaderBytes];
    copied = copied && std::fread(header, 1, sizeof header, in.get()) == sizeof header
             && std::fwrite(header, 1, sizeof header, out.get()) == sizeof header;
    copied = copied && forFacetChunks(in.get(), [&](char* chunk, std::size_t got) {
                 forEachCorner(chunk, got, [dx, dy](char* x) {
                     binarystl::putF32(x, binarystl::getF32(x) + dx);
                     binarystl::putF32(x + 4, binarystl::getF32(x + 4) + dy);
                 });
                 return std::fwrite(chunk, 1, got, out.get()) == got;
             });
    if (out) {
        copied = std::fflush(out.get()) == 0 && copied;
        copied = std::fclose(out.release()) == 0 && copied;
    }
    if (!copied) {
        SDL_Log("Could not write the STL file %s from %s", to.c_str(), from.c_str());
        ::unlink(to.c_str());
    }
    return copied;
}

// Why the bed in the STL at `path`, every corner moved by dx and dy, cannot be printed in the
// volume, as BuildVolume::refusal says of a bed's triangles; false when the file cannot be read.
bool refusalOfSTL(const std::string& path, const BuildVolume& volume, float dx, float dy,
                  BuildVolume::Refusal& refused)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    char header[binarystl::kHeaderBytes];
    BuildVolume::Extent extent;
    const bool read = in && std::fread(header, 1, sizeof header, in.get()) == sizeof header
                      && forFacetChunks(in.get(), [&](const char* chunk, std::size_t got) {
                             forEachCorner(chunk, got, [&](const char* x) {
                                 volume.extend(extent, binarystl::getF32(x) + dx, binarystl::getF32(x + 4) + dy,
                                               binarystl::getF32(x + 8));
                             });
                             return true;
                         });
    if (read)
        refused = volume.refusal(extent);
    return read;
}

// What one slicing run put beside the bed: the engine's input (a second name of the bed's file,
// or a copy of it as large as the bed), the settings and what G-code the engine began.
void removeRunFiles(const std::string& settings, const std::string& stl)
{
    for (const std::string& path : { stl, settings, jobfiles::gcodeBeside(stl), jobfiles::gcodeBeside(stl) + ".part" })
        ::unlink(path.c_str());
}

}  // namespace

PSAPrintJob::BedSTL::~BedSTL() { ::unlink(path.c_str()); }

PSAPrintJob::PSAPrintJob(std::string folder_, std::string settingsText_, std::string id_)
    : id(std::move(id_)), folder(std::move(folder_)), settingsText(std::move(settingsText_))
{
}

PSAPrintJob::PSAPrintJob(const PSAPrintJob& other)
    : id(other.id), gcodePath(other.gcodePath), state(other.state.load()), subStep(other.subStep),
      xOffset(other.xOffset), yOffset(other.yOffset), triangles(other.triangles), folder(other.folder),
      filamentVolume(other.filamentVolume), filamentStock(other.filamentStock), profileName(other.profileName), thumbnail(other.thumbnail),
      printTime(other.printTime), gcodeLineCount(other.gcodeLineCount), commandSlot(other.commandSlot),
      cancelled(other.cancelled), failureText(other.failureText), failureArgs(other.failureArgs), stlPath(other.stlPath), settingsText(other.settingsText),
      preparedFor(other.preparedFor), printerKey(other.printerKey), buildVolume(other.buildVolume), volumeChecked(other.volumeChecked),
      bedSTL(other.bedSTL)
{
}

PSAPrintJob::~PSAPrintJob() { cancelSlicing(); }

void PSAPrintJob::cancelSlicing()
{
    if (m_sliceControl)
        m_sliceControl->cancel = true;
    m_sliceControl.reset();
}

PSALink::PSALinkCommand PSAPrintJob::nextStep(PSALink::PSALinkesponce reply)
{
    // No reply yet: nothing to act on.
    if (reply.pending || (reply.response.empty() && state != kCreated))
        return emptyCommand();

    // The reply must be JSON when it answers a real command.
    rapidjson::Document document;
    bool parsed = outsidejson::parse(document, reply.response);
    if (!parsed && !reply.command.empty()) {
        state = kError;
        return emptyCommand();
    }

    // The agent refused the command.
    if (parsed && replyReportsError(document))
        state = kError;

    // One step of the state the job is in.
    switch (state.load()) {
    case kCreated:
        if (subStep == 0) {
            state = kPreparing;
            subStep = 4;
            stlPath = jobfiles::stlPath(folder, id);
            return emptyCommand();
        }
        return stepPreparation();
    case kPreparing:
        return stepPreparation();
    case kSlicing:
        return stepSlicing();
    case kSliced:
        gcodePath = jobfiles::gcodeBeside(stlPath);
        state = kReady;
        return emptyCommand();
    default:
        return emptyCommand();
    }
}

PSALink::PSALinkCommand PSAPrintJob::stepPreparation()
{
    switch (subStep) {
    case 4:
        subStep = 2;
        startExport();
        return emptyCommand();
    case 2:
        // Looked at without waiting: a large bed takes a while to write, and the main loop
        // steps the jobs. The engine was started on the export's thread the moment its input
        // was written.
        if (stlExportResult.valid() && stlExportResult.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            if (stlExportResult.get()) {
                state = kSlicing;
                subStep = 6;
                return emptyCommand(id);
            }
            state = kError;
        }
        return emptyCommand();
    case 5:
        state = kSlicing;
        subStep = 6;
        startSlicing();
        return emptyCommand(id);
    case 3: {
        subStep = 5;
        PSALink::PSALinkCommand command = emptyCommand(id);
        command.command = "curastlfile";
        command.data = stlPath;
        return command;
    }
    case 6: {
        state = kSlicing;
        PSALink::PSALinkCommand command = emptyCommand(id);
        command.command = "curastatus";
        return command;
    }
    default:
        return stepSlicing();
    }
}

void PSAPrintJob::startExport()
{
    // A bed that does not fit the printer is refused before anything is sliced: the engine
    // would cut a tall model off at the printer's height and call the rest a print. The bed's
    // gathering has made this check already for the printer and offsets it was given, and a
    // re-slice of a refused bed is refused the same; a re-slice for another printer, or another
    // place on the bed, checks the bed's file again.
    BuildVolume::Refusal refused;
    if (bedSTL) {
        const bool asChecked = bedSTL->volume == buildVolume && bedSTL->xOffset == xOffset && bedSTL->yOffset == yOffset;
        if (asChecked) {
            refused = bedSTL->refusal;
        } else if (!refusalOfSTL(bedSTL->path, buildVolume, xOffset - bedSTL->xOffset, yOffset - bedSTL->yOffset,
                             refused)) {
            SDL_Log("Print job %s is not sliced: its bed's file %s cannot be read", id.c_str(), bedSTL->path.c_str());
            failureText = "bedFileUnreadable";
            state = kError;
            return;
        }
    } else if (!volumeChecked) {
        refused = buildVolume.refusal(triangles, xOffset, yOffset);
    }
    if (!refused.key.empty()) {
        SDL_Log("Print job %s is not sliced: %s", id.c_str(), refused.key.c_str());
        failureText = refused.key;
        failureArgs = refused.args;
        state = kError;
        return;
    }
    // The engine's input, read by this run alone: it is not waited on to reach the disk.
    if (!futils::saveScratchFile(settingsPath(), settingsText)) {
        // Without its settings the engine cannot slice; the tile shows the job as failed, and
        // why: a full disk or a file-size limit, not the model.
        SDL_Log("Could not write the slicing settings %s", settingsPath().c_str());
        ::unlink(settingsPath().c_str());
        failureText = "sliceSettingsNotWritten";
        failureArgs.clear();
        state = kError;
        return;
    }
    cancelSlicing();
    m_sliceControl = std::make_shared<SliceControl>();
    m_sliceControl->answered = sliceAnswered;
    std::promise<std::string> sliced;
    slicingResult = sliced.get_future();
    if (bedSTL && bedSTL->xOffset == xOffset && bedSTL->yOffset == yOffset) {
        // The bed's file under the job's name: no byte is written, and the engine starts now.
        ::unlink(stlPath.c_str());
        if (::link(bedSTL->path.c_str(), stlPath.c_str()) == 0) {
            std::promise<bool> exported;
            stlExportResult = exported.get_future();
            exported.set_value(true);
            launchEngine(settingsPath(), stlPath, buildVolume, m_sliceControl, std::move(sliced));
            return;
        }
        SDL_Log("Could not link %s as %s (%s): it is copied", bedSTL->path.c_str(), stlPath.c_str(), std::strerror(errno));
    }
    // The STL is written on a worker that starts the engine as soon as the file is complete:
    // no turn of the main loop lies between them. The worker reads the job's triangles in
    // place; the job's end waits for it (the export's future goes before the triangles).
    stlExportResult = std::async(std::launch::async, [this, settings = settingsPath(), stl = stlPath, x = xOffset,
                                                      y = yOffset, volume = buildVolume, control = m_sliceControl,
                                                      source = bedSTL, sliced = std::move(sliced)]() mutable {
        bool exported = false;
        try {
            exported = source ? copySTLMoved(source->path, stl, x - source->xOffset, y - source->yOffset)
                              : exportSTLToCura(stl, triangles, x, y);
        } catch (const std::bad_alloc&) {
            SDL_Log("Not enough memory to write the STL file %s", stl.c_str());
        }
        if (!exported || control->cancel) {
            // A cancelled or failed job's input and settings are not left behind: nothing will
            // slice them, and a slice again writes them anew.
            removeRunFiles(settings, stl);
            sliced.set_value("error");
            if (control->answered)
                control->answered();
            return exported;
        }
        launchEngine(std::move(settings), std::move(stl), volume, std::move(control), std::move(sliced));
        return true;
    });
}

void PSAPrintJob::startSlicing()
{
    cancelSlicing();
    m_sliceControl = std::make_shared<SliceControl>();
    m_sliceControl->answered = sliceAnswered;
    std::promise<std::string> result;
    slicingResult = result.get_future();
    launchEngine(settingsPath(), stlPath, buildVolume, m_sliceControl, std::move(result));
}

void PSAPrintJob::launchEngine(std::string settings, std::string stl, BuildVolume volume,
                               std::shared_ptr<SliceControl> control, std::promise<std::string> result)
{
    // A detached thread and a promise: dropping the job or its future never waits for the
    // engine, which the control flag ends instead.
    auto promise = std::make_shared<std::promise<std::string>>(std::move(result));
    try {
        std::thread([settings = std::move(settings), stl, volume, control, promise] {
            std::string result = curaSlice(settings, stl, volume, control);
            // A run that gives no print, cancelled or failed, leaves nothing of itself behind:
            // nobody reads its files, and the bed's own file serves a slice again. They go before
            // the result is told, so a slice again that waits for it writes its own afresh.
            if (result.compare(0, 8, "finished") != 0)
                removeRunFiles(settings, stl);
            promise->set_value(std::move(result));
            if (control->answered)
                control->answered();
        }).detach();
    } catch (const std::system_error& failure) {
        SDL_Log("No thread for slicing %s: %s", stl.c_str(), failure.what());
        promise->set_value("error");
        if (control->answered)
            control->answered();
    }
}

PSALink::PSALinkCommand PSAPrintJob::stepSlicing()
{
    std::string result;
    // Looked at without waiting; a run still going is asked again on the next step.
    if (slicingResult.valid() && slicingResult.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        result = slicingResult.get();
    if (result.compare(0, 8, "finished") == 0) {
        SliceEstimates estimates = parseSliceEstimates(result);
        if (estimates.hasPrintTime)
            printTime = estimates.printTime;
        if (estimates.hasFilament)
            filamentVolume = estimates.filamentVolume;
        filamentStock = filamentStockOf(settingsText);
        state = kSliced;
        return emptyCommand(id);
    }
    if (result.compare(0, 5, "error") == 0) {
        // "error;" and the reason, when the run knows it: a message key and its arguments.
        if (result.size() > 6 && failureText.empty())
            unpackReason(result.substr(6), failureText, failureArgs);
        state = kError;
        return emptyCommand();
    }
    return emptyCommand(id);
}

std::string PSAPrintJob::getCurrentStateMessage() const
{
    switch (state.load()) {
    case kCreated: {
        static const char* bySubStep[] = { "mStarting", "mPreparing", "mExporting", "mExported",
                                           "mPreparing", "mSlicing", "mSlicing" };
        return subStep < 7 ? bySubStep[subStep] : "";
    }
    case kPreparing:
        return "mPreping";
    case kSlicing:
        return "mSlicing";
    case kSliced:
    case kReady:
        return "mSliced";
    case kPrinting:
        // Until the agent takes the job, nothing prints yet.
        return sendAnswered ? "mPrinting" : "mSending";
    case kFinished:
        return "mFinished";
    case kError:
        return cancelled ? "mCancelled" : "mError";
    case kInterrupted:
        return "mInterrupted";
    case kStopped:
        return "mStopped";
    case kNotSent:
        return "mNotSent";
    default:
        return "";
    }
}

bool PSAPrintJob::setNewID(std::string newId)
{
    id = std::move(newId);
    std::string oldGcode = gcodePath;
    gcodePath = jobfiles::gcodePath(folder, id);
    // The job's own files live in the temporary G-code folder and go with the run: the copy is
    // left to the kernel and not forced to disk, which for a large G-code file on a busy disk
    // held up the Print press for seconds.
    auto copyFile = [](const std::string& from, const std::string& to) {
        std::error_code failed;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failed);
        if (failed)
            SDL_Log("Copying %s to %s failed: %s", from.c_str(), to.c_str(), failed.message().c_str());
        return !failed;
    };
    bool copied = copyFile(oldGcode, gcodePath);
    std::string newSettings = jobfiles::settingsPath(folder, id);
    copied = copyFile(settingsPath(), newSettings) && copied;
    if (!copied)
        SDL_Log("Could not copy the files of print job %s", id.c_str());
    return copied;
}
