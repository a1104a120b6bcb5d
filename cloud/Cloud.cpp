#include "cloud/Cloud.h"

#include <SDL_log.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "cloud/CloudEntry.h"
#include "cloud/CloudLibrary.h"
#include "cloud/ICloudMan.h"
#include "cloud/CloudRequest.h"
#include "core/PrivateFiles.h"
#include "core/CloudUtils.h"
#include "core/OutsideJson.h"
#include "core/futils.h"
#include "platform/TcpExchange.h"
#include "core/strutil.h"

namespace {

// The fields of an "ident" account line: cut at every run of tabs and spaces.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream words(line);
    for (std::string word; words >> word;)
        out.push_back(word);
    return out;
}

}  // namespace

Cloud::Cloud(filesystem::path sharedFolder, ICloudMan& cloudMan_)
    : cloudMan(cloudMan_), taskQueue(std::make_unique<CloudTaskQueue>(4))
{
    cloudFolder = sharedFolder / "cloud";
    // Folder creation failures are not reported: the writers into them fail on their own.
    thumbsFolder = cloudFolder / "thumbs";
    cacheFolder = cloudFolder / "cache";
    kitsFolder = cacheFolder / "kits";
    fontsFolder = cacheFolder / "fonts";
    if (cloudFolder.is_absolute()) {
        // The accounts' files are the user's alone, also in a folder an earlier version made.
        futils::makePrivateFolder(cloudFolder.str('/'));
        for (const filesystem::path* folder : { &thumbsFolder, &cacheFolder, &kitsFolder, &fontsFolder })
            futils::makePrivateFolder(folder->str('/'));
    }
    deviceName = CloudUtils::GetDeviceName();
    Configure(CloudConfig::load(sharedFolder.empty() ? filesystem::path() : sharedFolder));
}

Cloud::~Cloud()
{
    // Every transfer of this root ends now, whatever its peer does; what follows only joins
    // threads whose transfers have already been told to stop.
    shuttingDown = true;
    if (identChanged)
        Save(false);
    { std::lock_guard wait(endpointMutex); }
    // The tasks work for the libraries: they end (queued ones unrun) before any library goes.
    // The queue is stopped while still in place, since a running task reaches it through
    // this root (progress, follow-up tasks) until its worker has let it go.
    taskQueue->Shutdown();
    taskQueue.reset();
    // A library may be held past the root (the glue keeps the current one until after it): its
    // request worker and push socket reach into this root, so they end now, whoever holds it.
    // They are joined outside the lock: no lock is held while a thread is waited for.
    std::list<std::shared_ptr<CloudLibrary>> closing;
    {
        std::lock_guard lock(librariesMutex);
        closing.swap(libraries);
    }
    for (const auto& library : closing)
        library->StopThreads();
    closing.clear();
    {
        std::unique_lock lock(transfersMutex);
        transfersDone.wait(lock, [this] { return transfersRunning == 0; });
    }
    SDL_Log("Cloud root closed");
}

bool Cloud::Load(bool inBackground)
{
    const std::string file = (cloudFolder / "ident").str('/');
    // The fixed temporary of earlier versions, left by a save that was killed.
    if (cloudFolder.is_absolute())
        std::remove((file + ".tmp").c_str());
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) {
        Save(false);
        return false;
    }
    std::ifstream in(file);
    if (!in) {
        SDL_Log("Cannot open file %s", file.c_str());
        SDL_Log("Cannot load indentity");
        return false;
    }
    std::string line;
    if (!std::getline(in, line)) {
        SDL_Log("Cannot load indentity");
        return false;
    }
    {
        std::lock_guard lock(hashMutex);
        deviceHash = line;
    }
    while (std::getline(in, line)) {
        const std::vector<std::string> parts = fields(line);
        if (parts.size() != 2)
            continue;
        AddLibrary(parts[1], std::atoi(parts[0].c_str()), inBackground);
    }
    return true;
}

