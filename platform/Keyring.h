#pragma once

#include <chrono>
#include <string>

namespace platform {

// The desktop's keyring: secrets kept by the Secret Service on the session bus (the desktop
// unlocks it with the user's login), never in a file of ours. One secret per account name of
// the given kind. Every call waits at most `kKeyringWait` for the keyring: one that does not
// answer in time counts as unavailable, so a stuck service never holds the caller.
namespace keyring {

enum class Outcome {
    Done,
    // The keyring answered: it holds no such secret.
    NotFound,
    // No keyring answered (no session bus, no Secret Service, locked and not unlocked, too slow).
    Unavailable,
};

inline constexpr std::chrono::seconds kKeyringWait { 10 };

// Stores (or replaces) the secret of `account`; `label` is what the desktop's keyring manager
// shows for it.
Outcome store(const std::string& kind, const std::string& account, const std::string& label, const std::string& secret);
// Reads the secret of `account` into `secret` (cleared unless Done).
Outcome lookup(const std::string& kind, const std::string& account, std::string& secret);
// Removes the secret of `account`; NotFound when there was none.
Outcome remove(const std::string& kind, const std::string& account);

}  // namespace keyring

}  // namespace platform
