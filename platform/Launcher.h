#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// True for the URL schemes we hand to the desktop: http, https, file and mailto (any case).
bool isOpenableUrl(const std::string& url);

// True for http and https addresses only (any case of the scheme), without control characters:
// the addresses that outside answers may ask us to open.
bool isWebUrl(const std::string& url);

// Why a link did not open.
enum class OpenFailure {
    NotStarted,     // xdg-open is missing or could not be started
    NoHandler,      // xdg-open found no browser or other program for the address
    HandlerFailed,  // the program it started, or xdg-open itself, reported a failure
};

// The failure of an xdg-open that ended with a failure status (3 is xdg-open's "a required
// tool could not be found").
OpenFailure failureOfExitStatus(int status);

// Hands the URL to the user's default handler through xdg-open. The URL is one argument of
// the program (never shell text); other schemes, and texts with control characters, are
// refused. True when xdg-open was started. Its outcome is awaited off the caller's thread and
// handed to `onOutcome` there (never on the caller's thread): no value when the page opened,
// else why not.
bool openUrl(const std::string& url, std::function<void(std::optional<OpenFailure>)> onOutcome = {});

}  // namespace platform