bool Cloud::Save(bool saveLibraries)
{
    // Without a shared data folder there is no cache to keep the identity in.
    if (!cloudFolder.is_absolute())
        return false;
    const std::string file = (cloudFolder / "ident").str('/');
    std::string text = GetDeviceHash() + "\n";
    std::list<std::shared_ptr<CloudLibrary>> known;
    {
        std::lock_guard lock(librariesMutex);
        for (const auto& library : libraries) {
            // A library still being read was known when it was listed.
            if (library->IsSignedInOnce() || library->IsLoading())
                known.push_back(library);
        }
    }
    for (const auto& library : known) {
        if (saveLibraries)
            library->Save(false);
        text += std::to_string(library->GetAutoLogin() ? 1 : 0) + "\t" + library->GetEmail() + "\n";
    }
    // Written beside and renamed into place, readable by the user alone: a failed write keeps
    // the last good file.
    return futils::savePrivateFile(file, text.data(), text.size());
}

const std::string& Cloud::GetDeviceHash()
{
    std::lock_guard lock(hashMutex);
    if (deviceHash.empty()) {
        deviceHash = CloudUtils::GenerateUuid(20);
        identChanged = true;
    }
    return deviceHash;
}

void Cloud::SetCAPath(filesystem::path path)
{
    caPath = std::move(path);
}

void Cloud::Configure(const CloudConfig& config_)
{
    {
        std::lock_guard lock(secretsMutex);
        config = config_;
    }
    CheckConfiguration();
}

void Cloud::SetWebApi(const std::string& url, const std::string& signingSecret)
{
    config.webApiUrl = url;
    {
        std::lock_guard lock(secretsMutex);
        config.signingSecret = signingSecret;
    }
    CheckConfiguration();
}

std::string Cloud::GetSigningSecret() const
{
    std::lock_guard lock(secretsMutex);
    return config.signingSecret;
}

std::string Cloud::GetPasswordKey() const
{
    std::lock_guard lock(secretsMutex);
    return config.passwordKey;
}

void Cloud::CheckConfiguration()
{
    const std::string refused = config.unsafeSetting();
    if (!refused.empty() && configuredSafely)
        SDL_Log("The cloud services are not configured safely (%s is not an https address or a host name): "
                "no request is made",
                refused.c_str());
    configuredSafely = refused.empty();
}

void Cloud::SetTimeouts(long connectSeconds, long stallSeconds)
{
    connectTimeoutSeconds = connectSeconds;
    stallTimeoutSeconds = stallSeconds;
}

std::shared_ptr<CloudLibrary> Cloud::AddLibrary(const std::string& email, int autoLogin, bool inBackground)
{
    // The account's folder is named by its e-mail: one that could name another folder is
    // refused, whether typed at sign-in or read from "ident".
    std::string folderName = email;
    strutil::tolower(folderName);
    if (!CloudLibrary::IsUsableEmail(folderName)) {
        SDL_Log("An account e-mail that cannot name a folder was refused");
        return nullptr;
    }
    auto library = std::make_shared<CloudLibrary>(*this, email, (autoLogin & 1) != 0);
    // The library has made its folder: a new account finds no index there and starts empty.
    if (inBackground)
        library->BeginLoad(backgroundLoadBytes);
    else
        library->Load();
    std::lock_guard lock(librariesMutex);
    libraries.push_back(library);
    return library;
}

std::shared_ptr<CloudLibrary> Cloud::FindLibrary(const std::string& folderName) const
{
    std::lock_guard lock(librariesMutex);
    for (const auto& library : libraries) {
        if (library->GetFolderName() == folderName)
            return library;
    }
    return nullptr;
}

std::vector<std::shared_ptr<CloudLibrary>> Cloud::GetLibraries() const
{
    std::lock_guard lock(librariesMutex);
    return { libraries.begin(), libraries.end() };
}

