#pragma once

#include <string>

namespace platform {

// True for the URL schemes we hand to the desktop: http, https, file and mailto (any case).
bool isOpenableUrl(const std::string& url);

// True for http and https addresses only (any case of the scheme), without control characters:
// the addresses that outside answers may ask us to open.
bool isWebUrl(const std::string& url);

// Hands the URL to the user's default handler through xdg-open. The URL is one argument of
// the program (never shell text); other schemes, and texts with control characters, are
// refused. True when xdg-open was started; its own outcome is not awaited.
bool openUrl(const std::string& url);

}  // namespace platform
