/*
 * Keeps the path of the local cloud cache and posts finished envelopes to the web API. The
 * constructor derives the cache folder from the shared one and makes it; SetWebApi supplies the
 * address PostRequest needs. PostRequest sends the text as it stands, so signing must be done
 * before the call.
 */
#include "app/Cloud.h"

#include <SDL_log.h>

Cloud::Cloud(filesystem::path sharedFolder, ICloudMan& cloudMan_) : cloudMan(cloudMan_)
{
    filesystem::path folder = sharedFolder / "cloud";
    cloudFolder = folder.str('/');
    // A missing cache folder is not fatal: the writers into it fail on their own.
    if (!sharedFolder.empty() && !folder.mkdirp())
        SDL_Log("Cannot create the cloud folder %s", cloudFolder.c_str());
}

Cloud::~Cloud()
{
    SDL_Log("Cloud root closed");
}

void Cloud::SetWebApi(const std::string& url, const std::string& secret)
{
    webApiUrl = url;
    signingSecret = secret;
}

platform::HttpReply Cloud::PostRequest(const std::string& text, const std::atomic<bool>* abort) const
{
    if (webApiUrl.empty()) {
        platform::HttpReply reply;
        reply.error = platform::HttpReply::Error::NoConnection;
        reply.message = "No web-API address is set";
        return reply;
    }
    platform::HttpRequest request;
    request.url = webApiUrl;
    request.headers = { { "Accept", "application/json" }, { "Content-Type", "application/json" } };
    request.body = text;
    request.caFile = caPath;
    // Only the pointer is handed on, so the flag must stay alive until httpPost returns.
    request.cancel = abort;
    return platform::httpPost(request);
}

void Cloud::Load() {}

void Cloud::ProcessEvents() {}
