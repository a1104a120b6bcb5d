#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cloud/CloudConfig.h"
#include "cloud/CloudLibrary.h"
#include "cloud/CloudTaskQueue.h"
#include "core/filesystem.h"
#include "platform/HttpClient.h"

class CloudEntry;
class ICloudMan;

// The root of the cloud service: the cloud cache folder with its "ident" file (the device hash
// and the remembered accounts), the accounts' libraries (the default one first), the
// configuration of the peers and the transport every web-API call goes through. Built once by
// the shell with the shared data folder; destroyed after the main screen.
class Cloud {
public:
    Cloud(filesystem::path sharedFolder, ICloudMan& cloudMan);
    // Every transfer still running through this root is aborted at once; the destructor
    // returns without waiting for any peer. Every library's threads have ended when it
    // returns, also those of a library someone still holds.
    ~Cloud();
    Cloud(const Cloud&) = delete;
    Cloud& operator=(const Cloud&) = delete;

    // Reads "ident": false when it is missing (a new one is written), unreadable or empty.
    // Each account's library is added as AddLibrary adds it.
    bool Load(bool inBackground = false);
    // Writes "ident"; saveLibraries first lets each known account save its own files.
    bool Save(bool saveLibraries);
    // The device hash, made (40 hexadecimal digits) when there is none yet.
    const std::string& GetDeviceHash();
    const std::string& GetDeviceName() const { return deviceName; }

    // The CA bundle of encrypted requests; empty uses the system's certificate store.
    void SetCAPath(filesystem::path path);
    const filesystem::path& GetCAPath() const { return caPath; }
    // Takes the peers' addresses and secrets (the file and environment of CloudConfig). A
    // configuration that would send the password or a token in the clear is logged once and
    // refused: no request of this root is made until a safe one replaces it.
    void Configure(const CloudConfig& config);
    // Whether the configured peers may be used (the library panel says so when not).
    bool IsConfiguredSafely() const { return configuredSafely; }
    const CloudConfig& GetConfig() const { return config; }
    // Replaces the web-API address and signing secret of the configuration.
    void SetWebApi(const std::string& url, const std::string& signingSecret);
    // The secrets of this root's configuration, on any thread: every request of this root is
    // signed with its own, and a saved password of an earlier version read with its own key,
    // whatever other roots of the process are configured with.
    std::string GetSigningSecret() const;
    std::string GetPasswordKey() const;
    // How long connecting may take and how long a peer may send nothing, in seconds.
    void SetTimeouts(long connectSeconds, long stallSeconds);
    // How long each kind of request may take as a whole, however steadily its peer sends: long
    // enough for an honest transfer on a slow line, fatal for a peer that drips.
    struct Deadlines {
        long webApiSeconds { 600 };      // sign-in, sync (a reply may hold a big diff), every call
        long uploadSeconds { 900 };      // one upload call (at most a few megabytes)
        long thumbnailSeconds { 60 };    // one thumbnail image
        long downloadSeconds { 1800 };   // one design from the design store
    };
    void SetDeadlines(const Deadlines& deadlines_) { deadlines = deadlines_; }
    const Deadlines& GetDeadlines() const { return deadlines; }

    // The library of an account, its saved set read at once; `inBackground` reads a big one
    // on a worker instead (CloudLibrary::BeginLoad).
    std::shared_ptr<CloudLibrary> AddLibrary(const std::string& email, int autoLogin, bool inBackground = false);
    // The size of saved index from which a library added in the background is read on a worker.
    uint64_t backgroundLoadBytes { 1u << 20 };
    std::shared_ptr<CloudLibrary> FindLibrary(const std::string& folderName) const;
    std::shared_ptr<CloudLibrary> FindLibraryByEmail(const std::string& email) const;
    // Every account's library this root knows, the default one first.
    std::vector<std::shared_ptr<CloudLibrary>> GetLibraries() const;
    bool SetDefaultLibrary(const std::string& folderName);
    std::shared_ptr<CloudLibrary> GetDefaultLibrary() const;
    ICloudMan& GetCloudMan() const { return cloudMan; }
    // Marks "ident" for rewriting at shutdown (a library's auto-login flag changed).
    void SetIdentChanged() { identChanged = true; }

    // Asks the application; the extension is the entry name's, without its dot.
    bool IsFileTypeSupported(CloudEntry* entry);
    bool IsFileTypeSupported(CloudEntry* entry, const char* extension);
    bool IsNewtorkAvailable() const { return true; }

