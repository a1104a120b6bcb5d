#pragma once

// The application's version: shown to the user, reported to the update check and the usage-data
// service, and sent with the links to the maker's web pages.
inline constexpr const char* kAppVersion = "1.2.287";
