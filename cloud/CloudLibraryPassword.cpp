// Where an account's password is kept between runs: the desktop keyring, never a file of ours.
// Without a keyring the password lives for this run only, and the next start asks for it.
#include "cloud/CloudLibrary.h"

#include <SDL_log.h>

#include "cloud/Cloud.h"
#include "core/CloudUtils.h"
#include "platform/Keyring.h"

namespace {

// The kind of our keyring entries: one per account, named by its folder (the lower-case e-mail).
constexpr const char* kKeyringKind = "cloud-library-account";

}  // namespace

bool CloudLibrary::RestorePassword(const std::string& savedLine)
{
    // An earlier version kept the password in the "state" file under a key beside it: it moves
    // into the keyring, and the line is emptied whether the keyring takes it or not.
    const bool oldForm = !savedLine.empty();
    if (oldForm) {
        // Without the old key (its file gone) the line cannot be read: it is only dropped.
        const std::string key = cloud.GetPasswordKey();
        if (key.empty()) {
            SDL_Log("A saved password of an earlier version cannot be read without its key: it is dropped");
            return true;
        }
        const std::string saved = CloudUtils::Decrypt(savedLine, key);
        if (password.empty())
            password = saved;
        SDL_Log("The saved password of an account moves out of the library's files");
        KeepPassword();
        return true;
    }
    if (!password.empty())
        return false;
    std::string kept;
    const platform::keyring::Outcome outcome = platform::keyring::lookup(kKeyringKind, email, kept);
    keyringUnavailable = outcome == platform::keyring::Outcome::Unavailable;
    if (outcome == platform::keyring::Outcome::Done) {
        password = kept;
        keptPassword = kept;
    } else if (keyringUnavailable) {
        SDL_Log("No desktop keyring answered: the account's password must be entered again");
    }
    return false;
}

bool CloudLibrary::KeepPassword()
{
    if (password.empty() || folder.empty() || password == keptPassword)
        return !password.empty() && password == keptPassword;
    const platform::keyring::Outcome outcome =
        platform::keyring::store(kKeyringKind, email, "Tarnivell 3D cloud library: " + typedEmail, password);
    keyringUnavailable = outcome != platform::keyring::Outcome::Done;
    if (keyringUnavailable) {
        SDL_Log("No desktop keyring answered: the account's password is kept for this run only");
        return false;
    }
    keptPassword = password;
    return true;
}

void CloudLibrary::ForgetKeptPassword()
{
    keptPassword.clear();
    if (folder.empty())
        return;
    if (platform::keyring::remove(kKeyringKind, email) == platform::keyring::Outcome::Unavailable)
        SDL_Log("No desktop keyring answered: a password it may still hold was not removed");
}