    // The main thread's turn after each engine step: applies what the workers produced.
    void ProcessEvents();

    // The background transfers: the queue takes ownership of the task.
    void AddTask(CloudTask* task);
    void AddTaskGroup(const std::shared_ptr<CloudTaskGroup>& group);
    CloudTaskQueue& GetTaskQueue() { return *taskQueue; }
    // A new empty thumbnail of the application's kind (null when it makes none); any thread.
    Thumbnail* CreateThumbnail();

    filesystem::path GetThumbPath(CloudEntry* entry) const;
    filesystem::path GetFilePath(CloudEntry* entry) const;
    // Where a downloaded cloud font lies: the cache folder joined with the font's key.
    filesystem::path GetFontPath(const std::string& relative) const { return cacheFolder / relative; }
    const filesystem::path& GetCloudFolder() const { return cloudFolder; }
    const filesystem::path& GetFontsFolder() const { return fontsFolder; }
    // Where downloaded model kits are unpacked, one folder per kit id.
    const filesystem::path& GetKitsFolder() const { return kitsFolder; }

    // The transport of the web API, synchronous on the caller's thread. Every session has
    // connect and stall time-outs, verifies the peer's certificate and host name, and ends
    // when the root shuts down.
    void SetupSession(platform::HttpRequest& request) const;
    // A session posting JSON to the web API's address.
    void SetupWebApiSession(platform::HttpRequest& request) const;
    // Posts an envelope; raising `abort` from another thread ends the transfer. The reply is
    // handed back unchecked.
    platform::HttpReply PostRequest(const std::string& text, const std::atomic<bool>* abort);
    // The same with a progress hook, whose non-zero result ends the transfer.
    platform::HttpReply PostRequest(const std::string& text, decltype(platform::HttpRequest::progressHook) hook,
                                    void* user);
    // Reads a URL (an image host's thumbnail) with the same headers.
    platform::HttpReply GetRequest(const std::string& url);
    // The same with a cap on the reply's size; raising `abort` ends the transfer.
    platform::HttpReply GetRequest(const std::string& url, std::size_t maxReplyBytes, const std::atomic<bool>* abort);
    // Posts a form (the design store's download) with the given headers and the common settings.
    platform::HttpReply Post(const std::string& url, const std::string& body,
                             std::vector<std::pair<std::string, std::string>> headers,
                             const std::atomic<bool>* abort = nullptr);
    // The push-socket server, asked of the web API ("get_api_settings") once and kept for the
    // rest of the run; false while it cannot be had. Serialises the push-socket threads.
    bool GetCloudSocketServerEndPoint(std::string& host, uint16_t& port);
    // Runs a transfer set up by SetupSession; the root waits for it before it is destroyed.
    platform::HttpReply Perform(platform::HttpRequest& request, bool post = true);

private:
    // Judges the configuration after a change: logs a refused one once.
    void CheckConfiguration();

    ICloudMan& cloudMan;
    // Destroyed first at shutdown, before the libraries its tasks work for.
    std::unique_ptr<CloudTaskQueue> taskQueue;
    std::string deviceHash;
    std::string deviceName;
    filesystem::path cloudFolder;
    filesystem::path thumbsFolder;
    filesystem::path cacheFolder;
    filesystem::path kitsFolder;
    filesystem::path fontsFolder;
    filesystem::path caPath;
    CloudConfig config;
    // Guards the configuration's secrets, read by the request workers while a test or the
    // settings may set them.
    mutable std::mutex secretsMutex;
    std::atomic<bool> configuredSafely { true };
    long connectTimeoutSeconds { 15 };
    long stallTimeoutSeconds { 30 };
    Deadlines deadlines;
    // The list and the default account change on the main thread and on a library's request
    // worker (a sign-in reply); the hash is made lazily on either.
    mutable std::mutex librariesMutex;
    std::list<std::shared_ptr<CloudLibrary>> libraries;
    std::mutex hashMutex;
    std::mutex endpointMutex;
    std::string endpointHost;  // empty while no address is known
    uint16_t endpointPort { 0 };
    std::atomic<bool> identChanged { false };
    // Raised at destruction: every session of this root sees it and ends its transfer.
    std::atomic<bool> shuttingDown { false };
    std::mutex transfersMutex;
    std::condition_variable transfersDone;
    int transfersRunning { 0 };
};
