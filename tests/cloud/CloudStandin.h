#pragma once

// The loopback stand-in of the cloud services (tools/cloud-standin), on free ports with a state
// folder of its own per test and a certificate of a throwaway CA. A test program starts one
// stand-in per set of arguments and certificates, and the next test with the same set resets it
// to how it started, over that test's own state folder, instead of starting another.
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/ChildProcess.h"
#include "platform/HttpClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ToolRun.h"

namespace cloudtest {

inline constexpr const char* kSecret = "standin-signing-secret-7f3a9c";

inline std::string standinScript()
{
    return t3dtest::sourceDir() + "/tools/cloud-standin/cloud_standin.py";
}

// The interpreter that `python3` on PATH runs, asked once per test program; empty when there is
// no Python 3. The stand-in starts with it directly: `python3` on PATH may be a launcher script
// (a version manager's shim) that costs more than the stand-in's own start.
inline const std::string& python3()
{
    static const std::string interpreter = [] {
        const std::string said = t3dtest::runTool({ "python3", "-c", "import sys; print(sys.version_info[0]); print(sys.executable)" });
        if (said.rfind("3\n", 0) != 0)
            return std::string();
        std::string path = said.substr(2);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
            path.pop_back();
        return access(path.c_str(), X_OK) == 0 ? path : std::string();
    }();
    return interpreter;
}

// Python 3 and OpenSSL's command line, which the stand-in and its certificates need.
inline bool toolsPresent()
{
    static const bool present = !python3().empty()
        && t3dtest::runTool({ "openssl", "version" }).find("OpenSSL") != std::string::npos;
    return present;
}

// A throwaway CA and a server certificate it signed, made once per test program and tag: for
// localhost and 127.0.0.1 (no name), or for the given name only. Each tag has a CA of its own.
inline const std::string& certificates(const std::string& name = "", const std::string& tag = "")
{
    static std::map<std::string, std::unique_ptr<t3dtest::TempDir>> made;
    auto& folder = made[name + "|" + tag];
    if (!folder) {
        folder = std::make_unique<t3dtest::TempDir>();
        std::vector<std::string> words { python3(), standinScript(), "make-certs", folder->path() };
        if (!name.empty()) {
            words.push_back("--name");
            words.push_back(name);
        }
        t3dtest::runTool(words);
    }
    return folder->path();
}

// One running stand-in process of a test program, kept for the next test that asks for the same
// arguments and certificates.
struct StandinProcess {
    std::string key;  // the "serve" arguments and the certificate folder
    platform::ChildProcess child;
    t3dtest::TempDir work;  // its port file
    int port { 0 };
    int pushPort { 0 };
    bool inUse { false };
    ~StandinProcess() { child.stop(std::chrono::milliseconds(2000)); }
};

inline std::vector<std::unique_ptr<StandinProcess>>& standinProcesses()
{
    static std::vector<std::unique_ptr<StandinProcess>> processes;
    return processes;
}

class Standin {
public:
    // Extra arguments go to "serve" (faults, accounts, the latest version...). The state lives in
    // a folder of its own unless one is given (a second run over the first run's state: that run
    // starts a stand-in of its own, as a restarted service).
    explicit Standin(std::vector<std::string> extra = {}, const std::string& certs = certificates(),
                     const std::string& stateFolder_ = "")
        : certFolder(certs), stateDir(stateFolder_.empty() ? state.path() : stateFolder_)
    {
        if (python3().empty())
            return;
        std::string key = certs;
        for (const std::string& word : extra) {
            key.push_back('\n');
            key.append(word);
        }
        if (stateFolder_.empty() && reuse(key))
            return;
        auto started = std::make_unique<StandinProcess>();
        started->key = key;
        started->inUse = true;
        const std::string portFile = started->work.file("ports.json");
        std::vector<std::string> args { standinScript(), "serve", "--state", stateDir, "--cert", certs,
                                        "--port-file", portFile, "--secret", kSecret, "--exit-with-parent" };
        args.insert(args.end(), extra.begin(), extra.end());
        if (!started->child.start(python3(), args, false))
            return;
        process = started.get();
        standinProcesses().push_back(std::move(started));
        // Ready once it has written its ports; a stand-in that ends early never will be.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit && process->child.running()) {
            const std::string text = t3dtest::TempDir::read(portFile);
            rapidjson::Document doc;
            if (!text.empty() && !doc.Parse(text.c_str()).HasParseError() && doc.IsObject()) {
                process->port = port = doc["port"].GetInt();
                process->pushPort = pushPort = doc["push_port"].GetInt();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Points a cloud root at this stand-in: its address, the shared secret and its CA.
    template <class CloudRoot>
    void serve(CloudRoot& cloud) const
    {
        cloud.SetWebApi(url(), kSecret);
        cloud.SetCAPath(caFile());
    }
    // Points the application a session starts at this stand-in, through the same three settings.
    template <class Session>
    void serveApplication(Session& app) const
    {
        app.setEnv("T3D_CLOUD_WEB_API_URL", url());
        app.setEnv("T3D_CLOUD_SIGNING_SECRET", kSecret);
        app.setEnv("T3D_CLOUD_CA_FILE", caFile());
    }
    // The process stays for the next test of this program, unless this test ended it. What it
    // answered is in its state folder before the folder goes (or a second run reads it).
    ~Standin()
    {
        if (!process)
            return;
        if (process->child.running())
            control("/_standin/flush", "");
        process->inUse = false;
    }
    // Ends the stand-in, as a server that goes away: its open connections close. The next test
    // starts another.
    void stop()
    {
        if (!process)
            return;
        auto& processes = standinProcesses();
        for (auto it = processes.begin(); it != processes.end(); ++it)
            if (it->get() == process) {
                processes.erase(it);
                break;
            }
        process = nullptr;
    }
    Standin(const Standin&) = delete;
    Standin& operator=(const Standin&) = delete;

    bool ready() const { return port > 0; }
    std::string url() const { return "https://localhost:" + std::to_string(port); }
    std::string caFile() const { return certFolder + "/ca.pem"; }
    const std::string& stateFolder() const { return stateDir; }

    // Switches a fault for one method, or for all ("" clears).
    bool setFault(const std::string& fault, const std::string& method = "")
    {
        return control("/_standin/fault", "{\"fault\":\"" + fault + "\",\"method\":\"" + method + "\"}");
    }
    bool addAccount(const std::string& email, const std::string& password)
    {
        return control("/_standin/account", "{\"email\":\"" + email + "\",\"password\":\"" + password + "\"}");
    }
    // Sends a message (NUL-ended) to every identified push-socket client.
    bool push(const std::string& message) { return control("/_standin/push", message); }
    // A change of an account's library made on another device (index lines added or deleted);
    // every identified device of the account is then told "sync".
    bool changeLibrary(const std::string& email, const std::vector<std::string>& additions,
                       const std::vector<std::string>& deletions = {})
    {
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        writer.StartObject();
        writer.Key("email");
        writer.String(email.c_str());
        const auto lines = [&](const char* name, const std::vector<std::string>& list) {
            writer.Key(name);
            writer.StartArray();
            for (const std::string& line : list)
                writer.String(line.c_str(), static_cast<rapidjson::SizeType>(line.size()));
            writer.EndArray();
        };
        lines("additions", additions);
        lines("deletions", deletions);
        writer.EndObject();
        return control("/_standin/library-change", text.GetString());
    }
    // The index lines of an account's library as the stand-in holds it, by id: its file, once
    // the stand-in has written every change it answered (it writes them between requests).
    std::map<std::string, std::string> libraryLines(const std::string& email) const
    {
        EXPECT_TRUE(control("/_standin/flush", "")) << "the stand-in did not write its libraries";
        std::string folder = email;
        for (char& c : folder)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const std::string text = t3dtest::TempDir::read(stateDir + "/libraries/" + folder + "/index.json");
        std::map<std::string, std::string> lines;
        rapidjson::Document doc;
        if (text.empty() || doc.Parse(text.c_str()).HasParseError() || !doc.IsObject() || !doc.HasMember("lines")
            || !doc["lines"].IsObject())
            return lines;
        for (const auto& member : doc["lines"].GetObject()) {
            if (member.value.IsString())
                lines[member.name.GetString()] = member.value.GetString();
        }
        return lines;
    }
    // Closes the push-socket server's side of every connection.
    bool dropPushClients() { return control("/_standin/push-drop", ""); }
    // The requests received so far, one JSON object per line: "method", "signature_ok",
    // "headers_ok", "problem" and the parameter names.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        const std::string text = t3dtest::TempDir::read(stateDir + "/requests.log");
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // Waits until `count` requests have arrived.
    bool waitForRequests(size_t count, std::chrono::seconds limit = std::chrono::seconds(60)) const
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (requests().size() < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    // Takes a running stand-in started with the same key that no other Standin uses, reset to
    // how it started over this test's state folder. False when there is none, or the reset failed
    // (that process is then ended).
    bool reuse(const std::string& key)
    {
        auto& processes = standinProcesses();
        for (auto it = processes.begin(); it != processes.end(); ++it) {
            StandinProcess& candidate = **it;
            if (candidate.inUse || candidate.key != key)
                continue;
            port = candidate.port;
            pushPort = candidate.pushPort;
            rapidjson::StringBuffer text;
            rapidjson::Writer<rapidjson::StringBuffer> writer(text);
            writer.StartObject();
            writer.Key("state");
            writer.String(stateDir.c_str());
            writer.EndObject();
            if (candidate.child.running() && control("/_standin/reset", text.GetString())) {
                candidate.inUse = true;
                process = &candidate;
                return true;
            }
            port = pushPort = 0;
            processes.erase(it);
            return false;
        }
        return false;
    }

    bool control(const std::string& path, const std::string& body) const
    {
        platform::HttpRequest request;
        request.url = url() + path;
        request.caFile = caFile();
        request.body = body;
        return platform::httpPost(request).status == 200;
    }

    t3dtest::TempDir state;
    std::string certFolder;
    std::string stateDir;
    StandinProcess* process { nullptr };
    int port { 0 };
    int pushPort { 0 };
};

}  // namespace cloudtest
