#include "telemetry/Logger.h"

#include <SDL.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/PrivateFiles.h"
#include "core/CloudUtils.h"
#include "core/OutsideJson.h"
#include "core/SerializableParam.h"
#include "core/filesystem.h"
#include "core/futils.h"
#include "sui/Engine.h"
#include "sui/Lang.h"

namespace {

// The version this program reports; the web API groups the records by it.
constexpr const char* kSoftwareVersion = "1.2.287";
constexpr const char* kHexDigits = "0123456789abcdef";

// The SHA-1 digest of the bytes, 20 raw bytes.
std::array<unsigned char, 20> sha1(const unsigned char* data, size_t length)
{
    std::array<unsigned char, 20> digest {};
    unsigned int size = 0;
    if (EVP_Digest(data, length, digest.data(), &size, EVP_sha1(), nullptr) != 1)
        digest.fill(0);
    return digest;
}

// The array an unclosed list file ("[", objects separated by ",") holds; false when the file is
// empty or its text does not make an array once closed (a write cut short, say).
bool readListFile(const std::string& path, rapidjson::Document& list)
{
    std::string text = futils::loadFileString(path.c_str());
    if (text.empty())
        return false;
    text += "]";
    return outsidejson::parse(list, text) && list.IsArray();
}

}  // namespace

std::shared_ptr<Logger> Logger::getInstance()
{
    // Made by the main thread's first call, before any other thread can ask.
    static std::shared_ptr<Logger> instance = std::make_shared<Logger>();
    return instance;
}

Logger::Logger()
{
    newSessionID();
}

Logger::~Logger()
{
    stop = true;
    joinSender();
    cloud = nullptr;
}

void Logger::newSessionID()
{
    if (sessionIdMade)
        return;
    // Random bytes mixed with the monotonic clock: two runs started in the same microsecond on
    // a machine whose generator failed still differ only if their bytes do.
    std::array<unsigned char, 40> random {};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
        SDL_Log("Cannot draw random bytes for the usage-data session");
    const auto micros = static_cast<int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::steady_clock::now().time_since_epoch())
                                                 .count());
    std::array<unsigned char, 40> clock {};
    for (size_t i = 0; i < clock.size(); ++i)
        clock[i] = static_cast<unsigned char>(static_cast<uint64_t>(micros) >> (8 * (i % 8)));
    const std::array<unsigned char, 20> first = sha1(clock.data(), 20);
    const std::array<unsigned char, 20> second = sha1(clock.data() + 20, 20);
    session_id.resize(40);
    for (size_t i = 0; i < 40; ++i) {
        const unsigned char mixed = i < 20 ? first[i] : second[i - 20];
        session_id[i] = kHexDigits[(random[i] ^ mixed) & 0x0F];
    }
    sessionIdMade = true;
}

std::string Logger::defaultUserIdPath()
{
    const std::string preferences = futils::getAppDataPath();
    return preferences.empty() ? std::string() : joined(preferences, std::string(futils::appIdentifier) + ".id");
}

uint64_t Logger::loadUserId(const std::string& path)
{
    std::vector<char> data;
    const bool read = !path.empty() && futils::loadFile(path, data);
    std::array<unsigned char, 8> bytes {};
    if (read && data.size() >= bytes.size()) {
        std::memcpy(bytes.data(), data.data(), bytes.size());
    } else {
        // A short file keeps what it has; an empty one has nothing to copy (and no buffer).
        if (read && !data.empty())
            std::memcpy(bytes.data(), data.data(), data.size());
        if (RAND_bytes(bytes.data() + 4, 4) == 1) {
            bytes[3] = 1;
            // Replaced whole through a temporary file (a cut write never leaves a short id), and
            // with its folder the user's alone.
            if (path.empty() || !futils::savePrivateFile(path, reinterpret_cast<const char*>(bytes.data()), 8))
                SDL_Log("Cannot write the usage-data user id");
        }
    }
    uint64_t id = 0;
    for (unsigned char byte : bytes)
        id = (id << 8) | byte;
    return id;
}