std::shared_ptr<CloudLibrary> Cloud::FindLibraryByEmail(const std::string& email) const
{
    std::string folderName = email;
    strutil::tolower(folderName);
    return FindLibrary(folderName);
}

bool Cloud::SetDefaultLibrary(const std::string& folderName)
{
    std::lock_guard lock(librariesMutex);
    if (libraries.empty())
        return false;
    for (auto it = std::next(libraries.begin()); it != libraries.end(); ++it) {
        if ((*it)->GetFolderName() == folderName) {
            libraries.splice(libraries.begin(), libraries, it);
            identChanged = true;
            return true;
        }
    }
    return false;
}

std::shared_ptr<CloudLibrary> Cloud::GetDefaultLibrary() const
{
    std::lock_guard lock(librariesMutex);
    return libraries.empty() ? nullptr : libraries.front();
}

bool Cloud::IsFileTypeSupported(CloudEntry* entry)
{
    std::string extension = entry ? CloudUtils::GetFileExtension(entry->GetName()) : std::string(".");
    extension.erase(0, 1);
    return cloudMan.IsFileTypeSupported(entry, extension.c_str());
}

bool Cloud::IsFileTypeSupported(CloudEntry* entry, const char* extension)
{
    return cloudMan.IsFileTypeSupported(entry, extension);
}

void Cloud::ProcessEvents()
{
    std::list<std::shared_ptr<CloudLibrary>> turn;
    {
        std::lock_guard lock(librariesMutex);
        turn = libraries;
    }
    for (const auto& library : turn)
        library->ProcessEvents();
    taskQueue->ProcessEvents(this);
}

void Cloud::AddTask(CloudTask* task)
{
    taskQueue->add_task(task);
}

void Cloud::AddTaskGroup(const std::shared_ptr<CloudTaskGroup>& group)
{
    taskQueue->add_task_group(group, nullptr);
}

Thumbnail* Cloud::CreateThumbnail()
{
    return cloudMan.CreateThumbnail();
}

filesystem::path Cloud::GetThumbPath(CloudEntry* entry) const
{
    return thumbsFolder / entry->GetId();
}

filesystem::path Cloud::GetFilePath(CloudEntry* entry) const
{
    return cacheFolder / entry->GetId();
}

void Cloud::SetupSession(platform::HttpRequest& request) const
{
    // A configured bundle wins over the shell's: a person or a test points the service at a
    // stand-in signed by a CA of its own.
    request.caFile = !config.caFile.empty() ? config.caFile : caPath.str('/');
    request.connectTimeoutSeconds = connectTimeoutSeconds;
    request.stallTimeoutSeconds = stallTimeoutSeconds;
    request.totalTimeoutSeconds = deadlines.webApiSeconds;
    request.stop = &shuttingDown;
}

void Cloud::SetupWebApiSession(platform::HttpRequest& request) const
{
    SetupSession(request);
    request.url = config.webApiUrl;
    request.headers = { { "Accept", "application/json" }, { "Content-Type", "application/json" } };
}

platform::HttpReply Cloud::PostRequest(const std::string& text, const std::atomic<bool>* abort)
{
    platform::HttpRequest request;
    SetupWebApiSession(request);
    request.body = text;
    request.cancel = abort;
    return Perform(request, true);
}

platform::HttpReply Cloud::PostRequest(const std::string& text, decltype(platform::HttpRequest::progressHook) hook,
                                       void* user)
{
    platform::HttpRequest request;
    SetupWebApiSession(request);
    request.body = text;
    request.totalTimeoutSeconds = deadlines.uploadSeconds;
    request.progressHook = hook;
    request.progressUser = user;
    return Perform(request, true);
}

platform::HttpReply Cloud::GetRequest(const std::string& url)
{
    platform::HttpRequest request;
    SetupSession(request);
    request.url = url;
    request.headers = { { "Accept", "application/json" }, { "Content-Type", "application/json" } };
    return Perform(request, false);
}

