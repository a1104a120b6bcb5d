// An HTTP peer's reply as the client takes it: status line, headers and a body of any length or
// encoding, cut off anywhere. The body kept never exceeds the request's bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/HttpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLogs();
    // The server: reads the request up to its blank line, answers with the input and hangs up.
    static fuzzsupport::LoopbackPeer* server = new fuzzsupport::LoopbackPeer(
        [](const std::string& request) { return request.find("\r\n\r\n") != std::string::npos; });
    server->setReply(data, size);
    platform::HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(server->port) + "/api";
    request.maxReplyBytes = 64u << 10;
    request.connectTimeoutSeconds = 5;
    request.stallTimeoutSeconds = 5;
    platform::HttpReply reply = platform::httpGet(request);
    if (reply.body.size() > request.maxReplyBytes)
        std::abort();
    return 0;
}