bool Logger::init(const std::string& sharedFolder, const uint32_t* consent_, Cloud* cloud_)
{
    // A second start-up of the same object (tests) first ends what the first one began.
    stop = true;
    joinSender();
    stop = false;
    sending = false;
    sessionRecorded = false;
    records.clear();
    recordIndex = -1;

    consent = consent_;
    cloud = cloud_;
    if (userIdPath.empty())
        userIdPath = defaultUserIdPath();
    userIdLoaded = false;

    const filesystem::path cache = filesystem::path(sharedFolder) / "pipc";
    if (!futils::makePrivateFolder(cache.str('/')))
        SDL_Log("Cannot create the usage-data folder %s", cache.str('/').c_str());
    cacheFolderPath = cache.str('/');
    eventsPath = joined(cacheFolderPath, "sevents.json");
    jobsPath = joined(cacheFolderPath, "sjobs.json");
    statePath = joined(cacheFolderPath, "sstate.json");
    software_version = kSoftwareVersion;

    // Without the user's consent nothing is recorded: the files of earlier runs stay as they are.
    if (!consented())
        return true;
    beginSession();
    send();
    return true;
}

void Logger::loadUserIdOnce()
{
    // Made only once the user takes part: no lasting identifier exists without consent.
    if (userIdLoaded)
        return;
    user_id = loadUserId(userIdPath);
    userIdLoaded = true;
}

void Logger::beginSession()
{
    sessionRecorded = true;
    loadUserIdOnce();
    rapidjson::Document state;
    if (loadJson(statePath, state))
        reportPreviousRun(state);
    checkpoint(nullptr);
    // What the previous run left has been reported (or could not be): this run starts empty.
    std::remove(eventsPath.c_str());
    std::remove(jobsPath.c_str());

    std::string monitors;
    const int displays = SDL_GetNumVideoDisplays();
    if (displays < 0) {
        monitors = "error detecting display count";
    } else {
        unsigned index = 0;
        buildMonitorResolutionString(static_cast<unsigned>(displays), index, monitors);
    }
    LogDataEntry launch("session.launch");
    const Lang* language = sui::Engine::language();
    StdStringBuffer data;
    LogWriter writer(data);
    writer.StartObject();
    writeString(writer, "language", language ? language->getLanguage() : std::string());
    writeString(writer, "monitor_resolution", monitors);
    writeString(writer, "cpu", CloudUtils::GetCPUBrandString());
    writeString(writer, "os_arch", getOSArch());
    writeString(writer, "timestamp", launch.timestamp);
    writer.EndObject();
    launch.data_text = data.text;
    log(launch);
}

void Logger::reportPreviousRun(const rapidjson::Document& state)
{
    LogDataEntry exit("session.exit", state);
    if (exit.damaged) {
        // Changed by a cut write, another program or the user: nothing of it is reported.
        SDL_Log("The usage record of the previous run is damaged; it is dropped");
        return;
    }
    // A run that never reached shutdown left no checkpoint name.
    std::string checkpointName = "crash";
    LogEntry::read(state, checkpointName, "_checkpoint");

    rapidjson::Document data;
    data.SetObject();
    auto& allocator = data.GetAllocator();
    rapidjson::Document events;
    if (readListFile(eventsPath, events))
        data.AddMember("events", rapidjson::Value(events, allocator), allocator);
    rapidjson::Document jobs;
    if (readListFile(jobsPath, jobs)) {
        data.AddMember("print_job_count", static_cast<int>(jobs.Size()), allocator);
        data.AddMember("print_jobs", rapidjson::Value(jobs, allocator), allocator);
    }
    data.AddMember("checkpoint", rapidjson::Value(checkpointName.c_str(), allocator), allocator);
    data.AddMember("timestamp", rapidjson::Value(exit.timestamp.c_str(), allocator), allocator);
    StdStringBuffer text;
    LogWriter writer(text);
    data.Accept(writer);
    exit.data_text = text.text;
    log(exit);
}

void Logger::checkpoint(const char* name)
{
    // The run's own log keeps the checkpoints as a trace of start-up and shutdown; only the
    // state file, which reaches the maker, waits for consent.
    if (name)
        SDL_Log("Checkpoint %s", name);
    if (!consented() || statePath.empty())
        return;
    StdStringBuffer text;
    LogWriter writer(text);
    writer.StartObject();
    writeString(writer, "session_id", session_id);
    writeString(writer, "software_version", software_version);
    if (name)
        writeString(writer, "_checkpoint", name);
    writeString(writer, "_timestamp", LogEntry::now());
    writer.EndObject();
    if (!futils::savePrivateFile(statePath, text.text.data(), text.text.size()))
        SDL_Log("Cannot update log cache");
}

