#include "cloud/CloudConfig.h"

#include <SDL_log.h>

#include <cstdlib>
#include <strings.h>
#include <utility>

#include "core/futils.h"

namespace {

std::string trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return {};
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

struct Key {
    const char* fileName;
    const char* environmentName;
    std::string CloudConfig::*field;
};

constexpr Key kKeys[] = {
    { "web_api_url", "T3D_CLOUD_WEB_API_URL", &CloudConfig::webApiUrl },
    { "push_socket_host", "T3D_CLOUD_PUSH_SOCKET_HOST", &CloudConfig::pushSocketHost },
    { "design_store_url", "T3D_CLOUD_DESIGN_STORE_URL", &CloudConfig::designStoreUrl },
    { "signing_secret", "T3D_CLOUD_SIGNING_SECRET", &CloudConfig::signingSecret },
    { "password_key", "T3D_CLOUD_PASSWORD_KEY", &CloudConfig::passwordKey },
    { "user_id_file", "T3D_CLOUD_USER_ID_FILE", &CloudConfig::userIdFileName },
    { "ca_file", "T3D_CLOUD_CA_FILE", &CloudConfig::caFile },
    { "store_url", "T3D_CLOUD_STORE_URL", &CloudConfig::storeUrl },
    { "web_site_url", "T3D_CLOUD_WEB_SITE_URL", &CloudConfig::webSiteUrl },
    { "print_store_url", "T3D_CLOUD_PRINT_STORE_URL", &CloudConfig::printStoreUrl },
};

// `base` without its trailing slashes, then `path`; the fallback when `base` is not https.
std::string pageOf(const std::string& base, const char* fallback, const char* path)
{
    std::string site = base;
    // A host must follow the scheme: "https:///" would otherwise lose its slashes below and
    // become "https:" followed by the path.
    if (site.compare(0, 8, "https://") != 0 || site.size() <= 8 || site[8] == '/') {
        if (!site.empty())
            SDL_Log("A web site address that is not https is not used: %s", site.c_str());
        site = fallback;
    }
    while (!site.empty() && site.back() == '/')
        site.pop_back();
    return site + (path ? path : "");
}

// The key of passwords saved by earlier versions, when one of them made and kept it.
std::string keptPasswordKey(const filesystem::path& sharedFolder)
{
    const std::string file = (sharedFolder / "cloud" / "password-key").str('/');
    return trimmed(futils::loadFileString(file.c_str()));
}

}  // namespace

void CloudConfig::read(const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        const std::string name = trimmed(line.substr(0, equals));
        for (const Key& key : kKeys) {
            if (name == key.fileName)
                this->*key.field = trimmed(line.substr(equals + 1));
        }
    }
}

void CloudConfig::readEnvironment()
{
    for (const Key& key : kKeys) {
        if (const char* value = std::getenv(key.environmentName))
            this->*key.field = value;
    }
}

CloudConfig CloudConfig::load(const filesystem::path& sharedFolder)
{
    CloudConfig config;
    if (!sharedFolder.empty()) {
        const std::string file = (sharedFolder / "cloud.conf").str('/');
        config.read(futils::loadFileString(file.c_str()));
    }
    config.readEnvironment();
    if (config.passwordKey.empty() && !sharedFolder.empty())
        config.passwordKey = keptPasswordKey(sharedFolder);
    return config;
}

std::string CloudConfig::storePage(const char* path) const
{
    return pageOf(storeUrl, kDefaultStoreUrl, path);
}

std::string CloudConfig::webSitePage(const char* path) const
{
    return pageOf(webSiteUrl, kDefaultWebSiteUrl, path);
}

std::string CloudConfig::printStorePage(const char* path) const
{
    return pageOf(printStoreUrl, kDefaultPrintStoreUrl, path);
}

bool CloudConfig::isHttpsUrl(const std::string& url)
{
    // Schemes are compared without regard to case; something must follow the scheme.
    constexpr size_t kSchemeLength = 8;
    return url.size() > kSchemeLength && strncasecmp(url.c_str(), "https://", kSchemeLength) == 0
        && url[kSchemeLength] != '/';
}

std::string CloudConfig::unsafeSetting() const
{
    if (!webApiUrl.empty() && !isHttpsUrl(webApiUrl))
        return "web_api_url";
    if (!designStoreUrl.empty() && !isHttpsUrl(designStoreUrl))
        return "design_store_url";
    // The push socket speaks plain TCP to a host name: an address with a scheme, a path or a
    // port belongs to another kind of peer and is not used.
    if (pushSocketHost.find_first_of(":/ \t@") != std::string::npos)
        return "push_socket_host";
    return {};
}
