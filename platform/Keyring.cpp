#include "platform/Keyring.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace platform::keyring {

namespace {

// Every secret of ours carries its kind and account as attributes; the schema's name keeps
// them apart from other programs' secrets.
const SecretSchema* schema()
{
    static const SecretSchema kSchema = {
        "com.corvantis.tarnivelle3d.Secret",
        SECRET_SCHEMA_NONE,
        {
            { "kind", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &kSchema;
}

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

// The outcome of one call, shared between the caller and the thread that runs it: a caller that
// stops waiting leaves the thread to finish on its own.
struct Call {
    std::mutex mutex;
    std::condition_variable finished;
    bool done { false };
    Outcome outcome { Outcome::Unavailable };
    std::string secret;
};

// True when the session bus is named by a socket path that does not exist: no keyring can answer
// there, and asking would only wait out kKeyringWait (on a desktop without a session bus, at every
// start). Other forms of the address are left to the bus library.
bool sessionBusSurelyAbsent()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    constexpr const char* kPathForm = "unix:path=";
    if (!address || std::strncmp(address, kPathForm, std::strlen(kPathForm)) != 0)
        return false;
    std::string path(address + std::strlen(kPathForm));
    path = path.substr(0, path.find(','));
    struct stat status {};
    return ::stat(path.c_str(), &status) != 0;
}

// Runs `work` on a thread of its own and waits for it at most kKeyringWait.
Outcome bounded(std::function<Outcome(std::string&)> work, std::string* secret)
{
    if (sessionBusSurelyAbsent())
        return Outcome::Unavailable;
    auto call = std::make_shared<Call>();
    std::thread([call, work = std::move(work)] {
        std::string found;
        const Outcome outcome = work(found);
        // Each call connects afresh: a keyring daemon or session bus that went away since the
        // last call (restarted, or replaced) is never answered for by a stale connection.
        secret_service_disconnect();
        std::lock_guard lock(call->mutex);
        call->outcome = outcome;
        call->secret.swap(found);
        call->done = true;
        call->finished.notify_all();
    }).detach();
    std::unique_lock lock(call->mutex);
    if (!call->finished.wait_for(lock, kKeyringWait, [&] { return call->done; }))
        return Outcome::Unavailable;
    if (secret)
        secret->swap(call->secret);
    return call->outcome;
}

}  // namespace

Outcome store(const std::string& kind, const std::string& account, const std::string& label, const std::string& secret)
{
    return bounded(
        [=](std::string&) {
            GError* raw = nullptr;
            const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                               secret.c_str(), nullptr, &raw, "kind", kind.c_str(),
                                                               "account", account.c_str(), nullptr);
            ErrorPtr error(raw);
            return stored && !error ? Outcome::Done : Outcome::Unavailable;
        },
        nullptr);
}

Outcome lookup(const std::string& kind, const std::string& account, std::string& secret)
{
    secret.clear();
    return bounded(
        [=](std::string& found) {
            GError* raw = nullptr;
            gchar* text = secret_password_lookup_sync(schema(), nullptr, &raw, "kind", kind.c_str(), "account",
                                                      account.c_str(), nullptr);
            ErrorPtr error(raw);
            if (error)
                return Outcome::Unavailable;
            if (!text)
                return Outcome::NotFound;
            found = text;
            // Wiped before it is freed.
            secret_password_free(text);
            return Outcome::Done;
        },
        &secret);
}

Outcome remove(const std::string& kind, const std::string& account)
{
    return bounded(
        [=](std::string&) {
            GError* raw = nullptr;
            const gboolean removed = secret_password_clear_sync(schema(), nullptr, &raw, "kind", kind.c_str(), "account",
                                                                account.c_str(), nullptr);
            ErrorPtr error(raw);
            if (error)
                return Outcome::Unavailable;
            return removed ? Outcome::Done : Outcome::NotFound;
        },
        nullptr);
}

}  // namespace platform::keyring