platform::HttpReply Cloud::GetRequest(const std::string& url, std::size_t maxReplyBytes, const std::atomic<bool>* abort)
{
    platform::HttpRequest request;
    SetupSession(request);
    request.url = url;
    request.totalTimeoutSeconds = deadlines.thumbnailSeconds;
    request.maxReplyBytes = maxReplyBytes;
    request.cancel = abort;
    return Perform(request, false);
}

platform::HttpReply Cloud::Post(const std::string& url, const std::string& body,
                                std::vector<std::pair<std::string, std::string>> headers,
                                const std::atomic<bool>* abort)
{
    platform::HttpRequest request;
    SetupSession(request);
    request.url = url;
    request.totalTimeoutSeconds = deadlines.downloadSeconds;
    request.body = body;
    request.headers = std::move(headers);
    request.cancel = abort;
    return Perform(request, true);
}

bool Cloud::GetCloudSocketServerEndPoint(std::string& host, uint16_t& port)
{
    std::lock_guard lock(endpointMutex);
    if (!endpointHost.empty()) {
        host = endpointHost;
        port = endpointPort;
        return true;
    }
    const platform::HttpReply reply = PostRequest(CloudRequest("get_api_settings").ToString(GetSigningSecret()), nullptr);
    rapidjson::Document document;
    if (!outsidejson::parse(document, reply.body) || !document.IsObject())
        return false;
    auto data = document.FindMember("data");
    if (data == document.MemberEnd() || !data->value.IsObject())
        return false;
    auto success = data->value.FindMember("success");
    auto settings = data->value.FindMember("settings");
    if (success == data->value.MemberEnd() || !success->value.IsTrue() || settings == data->value.MemberEnd()
        || !settings->value.IsObject())
        return false;
    auto name = settings->value.FindMember("cloud_socket_server_host");
    auto number = settings->value.FindMember("cloud_socket_server_port");
    if (name == settings->value.MemberEnd() || !name->value.IsString() || number == settings->value.MemberEnd()
        || !number->value.IsUint())
        return false;
    // A configured host stands in for the one the web API names (a stand-in's, say).
    const std::string named = config.pushSocketHost.empty() ? std::string(name->value.GetString()) : config.pushSocketHost;
    const auto resolvedPort = static_cast<uint16_t>(number->value.GetUint() & 0xffff);
    platform::TcpExchange probe(std::chrono::steady_clock::now() + std::chrono::seconds(connectTimeoutSeconds), &shuttingDown);
    if (probe.resolve(named, resolvedPort) != platform::TcpExchange::Outcome::Done) {
        SDL_Log("Failed to resolve the server hostname: %s", probe.error().c_str());
        return false;
    }
    endpointHost = named;
    endpointPort = resolvedPort;
    host = endpointHost;
    port = endpointPort;
    return true;
}

platform::HttpReply Cloud::Perform(platform::HttpRequest& request, bool post)
{
    if (request.url.empty()) {
        platform::HttpReply reply;
        reply.error = platform::HttpReply::Error::NoConnection;
        reply.message = "No web-API address is configured";
        return reply;
    }
    // Every peer of this root sees the account's password or token: none is reached in the
    // clear, and none at all while the configuration is unsafe.
    if (!configuredSafely || !CloudConfig::isHttpsUrl(request.url)) {
        platform::HttpReply reply;
        reply.error = platform::HttpReply::Error::Failed;
        reply.message = "The cloud services are not configured safely";
        return reply;
    }
    {
        std::lock_guard lock(transfersMutex);
        ++transfersRunning;
    }
    platform::HttpReply reply = post ? platform::httpPost(request) : platform::httpGet(request);
    // Told under the lock: the destructor may be waiting, and must not end before this returns.
    std::lock_guard lock(transfersMutex);
    --transfersRunning;
    transfersDone.notify_all();
    return reply;
}
