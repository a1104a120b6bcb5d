// Reply frames of the printer agent: the 8-byte header, then the payload that the link checks
// as JSON and the print-job pipeline reads at every step.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <SDL.h>
#include <rapidjson/document.h>

#include "core/OutsideJson.h"
#include "printing/AgentFrame.h"
#include "printing/PSALink.h"
#include "printing/PSAPrintJob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_CRITICAL);
    if (size < agentframe::kHeaderSize)
        return 0;
    std::uint32_t length = agentframe::decodeLength({ data[4], data[5], data[6], data[7] });
    if (length > PSALink::kMaxReplyLength)
        return 0;
    std::size_t available = size - agentframe::kHeaderSize;
    std::string payload(reinterpret_cast<const char*>(data) + agentframe::kHeaderSize,
                        length < available ? length : available);
    rapidjson::Document document;
    outsidejson::parse(document, payload);

    // Every state a job can meet a reply in, with no work of its own running.
    PSALink::PSALinkesponce reply;
    reply.command = "curastatus";
    reply.response = payload;
    for (std::uint32_t state : { PSAPrintJob::kPreparing, PSAPrintJob::kSlicing, PSAPrintJob::kSliced,
                                 PSAPrintJob::kReady, PSAPrintJob::kPrinting }) {
        PSAPrintJob job("/nonexistent", "{}", "fuzz");
        job.state = state;
        job.subStep = state == PSAPrintJob::kPreparing ? 3 : 6;
        job.stlPath = "/nonexistent/fuzz.stl";
        job.nextStep(reply);
    }
    return 0;
}
