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

void Cloud::Load() {}

void Cloud::ProcessEvents() {}
