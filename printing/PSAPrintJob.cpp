#include "printing/PSAPrintJob.h"

#include <chrono>
#include <iostream>
#include <utility>

#include <SDL_log.h>
#include <rapidjson/document.h>

#include "core/futils.h"
#include "printing/CuraSlicing.h"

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

}  // namespace

PSAPrintJob::PSAPrintJob(std::string folder_, std::string settingsText_, std::string id_)
    : id(std::move(id_)), folder(std::move(folder_)), settingsText(std::move(settingsText_))
{
}

PSAPrintJob::PSAPrintJob(const PSAPrintJob& other)
    : id(other.id), gcodePath(other.gcodePath), state(other.state.load()), subStep(other.subStep),
      xOffset(other.xOffset), yOffset(other.yOffset), triangles(other.triangles), folder(other.folder),
      filamentVolume(other.filamentVolume), profileName(other.profileName), thumbnail(other.thumbnail),
      printTime(other.printTime), gcodeLineCount(other.gcodeLineCount), commandSlot(other.commandSlot),
      failureText(other.failureText), stlPath(other.stlPath), settingsText(other.settingsText),
      printerKey(other.printerKey)
{
}

PSALink::PSALinkCommand PSAPrintJob::nextStep(PSALink::PSALinkesponce reply)
{
    // 1. No reply yet: nothing to act on.
    if (reply.response.empty() && state != kCreated)
        return emptyCommand();

    // 2. The reply must be JSON when it answers a real command.
    rapidjson::Document document;
    bool parsed = !document.Parse(reply.response.c_str()).HasParseError();
    if (!parsed && !reply.command.empty()) {
        state = kError;
        return emptyCommand();
    }

    // 3. The agent refused the command.
    if (parsed && replyReportsError(document))
        state = kError;

    // 4. One step of the state the job is in.
    switch (state.load()) {
    case kCreated:
        if (subStep == 0) {
            state = kPreparing;
            subStep = 4;
            stlPath = folder + "/" + id + ".stl";
            return emptyCommand();
        }
        return stepPreparation();
    case kPreparing:
        return stepPreparation();
    case kSlicing:
        return stepSlicing();
    case kSliced:
        gcodePath = stlPath + ".gcode";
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
        if (stlExportResult.valid()) {
            bool exported = stlExportResult.get();
            if (exported)
                subStep = 5;
            else
                state = kError;
        }
        return emptyCommand();
    case 5:
        state = kSlicing;
        subStep = 6;
        slicingResult = std::async(std::launch::async, curaSlice, settingsPath(), stlPath);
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
    std::string settings = settingsText;
    if (!futils::saveFileString(settingsPath().c_str(), settings)) {
        // Without its settings the engine cannot slice; the tile shows the job as failed.
        SDL_Log("Could not write the slicing settings %s", settingsPath().c_str());
        state = kError;
        return;
    }
    stlExportResult = std::async(std::launch::async, exportSTLToCura, stlPath, triangles, xOffset, yOffset);
}

PSALink::PSALinkCommand PSAPrintJob::stepSlicing()
{
    std::string result;
    if (slicingResult.valid()) {
        switch (slicingResult.wait_for(std::chrono::microseconds(1))) {
        case std::future_status::ready:
            result = slicingResult.get();
            break;
        case std::future_status::timeout:
            std::cout << "timeout" << std::endl;
            break;
        case std::future_status::deferred:
            std::cout << "deferred" << std::endl;
            break;
        }
    }
    if (result.compare(0, 8, "finished") == 0) {
        SliceEstimates estimates = parseSliceEstimates(result);
        if (estimates.hasPrintTime)
            printTime = estimates.printTime;
        if (estimates.hasFilament)
            filamentVolume = estimates.filamentVolume;
        state = kSliced;
        return emptyCommand(id);
    }
    if (result == "error") {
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
        return "mPrinting";
    case kFinished:
        return "mFinished";
    case kError:
        return "mError";
    default:
        return "";
    }
}

bool PSAPrintJob::setNewID(std::string newId)
{
    id = std::move(newId);
    std::string oldGcode = gcodePath;
    gcodePath = folder + "/" + id + ".stl" + ".gcode";
    bool copied = futils::copy(oldGcode, gcodePath);
    std::string newSettings = folder + "/" + id + ".stl" + ".json";
    copied = futils::copy(settingsPath(), newSettings) && copied;
    if (!copied)
        SDL_Log("Could not copy the files of print job %s", id.c_str());
    return copied;
}
