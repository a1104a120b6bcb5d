#include "cloud/CloudLibrary.h"

#include <sys/stat.h>

#include "cloud/Cloud.h"
#include "core/strutil.h"

CloudLibrary::CloudLibrary(Cloud& cloud_, const std::string& email_, bool autoLogin_)
    : cloud(cloud_), email(email_), folderName(email_), autoLogin(autoLogin_)
{
    strutil::tolower(folderName);
}

bool CloudLibrary::Load()
{
    if (!filesystem::is_safe_component(folderName))
        return false;
    const std::string state = (cloud.GetCloudFolder() / folderName / "state").str('/');
    struct stat status {};
    if (stat(state.c_str(), &status) != 0)
        return false;
    signedInOnce = true;
    return true;
}

bool CloudLibrary::Save(bool)
{
    return true;
}

void CloudLibrary::SetAutoLogin(bool on)
{
    if (autoLogin.exchange(on) != on)
        cloud.SetIdentChanged();
}

std::string CloudLibrary::GetUserId() const
{
    std::lock_guard lock(userIdMutex);
    return userId;
}

void CloudLibrary::SetUserId(const std::string& id)
{
    std::lock_guard lock(userIdMutex);
    userId = id;
}