bool Logger::quit()
{
    checkpoint("normalExit");
    return true;
}

void Logger::logEvent(SerializableParam& event)
{
    logSessionEvent(eventsPath, event);
}

void Logger::logSessionEvent(const std::string& path, SerializableParam& event)
{
    if (!consented() || path.empty())
        return;
    std::lock_guard<std::mutex> lock(eventsMutex);
    // The file is small (one start's events) and rewritten whole through a temporary file, so
    // a cut write never leaves half an event for the next start to trip over.
    std::string text = futils::loadFileString(path.c_str());
    text.reserve(text.size() + 4096);
    text.push_back(text.empty() ? '[' : ',');
    StdStringBuffer item;
    LogWriter writer(item);
    event.Serialize(writer);
    text += item.text;
    if (!futils::savePrivateFile(path, text.data(), text.size()))
        SDL_Log("Cannot update log cache");
}

unsigned long Logger::nextRecordSequence() const
{
    // The sender takes the records in name order: a record follows every record of the cache,
    // also one of the same second (a quick restart writes the previous run's end and this run's
    // launch within one second, in that order).
    std::vector<std::string> names;
    futils::getDirectoryList(cacheFolderPath, names, "", true);
    unsigned long last = 0;
    for (const std::string& name : names) {
        unsigned long sequence = 0;
        if (LogEntry::sequenceOf(name, sequence))
            last = std::max(last, sequence);
    }
    return last + 1;
}

bool Logger::log(const LogEntry& record, std::string* written)
{
    if (!consented() || cacheFolderPath.empty())
        return false;
    loadUserIdOnce();
    StdStringBuffer text;
    text.text.reserve(4096);
    LogWriter writer(text);
    writer.StartObject();
    writeString(writer, "client_os_info", getOSPlatform());
    writeString(writer, "session_id", record.session_id.empty() ? session_id : record.session_id);
    writeString(writer, "software_type", software_type);
    writeString(writer, "software_user_id", std::to_string(user_id));
    writeString(writer, "software_version", record.software_version.empty() ? software_version : record.software_version);
    record.writeParameters(writer);
    writer.EndObject();
    const std::string name = record.getFilename(nextRecordSequence());
    if (name.find('/') != std::string::npos || name.front() == '.') {
        SDL_Log("A usage record without a plain file name is dropped");
        return false;
    }
    if (!futils::savePrivateFile(joined(cacheFolderPath, name), text.text.data(), text.text.size())) {
        SDL_Log("Cannot update log cache");
        return false;
    }
    if (written)
        *written = name;
    return true;
}

bool Logger::loadJson(const std::string& path, rapidjson::Document& document)
{
    const std::string text = futils::loadFileString(path.c_str());
    if (text.empty())
        return false;
    return outsidejson::parse(document, text) && document.IsObject();
}

std::string Logger::getOSPlatform()
{
    // The kernel's release, as "Linux" and its first three numbers.
    utsname names {};
    if (uname(&names) != 0)
        return "Linux";
    long major = 0, minor = 0, patch = 0;
    std::sscanf(names.release, "%ld.%ld.%ld", &major, &minor, &patch);
    char text[200];
    std::snprintf(text, sizeof text, "Linux %ld.%ld.%ld", major, minor, patch);
    return text;
}

std::string Logger::getOSArch()
{
    utsname names {};
    return uname(&names) == 0 ? std::string(names.machine) : std::string();
}

void Logger::buildMonitorResolutionString(unsigned count, unsigned& index, std::string& out)
{
    for (bool first = true; index < count; ++index, first = false) {
        if (!first)
            out += ", ";
        SDL_DisplayMode mode {};
        if (SDL_GetDesktopDisplayMode(static_cast<int>(index), &mode) != 0)
            out += "error retrieving display mode";
        else
            out += std::to_string(mode.w) + "x" + std::to_string(mode.h);
    }
}
